#pragma once

#include "Components/MeshRenderer.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"

#include "Support/FramePicture.h"
#include "Support/GlContext.h"
#include "Support/SceneHost.h"
#include "Support/SceneMeshes.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace OrvaneTest
{
constexpr int kPictureWidth = 800, kPictureHeight = 600;
// The game program frames its 16:9 picture in the 4:3 window.
constexpr int kLetterboxBar = 75;
constexpr int kPixelTolerance = 3;

struct Rgb
{
    int r, g, b;
};

inline int Byte(float v)
{
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The present pass's gamma.
inline Rgb Presented(const OrvaneEngine::Vec3& c, float gamma = 2.2f)
{
    auto g = [gamma](float v) { return Byte(std::pow(std::clamp(v, 0.0f, 1.0f), 1.0f / gamma)); };
    return {g(c.x), g(c.y), g(c.z)};
}

// Whole frames of a real engine read as pixels, in one deliverable: the library's picture
// from the scene texture, the game program's from the back buffer before the swap. Scenes
// are glowing meshes made in code.
class ScenePixels : public BuildKindScene
{
protected:
    OrvaneEngine::Material* Glow(const OrvaneEngine::Vec3& emissive,
                                 const OrvaneEngine::Vec3& diffuse = OrvaneEngine::Vec3(0, 0, 0))
    {
        materials.push_back(std::make_unique<OrvaneEngine::Material>("Glow.mat", host.graphics));
        OrvaneEngine::Material* m = materials.back().get();
        m->SetDiffuse(static_cast<const OrvaneEngine::Texture*>(nullptr));
        m->SetEmissiveColour(emissive);
        m->SetDiffuseColour(diffuse);
        m->SetShine(0);
        return m;
    }
    OrvaneEngine::MeshRenderer* Renderer(const OrvaneEngine::Mesh* mesh, const OrvaneEngine::Material* material,
                                         const OrvaneEngine::Vec3& position, unsigned layer = 1)
    {
        OrvaneEngine::GameObject* object = host.Object("Thing", position);
        object->SetLayerID(layer);
        OrvaneEngine::MeshRenderer* renderer = host.Add<OrvaneEngine::MeshRenderer>(object);
        renderer->SetMesh(mesh);
        renderer->SetMaterial(0u, material);
        return renderer;
    }

    // One frame as the editor loop draws it (the game program's frame draws the same way);
    // it leaves no GL error behind.
    void Frame()
    {
        m_pixels = DrawFramePicture(host, Game(), kPictureWidth, kPictureHeight);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "after the frame";
    }
    // The pixel of the window or texture, rows from the bottom.
    Rgb At(int x, int y) const
    {
        const std::size_t i = static_cast<std::size_t>((y * kPictureWidth + x) * 4);
        return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2]};
    }
    // The pixel at a place of the camera's picture, u and v from 0 to 1 (v up, u along the
    // view's x): the game program flips and frames it.
    Rgb Scene(float u, float v) const
    {
        if (Game())
            return At(static_cast<int>((1 - u) * kPictureWidth),
                      kLetterboxBar + static_cast<int>(v * (kPictureHeight - 2 * kLetterboxBar)));
        return At(static_cast<int>(u * kPictureWidth), static_cast<int>(v * kPictureHeight));
    }
    static void ExpectRgb(const Rgb& actual, const Rgb& expected, const char* what)
    {
        EXPECT_NEAR(actual.r, expected.r, kPixelTolerance) << what;
        EXPECT_NEAR(actual.g, expected.g, kPixelTolerance) << what;
        EXPECT_NEAR(actual.b, expected.b, kPixelTolerance) << what;
    }

    SceneMeshes meshes;
    std::vector<std::unique_ptr<OrvaneEngine::Material>> materials;
    std::vector<unsigned char> m_pixels;
};
}
