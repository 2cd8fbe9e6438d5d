// Cameras, the renderer's camera order and mesh renderers from scripts, over a played engine
// in both deliverables: what a script sets is what the camera and the renderer hold.
#include "Support/GraphicsInternals.h"
#include "Support/PlayedEngineFixture.h"
#include "Support/ResourceFixtures.h"

#include "Components/Camera.h"
#include "Components/Decal.h"
#include "Components/GUIObject.h"
#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "Components/TextRenderer.h"
#include "Components/Transform.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/Texture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::LuaRef;

namespace
{
// Runs its tests over an engine that plays frames, once for each build kind listed at the end of
// the file. Tests set things up through the engine or a script, let host.Ticks play frames where
// the engine has to act, and compare what scripts see with what C++ sees.
class ScriptRendering : public PlayedEngineFixture
{
protected:
    // A game object with a camera, named in the Lua state by its name.
    Camera& AddCamera(const std::string& name)
    {
        // AddCamera("eye") lets a chunk write eye:GetCamera(). The object comes from the engine's
        // factory, and the returned reference is to its component, so it must not be used once the
        // object is destroyed.
        GameObject* object = host.engine->GetGameObjectFactory().CreateGameObject(GFactory::kAnyIndex);
        object->SetName(name);
        object->AddComponent<Camera>();
        LuaRef::GlobalTable(L).Set(name.c_str(), object);
        return *object->GetComponent<Camera>();
    }

    // The renderer's camera list in drawing order, as names, left to the cameras named here.
    std::string DrawOrder(const std::vector<const Camera*>& cameras)
    {
        // The outer loop follows the renderer's list, so the names come out in drawing order
        // whatever the order of the argument. Ids that match no given camera are skipped, which
        // keeps other cameras of the engine out of the result, as in "first second third".
        std::string order;
        for (unsigned id : Internals::Cameras(*host.engine->GetGraphics()))
            for (const Camera* camera : cameras)
                if (camera->GetComponentID() == id)
                    order += (order.empty() ? "" : " ") + camera->GetOwner()->GetName();
        return order;
    }

    // The render order stored as a loaded level stores it: the renderer's list is not sorted.
    static void LoadRenderOrder(Camera& camera, int order)
    {
        // The camera's own record is taken and one field replaced, so its other settings go back
        // as they were.
        json record = camera.Serialize();
        record["CamRenderOrder"] = order;
        camera.Deserialize(record);
    }
};

// Vectors are compared part by part because a conversion through matrices picks up rounding; the
// text names the point that failed.
void ExpectNear(const Vec3& got, const Vec3& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

// Looser than for world positions: screen coordinates here run into the hundreds, where the same
// relative rounding makes a larger difference.
void ExpectNear(const Vec2& got, const Vec2& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-2f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-2f) << what;
}

// Each setter reaches the camera, and its getter reads it back.
TEST_P(ScriptRendering, CameraSettersReadBack)
{
    Camera& camera = AddCamera("eye");
    // GetRenderOrder is also checked with math.type, since 3 == 3.0 holds in Lua. The blur amount
    // is checked from C++ below.
    EXPECT_EQ(Run(R"(
        local c = eye:GetCamera()
        c:SetFOV(60) c:SetNear(0.5) c:SetFar(250) c:SetBlur(true) c:SetBlurAmount(4) c:SetRenderOrder(3)
        assert(c:FOV() == 60 and c:Near() == 0.5 and c:Far() == 250)
        assert(c:GetBlur() == true and c:GetRenderOrder() == 3 and math.type(c:GetRenderOrder()) == 'integer')
    )"),
              "");
    EXPECT_FLOAT_EQ(camera.GetFOV(), 60);
    EXPECT_FLOAT_EQ(camera.GetNearDistance(), 0.5f);
    EXPECT_FLOAT_EQ(camera.GetFarDistance(), 250);
    EXPECT_TRUE(camera.GetBlur());
    EXPECT_EQ(camera.GetBlurAmount(), 4);
    EXPECT_EQ(camera.GetRenderOrder(), 3);
    EXPECT_EQ(Run("eye:GetCamera():SetBlur(false)"), "");
    EXPECT_FALSE(camera.GetBlur());
    host.Ticks(1); // the frame draws with them

    // Integer settings refuse 2.5 instead of rounding it. The calls with a dot pass the receiver
    // by hand, so a nil or a Transform in its place is reported as argument 1.
    ExpectRuns(L, {
                      {"eye:GetCamera():SetBlurAmount(2.5)",
                       "test:1: bad argument #1 to 'SetBlurAmount' (number has no integer representation)"},
                      {"eye:GetCamera():SetRenderOrder('first')",
                       "test:1: bad argument #1 to 'SetRenderOrder' (number expected, got string)"},
                      {"eye:GetCamera():SetFOV('wide')", "test:1: bad argument #1 to 'SetFOV' (number expected, got string)"},
                      {"eye:GetCamera().SetNear(nil, 1)",
                       "test:1: bad argument #1 to 'SetNear' (non-const Camera expected, got nil)"},
                      {"eye:GetCamera().FOV(eye:GetTransform())",
                       "test:1: bad argument #1 to 'FOV' (Camera expected, got Transform)"},
                  });
    // The refused calls leave the 4 and 3 set earlier in place.
    EXPECT_EQ(camera.GetBlurAmount(), 4);
    EXPECT_EQ(camera.GetRenderOrder(), 3);
}

// Screen and world conversions are the camera's own. Over a rectangle of the camera's aspect
// ratio each undoes the other but for x, which comes back mirrored about the rectangle's
// middle: the screen-to-world step puts screen right on the side the view matrix calls left.
TEST_P(ScriptRendering, ScreenAndWorldConversionsAreTheCamerasOwn)
{
    // The camera is both moved and turned, so the conversions have to take its position and its
    // rotation into account to agree with each other.
    Camera& camera = AddCamera("eye");
    Transform& transform = *camera.GetOwner()->GetComponent<Transform>();
    transform.SetWorldPosition(Vec3(1, 2, 3));
    transform.SetLocalRotation(Vec3(10, 30, 0));
    host.Ticks(1); // the frame sets the aspect ratio to the render size's
    // Must be read after the tick, since the rectangle built from it has to have the ratio the
    // conversions use.
    const float aspect = camera.GetAspectRatio();
    ASSERT_GT(aspect, 0);
    // 600 high and 600 * aspect wide, so the rectangle has the camera's shape: an aspect of 4/3
    // would give 800 by 600. With any other shape the round trip checked below would not have to
    // hold.
    const Vec2 low(0, 0), high(600 * aspect, 600);
    LuaRef::GlobalTable(L).Set("low", low);
    LuaRef::GlobalTable(L).Set("high", high);

    // The centre, two opposite corners, a point inside and one outside the rectangle, each at its
    // own depth. The outside point shows that positions are not clamped to the rectangle.
    const struct
    {
        Vec2 screen;
        float depth;
    } points[] = {{{300 * aspect, 300}, 10}, {{0, 0}, 5}, {{600 * aspect, 600}, 1}, {{100, 450}, 42.5f},
                  {{-50, 700}, 3}};
    for (const auto& p : points)
    {
        LuaRef::GlobalTable(L).Set("screen", p.screen);
        LuaRef::GlobalTable(L).Set("depth", p.depth);
        const std::string what = std::to_string(p.screen.x) + ", " + std::to_string(p.screen.y);
        // The script's result is compared with a direct C++ call on the same arguments, then
        // handed back to Lua as the input of the opposite conversion.
        const Vec3 world = EvalChunk(L, "eye:GetCamera():ScreenToWorld(screen, depth, low, high)").Cast<Vec3>();
        ExpectNear(world, camera.ScreenToWorldPos(p.screen, p.depth, low, high), what);
        LuaRef::GlobalTable(L).Set("world", world);
        const Vec2 screen = EvalChunk(L, "eye:GetCamera():WorldToScreen(world, low, high)").Cast<Vec2>();
        ExpectNear(screen, camera.WorldPosToScreen(world, low, high), what);
        // Mirroring about the middle turns x into low.x + high.x - x: in a rectangle 800 wide, 100
        // comes back as 700 and the centre, 400, as itself. y comes back unchanged.
        ExpectNear(screen, Vec2(low.x + high.x - p.screen.x, p.screen.y), what);
        // Corners given high first: the rectangle is the same, the screen mirrored.
        ExpectNear(EvalChunk(L, "eye:GetCamera():ScreenToWorld(screen, depth, high, low)").Cast<Vec3>(), world, what);
    }

    // Straight ahead, at the rectangle's centre.
    const Vec3 ahead = transform.GetWorldPosition() + transform.GetRotationMatrix3().GetCol3(2) * 10;
    // The point is ten units from the camera along the third column of its rotation, the direction
    // it looks in. It has no sideways offset, so it falls on the centre of the 800 by 600
    // rectangle, (400, 300), whatever the aspect ratio.
    LuaRef::GlobalTable(L).Set("ahead", ahead);
    ExpectNear(EvalChunk(L, "eye:GetCamera():WorldToScreen(ahead, Math.Vec2(0, 0), Math.Vec2(800, 600))").Cast<Vec2>(),
               Vec2(400, 300), "ahead");
    // Corners of one x: the renderer's render context is the rectangle.
    const Vec3 contextual = EvalChunk(L, "eye:GetCamera():ScreenToWorld(Math.Vec2(10, 20), 4, low, low)").Cast<Vec3>();
    // Passing low twice gives a rectangle without width. The expected value comes from the C++
    // call, so the test fixes only that the script takes the same path.
    ExpectNear(contextual, camera.ScreenToWorldPos(Vec2(10, 20), 4, low, low), "render context");

    // With a colon the receiver is not counted, so the missing last corner is argument 4. In the
    // final case the receiver is passed by hand as nil and is argument 1.
    ExpectRuns(L, {
                      {"eye:GetCamera():ScreenToWorld(Math.Vec3(1, 2, 3), 1, low, high)",
                       "test:1: bad argument #1 to 'ScreenToWorld' (Vec2 expected, got Vec3)"},
                      {"eye:GetCamera():ScreenToWorld(low, 1, low)",
                       "test:1: bad argument #4 to 'ScreenToWorld' (Vec2 expected, got no value)"},
                      {"eye:GetCamera():WorldToScreen(low, low, high)",
                       "test:1: bad argument #1 to 'WorldToScreen' (Vec3 expected, got Vec2)"},
                      {"eye:GetCamera().WorldToScreen(nil, ahead, low, high)",
                       "test:1: bad argument #1 to 'WorldToScreen' (Camera expected, got nil)"},
                  });
}

// A camera kept past its object's destruction has no transform to look from.
TEST_P(ScriptRendering, AKeptCameraOfADestroyedObjectIsAScriptError)
{
    Camera& camera = AddCamera("eye");
    // A Lua global keeps the camera reachable for scripts after its object is gone.
    EXPECT_EQ(Run("kept = eye:GetCamera()"), "");
    camera.GetOwner()->Destroy();
    // The frame lets the engine carry out the destruction before the kept camera is used. The C++
    // reference is not touched after this.
    host.Ticks(1);
    ExpectRuns(L, {
                      {"kept:ScreenToWorld(Math.Vec2(1, 1), 1, Math.Vec2(0, 0), Math.Vec2(8, 6))",
                       "Camera.ScreenToWorld: the camera's object is gone"},
                      {"kept:WorldToScreen(Math.Vec3(1, 1, 1), Math.Vec2(0, 0), Math.Vec2(8, 6))",
                       "Camera.WorldToScreen: the camera's object is gone"},
                  });
}

// The renderer draws its cameras by render order: a script's SetRenderOrder re-sorts the list
// at once, System.SortCameras sorts orders stored without it; equal orders keep their places.
TEST_P(ScriptRendering, SortCamerasDrawsByRenderOrder)
{
    // Elements of a braced list are evaluated from left to right, so the cameras are created in
    // the order first, second, third, and the first check relies on it.
    const std::vector<const Camera*> cameras = {&AddCamera("first"), &AddCamera("second"), &AddCamera("third")};
    host.Ticks(1);
    // Fatal on failure, since the later orders are all worked out from this one.
    ASSERT_EQ(DrawOrder(cameras), "first second third");

    // first gets 2 and second gets 1 while third keeps its 0, so sorting has to reverse the list.
    LoadRenderOrder(*host.engine->GetGameObjectFactory().GetGameObjectByName("first")->GetComponent<Camera>(), 2);
    LoadRenderOrder(*host.engine->GetGameObjectFactory().GetGameObjectByName("second")->GetComponent<Camera>(), 1);
    EXPECT_EQ(DrawOrder(cameras), "first second third") << "loading an order sorts nothing";
    EXPECT_EQ(Run("System.SortCameras()"), "");
    EXPECT_EQ(DrawOrder(cameras), "third second first");

    // The orders are now first -1, third 0, second 1. No SortCameras call is needed, as the setter
    // sorts by itself.
    EXPECT_EQ(Run("first:GetCamera():SetRenderOrder(-1)"), "");
    EXPECT_EQ(DrawOrder(cameras), "first third second");
    // second now ties with third at 0. Only a stable sort is sure to leave third in front.
    EXPECT_EQ(Run("second:GetCamera():SetRenderOrder(0)"), "");
    EXPECT_EQ(DrawOrder(cameras), "first third second") << "third was there first at order 0";
    // Sorting a sorted list again must not swap the two cameras that tie.
    EXPECT_EQ(Run("System.SortCameras() System.SortCameras()"), "");
    EXPECT_EQ(DrawOrder(cameras), "first third second");
    host.Ticks(1);
}

// A renderer's mesh, material and draw flags from a script.
TEST_P(ScriptRendering, MeshRendererSettings)
{
    ASSERT_TRUE(WriteResourceFile(host.Work() / "Assets" / "ship.fbx"));
    // The game build needs a model written by WriteGameModel, which replaces the file just written
    // at the same path.
    if (Game())
    {
        ASSERT_TRUE(WriteGameModel(host.Work() / "Assets" / "ship.fbx"));
    }
    WriteMaterial(host.Work() / "Materials" / "wall.mat", 0.5f, 4);
    ResourceManager& resources = host.engine->GetResourceManager();
    // Loading takes the path with its folder, while GetResource below finds the resource by its
    // file name alone.
    resources.LoadAsync<Model>("Assets\\ship.fbx");
    resources.LoadAsync<Material>("Materials\\wall.mat");
    // Both conditions are needed: the count shows that the two loads have been made, and
    // IfAllLoaded that none is pending.
    ASSERT_TRUE(host.PlayUntil([&] { return resources.GetLoadCount() >= 2 && resources.IfAllLoaded(); }));
    Model* ship = resources.GetResource<Model>("ship.fbx");
    const Material* wall = resources.GetResource<Material>("wall.mat");
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(wall, nullptr);
    // Fatal, because front() on an empty vector is undefined and the checks below call it.
    ASSERT_FALSE(ship->GetMesh().empty());
    ASSERT_NE(ship->GetMesh().front(), nullptr);

    GameObject* object = host.engine->GetGameObjectFactory().CreateGameObject(GFactory::kAnyIndex);
    object->AddComponent<MeshRenderer>();
    const MeshRenderer& renderer = *object->GetComponent<MeshRenderer>();
    LuaRef::GlobalTable(L).Set("object", object);
    LuaRef::GlobalTable(L).Set("ship", ship);
    // A model without meshes, used near the end of the test. Lua holds its address, so it has to
    // stay in scope until then.
    Model empty;
    LuaRef::GlobalTable(L).Set("empty", &empty);

    EXPECT_EQ(Run("object:GetMeshRenderer():SetMesh(ship)"), "");
    // SetMesh takes a whole model but the renderer keeps only its first mesh.
    EXPECT_EQ(renderer.GetMesh(), ship->GetMesh().front());
    EXPECT_EQ(Run("object:GetMeshRenderer():SetMaterial(Resource.GetMaterial('wall.mat'))"), "");
    EXPECT_EQ(renderer.GetMaterial(), wall);
    // The index makes no difference to the result here: 0 and 4294967295, the largest 32-bit
    // unsigned value, both give the wall material. Its shine is the 4 passed to WriteMaterial, and
    // Lua prints a float with its ".0".
    ExpectValues(L, {{"object:GetMeshRenderer():GetMaterial(0):GetShine()", "4.0"},
                     {"object:GetMeshRenderer():GetMaterial(4294967295):GetShine()", "4.0"}});
    EXPECT_EQ(Run("object:GetMeshRenderer():SetMaterial(nil)"), "");
    EXPECT_EQ(renderer.GetMaterial(), wall) << "nil is ignored";
    host.Ticks(1); // drawn with them

    // The read-only models of Resource.GetMesh and nil are refused; a model without meshes
    // leaves none.
    ExpectRuns(L, {
                      {"object:GetMeshRenderer():SetMesh(Resource.GetMesh('ship.fbx'))",
                       "test:1: bad argument #1 to 'SetMesh' (non-const ModelResource expected, got const "
                       "ModelResource)"},
                      {"object:GetMeshRenderer():SetMesh(nil)",
                       "test:1: bad argument #1 to 'SetMesh' (non-const ModelResource expected, got nil)"},
                      {"object:GetMeshRenderer():SetMesh(Resource.GetMaterial('wall.mat'))",
                       "test:1: bad argument #1 to 'SetMesh' (non-const ModelResource expected, got const Material)"},
                      {"object:GetMeshRenderer():GetMaterial(0.5)",
                       "test:1: bad argument #1 to 'GetMaterial' (number has no integer representation)"},
                  });
    // The refused calls leave the ship's mesh in place, so the null two lines on comes from the
    // empty model alone.
    EXPECT_EQ(renderer.GetMesh(), ship->GetMesh().front());
    EXPECT_EQ(Run("object:GetMeshRenderer():SetMesh(empty)"), "");
    EXPECT_EQ(renderer.GetMesh(), nullptr);

    // Shadows and outline are stored; decals change only through a loaded record.
    EXPECT_EQ(Run(R"(
        local r = object:GetMeshRenderer()
        r:SetCastShadow(true) r:SetOutline(true) r:SetCastDecal(true)
        assert(r:GetCastShadow() and r:GetOutline() and not r:GetCastDecal())
    )"),
              "");
    EXPECT_TRUE(renderer.GetIfCastShadows());
    EXPECT_TRUE(renderer.GetIfOutline());
    // SetCastDecal(true) was called without an error, yet the flag is still false.
    EXPECT_FALSE(renderer.GetIfCastDecals());
    // Turns both flags off again, which shows that the setters store their argument and do not
    // just switch the flag on.
    EXPECT_EQ(Run("local r = object:GetMeshRenderer() r:SetCastShadow(false) r:SetOutline(false)"), "");
    EXPECT_FALSE(renderer.GetIfCastShadows());
    EXPECT_FALSE(renderer.GetIfOutline());
}

// The by-name entries find what the engine has loaded; a loaded texture reaches a decal
// with its GL name.
TEST_P(ScriptRendering, ByNameEntriesBindLoadedResources)
{
    const std::filesystem::path art = host.Work() / "Assets";
    for (const char* file : {"ship.fbx", "rock.png", "serif.ttf"})
        ASSERT_TRUE(WriteResourceFile(art / file)) << file;
    // As in the test above, the game build's model replaces the plain file.
    if (Game())
    {
        ASSERT_TRUE(WriteGameModel(art / "ship.fbx"));
    }
    WriteMaterial(host.Work() / "Materials" / "wall.mat", 0.5f, 4);
    ResourceManager& resources = host.engine->GetResourceManager();
    resources.LoadAsync<Model>("Assets\\ship.fbx");
    resources.LoadAsync<Texture>("Assets\\rock.png");
    resources.LoadAsync<Font>("Assets\\serif.ttf");
    resources.LoadAsync<Material>("Materials\\wall.mat");
    // Four loads were asked for, so the count has to reach four before the resources are looked
    // up.
    ASSERT_TRUE(host.PlayUntil([&] { return resources.GetLoadCount() >= 4 && resources.IfAllLoaded(); }));
    Model* ship = resources.GetResource<Model>("ship.fbx");
    const Texture* rock = resources.GetResource<Texture>("rock.png");
    const Font* serif = resources.GetResource<Font>("serif.ttf");
    const Material* wall = resources.GetResource<Material>("wall.mat");
    ASSERT_TRUE(ship && rock && serif && wall);
    ASSERT_FALSE(ship->GetMesh().empty());
    const Mesh* mesh = ship->GetMesh().front();
    // A texture that is not loaded has id 0, so a non-zero id here makes the later comparison with
    // the decal's id mean something.
    ASSERT_NE(rock->GetID(), 0u);

    GameObject* object = host.engine->GetGameObjectFactory().CreateGameObject(GFactory::kAnyIndex);
    object->AddComponent<MeshRenderer>();
    object->AddComponent<TextRenderer>();
    object->AddComponent<GUIObject>();
    object->AddComponent<Decal>();
    LuaRef::GlobalTable(L).Set("object", object);
    // SetMeshByName is given the name of the mesh, not of the model file it came from, so the
    // script needs it as a global.
    LuaRef::GlobalTable(L).Set("meshName", mesh->GetName());
    // Each by-name entry should find the very resource fetched above; the pointers are compared
    // below. The decal gets its texture through Resource.GetTexture, which returns a read-only
    // reference.
    EXPECT_EQ(Run(R"(
        object:GetMeshRenderer():SetMeshByName(meshName)
        object:GetMeshRenderer():SetMaterialByName('wall.mat')
        object:GetTextRenderer():SetFontByName('serif.ttf')
        object:GetGUIObject():SetTextureByName('rock.png')
        object:GetDecal():SetTexture(Resource.GetTexture('rock.png'))
        assert(object:GetGUIObject():GetTexture():GetName() == object:GetGUIObject():GetTextureName())
    )"),
              "");
    const MeshRenderer& renderer = *object->GetComponent<MeshRenderer>();
    EXPECT_EQ(renderer.GetMesh(), mesh);
    EXPECT_EQ(renderer.GetMaterial(), wall);
    EXPECT_EQ(object->GetComponent<TextRenderer>()->GetFont(), serif);
    EXPECT_EQ(object->GetComponent<GUIObject>()->GetTexture(), rock);
    EXPECT_EQ(object->GetComponent<Decal>()->GetTexture(), rock);
    // Compared as text, so an id that reached Lua as a float would fail by its trailing ".0".
    EXPECT_EQ(Text("object:GetDecal():GetTextureID()"), std::to_string(rock->GetID()));

    // A material that is not loaded changes nothing; a mesh that is not is awaited.
    EXPECT_EQ(Run("object:GetMeshRenderer():SetMaterialByName('none.mat')"), "");
    EXPECT_EQ(renderer.GetMaterial(), wall);
    EXPECT_EQ(Run("object:GetMeshRenderer():SetMeshByName('later.fbx')"), "");
    // The renderer lets go of its old mesh at once and keeps only the name, while a missing
    // material leaves the old one in use.
    EXPECT_EQ(renderer.GetMesh(), nullptr);
    EXPECT_EQ(renderer.GetModelName(), "later.fbx");
    // Plays a frame while the renderer has a material but no mesh.
    host.Ticks(1);
}

// Runs each ScriptRendering test for both build kinds, with BuildName supplying the suffix of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Builds, ScriptRendering, ::testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         BuildName);
}
