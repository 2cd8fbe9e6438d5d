// 100,000 live particles, 20 emitters of 5,000, one camera: the particle system's frame
// update through the merge and sort of the lists, beside a plain single-threaded loop over
// arrays that ages, moves and depth-sorts as many particles; and the instanced draw of one
// camera's list beside a minimal GL program that uploads the same instance data and draws
// it in one call. Heap allocations of a warm frame are counted.
#include "Components/Camera.h"
#include "Components/ParticleEmitter.h"
#include "Components/Transform.h"
#include "Core/EngineState.h"
#include "Core/Orvane.h"
#include "Core/Window.h"
#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ParticleSystem.h"
#include "System/Graphics/ShaderProgram.h"
#include "System/Task/TaskScheduler.h"
#include "Support/TempEngineFolders.h"

#include "AllocationCounter.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using namespace OrvaneEngine;

// Times a particle update and a particle draw, each against a bare counterpart that handles the
// same particles. Updates() and Draws() each build a static world at first use, fill it through
// Fountains and keep it for later runs. UpdateWorld::Frame starts an update and pumps events until
// the sync event arrives, while Arrays takes a copy of that world's particles and works on it
// alone. DrawWorld merges its lists once; both draws then read them, go through Begin into one
// framebuffer and end in glFinish. BareInstances needs a started DrawWorld, for its GL context and
// its lists.
constexpr int kEmitters = 20, kPerEmitter = 5000;
constexpr float kDt = 1.0f / 60;

void Place(GameObject* object, const Vec3& position)
{
    // The forced update brings the transform up to date at once, without waiting for a pass of the
    // factory.
    Transform& t = *object->GetComponent<Transform>();
    t.SetLocalPosition(position);
    t.ForceUpdate();
}

// Emitters that fill their arrays at once and keep every particle alive.
std::vector<ParticleEmitter*> Fountains(GameObjectFactory& factory)
{
    std::vector<ParticleEmitter*> emitters;
    for (int i = 0; i < kEmitters; ++i)
    {
        GameObject* object = factory.CreateGameObject(GFactory::kAnyIndex);
        // Five columns by four rows at z = 40, in front of a camera at the origin that looks along
        // +z. Emitter 7 lands at x = 2 * 8 - 16 = 0 and y = 1 * 4 = 4.
        Place(object, Vec3(static_cast<float>(i % 5) * 8 - 16, static_cast<float>(i / 5) * 4, 40));
        object->AddComponent<ParticleEmitter>();
        ParticleEmitter* emitter = object->GetComponent<ParticleEmitter>();
        emitter->SetMaxParticles(kPerEmitter);
        // At 1/60 s a frame this rate asks for about 166,667 particles, far over the cap of 5,000.
        emitter->SetEmissionRate(1e7f);
        // Equal bounds give one lifetime of a million seconds, some 60 million frames, so no
        // particle expires during a run and the load stays constant.
        emitter->SetMinLifetime(1e6f);
        emitter->SetMaxLifetime(1e6f);
        emitter->SetVelocityMin(Vec3(-0.5f, -0.5f, -0.5f));
        emitter->SetVelocityMax(Vec3(0.5f, 0.5f, 0.5f));
        emitter->SetRadius(3.0f);
        emitter->SetSize(0.05f);
        // Even emitters are additive and odd ones alpha blended, so each kind of list gets ten
        // emitters' particles.
        emitter->SetAdditiveBlending(i % 2 == 0);
        emitters.push_back(emitter);
    }
    return emitters;
}

// Stands in for the engine: whoever asks is told that the game is running.
struct Headless : EngineState
{
    bool IfGameRunning() const override { return true; }
};

// The particle update on the scheduler's workers, without a window: the factory, a
// renderer for the camera pool, the system and its event manager.
struct UpdateWorld
{
    // Members are destroyed in reverse order, so the event managers, engine state and factory
    // outlive the systems that were given pointers to them.
    EventManager systemEvents;
    EventManager transformEvents;
    Headless engine;
    GameObjectFactory factory;
    Graphics graphics;
    ParticleSystem particles;
    TaskScheduler scheduler;
    EventListener listener;
    // Cleared at the start of Frame and set by the listener. It is a plain bool because the events
    // are delivered on the thread that waits for it.
    bool synced = false;

    UpdateWorld()
    {
        // The factory gets its event managers and engine state before MakeFactories, and both
        // systems get their links before InitializeSystem.
        factory.SetSystemEventManager(&systemEvents);
        factory.SetTransformEventManager(&transformEvents);
        factory.SetEngineSystem(&engine);
        factory.MakeFactories();
        graphics.SetGameObjectFactory(&factory);
        graphics.SetSystemEventManager(&systemEvents);
        factory.SetGraphicsSystem(&graphics);
        factory.SetParticleSystem(&particles);
        graphics.InitializeSystem();
        scheduler.CreateWorkerThreads(TaskScheduler::GetDefaultNumOfThreads());
        particles.SetGameObjectFactory(&factory);
        particles.SetSystemEventManager(&systemEvents);
        particles.SetScheduler(&scheduler);
        particles.InitializeSystem();
        // Registered before the first Frame call, whose wait ends only when this listener has been
        // called.
        listener.Register(&systemEvents, this, &UpdateWorld::Synced);
        GameObject* eye = factory.CreateGameObject(GFactory::kAnyIndex);
        Place(eye, Vec3(0, 0, 0));
        eye->AddComponent<Camera>();
        Fountains(factory);
        // Thirty frames, half a simulated second, let the emitters fill and the containers grow
        // before anything is timed or counted.
        for (int i = 0; i < 30; ++i)
            Frame();
    }
    ~UpdateWorld()
    {
        // Queued tasks may still use the emitters, so they are drained and the threads stopped
        // before the factory drops its objects.
        scheduler.DrainTasks();
        scheduler.DestroyThreads();
        factory.ClearFactory();
    }
    void Synced(GameSyncEvent*) { synced = true; }
    // Update on this thread, as a sync-point task would run it, then the main thread's
    // deliveries until the merged lists are in.
    void Frame()
    {
        // Left true from the frame before, the flag would skip the wait and Frame would return
        // before this update's lists are in.
        synced = false;
        particles.Update(kDt);
        while (!synced)
            systemEvents.Update();
    }
    std::size_t Listed() const
    {
        // Adds up the lists of both blend kinds over all their ids. With one camera and every
        // particle in front of it, that makes 20 * 5,000 = 100,000.
        std::size_t n = 0;
        for (const auto* lists : {&particles.GetAlphaLists(), &particles.GetAdditiveLists()})
            for (const auto& [id, list] : *lists)
                n += list.size();
        return n;
    }
};

UpdateWorld& Updates()
{
    // Built once and shared by both update benchmarks, also when the library calls a function
    // again to settle its iteration count. The particles carry on from where the last run left
    // them.
    static UpdateWorld world;
    return world;
}

// The same particles as plain arrays.
struct Arrays
{
    // Parallel arrays: index i names the same particle in all eight. An entry of sorted is a depth
    // and that index.
    std::vector<float> px, py, pz, vx, vy, vz, age, life;
    std::vector<std::pair<float, unsigned>> sorted;

    explicit Arrays(UpdateWorld& world)
    {
        // A snapshot by value of the particles of the live emitters in the pool; later frames of
        // the world do not change it.
        for (const ParticleEmitter& emitter : world.factory.GetComponentPool<ParticleEmitter>())
            if (emitter.GetIfAlive())
                for (const Particle& p : emitter.GetParticles())
                {
                    px.push_back(p.position.x);
                    py.push_back(p.position.y);
                    pz.push_back(p.position.z);
                    vx.push_back(p.velocity.x);
                    vy.push_back(p.velocity.y);
                    vz.push_back(p.velocity.z);
                    age.push_back(p.age);
                    life.push_back(p.lifetime);
                }
        // A frame adds at most one entry a particle, so sorting lists of this size never makes the
        // vector grow inside the timed loop.
        sorted.reserve(px.size());
    }
    void Frame(const Vec3& eye, const Vec3& forward)
    {
        sorted.clear();
        const std::size_t n = px.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            age[i] += kDt;
            // An expired particle is neither moved nor listed, but it keeps its slot, so the
            // indices of the others stay valid.
            if (age[i] >= life[i])
                continue;
            px[i] += vx[i] * kDt;
            py[i] += vy[i] * kDt;
            pz[i] += vz[i] * kDt;
            // The distance along the view direction, as a dot product. With the eye at the origin
            // and forward (0, 0, 1) it is simply pz; a particle at or behind the eye is left out.
            const float depth = forward.x * (px[i] - eye.x) + forward.y * (py[i] - eye.y) + forward.z * (pz[i] - eye.z);
            if (depth > 0)
                sorted.emplace_back(depth, static_cast<unsigned>(i));
        }
        // Farthest first, the order in which blended particles are drawn: depth 41.5 comes before
        // 38. Equal depths may come out in either order.
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    }
};
}

static void BM_ParticleSystemUpdateThroughPush(benchmark::State& state)
{
    UpdateWorld& world = Updates();
    // Read after Updates() has returned, so building and warming the world does not count as
    // allocations of a frame.
    const long long before = BenchAllocations::Now();
    for (auto _ : state)
        world.Frame();
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(BenchAllocations::Now() - before) /
                                                        static_cast<double>(state.iterations()));
    state.counters["listed"] = static_cast<double>(world.Listed());
    state.counters["workers"] = world.scheduler.GetNumOfThreads();
}
// Real time, because much of the work runs on worker threads, which the calling thread's CPU time
// would not show.
BENCHMARK(BM_ParticleSystemUpdateThroughPush)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PlainArraysAgeMoveAndSort(benchmark::State& state)
{
    // Copied afresh for each run, outside the timed loop.
    Arrays arrays(Updates());
    for (auto _ : state)
        arrays.Frame(Vec3(0, 0, 0), Vec3(0, 0, 1));
    state.counters["listed"] = static_cast<double>(arrays.sorted.size());
}
BENCHMARK(BM_PlainArraysAgeMoveAndSort)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace
{
GLuint Compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    // The null length tells GL that the source ends at its terminating zero.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The engine with a window, its camera and the emitters, lists merged.
struct DrawWorld
{
    // The folders are made before the window and the engine and go after them. The engine in turn
    // is destroyed before the window it points to.
    OrvaneTest::TempEngineFolders folders;
    Window window{nullptr, 0, 800, 600};
    Orvane engine{&window};
    Camera* camera = nullptr;
    ParticleSystem* particles = nullptr;
    // Stays false when the engine does not start. The benchmarks test it before they touch the
    // camera, the lists or GL, and the destructor ends the engine only if it is true.
    bool started = false;
    GLuint target = 0, colour = 0;

    DrawWorld()
    {
        if (!engine.StartEngine(false))
            return;
        engine.SetUpEngine();
        GameObjectFactory& factory = engine.GetGameObjectFactory();
        factory.MakeFactories();
        GameObject* eye = factory.CreateGameObject(GFactory::kAnyIndex);
        Place(eye, Vec3(0, 0, 0));
        eye->AddComponent<Camera>();
        camera = eye->GetComponent<Camera>();
        particles = factory.GetParticleSystem();
        for (ParticleEmitter* emitter : Fountains(factory))
        {
            // The emitters are stepped by hand and the lists pushed once. List entries point at
            // particles, and no draw benchmark updates the emitters afterwards, so every draw sees
            // the same data.
            emitter->Update(kDt);
            emitter->Update(kDt);
        }
        particles->PushParticles();
        glGenFramebuffers(1, &target);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        // Storage without contents, in the size of the viewport that Begin sets. There is no depth
        // attachment, as both draws run with the depth test off.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 800, 600, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        started = true;
    }
    ~DrawWorld()
    {
        if (started)
            engine.TerminateEngine();
    }
    // The effects pass's state, into the same target for both draws.
    void Begin() const
    {
        // Clearing on each call keeps additive colour from piling up over the iterations, and
        // setting the state anew means neither draw depends on what the other left behind.
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, 800, 600);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
    }
};

DrawWorld& Draws()
{
    // One window and one engine serve both draw benchmarks. A failed start is kept as well, so it
    // is not tried again.
    static DrawWorld world;
    return world;
}

// One instanced call of prepared instance data with a program of its own.
struct BareInstances
{
    // quad holds the corners shared by all instances; buffers holds colour, position and info, in
    // that order, with one element per instance.
    GLuint program = 0, vao = 0, quad = 0, buffers[3] = {};
    std::vector<float> colours, positions, infos;
    GLsizei count = 0;
    GLint view = -1, proj = -1, right = -1, up = -1;

    explicit BareInstances(const DrawWorld& world)
    {
        program = glCreateProgram();
        // The vertex shader turns a corner into a billboard point along the camera's axes. Corner
        // (0.5, -0.5) at size 0.05, with right (-1, 0, 0) and up (0, 1, 0), moves by (-0.025,
        // -0.025, 0) from the particle's position. It reads only info.x, the size; the rotation in
        // info.y is uploaded but not applied.
        const GLuint v = Compile(GL_VERTEX_SHADER, R"(#version 400 core
layout (location = 0) in vec3 vert;
layout (location = 2) in vec4 color;
layout (location = 3) in vec3 pos;
layout (location = 4) in vec3 info;
uniform mat4 view;
uniform mat4 proj;
uniform vec3 cam_right;
uniform vec3 cam_up;
out vec4 Colour;
void main() { Colour = color; gl_Position = proj * view * vec4(pos + (cam_right * vert.x + cam_up * vert.y) * info.x, 1.0); })");
        const GLuint f = Compile(GL_FRAGMENT_SHADER, R"(#version 400 core
in vec4 Colour;
out vec4 colour;
void main() { colour = Colour; })");
        glAttachShader(program, v);
        glAttachShader(program, f);
        glLinkProgram(program);
        view = glGetUniformLocation(program, "view");
        proj = glGetUniformLocation(program, "proj");
        right = glGetUniformLocation(program, "cam_right");
        up = glGetUniformLocation(program, "cam_up");
        // Alpha lists come first, then additive ones, each in its sorted order. The values are
        // copied, so Draw no longer needs the particles.
        for (const auto* lists : {&world.particles->GetAlphaLists(), &world.particles->GetAdditiveLists()})
            for (const auto& [id, list] : *lists)
                for (const ParticleSystem::Entry& e : list)
                {
                    const Particle& p = *e.particle;
                    // Ten floats an instance over the three arrays, or 40 bytes: 100,000 instances
                    // upload 4 MB a draw.
                    colours.insert(colours.end(), {p.color.x, p.color.y, p.color.z, p.color.w});
                    positions.insert(positions.end(), {p.position.x, p.position.y, p.position.z});
                    infos.insert(infos.end(), {p.size, p.rotation, 0.0f});
                    ++count;
                }
        // Two triangles form a unit square about the origin, so multiplying by the size gives the
        // particle's full width.
        static const float corners[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0,
                                        0.5f,  0.5f,  0, -0.5f, 0.5f, 0, -0.5f, -0.5f, 0};
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &quad);
        glBindBuffer(GL_ARRAY_BUFFER, quad);
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glGenBuffers(3, buffers);
        // Components per attribute at locations 2, 3 and 4, matching the vec4, vec3 and vec3 of
        // the shader.
        const GLint sizes[3] = {4, 3, 3};
        for (GLuint i = 0; i < 3; ++i)
        {
            glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
            glEnableVertexAttribArray(2 + i);
            glVertexAttribPointer(2 + i, sizes[i], GL_FLOAT, GL_FALSE, 0, nullptr);
            // Divisor 1 moves to the next element once per instance. With the default 0, the six
            // corners would each read a different particle's data.
            glVertexAttribDivisor(2 + i, 1);
        }
        glBindVertexArray(0);
    }
    void Draw(const Camera& camera) const
    {
        glUseProgram(program);
        glUniformMatrix4fv(view, 1, GL_FALSE, camera.GetViewMatrix().m);
        glUniformMatrix4fv(proj, 1, GL_FALSE, camera.GetProjectionMatrix().m);
        // The right axis for a view along +z with y up: forward x up = (0, 0, 1) x (0, 1, 0) =
        // (-1, 0, 0). The engine's draw sets the same two axes.
        glUniform3f(right, -1, 0, 0);
        glUniform3f(up, 0, 1, 0);
        glBindVertexArray(vao);
        const std::vector<float>* data[3] = {&colours, &positions, &infos};
        for (int i = 0; i < 3; ++i)
        {
            // The upload is repeated in each draw and is part of the measured cost. The vertex
            // array refers to the buffers by name, so refilling them leaves its attribute setup
            // valid.
            glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data[i]->size() * sizeof(float)), data[i]->data(),
                         GL_STATIC_DRAW);
        }
        // One blend mode for all instances, alpha particles included, is what lets a single call
        // draw them.
        glBlendFunc(GL_ONE, GL_ONE);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, count);
        glBindVertexArray(0);
    }
};
}

static void BM_RenderParticleVFX(benchmark::State& state)
{
    DrawWorld& world = Draws();
    if (!world.started)
        return state.SkipWithError("no window (run under Xvfb)");
    // Reached only with a started world, since the engine's graphics are needed here.
    ShaderProgram& program = world.engine.GetGraphics()->GetParticleShader();
    auto draw = [&] {
        world.Begin();
        program.EnableShader();
        program.SetMat4("view", world.camera->GetViewMatrix());
        program.SetMat4("proj", world.camera->GetProjectionMatrix());
        program.SetVec3("cam_right", Vec3(-1, 0, 0));
        program.SetVec3("cam_up", Vec3(0, 1, 0));
        // The camera's component id picks the lists to draw, and the program must already be
        // enabled with its uniforms set.
        world.particles->RenderParticleVFX(world.camera->GetComponentID(), program);
        // Waits until GL has carried out the commands; without it the loop would time little more
        // than their submission.
        glFinish();
    };
    // The driver compiles its shader variants at the first draws.
    for (int i = 0; i < 3; ++i)
        draw();
    // The draw count keeps running, so the warm-up draws are subtracted. A rise from 6 to 206 over
    // 100 iterations would read as 2 draws a frame.
    const unsigned draws = world.particles->GetDrawCount();
    const long long before = BenchAllocations::Now();
    for (auto _ : state)
        draw();
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(BenchAllocations::Now() - before) /
                                                        static_cast<double>(state.iterations()));
    state.counters["draws/frame"] = static_cast<double>(world.particles->GetDrawCount() - draws) /
                                    static_cast<double>(state.iterations());
}
BENCHMARK(BM_RenderParticleVFX)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_BareInstancedDraw(benchmark::State& state)
{
    DrawWorld& world = Draws();
    if (!world.started)
        return state.SkipWithError("no window (run under Xvfb)");
    // Static and placed after the check: it is built on the first call that has a GL context, then
    // reused by later runs.
    static BareInstances bare(world);
    // Three untimed draws, as in the engine's benchmark, so both sides start warm.
    for (int i = 0; i < 3; ++i)
    {
        world.Begin();
        bare.Draw(*world.camera);
        glFinish();
    }
    for (auto _ : state)
    {
        world.Begin();
        bare.Draw(*world.camera);
        glFinish();
    }
    // To be compared with the particle count of the engine's lists, from which these instances
    // were copied.
    state.counters["instances"] = static_cast<double>(bare.count);
}
BENCHMARK(BM_BareInstancedDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
