#pragma once

#include <string>

namespace OrvaneEngine
{
// The game-wide configuration as the editor host hands it to SaveConfig.
struct EngineSetup
{
    std::string m_gameName;
    std::string m_startLevelName;
    bool m_fullScreen = false;
    unsigned m_height = 600;
    unsigned m_width = 800;
    unsigned m_minFrameTime = 0;
    float m_masterVolume = 1.0f;
    float m_bgmVolume = 1.0f;
    float m_sfxVolume = 1.0f;
};
}
