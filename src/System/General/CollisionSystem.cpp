#include "System/General/CollisionSystem.h"

#include <nlohmann/json.hpp>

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
    try
    {
        SetNumberOfLayers(document.at("NumberOfLayers").get<unsigned>());
        for (unsigned i = 0; i < m_layerCount; ++i)
        {
            m_masks[i] = document.at("Layer" + std::to_string(i)).get<unsigned>();
            m_names[i] = document.at("LayerName" + std::to_string(i)).get<std::string>();
        }
    }
    catch (const std::exception&)
    {
        // What was read before the error stays in the other slots.
        ResetLayers();
    }
}
}
