#pragma once

#include "Support/Display.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace OrvaneTest
{
// The sample game made into a game folder, as CI plays it and the benchmarks time it: its
// text content copied from `content`, its binary assets written by the `generator` program.
// Empty when the folder is ready, else what failed.
inline std::string MakeSampleGame(const std::filesystem::path& folder, const std::string& content,
                                  const std::string& generator)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::copy(content, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error)
        return "copying " + content + ": " + error.message();
    if (RunProgram({generator, folder.string()}) != 0)
        return "the asset generator failed";
    if (!fs::exists(folder / "Assets" / "art" / "Wanderer.notfbx"))
        return "the asset generator wrote no models";
    return "";
}
}
