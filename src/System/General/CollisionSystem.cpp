#include "System/General/CollisionSystem.h"

#include "Core/SettingsEntry.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace OrvaneEngine
{
CollisionSystem::CollisionSystem()
{
    ResetLayers();
}

void CollisionSystem::ResetLayers()
{
    m_layerCount = 1;
    m_names[0] = "Default";
    m_masks[0] = 0xFFFFFFFF;
}

void CollisionSystem::Update(float /*dt*/)
{
}

void CollisionSystem::ParallelUpdate()
{
    SetDone(true);
}

void CollisionSystem::SetNumberOfLayers(unsigned count)
{
    if (count == 0 || count > kMaxLayers)
        throw std::out_of_range("layer count must be 1 to 32");
    m_layerCount = count;
}

void CollisionSystem::SerializeSystem(json& document) const
{
    document["NumberOfLayers"] = m_layerCount;
    for (unsigned i = 0; i < m_layerCount; ++i)
    {
        document["Layer" + std::to_string(i)] = m_masks[i];
        document["LayerName" + std::to_string(i)] = m_names[i];
    }
}

void CollisionSystem::DeserializeSystem(json const& document)
{
    using SettingsEntry::Quoted;
    using SettingsEntry::Shown;
    // The layers are one entry: a table with a hole in it would mean other collisions.
    ResetLayers();
    const auto count = document.find("NumberOfLayers");
    if (count == document.end())
        return;
    const std::optional<unsigned> layers = SettingsEntry::Unsigned(*count);
    if (!layers || *layers == 0 || *layers > kMaxLayers)
    {
        SettingsEntry::Drop("the collision layers", Quoted("NumberOfLayers") + " " + Shown(*count) + " is not 1 to 32");
        return;
    }
    std::array<unsigned, kMaxLayers> masks{};
    std::array<std::string, kMaxLayers> names;
    for (unsigned i = 0; i < *layers; ++i)
    {
        const std::string maskKey = "Layer" + std::to_string(i);
        const std::string nameKey = "LayerName" + std::to_string(i);
        const auto mask = document.find(maskKey);
        const auto name = document.find(nameKey);
        const std::optional<unsigned> bits = mask == document.end() ? std::nullopt : SettingsEntry::Unsigned(*mask);
        if (!bits || name == document.end() || !name->is_string())
        {
            const bool maskBad = !bits;
            SettingsEntry::Drop("the collision layers",
                                Quoted(maskBad ? maskKey : nameKey) + (maskBad ? " is not a layer mask" : " is not a name"));
            return;
        }
        masks[i] = *bits;
        names[i] = name->get<std::string>();
    }
    m_layerCount = *layers;
    m_masks = masks;
    m_names = names;
}
}
