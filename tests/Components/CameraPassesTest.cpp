// The camera's post effects and viewport, read from its own picture (main buffer image 0).
#include "Components/Camera.h"

#include "Components/MeshRenderer.h"
#include "System/Graphics/Material.h"

#include "Support/GlContext.h"
#include "Support/SceneHost.h"
#include "Support/SceneMeshes.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Draws one glowing box through a camera and compares the raw bytes of the camera's colour image
// before and after a setting changes. Spot builds the scene and supplies the camera that Picture
// draws and reads back. The fixture owns the material, because the renderer is given only a raw
// pointer to it.
class CameraPasses : public BuildKindScene
{
protected:
    // A glowing spot in front of the named camera, at a small render size.
    Camera* Spot(const std::string& cameraName)
    {
        host.graphics->SetResolution(Vec2(160, 120));
        host.graphics->SetEditorCamViewport(Vec2(0, 0), Vec2(160, 120));
        Camera* camera = host.CameraAt(cameraName, Vec3(0, 0, 0));
        material = std::make_unique<Material>("Glow.mat", host.graphics);
        material->SetDiffuse(static_cast<const Texture*>(nullptr));
        // Red must be above zero, because Lit judges a pixel by its first byte alone.
        material->SetEmissiveColour(Vec3(0.5f, 0.4f, 0.3f));
        MeshRenderer* renderer = host.Add<MeshRenderer>(host.Object("Spot", Vec3(0, 0, 10)));
        renderer->SetMesh(meshes.Box("Spot", Vec3(0.5f, 0.5f, 0.5f)));
        renderer->SetMaterial(0u, material.get());
        return camera;
    }
    std::vector<unsigned char> Picture(const Camera& camera)
    {
        // Queued events go out first and the read comes last, so the bytes belong to this frame.
        host.engine->GetSystemEventManager().Update();
        host.graphics->EditorUpdate(0);
        host.graphics->ClearBackground();
        host.graphics->Render();
        return ReadPixels(GL_TEXTURE_2D, camera.GetColourBuffer(0), GL_TEXTURE_2D, 0);
    }
    static int Lit(const std::vector<unsigned char>& picture)
    {
        int lit = 0;
        for (std::size_t i = 0; i < picture.size(); i += 4)
            lit += picture[i] != 0;
        return lit;
    }

    SceneMeshes meshes;
    std::unique_ptr<Material> material;
};
}

TEST_P(CameraPasses, BlurRunsEvenPassCountsAndTakesPrecedenceOverBloom)
{
    Camera* camera = Spot("Eye");
    const std::vector<unsigned char> plain = Picture(*camera);
    // Without this check two black pictures would pass the equality tests below.
    ASSERT_GT(Lit(plain), 0);

    camera->SetBlur(true);
    camera->SetBlurAmount(1);
    EXPECT_EQ(Picture(*camera), plain) << "an amount of 1 runs no pass";
    camera->SetBlurAmount(0);
    EXPECT_EQ(Picture(*camera), plain);
    // An odd amount is rounded down to even, so 3 and 2 must give identical bytes.
    camera->SetBlurAmount(3);
    const std::vector<unsigned char> two = Picture(*camera);
    EXPECT_NE(two, plain) << "3 runs 2 passes";
    camera->SetBlurAmount(2);
    EXPECT_EQ(Picture(*camera), two);

    camera->SetBloomEnabled(true);
    EXPECT_EQ(Picture(*camera), two) << "with both on only the blur runs";
    // Bloom is still on, so a change here shows that the blur held it back, not that it has no
    // effect on this scene.
    camera->SetBlur(false);
    EXPECT_NE(Picture(*camera), plain) << "bloom alone";
}

TEST_P(CameraPasses, TheLibrarysEditorCameraNeverBlooms)
{
    Camera* camera = Spot("_EDITORCAMERA");
    const std::vector<unsigned char> plain = Picture(*camera);
    ASSERT_GT(Lit(plain), 0);
    camera->SetBloomEnabled(true);
    const std::vector<unsigned char> bloomed = Picture(*camera);
    if (Game())
        EXPECT_NE(bloomed, plain) << "the game program has no editor camera";
    else
        EXPECT_EQ(bloomed, plain);
}

TEST_P(CameraPasses, ViewportFactorsAreTruncatedBeforeTheProduct)
{
    Camera* camera = Spot("Eye");
    // Cut to an integer first, 0.5 * 160 becomes 0 * 160 = 0 pixels; with the product first it
    // would be 80.
    camera->SetViewport(Vec2(0, 0), Vec2(0.5f, 0.5f));
    EXPECT_EQ(Lit(Picture(*camera)), 0) << "a factor of 0.5 counts as 0: nothing is drawn";
    camera->SetViewport(Vec2(0, 0), Vec2(1.9f, 1.9f));
    EXPECT_GT(Lit(Picture(*camera)), 0) << "1.9 counts as 1";
}

INSTANTIATE_TEST_SUITE_P(Builds, CameraPasses, testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         BuildKindName);
