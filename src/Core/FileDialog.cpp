/*
 * Shows the system's open and save dialogs and does the string work around them. Both public
 * dialog calls go through ShowDialog, which turns the packed filter string into a list, splits the
 * picked path into folder and file, and may complete the name with an extension. The path helpers
 * work on text alone, except ConvertToRelativePath, which also asks for the current directory.
 */
#include "Core/FileDialog.h"

#include "Platform/PlatformDialogs.h"
#include "Platform/PlatformPath.h"

#include <vector>

using namespace OrvaneEngine;

namespace
{
std::vector<PlatformDialogs::FileFilter> ParseFilter(const char* filter)
{
    std::vector<PlatformDialogs::FileFilter> filters;
    while (filter != nullptr && *filter != '\0')
    {
        PlatformDialogs::FileFilter entry;
        entry.description = filter;
        filter += entry.description.size() + 1;
        // A description without patterns ends the list: nothing is read past its zero.
        const std::string patterns = filter;
        if (!patterns.empty())
            filter += patterns.size() + 1;
        std::size_t start = 0;
        while (start < patterns.size())
        {
            std::size_t end = patterns.find(';', start);
            if (end == std::string::npos)
                end = patterns.size();
            // Empty pieces are skipped, so "*.png;;*.jpg" gives two patterns.
            if (end > start)
                entry.patterns.push_back(patterns.substr(start, end - start));
            start = end + 1;
        }
        // An entry without patterns is kept too, so positions in the list still match
        // m_filterIndex.
        filters.push_back(std::move(entry));
        if (patterns.empty())
            break;
    }
    return filters;
}
}

bool FileDialog::OpenFileDialog(WindowHandle, std::string& folder, std::string& file,
                                const char* filter)
{
    return ShowDialog(false, folder, file, filter);
}

bool FileDialog::SaveFileDialog(WindowHandle, std::string& folder, std::string& file,
                                const char* filter)
{
    return ShowDialog(true, folder, file, filter);
}

bool FileDialog::ShowDialog(bool save, std::string& folder, std::string& file, const char* filter)
{
    const std::vector<PlatformDialogs::FileFilter> filters = ParseFilter(filter);
    const std::optional<std::string> picked = PlatformDialogs::ShowFileDialog(save, filters);
    if (!picked)
        return false;

    // The dot is sought in the file name alone, so one in a folder name does not pass for an
    // extension.
    auto [pickedFolder, pickedFile] = SplitFile(*picked);
    // A name typed without extension takes the selected filter's: "Level1" with "*.lvl"
    // becomes "Level1.lvl". Only the first pattern of the filter counts, and a pattern
    // that is still a wildcard ("*.*") adds nothing.
    if (pickedFile.find('.') == std::string::npos && m_filterIndex != 0 &&
        m_filterIndex <= filters.size() && !filters[m_filterIndex - 1].patterns.empty())
    {
        std::string extension = filters[m_filterIndex - 1].patterns.front();
        // Only the leading star goes: "*.*" becomes ".*", whose remaining star rejects it below.
        if (!extension.empty() && extension.front() == '*')
            extension.erase(0, 1);
        if (extension.find_first_of("*?") == std::string::npos)
            pickedFile += extension;
    }
    folder = pickedFolder;
    file = pickedFile;
    return true;
}

std::string FileDialog::GetFileExtension(std::string const& path)
{
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::pair<std::string, std::string> FileDialog::SplitFile(std::string const& path)
{
    std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos)
        cut = path.rfind('/');
    if (cut == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

std::string FileDialog::ConvertToRelativePath(std::string const& absolutePath)
{
    // The closing backslash makes the last folder count when the folders to leave are counted
    // below.
    const std::string base = PlatformPath::GetCurrentDirectory() + "\\";
    // Paths handed in by the host or the system may still use forward slashes.
    const std::string path = PlatformPath::FromNativePath(absolutePath);

    std::size_t cut = base.size();
    for (std::size_t i = 0; i < base.size(); ++i)
    {
        if (i >= path.size() || path[i] != base[i])
        {
            // A mismatch may fall inside a name, so cut moves back to the start of that folder.
            // With base "C:\Game\" and path "C:\Games\a.lvl" they differ at index 7, the backslash
            // before it is at 2, and cut becomes 3.
            const std::size_t slash = i == 0 ? std::string::npos : base.rfind('\\', i - 1);
            cut = slash == std::string::npos ? 0 : slash + 1;
            break;
        }
    }

    const std::string rest = cut < path.size() ? path.substr(cut) : std::string();
    std::string up;
    // Each backslash left in base is one folder to climb: "Game\" gives one "..\", and the result
    // is "..\Games\a.lvl".
    for (std::size_t i = cut; i < base.size(); ++i)
    {
        if (base[i] == '\\')
            up += "..\\";
    }
    return up + rest;
}
