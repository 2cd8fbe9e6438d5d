#pragma once

#include "Core/Json.h"
#include "Core/System.h"
#include "System/Event/EventListener.h"
#include "System/Event/LoadingEvents.h"
#include "System/Event/ResourceEvents.h"
#include "System/Event/WindowEvents.h"
#include "System/Graphics/ShaderProgram.h"
#include "System/Math/Vec3.h"

#include <atomic>
#include <memory>
#include <vector>

class Window;

namespace OrvaneEngine
{
class Skybox;

// The renderer system. So far the GL context it makes on the window, the two forward
// shading programs that materials draw with, its place in the frame (the update task whose
// end Render waits for, the background clear), the level section and the settings it
// reads. The built-in programs, cameras and passes come with the renderer.
class Graphics : public System
{
public:
    Graphics();
    ~Graphics() override;

    // Once at start-up, after the systems exist and before their InitializeSystem: makes
    // the window's GL context current and loads the GL entry points.
    void Initialize(Window& window);
    void InitializeSystem() override;
    // A worker task queued at the start of the frame; nothing but Render waits for it.
    void Update(float dt) override;
    void TerminateSystem() override {}
    void DeserializeSystem(json const& document) override;

    // The editor view's update while play is stopped or paused, on the main thread.
    void EditorUpdate(float dt);
    void ClearBackground();
    // Waits until the update has finished, draws, and lowers the flag for the next frame.
    void Render();

    // The level's "Graphics" section; reading it changes the live renderer.
    // Throws std::invalid_argument for a section LevelDeserialize would refuse; touches
    // nothing, so the loader thread may ask too.
    static void CheckLevelSection(json const& section);
    void LevelSerialize(json& section) const;
    void LevelDeserialize(json const& section);
    json const& GetLevelSettings() const { return *m_levelSettings; }

    float GetGamma() const { return m_settings.gamma; }
    bool GetGlobalBloom() const { return m_settings.globalBloom; }
    bool GetGlobalShadows() const { return m_settings.globalShadows; }
    bool GetGlobalVFX() const { return m_settings.globalVFX; }

    // Forward shading with the material's colours, and with its diffuse texture.
    ShaderProgram& GetDefaultShadingShader() { return m_defaultShading; }
    ShaderProgram& GetTextureShadingShader() { return m_textureShading; }

    unsigned GetUpdateCount() const { return m_updates.load(); }
    unsigned GetRenderCount() const { return m_renders; }
    unsigned GetEditorUpdateCount() const { return m_editorUpdates; }

    // Records one wire box, its eight corners in the order of AABB::GetEdgePoints, for the
    // next debug-drawing pass; nothing is drawn during the call. The debug pass itself
    // comes with the renderer.
    virtual void DrawDebugCube(std::vector<Vec3> /*corners*/, Vec3 /*colour*/, bool, bool, bool) {}
    // The same for one segment, and for a circle of `angle` degrees drawn every `step`
    // degrees: in the planes named (around x: YZ, around y: XZ, around z: XY), or in all three.
    virtual void DrawLine(Vec3 /*from*/, Vec3 /*to*/, Vec3 /*colour*/, bool /*onTop*/) {}
    virtual void DrawCircle(Vec3 /*centre*/, float /*radius*/, int /*step*/, Vec3 /*colour*/, float /*angle*/,
                            bool /*aroundX*/, bool /*aroundY*/, bool /*aroundZ*/, bool /*onTop*/)
    {
    }
    virtual void Draw3DCircle(Vec3 /*centre*/, float /*radius*/, int /*step*/, Vec3 /*colour*/, float /*angle*/,
                              bool /*onTop*/)
    {
    }

    void LoseFocus(WindowLoseFocusEvent*) {}
    void GainFocus(WindowGainFocusEvent*) {}
    void ListenWindowResize(WindowResizeEvent*) {}
    void ListenLevelLoaded(LevelLoadedEvent*) {}
    void HandleResourceReadyEvent(ResourceReadyEvent*) {}
    void HandleResourceUnloadEvent(ResourceUnloadEvent<Skybox>*) {}
    void HandleSkyboxReadyEvent(SkyboxReadyEvent*) {}

private:
    // The values here are also what a settings file that lacks one of them falls back to.
    struct Settings
    {
        float gamma = 1.35f;
        bool globalBloom = true;
        bool globalShadows = true;
        bool globalVFX = true;
    };

    Window* m_window = nullptr;
    ShaderProgram m_defaultShading;
    ShaderProgram m_textureShading;
    // Separate from the base's listener: this one is on the window's manager.
    EventListener m_graphicsListener;
    std::atomic<bool> m_updateFinished{false};
    std::unique_ptr<json> m_levelSettings;
    Settings m_settings;
    std::atomic<unsigned> m_updates{0};
    unsigned m_renders = 0;
    unsigned m_editorUpdates = 0;
};
}
