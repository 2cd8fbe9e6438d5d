#include "Core/JsonFile.h"

#include "Platform/PlatformFile.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace OrvaneEngine
{
namespace
{
std::string Replaced(const std::string& text)
{
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

bool IsUtf8(const std::string& text)
{
    try
    {
        (void)json(text).dump();
        return true;
    }
    catch (const json::type_error&)
    {
        return false;
    }
}

// One line for every key and string below value that is not UTF-8, named by its JSON pointer.
void ReportInvalidText(const json& value, const std::string& pointer, const std::string& where)
{
    auto report = [&](const std::string& entry, const char* what) {
        std::cout << where << " : " << Replaced(entry) << what << " is not UTF-8; written with replacement characters"
                  << std::endl;
    };
    if (value.is_string())
    {
        if (!IsUtf8(value.get_ref<const std::string&>()))
            report(pointer.empty() ? "/" : pointer, "");
        return;
    }
    if (value.is_object())
    {
        for (auto it = value.begin(); it != value.end(); ++it)
        {
            const std::string child = pointer + "/" + it.key();
            if (!IsUtf8(it.key()))
                report(child, ", a key,");
            ReportInvalidText(it.value(), child, where);
        }
        return;
    }
    if (value.is_array())
        for (std::size_t i = 0; i < value.size(); ++i)
            ReportInvalidText(value[i], pointer + "/" + std::to_string(i), where);
}
}

JsonReadResult ReadJsonFile(const std::string& path, json& document, std::string& error)
{
    std::string text;
    switch (PlatformFile::ReadFile(path, text, error))
    {
    case PlatformFile::ReadResult::Ok:
        break;
    case PlatformFile::ReadResult::Missing:
        error = path + " : " + error;
        return JsonReadResult::Missing;
    case PlatformFile::ReadResult::Folder:
    case PlatformFile::ReadResult::Unreadable:
        error = path + " : " + error;
        return JsonReadResult::Unreadable;
    }
    try
    {
        document = json::parse(text);
        return JsonReadResult::Ok;
    }
    catch (const json::exception& e)
    {
        error = path + " : " + e.what();
        return JsonReadResult::Invalid;
    }
}

std::string DumpJson(const json& document, bool lineEnd, const std::string& where)
{
    std::string text;
    try
    {
        text = document.dump(kJsonIndent);
    }
    catch (const json::type_error&) // the one a dump raises: text that is not UTF-8
    {
        ReportInvalidText(document, "", where);
        text = document.dump(kJsonIndent, ' ', false, json::error_handler_t::replace);
    }
    if (lineEnd)
        text += '\n';
    return text;
}

bool WriteJsonFile(const std::string& path, const json& document, bool lineEnd, std::string* error)
{
    std::string reason;
    const bool written = PlatformFile::ReplaceFile(path, DumpJson(document, lineEnd, path), reason);
    if (!written && error)
        *error = reason;
    return written;
}
}
