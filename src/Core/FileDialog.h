#pragma once

#include "Platform/PlatformHandles.h"

#include <string>
#include <utility>

// The editor's open and save dialogs, and the path helpers the engine names files with.
// Paths are narrow strings with backslash separators.
class FileDialog
{
public:
    FileDialog() = default;
    // The dialog keeps the user's filter choice between calls on the same object.
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    // filter: pairs of zero-terminated strings (description, patterns such as "*.png;*.jpg")
    // ended by an extra zero. False when cancelled; folder and file are then unchanged.
    bool OpenFileDialog(OrvaneEngine::WindowHandle owner, std::string& folder, std::string& file,
                        const char* filter);
    bool SaveFileDialog(OrvaneEngine::WindowHandle owner, std::string& folder, std::string& file,
                        const char* filter);

    // From the last '.' of the whole path, dot included; "" without a dot.
    static std::string GetFileExtension(std::string const& path);
    // (folder with its final separator, file name), split at the last backslash, or at the
    // last forward slash when there is no backslash.
    static std::pair<std::string, std::string> SplitFile(std::string const& path);
    // Relative to the current directory, with ".." for every folder left.
    std::string ConvertToRelativePath(std::string const& absolutePath);

private:
    bool ShowDialog(bool save, std::string& folder, std::string& file, const char* filter);

    // 1-based index of the filter whose pattern completes a name typed without extension.
    unsigned m_filterIndex = 1;
};
