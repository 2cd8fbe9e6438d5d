/*
 * Loads the game configuration from the player's copy, or from the shipped one when that fails.
 * Each source is read as JSON, then ReadGameConfig checks all its keys before filling a
 * GameConfig. A source counts only as a whole: values from the two are not mixed.
 */
#include "Game/GameConfig.h"

#include "Core/JsonFile.h"
#include "Game/WindowSize.h"

#include <iostream>

namespace OrvaneEngine
{
namespace
{
// The value at key, or null with fault set when it is missing or not of the type asked.
const json* Find(const json& document, const char* key, const char* type, bool (json::*is)() const noexcept,
                 std::string& fault)
{
    const auto found = document.find(key);
    if (found == document.end())
    {
        fault = std::string("\"") + key + "\" is missing";
        return nullptr;
    }
    // The check is passed as a member pointer, so one function serves strings, booleans and
    // numbers.
    if (!((*found).*is)())
    {
        fault = std::string("\"") + key + "\" must be " + type;
        return nullptr;
    }
    return &*found;
}

// Unsigned integers only: a negative or fractional size is a mistyped one.
const json* FindSize(const json& document, const char* key, std::string& fault)
{
    const json* value = Find(document, key, "an unsigned integer", &json::is_number_integer, fault);
    // is_number_integer accepts signed and unsigned storage alike, so a negative has to be refused
    // here; 1280.5 has already failed in Find.
    if (value && !value->is_number_unsigned() && value->get<json::number_integer_t>() < 0)
    {
        fault = std::string("\"") + key + "\" must be an unsigned integer";
        return nullptr;
    }
    return value;
}

// One source: true when it read; a copy that is there but does not read prints its line.
bool ReadSource(const std::string& path, LoadedConfig& loaded, bool& there)
{
    json document;
    std::string error;
    const JsonReadResult result = ReadJsonFile(path, document, error);
    // Tells a missing file, which stays silent, from one that is there but unusable.
    there = result != JsonReadResult::Missing;
    if (result == JsonReadResult::Missing)
        return false;
    // Filled apart from loaded, which a failed source therefore leaves untouched for the next one.
    GameConfig config;
    if (result == JsonReadResult::Ok)
    {
        std::string fault;
        if (ReadGameConfig(document, config, fault))
        {
            loaded.document = std::move(document);
            loaded.config = std::move(config);
            return true;
        }
        error = path + " : " + fault;
    }
    std::cout << "Fail to read configuration " << error << std::endl;
    return false;
}
}

bool ReadGameConfig(const json& document, GameConfig& config, std::string& fault)
{
    if (!document.is_object())
    {
        fault = "the document is not an object";
        return false;
    }
    const json* gameName = Find(document, "GameName", "a string", &json::is_string, fault);
    // Each lookup runs only if the one before succeeded, so fault names the first bad key and a
    // null fullScreen stands for a failure anywhere in the chain.
    const json* level = gameName ? Find(document, "StartLevelName", "a string", &json::is_string, fault) : nullptr;
    const json* width = level ? FindSize(document, "Width", fault) : nullptr;
    const json* height = width ? FindSize(document, "Height", fault) : nullptr;
    const json* fullScreen = height ? Find(document, "FullScreen", "a boolean", &json::is_boolean, fault) : nullptr;
    if (!fullScreen)
        return false;
    // Reads the number in the form it is stored in, then leaves the conversion to ToWindowSize.
    const auto size = [](const json& value) {
        return value.is_number_unsigned() ? ToWindowSize(static_cast<double>(value.get<json::number_unsigned_t>()))
                                          : ToWindowSize(static_cast<double>(value.get<json::number_integer_t>()));
    };
    // Reached only with all five values checked, so config is never half filled by a bad document.
    config.gameName = gameName->get<std::string>();
    config.startLevelName = level->get<std::string>();
    config.width = size(*width);
    config.height = size(*height);
    config.fullScreen = fullScreen->get<bool>();
    return true;
}

LoadedConfig ReadConfigSources(const std::string& playerPath, const std::string& shippedPath)
{
    LoadedConfig loaded;
    bool there = false;
    if (ReadSource(playerPath, loaded, there))
    {
        loaded.source = ConfigSource::Player;
        return loaded;
    }
    // Saved now, because the next call overwrites the flag: true means the player's file exists
    // but did not read.
    loaded.playerBroken = there;
    // If this fails too, source keeps its initial value.
    if (ReadSource(shippedPath, loaded, there))
        loaded.source = ConfigSource::Shipped;
    return loaded;
}
}
