#pragma once

#include "Components/Mesh.h"
#include "System/Graphics/Model.h"

#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

namespace OrvaneTest
{
// A skinned, animated model: a hip and knee skeleton, a body mesh weighted to both, a
// collision mesh below the body and a "UBX" node whose mesh is left out.
inline FbxScene SkinnedScene()
{
    FbxScene scene;
    scene.meshes.push_back(GridMesh(2, 1, "Brick_Red"));
    scene.meshes[0].bones.push_back({"Hip", {{0, 1.0f}, {1, 0.5f}, {2, 0.25f}}, {}});
    scene.meshes[0].bones.push_back({"Knee", {{1, 0.5f}, {2, 0.75f}, {3, 1.0f}}, {}});
    scene.meshes.push_back(GridMesh(1, 1, "Metal"));
    scene.meshes.push_back(GridMesh(1, 1, "Stone_Grey"));
    scene.nodes.push_back({"Hip", -1, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}, -1});
    scene.nodes.push_back({"Knee", 0, {1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1, 0, 0, 0, 0, 1}, -1});
    scene.nodes.push_back({"Body", -1, {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0});
    scene.nodes.push_back({"FloorCol", 2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 7, 0, 0, 0, 1}, 1});
    scene.nodes.push_back({"Wall_UBX_01", -1, {}, 2});
    scene.animation = "Run";
    scene.channels["Knee"] = {{0.0, {0, 4, 0}, {1, 0, 0, 0}, {1, 1, 1}},
                              {2.0, {0, 6, 0}, {0.70710678f, 0.70710678f, 0, 0}, {2, 2, 2}}};
    scene.channels["Hip"] = {{0.0, {1, 2, 3}, {1, 0, 0, 0}, {1, 1, 1}}, {2.0, {1, 2, 5}, {1, 0, 0, 0}, {1, 1, 1}}};
    return scene;
}

// Imports on this thread, leaving the meshes in the loaded queue, unfinished.
inline void LoadUnfinished(ResourceHarness& harness, OrvaneEngine::Model& model, const std::string& path)
{
    harness.syncOnEvent = false;
    model.SetResourceManagerPtr(&harness.manager);
    model.Load(path);
}

inline std::vector<float> Floats(const OrvaneEngine::Mat4x4& m)
{
    return std::vector<float>(m.m, m.m + 16);
}

// Bone matrices as comparable rows of floats.
inline std::vector<std::vector<float>> Flat(const std::vector<OrvaneEngine::Mat4x4>& matrices)
{
    std::vector<std::vector<float>> out;
    for (const OrvaneEngine::Mat4x4& m : matrices)
        out.push_back(Floats(m));
    return out;
}
}
