#pragma once

#include "Core/BuildKind.h"
#include "System/Graphics/Model.h"

#include "Support/ResourceFixtures.h"
#include "Support/TempDirectory.h"
#include "System/Graphics/ModelTestSupport.h"

#include <memory>
#include <string>

namespace OrvaneTest
{
// The skinned test model with three clips: "Walk" (frames 0-40), "Idle" (10-30) and
// "Still" (5-5, no length).
inline const char* kClipLines = "0-40 Walk\n10-30 Idle\n5-5 Still\n";

inline std::filesystem::path WriteClipModel(const std::filesystem::path& folder, const std::string& stem = "Knight")
{
    const auto file = folder / (stem + ".fbx");
    if (!WriteFbx(file, SkinnedScene()))
        return {};
    WriteBytes(folder / (stem + ".txt"), kClipLines);
    if (OrvaneEngine::IsGameBuild() && !WriteGameModel(file))
        return {};
    return file;
}

// Read on this thread without a resource manager: skeleton, keys and clips, no meshes.
inline std::unique_ptr<OrvaneEngine::Model> LoadClipModel(const std::filesystem::path& folder)
{
    const auto file = WriteClipModel(folder);
    if (file.empty())
        return nullptr;
    auto model = std::make_unique<OrvaneEngine::Model>();
    model->Load(file.string());
    return model->GetAnimation().clips.size() == 3 ? std::move(model) : nullptr;
}
}
