// The configuration and per-system settings files.
#include "Core/JsonFile.h"
#include "Core/Orvane.h"
#include "Core/Window.h"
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

// Nothing else creates the working directory's data folder.
bool WriteDataFile(std::string const& folder, std::string const& file, json const& document)
{
    PlatformPath::CreateDirectory(folder); // fails harmlessly when it exists
    return WriteJsonFile(folder + file, document, false);
}

template <typename Reader>
void ReadSettings(std::string const& owner, Reader read)
{
    try
    {
        read();
    }
    catch (const std::exception& e)
    {
        std::cout << "Fail to read system settings of " << owner << " : " << e.what() << std::endl;
    }
}
}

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
    WriteDataFile(kDataFolder, kConfigFile, document);
}

void Orvane::SaveConfigExported()
{
    WriteDataFile(m_saveFolder + kDataFolder, kConfigFile, m_config);
}

bool Orvane::GetFullScreen() const
{
    // The host may not have filled the configuration yet.
    const auto found = m_config.is_object() ? m_config.find("FullScreen") : m_config.end();
    return found != m_config.end() && found->is_boolean() && found->get<bool>();
}

void Orvane::SetResolution(short width, short height)
{
    const bool fullScreen = GetFullScreen();
    m_window->SetResolution(width, height, fullScreen);
    if (!m_config.is_object())
        m_config = json::object();
    m_config["Width"] = static_cast<int>(width);
    m_config["Height"] = static_cast<int>(height);
    SaveConfigExported();
}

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
    if (!WriteDataFile(folder, kSystemsFile, MakeSystemsDocument()))
        std::cout << "Fail to open file to save systems" << std::endl;
}

void Orvane::SerializeSystems() const { WriteSystems(kDataFolder); }

void Orvane::SaveSystemExpored() { WriteSystems(m_saveFolder + kDataFolder); }

void Orvane::DeserializeSystem()
{
    json document;
    std::string error;
    switch (ReadJsonFile(kDataFolder + kSystemsFile, document, error))
    {
    case JsonReadResult::Missing:
        return;
    case JsonReadResult::Invalid:
        std::cout << "Fail to read system settings : " << error << std::endl;
        return;
    case JsonReadResult::Ok:
        break;
    }
    if (!document.is_object())
    {
        std::cout << "Fail to read system settings : " << kDataFolder + kSystemsFile << " is not an object"
                  << std::endl;
        return;
    }
    // One bad entry costs only its owner's settings.
    ReadSettings("GameObjectFactory", [&] { m_factory.DeserializeSystem(document); });
    ReadSettings("Input", [&] { m_input.DeserializeSystem(document); });
    for (System* system : m_systems)
        ReadSettings(TypeInfo(typeid(*system)).GetTypeName(), [&] { system->DeserializeSystem(document); });
}
}
