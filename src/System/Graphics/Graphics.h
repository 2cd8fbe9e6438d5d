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

    // Debug primitives, queued on the main thread during a frame, drawn once in the editor
    // camera's view and gone after the frame. On-top entries ignore the depth buffer.
    // Segments are points 1-2, 3-4, ... of one entry.
    void DrawLine(Vec3 from, Vec3 to, Vec3 colour, bool onTop);
    void DrawLinePairs(std::vector<Vec3> points, Vec3 colour, bool onTop);
    // Eight corners in the order of AABB::GetEdgePoints; `extra` is kept and not drawn.
    // Virtual so that a test can watch what the culling tree queues.
    virtual void DrawDebugCube(std::vector<Vec3> corners, Vec3 colour, bool filled, bool extra, bool onTop);
    // An arc of `angle` degrees in `step`-degree steps around each chosen axis (around X
    // lies in the YZ plane); an arc short of 360 degrees closes through the centre.
    void DrawCircle(Vec3 centre, float radius, int step, Vec3 colour, float angle, bool aroundX, bool aroundY,
                    bool aroundZ, bool onTop);
    void Draw3DCircle(Vec3 centre, float radius, int step, Vec3 colour, float angle, bool onTop);
    // A 40 x 40 unit grid on the XZ plane around the origin.
    void DrawGrid();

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

    // One debug queue: each entry is its colour followed by its points, all entries end to
    // end in one vector so that queueing allocates only while a frame's total grows.
    struct DebugEntries
    {
        std::vector<Vec3> data;
        std::vector<std::size_t> starts;
        std::vector<bool> onTop;

        void Add(const Vec3& colour, const Vec3* points, std::size_t count, bool top);
        std::size_t Count() const { return starts.size(); }
        const Vec3& Colour(std::size_t entry) const { return data[starts[entry]]; }
        const Vec3* Points(std::size_t entry) const { return data.data() + starts[entry] + 1; }
        std::size_t PointCount(std::size_t entry) const
        {
            const std::size_t end = entry + 1 < starts.size() ? starts[entry + 1] : data.size();
            return end - starts[entry] - 1;
        }
        void Clear();
    };
    struct DebugCircle
    {
        Vec3 centre;
        Vec3 colour;
        float radius;
        int step;
        float angle;
        bool xy;
        bool xz;
        bool yz;
    };
    void ClearDebugQueues();

    Window* m_window = nullptr;
    std::vector<Vec3> m_gridPoints;
    DebugEntries m_debugLines;
    DebugEntries m_debugCubes;
    // Two bits per cube: filled, then the extra flag.
    std::vector<bool> m_debugCubeFlags;
    std::vector<DebugCircle> m_debugCircles;
    std::vector<bool> m_debugCircleOnTop;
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
