/*
 * Creates a folder with a random name under the system's temporary directory and deletes it with
 * its contents on destruction. The current directory belongs to the whole process, so objects that
 * enter their folders must be destroyed in reverse order of creation.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace OrvaneTest
{
// A fresh folder that is removed with the object; optionally the current directory
// while the object lives.
class TempDirectory
{
public:
    explicit TempDirectory(bool enter = false)
    {
        std::random_device seed;
        m_path = std::filesystem::temp_directory_path() /
                 ("orvane-test-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(m_path);
        if (enter)
        {
            m_previous = std::filesystem::current_path();
            std::filesystem::current_path(m_path);
        }
    }
    ~TempDirectory()
    {
        // Empty unless the constructor entered the folder. Leaving comes before removal because
        // some platforms refuse to delete the current directory.
        if (!m_previous.empty())
            std::filesystem::current_path(m_previous);
        std::error_code ec;
        // The error_code overload reports failure without throwing a filesystem error, which would
        // end the program if it left a destructor.
        std::filesystem::remove_all(m_path, ec);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The engine's spelling of the folder: backslashes.
    std::string EnginePath() const
    {
        std::string s = m_path.string();
        for (char& c : s)
            if (c == '/')
                c = '\\';
        return s;
    }
    void WriteFile(const std::string& relative, const std::string& text = "x") const
    {
        const auto file = m_path / relative;
        // An output stream creates no folders: for "Scripts/a.lua", Scripts must exist first.
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the text is flushed before
        // the caller reads the file.
        std::ofstream(file) << text;
    }
    void MakeFolder(const std::string& relative) const
    {
        std::filesystem::create_directories(m_path / relative);
    }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};
}
