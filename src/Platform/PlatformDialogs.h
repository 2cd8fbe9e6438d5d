#pragma once

#include "Platform/PlatformHandles.h"

#include <optional>
#include <string>
#include <vector>

// Modal dialogs of the platform. None of them ever waits for a person in a headless run
// (ORVANE_HEADLESS=1, as CI sets it).
namespace OrvaneEngine::PlatformDialogs
{
bool IsHeadless();

enum class MessageBoxKind
{
    Information,
    Error,
    WarningYesNo,
};
// True only for a "yes" to a yes/no box. Headless: prints caption and text, answers no.
bool ShowMessageBox(WindowHandle owner, MessageBoxKind kind, const std::string& caption,
                    const std::string& text);

struct FileFilter
{
    std::string description;
    std::vector<std::string> patterns; // "*.lvl"
};
// The chosen path with backslashes, or nothing when cancelled, headless or no file chooser
// (zenity) is installed.
std::optional<std::string> ShowFileDialog(bool save, const std::vector<FileFilter>& filters);
}
