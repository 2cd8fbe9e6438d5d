/*
 * Reads, replaces, tests and copies files, converting engine paths to native ones on entry.
 * ReadFile sorts out what the path names before opening it, then hands the content over only if
 * the whole read succeeded. ReplaceFile resolves links, checks that the target may be overwritten,
 * writes a temporary beside it and renames that into place. If a step after opening the temporary
 * fails, it tries to remove it. No state is shared between calls.
 */
#include "Platform/PlatformFile.h"

#include "Platform/PlatformPath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace OrvaneEngine::PlatformFile
{
namespace
{
constexpr int kMaxLinkHops = 40; // as the kernel's own limit

// Reads errno, so it must run before another call can change it.
std::string LastError() { return std::strerror(errno); }

// The file a path finally names when its last component is a link (a chain of them too).
bool FollowLinks(fs::path& path, std::string& error)
{
    // One link is resolved per pass, because a rename onto a link would replace the link and not
    // its target. A path with nothing at it is no link and ends the walk with success, so a new
    // file can be made there.
    for (int hop = 0; hop < kMaxLinkHops; ++hop)
    {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec)))
            return true;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec)
        {
            error = ec.message();
            return false;
        }
        // A relative link counts from the folder that holds it: "saves/a" pointing to "b" gives
        // "saves/b".
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    // Links that form a circle, such as a to b and b to a, end here after 40 hops.
    error = "too many levels of links";
    return false;
}

bool WriteAll(int fd, const std::string& text)
{
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0)
    {
        // write may take only part of the text. If 4 of 10 bytes went out, data moves on by 4,
        // left becomes 6 and the loop writes the rest.
        const ssize_t written = ::write(fd, data, left);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}
}

ReadResult ReadFile(const std::string& path, std::string& text, std::string& error)
{
    const std::string native = PlatformPath::ToNativePath(path);
    std::error_code ec;
    const fs::file_status status = fs::status(native, ec);
    // A missing file may set ec as well, so this test has to come before the general one to give
    // Missing and not Unreadable.
    if (status.type() == fs::file_type::not_found)
    {
        error = "no such file";
        return ReadResult::Missing;
    }
    if (ec)
    {
        error = ec.message();
        return ReadResult::Unreadable;
    }
    if (fs::is_directory(status))
    {
        error = "is a folder";
        return ReadResult::Folder;
    }
    if (!fs::is_regular_file(status))
    {
        // A pipe or a device could block or never end.
        error = "is not a regular file";
        return ReadResult::Unreadable;
    }

    std::FILE* file = std::fopen(native.c_str(), "rb");
    if (file == nullptr)
    {
        error = LastError();
        return ReadResult::Unreadable;
    }
    std::string read;
    char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        read.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    // The reason is taken before fclose, which may change errno.
    const std::string reason = failed ? LastError() : std::string();
    std::fclose(file);
    if (failed)
    {
        error = reason;
        return ReadResult::Unreadable;
    }
    text = std::move(read);
    return ReadResult::Ok;
}

bool ReplaceFile(const std::string& path, const std::string& text, std::string& error)
{
    fs::path target(PlatformPath::ToNativePath(path));
    if (!FollowLinks(target, error))
        return false;

    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    const bool exists = fs::exists(status);
    mode_t mode = 0666; // the umask applies to a new file
    if (exists)
    {
        if (!fs::is_regular_file(status))
        {
            error = fs::is_directory(status) ? "is a folder" : "is not a regular file";
            return false;
        }
        constexpr auto writeBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        // Without a write bit the file is read-only even to a user who could open it anyway.
        if ((status.permissions() & writeBits) == fs::perms::none || ::access(target.c_str(), W_OK) != 0)
        {
            error = "is read-only";
            return false;
        }
        // perms::all covers the read, write and execute bits only, so a set-user-id bit is not
        // carried over.
        mode = static_cast<mode_t>(status.permissions() & fs::perms::all);
    }

    // The temporary for "a.lvl" is "a.lvl.tmp" in the same folder: a rename cannot cross file
    // systems.
    fs::path temporary = target;
    temporary += ".tmp";
    // O_NOFOLLOW: a link planted at the temporary's name must not redirect the write.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        error = LastError();
        return false;
    }
    // The umask trims the mode given to open, so fchmod puts back the old file's exact bits. A new
    // file keeps what the umask left.
    bool ok = WriteAll(fd, text) && (!exists || ::fchmod(fd, mode) == 0);
    if (!ok)
        error = LastError();
    // close can report a late write error, so the rename waits for it. When something failed
    // earlier, that first reason is kept.
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        error = LastError();
    }
    if (ok)
    {
        fs::rename(temporary, target, ec);
        if (ec)
        {
            ok = false;
            error = ec.message();
        }
    }
    if (!ok)
    {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return ok;
}

bool IsFile(const std::string& path)
{
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as no file.
    return fs::is_regular_file(PlatformPath::ToNativePath(path), ec);
}

bool CopyFile(const std::string& from, const std::string& to, std::string& error)
{
    std::error_code ec;
    // Without overwrite_existing, a target that is already there would make the copy fail.
    fs::copy_file(PlatformPath::ToNativePath(from), PlatformPath::ToNativePath(to),
                  fs::copy_options::overwrite_existing, ec);
    if (ec)
        error = ec.message();
    return !ec;
}
}
