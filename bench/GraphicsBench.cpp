// The renderer's bookkeeping and debug pass against their bare baselines, in one run.
//
// LevelLoadedTrees: the level-loaded handler refiling 10,000 mesh renderers (half of them
// static) into both culling trees; Baseline: the same boxes computed into two bare
// DynamicAabbTrees. Goal: at most 2x.
//
// DebugPrimitives: RenderAllPrimitives of 1,000 lines, 100 cubes and 100 circles;
// Baseline: a raw GL loop drawing the same entries, one upload and draw each, uniform
// locations known. Both end with glFinish, so the software rasteriser's work is counted.
// Goal: at most 2x.
//
// Uniform: one matrix set by name (ShaderProgram::SetMat4, a location look-up per call)
// against the same set at a known location.
#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "Components/Transform.h"
#include "Core/Window.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Model.h"

#include "Support/GraphicsInternals.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

using namespace OrvaneEngine;

namespace
{
// Even, so marking every second renderer static in Scene splits them 5,000 to 5,000.
constexpr int kRenderers = 10000;

// A factory and a renderer wired as the root wires them, with the renderers made.
struct Scene
{
    // Members are destroyed in reverse order, so the event managers outlive the factory and the
    // graphics that are handed pointers to them.
    EventManager systemEvents;
    EventManager transformEvents;
    GameObjectFactory factory;
    Graphics graphics;
    Model model;
    // All the renderers share this one mesh. Its data lists are left empty because the tree
    // benchmarks need its bounds alone. It is built from model, which must therefore be declared
    // before it.
    Mesh mesh{model, "Crate", {}, {}, {}, {}, {}, {}, Mat4x4(), AABB(Vec3(0, 10, 0), Vec3(20, 10, 20))};
    std::vector<MeshRenderer*> renderers;

    // Makes no window: InitializeSystem is called here, where Screen calls Initialize with one.
    // The event managers are set before MakeFactories and before the first object is created.
    Scene()
    {
        factory.SetSystemEventManager(&systemEvents);
        factory.SetTransformEventManager(&transformEvents);
        factory.MakeFactories();
        graphics.SetGameObjectFactory(&factory);
        graphics.SetSystemEventManager(&systemEvents);
        factory.SetGraphicsSystem(&graphics);
        graphics.InitializeSystem();
        // The fixed seed gives the same layout from run to run, so figures from different runs can
        // be compared.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> spread(-500.0f, 500.0f);
        for (int i = 0; i < kRenderers; ++i)
        {
            GameObject* object = factory.CreateGameObject(GFactory::kAnyIndex);
            Transform& transform = *object->GetComponent<Transform>();
            transform.SetLocalPosition(Vec3(spread(random), spread(random) * 0.1f, spread(random)));
            transform.SetLocalRotation(Vec3(0, spread(random), 0));
            // The scene never calls factory.Update(), so each transform is updated here, once its
            // position and rotation are set. The baseline later multiplies by these matrices.
            transform.ForceUpdate();
            object->AddComponent<MeshRenderer>();
            MeshRenderer* renderer = object->GetComponent<MeshRenderer>();
            renderer->SetMesh(&mesh);
            renderers.push_back(renderer);
        }
        // Delivers whatever making the objects queued, so that this backlog is not charged to the
        // first timed iteration.
        systemEvents.Update();
        for (int i = 0; i < kRenderers; i += 2)
            renderers[i]->SetStatic(true);
    }
    // A destructor's body runs before its members are destroyed, so the objects are cleared while
    // the graphics, the mesh and the event managers still exist.
    ~Scene() { factory.ClearFactory(); }
};

// Built on the first call and shared by both tree benchmarks, which therefore file the same
// renderers. Each calls it before its timed loop, keeping the construction out of the figures.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void LevelLoadedTrees(benchmark::State& state)
{
    // Graphics was given systemEvents in Scene, so the Update in the loop delivers the event to
    // its handler on this thread. Queuing and delivering that one event are timed too, spread over
    // 10,000 renderers.
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        scene.systemEvents.QueueEvent<LevelLoadedEvent>();
        scene.systemEvents.Update();
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(LevelLoadedTrees)->Unit(benchmark::kMillisecond);

// The same boxes (owner's world matrix, the 1/40 model scale, the local matrix without its
// translation) into two bare trees.
void LevelLoadedTreesBaseline(benchmark::State& state)
{
    Scene& scene = TheScene();
    // Kept across iterations but cleared at the start of each, inside the timing. Every iteration
    // thus files 5,000 boxes into each tree from empty, instead of piling up duplicates.
    DynamicAabbTree dynamicTree, staticTree;
    for (auto _ : state)
    {
        dynamicTree.Clear();
        staticTree.Clear();
        for (const MeshRenderer* renderer : scene.renderers)
        {
            Mat4x4 local = renderer->GetLocalMatrix();
            // Elements 3, 7 and 11 are the translation column of a matrix stored row by row.
            // Scaling elements 0 to 11 then covers the top three rows and leaves the bottom row
            // alone, which equals putting a 1/40 (0.025) scale in front of the local matrix.
            local.m[3] = local.m[7] = local.m[11] = 0;
            for (int i = 0; i < 12; ++i)
                local.m[i] *= 0.025f;
            // A copy, since Update changes the box in place and the mesh's own bounds serve all
            // the other renderers.
            AABB box = renderer->GetMesh()->GetBounds();
            box.Update(renderer->GetOwner()->GetComponent<Transform>()->GetTransformMatrix() * local);
            benchmark::DoNotOptimize(
                (renderer->GetIfStatic() ? staticTree : dynamicTree).Insert(box, renderer->GetComponentID()));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(LevelLoadedTreesBaseline)->Unit(benchmark::kMillisecond);

// A window with the renderer set up on it; null without a display.
struct Screen
{
    // Declared before graphics so that it is destroyed after it. Null is the sign of failure that
    // TheScreen tests.
    std::unique_ptr<Window> window;
    Graphics graphics;
    GLuint target = 0;
    GLuint image = 0;
    GLuint depth = 0;

    Screen()
    {
        window = std::make_unique<Window>(nullptr, 0, 800, 600);
        // Any result but 1 counts as no display. The constructor then returns before Initialize
        // and before any GL call.
        if (window->CreateWindowInstance() != 1)
        {
            window.reset();
            return;
        }
        graphics.Initialize(*window);
        // An off-screen target of the window's size, so that the window's own buffer and
        // its presentation stay out of the timing.
        glGenTextures(1, &image);
        glBindTexture(GL_TEXTURE_2D, image);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 800, 600, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 800, 600);
        glGenFramebuffers(1, &target);
        // Stays bound after the constructor, so later drawing lands in this target unless
        // something binds another.
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        glViewport(0, 0, 800, 600);
        // The lines and circles all lie at z = 0, where a depth test could reject later ones at
        // equal depth. Culling would drop cube faces that are turned away.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
};

// The screen, or null with the run marked skipped when there is no display.
Screen* TheScreen(benchmark::State& state)
{
    // Tried once per process: if the window fails, each later benchmark that asks is skipped
    // without another attempt.
    static Screen screen;
    if (!screen.window)
        state.SkipWithError("no display");
    return screen.window ? &screen : nullptr;
}

// Together 1,200 entries per iteration, the item count both primitive benchmarks report.
constexpr int kLines = 1000, kCubes = 100, kCircles = 100;

// Input shared by both primitive benchmarks, so they draw the same shapes. The matrices stay as
// their default constructor leaves them, and both sides are given the same pair.
struct Entries
{
    std::vector<std::array<Vec3, 2>> lines;
    std::vector<std::vector<Vec3>> cubes;
    std::vector<Vec3> circleCentres;
    Mat4x4 view, projection;

    Entries()
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> at(-0.9f, 0.9f);
        for (int i = 0; i < kLines; ++i)
            lines.push_back({Vec3(at(random), at(random), 0), Vec3(at(random), at(random), 0)});
        // The baseline uploads eight points from each list and indexes them by position, so it
        // depends on both the number and the order of the points returned here.
        for (int i = 0; i < kCubes; ++i)
            cubes.push_back(AABB(Vec3(at(random), at(random), 0), Vec3(0.05f, 0.05f, 0.05f)).GetEdgePoints());
        for (int i = 0; i < kCircles; ++i)
            circleCentres.emplace_back(at(random), at(random), 0);
    }
};

const Entries& TheEntries()
{
    static const Entries entries;
    return entries;
}

void DebugPrimitives(benchmark::State& state)
{
    Screen* screen = TheScreen(state);
    if (!screen)
        return;
    const Entries& e = TheEntries();
    Graphics& g = screen->graphics;
    // Queued once: drawing leaves the queues as they are until the frame ends.
    for (const auto& line : e.lines)
        g.DrawLine(line[0], line[1], Vec3(1, 0, 0), false);
    for (const auto& corners : e.cubes)
        g.DrawDebugCube(corners, Vec3(0, 1, 0), false, false, false);
    // The baseline repeats the radius 0.05, the 10 degree step, the full 360 degrees and the
    // colours by hand. A change here needs the same change there, or the two no longer draw alike.
    for (const Vec3& centre : e.circleCentres)
        g.DrawCircle(centre, 0.05f, 10, Vec3(0, 0, 1), 360, false, false, true, false);
    for (auto _ : state)
    {
        OrvaneEngine::GraphicsInternals::RenderAllPrimitives(g, e.view, e.projection);
        glFinish();
    }
    // The screen is shared and the library may call this function several times while it settles
    // the iteration count. Without clearing, a second call would draw 2,400 entries while still
    // counting 1,200.
    OrvaneEngine::GraphicsInternals::ClearDebugQueues(g);
    state.SetItemsProcessed(state.iterations() * (kLines + kCubes + kCircles));
}
BENCHMARK(DebugPrimitives)->Unit(benchmark::kMillisecond);

void DebugPrimitivesBaseline(benchmark::State& state)
{
    Screen* screen = TheScreen(state);
    if (!screen)
        return;
    const Entries& e = TheEntries();
    // The engine's own primitive program, so both sides run the same shaders. It belongs to the
    // graphics and is not deleted below.
    const GLuint program = OrvaneEngine::GraphicsInternals::Program(screen->graphics, BuiltinProgram::Primitive)();
    const GLint viewAt = glGetUniformLocation(program, "view");
    const GLint projectionAt = glGetUniformLocation(program, "projection");
    const GLint colourAt = glGetUniformLocation(program, "colour");
    GLuint vao = 0, lineBuffer = 0, cubeBuffer = 0, elements = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &lineBuffer);
    glGenBuffers(1, &cubeBuffer);
    glGenBuffers(1, &elements);
    glBindVertexArray(vao);
    // The element buffer binding is stored in the bound vertex array, so this must follow
    // glBindVertexArray. The draws in the loop then find the indices without binding them again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    // Twelve triangles, as triples of corner numbers 0 to 7. The count of 36 passed to
    // glDrawElements must match.
    const unsigned indices[36] = {1, 0, 4, 4, 5, 1, 2, 7, 5, 5, 6, 2, 3, 0, 1, 1, 2, 3,
                                  2, 6, 7, 7, 3, 2, 5, 4, 7, 7, 6, 5, 4, 0, 3, 3, 7, 4};
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Outside the loop because clear() keeps the capacity: once the first circle has grown it,
    // later ones allocate nothing.
    std::vector<Vec3> circle;
    for (auto _ : state)
    {
        glUseProgram(program);
        glUniformMatrix4fv(viewAt, 1, GL_FALSE, e.view.m);
        glUniformMatrix4fv(projectionAt, 1, GL_FALSE, e.projection.m);
        glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
        for (const auto& line : e.lines)
        {
            glUniform3f(colourAt, 1, 0, 0);
            // sizeof covers both end points because line is a std::array, which holds them in
            // place. The cubes are vectors, so their size has to be worked out from the point
            // count.
            glBufferData(GL_ARRAY_BUFFER, sizeof(line), line.data(), GL_STATIC_DRAW);
            // Records the buffer bound to GL_ARRAY_BUFFER at this moment, so it must come after
            // the bind. Stride 0 means tightly packed, which relies on Vec3 being exactly three
            // floats.
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
            glDrawArrays(GL_LINES, 0, 2);
        }
        glBindBuffer(GL_ARRAY_BUFFER, cubeBuffer);
        // Draws the cubes' triangles as outlines. The mode is context state, so it is set back to
        // fill after the cubes.
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        for (const auto& corners : e.cubes)
        {
            glUniform3f(colourAt, 0, 1, 0);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(8 * sizeof(Vec3)), corners.data(), GL_STATIC_DRAW);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
            glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_INT, nullptr);
        }
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
        for (const Vec3& c : e.circleCentres)
        {
            glUniform3f(colourAt, 0, 0, 1);
            circle.clear();
            // Angles 0 to 350 give 36 points, and GL_LINE_LOOP joins the last back to the first,
            // so 360 is not repeated. At a = 90, t is about 1.571 and the point lies 0.05 straight
            // above the centre.
            for (int a = 0; a < 360; a += 10)
            {
                const float t = float(a) * 3.1415927f / 180.0f;
                circle.emplace_back(c.x + 0.05f * std::cos(t), c.y + 0.05f * std::sin(t), c.z);
            }
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(circle.size() * sizeof(Vec3)), circle.data(), GL_STATIC_DRAW);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
            glDrawArrays(GL_LINE_LOOP, 0, GLsizei(circle.size()));
        }
        glFinish();
    }
    // The objects are made afresh on each call of this function, so they are released here,
    // outside the timing.
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    const GLuint buffers[] = {lineBuffer, cubeBuffer, elements};
    glDeleteBuffers(3, buffers);
    state.SetItemsProcessed(state.iterations() * (kLines + kCubes + kCircles));
}
BENCHMARK(DebugPrimitivesBaseline)->Unit(benchmark::kMillisecond);

void UniformByName(benchmark::State& state)
{
    Screen* screen = TheScreen(state);
    if (!screen)
        return;
    ShaderProgram& program = screen->graphics.GetLightPassShader();
    // A uniform is set on the program in use, so the program must be enabled before the loop.
    // Nothing is drawn and there is no glFinish, so the figure is the cost of the call itself.
    program.EnableShader();
    const Mat4x4 matrix;
    for (auto _ : state)
        program.SetMat4("lightSpaceMatrix[2]", matrix);
}
BENCHMARK(UniformByName);

void UniformAtKnownLocation(benchmark::State& state)
{
    Screen* screen = TheScreen(state);
    if (!screen)
        return;
    ShaderProgram& program = screen->graphics.GetLightPassShader();
    program.EnableShader();
    // Looked up once before the timing, for the same array element that UniformByName sets, so the
    // gap between the two figures is the cost of going through the name. GL silently ignores a set
    // at location -1, so the name must be active in the program for the comparison to hold.
    const GLint location = glGetUniformLocation(program(), "lightSpaceMatrix[2]");
    const Mat4x4 matrix;
    for (auto _ : state)
        glUniformMatrix4fv(location, 1, GL_FALSE, matrix.m);
}
BENCHMARK(UniformAtKnownLocation);
}

BENCHMARK_MAIN();
