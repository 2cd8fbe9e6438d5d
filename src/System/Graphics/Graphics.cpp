#include "System/Graphics/Graphics.h"

#include "Core/Window.h"
#include "System/Event/EventManager.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <thread>

namespace OrvaneEngine
{
Graphics::Graphics() : m_levelSettings(std::make_unique<json>(json::object()))
{
}

Graphics::~Graphics() = default;

void Graphics::Initialize(Window& window)
{
    m_window = &window;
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
    m_updateFinished.store(false, std::memory_order_relaxed);
}

void Graphics::LevelSerialize(json& section) const
{
    section = *m_levelSettings;
}

void Graphics::LevelDeserialize(json const& section)
{
    if (section.is_null())
    {
        *m_levelSettings = json::object();
        return;
    }
    if (!section.is_object())
        throw std::invalid_argument("the Graphics section is not an object");
    *m_levelSettings = section;
}

void Graphics::DeserializeSystem(json const& document)
{
    try
    {
        m_settings.gamma = document.at("Gamma").get<float>();
        m_settings.globalBloom = document.at("GlobalBloom").get<bool>();
        m_settings.globalShadows = document.at("GlobalShadows").get<bool>();
        m_settings.globalVFX = document.at("GlobalVFX").get<bool>();
    }
    catch (const json::exception&)
    {
        m_settings = Settings{};
    }
}
}
