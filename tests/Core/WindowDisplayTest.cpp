/*
 * Opens real windows on a display and checks what SDL reports against what the engine's window
 * says. Each case builds a window, opens it through a helper and then pumps messages, which is how
 * size changes, closing and key presses reach the event log or the input object. The last case
 * sends keys from an outside program, so it depends on keyboard focus and polls for results
 * instead of expecting them at once.
 */
#include "Core/Window.h"
#include "Platform/SdlHandles.h"

#include "Support/Display.h"
#include "Support/WindowEventLog.h"
#include "System/General/Input.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using OrvaneTest::HasDisplay;
using OrvaneTest::OpenOnDisplay;
using OrvaneTest::WindowEventLog;
using OrvaneEngine::ToSdl;

namespace
{
// Checks for a display before each case, so a missing one fails there and the test body does not
// run.
class WindowOnDisplay : public testing::Test
{
protected:
    void SetUp() override
    {
        // The test script runs these under its own X server: no display is a failure.
        ASSERT_TRUE(HasDisplay()) << "no display";
    }
};
}

TEST_F(WindowOnDisplay, OpensAt800x600WithItsTitleAndAnnouncesItsSize)
{
    Window window(nullptr, 1, 800, 600);
    // Attached before the window opens, so the size announced during creation is not missed.
    WindowEventLog log(window.GetEventManager());
    window.SetWindowTitle("Molvy Trask!");
    ASSERT_TRUE(OpenOnDisplay(window));
    ASSERT_NE(window.GetHWND(), nullptr);
    // Both handles stand for the same SDL window here. The GL context handle stays null until a
    // caller stores one.
    EXPECT_EQ(window.GetHDC(), window.GetHWND());
    EXPECT_EQ(window.GetHGLRC(), nullptr);

    int width = 0, height = 0;
    SDL_GetWindowSize(ToSdl(window.GetHWND()), &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_STREQ(SDL_GetWindowTitle(ToSdl(window.GetHWND())), "Molvy Trask!");
    EXPECT_EQ(window.GetClientSize(), OrvaneEngine::Vec2(800, 600));
    // Messages are pumped before the log is read. The size must come first and only once.
    EXPECT_TRUE(window.DispatchMessages());
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), "Resize 800 600");
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Resize 800 600"), 1);

    // Titles are cut to 255 characters, so 45 of these 300 are lost.
    window.SetWindowTitle(std::string(300, 't').c_str());
    EXPECT_EQ(std::string(SDL_GetWindowTitle(ToSdl(window.GetHWND()))), std::string(255, 't'));
}

TEST_F(WindowOnDisplay, SecondCreationIsRefused)
{
    Window window(nullptr, 1, 800, 600);
    ASSERT_TRUE(OpenOnDisplay(window));
    testing::internal::CaptureStdout();
    // A refused creation returns 0 and prints the reason.
    EXPECT_EQ(window.CreateWindowInstance(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Window Error : Window already exists!\n");
}

TEST_F(WindowOnDisplay, SupportedResolutionsListTheScreenModeOnce)
{
    Window window(nullptr, 1, 800, 600);
    ASSERT_TRUE(OpenOnDisplay(window));
    const auto resolutions = window.GetSupportedResolutions();
    const OrvaneEngine::Vec2 desktop = window.GetDesktopSize();
    ASSERT_GT(desktop.x, 0.0f) << SDL_GetError();
    // The desktop mode must be in the list, and exactly once even if the display reports it
    // several times.
    EXPECT_EQ(std::count(resolutions.begin(), resolutions.end(), desktop), 1);
}

TEST_F(WindowOnDisplay, ClosingHidesButKeepsTheWindowForGl)
{
    Window window(nullptr, 1, 800, 600);
    WindowEventLog log(window.GetEventManager());
    ASSERT_TRUE(OpenOnDisplay(window));
    SDL_GLContext context = SDL_GL_CreateContext(ToSdl(window.GetHDC()));
    ASSERT_NE(context, nullptr) << SDL_GetError();
    // The getter returns a reference, and the window learns of the context through this
    // assignment.
    window.GetHGLRC() = context;

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // The window ID ties the made-up event to this window, as SDL does for a real close request.
    close.window.windowID = SDL_GetWindowID(ToSdl(window.GetHWND()));
    SDL_PushEvent(&close);
    // False tells the caller to stop its loop. The window is then hidden but not destroyed, so its
    // handle stays usable below.
    EXPECT_FALSE(window.DispatchMessages());
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Quit"), 1);
    EXPECT_TRUE(SDL_GetWindowFlags(ToSdl(window.GetHWND())) & SDL_WINDOW_HIDDEN);
    // Shutdown still frees its GL objects on the window's context.
    EXPECT_EQ(SDL_GL_MakeCurrent(ToSdl(window.GetHDC()), context), 0) << SDL_GetError();
    window.PostDisplay();
    // The test created the context, so it deletes it while the window still exists.
    SDL_GL_DeleteContext(context);
}

TEST_F(WindowOnDisplay, TypedKeysReachInputAsVirtualKeyCodes)
{
    if (OrvaneTest::RunProgram({"xdotool", "version"}) != 0)
        GTEST_SKIP() << "no xdotool";

    Window window(nullptr, 1, 800, 600);
    ASSERT_TRUE(OpenOnDisplay(window));
    OrvaneEngine::Input input;
    input.ConnectInputToWindow(window);

    const unsigned long x11Window = OrvaneTest::X11WindowId(ToSdl(window.GetHWND()));
    if (x11Window == 0)
        GTEST_SKIP() << "not an X11 window";
    const std::string id = std::to_string(x11Window);

    // Pumps messages up to 50 times with 10 ms between, about half a second, and stops early once
    // the condition holds. The final call picks up a result that arrived in the last round.
    const auto waitFor = [&](auto&& done) {
        for (int i = 0; i < 50 && !done(); ++i)
        {
            window.DispatchMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    };
    // Let the window be mapped before it takes the focus.
    waitFor([&] { return (SDL_GetWindowFlags(ToSdl(window.GetHWND())) & SDL_WINDOW_SHOWN) != 0; });

    // Virtual key codes in the same order as the keys typed below: a, left shift, minus, keypad
    // enter, left alt. The keypad's enter gives the plain 13, and left shift and left alt give the
    // general 16 and 18.
    const unsigned codes[] = {65, 16, 189, 13, 18};
    const auto all = [&](bool down) {
        return std::all_of(std::begin(codes), std::end(codes),
                           [&](unsigned c) { return down ? input.OnKeyDown(c) : input.OnKeyUp(c); });
    };
    const auto type = [&](const char* action, std::vector<std::string> keys) {
        // Focus and keys go into one xdotool run, and --sync waits for the focus before the first
        // key is sent.
        std::vector<std::string> args = {"xdotool", "windowfocus", "--sync", id};
        for (const std::string& key : keys)
        {
            args.push_back(action);
            args.push_back(key);
        }
        return OrvaneTest::RunProgram(args);
    };
    // Other tests open windows on the same display, and a new window takes the focus: a
    // press that went elsewhere is released and typed again. The host tests open a window
    // per case, so under a parallel run the focus can go several times in a row.
    bool pressed = false;
    for (int attempt = 0; attempt < 20 && !pressed; ++attempt)
    {
        ASSERT_EQ(type("keydown", {"a", "Shift_L", "minus", "KP_Enter", "Alt_L"}), 0);
        pressed = waitFor([&] { return all(true); });
        // Whatever did arrive is released in reverse order, so no key stays held when the next
        // attempt presses it.
        if (!pressed)
            type("keyup", {"Alt_L", "KP_Enter", "minus", "Shift_L", "a"});
    }
    // Checks the keys one by one, so a failure after all 20 attempts names the code that is
    // missing.
    for (unsigned code : codes)
        EXPECT_TRUE(input.OnKeyDown(code)) << code;

    ASSERT_EQ(type("keyup", {"Alt_L", "KP_Enter", "minus", "Shift_L", "a"}), 0);
    EXPECT_TRUE(waitFor([&] { return all(false); }));
}
