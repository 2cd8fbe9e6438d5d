// Resource loading while the main thread runs frames.
//
// LoadWhileFramesRun: 64 DDS textures (1024 x 1024, DXT5, full chain) and 16 models in the
// engine's format (100,000 vertices each) go through LoadAsync; the main thread keeps
// delivering its event queue as frames do. Reported: the main thread's time per finished
// resource (inside SynchronizeData), the bare GL upload of the same data per resource, and
// their ratio (goal: at most 2).
//
// FbxWorkers: 16 FBX models of 50,000 triangles through LoadAsync with 1 and with 4
// workers, to every mesh finished. Reported: both times and their ratio (goal: at most 0.4).
#include "Components/Mesh.h"
#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"
#include "System/Graphics/DdsImage.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Texture.h"
#include "System/Task/TaskScheduler.h"

#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

using namespace OrvaneEngine;
using Clock = std::chrono::steady_clock;

namespace
{
constexpr int kTextures = 64;
constexpr int kModels = 16;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A manager wired as the engine wires it, whose sync events this thread delivers.
struct Loader
{
    TaskScheduler scheduler;
    EventManager events;
    Graphics graphics;
    ResourceManager manager;
    EventListener listener;
    Clock::duration mainThread{};
    bool reSync = false;

    explicit Loader(unsigned workers)
    {
        manager.SetScheduler(&scheduler);
        manager.SetSystemEventManager(&events);
        graphics.SetResouceManager(&manager);
        manager.SetGraphicsManager(&graphics);
        manager.Initialize();
        listener.Register(&events, this, &Loader::OnSync);
        listener.Register(&events, this, &Loader::OnReSync);
        scheduler.CreateWorkerThreads(workers);
    }
    ~Loader()
    {
        scheduler.DrainTasks();
        manager.UnloadAllResource();
        scheduler.DestroyThreads();
    }
    void Sync()
    {
        const auto start = Clock::now();
        manager.SynchronizeData();
        glFinish();
        mainThread += Clock::now() - start;
    }
    void OnSync(SyncResourceEvent*) { Sync(); }
    void OnReSync(ReSyncResourceEvent*) { reSync = true; }

    // Frames: the event queue, the re-sync the last pass asked for, and the rest of the
    // frame's time given back, as the frame-rate limiter does.
    void RunFramesUntilLoaded(unsigned finished)
    {
        while (manager.GetLoadCount() < finished || !manager.IfAllLoaded())
        {
            events.Update();
            if (reSync)
            {
                reSync = false;
                Sync();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

struct Files
{
    OrvaneTest::TempDirectory dir;
    std::vector<std::string> textures;
    std::vector<std::string> models;
    std::vector<std::string> fbx;
    std::string ddsBytes;
};

void Fill(Files& f)
{
    {
        // 1024 x 1024 DXT5 with its 11 levels.
        const auto data = OrvaneTest::SolidDxt("DXT5", 1024, 1024, 11, {120, 60, 30, 255});
        f.ddsBytes = OrvaneTest::MakeDds("DXT5", 1024, 1024, 11, 1024 * 1024, data);
        for (int i = 0; i < kTextures; ++i)
        {
            f.textures.push_back((f.dir.Path() / ("t" + std::to_string(i) + ".dds")).string());
            OrvaneTest::WriteBytes(f.textures.back(), f.ddsBytes);
        }
        // One model read from FBX and written in the engine's format: 33,282 triangles,
        // three vertices each.
        OrvaneTest::FbxScene big;
        big.meshes.push_back(OrvaneTest::GridMesh(129, 129, "Stone"));
        big.nodes.push_back({"Grid", -1, {}, 0});
        OrvaneTest::WriteFbx(f.dir.Path() / "Big.fbx", big);
        {
            Loader loader(2);
            loader.manager.LoadAsync<Model>((f.dir.Path() / "Big.fbx").string());
            loader.RunFramesUntilLoaded(2);
            loader.manager.GetResource<Model>("Big.fbx")->ExportAsNotFBX(f.dir.Path().string() + "/");
        }
        const std::string model = OrvaneTest::ReadBytes(f.dir.Path() / "Big.notfbx");
        for (int i = 0; i < kModels; ++i)
        {
            // Each with a mesh of its own name.
            std::string copy = model;
            copy.replace(copy.find("--MeshDataBegin--\nGrid\n"), 23,
                         "--MeshDataBegin--\nGrid" + std::to_string(i) + "\n");
            f.models.push_back((f.dir.Path() / ("m" + std::to_string(i) + ".notfbx")).string());
            OrvaneTest::WriteBytes(f.models.back(), copy);
        }
        // 16 FBX models of 50,000 triangles.
        OrvaneTest::FbxScene scene;
        scene.meshes.push_back(OrvaneTest::GridMesh(125, 200, "Stone"));
        scene.nodes.push_back({"Slab", -1, {}, 0});
        OrvaneTest::WriteFbx(f.dir.Path() / "Slab.fbx", scene);
        const std::string text = OrvaneTest::ReadBytes(f.dir.Path() / "Slab.fbx");
        for (int i = 0; i < kModels; ++i)
        {
            std::string copy = text;
            for (std::size_t at = copy.find("Model::Slab"); at != std::string::npos;
                 at = copy.find("Model::Slab", at + 1))
                copy.replace(at, 11, "Model::Slab" + std::to_string(i));
            f.fbx.push_back((f.dir.Path() / ("Slab" + std::to_string(i) + ".fbx")).string());
            OrvaneTest::WriteBytes(f.fbx.back(), copy);
        }
    }
}

const Files& MakeFiles()
{
    static Files files;
    static const bool made = (Fill(files), true);
    (void)made;
    return files;
}

// The same GL calls the resources make, on data already in memory.
double BareUpload(const Files& files, const std::vector<const Mesh*>& meshes)
{
    DdsImage image;
    std::string fault;
    DdsImage::Read(files.textures[0], DdsImage::Kind::Texture, image, fault);
    const auto start = Clock::now();
    std::vector<GLuint> textures(kTextures);
    glGenTextures(kTextures, textures.data());
    for (GLuint texture : textures)
    {
        glBindTexture(GL_TEXTURE_2D, texture);
        std::size_t offset = 0;
        int side = image.width;
        for (unsigned level = 0; level < image.mipmaps; ++level)
        {
            const std::size_t size = DdsImage::CompressedLevelBytes(side, side, 16);
            glCompressedTexImage2D(GL_TEXTURE_2D, GLint(level), image.format, side, side, 0, GLsizei(size),
                                   image.data.data() + offset);
            offset += size;
            side = std::max(side / 2, 1);
        }
    }
    std::vector<GLuint> buffers(meshes.size() * 3);
    glGenBuffers(GLsizei(buffers.size()), buffers.data());
    for (std::size_t i = 0; i < meshes.size(); ++i)
    {
        const Mesh& mesh = *meshes[i];
        glBindBuffer(GL_ARRAY_BUFFER, buffers[i * 3]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.GetVertices().size() * sizeof(Vertex)),
                     mesh.GetVertices().data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[i * 3 + 1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.GetIndices().size() * sizeof(unsigned)),
                     mesh.GetIndices().data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[i * 3 + 2]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.GetBoneData().size() * sizeof(VertexBoneData)),
                     mesh.GetBoneData().data(), GL_STATIC_DRAW);
    }
    glFinish();
    const double seconds = Seconds(Clock::now() - start);
    glDeleteTextures(kTextures, textures.data());
    glDeleteBuffers(GLsizei(buffers.size()), buffers.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return seconds;
}

// The files, with a GL context current; null (the run skipped) without one.
const Files* Prepare(benchmark::State& state)
{
    if (!OrvaneTest::MakeGlCurrent())
    {
        state.SkipWithError("no GL context");
        return nullptr;
    }
    return &MakeFiles();
}

void LoadWhileFramesRun(benchmark::State& state)
{
    const Files* prepared = Prepare(state);
    if (prepared == nullptr)
        return;
    const Files& files = *prepared;
    double engine = 0;
    double bare = 0;
    double finished = 0;
    for (auto _ : state)
    {
        Loader loader(4);
        for (const std::string& path : files.textures)
            loader.manager.LoadAsync<Texture>(path);
        for (const std::string& path : files.models)
            loader.manager.LoadAsync<Model>(path);
        // Every texture, every model and each model's mesh.
        const unsigned total = kTextures + 2 * kModels;
        loader.RunFramesUntilLoaded(total);
        std::vector<const Mesh*> meshes;
        for (int i = 0; i < kModels; ++i)
            meshes.push_back(loader.manager.GetResource<Mesh>("Grid" + std::to_string(i)));
        engine += Seconds(loader.mainThread);
        bare += BareUpload(files, meshes);
        finished += total;
        state.SetIterationTime(Seconds(loader.mainThread));
    }
    state.counters["main_ms_per_resource"] = engine * 1000 / finished;
    state.counters["bare_ms_per_resource"] = bare * 1000 / finished;
    state.counters["ratio"] = engine / bare;
}
BENCHMARK(LoadWhileFramesRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole time, and the part of it the main thread spent finishing resources.
std::pair<double, double> LoadFbx(const Files& files, unsigned workers)
{
    Loader loader(workers);
    const auto start = Clock::now();
    for (const std::string& path : files.fbx)
        loader.manager.LoadAsync<Model>(path);
    loader.RunFramesUntilLoaded(2 * kModels);
    return {Seconds(Clock::now() - start), Seconds(loader.mainThread)};
}

void FbxWorkers(benchmark::State& state)
{
    const Files* prepared = Prepare(state);
    if (prepared == nullptr)
        return;
    const Files& files = *prepared;
    double one = 0;
    double four = 0;
    double finishing = 0;
    for (auto _ : state)
    {
        one += LoadFbx(files, 1).first;
        const auto [time, main] = LoadFbx(files, 4);
        four += time;
        finishing += main;
        state.SetIterationTime(time);
    }
    state.counters["one_worker_s"] = one / double(state.iterations());
    state.counters["four_workers_s"] = four / double(state.iterations());
    state.counters["four_main_thread_s"] = finishing / double(state.iterations());
    state.counters["ratio"] = four / one;
}
BENCHMARK(FbxWorkers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK_MAIN();
