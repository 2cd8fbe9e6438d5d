#pragma once

#include "Core/Json.h"
#include "Core/System.h"
#include "System/Event/EventListener.h"
#include "System/Event/FrameEvents.h"
#include "System/Event/LoadingEvents.h"
#include "System/Event/ObjectEvents.h"
#include "System/Event/ResourceEvents.h"
#include "System/Event/WindowEvents.h"
#include "System/General/DynamicAabbTree.h"
#include "System/Graphics/BuiltinShaders.h"
#include "System/Graphics/FrameBufferObject.h"
#include "System/Graphics/ShaderProgram.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"
#include "System/Math/Vec4.h"

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <string>
#include <unordered_map>
#include <vector>

class Window;

namespace OrvaneEngine
{
class Animation;
class Camera;
class GUIObject;
class MeshRenderer;
class Skybox;
template <typename T>
class Factory;

// The renderer system: the GL set-up on the window, the twenty built-in programs, the two
// targets the frame is composed and presented in, the global render settings (settings
// file) and the level's (skybox slots, tint and fog), the lists of cameras and GUI
// objects, two culling trees over the mesh renderers (static and the rest), the debug-draw
// queues and, for the editor host, the resolution, viewports and scene buffers. GL work
// happens on the main thread; the update task refreshes the trees on a worker.
class Graphics : public System
{
public:
    Graphics();
    ~Graphics() override;

    // The renderer the camera passes reach; set by Initialize.
    static Graphics* GetRenderer() { return s_renderer; }
    // Whether the calling thread may issue GL calls: the renderer's context is current on
    // it (the main thread, once Initialize made the context).
    static bool OnGLThread();

    // Once at start-up, after the systems exist and before their InitializeSystem: the GL
    // context made current, the programs built, the targets created at the window's size.
    void Initialize(Window& window);
    void InitializeSystem() override;
    // A worker task queued at the start of the frame: refreshes the culling boxes (the
    // static ones once after a level load) and posts one task per animation near a game
    // camera. Nothing but Render waits for it.
    void Update(float dt) override;
    void TerminateSystem() override {}
    void SerializeSystem(json& document) const override;
    // A missing or unusable key gives all four settings their fallbacks, with one line.
    void DeserializeSystem(json const& document) override;

    // The editor view's update while play is stopped or paused: both trees refreshed.
    void EditorUpdate(float dt);
    // Clears every target to transparent black: scene buffers, present, composite, window.
    void ClearBackground();
    // Waits for the update and its animation tasks, draws every camera in list order
    // through its passes, then text, debug primitives, the GUI and the gamma pass.
    void Render();
    // Main thread, when the frame chain has posted Update: before anything the animations
    // read may change, waits for the update and its animation tasks. Without a posted
    // update it returns at once.
    void WaitForUpdate() const;
    // The frame chain calls it just before it posts Update.
    void ExpectUpdate() { m_updateExpected.store(true, std::memory_order_relaxed); }
    // Stable, by render order alone; dead and disabled cameras are skipped when drawn.
    void SortCameras();
    // Into the camera's main buffer, at infinite depth.
    void RenderSkybox(Camera& camera, const Mat4x4& view, const Mat4x4& projection);
    // At most 4 directional and 48 point lights, in pool order.
    void InputLightData(ShaderProgram& program);
    void InputFogData(ShaderProgram& program);
    Vec3 GetShadowLightPosition() const { return m_shadowLightPosition; }
    void SetShadowLightPosition(const Vec3& position) { m_shadowLightPosition = position; }
    // The library's profiler sections of the renderer; nothing in the game program.
    void BeginProfile(const char* name);
    void ResumeProfile(const char* name);
    void EndProfile(const char* name);
    // The fog fields, which scripts reach directly.
    bool& FogRangedBased() { return m_fogRangedBased; }
    int& FogOperator() { return m_fogOperator; }
    float& FogDensity() { return m_fogDensity; }
    Vec4& FogColour() { return m_fogColour; }
    // The full-screen quad: positions at location 0, texture coordinates at 1.
    void RenderQuad();

    // Rebuilds the two forward programs from "Shaders\DefaultShader.*" and
    // "Shaders\GameObjectShader.*"; every copy of them (the forward list, materials)
    // follows, as the programs are relinked in place.
    void RecompileShaders();

    // Throws std::invalid_argument for a section a level may not hold; touches nothing,
    // so the loader thread may ask too.
    static void CheckLevelSection(json const& section);
    // The level's "Graphics" object: skybox weight, names and tint, and the fog.
    void LevelSerialize(json& section) const;
    // Key by key, with the fallbacks of a missing or unusable key (the four fog keys are
    // one entry); a section that is no object gives all of them.
    void LevelDeserialize(json const& section);

    float GetGamma() const { return m_gamma; }
    void SetGamma(float gamma) { m_gamma = gamma; }
    void IncreaseGamma(float d) { m_gamma += d; }
    void DecreaseGamma(float d) { m_gamma -= d; }
    bool GetIfShadowsEnabled() const { return m_globalShadows; }
    void SetIfShadowsEnabled(bool on) { m_globalShadows = on; }
    bool GetIfBloomEnabled() const { return m_globalBloom; }
    void SetIfBloomEnabled(bool on) { m_globalBloom = on; }
    bool GetIfVFXEnabled() const { return m_globalVFX; }
    void SetIfVFXEnabled(bool on) { m_globalVFX = on; }
    bool IsSkyboxEnabled() const { return m_skyboxEnabled; }
    void SetSkyboxEnabled(bool on) { m_skyboxEnabled = on; }
    Vec3 GetSkyboxTint() const { return m_skyboxTint; }
    void SetSkyboxTint(Vec3 tint) { m_skyboxTint = tint; }
    bool GetIfRangedBasedFog() const { return m_fogRangedBased; }
    void SetIfRangedBasedFog(bool on) { m_fogRangedBased = on; }
    int GetFogOperator() const { return m_fogOperator; }
    void SetFogOperator(int op) { m_fogOperator = op; }
    float GetFogDensity() const { return m_fogDensity; }
    void SetFogDensity(float density) { m_fogDensity = density; }
    Vec4 GetFogColour() const { return m_fogColour; }
    void SetFogColour(const Vec4& colour) { m_fogColour = colour; }

    // Slot 0 is the main skybox, slot 1 the one blended in; other slots change nothing.
    // Setting or emptying a slot forgets the name it was waiting for.
    void SetSkybox(const Skybox* skybox, unsigned slot);
    // A loaded skybox of that name (one reference taken), else the slot empties and waits
    // for the name's ready event.
    void SetSkybox(const std::string& name, unsigned slot);
    // "" for an empty slot.
    std::string GetSkybox(unsigned slot) const;

    void HideGUI() { m_guiVisible = false; }
    void UnhideGUI() { m_guiVisible = true; }
    Vec2 GetResolution() const { return m_resolution; }

    // Moves a mesh renderer's culling box into the static tree, or back; its flag changes.
    void SetStatic(const MeshRenderer* renderer);
    void RemoveStatic(const MeshRenderer* renderer);
    Factory<Camera>* GetCameraList();

    ShaderProgram& GetShadowShader() { return Program(BuiltinProgram::Shadow); }
    ShaderProgram& GetParticleShader() { return Program(BuiltinProgram::Particle); }
    ShaderProgram& GetTrailShader() { return Program(BuiltinProgram::Trail); }
    ShaderProgram& GetBlurShader() { return Program(BuiltinProgram::Blur); }
    ShaderProgram& GetBloomShader() { return Program(BuiltinProgram::Bloom); }
    ShaderProgram& GetAdditiveShader() { return Program(BuiltinProgram::Additive); }
    ShaderProgram& GetUIShader() { return Program(BuiltinProgram::UI); }
    ShaderProgram& GetLineShader() { return Program(BuiltinProgram::Line); }
    ShaderProgram& GetDecalShader() { return Program(BuiltinProgram::Decal); }
    ShaderProgram& GetOutlineShader() { return Program(BuiltinProgram::Outline); }
    // Forward shading with the material's colours, and with its diffuse texture.
    ShaderProgram& GetDefaultShadingShader() { return Program(BuiltinProgram::DefaultShading); }
    ShaderProgram& GetTextureShadingShader() { return Program(BuiltinProgram::TextureShading); }
    ShaderProgram& GetGeomPassShader() { return Program(BuiltinProgram::GeomPass); }
    ShaderProgram& GetLightPassShader() { return Program(BuiltinProgram::LightPass); }
    ShaderProgram& GetFogShader() { return Program(BuiltinProgram::Fog); }
    ShaderProgram& GetSkyShader() { return Program(BuiltinProgram::Sky); }
    ShaderProgram& GetTextShader() { return Program(BuiltinProgram::Text); }
    ShaderProgram& GetCopyShader() { return Program(BuiltinProgram::Copy); }
    ShaderProgram& GetPresentShader() { return Program(BuiltinProgram::Present); }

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

    // The resolution and the game cameras' buffers follow the size; the framed viewport
    // (the 16:9 picture in the window's client area) is worked out again. A zero size
    // (a minimised window) changes nothing.
    void SetResolution(const Vec2& size);
    // The framed viewport for a client area.
    void ComputeViewport(int width, int height);
    // (position, size) at which game cameras render.
    const std::array<Vec2, 2>& GetRenderContext() const { return m_renderContext; }
    // A negative position x takes the current GL viewport instead of the arguments.
    void UpdateRenderContext(const Vec2& position, const Vec2& size);
    void SetEditorCamViewport(const Vec2& position, const Vec2& size);
    // The editor's off-screen buffers. The index of the other calls selects nothing: they
    // act on the renderer's targets and the game cameras.
    unsigned CreateSceneBuffer(const Vec2& size);
    void ResizeSceneBuffer(unsigned index, const Vec2& size);
    // The present target's picture, which the editor shows.
    unsigned GetSceneTexture(unsigned index) const;
    // The main buffer size of the first active game camera; (0, 0) without one.
    Vec2 GetSceneBufferSize(unsigned index);

    // Frames run so far (the frame tests count them).
    unsigned GetUpdateCount() const { return m_updates.load(); }
    unsigned GetRenderCount() const { return m_renders; }
    unsigned GetEditorUpdateCount() const { return m_editorUpdates; }
    // Screen-sized draws and copies so far: the quads drawn (full-screen passes and GUI
    // quads) and the snapshots of a target that a pass reads while it writes it.
    unsigned GetScreenPassCount() const { return m_screenPasses; }
    void CountScreenPass() { ++m_screenPasses; }

private:
    // What tests read of the renderer's inside.
    friend struct GraphicsInternals;

    using ProxyMap = std::unordered_map<unsigned, DynamicAabbTree::Node*>;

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
    struct SceneBuffer
    {
        unsigned depth = 0;
        float width = 0;
        float height = 0;
        unsigned texture = 0;
        unsigned frameBuffer = 0;
    };

    ShaderProgram& Program(BuiltinProgram program) { return m_programs[static_cast<std::size_t>(program)]; }
    void BuildPrograms();

    // Draws every debug queue with the Primitive program, for the editor camera.
    void RenderAllPrimitives(const Mat4x4& view, const Mat4x4& projection);
    // One circle record's points for one plane (0 XY, 1 XZ, 2 YZ) into the scratch list.
    void CirclePoints(const DebugCircle& circle, int plane);
    void ClearDebugQueues();

    // The box a mesh renderer is culled with.
    static AABB CullingBox(const MeshRenderer& renderer);
    // Files the renderer in the static or the dynamic tree, out of the other one; a proxy
    // it has there already is updated. With activeBoxOnly, a renderer without a mesh or not
    // active is filed with the unit box and an existing proxy keeps its box. Lock held.
    void FileRenderer(const MeshRenderer& renderer, bool toStatic, bool activeBoxOnly);
    void RefreshTree(DynamicAabbTree& tree, ProxyMap& proxies);
    void RefreshTrees(bool withStatic);
    void ClearTrees();
    // Null without a factory or past the pool.
    MeshRenderer* FindMeshRenderer(unsigned id);
    GUIObject* FindGUIObject(unsigned id);
    bool IsGameCamera(const Camera& camera) const;
    void UpdateAnimationParallel(Animation* animation, float dt);
    // Collects the animations near a game camera (or any, for a camera that does not
    // cull) without duplicates, and posts their tasks.
    void PostAnimations(float dt);
    void MarkUpdateFinished();
    void GuiPass();
    void SortGUIObjects();
    // The composite and present targets, and every alive (or every active) game camera.
    void ResizeTargetsAndCameras(const Vec2& size, bool activeOnly);

    void LoseFocus(WindowLoseFocusEvent*) {}
    void GainFocus(WindowGainFocusEvent*) {}
    void ListenWindowResize(WindowResizeEvent* event);
    void ListenLevelLoaded(LevelLoadedEvent* event);
    void HandleMeshRendererCreate(ComponentCreatedEvent<MeshRenderer>* event);
    void HandleMeshRendererDestroy(ComponentDestroyedEvent<MeshRenderer>* event);
    void HandleGUIObjectCreate(ComponentCreatedEvent<GUIObject>* event);
    void HandleGUIObjectDestroy(ComponentDestroyedEvent<GUIObject>* event);
    void HandleCameraCreate(ComponentCreatedEvent<Camera>* event);
    void HandleCameraDestroy(ComponentDestroyedEvent<Camera>* event);
    void HandlePageTaskDoneEvent(PageTaskDoneEvent<Animation>*) {}
    void HandleResourceReadyEvent(ResourceReadyEvent*) {}
    void HandleResourceUnloadEvent(ResourceUnloadEvent<Skybox>* event);
    void HandleSkyboxReadyEvent(SkyboxReadyEvent* event);
    void HandleTransformMove(TransformEditEvent*) {}

    static Graphics* s_renderer;

    // The 12 triangles of a box over the corners in the order of AABB::GetEdgePoints.
    static constexpr std::array<unsigned, 36> kCubeIndices = {1, 0, 4, 4, 5, 1, 2, 7, 5, 5, 6, 2, 3, 0, 1, 1, 2, 3,
                                                              2, 6, 7, 7, 3, 2, 5, 4, 7, 7, 6, 5, 4, 0, 3, 3, 7, 4};

    Window* m_window = nullptr;
    bool m_glReady = false;
    Vec2 m_resolution{0, 0};
    const Skybox* m_skyboxes[2] = {nullptr, nullptr};
    std::vector<ShaderProgram> m_forwardPrograms;
    std::array<ShaderProgram, kBuiltinProgramCount> m_programs;
    FrameBufferObject m_presentTarget;
    FrameBufferObject m_compositeTarget;
    unsigned m_quadVao = 0;
    unsigned m_quadVbo = 0;
    bool m_skyboxEnabled = true;
    float m_gamma = 2.2f;
    std::vector<Vec3> m_gridPoints;
    bool m_globalShadows = true;
    bool m_globalVFX = true;
    bool m_globalBloom = true;
    bool m_guiVisible = false;
    unsigned m_elementBuffer = 0;
    unsigned m_cubeBuffer = 0;
    unsigned m_debugVao = 0;
    unsigned m_lineBuffer = 0;
    std::vector<GUIObject*> m_guiObjects;
    DebugEntries m_debugLines;
    DebugEntries m_debugCubes;
    // Two bits per cube: filled, then the extra flag.
    std::vector<bool> m_debugCubeFlags;
    std::vector<DebugCircle> m_debugCircles;
    std::vector<bool> m_debugCircleOnTop;
    // A circle's points, built again for each of its planes.
    std::vector<Vec3> m_circleScratch;
    std::vector<unsigned> m_cameras;
    // One lock over both trees and both maps: the main thread's handlers change them while
    // the update task may be refreshing the boxes.
    std::mutex m_treeLock;
    DynamicAabbTree m_dynamicTree;
    DynamicAabbTree m_staticTree;
    ProxyMap m_dynamicProxies;
    ProxyMap m_staticProxies;
    bool m_staticRefreshPending = false;
    std::vector<SceneBuffer> m_sceneBuffers;
    Mat4x4 m_textProjection{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    // Separate from the base's listener, as the window's manager has it too.
    EventListener m_graphicsListener;
    std::atomic<bool> m_guiSorted{false};
    std::array<Vec2, 2> m_renderContext{Vec2(0, 0), Vec2(1280, 720)};
    Vec2 m_editorViewportPosition{0, 0};
    Vec2 m_editorViewportSize{0, 0};
    Vec2 m_windowClientSize{1920, 1080};
    Vec3 m_shadowLightPosition{2, 10, 3};
    Vec3 m_skyboxTint{1, 1, 1};
    std::string m_pendingSkyboxes[2];
    float m_skyboxWeight = 0;
    bool m_fogRangedBased = true;
    int m_fogOperator = 1;
    float m_fogDensity = 0;
    Vec4 m_fogColour{0.5f, 0.5f, 0.5f, 0.5f};
    float m_framedViewport[4] = {0, 0, 1920, 1080};

    std::atomic<bool> m_updateFinished{false};
    std::atomic<bool> m_updateExpected{false};
    std::atomic<unsigned> m_animationTotal{0};
    std::atomic<unsigned> m_animationsDone{0};
    std::vector<Animation*> m_animationScratch;
    std::thread::id m_glThread;
    std::atomic<unsigned> m_updates{0};
    unsigned m_renders = 0;
    unsigned m_screenPasses = 0;
    unsigned m_editorUpdates = 0;
};
}
