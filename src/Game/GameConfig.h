#pragma once

#include "Core/Json.h"

#include <string>

namespace OrvaneEngine
{
// What the game program takes from its configuration file.
struct GameConfig
{
    std::string gameName;
    std::string startLevelName;
    short width = 800;
    short height = 600;
    bool fullScreen = false;
};

// The five keys of document, all checked before any is used: false, with a one-line fault
// naming the first key that is missing or of another type, when one does not read. Sizes
// are clamped to the window's range.
bool ReadGameConfig(const json& document, GameConfig& config, std::string& fault);

enum class ConfigSource
{
    Player,  // the save folder's copy
    Shipped, // the working directory's copy
    Defaults // neither read
};

struct LoadedConfig
{
    ConfigSource source = ConfigSource::Defaults;
    json document;     // null with the defaults
    GameConfig config; // the defaults unless a copy read
    // The player's copy is there but did not read: it is kept before anything writes over it.
    bool playerBroken = false;
};

// The player's copy, else the shipped one, else the defaults. Each copy that is there but
// does not read costs one line naming it and its fault; copies that are not there are
// passed over silently.
LoadedConfig ReadConfigSources(const std::string& playerPath, const std::string& shippedPath);
}
