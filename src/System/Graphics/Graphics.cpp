/*
 * Sets the renderer up on the window, keeps its settings and the level's, and keeps the lists that
 * drawing and culling work from. Initialize must run first: it makes the GL context and the
 * programs that later GL calls rely on, while InitializeSystem adds the handlers for level,
 * component and resource events. A level load empties the trees and lists and fills them again
 * from the component pools; after that, create and destroy events keep them up to date one
 * component at a time. The two trees and their proxy maps are shared with the update task, so the
 * handlers change them under m_treeLock. Skyboxes may load later than the level that names them,
 * so a slot can wait for a name until the ready event brings it.
 */
#include "System/Graphics/Graphics.h"

#include "Components/Camera.h"
#include "Components/GUIObject.h"
#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "Components/Transform.h"
#include "Core/BuildKind.h"
#include "Core/SettingsEntry.h"
#include "Core/Window.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/ParticleSystem.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Skybox.h"

#include <GL/glew.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>

namespace OrvaneEngine
{
// Points at the renderer that was initialized last, and is set even when the window could not give
// a context.
Graphics* Graphics::s_renderer = nullptr;

namespace
{
// The scale every mesh model is drawn and culled at.
constexpr float kModelScale = 0.025f;

// The settings file's fallbacks, which differ from the constructor's gamma.
constexpr float kFallbackGamma = 1.35f;

const AABB kUnitBox(Vec3(0, 0, 0), Vec3(1, 1, 1));

// Readers of one level key: nothing when it is missing or cannot be used.
std::optional<Vec3> ReadVec3(const json& value)
{
    // The lookups below need an object, so an array such as [1, 2, 3] is refused here.
    if (!value.is_object())
        return std::nullopt;
    std::optional<float> c[3];
    const char* keys[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i)
    {
        const auto found = value.find(keys[i]);
        // The assignment inside the test stores the component and checks it at once. With {"x": 1,
        // "y": 2} the third round finds no z, so the whole vector is refused rather than filled up
        // with a zero.
        if (found == value.end() || !(c[i] = SettingsEntry::Float(*found)))
            return std::nullopt;
    }
    return Vec3(*c[0], *c[1], *c[2]);
}

std::optional<Vec4> ReadVec4(const json& value)
{
    // The first three components follow the rules of ReadVec3, so a value that is not an object
    // has already been refused before w is looked up.
    const std::optional<Vec3> xyz = ReadVec3(value);
    if (!xyz)
        return std::nullopt;
    const auto w = value.find("w");
    std::optional<float> fw;
    if (w == value.end() || !(fw = SettingsEntry::Float(*w)))
        return std::nullopt;
    return Vec4(xyz->x, xyz->y, xyz->z, *fw);
}

std::optional<int> ReadInt(const json& value)
{
    if (!value.is_number())
        return std::nullopt;
    // Going through double lets one range test cover integers and fractions alike. The cast drops
    // the fraction, so 2.9 gives 2 and -2.9 gives -2.
    const double d = value.get<double>();
    // Written as a negated "in range" so that a NaN, which fails both comparisons, is refused too.
    // Casting a value outside the range of int would be undefined behaviour.
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(d);
}

std::optional<std::string> ReadString(const json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

void LevelKeyDropped(const std::string& what)
{
    std::cout << "Level Error : Graphics : " << what << "; the default is used" << std::endl;
}
}

Graphics::Graphics()
{
    // 82 segments: for each i one along z at x = i, then one along x at z = i.
    m_gridPoints.reserve(164);
    for (int i = -20; i <= 20; ++i)
    {
        const float f = static_cast<float>(i);
        // Points go in as consecutive pairs, one pair for each segment. For i = -20 these are the
        // edge from (-20, 0, -20) to (-20, 0, 20) and the edge from (-20, 0, -20) to (20, 0, -20).
        m_gridPoints.insert(m_gridPoints.end(), {{f, 0, -20}, {f, 0, 20}, {-20, 0, f}, {20, 0, f}});
    }
}

Graphics::~Graphics()
{
    // Only the renderer that is still registered clears the pointer, so destroying an older one
    // leaves its successor reachable.
    if (s_renderer == this)
        s_renderer = nullptr;
    // Every name below was made with a context current, and the context that made it
    // still is: the window's lives as long as the window.
    for (ShaderProgram& program : m_programs)
        if (program() != 0)
            program.DestroyShader();
    // The names stay 0 when Initialize stopped for want of a context. GLEW has then loaded no
    // entry points, so the test also keeps these calls from going through null function pointers.
    for (GLuint buffer : {m_quadVbo, m_elementBuffer, m_cubeBuffer, m_lineBuffer})
        if (buffer != 0)
            glDeleteBuffers(1, &buffer);
    for (GLuint array : {m_quadVao, m_debugVao})
        if (array != 0)
            glDeleteVertexArrays(1, &array);
    for (const SceneBuffer& buffer : m_sceneBuffers)
    {
        glDeleteFramebuffers(1, &buffer.frameBuffer);
        glDeleteRenderbuffers(1, &buffer.depth);
        glDeleteTextures(1, &buffer.texture);
    }
}

// The order matters: context, then GLEW, then GL objects, then programs, and last the copies and
// targets that depend on them. Without a context it returns early, and neither GL objects nor
// window event handlers exist.
void Graphics::Initialize(Window& window)
{
    s_renderer = this;
    m_window = &window;
    // The id of the calling thread is kept as the GL thread, so this has to be called on the
    // thread that will draw.
    m_glThread = std::this_thread::get_id();
    // The platform layer chose the pixel format (colour and depth bits, double buffering)
    // when it made the window.
    if (!window.CreateGLContext())
    {
        std::cout << "Graphics Error : the window has no OpenGL context; nothing will be drawn" << std::endl;
        return;
    }
    // Makes GLEW load every entry point the driver offers, even those missing from the extension
    // string, as happens with core profiles.
    glewExperimental = GL_TRUE;
    // Without GLX (EGL, an off-screen driver) GLEW answers 4 although every entry point
    // has loaded: that one is no failure.
    const GLenum glew = glewInit();
    if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY)
        std::cout << glewGetErrorString(glew) << std::endl;
    // Has to be set before ClearBackground below, which does nothing while it is false.
    m_glReady = true;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glGenBuffers(1, &m_lineBuffer);
    glGenVertexArrays(1, &m_debugVao);
    glGenBuffers(1, &m_cubeBuffer);
    glGenBuffers(1, &m_elementBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_elementBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kCubeIndices), kCubeIndices.data(), GL_STATIC_DRAW);

    ClearBackground();
    // A negative x asks for the current GL viewport, so game cameras start out rendering to the
    // area GL chose for the window.
    UpdateRenderContext(Vec2(-1, -1), Vec2(-1, -1));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    BuildPrograms();
    // The list takes copies of the program handles, so the programs must have been built before
    // this point.
    m_forwardPrograms.push_back(GetDefaultShadingShader());
    m_forwardPrograms.push_back(GetTextureShadingShader());

    const Vec2 size(window.GetWidth(), window.GetHeight());
    m_compositeTarget.CreateFrameBuffer(size, 1);
    m_presentTarget.CreateFrameBuffer(size, 1);

    ClearTrees();
    // Window events come from the window's own manager. The same listener is registered with the
    // system's manager later, in InitializeSystem.
    EventManager* events = window.GetEventManager();
    m_graphicsListener.Register(events, this, &Graphics::LoseFocus);
    m_graphicsListener.Register(events, this, &Graphics::ListenWindowResize);
    m_graphicsListener.Register(events, this, &Graphics::GainFocus);
    m_guiVisible = true;
}

void Graphics::BuildPrograms()
{
    for (std::size_t i = 0; i < kBuiltinProgramCount; ++i)
    {
        // Program() turns a BuiltinProgram value into an index into m_programs, so the sources
        // must stand in the order of that enumeration. An entry out of place would hand every
        // getter after it the wrong program.
        const BuiltinProgramSource& source = BuiltinProgramSources()[i];
        m_programs[i].CreateShader(source.vertex, source.fragment);
    }
}

void Graphics::InitializeSystem()
{
    // The base class's manager must have been set by now. Unlike the window events, these handlers
    // are registered whether or not a GL context was made.
    EventManager* events = m_systemEventManager;
    m_graphicsListener.Register(events, this, &Graphics::ListenLevelLoaded);
    m_graphicsListener.Register(events, this, &Graphics::HandleMeshRendererCreate);
    m_graphicsListener.Register(events, this, &Graphics::HandleMeshRendererDestroy);
    m_graphicsListener.Register(events, this, &Graphics::HandleGUIObjectCreate);
    m_graphicsListener.Register(events, this, &Graphics::HandleGUIObjectDestroy);
    m_graphicsListener.Register(events, this, &Graphics::HandleCameraCreate);
    m_graphicsListener.Register(events, this, &Graphics::HandleCameraDestroy);
    m_graphicsListener.Register(events, this, &Graphics::HandlePageTaskDoneEvent);
    m_graphicsListener.Register(events, this, &Graphics::HandleResourceReadyEvent);
    m_graphicsListener.Register(events, this, &Graphics::HandleResourceUnloadEvent);
    m_graphicsListener.Register(events, this, &Graphics::HandleSkyboxReadyEvent);
}


void Graphics::ClearBackground()
{
    if (!m_glReady)
        return;
    // Each call leaves its frame buffer bound. The window's buffer, 0, is cleared last, so it is
    // the one bound on return.
    auto clear = [](GLuint frameBuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };
    for (const SceneBuffer& buffer : m_sceneBuffers)
        clear(buffer.frameBuffer);
    clear(m_presentTarget.GetFramebuffer());
    clear(m_compositeTarget.GetFramebuffer());
    clear(0);
}

void Graphics::RenderQuad()
{
    // The quad is made on the first call and kept until the destructor, so the first call already
    // needs a current context.
    if (m_quadVao == 0)
    {
        // Position x, y, z, then texture u, v: a strip over the whole clip square.
        static constexpr float kQuad[] = {-1, 1, 0, 0, 1, -1, -1, 0, 0, 0, 1, 1, 0, 1, 1, 1, -1, 0, 1, 0};
        glGenVertexArrays(1, &m_quadVao);
        glGenBuffers(1, &m_quadVbo);
        glBindVertexArray(m_quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, m_quadVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // Each vertex is five floats, 20 bytes with 4-byte floats: the position starts at byte 0
        // and the texture coordinates at byte 12.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
    }
    glBindVertexArray(m_quadVao);
    // The strip runs top left, bottom left, top right, bottom right, which makes its triangles
    // counter-clockwise. With GL's default front face they survive the back-face culling that
    // Initialize turns on; another corner order could make the quad vanish.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    ++m_screenPasses;
}

void Graphics::RecompileShaders()
{
    // Relinked in place: the forward list and every material hold copies of the handles.
    GetDefaultShadingShader().CreateShaderFromFile("DefaultShader.vert", "DefaultShader.frag", "");
    GetTextureShadingShader().CreateShaderFromFile("GameObjectShader.vert", "GameObjectShader.frag", "");
}

void Graphics::SerializeSystem(json& document) const
{
    // The four keys must match kKeys in DeserializeSystem. If one were renamed here alone, loading
    // would find it missing and give all four settings their fallbacks.
    document["Gamma"] = m_gamma;
    document["GlobalBloom"] = m_globalBloom;
    document["GlobalShadows"] = m_globalShadows;
    document["GlobalVFX"] = m_globalVFX;
}

void Graphics::DeserializeSystem(json const& document)
{
    // The four are one entry: any missing or unusable one gives all four their fallbacks.
    m_gamma = kFallbackGamma;
    // The fallbacks go in first, so each early return below leaves a complete set of settings.
    m_globalBloom = m_globalShadows = m_globalVFX = true;
    static const char* const kKeys[] = {"Gamma", "GlobalBloom", "GlobalShadows", "GlobalVFX"};
    if (!document.is_object())
        return;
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
    // The members are written only once all four values are known to be good. A file with a usable
    // gamma of 2.0 but no GlobalVFX therefore ends with a gamma of 1.35, not 2.0.
    if (!g || !b || !s || !v)
    {
        // Picks the first bad key in the order of kKeys, so one message is printed even when
        // several are bad.
        const int bad = !g ? 0 : !b ? 1 : !s ? 2 : 3;
        SettingsEntry::Drop("the renderer settings", SettingsEntry::Quoted(kKeys[bad]) + " is missing or cannot be used");
        return;
    }
    m_gamma = *g;
    m_globalBloom = *b;
    m_globalShadows = *s;
    m_globalVFX = *v;
}

void Graphics::CheckLevelSection(json const& section)
{
    // Null is accepted as well as an object, because LevelDeserialize reads anything that is not
    // an object as an empty section.
    if (!section.is_null() && !section.is_object())
        throw std::invalid_argument("\"Graphics\" is not an object");
}

void Graphics::LevelSerialize(json& section) const
{
    // Whatever the section held before is discarded, so no old keys remain beside the new ones.
    section = json::object();
    section["Skybox_Weight"] = m_skyboxWeight;
    section["Skybox_Name1"] = GetSkybox(0);
    section["Skybox_Name2"] = GetSkybox(1);
    section["Skybox_Tint"] = m_skyboxTint;
    section["mFogRangedBased"] = m_fogRangedBased;
    section["mFogOperator"] = m_fogOperator;
    section["mFogDensity"] = m_fogDensity;
    section["mFogColour"] = m_fogColour;
}

void Graphics::LevelDeserialize(json const& section)
{
    // Stands in for a section that is not an object, so the code below can look keys up without
    // testing for that case again.
    static const json kEmpty = json::object();
    const json& s = section.is_object() ? section : kEmpty;
    // The key's value when it is there; a present key that cannot be used gets a line.
    auto read = [&s](const char* key, auto reader) -> decltype(reader(s)) {
        // A missing key gives nothing silently, while a present but unusable one also prints a
        // line. Callers see the same empty result and supply the default themselves.
        const auto found = s.find(key);
        if (found == s.end())
            return std::nullopt;
        auto value = reader(*found);
        if (!value)
            LevelKeyDropped(SettingsEntry::Quoted(key) + " cannot be used");
        return value;
    };

    m_skyboxWeight = read("Skybox_Weight", SettingsEntry::Float).value_or(0.0f);
    const char* names[2] = {"Skybox_Name1", "Skybox_Name2"};
    for (unsigned slot = 0; slot < 2; ++slot)
    {
        // An empty name empties the slot just as a missing one does: the named overload looks
        // nothing up and waits for nothing. The null pointer in the other branch also drops a name
        // still awaited from the previous level.
        const std::optional<std::string> name = read(names[slot], ReadString);
        if (name)
            SetSkybox(*name, slot);
        else
            SetSkybox(static_cast<const Skybox*>(nullptr), slot);
    }
    m_skyboxTint = read("Skybox_Tint", ReadVec3).value_or(Vec3(1, 1, 1));

    // The fog keys are one entry: all four, or all four defaults with one line.
    const auto fogKey = [&s](const char* key) -> const json* {
        const auto found = s.find(key);
        return found == s.end() ? nullptr : &*found;
    };
    const json* fog[] = {fogKey("mFogRangedBased"), fogKey("mFogOperator"), fogKey("mFogDensity"),
                         fogKey("mFogColour")};
    // A null pointer means the key is missing, and an empty optional means missing or unusable.
    // Keeping both lets the end of the method tell a level without fog from one with broken fog.
    const std::optional<bool> ranged = fog[0] ? SettingsEntry::Bool(*fog[0]) : std::nullopt;
    const std::optional<int> op = fog[1] ? ReadInt(*fog[1]) : std::nullopt;
    const std::optional<float> density = fog[2] ? SettingsEntry::Float(*fog[2]) : std::nullopt;
    const std::optional<Vec4> colour = fog[3] ? ReadVec4(*fog[3]) : std::nullopt;
    // All or nothing: a level holding only an mFogDensity of 0.02 fails here, gets a density of 0
    // with the other defaults, and the message names mFogRangedBased as the first bad key.
    if (ranged && op && density && colour)
    {
        m_fogRangedBased = *ranged;
        m_fogOperator = *op;
        m_fogDensity = *density;
        m_fogColour = *colour;
        return;
    }
    m_fogRangedBased = true;
    m_fogOperator = 1;
    m_fogDensity = 0;
    m_fogColour = Vec4(0.5f, 0.5f, 0.5f, 0.5f);
    // A level without fog keys is usual; one with some of them is a fault worth a line.
    if (fog[0] || fog[1] || fog[2] || fog[3])
    {
        const char* keys[] = {"mFogRangedBased", "mFogOperator", "mFogDensity", "mFogColour"};
        const int bad = !ranged ? 0 : !op ? 1 : !density ? 2 : 3;
        LevelKeyDropped("the fog (" + SettingsEntry::Quoted(keys[bad]) + " is missing or cannot be used)");
    }
}

void Graphics::SetSkybox(const Skybox* skybox, unsigned slot)
{
    if (slot > 1)
        return;
    // A skybox without a name is treated as none, since slots are matched to unloaded skyboxes and
    // saved to levels by name.
    m_skyboxes[slot] = skybox && !skybox->GetName().empty() ? skybox : nullptr;
    m_pendingSkyboxes[slot].clear();
}

void Graphics::SetSkybox(const std::string& name, unsigned slot)
{
    if (slot > 1)
        return;
    const Skybox* skybox = nullptr;
    // Without a resource manager the lookup is skipped, and the name simply waits like one that is
    // not loaded yet.
    if (!name.empty() && m_resourceManager)
        skybox = m_resourceManager->GetResource<Skybox>(name);
    if (skybox && !skybox->GetName().empty())
    {
        SetSkybox(skybox, slot);
        return;
    }
    // The old skybox is dropped at once instead of staying until the new one arrives. An empty
    // name leaves an empty pending name, which HandleSkyboxReadyEvent can't match.
    m_skyboxes[slot] = nullptr;
    m_pendingSkyboxes[slot] = name;
}

std::string Graphics::GetSkybox(unsigned slot) const
{
    return slot < 2 && m_skyboxes[slot] ? m_skyboxes[slot]->GetName() : std::string();
}

void Graphics::HandleSkyboxReadyEvent(SkyboxReadyEvent* event)
{
    // The event may carry another kind of resource or none; in both cases the cast gives null and
    // the event is ignored.
    const Skybox* skybox = dynamic_cast<const Skybox*>(event->m_resource);
    if (!skybox)
        return;
    const std::string name = skybox->GetName();
    // A slot that waits for nothing has an empty pending name, so an unnamed skybox would
    // otherwise match it.
    if (name.empty())
        return;
    if (name == m_pendingSkyboxes[0])
        SetSkybox(skybox, 0);
    else if (name == m_pendingSkyboxes[1])
        SetSkybox(skybox, 1);
}

void Graphics::HandleResourceUnloadEvent(ResourceUnloadEvent<Skybox>* event)
{
    if (!event->m_resource)
        return;
    const std::string name = event->m_resource->GetName();
    // The loop goes on after a match because both slots may show the same skybox. The slot is
    // taken by reference so that the array itself is changed.
    for (const Skybox*& slot : m_skyboxes)
        if (slot && slot->GetName() == name)
            slot = nullptr;
}

void Graphics::ListenWindowResize(WindowResizeEvent* event)
{
    Vec2 size(static_cast<float>(event->m_width), static_cast<float>(event->m_height));
    // In a game build the window's client area replaces the size in the event, and the framed
    // viewport is computed from it.
    if (IsGameBuild() && m_window)
    {
        size = m_window->GetClientSize();
        ComputeViewport(static_cast<int>(size.x), static_cast<int>(size.y));
    }
    // Minimised: nothing to draw at, and the aspect ratio would divide by zero.
    if (size.x <= 0 || size.y <= 0)
        return;
    m_windowClientSize = size;
    SetResolution(size);
}

Factory<Camera>* Graphics::GetCameraList()
{
    return &m_factory->GetComponentPool<Camera>();
}

// ---------------------------------------------------------------------------------------
// Culling trees

AABB Graphics::CullingBox(const MeshRenderer& renderer)
{
    const Mesh* mesh = renderer.GetMesh();
    // With no mesh there are no bounds to transform, so a fixed box stands in until a later update
    // finds a mesh.
    if (!mesh)
        return kUnitBox;
    Mat4x4 local = renderer.GetLocalMatrix();
    // These three elements are the translation of a row-major matrix. Clearing them keeps only the
    // rotation and scale of the renderer's local matrix, so its offset doesn't move the box.
    local.m[3] = local.m[7] = local.m[11] = 0;
    // W x S x L, with S a uniform scale: the scale folds into L's upper three rows.
    for (int i = 0; i < 12; ++i)
        local.m[i] *= kModelScale;
    const GameObject* owner = renderer.GetOwner();
    const Transform* transform = owner ? owner->GetComponent<Transform>() : nullptr;
    AABB box = mesh->GetBounds();
    // The local matrix applies first and the owner's transform after it. With identity matrices,
    // bounds 40 units wide become 40 x 0.025 = 1 unit wide.
    box.Update(transform ? transform->GetTransformMatrix() * local : local);
    return box;
}

void Graphics::FileRenderer(const MeshRenderer& renderer, bool toStatic, bool activeBoxOnly)
{
    const unsigned key = renderer.GetComponentID();
    DynamicAabbTree& tree = toStatic ? m_staticTree : m_dynamicTree;
    ProxyMap& proxies = toStatic ? m_staticProxies : m_dynamicProxies;
    DynamicAabbTree& other = toStatic ? m_dynamicTree : m_staticTree;
    ProxyMap& otherProxies = toStatic ? m_dynamicProxies : m_staticProxies;
    // The old proxy is removed before the new one is made, which keeps each renderer in at most
    // one tree. The node is released while its map entry still holds the pointer, and only then is
    // the entry erased.
    if (const auto found = otherProxies.find(key); found != otherProxies.end())
    {
        other.Remove(found->second);
        otherProxies.erase(found);
    }
    // When this is false a new renderer still gets a proxy, with the unit box, so that RefreshTree
    // has something to update once the renderer has a mesh and is enabled.
    const bool boxed = !activeBoxOnly || (renderer.GetMesh() && renderer.GetIfEnabled());
    if (const auto found = proxies.find(key); found != proxies.end())
    {
        if (boxed)
            tree.Update(found->second, CullingBox(renderer));
    }
    else
        proxies.emplace(key, tree.Insert(boxed ? CullingBox(renderer) : kUnitBox, key));
}

void Graphics::SetStatic(const MeshRenderer* renderer)
{
    if (!renderer)
        return;
    // FileRenderer expects the lock to be held and must not take it itself: std::mutex is not
    // recursive, and a second lock on the same thread would be undefined behaviour.
    std::lock_guard<std::mutex> lock(m_treeLock);
    FileRenderer(*renderer, true, true);
}

void Graphics::RemoveStatic(const MeshRenderer* renderer)
{
    if (!renderer)
        return;
    std::lock_guard<std::mutex> lock(m_treeLock);
    // More than a removal: the renderer is filed in the dynamic tree, even if it was in neither
    // tree before.
    FileRenderer(*renderer, false, true);
}

MeshRenderer* Graphics::FindMeshRenderer(unsigned id)
{
    // The factory is used without a test, so callers check it first, as HandleMeshRendererCreate
    // does.
    Factory<MeshRenderer>& pool = m_factory->GetComponentPool<MeshRenderer>();
    return pool.contains(id) ? &pool[id] : nullptr;
}

void Graphics::RefreshTree(DynamicAabbTree& tree, ProxyMap& proxies)
{
    if (proxies.empty())
        return;
    Factory<MeshRenderer>& pool = m_factory->GetComponentPool<MeshRenderer>();
    for (auto& [key, proxy] : proxies)
    {
        // An id that is no longer in the pool is passed over; its proxy stays until the destroy
        // event removes it.
        if (!pool.contains(key))
            continue;
        const MeshRenderer& renderer = pool[key];
        // A disabled renderer, or one without a mesh, keeps its last box and costs no matrix work.
        if (renderer.GetMesh() && renderer.GetIfEnabled())
            tree.Update(proxy, CullingBox(renderer));
    }
}

void Graphics::RefreshTrees(bool withStatic)
{
    if (!m_factory)
        return;
    std::lock_guard<std::mutex> lock(m_treeLock);
    RefreshTree(m_dynamicTree, m_dynamicProxies);
    // The pending flag is set by a level load and cleared here under the same lock, so the static
    // boxes are worked out once more after a load and then left alone unless the caller asks for
    // them.
    if (withStatic || m_staticRefreshPending)
    {
        m_staticRefreshPending = false;
        RefreshTree(m_staticTree, m_staticProxies);
    }
}

// Trees and maps must be emptied together, because the maps hold pointers to the trees' nodes. The
// lock is not taken here; ListenLevelLoaded already holds it when it calls this.
void Graphics::ClearTrees()
{
    m_dynamicTree.Clear();
    m_staticTree.Clear();
    m_dynamicProxies.clear();
    m_staticProxies.clear();
}

void Graphics::HandleMeshRendererCreate(ComponentCreatedEvent<MeshRenderer>* event)
{
    if (!m_factory)
        return;
    const GameObject* owner = m_factory->GetGameObject(event->m_ownerID);
    // The owner must exist and really have a mesh renderer before the event's id is looked up in
    // the pool.
    if (!owner || !owner->GetComponent<MeshRenderer>())
        return;
    const MeshRenderer* renderer = FindMeshRenderer(event->m_component.GetID());
    if (!renderer)
        return;
    std::lock_guard<std::mutex> lock(m_treeLock);
    // A second event for a filed renderer updates its proxy: a second proxy would stay in
    // the tree for ever.
    FileRenderer(*renderer, renderer->GetIfStatic(), false);
}

void Graphics::HandleMeshRendererDestroy(ComponentDestroyedEvent<MeshRenderer>* event)
{
    const unsigned key = event->m_component.GetID();
    std::lock_guard<std::mutex> lock(m_treeLock);
    // Works from the id alone, so the component need not be in the pool any more. Both maps are
    // tried instead of asking for the static flag, and one match is enough because a renderer is
    // in at most one of them.
    if (const auto found = m_dynamicProxies.find(key); found != m_dynamicProxies.end())
    {
        m_dynamicTree.Remove(found->second);
        m_dynamicProxies.erase(found);
    }
    else if (const auto inStatic = m_staticProxies.find(key); inStatic != m_staticProxies.end())
    {
        m_staticTree.Remove(inStatic->second);
        m_staticProxies.erase(inStatic);
    }
}

void Graphics::ListenLevelLoaded(LevelLoadedEvent*)
{
    if (!m_factory)
        return;
    if (ParticleSystem* particles = m_factory->GetParticleSystem())
        particles->ClearParticles();
    {
        // The inner block frees the lock before the GUI and camera lists are rebuilt, so the
        // update task isn't held up by work the lock doesn't guard.
        std::lock_guard<std::mutex> lock(m_treeLock);
        m_staticRefreshPending = true;
        ClearTrees();
        Factory<MeshRenderer>& renderers = m_factory->GetComponentPool<MeshRenderer>();
        // The pool's capacity is an upper bound for either map, so neither has to rehash while the
        // loop fills it.
        m_dynamicProxies.reserve(renderers.capacity());
        m_staticProxies.reserve(renderers.capacity());
        // Both maps are empty: every renderer is new to them.
        for (MeshRenderer& renderer : renderers)
        {
            // Walking the pool can also meet components that are not alive; these must get no
            // proxy.
            if (!renderer.GetIfAlive())
                continue;
            const unsigned key = renderer.GetComponentID();
            if (renderer.GetIfStatic())
                m_staticProxies.emplace(key, m_staticTree.Insert(CullingBox(renderer), key));
            else
                m_dynamicProxies.emplace(key, m_dynamicTree.Insert(CullingBox(renderer), key));
        }
    }

    // The list holds raw pointers into the pool, so entries from before the load are dropped
    // before the new ones are gathered.
    m_guiObjects.clear();
    for (GUIObject& object : m_factory->GetComponentPool<GUIObject>())
        if (object.GetIfAlive())
            m_guiObjects.push_back(&object);
    SortGUIObjects();

    m_cameras.clear();
    for (Camera& camera : m_factory->GetComponentPool<Camera>())
    {
        if (!camera.GetIfAlive())
            continue;
        // The frame buffers are set up before they are resized to fit this renderer.
        camera.SetupFrameBuffers();
        camera.ResizeFrameBuffers(*this);
        m_cameras.push_back(camera.GetComponentID());
    }
}

void Graphics::HandleCameraCreate(ComponentCreatedEvent<Camera>* event)
{
    const unsigned id = event->m_component.GetID();
    // Render draws each listed camera, so an id already gathered by the level load must not be
    // added again.
    if (std::find(m_cameras.begin(), m_cameras.end(), id) == m_cameras.end())
        m_cameras.push_back(id);
}

void Graphics::HandleCameraDestroy(ComponentDestroyedEvent<Camera>* event)
{
    const unsigned id = event->m_component.GetID();
    // remove moves the other ids forward and keeps their order, so the drawing order of the
    // remaining cameras doesn't change.
    m_cameras.erase(std::remove(m_cameras.begin(), m_cameras.end(), id), m_cameras.end());
}

GUIObject* Graphics::FindGUIObject(unsigned id)
{
    if (!m_factory)
        return nullptr;
    Factory<GUIObject>& pool = m_factory->GetComponentPool<GUIObject>();
    return pool.contains(id) ? &pool[id] : nullptr;
}

void Graphics::HandleGUIObjectCreate(ComponentCreatedEvent<GUIObject>* event)
{
    if (GUIObject* object = FindGUIObject(event->m_component.GetID()))
    {
        m_guiObjects.push_back(object);
        SortGUIObjects();
    }
}

void Graphics::HandleGUIObjectDestroy(ComponentDestroyedEvent<GUIObject>* event)
{
    // Entries are matched by address, so the object must still be in the pool when the event
    // arrives; if it isn't, the list stays as it is.
    if (const GUIObject* object = FindGUIObject(event->m_component.GetID()))
        m_guiObjects.erase(std::remove(m_guiObjects.begin(), m_guiObjects.end(), object), m_guiObjects.end());
}

void Graphics::SortGUIObjects()
{
    // The depth is the local z, not the world one, and an object without an owner or transform
    // counts as z = 0.
    auto depth = [](const GUIObject* object) {
        const GameObject* owner = object->GetOwner();
        const Transform* transform = owner ? owner->GetComponent<Transform>() : nullptr;
        return transform ? transform->GetLocalPosition().z : 0.0f;
    };
    // Greater z first, so that smaller z is drawn last, on top; the dead behind the rest.
    std::stable_sort(m_guiObjects.begin(), m_guiObjects.end(), [&depth](const GUIObject* a, const GUIObject* b) {
        // Live objects at z 1 and 5 and a dead one at 9 end up as 5, 1, dead. Two dead objects
        // compare as equal, which keeps this a valid ordering for the sort, and equal depths keep
        // their list order.
        return a->GetIfAlive() && (!b->GetIfAlive() || depth(a) > depth(b));
    });
    // The release store makes the sorted list visible to a thread that sees the flag through an
    // acquire load.
    m_guiSorted.store(true, std::memory_order_release);
}

bool Graphics::IsGameCamera(const Camera& camera) const
{
    if (IsGameBuild())
        return true;
    const GameObject* owner = camera.GetOwner();
    // Outside a game build only the exact owner name marks the editor's camera; a camera without
    // an owner counts as a game camera.
    return !owner || owner->GetName() != "_EDITORCAMERA";
}
}
