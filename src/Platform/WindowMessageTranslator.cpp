/*
 * Converts one SDL event at a time into zero or more window messages, appended to the caller's
 * list without clearing it. Window, key, text, mouse button and wheel events are first checked
 * against the window's id; quit, joystick and drop events are not. Most conversions are immediate,
 * but dropped files gather in m_droppedFiles until SDL reports the drop complete. The same
 * translator must therefore see a drop's whole run of events.
 */
#include "Platform/WindowMessageTranslator.h"

#include "Platform/PlatformPath.h"
#include "Platform/VirtualKeys.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace OrvaneEngine
{
namespace
{
// An id of 0 on either side means the window is unknown, and the event is then accepted: event
// window 3 against 0 is not "other".
bool ForOtherWindow(Uint32 eventWindow, Uint32 ours)
{
    return eventWindow != 0 && ours != 0 && eventWindow != ours;
}

WindowMessage Message(WindowMessageType type, unsigned code = 0)
{
    WindowMessage message;
    message.type = type;
    message.code = code;
    return message;
}

unsigned MouseButtonCode(Uint8 button)
{
    // SDL numbers the middle button 2 and the right 3, so its values cannot be passed through.
    switch (button)
    {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0; // the extra buttons never reached the engine
    }
}

// One character message per code point, as WM_CHAR gave them.
void TextToChars(const char* text, std::vector<WindowMessage>& out)
{
    // Read as unsigned because a plain char may be signed, and lead bytes such as 0xC3 would then
    // compare as negative.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0)
    {
        unsigned codePoint = *p;
        int extra = 0;
        // Tested from the longest form down, since a four-byte lead also passes the lower limits.
        if (codePoint >= 0xF0)
        {
            codePoint &= 0x07;
            extra = 3;
        }
        else if (codePoint >= 0xE0)
        {
            codePoint &= 0x0F;
            extra = 2;
        }
        else if (codePoint >= 0xC0)
        {
            codePoint &= 0x1F;
            extra = 1;
        }
        ++p;
        // Stops at the first byte that is not a continuation, including the terminator, so a
        // cut-off sequence cannot run past the end. For C3 A9, 3 << 6 | 0x29 gives 0xE9.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p)
            codePoint = (codePoint << 6) | (*p & 0x3F);
        // Just the low byte is kept: U+00E9 stays 0xE9, while U+20AC becomes 0xAC.
        out.push_back(Message(WindowMessageType::Char, codePoint & 0xFF));
    }
}
}

void WindowMessageTranslator::Translate(const SDL_Event& event, std::uint32_t windowID,
                                        std::vector<WindowMessage>& out)
{
    switch (event.type)
    {
    case SDL_QUIT:
        // By default SDL also sends this event when its last window is closed, so one click can
        // produce two Close messages.
        out.push_back(Message(WindowMessageType::Close));
        break;

    case SDL_WINDOWEVENT:
        if (ForOtherWindow(event.window.windowID, windowID))
            break;
        switch (event.window.event)
        {
        // SDL sends this for size changes made by the program as well as by the user.
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            WindowMessage size = Message(WindowMessageType::Size);
            size.width = event.window.data1;
            size.height = event.window.data2;
            out.push_back(size);
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back(Message(WindowMessageType::SetFocus)); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back(Message(WindowMessageType::KillFocus)); break;
        case SDL_WINDOWEVENT_CLOSE: out.push_back(Message(WindowMessageType::Close)); break;
        default: break;
        }
        break;

    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (ForOtherWindow(event.key.windowID, windowID))
            break;
        // Alt and the keys pressed with it come as ordinary keys too.
        const unsigned code = VirtualKeys::FromKeysym(event.key.keysym);
        // Keys without a code are dropped. SDL's repeat flag is not looked at, so a held key gives
        // repeated KeyDown messages.
        if (code != 0)
            out.push_back(Message(event.type == SDL_KEYDOWN ? WindowMessageType::KeyDown
                                                            : WindowMessageType::KeyUp,
                                  code));
        break;
    }

    case SDL_TEXTINPUT:
        if (!ForOtherWindow(event.text.windowID, windowID))
            TextToChars(event.text.text, out);
        break;

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (ForOtherWindow(event.button.windowID, windowID))
            break;
        const unsigned code = MouseButtonCode(event.button.button);
        if (code != 0)
            out.push_back(Message(event.type == SDL_MOUSEBUTTONDOWN
                                      ? WindowMessageType::MouseButtonDown
                                      : WindowMessageType::MouseButtonUp,
                                  code));
        break;
    }

    case SDL_MOUSEWHEEL: {
        if (ForOtherWindow(event.wheel.windowID, windowID))
            break;
        float notches = event.wheel.preciseY;
        // A flipped (natural) scroll direction is undone so that the sign means the same on every
        // setup.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        // Half a notch gives 60. Movement that rounds to 0 sends nothing and is not carried over
        // to the next event.
        const long delta = std::lround(notches * 120.0f);
        if (delta == 0)
            break;
        WindowMessage wheel = Message(WindowMessageType::MouseWheel);
        // Clamped before narrowing: 274 notches make 32880, which would wrap to a negative short.
        wheel.wheelDelta = static_cast<short>(std::clamp(delta, -32768L, 32767L));
        out.push_back(wheel);
        break;
    }

    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
        out.push_back(Message(WindowMessageType::DeviceChange));
        break;

    case SDL_DROPBEGIN:
        // Discards names left by a drop that never completed.
        m_droppedFiles.clear();
        break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        // Dropped text is ignored but its string is still freed, as SDL hands over both kinds. The
        // path is converted before the free.
        if (event.drop.file != nullptr)
        {
            if (event.type == SDL_DROPFILE)
                m_droppedFiles.push_back(PlatformPath::FromNativePath(event.drop.file));
            SDL_free(event.drop.file);
        }
        break;
    case SDL_DROPCOMPLETE:
        // A drop that brought no files sends no message. The swap also empties the list for the
        // next drop.
        if (!m_droppedFiles.empty())
        {
            WindowMessage drop = Message(WindowMessageType::DropFiles);
            drop.files.swap(m_droppedFiles);
            out.push_back(std::move(drop));
        }
        break;

    default:
        break;
    }
}
}
