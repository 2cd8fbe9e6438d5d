/*
 * Checks the window class without a display, from its message handling to its stored settings,
 * message boxes and file helpers. The fixture pushes hand-made SDL events into SDL's queue, has
 * the window dispatch them, and compares the lines an event log wrote with the expected text. The
 * remaining tests build a window that is never created on screen and call it directly. The file
 * tests work in temporary folders and expect backslash paths whatever separator the platform uses.
 * Queue, current directory and environment are shared by the process, so each test must leave them
 * as it found them.
 */
#include "Core/Window.h"

#include "Core/FileDialog.h"

#include "Support/ScopedEnv.h"
#include "Support/TempDirectory.h"
#include "Support/WindowEventLog.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

using OrvaneTest::ScopedEnv;
using OrvaneTest::TempDirectory;
using OrvaneTest::WindowEventLog;
using OrvaneTest::Lines;

namespace
{
// Builds a key event. The symbol (what the layout gives) and the scancode (where the key sits) are
// passed separately, so a case can make them disagree as a foreign layout does.
SDL_Event Key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    return e;
}

// For a size change, data1 and data2 carry the new width and height; the other window events used
// here leave them 0.
SDL_Event WindowEvent(SDL_WindowEventID id, int data1 = 0, int data2 = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

SDL_Event Button(Uint32 type, Uint8 button)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    return e;
}

SDL_Event Wheel(float notches, Uint32 direction = SDL_MOUSEWHEEL_NORMAL)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // The whole-number field truncates, so 0.5 becomes 0 here while preciseY keeps 0.5. Half a
    // notch can therefore only be seen through preciseY.
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    e.wheel.direction = direction;
    return e;
}

SDL_Event Drop(Uint32 type, const char* file = nullptr)
{
    SDL_Event e{};
    e.type = type;
    // SDL hands the receiver of a drop event a string to be released with SDL_free, so the copy
    // has to come from SDL's own allocator. A literal must not be put here.
    e.drop.file = file ? SDL_strdup(file) : nullptr;
    return e;
}

// A window that is never created: its message handling works without a display, on
// events put into the platform's queue as SDL would.
class WindowMessages : public testing::Test
{
protected:
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error. A failed assertion leaves only this helper; the calling test is marked
    // failed but runs on.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    // Queues the whole batch first and dispatches once, so events that belong together, such as a
    // drop's begin, files and completion, are handled in a single pass. Clearing the log first
    // means the result holds this batch's lines alone, and a test may call it repeatedly.
    Lines Handle(std::initializer_list<SDL_Event> events)
    {
        log.lines.clear();
        for (const SDL_Event& e : events)
            Push(e);
        window.DispatchMessages();
        return log.lines;
    }

    // Must stay declared before the log, which is built from this window's event manager. Members
    // are destroyed in reverse order, so the log also goes before the manager it listens to.
    Window window{nullptr, 0, 800, 600};
    WindowEventLog log{window.GetEventManager()};
};
}

TEST_F(WindowMessages, KeysArriveAsVirtualKeyCodes)
{
    struct Case
    {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        Uint16 mod;
        unsigned code;
    };
    // Expected codes are Windows virtual-key codes. Left and right modifiers share one code, as do
    // both Enter keys, and the keypad digits depend on the Num Lock bit in mod: keypad 1 is 97
    // with it and 35 without.
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 0, 65},
        {SDLK_z, SDL_SCANCODE_Z, 0, 90},
        // Letters follow the layout (AZERTY: the key at Q's place gives A).
        {SDLK_a, SDL_SCANCODE_Q, 0, 65},
        {SDLK_0, SDL_SCANCODE_0, 0, 48},
        {SDLK_9, SDL_SCANCODE_9, 0, 57},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0, 16},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 0, 16},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 0, 17},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0, 17},
        {SDLK_LALT, SDL_SCANCODE_LALT, 0, 18},
        {SDLK_RALT, SDL_SCANCODE_RALT, 0, 18},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 13},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, 13},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, 0, 189},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 0, 187},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0, 186},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0, 192},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0, 222},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 0, 32},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 27},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, 0, 9},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 37},
        {SDLK_UP, SDL_SCANCODE_UP, 0, 38},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, 39},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 0, 40},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 0, 46},
        {SDLK_F1, SDL_SCANCODE_F1, 0, 112},
        {SDLK_F12, SDL_SCANCODE_F12, 0, 123},
        {SDLK_KP_1, SDL_SCANCODE_KP_1, KMOD_NUM, 97},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, 96},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, 110},
        {SDLK_KP_1, SDL_SCANCODE_KP_1, 0, 35},  // End without Num Lock
        {SDLK_KP_5, SDL_SCANCODE_KP_5, 0, 12},  // Clear
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0, 107},
        {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0, 111},
        // Layout keys without a code of their own take the US key at their place.
        {SDLK_AMPERSAND, SDL_SCANCODE_1, 0, 49},
        {0xE9, SDL_SCANCODE_2, 0, 50},
        {SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, 0, 226},
    };
    for (const Case& c : cases)
    {
        const std::string code = std::to_string(c.code);
        // Press and release go through the same translation, so both lines must show the same
        // code; a mismatch would leave a key held for whoever tracks key state.
        EXPECT_EQ(Handle({Key(SDL_KEYDOWN, c.sym, c.scancode, c.mod), Key(SDL_KEYUP, c.sym, c.scancode, c.mod)}),
                  (Lines{"KeyDown " + code, "KeyUp " + code}))
            << "sym " << c.sym;
    }
    // A key Windows has no code for posts nothing.
    EXPECT_TRUE(Handle({Key(SDL_KEYDOWN, SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN)}).empty());
}

TEST_F(WindowMessages, CodesAbove127TravelAsNegativeChars)
{
    // A listener of its own that keeps the raw char, since the log's text shows codes above 127 as
    // positive numbers.
    struct Raw
    {
        OrvaneEngine::EventListener listener;
        std::vector<char> codes;
        void On(OrvaneEngine::WindowKeyDownEvent* e) { codes.push_back(e->m_keyCode); }
    } capture;
    capture.listener.Register(window.GetEventManager(), &capture, &Raw::On);
    Handle({Key(SDL_KEYDOWN, SDLK_MINUS, SDL_SCANCODE_MINUS)});
    ASSERT_EQ(capture.codes.size(), 1u);
    // Minus is code 189, which does not fit a signed char: 189 - 256 = -67. Handlers have to
    // convert through unsigned char to get 189 back.
    EXPECT_EQ(capture.codes[0], static_cast<char>(-67));
}

// Alt arrives as 18 and F4 as 115 (F1 is 112, plus 3), in the order pressed. Holding Alt neither
// swallows the second key nor turns the pair into a quit.
TEST_F(WindowMessages, AltAndKeysPressedWithItArePosted)
{
    EXPECT_EQ(Handle({Key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT),
                      Key(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT),
                      Key(SDL_KEYUP, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT),
                      Key(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT)}),
              (Lines{"KeyDown 18", "KeyDown 115", "KeyUp 115", "KeyUp 18"}));
}

// SDL numbers left, middle and right 1, 2 and 3, while the posted codes are 1, 4 and 2, so the
// button number cannot be passed straight through. Seven events give six lines because the X1
// button posts nothing.
TEST_F(WindowMessages, MouseButtonsShareTheKeyCodes)
{
    EXPECT_EQ(Handle({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT),
                      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT),
                      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE),
                      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1)}),
              (Lines{"KeyDown 1", "KeyUp 1", "KeyDown 2", "KeyUp 2", "KeyDown 4", "KeyUp 4"}));
}

// Each notch counts 120: -2 gives -240 and 0.5 gives 60. A flipped direction reverses the sign, so
// 1 becomes -120, and the last event, with no movement, posts nothing.
TEST_F(WindowMessages, WheelNotchIs120)
{
    EXPECT_EQ(Handle({Wheel(1), Wheel(-2), Wheel(1, SDL_MOUSEWHEEL_FLIPPED), Wheel(0.5f), Wheel(0)}),
              (Lines{"Wheel 120", "Wheel -240", "Wheel -120", "Wheel 60"}));
}

TEST_F(WindowMessages, FocusResizeAndCharacters)
{
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The second character is two UTF-8 bytes, C3 A9, yet must arrive as one character, 0xE9 =
    // 233. Posting byte by byte would give three Char lines instead of two.
    SDL_strlcpy(text.text.text, "a\xC3\xA9", sizeof text.text.text); // "aé"
    EXPECT_EQ(Handle({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480),
                      WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), text}),
              (Lines{"GainFocus", "Resize 640 480", "LoseFocus", "Char 97", "Char 233"}));
    // The size event also updates the stored size, which started at 800 by 600.
    EXPECT_EQ(window.GetWidth(), 640);
    EXPECT_EQ(window.GetHeight(), 480);
}

// Closing a window commonly brings both a close event and SDL_QUIT, so the pair must count as one
// request.
TEST_F(WindowMessages, CloseAndQuitGiveOneQuitEvent)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(Handle({WindowEvent(SDL_WINDOWEVENT_CLOSE), quit}), (Lines{"Quit"}));
    // The quit is remembered: dispatching again with nothing newly pushed still returns false, and
    // a later SDL_QUIT posts no second event.
    EXPECT_FALSE(window.DispatchMessages());
    EXPECT_TRUE(Handle({quit}).empty());
}

TEST_F(WindowMessages, DeviceArrivalAndRemoval)
{
    SDL_Event added{}, removed{};
    added.type = SDL_JOYDEVICEADDED;
    removed.type = SDL_JOYDEVICEREMOVED;
    EXPECT_EQ(Handle({added, removed}), (Lines{"DeviceChange", "DeviceChange"}));
}

TEST_F(WindowMessages, DroppedFilesAreDeliveredAtOnceWithBackslashes)
{
    // The names are read inside the delivery (the log's handler does), while the drop is
    // still being handled: the set they live in is gone afterwards.
    EXPECT_EQ(Handle({Drop(SDL_DROPBEGIN), Drop(SDL_DROPFILE, "/home/u/a b.png"),
                      Drop(SDL_DROPFILE, "/tmp/x.lvl"), Drop(SDL_DROPCOMPLETE)}),
              (Lines{"Drop \\home\\u\\a b.png \\tmp\\x.lvl"}));
    // A drop that SDL never completes posts nothing.
    EXPECT_TRUE(Handle({Drop(SDL_DROPBEGIN), Drop(SDL_DROPFILE, "/tmp/y.lvl")}).empty());
}

TEST_F(WindowMessages, PushedEventsAreDispatchedInOrder)
{
    EXPECT_EQ(Handle({Key(SDL_KEYDOWN, SDLK_d, SDL_SCANCODE_D), Wheel(1)}), (Lines{"KeyDown 68", "Wheel 120"}));
}

// Title and size are plain stored values until a native window exists, so they can be set and read
// beforehand. A 300-character title keeps its first 255.
TEST(Window, StoresTitleCutTo255AndSizeBeforeCreation)
{
    Window window(nullptr, 0, 800, 600);
    EXPECT_EQ(window.GetWindowTitle(), "Window");
    const std::string longTitle(300, 'x');
    window.SetWindowTitle(longTitle.c_str());
    EXPECT_EQ(window.GetWindowTitle(), std::string(255, 'x'));
    window.SetResolution(1024, 768, false);
    EXPECT_EQ(window.GetWidth(), 1024);
    EXPECT_EQ(window.GetHeight(), 768);
    EXPECT_EQ(window.GetHWND(), nullptr);
    EXPECT_FALSE(window.HasPopUp());
    EXPECT_EQ(window.GetWindowArea()[1], OrvaneEngine::Vec2());
}

TEST(Window, HeadlessMessageBoxesPrintAndAnswerNo)
{
    // With this variable set the boxes print "title : text" instead of opening, and the yes/no
    // question answers false, so nothing waits for a user.
    ScopedEnv headless("ORVANE_HEADLESS", "1");
    Window window(nullptr, 0, 800, 600);
    testing::internal::CaptureStdout();
    window.CreateDialogBox("Saved", "Level saved");
    EXPECT_FALSE(window.CreateWarningYesNoDialogBox("Quit", "Discard changes?"));
    window.CreateErrorDialogBox("Error", "Broken");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Saved : Level saved\nQuit : Discard changes?\nError : Broken\n");
}

TEST(WindowFiles, ListingsRecurseWithBackslashes)
{
    TempDirectory dir(true);
    dir.WriteFile("Root/A/b.txt");
    dir.WriteFile("Root/A/C/d.txt");
    dir.WriteFile("Root/z.txt");
    // Written last but expected before z.txt: the listing is in name order, not in order of
    // creation.
    dir.WriteFile("Root/B.txt");
    Window window(nullptr, 0, 800, 600);

    EXPECT_EQ(window.GetDirectoryFiles("Root\\", true, false),
              (Lines{"A\\b.txt", "A\\C\\d.txt", "B.txt", "z.txt"}));
    // The third argument adds folder names, each after its own contents. Only the top-level A
    // appears; the nested A\C is left out here, unlike in the listing with handles below.
    EXPECT_EQ(window.GetDirectoryFiles("Root\\", true, true),
              (Lines{"A\\b.txt", "A\\C\\d.txt", "A", "B.txt", "z.txt"}));
    // Passing false as the second argument gives the same list as true: sub-folders are still
    // walked.
    EXPECT_EQ(window.GetDirectoryFiles("Root\\", false, false),
              (Lines{"A\\b.txt", "A\\C\\d.txt", "B.txt", "z.txt"}));
    EXPECT_TRUE(window.GetDirectoryFiles("Missing\\", true, true).empty());

    const auto withHandles = window.GetDirectoryFilesWithHandle("Root\\", true, true);
    Lines names;
    for (const auto& entry : withHandles)
        names.push_back(entry.first);
    EXPECT_EQ(names, (Lines{"A\\b.txt", "A\\C\\d.txt", "A\\C", "A", "B.txt", "z.txt"}));
    // Entries of one listing share its value; a sub-folder's listing has its own.
    EXPECT_EQ(withHandles[3].second, withHandles[4].second);
    // Entries 0 and 2 both sit directly in A, entry 1 in A\C, and entries 3 and 4 in Root, which
    // makes three distinct values.
    EXPECT_EQ(withHandles[0].second, withHandles[2].second);
    EXPECT_NE(withHandles[0].second, withHandles[1].second);
    EXPECT_NE(withHandles[0].second, withHandles[4].second);
}

TEST(WindowFiles, CreateDirectoryPathMakesTheLastComponent)
{
    TempDirectory dir(true);
    Window window(nullptr, 0, 800, 600);
    window.CreateDirectoryPath("Levels\\");
    // Repeating the call on an existing folder must do no harm. The next call names a folder whose
    // parent is absent, and the parent is not made for it.
    window.CreateDirectoryPath("Levels\\");
    window.CreateDirectoryPath("Assets\\art\\");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "Levels"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Assets"));
    const std::string exe = window.GetExecutableDirectory();
    EXPECT_EQ(exe.back(), '\\');
}

TEST(WindowFiles, WideStringsConvertCharacterByCharacter)
{
    EXPECT_EQ(ConvertStringToWString("abc"), L"abc");
    // Narrowing keeps the low byte of each character: 0x141 becomes 0x41, the letter A. No
    // encoding is involved, so such characters do not survive a round trip.
    EXPECT_EQ(ConvertWStringToString(std::wstring(L"a") + wchar_t(0x141)), std::string("a") + char(0x41));
}

TEST(WindowFiles, PathsLongerThanTheOldBuffersWork)
{
    TempDirectory dir;
    std::filesystem::path deep = dir.Path();
    // Twelve names of 50 characters with their separators come to 612 characters, already past the
    // 600 checked below before the temporary folder's own path is added.
    for (int i = 0; i < 12; ++i)
        deep /= std::string(50, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep / "x");
    std::ofstream(deep / "x" / "y.txt") << "y";
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(deep);

    Window window(nullptr, 0, 800, 600);
    const auto files = window.GetDirectoryFiles("", true, false);
    FileDialog dialog;
    std::string cwd = deep.string();
    std::replace(cwd.begin(), cwd.end(), '/', '\\');
    const std::string relative = dialog.ConvertToRelativePath(cwd + "\\x\\y.txt");
    // Restored before any assertion, because a failed ASSERT returns at once and would leave later
    // tests inside a folder that is about to be removed.
    std::filesystem::current_path(previous);

    ASSERT_GT(cwd.size(), 600u);
    EXPECT_EQ(files, (Lines{"x\\y.txt"}));
    EXPECT_EQ(relative, "x\\y.txt");
}
