#pragma once

#include "Support/ScopedEnv.h"
#include "Support/TempDirectory.h"

#include <filesystem>
#include <string>

namespace OrvaneTest
{
// Where a running engine writes: a fresh home (HOME set, USERPROFILE unset) for the save
// folder and a fresh working directory for the data folders and settings files. Both go
// with the object, which restores the environment and the working directory.
class TempEngineFolders
{
public:
    const std::filesystem::path& Work() const { return m_work.Path(); }
    const std::filesystem::path& Home() const { return m_home.Path(); }
    void WriteFile(const std::string& relative, const std::string& text) const { m_work.WriteFile(relative, text); }

private:
    TempDirectory m_home;
    TempDirectory m_work{true};
    ScopedEnv m_profile{"USERPROFILE", nullptr};
    ScopedEnv m_homeVar{"HOME", m_home.Path().c_str()};
};
}
