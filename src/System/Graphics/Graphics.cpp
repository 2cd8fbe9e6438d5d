#include "System/Graphics/Graphics.h"

#include "Core/SettingsEntry.h"
#include "Core/Window.h"
#include "System/Event/EventManager.h"

#include <GL/glew.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <optional>
#include <stdexcept>
#include <thread>

namespace OrvaneEngine
{
Graphics::Graphics() : m_levelSettings(std::make_unique<json>(json::object()))
{
    // 82 segments: 41 along x, then 41 along z for each i, interleaved.
    m_gridPoints.reserve(164);
    for (int i = -20; i <= 20; ++i)
    {
        const float f = static_cast<float>(i);
        m_gridPoints.insert(m_gridPoints.end(), {{f, 0, -20}, {f, 0, 20}, {-20, 0, f}, {20, 0, f}});
    }
}

Graphics::~Graphics() = default;

void Graphics::Initialize(Window& window)
{
    m_window = &window;
    // Colour and depth bits and double buffering were chosen when the window was made.
    window.CreateGLContext();
    glewExperimental = GL_TRUE;
    // Without GLX (EGL, an off-screen driver) GLEW answers 4 although every entry point
    // has loaded: that one is no failure.
    const GLenum glew = glewInit();
    if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY)
        std::cout << glewGetErrorString(glew) << std::endl;
    EventManager* events = window.GetEventManager();
    m_graphicsListener.Register(events, this, &Graphics::LoseFocus);
    m_graphicsListener.Register(events, this, &Graphics::ListenWindowResize);
    m_graphicsListener.Register(events, this, &Graphics::GainFocus);
}

void Graphics::InitializeSystem()
{
    m_graphicsListener.Register(m_systemEventManager, this, &Graphics::ListenLevelLoaded);
    m_graphicsListener.Register(m_systemEventManager, this, &Graphics::HandleResourceReadyEvent);
    m_graphicsListener.Register(m_systemEventManager, this, &Graphics::HandleResourceUnloadEvent);
    m_graphicsListener.Register(m_systemEventManager, this, &Graphics::HandleSkyboxReadyEvent);
}

void Graphics::Update(float /*dt*/)
{
    m_updates.fetch_add(1);
    m_updateFinished.store(true, std::memory_order_release);
}

void Graphics::EditorUpdate(float /*dt*/)
{
    ++m_editorUpdates;
    m_updateFinished.store(true, std::memory_order_release);
}

void Graphics::ClearBackground()
{
}

void Graphics::Render()
{
    while (!m_updateFinished.load(std::memory_order_acquire))
        std::this_thread::yield();
    ++m_renders;
    ClearDebugQueues();
    m_updateFinished.store(false, std::memory_order_relaxed);
}

void Graphics::LevelSerialize(json& section) const
{
    section = *m_levelSettings;
}

void Graphics::CheckLevelSection(json const& section)
{
    if (!section.is_null() && !section.is_object())
        throw std::invalid_argument("\"Graphics\" is not an object");
}

void Graphics::LevelDeserialize(json const& section)
{
    CheckLevelSection(section);
    *m_levelSettings = section.is_null() ? json::object() : section;
}

void Graphics::DeserializeSystem(json const& document)
{
    // The four are one entry: any missing or unusable one gives all four their fallbacks.
    m_settings = Settings{};
    static const char* const kKeys[] = {"Gamma", "GlobalBloom", "GlobalShadows", "GlobalVFX"};
    const auto gamma = document.find(kKeys[0]);
    const auto bloom = document.find(kKeys[1]);
    const auto shadows = document.find(kKeys[2]);
    const auto vfx = document.find(kKeys[3]);
    const auto end = document.end();
    if (gamma == end && bloom == end && shadows == end && vfx == end)
        return; // a file with no renderer settings at all is the usual case
    const std::optional<float> g = gamma == end ? std::nullopt : SettingsEntry::Float(*gamma);
    const std::optional<bool> b = bloom == end ? std::nullopt : SettingsEntry::Bool(*bloom);
    const std::optional<bool> s = shadows == end ? std::nullopt : SettingsEntry::Bool(*shadows);
    const std::optional<bool> v = vfx == end ? std::nullopt : SettingsEntry::Bool(*vfx);
    if (!g || !b || !s || !v)
    {
        const int bad = !g ? 0 : !b ? 1 : !s ? 2 : 3;
        SettingsEntry::Drop("the renderer settings", SettingsEntry::Quoted(kKeys[bad]) + " is missing or cannot be used");
        return;
    }
    m_settings = Settings{*g, *b, *s, *v};
}
}
