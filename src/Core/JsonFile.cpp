#include "Core/JsonFile.h"

#include "Platform/PlatformPath.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace OrvaneEngine
{
JsonReadResult ReadJsonFile(const std::string& path, json& document, std::string& error)
{
    std::ifstream file(PlatformPath::ToNativePath(path), std::ios::binary);
    if (!file.is_open())
    {
        error = "cannot open " + path;
        return JsonReadResult::Missing;
    }
    try
    {
        json parsed = json::parse(file);
        document = std::move(parsed);
        return JsonReadResult::Ok;
    }
    catch (const json::exception& e)
    {
        error = path + " : " + e.what();
        return JsonReadResult::Invalid;
    }
}

bool WriteJsonFile(const std::string& path, const json& document, bool lineEnd, int indent)
{
    namespace fs = std::filesystem;
    std::string text = document.dump(indent);
    if (lineEnd)
        text += '\n';
    const fs::path target(PlatformPath::ToNativePath(path));
    fs::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.is_open())
            return false;
        file << text;
        file.flush();
        if (!file)
        {
            file.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec)
    {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}
}
