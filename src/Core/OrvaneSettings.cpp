// The configuration and per-system settings files.
#include "Core/BuildKind.h"
#include "Core/JsonFile.h"
#include "Core/Orvane.h"
#include "Core/SettingsEntry.h"
#include "Core/Window.h"
#include "Game/GameConfig.h"
#include "Platform/PlatformFile.h"
#include "Platform/PlatformPath.h"

#include <exception>
#include <iostream>

namespace OrvaneEngine
{
namespace
{
const std::string kDataFolder = "Data\\";
const std::string kConfigFile = "config.sysdat";
const std::string kSystemsFile = "Systems.sysdat";

// True when read raised nothing.
template <typename Reader>
bool ReadSettings(std::string const& owner, Reader read)
{
    // Only exceptions derived from std::exception stop here; anything else still reaches the
    // caller. Nothing is rolled back, so whatever read applied before it threw stays applied.
    try
    {
        read();
        return true;
    }
    catch (const std::exception& e)
    {
        std::cout << "Fail to read system settings of " << owner << " : " << e.what() << std::endl;
        return false;
    }
}
}

// Runs before a data file is overwritten. A path in m_unreadFiles failed to load earlier, so its
// content is copied beside it first: Data\Systems.sysdat is kept as Data\Systems.sysdat.bad. False
// means the copy failed and the caller must not write.
bool Orvane::KeepUnreadFile(std::string const& path, std::string& error) const
{
    if (!m_unreadFiles.count(path))
        return true;
    // A folder or a vanished file holds nothing to keep.
    if (PlatformFile::IsFile(path))
    {
        const std::string kept = path + ".bad";
        if (!PlatformFile::CopyFile(path, kept, error))
        {
            // The path stays in the set, so the next save tries the copy again instead of
            // overwriting the unread file.
            error = "it could not be read and cannot be kept as " + kept + " (" + error + ")";
            return false;
        }
        std::cout << "Settings : " << path << " could not be read; the old file is kept as " << kept << std::endl;
    }
    // With the mark gone, later saves write straight away; left in place, it would have them set
    // aside a file that was written here.
    m_unreadFiles.erase(path);
    return true;
}

bool Orvane::WriteDataFile(std::string const& folder, std::string const& file, json const& document,
                           std::string& error) const
{
    PlatformPath::CreateDirectory(folder); // nothing else creates the working directory's data folder
    const std::string path = folder + file;
    // The order matters: a failed keep short-circuits the write, and the old file stays untouched.
    return KeepUnreadFile(path, error) && WriteJsonFile(path, document, false, &error);
}

void Orvane::WriteConfig(std::string const& folder, json const& document) const
{
    std::string error;
    if (!WriteDataFile(folder, kConfigFile, document, error))
        std::cout << "Fail to save configuration " << folder + kConfigFile << " : " << error << std::endl;
}

// Uses the path without m_saveFolder and leaves m_config alone, so GetFullScreen does not see
// these values until a configuration is loaded.
void Orvane::SaveConfig(EngineSetup const& setup)
{
    json document = json::object();
    document["GameName"] = setup.m_gameName;
    document["StartLevelName"] = setup.m_startLevelName;
    document["FullScreen"] = setup.m_fullScreen;
    document["Height"] = setup.m_height;
    document["Width"] = setup.m_width;
    document["MinFrameTime"] = setup.m_minFrameTime;
    document["MasterVolume"] = static_cast<double>(setup.m_masterVolume);
    document["BGMVolume"] = static_cast<double>(setup.m_bgmVolume);
    document["SFXVolume"] = static_cast<double>(setup.m_sfxVolume);
    WriteConfig(kDataFolder, document);
}

void Orvane::LoadConfigFile()
{
    const std::string player = m_saveFolder + kDataFolder + kConfigFile;
    LoadedConfig loaded = ReadConfigSources(player, kDataFolder + kConfigFile);
    // Whatever writes over a copy that did not read keeps it beside first.
    if (loaded.playerBroken)
        m_unreadFiles.insert(player);
    // The game name, level, window and m_config all stay as they are, and no player's copy is
    // written.
    if (loaded.source == ConfigSource::Defaults)
        return;
    const GameConfig& config = loaded.config;
    m_gsm.SetGameName(config.gameName);
    m_gsm.LoadLevel(config.startLevelName);
    if (m_window)
        m_window->SetResolution(config.width, config.height, config.fullScreen);
    // The whole document is kept, not just the fields used above, so a save after one change
    // writes the other keys back too. It must be in place before SaveConfigExported below, which
    // writes m_config.
    m_config = std::move(loaded.document);
    // Later changes go to the player's copy only.
    if (loaded.source == ConfigSource::Shipped)
        SaveConfigExported();
}

void Orvane::SetFullScreen(bool fullScreen)
{
    if (!IsGameBuild())
        return;
    m_window->SetResolution(m_window->GetWidth(), m_window->GetHeight(), fullScreen);
    // If no configuration was loaded, m_config starts here as an empty object, and the saved file
    // holds only what has been set since.
    if (!m_config.is_object())
        m_config = json::object();
    m_config["FullScreen"] = fullScreen;
    SaveConfigExported();
}

void Orvane::Quit()
{
    if (IsGameBuild())
        m_gsm.QuitGame();
}

void Orvane::SaveConfigExported()
{
    WriteConfig(m_saveFolder + kDataFolder, m_config);
}

bool Orvane::GetFullScreen() const
{
    // The host may not have filled the configuration yet.
    const auto found = m_config.is_object() ? m_config.find("FullScreen") : m_config.end();
    // A missing key or a value of another type, such as 1 or "true", reads as false instead of
    // throwing from get.
    return found != m_config.end() && found->is_boolean() && found->get<bool>();
}

void Orvane::SetResolution(short width, short height)
{
    // The window takes size and mode in one call, so the stored mode is passed along to keep it
    // unchanged.
    const bool fullScreen = GetFullScreen();
    m_window->SetResolution(width, height, fullScreen);
    if (!m_config.is_object())
        m_config = json::object();
    m_config["Width"] = static_cast<int>(width);
    m_config["Height"] = static_cast<int>(height);
    SaveConfigExported();
}

// The factory, the systems and the input all write into one shared object, so their keys must not
// clash.
json Orvane::MakeSystemsDocument() const
{
    json document = json::object();
    m_factory.SerializeSystem(document);
    for (System* system : m_systems)
        system->SerializeSystem(document);
    m_input.SerializeSystem(document);
    return document;
}

void Orvane::WriteSystems(const std::string& folder) const
{
    std::string error;
    if (!WriteDataFile(folder, kSystemsFile, MakeSystemsDocument(), error))
        std::cout << "Fail to open file to save systems" << std::endl;
}

void Orvane::SerializeSystems() const { WriteSystems(kDataFolder); }

void Orvane::SaveSystemExpored() { WriteSystems(m_saveFolder + kDataFolder); }

void Orvane::DeserializeSystem()
{
    const std::string path = kDataFolder + kSystemsFile;
    json document;
    std::string error;
    switch (ReadJsonFile(path, document, error))
    {
    // With no file there is nothing to keep, so the path is not marked, unlike in the cases below.
    case JsonReadResult::Missing:
        std::cout << "System settings : " << error << "; the defaults are used" << std::endl;
        return;
    case JsonReadResult::Unreadable:
    case JsonReadResult::Invalid:
        std::cout << "Fail to read system settings : " << error << std::endl;
        m_unreadFiles.insert(path);
        return;
    case JsonReadResult::Ok:
        break;
    }
    // Valid JSON may still be an array or a number, which has no named entries to read.
    if (!document.is_object())
    {
        std::cout << "Fail to read system settings : " << path << " is not an object" << std::endl;
        m_unreadFiles.insert(path);
        return;
    }
    // One bad entry costs only itself, or at worst its owner's settings; either way the file
    // is kept aside before it is written over.
    const unsigned dropped = SettingsEntry::DroppedCount();
    // The results are joined with &=, which evaluates its right side even when whole is already
    // false: if Input throws, each system still gets its turn.
    bool whole = ReadSettings("GameObjectFactory", [&] { m_factory.DeserializeSystem(document); });
    whole &= ReadSettings("Input", [&] { m_input.DeserializeSystem(document); });
    for (System* system : m_systems)
        whole &= ReadSettings(TypeInfo(typeid(*system)).GetTypeName(), [&] { system->DeserializeSystem(document); });
    // The count catches entries dropped without an exception: if it went from 3 to 5 during the
    // reads, the file is marked even though whole is true.
    if (!whole || SettingsEntry::DroppedCount() != dropped)
        m_unreadFiles.insert(path);
}
}
