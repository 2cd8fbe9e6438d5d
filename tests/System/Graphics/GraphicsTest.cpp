#include "System/Graphics/Graphics.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace OrvaneEngine;

TEST(GraphicsSettings, AllFourKeysOrAllFourFallBack)
{
    Graphics graphics;
    graphics.DeserializeSystem(
        json{{"Gamma", 2.0}, {"GlobalBloom", false}, {"GlobalShadows", false}, {"GlobalVFX", false}});
    EXPECT_EQ(graphics.GetGamma(), 2.0f);
    EXPECT_FALSE(graphics.GetIfBloomEnabled());
    EXPECT_FALSE(graphics.GetIfShadowsEnabled());
    EXPECT_FALSE(graphics.GetIfVFXEnabled());

    // Each document fails after some keys were read: those are overwritten too.
    const json broken[] = {
        json{{"Gamma", 2.0}, {"GlobalBloom", false}, {"GlobalShadows", false}},
        json{{"Gamma", 2.0}, {"GlobalBloom", false}, {"GlobalShadows", false}, {"GlobalVFX", "no"}},
        json::object(),
    };
    for (const json& document : broken)
    {
        graphics.DeserializeSystem(
            json{{"Gamma", 2.0}, {"GlobalBloom", false}, {"GlobalShadows", false}, {"GlobalVFX", false}});
        graphics.DeserializeSystem(document);
        EXPECT_EQ(graphics.GetGamma(), 1.35f) << document;
        EXPECT_TRUE(graphics.GetIfBloomEnabled()) << document;
        EXPECT_TRUE(graphics.GetIfShadowsEnabled()) << document;
        EXPECT_TRUE(graphics.GetIfVFXEnabled()) << document;
    }
}
