/*
 * Turns engine paths into native ones and back by swapping separators, and answers questions about
 * folders in engine form. Functions that take a path convert it just before the system call, and
 * those that return a whole path convert the result. Failures come back as false, an empty list or
 * an empty string, with no reason given.
 */
#include "Platform/PlatformPath.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace OrvaneEngine::PlatformPath
{
std::string ToNativePath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string FromNativePath(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

bool DirectoryExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(ToNativePath(path), ec);
}

bool CreateDirectory(const std::string& path)
{
    std::error_code ec;
    // False also when the folder is already there, since nothing was created.
    return fs::create_directory(ToNativePath(path), ec);
}

namespace
{
// Compares lower-cased characters first, then length, then raw bytes, so names that differ only in
// case still have a fixed order: "ab" comes before "ABC", and "A" before "a".
bool ListingOrder(const DirectoryEntry& a, const DirectoryEntry& b)
{
    const std::size_t n = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        // tolower needs the value of an unsigned char; a negative char, possible in UTF-8 names,
        // would be undefined behaviour.
        const int x = std::tolower(static_cast<unsigned char>(a.name[i]));
        const int y = std::tolower(static_cast<unsigned char>(b.name[i]));
        if (x != y)
            return x < y;
    }
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    return a.name < b.name;
}
}

std::vector<DirectoryEntry> ListDirectory(const std::string& path)
{
    std::vector<DirectoryEntry> entries;
    // An empty path means the current folder.
    const fs::path native = path.empty() ? fs::path(".") : fs::path(ToNativePath(path));
    std::error_code ec;
    fs::directory_iterator it(native, ec);
    if (ec)
        return entries;
    for (; it != fs::directory_iterator(); it.increment(ec))
    {
        // Entries read before a failed step are still sorted and returned.
        if (ec)
            break;
        std::error_code typeError;
        // A link to a folder counts as a folder. An entry whose type cannot be found is listed as
        // not being one.
        entries.push_back({it->path().filename().string(), it->is_directory(typeError)});
    }
    std::sort(entries.begin(), entries.end(), ListingOrder);
    return entries;
}

std::string GetCurrentDirectory()
{
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    return ec ? std::string() : FromNativePath(cwd.string());
}

std::string GetExecutableFolder()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const std::string path = FromNativePath(exe.string());
    const std::size_t slash = path.rfind('\\');
    // "\opt\game\run" gives "\opt\game\".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string GetUserFolder()
{
    const char* folder = std::getenv("USERPROFILE");
    if (folder == nullptr || *folder == '\0')
        folder = std::getenv("HOME");
    return folder != nullptr ? FromNativePath(folder) : std::string();
}

std::string GetAccountHomeFolder()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found left null, so both are tested. pw_dir points into
    // buffer and is copied below while that still lives.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] == '\0')
        return {};
    std::string home = FromNativePath(found->pw_dir);
    while (!home.empty() && home.back() == '\\')
        home.pop_back();
    return home; // the file-system root gives ""
}
}
