// The camera's own mathematics, parameters, movement and persistence, against glm where
// there is a formula to compare with.
#include "Components/Camera.h"

#include "Components/MeshRenderer.h"
#include "Components/Transform.h"
#include "System/Graphics/Graphics.h"

#include "Support/FactoryFixture.h"
#include "Support/MathSupport.h"
#include "Support/SceneHost.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// GL element order is glm's own.
glm::mat4 Gl(const Mat4x4& m)
{
    return glm::make_mat4(m.m);
}

void ExpectNearMat(const glm::mat4& a, const glm::mat4& b, float tol)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(a[c][r], b[c][r], tol) << "column " << c << " row " << r;
}

// The engine's look-at keeps f x up as its side axis: glm's view mirrored in x.
glm::mat4 MirroredLookAt(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up)
{
    // The scale stands on the left, so it negates x after the view transform, not in the world.
    // For an unturned camera looking along +z with +y up, glm's side axis is z cross y = -x, and
    // the mirror makes it +x.
    return glm::scale(glm::mat4(1), glm::vec3(-1, 1, 1)) * glm::lookAt(eye, target, up);
}

// The owner's world rotation columns and position. The view looks along c2 with c1 up and c0 to
// the side.
struct Axes
{
    Vec3 c0, c1, c2, eye;
};

Axes AxesOf(GameObject* object)
{
    // The result holds copies, so a test that turns the owner afterwards has to call this again.
    const Transform& t = SceneHost::TransformOf(object);
    const Mat3x3 r = t.GetRotationMatrix3();
    return {r.GetCol3(0), r.GetCol3(1), r.GetCol3(2), t.GetWorldPosition()};
}

class CameraMath : public testing::Test
{
protected:
    void SetUp() override
    {
        // FAIL leaves SetUp with a fatal failure, and googletest then skips the test body, so no
        // test runs on a host that did not begin.
        if (!host.Begin())
            FAIL() << "no display";
    }
    SceneHost host;
};
}

TEST_F(CameraMath, ViewAndProjectionAreGlmsWithTheMirror)
{
    Camera* camera = host.CameraAt("Eye", Vec3(1, 2, 3), Vec3(20, 35, 10));
    camera->SetFOV(60);
    camera->SetNearDistance(0.5f);
    camera->SetFarDistance(250);
    const Axes a = AxesOf(camera->GetOwner());

    ExpectNearMat(Gl(camera->GetViewMatrix()), MirroredLookAt(ToGlm(a.eye), ToGlm(a.eye + a.c2), ToGlm(a.c1)), 1e-5f);
    // The view sends the owner's first column to screen +x, the mirror of a right-handed view.
    const glm::vec4 right = Gl(camera->GetViewMatrix()) * glm::vec4(ToGlm(a.eye + a.c0), 1);
    // The point is one unit from the eye along c0, hence x = 1; glm's view without the mirror
    // would give -1.
    EXPECT_NEAR(right.x, 1.0f, 1e-5f);

    EXPECT_FLOAT_EQ(camera->GetAspectRatio(), 800.0f / 600.0f) << "sized to the window when added";
    ExpectNearMat(Gl(camera->GetProjectionMatrix()),
                  glm::perspective(60 * kPi / 180, 800.0f / 600.0f, 0.5f, 250.0f), 1e-5f);
    // Element 15 is 0 in a perspective matrix, where w comes from depth, and 1 in an orthographic
    // one.
    EXPECT_EQ(camera->GetProjectionMatrix().m[15], 0.0f);

    const Mat4x4 ortho = camera->GetOrthogonalProjectionMatrix(Vec2(400, 100));
    // Width 400 gives 2 / 400 = 0.005, so x = 200 lands on the clip edge at 1. Depth is only
    // negated; no near or far distance enters.
    ExpectNearGlm(ortho, glm::mat4(glm::vec4(2 / 400.0f, 0, 0, 0), glm::vec4(0, 2 / 100.0f, 0, 0),
                                   glm::vec4(0, 0, -1, 0), glm::vec4(0, 0, 0, 1)),
                  1e-7f);
}

TEST_F(CameraMath, PreRenderBuildsTheFrustumCornersInOrderAndTheLightSpaceMatrices)
{
    Camera* camera = host.CameraAt("Eye", Vec3(-4, 3, 7), Vec3(-15, 120, 0));
    camera->SetNearDistance(1);
    camera->SetFarDistance(90);
    const Axes a = AxesOf(camera->GetOwner());
    const Vec3 light(3, 8, -2);
    // The light has to be in place before PreRender, which builds the light-space matrices.
    host.graphics->SetShadowLightPosition(light);
    DynamicAabbTree first, second;
    camera->PreRender(host.factory->GetComponentPool<MeshRenderer>(), first, second, Vec2(1280, 720));
    EXPECT_FLOAT_EQ(camera->GetAspectRatio(), 1280.0f / 720.0f);

    // Corners are where the engine's own view and projection send the clip square.
    const glm::mat4 clip = Gl(camera->GetProjectionMatrix()) * Gl(camera->GetViewMatrix());
    // Taken after PreRender, so that the projection already has the 1280 by 720 ratio the corners
    // were built with.
    const glm::mat4 back = glm::inverse(clip);
    const float order[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}; // (+right, +up) first
    for (int i = 0; i < 8; ++i)
    {
        // Corners 0 to 3 are on the near plane and 4 to 7 on the far one: i = 6 takes order[2],
        // the far corner at left and down.
        const float z = i < 4 ? -1.0f : 1.0f;
        glm::vec4 p = back * glm::vec4(order[i % 4][0], order[i % 4][1], z, 1);
        p /= p.w;
        // The far corners are ninety times as distant as the near ones, so rounding errors grow
        // with them.
        const float tol = i < 4 ? 1e-4f : 5e-3f;
        ExpectNear(camera->GetFrustumCorners()[i], Vec3(p.x, p.y, p.z), tol);
    }
    // Corner 0 is up and along the first column.
    const Vec3 c0 = camera->GetFrustumCorners()[0] - (a.eye + a.c2 * 1.0f);
    // The product of two Vec3 is their dot product, so these two lines check only the sign along
    // each axis.
    EXPECT_GT(c0 * a.c0, 0.0f);
    EXPECT_GT(c0 * a.c1, 0.0f);

    // Each cascade looks along the light from an eye moved a quarter of its split on.
    const glm::vec3 l = glm::normalize(ToGlm(light));
    glm::vec3 eye = ToGlm(a.eye);
    const float splits[3] = {20, 60, 100};
    for (unsigned i = 0; i < 3; ++i)
    {
        const float s = splits[i];
        // The box is 2s wide and high, and its far distance grows with the cascade: 20, 40, 60.
        // The target eye - l makes it look the way the light shines, from the light's position
        // towards the origin.
        const glm::mat4 expected = glm::ortho(-s, s, -s, s, -20.0f, 20.0f * static_cast<float>(i + 1)) *
                                   MirroredLookAt(eye, eye - l, glm::vec3(0, 1, 0));
        ExpectNearMat(Gl(camera->GetLightspaceMatrix(i)), expected, 1e-5f);
        // The step comes after the comparison, so the first cascade stands at the camera itself,
        // the second 20 / 4 = 5 units along c2 and the third 5 + 60 / 4 = 20.
        eye += glm::normalize(ToGlm(a.c2)) * (s * 0.25f);
    }
}

TEST_F(CameraMath, ScreenAndWorldConvertAtAndOffTheCentre)
{
    Camera* camera = host.CameraAt("Eye", Vec3(5, -1, 2), Vec3(10, -40, 5));
    const Axes a = AxesOf(camera->GetOwner());
    const Vec2 lo(0, 0), hi(800, 600);
    // Half the view height per unit of depth, about 0.414. The test sets no view angle, so it
    // relies on a new camera having 45 degrees.
    const float t = std::tan(45 * 0.5f * kPi / 180);

    const Vec2 centre = camera->WorldPosToScreen(a.eye + a.c2 * 10, lo, hi);
    EXPECT_NEAR(centre.x, 400, 1e-3f);
    EXPECT_NEAR(centre.y, 300, 1e-3f);
    ExpectNear(camera->ScreenToWorldPos(Vec2(400, 300), 10, lo, hi), a.eye + a.c2 * 10);
    // The corners in either order give the same rectangle.
    ExpectNear(camera->ScreenToWorldPos(Vec2(400, 300), 10, hi, lo), a.eye + a.c2 * 10);

    // Off the centre: the projection's own answer, and the formula's back.
    const Vec3 world = a.eye + a.c2 * 12 + a.c0 * 2 + a.c1 * -1.5f;
    glm::vec4 clip = Gl(camera->GetProjectionMatrix()) * Gl(camera->GetViewMatrix()) * glm::vec4(ToGlm(world), 1);
    clip /= clip.w;
    const Vec2 screen = camera->WorldPosToScreen(world, lo, hi);
    // Clip -1 to 1 becomes 0 to 800: 0 lands on 400 and 0.5 on 600.
    EXPECT_NEAR(screen.x, (clip.x * 0.5f + 0.5f) * 800, 1e-2f);
    EXPECT_NEAR(screen.y, (clip.y * 0.5f + 0.5f) * 600, 1e-2f);
    EXPECT_GT(screen.x, 400.0f) << "the first column is screen right";
    // Corners passed high to low flip the mapping.
    const Vec2 flipped = camera->WorldPosToScreen(world, hi, lo);
    EXPECT_NEAR(flipped.x, 800 - screen.x, 1e-2f);

    // Screen right goes against the first column here: the rectangle's own ratio, not the
    // aspect field, scales x.
    const Vec3 back = camera->ScreenToWorldPos(Vec2(600, 450), 10, lo, hi);
    // (600, 450) is half way from the centre to the edge on both axes. At depth 10 that is 0.5 *
    // 0.414 * 10, about 2.07 up, and 2.07 * 800 / 600, about 2.76 sideways.
    ExpectNear(back, a.eye + a.c2 * 10 - a.c0 * (0.5f * t * 10 * 800 / 600) + a.c1 * (0.5f * t * 10), 1e-3f);
    // Equal x corners take the renderer's render context.
    host.graphics->UpdateRenderContext(Vec2(0, 0), Vec2(400, 400));
    // Both corners have x = 7, so the 400 by 400 context is used: 300 is half way from the centre
    // to the edge, 200 is the middle of y, and the square ratio leaves 2.07 sideways.
    const Vec3 context = camera->ScreenToWorldPos(Vec2(300, 200), 10, Vec2(7, 0), Vec2(7, 50));
    ExpectNear(context, a.eye + a.c2 * 10 - a.c0 * (0.5f * t * 10), 1e-3f);
}

TEST_F(CameraMath, ParametersKeepTheirEdges)
{
    Camera* camera = host.CameraAt("Eye", Vec3(0, 0, 0));
    // Fresh buffers take the viewport size as pixels; resizes take every buffer along.
    GameObject* bare = host.Object("Bare", Vec3(0, 0, 0));
    Camera* fresh = host.Add<Camera>(bare);
    host.graphics->SetResolution(Vec2(1280, 720));
    EXPECT_EQ(fresh->GetMainBufferSize().x, 1280.0f);
    EXPECT_FLOAT_EQ(fresh->GetAspectRatio(), 1.7777778f);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(fresh->GetShadowMap(i).GetSize().x, 1280.0f) << "shadow map " << i;
    EXPECT_EQ(fresh->GetGBuffer().GetSize().y, 720.0f);
    // Constructed directly and not added to an object, it never takes the window's size, so the
    // ratio is 1 and not 4 / 3.
    Camera unsized;
    EXPECT_FLOAT_EQ(unsized.GetAspectRatio(), 1.0f);

    int viewport[4];
    camera->SetViewport(Vec2(0.5f, 0.25f), Vec2(2.75f, 1.5f));
    // One size component at or below zero rejects the call: taken, this one would leave a size of
    // 0 by 5 instead of the 2 by 1 cut from 2.75 and 1.5.
    camera->SetViewport(Vec2(0, 0), Vec2(0, 5));
    camera->SetViewport(Vec2(0, 0), Vec2(3, -1));
    camera->GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 0, 2, 1})) << "truncated; bad sizes ignored";

    EXPECT_EQ(camera->GetCameraMask(), 1u);
    camera->ToggleCameraMask(1);
    EXPECT_EQ(camera->GetCameraMask(), 1u) << "bits are only added";
    // 1 | 6 = 7. An exclusive or would have cleared bit 0 in the call before and given 6 here.
    camera->ToggleCameraMask(6);
    EXPECT_EQ(camera->GetCameraMask(), 7u);

    camera->LookUp(120);
    EXPECT_EQ(camera->GetPitch(), 90.0f);
    // The clamped pitch is what is stored: 90 - 200 = -110 stops at -90, while a stored 120 would
    // give 120 - 200 = -80.
    camera->LookDown(200);
    EXPECT_EQ(camera->GetPitch(), -90.0f);
    camera->LookRight(30);
    camera->LookLeft(45);
    EXPECT_EQ(camera->GetYaw(), -15.0f);

    Camera* later = host.CameraAt("Later", Vec3(0, 0, 0));
    later->SetRenderOrder(1);
    camera->SetRenderOrder(0);
    EXPECT_TRUE(*camera < *later);
    EXPECT_FALSE(*later < *camera);
    // The comparison checks the state of its left operand only, so swapping the operands can
    // change more than the order.
    camera->SetIfEnabled(false);
    EXPECT_FALSE(*camera < *later) << "only while alive, enabled and on an enabled owner";
    camera->SetIfEnabled(true);
    camera->GetOwner()->SetIfEnabled(false);
    EXPECT_FALSE(*camera < *later);
    camera->GetOwner()->SetIfEnabled(true);
    later->SetIfEnabled(false);
    EXPECT_TRUE(*camera < *later) << "the other camera's state is not read";

    EXPECT_EQ(Camera::BlurPasses(10), 10);
    // An odd amount loses one pass, so 1 leaves nothing to run.
    EXPECT_EQ(Camera::BlurPasses(5), 4);
    EXPECT_EQ(Camera::BlurPasses(1), 0);
    EXPECT_EQ(Camera::BlurPasses(0), 0);
}

TEST_F(CameraMath, MovesFollowTheAxesConvention)
{
    Camera* camera = host.CameraAt("Eye", Vec3(1, 1, 1));
    GameObject* owner = camera->GetOwner();
    Transform& t = SceneHost::TransformOf(owner);
    // Cleared first, so that the true value read below can only come from the move.
    owner->SetTransformEdit(false);
    // Moves run against the columns: forward subtracts c2 and right subtracts c0, so z falls from
    // 1 to 0 here.
    camera->MoveForward(1);
    ExpectNear(t.GetLocalPosition(), Vec3(1, 1, 0));
    ExpectNear(t.GetWorldPosition(), Vec3(1, 1, 0));
    EXPECT_TRUE(owner->GetTransformEdit());
    EXPECT_TRUE(t.GetIfDirty());
    camera->MoveRight(1);
    ExpectNear(t.GetLocalPosition(), Vec3(0, 1, 0));
    // From (0, 1, 0): y goes 1 + 2 - 0.5 = 2.5, backward adds 3 to z and left adds 1 to x.
    camera->MoveUp(2);
    camera->MoveDown(0.5f);
    camera->MoveBackward(3);
    camera->MoveLeft(1);
    ExpectNear(t.GetLocalPosition(), Vec3(1, 2.5f, 3));

    // Turned, the moves go along the turned columns.
    SceneHost::Place(owner, Vec3(0, 0, 0), Vec3(0, 90, 0), Vec3(1, 1, 1));
    const Axes a = AxesOf(owner);
    camera->MoveForward(2);
    camera->MoveRight(1);
    ExpectNear(t.GetLocalPosition(), a.c2 * -2 - a.c0);
}

TEST_F(CameraMath, PersistenceRoundTripsAndFallsBackGroupByGroup)
{
    Camera* camera = host.CameraAt("Eye", Vec3(0, 0, 0));
    camera->SetFOV(70);
    camera->SetNearDistance(0.25f);
    camera->SetFarDistance(500);
    camera->SetViewport(Vec2(0.25f, 0), Vec2(2, 1));
    camera->SetRenderOrder(-3);
    camera->ToggleCameraMask(8);
    camera->SetBloomEnabled(true);
    camera->SetifFrustumCull(false);
    // 7 differs from the default of 10, so the fallback below cannot be mistaken for a value kept
    // from the earlier load.
    camera->SetBlurAmount(7);
    const json saved = camera->Serialize();
    EXPECT_EQ(saved.size(), 11u);
    EXPECT_EQ(saved["CamMask"], 9);
    EXPECT_EQ(saved["CamVPPos"]["x"], 0.25f);

    Camera* copy = host.CameraAt("Copy", Vec3(0, 0, 0));
    copy->Deserialize(saved);
    EXPECT_EQ(copy->Serialize(), saved);

    json partial = saved;
    // The copy already holds false and 7 from the full record; a missing key must bring back the
    // default, not keep those.
    partial.erase("Cull");
    partial.erase("mBlurAmount");
    copy->Deserialize(partial);
    EXPECT_TRUE(copy->GetIfFrustumCull());
    EXPECT_EQ(copy->GetBlurAmount(), 10);
    EXPECT_TRUE(copy->GetBloomEnabled());
    // The saved bloom value of true is still in the record, yet it is dropped because its partner
    // is missing.
    partial.erase("Blur");
    copy->Deserialize(partial);
    EXPECT_FALSE(copy->GetBloomEnabled()) << "bloom and blur are one group";
    EXPECT_FALSE(copy->GetBlur());
    partial["mBlurAmount"] = "many";
    copy->Deserialize(partial);
    EXPECT_EQ(copy->GetBlurAmount(), 10);

    // A required key ends the read with the document's error; the keys before it stay.
    json broken = saved;
    broken.erase("CamFar");
    // The copy still has 70, so finding 33 after the error shows that the angle was stored before
    // the read reached CamFar, and that nothing is rolled back.
    broken["CamFOV"] = 33;
    try
    {
        copy->Deserialize(broken);
        ADD_FAILURE() << "no error";
    }
    catch (const json::out_of_range& e)
    {
        // 403 is the id nlohmann's library gives to a key that is not found.
        EXPECT_EQ(e.id, 403);
        EXPECT_NE(std::string(e.what()).find("key 'CamFar' not found"), std::string::npos);
    }
    EXPECT_EQ(copy->GetFOV(), 33.0f);
    broken["CamFar"] = "far";
    EXPECT_THROW(copy->Deserialize(broken), json::type_error);
}

// Through the level loader, without a rendering context: a camera entry whose required key
// is missing or cannot be held costs one line naming the file, the entry and the key, and
// the level loads on with the camera in place.
TEST(CameraLoading, ARequiredKeyThatCannotBeReadCostsTheLoaderOneLine)
{
    // A renderer left by another test would change what is tested, so the test stops here if there
    // is one.
    ASSERT_EQ(Graphics::GetRenderer(), nullptr);
    json section;
    {
        // The section outlives this world, so each case below starts from the same good level.
        World w;
        w.Make("Eye")->AddComponent<Camera>();
        section = json::parse(w.Saved());
        w.factory.ClearFactory();
    }
    struct Case
    {
        const char* key;
        json value; // null: the key is left out
        const char* fault;
    };
    // 3000000000 is past 2147483647, the top of a 32-bit signed integer; -1 has no place in an
    // unsigned mask; 1e300 fits a double but not a float, which ends near 3.4e38.
    const Case cases[] = {
        {"CamFar", json(), "key 'CamFar' not found"},
        {"CamFOV", "wide", "\"CamFOV\": type must be number"},
        {"CamRenderOrder", 3000000000LL, "\"CamRenderOrder\": 3000000000 is out of the range"},
        {"CamMask", -1, "\"CamMask\": -1 is out of the range"},
        {"CamNear", 1e300, "\"CamNear\": 1e+300 is out of the range of a float"},
        {"CamVPSize", json{{"x", 1}}, "\"CamVPSize\": key 'y' not found"},
    };
    for (const Case& c : cases)
    {
        // A copy for each case, so that one case's damage does not reach the next; entry refers
        // into it, so the edits reach the loader.
        json broken = section;
        json& entry = broken["Factory"]["Camera"]["Data_1"];
        if (c.value.is_null())
            entry.erase(c.key);
        else
            entry[c.key] = c.value;
        World w;
        testing::internal::CaptureStdout();
        w.factory.Deserialize(broken, "Levels\\cams.lvl");
        const std::string out = testing::internal::GetCapturedStdout();
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(out.rfind("Here got problem: Levels\\cams.lvl: Factory.Camera.Data_1 of object 0: ", 0), 0u) << out;
        EXPECT_NE(out.find(c.fault), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        GameObject* eye = w.factory.GetGameObjectByName("Eye");
        ASSERT_NE(eye, nullptr) << c.key;
        EXPECT_NE(eye->GetComponent<Camera>(), nullptr) << c.key;
        w.factory.ClearFactory();
    }
}

TEST(CameraFaults, ALightSpaceMatrixPastTheThirdIsABrokenInvariant)
{
    Camera camera;
    EXPECT_EQ(camera.GetLightspaceMatrix(2).m[0], 1.0f);
    // The call runs in a child process whose error output is matched, so the abort does not end
    // the test program.
    EXPECT_DEATH(camera.GetLightspaceMatrix(3), "cascade 3");
}

TEST(CameraFaults, ARenderOrderWithoutARendererIsOnlyStored)
{
    ASSERT_EQ(Graphics::GetRenderer(), nullptr);
    Camera camera;
    camera.SetRenderOrder(4);
    EXPECT_EQ(camera.GetRenderOrder(), 4);
    // Without a rendering context nothing is made, and nothing is touched.
    camera.SetupFrameBuffers();
    // OpenGL never hands out 0 as a framebuffer name, so 0 means that none was made.
    EXPECT_EQ(camera.GetMainBuffer().GetFramebuffer(), 0u);
    EXPECT_EQ(camera.GetMainBufferSize().x, 1.0f);
}
