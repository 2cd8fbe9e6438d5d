// One frame of skeletal animation for 100 skinned meshes of 50 bones: from the renderer's
// update posting one task per animation to Render's wait for them, against a plain
// single-threaded matrix-palette loop over flat arrays doing the same key search,
// lerp/slerp and parent products.
#include "Components/Animation.h"
#include "Components/Camera.h"
#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "Components/Transform.h"
#include "Core/EngineState.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Model.h"

#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace OrvaneEngine;

// The exported scene, the engine's objects and the flat loop all take their sizes from these
// constants, so a change here reaches every measured variant alike.
constexpr int kInstances = 100;
constexpr int kBones = 50;
constexpr int kKeys = 30;
constexpr float kDt = 1.0f / 60.0f;

// Answers true to IfGameRunning, so whatever asks the factory's engine state sees a running game.
struct NotRunning : EngineState
{
    bool IfGameRunning() const override { return true; }
};

// A chain of 50 bones, each keyed 30 times over 29 seconds, and one mesh skinned to all.
OrvaneTest::FbxScene ChainScene()
{
    OrvaneTest::FbxScene scene;
    OrvaneTest::FbxMesh mesh = OrvaneTest::GridMesh(kBones, 1, "Metal");
    for (int b = 0; b < kBones; ++b)
    {
        OrvaneTest::FbxBone bone{"B" + std::to_string(b), {}, {}};
        // Vertex v passes this test for bones v % 50 and (v + 1) % 50, so it gets two weights of
        // 0.5 that sum to 1. Vertex 0 hangs on bones 0 and 1, vertex 49 on bones 49 and 0.
        for (unsigned v = 0; v < mesh.positions.size(); ++v)
            if (v % kBones == static_cast<unsigned>(b) || (v + 1) % kBones == static_cast<unsigned>(b))
                bone.weights.push_back({v, 0.5f});
        // Element 3 is the one that holds the unit step in the node matrices below, so the offset
        // takes back one unit per link: bone 3 gets -3.
        bone.offset[3] = -static_cast<float>(b);
        mesh.bones.push_back(bone);
    }
    scene.meshes.push_back(mesh);
    // Each bone names the node before it as its parent, and B0 gets -1, which makes it a root. The
    // node, mesh bone and channel names must agree, because the parts are matched by name.
    for (int b = 0; b < kBones; ++b)
        scene.nodes.push_back({"B" + std::to_string(b), b - 1, {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, -1});
    scene.nodes.push_back({"Skin", -1, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0});
    scene.animation = "Chain";
    for (int b = 0; b < kBones; ++b)
    {
        std::vector<OrvaneTest::FbxKey> keys;
        for (int k = 0; k < kKeys; ++k)
        {
            // The angle depends on k + b, so each bone runs one key ahead of its parent: bone 2 at
            // key 3 has a = 0.25. The pair cos a, sin a makes a unit quaternion turning by 2a
            // about z.
            const float a = 0.05f * static_cast<float>(k + b);
            keys.push_back({static_cast<double>(k), {1, 0.1f * std::sin(a), 0}, {std::cos(a), 0, 0, std::sin(a)},
                            {1, 1, 1}});
        }
        scene.channels["B" + std::to_string(b)] = keys;
    }
    return scene;
}

// The model loaded, and 100 animated objects each with a skinned child, seen by a camera.
struct World
{
    // Members are destroyed in reverse order: the factory goes before the engine state, event
    // managers and harness it points to, and the directory goes last.
    OrvaneTest::TempDirectory dir;
    OrvaneTest::ResourceHarness harness{4};
    EventManager systemEvents;
    EventManager transformEvents;
    NotRunning engine;
    GameObjectFactory factory;
    Model* model = nullptr;
    const Mesh* skin = nullptr;
    std::vector<Animation*> animations;
    // Stays false when the constructor returns early. The benchmarks must test it before they use
    // the model, the skin or animations.back(), which is undefined on an empty vector.
    bool ready = false;

    World()
    {
        if (!OrvaneTest::MakeGlCurrent())
            return;
        const auto file = dir.Path() / "Chain.fbx";
        if (!OrvaneTest::WriteFbx(file, ChainScene()))
            return;
        // Written next to the model, under the same stem, before the load. The name Run is the one
        // that PlayAnimation and clips.at ask for later.
        OrvaneTest::WriteBytes(dir.Path() / "Chain.txt", "0-29 Run\n");
        model = harness.Load<Model>(file.string());
        skin = harness.manager.GetResource<Mesh>("Skin");
        // A skin that came through with any other bone count would make the figures meaningless,
        // so it counts as a failed setup.
        if (!model || !skin || skin->GetBoneInfos().size() != kBones)
            return;
        factory.SetSystemEventManager(&systemEvents);
        factory.SetTransformEventManager(&transformEvents);
        factory.SetEngineSystem(&engine);
        factory.MakeFactories();
        factory.SetGraphicsSystem(&harness.graphics);
        // Factory and graphics point at each other, and graphics also needs the scheduler before
        // the first Update posts its tasks.
        harness.graphics.SetGameObjectFactory(&factory);
        harness.graphics.SetScheduler(&harness.scheduler);
        GameObject* eye = factory.CreateGameObject(GFactory::kAnyIndex);
        eye->SetName("Eye");
        eye->AddComponent<Camera>();
        for (int i = 0; i < kInstances; ++i)
        {
            // The root carries the Animation and the child the skinned mesh, so the two must be
            // linked as parent and child.
            GameObject* root = factory.CreateGameObject(GFactory::kAnyIndex);
            root->SetName("Chain");
            GameObject* child = factory.CreateGameObject(GFactory::kAnyIndex);
            child->SetName("Skin");
            root->GetComponent<Transform>()->AddChild(OERef<Transform>(child->GetComponent<Transform>()->GetComponentID()));
            child->AddComponent<MeshRenderer>();
            child->GetComponent<MeshRenderer>()->SetMesh(skin);
            root->AddComponent<Animation>();
            Animation* animation = root->GetComponent<Animation>();
            animation->SetGraphics(&harness.graphics);
            animation->SetAnimationModel(model);
            animation->PlayAnimation("Run", 0, 0, 0, true);
            // Staggers the instances over the first tenth of a second, so they do not all share
            // one pose: instance 50 starts at 0.05. The flat loop starts from the same times.
            animation->Update(0.1f * static_cast<float>(i) / kInstances);
            animations.push_back(animation);
        }
        // Delivers what building the scene queued, so that this cost falls outside the timed
        // loops.
        systemEvents.Update();
        transformEvents.Update();
        ready = true;
    }
    // Runs before any member is destroyed, so the objects are cleared while the graphics and event
    // managers they use still exist.
    ~World() { factory.ClearFactory(); }
};

World& TheWorld()
{
    // Built on the first call and then shared by all the benchmarks, so the setup is paid once,
    // but animation times carry over from one run to the next.
    static World world;
    return world;
}

void BM_AnimationFrameThroughTheRenderer(benchmark::State& state)
{
    World& world = TheWorld();
    if (!world.ready)
        return state.SkipWithError("no GL context or model (run under Xvfb)");
    Graphics& graphics = world.harness.graphics;
    // The world outlives a run, so only the growth of the count belongs to this one. The last
    // animation stands for all: 600 more updates in 600 iterations give 1.
    const unsigned before = world.animations.back()->GetUpdateCount();
    for (auto _ : state)
    {
        graphics.Update(kDt);
        graphics.Render(); // no GL targets: only the wait for the tasks
    }
    // Each frame poses every animation once.
    state.counters["updates/frame"] = static_cast<double>(world.animations.back()->GetUpdateCount() - before) /
                                      static_cast<double>(state.iterations());
    state.counters["meshes"] = kInstances;
    state.counters["bones"] = static_cast<double>(world.skin->GetBoneInfos().size());
}
// Wall time is needed because the work runs on worker threads, which the main thread's CPU time
// would miss. The other two benchmarks use it as well, to be comparable.
BENCHMARK(BM_AnimationFrameThroughTheRenderer)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same updates one after the other on this thread: the work the tasks share out.
void BM_AnimationFrameUpdatesInOneThread(benchmark::State& state)
{
    World& world = TheWorld();
    if (!world.ready)
        return state.SkipWithError("no GL context or model (run under Xvfb)");
    for (auto _ : state)
        for (Animation* animation : world.animations)
            animation->Update(kDt);
    state.counters["meshes"] = kInstances;
}
BENCHMARK(BM_AnimationFrameUpdatesInOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same poses from flat arrays: bones in parent-first order, keys of every bone in one
// array per kind, one palette per instance.
struct FlatSkeleton
{
    std::vector<int> parent;
    std::vector<Mat4x4> local;  // bones without keys
    std::vector<Mat4x4> offset; // per bone, -1 when not skinned
    // The bone's slot in an instance's palette, or -1 if the mesh does not use the bone; its
    // offset is then not read.
    std::vector<int> palette;
    // One half-open range per bone, valid in all three key arrays: with 30 keys each, the third
    // keyed bone has 60 to 90. A bone without keys has begin equal to end.
    std::vector<std::size_t> keyBegin, keyEnd;
    std::vector<VectorKey> positions, scalings;
    std::vector<QuaternionKey> rotations;
    Mat4x4 inverse;
    // Also the distance between two instances' palettes, so every slot must be below it.
    std::size_t skinned = 0;

    // Walks the tree depth first and appends one entry per bone to each per-bone array, which
    // keeps their indices aligned. A parent is stored before its children, so one forward pass can
    // compute the global matrices.
    void Add(const Bone& bone, int parentIndex, const Model& model, const Mesh& mesh)
    {
        const int index = static_cast<int>(parent.size());
        parent.push_back(parentIndex);
        local.push_back(bone.local);
        const auto channel = model.GetChannels().find(bone.name);
        // Must be taken before the keys are appended, as keyEnd is taken after.
        keyBegin.push_back(positions.size());
        if (channel != model.GetChannels().end() && channel->second.HasKeys())
        {
            // The chain's channels have one key of each kind at each time.
            const AnimationChannel& c = channel->second;
            positions.insert(positions.end(), c.positions.begin(), c.positions.end());
            scalings.insert(scalings.end(), c.scalings.begin(), c.scalings.end());
            rotations.insert(rotations.end(), c.rotations.begin(), c.rotations.end());
        }
        keyEnd.push_back(positions.size());
        const auto slot = mesh.GetBoneMap().find(bone.name);
        palette.push_back(slot == mesh.GetBoneMap().end() ? -1 : static_cast<int>(slot->second));
        offset.push_back(slot == mesh.GetBoneMap().end() ? Mat4x4() : mesh.GetBoneInfos()[slot->second].offset);
        skinned += slot != mesh.GetBoneMap().end();
        for (const Bone& child : bone.children)
            Add(child, index, model, mesh);
    }
};

// The pair of keys around t, as the engine searches it.
template <typename Key>
std::size_t Pair(float t, const Key* keys, std::size_t count, float& factor)
{
    // Linear search that stops at the last pair, so i is at most count - 2. It needs count >= 2,
    // since count - 1 wraps at zero. With keys at 0, 1 and 2, t = 1.25 gives i = 1 and factor
    // 0.25. Outside the keys the factor is not clamped and extrapolates.
    std::size_t i = 0;
    while (i + 1 < count - 1 && !(t < keys[i + 1].time))
        ++i;
    const double span = keys[i + 1].time - keys[i].time;
    // Two keys at the same time would divide by zero; the first one is taken instead.
    factor = span == 0.0 ? 0.0f : static_cast<float>((t - keys[i].time) / span);
    return i;
}

void BM_AnimationFramePlainPaletteLoop(benchmark::State& state)
{
    World& world = TheWorld();
    if (!world.ready)
        return state.SkipWithError("no GL context or model (run under Xvfb)");
    FlatSkeleton skeleton;
    skeleton.Add(world.model->GetSkeleton(), -1, *world.model, *world.skin);
    skeleton.inverse = world.model->GetGlobalInverse();
    const std::size_t bones = skeleton.parent.size();
    std::vector<float> times(kInstances);
    for (int i = 0; i < kInstances; ++i)
        times[static_cast<std::size_t>(i)] = 0.1f * static_cast<float>(i) / kInstances;
    std::vector<Mat4x4> global(bones);
    // All palettes lie in one block: with 50 skinned bones, instance 2 starts at matrix 100.
    std::vector<Mat4x4> palettes(static_cast<std::size_t>(kInstances) * skeleton.skinned);
    const float duration = static_cast<float>(world.model->GetAnimation().clips.at("Run").duration);
    for (auto _ : state)
    {
        for (int i = 0; i < kInstances; ++i)
        {
            float& time = times[static_cast<std::size_t>(i)];
            time += kDt;
            // On reaching the end the clip restarts at exactly 0, and the overshoot is dropped.
            if (time >= duration)
                time = 0;
            // Scales the clip time to the unit of the key times, 30 to one: 0.5 becomes 15.
            const float t = std::fmod(time, duration) * 30.0f;
            Mat4x4* palette = &palettes[static_cast<std::size_t>(i) * skeleton.skinned];
            for (std::size_t b = 0; b < bones; ++b)
            {
                Mat4x4 node = skeleton.local[b];
                const std::size_t begin = skeleton.keyBegin[b], count = skeleton.keyEnd[b] - begin;
                // Pair needs two keys; a bone with fewer keeps its local matrix.
                if (count >= 2)
                {
                    float f = 0;
                    // Pair returns an index within the bone's range, so begin is added. The factor
                    // found on the positions also serves scale and rotation, whose keys share the
                    // same times.
                    const std::size_t k = begin + Pair(t, &skeleton.positions[begin], count, f);
                    const Vec3 p = skeleton.positions[k].value + (skeleton.positions[k + 1].value - skeleton.positions[k].value) * f;
                    const Vec3 s = skeleton.scalings[k].value + (skeleton.scalings[k + 1].value - skeleton.scalings[k].value) * f;
                    Quaternion r = Quaternion::Slerp(skeleton.rotations[k].value, skeleton.rotations[k + 1].value, f);
                    // Brings the quaternion back to unit length, so that its matrix is a pure
                    // rotation without scale.
                    const float length = std::sqrt(r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z);
                    r = Quaternion(r.w / length, r.x / length, r.y / length, r.z / length);
                    Mat4x4 translation;
                    translation.Translate(p);
                    Mat4x4 scale;
                    scale.Scale(s);
                    // The rightmost factor acts first: scale, then rotation, then translation.
                    node = translation * r.GetRotatationMatrix() * scale;
                }
                // The parent's entry was already written in this pass. That is why one scratch
                // array can serve all instances in turn.
                global[b] = skeleton.parent[b] < 0 ? node : global[static_cast<std::size_t>(skeleton.parent[b])] * node;
                // Read from the right: the offset takes a vertex into the bone's space, global
                // poses it, and the inverse takes out the model's root transform.
                if (skeleton.palette[b] >= 0)
                    palette[skeleton.palette[b]] = skeleton.inverse * global[b] * skeleton.offset[b];
            }
        }
        // Together these two calls make the compiler treat the palettes as read, so it cannot drop
        // the loop's writes.
        benchmark::DoNotOptimize(palettes.data());
        benchmark::ClobberMemory();
    }
    state.counters["meshes"] = kInstances;
    state.counters["bones"] = static_cast<double>(skeleton.skinned);
}
BENCHMARK(BM_AnimationFramePlainPaletteLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK_MAIN();
