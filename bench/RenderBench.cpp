// One played frame of a scene with one game camera at 800 x 600, 1,000 mesh renderers over
// four shared meshes and one shadow-casting light, beside a minimal GL program in the same
// run that draws the same geometry forward, with and without as many full-screen copies at
// 800 x 600 as the frame runs full-screen passes; and the heap allocations of a warm frame.
#include "Components/Camera.h"
#include "Components/DirectionalLight.h"
#include "Components/MeshRenderer.h"
#include "Components/Transform.h"
#include "Core/Orvane.h"
#include "Core/Window.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "Support/SceneMeshes.h"
#include "Support/TempEngineFolders.h"

#include "AllocationCounter.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace OrvaneEngine;

// Shared by the window, the engine's resolution and the bare program's targets and viewport, so
// both sides fill the same number of pixels.
constexpr int kWidth = 800, kHeight = 600;
// The full-screen draws and copies one played frame makes, as the renderer counts them
// (the scene has no GUI quads).
int g_fullScreenPasses = 0;

// Owns the meshes and materials that the engine's renderers use through raw pointers, so it has to
// outlive every frame. The entries in renderers are not owned here.
struct Scene
{
    OrvaneTest::SceneMeshes meshes;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<MeshRenderer*> renderers;
};

// Both stay null until PlayingEngine has run, and g_engine stays null if the start failed.
// GameCamera and DrawForward use them unchecked, so a benchmark calls PlayingEngine first and
// stops on null.
Orvane* g_engine = nullptr;
Scene* g_scene = nullptr;

// The object must already have a Transform, because the component pointer is dereferenced without
// a check.
void Place(GameObject* object, const Vec3& position, const Vec3& rotation)
{
    Transform& t = *object->GetComponent<Transform>();
    t.SetLocalPosition(position);
    t.SetLocalRotation(rotation);
    t.ForceUpdate();
}

// The engine playing, with the scene in it; null without a window.
Orvane* PlayingEngine()
{
    // These statics are built in this order on the first call and destroyed in reverse: the scene
    // goes before the engine, the engine before its window, and the folders last.
    static const OrvaneTest::TempEngineFolders folders;
    static Window window(nullptr, 0, kWidth, kHeight);
    static Orvane engine(&window);
    static Scene scene;
    // Runs once per process, so all benchmarks share one scene. A failed start is remembered too:
    // later calls return null without trying again.
    static const bool started = [] {
        if (!engine.StartEngine(false))
            return false;
        engine.SetUpEngine();
        GameObjectFactory& factory = engine.GetGameObjectFactory();
        factory.MakeFactories();
        engine.GetFRC().SetFrameRate(1000000); // the limiter never sleeps
        engine.StartGame();
        for (int i = 0; i < 10; ++i) // the start level is in place
            engine.RunEngine();
        Graphics& graphics = *engine.GetGraphics();
        graphics.SetResolution(Vec2(kWidth, kHeight));

        const Mesh* shapes[4] = {scene.meshes.Box("Crate", Vec3(0.5f, 0.5f, 0.5f)),
                                 scene.meshes.Box("Plank", Vec3(1.5f, 0.2f, 0.5f)),
                                 scene.meshes.Box("Pillar", Vec3(0.3f, 1.5f, 0.3f)),
                                 scene.meshes.Ground("Tile", 0.8f)};
        for (int i = 0; i < 4; ++i)
        {
            scene.materials.push_back(std::make_unique<Material>("Bench.mat", &graphics));
            // The cast gives the null a pointer type, so the call resolves to the overload for a
            // texture pointer.
            scene.materials.back()->SetDiffuse(static_cast<const Texture*>(nullptr));
            scene.materials.back()->SetDiffuseColour(Vec3(0.2f * static_cast<float>(i + 1), 0.5f, 0.7f));
        }
        for (int i = 0; i < 1000; ++i)
        {
            GameObject* object = factory.CreateGameObject(GFactory::kAnyIndex);
            // A grid of 40 columns and 25 rows: x runs from -40 to 38 in steps of 2, z from 5 to
            // 89 in steps of 3.5. For i = 53, column 13 gives x = -14, row 1 gives z = 8.5, and
            // the yaw is 371 % 360 = 11.
            Place(object, Vec3(static_cast<float>(i % 40) * 2 - 40, 0, 5 + static_cast<float>(i / 40) * 3.5f),
                  Vec3(0, static_cast<float>(i * 7 % 360), 0));
            object->AddComponent<MeshRenderer>();
            MeshRenderer* renderer = object->GetComponent<MeshRenderer>();
            // Mesh and material use the same index, so each shape keeps one material and gets 250
            // renderers. Neighbours in the list always differ in mesh.
            renderer->SetMesh(shapes[i % 4]);
            renderer->SetMaterial(0u, scene.materials[static_cast<std::size_t>(i % 4)].get());
            renderer->SetIfCastShadows(true);
            scene.renderers.push_back(renderer);
        }
        GameObject* sun = factory.CreateGameObject(GFactory::kAnyIndex);
        Place(sun, Vec3(0, 0, 0), Vec3(60, 20, 0));
        sun->AddComponent<DirectionalLight>();
        sun->GetComponent<DirectionalLight>()->SetIfCastShadows(true);
        GameObject* eye = factory.CreateGameObject(GFactory::kAnyIndex);
        eye->SetName("Eye");
        Place(eye, Vec3(0, 8, -5), Vec3(20, 0, 0));
        eye->AddComponent<Camera>();
        for (int i = 0; i < 100; ++i) // warm the pools, the lists and the driver
            engine.RunEngine();
        // The count is read on both sides of a single frame, after the warm-up, so the difference
        // is the passes of one settled frame. Copies later repeats that number.
        const unsigned before = graphics.GetScreenPassCount();
        engine.RunEngine();
        g_fullScreenPasses = static_cast<int>(graphics.GetScreenPassCount() - before);
        // Waits for the GPU work queued by the set-up frames, which would otherwise be charged to
        // the first timed iteration.
        glFinish();
        return true;
    }();
    g_engine = started ? &engine : nullptr;
    g_scene = &scene;
    return g_engine;
}

GLuint Compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Deleting the shaders after the link only marks them: they stay attached, and GL frees them when
// the program goes.
GLuint Program(const char* vertex, const char* fragment)
{
    const GLuint program = glCreateProgram();
    const GLuint v = Compile(GL_VERTEX_SHADER, vertex), f = Compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    return program;
}

// The bare GL program: the same meshes and model matrices drawn forward with one light
// into an 800 x 600 target, and a full-screen texture copy.
struct Baseline
{
    GLuint forward = 0, copy = 0;
    GLuint target = 0, colour = 0, depth = 0, second = 0, secondColour = 0;
    GLuint quadVao = 0, quadVbo = 0;
    // GL uses -1 for a uniform that was not found, and setting a uniform at that location is
    // silently ignored.
    GLint model = -1, viewProjection = -1;

    // Needs a current GL context, so it may only run once PlayingEngine has succeeded.
    Baseline()
    {
        // Taking mat3(model) for the normals is enough here because the scene's objects are only
        // moved and rotated, never scaled unevenly.
        forward = Program(R"(#version 400 core
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec3 aNormal;
uniform mat4 model;
uniform mat4 viewProjection;
out vec3 normal;
void main() { normal = mat3(model) * aNormal; gl_Position = viewProjection * model * vec4(aPos, 1.0); })",
                          R"(#version 400 core
in vec3 normal;
out vec4 colour;
void main() { colour = vec4(vec3(0.1 + max(dot(normalize(normal), vec3(0.3, 0.9, 0.3)), 0.0)), 1.0); })");
        copy = Program(R"(#version 400 core
layout (location = 0) in vec2 aPos;
out vec2 uv;
void main() { uv = aPos * 0.5 + 0.5; gl_Position = vec4(aPos, 0.0, 1.0); })",
                       R"(#version 400 core
in vec2 uv;
uniform sampler2D image;
out vec4 colour;
void main() { colour = texture(image, uv); })");
        model = glGetUniformLocation(forward, "model");
        viewProjection = glGetUniformLocation(forward, "viewProjection");
        // Only one target may ask for depth, since MakeTarget stores the renderbuffer in the
        // single member depth. The second target is written by copies alone, which run without a
        // depth test.
        MakeTarget(target, colour, true);
        MakeTarget(second, secondColour, false);
        static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glGenVertexArrays(1, &quadVao);
        glGenBuffers(1, &quadVbo);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // The vertex array records the buffer bound at this moment, so quadVbo must be bound
        // first. The null pointer means offset 0 in that buffer.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindVertexArray(0);
    }

    void MakeTarget(GLuint& framebuffer, GLuint& texture, bool withDepth)
    {
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Only level 0 exists. GL's default minifying filter expects mipmaps, and with it the
        // texture would be incomplete and could not be sampled properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        if (withDepth)
        {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Sets the framebuffer, viewport, depth, blend and culling state itself, because engine frames
    // run in the same context and may leave other values.
    void DrawForward(const Camera& camera)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, kWidth, kHeight);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(forward);
        // View times projection is the order for row vectors. With GL_FALSE the floats go up as
        // stored and GL reads them as columns, so matrices stored row by row arrive transposed,
        // matching the shader's viewProjection * model * position.
        const Mat4x4 vp = camera.GetViewMatrix() * camera.GetProjectionMatrix();
        glUniformMatrix4fv(viewProjection, 1, GL_FALSE, vp.m);
        unsigned bound = 0;
        for (const MeshRenderer* renderer : g_scene->renderers)
        {
            const Mesh* mesh = renderer->GetMesh();
            // Skips a bind when the mesh repeats. As the scene cycles through four meshes,
            // consecutive renderers still switch arrays.
            if (mesh->GetVAO() != bound)
            {
                bound = mesh->GetVAO();
                glBindVertexArray(bound);
            }
            // GetMVP's result serves as the model matrix alone; the camera's part comes only from
            // viewProjection.
            glUniformMatrix4fv(model, 1, GL_FALSE, renderer->GetMVP().m);
            // The indices are read from the element buffer recorded in the vertex array, with null
            // as offset 0. GetIndices only supplies the count.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh->GetIndices().size()), GL_UNSIGNED_INT, nullptr);
        }
        glBindVertexArray(0);
    }

    // Call after DrawForward, which sets the viewport and fills the first image to be copied. Copy
    // 0 reads colour and writes second, copy 1 reads secondColour and writes target, so no draw
    // samples the texture it renders into.
    void Copies(int count)
    {
        glDisable(GL_DEPTH_TEST);
        glUseProgram(copy);
        glBindVertexArray(quadVao);
        // The image uniform is never set, so it keeps its default of unit 0, and the textures must
        // be bound there.
        glActiveTexture(GL_TEXTURE0);
        for (int i = 0; i < count; ++i)
        {
            // Back and forth between the two targets.
            glBindFramebuffer(GL_FRAMEBUFFER, i % 2 ? target : second);
            glBindTexture(GL_TEXTURE_2D, i % 2 ? secondColour : colour);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glBindVertexArray(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }
};

// Built on the first call instead of at program start, because the constructor needs the context
// that PlayingEngine creates.
Baseline& Bare()
{
    static Baseline baseline;
    return baseline;
}

// Returns the first live camera in pool order, skipping entries that are not alive. With none
// there is nothing to refer to, so it aborts.
const Camera& GameCamera()
{
    for (const Camera& camera : g_engine->GetGameObjectFactory().GetComponentPool<Camera>())
        if (camera.GetIfAlive())
            return camera;
    std::abort();
}
}

static void BM_PlayedFrame(benchmark::State& state)
{
    Orvane* engine = PlayingEngine();
    if (!engine)
        return state.SkipWithError("no window (run under Xvfb)");
    // Read after the set-up, so only warm frames count. The difference is divided by the
    // iterations: 300 allocations over 100 frames would report 3.
    const long long before = BenchAllocations::Now();
    for (auto _ : state)
    {
        engine->RunEngine();
        // Holds the iteration until the GPU is done; without it the timing would cover little more
        // than issuing the commands.
        glFinish();
    }
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(BenchAllocations::Now() - before) /
                                                        static_cast<double>(state.iterations()));
    state.counters["renderers"] = static_cast<double>(GameCamera().GetOpaqueList().size());
}
// Wall-clock time is used because time spent waiting in glFinish need not show up as CPU time.
BENCHMARK(BM_PlayedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_BareForwardDraw(benchmark::State& state)
{
    if (!PlayingEngine())
        return state.SkipWithError("no window (run under Xvfb)");
    Baseline& bare = Bare();
    for (auto _ : state)
    {
        bare.DrawForward(GameCamera());
        glFinish();
    }
}
BENCHMARK(BM_BareForwardDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_BareForwardDrawAndFullScreenCopies(benchmark::State& state)
{
    if (!PlayingEngine())
        return state.SkipWithError("no window (run under Xvfb)");
    Baseline& bare = Bare();
    for (auto _ : state)
    {
        bare.DrawForward(GameCamera());
        // The count was measured by PlayingEngine above. Set against BM_BareForwardDraw, the extra
        // time is the cost of these copies.
        bare.Copies(g_fullScreenPasses);
        glFinish();
    }
    state.counters["copies"] = g_fullScreenPasses;
}
BENCHMARK(BM_BareForwardDrawAndFullScreenCopies)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
