// The component, handle, event and vector classes as scripts use them.
#include "Support/ScriptFixture.h"
#include "Support/StateMachineFixture.h"

#include "Components/Animation.h"
#include "Components/AudioListener.h"
#include "Components/AudioSource.h"
#include "Components/BoxCollider.h"
#include "Components/Camera.h"
#include "Components/CapsuleCollider.h"
#include "Components/CharacterController.h"
#include "Components/Decal.h"
#include "Components/DirectionalLight.h"
#include "Components/GUIObject.h"
#include "Components/Grid.h"
#include "Components/Mesh.h"
#include "Components/LineRenderer.h"
#include "Components/MeshRenderer.h"
#include "Components/ParticleEmitter.h"
#include "Components/PointLight.h"
#include "Components/Rigidbody.h"
#include "Components/SphereCollider.h"
#include "Components/TextRenderer.h"
#include "Components/TrailRenderer.h"
#include "Components/Transform.h"
#include "System/Event/CollisionEvents.h"
#include "System/Graphics/Model.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::LuaRef;

namespace
{
// Runs short Lua chunks against live engine objects and checks the outcome from both sides: inside
// the script with assert, and afterwards in C++ on the same component. The fixture publishes two
// objects as script globals, and a test adds the components it needs before its chunk looks them
// up. An empty result from a chunk means it ran without error, while misuse is checked by the
// exact error text. Writes made in one chunk stay for the next, so the order of steps within a
// test matters. The last tests use a second fixture, where state scripts file conditions into a
// machine and the results are read back from it.
class ScriptClasses : public ScriptFixture
{
protected:
    // The names say nothing about hierarchy: the two objects start unlinked, and a test that needs
    // a parent calls AddChild itself. Until then FindAllChildren on the first object is empty.
    ScriptClasses()
    {
        object = Make("parent");
        child = Make("child");
        LuaRef::GlobalTable(L).Set("object", object);
        LuaRef::GlobalTable(L).Set("child", child);
    }

    GameObject* object;
    GameObject* child;
};

TEST_F(ScriptClasses, TransformReachesItsOperations)
{
    // The steps build on each other. Position and rotation are set back to zero before the look-at
    // part, so with no parent the local position (0, 5, 0) is also the world position. Looking
    // from there at (0, 5, 10) gives the direction (0, 0, 10), which normalizes to (0, 0, 1),
    // hence Forward().z near 1. The scale is still 2 at that point, yet Right() must have length
    // 1, so the direction vectors carry no scale. The child is linked twice because RemoveChild
    // and Unparent each have to undo a link.
    EXPECT_EQ(Run(R"(
        local t = object:GetTransform()
        assert(t:Enabled() and t:Owner():GetName() == 'parent')
        t:SetWorldPosition(Math.Vec3(1, 2, 3))
        assert(t:GetWorldPosition():Equals(Math.Vec3(1, 2, 3)))
        t:SetScale(Math.Vec3(2, 2, 2))
        t:SetRotation(Math.Vec3(0, 90, 0))
        assert(t:GetScale().y == 2 and t:GetRotation().y == 90)
        local c = child:GetTransform()
        c:SetLocalPositionXYZ(4, 0, 0)
        assert(c:GetLocalPosition().x == 4)
        t:AddChild(c:ID())
        assert(c:GetParent():ID() == t:ID() and t:GetParent() == nil)
        t:SetWorldPositionXYZ(0, 0, 0)
        t:SetRotation(Math.Vec3(0, 0, 0))
        t:SetLocalPosition(Math.Vec3(0, 5, 0))
        t:LookAtPoint(Math.Vec3(0, 5, 10), Math.Vec3(0, 1, 0))
        local f = t:Forward()
        assert(math.abs(f.z - 1) < 1e-4, 'forward looks at the point')
        assert(getmetatable(t:TransformDirection(Math.Vec3(0, 0, 1))).__name == 'Vec3')
        assert(math.abs(t:Up().y - 1) < 1e-4 and math.abs(t:Right():Length() - 1) < 1e-4)
        assert(t:LocalUp() and t:LocalRight() and t:LocalForward())
        c:LookAtTarget(t, Math.Vec3(0, 1, 0))
        t:RemoveChild(c:ID())
        assert(c:GetParent() == nil)
        t:AddChild(c:ID())
        c:Unparent()
        assert(c:GetParent() == nil)
        t:SetEnabled(false)
    )"),
              "");
    // What C++ reads here is what the last writer in the script left: the position from
    // SetLocalPosition, the scale from the early SetScale, which the later calls must not disturb,
    // and the disabled flag from the final line.
    const Transform& t = *object->GetComponent<Transform>();
    EXPECT_EQ(t.GetLocalPosition(), Vec3(0, 5, 0));
    EXPECT_EQ(t.GetLocalScale(), Vec3(2, 2, 2));
    EXPECT_FALSE(t.GetIfEnabled());
    EXPECT_EQ(child->GetComponent<Transform>()->GetParent(), nullptr);
    EXPECT_EQ(Run("object:GetTransform():RemoveChild(123456)"), "") << "an id that is no child changes nothing";
}

// Every component class with its base: those with Component answer its members.
TEST_F(ScriptClasses, ComponentClassesAndTheirBases)
{
    // Each component in the table below has to be present first. A getter for an absent component
    // returns nil, and reading __name from the metatable of nil would raise an error instead of
    // giving a class name.
    object->AddComponent<Rigidbody>();
    object->AddComponent<MeshRenderer>();
    object->AddComponent<BoxCollider>();
    object->AddComponent<SphereCollider>();
    object->AddComponent<CapsuleCollider>();
    object->AddComponent<ParticleEmitter>();
    object->AddComponent<AudioSource>();
    object->AddComponent<AudioListener>();
    object->AddComponent<Animation>();
    object->AddComponent<Camera>();
    object->AddComponent<TextRenderer>();
    object->AddComponent<DirectionalLight>();
    object->AddComponent<PointLight>();
    object->AddComponent<TrailRenderer>();
    object->AddComponent<CharacterController>();
    object->AddComponent<LineRenderer>();
    object->AddComponent<GUIObject>();
    object->AddComponent<Decal>();
    object->AddComponent<Grid>();
    // One row per getter: the class name expected in the metatable and whether the class offers
    // the Component members. Script names need not match the C++ types, as DirectionalLight is
    // DirectionLight to scripts. A new component needs its AddComponent call above as well as a
    // row here.
    const struct
    {
        const char* getter;
        const char* className;
        bool component;
    } classes[] = {
        {"GetRigidbody", "Rigidbody", true},         {"GetMeshRenderer", "MeshRenderer", true},
        {"GetBoxCollider", "BoxCollider", true},     {"GetSphereCollider", "SphereCollider", false},
        {"GetCapsuleCollider", "CapsuleCollider", false}, {"GetParticleEmitter", "ParticleEmitter", true},
        {"GetAudioSource", "AudioSource", true},     {"GetAudioListener", "AudioListener", true},
        {"GetAnimation", "Animation", true},         {"GetCamera", "Camera", true},
        {"GetTextRenderer", "TextRenderer", true},   {"GetDirectionalLight", "DirectionLight", true},
        {"GetPointLight", "PointLight", true},       {"GetTrailRenderer", "TrailRenderer", true},
        {"GetCharacterController", "CharacterController", false}, {"GetLineRenderer", "LineRenderer", false},
        {"GetGUIObject", "GUIObject", true},         {"GetDecal", "Decal", true},
        {"GetGrid", "Grid", true},
    };
    for (const auto& c : classes)
    {
        const std::string component = std::string("object:") + c.getter + "()";
        EXPECT_EQ(Text("getmetatable(" + component + ").__name"), c.className) << c.getter;
        // A member that a class lacks reads as nil and raises nothing, so the same expression
        // serves both kinds of row. A true row proves both Owner and ID; a false row proves that
        // at least one of them is missing.
        EXPECT_EQ(Text(component + ".Owner ~= nil and " + component + ".ID ~= nil"), c.component ? "true" : "false")
            << c.getter;
        // Owner can be called only where it exists, since calling nil is a script error.
        if (c.component)
        {
            EXPECT_EQ(Text(component + ":Owner():GetName()"), "parent") << c.getter;
        }
    }
    EXPECT_EQ(Text("child:GetCamera()"), "nil");
    // Each call looks the camera up anew, so adding, using and removing it works inside one chunk.
    // The C++ lookup that follows confirms that the component itself is gone, beyond what the
    // script can see.
    EXPECT_EQ(Run("child:AddCamera() child:GetCamera():SetEnabled(false) child:RemoveCamera()"), "");
    EXPECT_EQ(child->GetComponent<Camera>(), nullptr);
}

// A grid's path reaches scripts as a VectorVec3, goal first.
TEST_F(ScriptClasses, GridPathsReachScripts)
{
    static Model model;
    // The floor is a flat rectangle at y = 0, reaching from x = 0 to 4 and z = 0 to 2, with
    // normals pointing up. The path asked for below runs along its middle, at z = 1, from one
    // short edge to the other.
    std::vector<Vertex> corners;
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 0, 2), Vec3(0, 0, 2)})
        corners.push_back({p, Vec3(0, 1, 0), Vec2()});
    const Mesh floor(model, "Floor", corners, {}, {}, {}, {}, {}, Mat4x4(), AABB());
    object->AddComponent<MeshRenderer>();
    object->GetComponent<MeshRenderer>()->SetMesh(&floor);
    object->AddComponent<Grid>();
    object->GetComponent<Grid>()->Deserialize(json{{"Grid_X", 4}, {"Grid_Z", 1}, {"Tag", ""}});
    // Update runs before PathFind, and IsUpdated answers false once it is done. The path across
    // the whole floor then has four entries, with Grid_X given as 4. The script checks the class
    // and the length of the result, so the goal-first order is not pinned by this test.
    EXPECT_EQ(Run(R"(
        local grid = object:GetGrid()
        grid:Update()
        assert(not grid:IsUpdated())
        local path = grid:PathFind(Math.Vec3(0, 0, 1), Math.Vec3(4, 0, 1))
        assert(getmetatable(path).__name == 'VectorVec3' and path:Size() == 4)
    )"),
              "");
}

TEST_F(ScriptClasses, CameraReadsItsViewingParameters)
{
    object->AddComponent<Camera>();
    Camera& camera = *object->GetComponent<Camera>();
    // The count is taken after the camera was added and compared as a difference, so the test
    // holds however many setups adding the component already caused.
    const unsigned setups = camera.GetFrameBufferSetupCount();
    // Values are compared as Lua prints them: a float keeps its fraction, so the field of view is
    // "45.0", while the integer render order is plain "0".
    ExpectValues({
        {"object:GetCamera():FOV()", "45.0"},
        {"object:GetCamera():Near() < object:GetCamera():Far()", "true"},
        {"object:GetCamera():GetBlur()", "false"},
        {"object:GetCamera():GetRenderOrder()", "0"},
    });
    EXPECT_EQ(Run("object:GetCamera():SetupFrameBuffers()"), "");
    EXPECT_EQ(camera.GetFrameBufferSetupCount(), setups + 1);
}

// The setters refresh the world shape, which scripts reach as the collider's own.
TEST_F(ScriptClasses, CollidersSettingsAndShapes)
{
    object->AddComponent<BoxCollider>();
    object->AddComponent<SphereCollider>();
    object->AddComponent<CapsuleCollider>();
    // The object has not been moved, so the box's offset is also the centre of its world shape.
    // The shape stores half extents: a scale of (4, 6, 8) becomes (2, 3, 4). GetOBB hands out the
    // collider's own shape, which is why a position written through it is found by the next
    // GetOBB. A setter called after that write would refresh the shape again, so the write comes
    // last.
    EXPECT_EQ(Run(R"(
        local box = object:GetBoxCollider()
        box:SetOffSet(Math.Vec3(1, 2, 3))
        box:SetScale(Math.Vec3(4, 6, 8))
        assert(box:OffSet():Equals(Math.Vec3(1, 2, 3)) and box:Scale():Equals(Math.Vec3(4, 6, 8)))
        local obb = box:GetOBB()
        assert(obb:Position():Equals(Math.Vec3(1, 2, 3)) and obb:Scale():Equals(Math.Vec3(2, 3, 4)))
        obb:SetPosition(Math.Vec3(7, 7, 7))
        assert(box:GetOBB():Position().x == 7)
        local ball = object:GetSphereCollider()
        ball:SetOffSet(Math.Vec3(0, 1, 0))
        ball:SetRadius(2.5)
        assert(ball:OffSet():Equals(Math.Vec3(0, 1, 0)) and ball:Radius() == 2.5)
        assert(getmetatable(ball:GetSphere()).__name == 'Sphere')
    )"),
              "");
    // The position written through the script's OBB reference must be in the component itself. The
    // sphere's centre and radius come from its two setters, and exact comparison works because 2.5
    // has an exact float value.
    EXPECT_EQ(object->GetComponent<BoxCollider>()->GetOBB().GetPosition(), Vec3(7, 7, 7));
    const Sphere& sphere = object->GetComponent<SphereCollider>()->GetSphere();
    EXPECT_EQ(sphere.center, Vec3(0, 1, 0));
    EXPECT_EQ(sphere.radius, 2.5f);

    // The C++ side reads through the common Collider base, while each script call goes through
    // that collider's own class, so the loop shows that all three classes reach the same flag.
    const struct
    {
        const char* getter;
        const Collider* collider;
    } colliders[] = {
        {"GetBoxCollider", object->GetComponent<BoxCollider>()},
        {"GetSphereCollider", object->GetComponent<SphereCollider>()},
        {"GetCapsuleCollider", object->GetComponent<CapsuleCollider>()},
    };
    // The flag is checked before the first write and then switched both ways. A setter that
    // ignored its argument, or a getter that returned a constant, would fail one of the steps.
    for (const auto& c : colliders)
    {
        const std::string collider = std::string("object:") + c.getter + "()";
        EXPECT_EQ(Text(collider + ":IsTrigger()"), "false") << c.getter;
        EXPECT_EQ(Run(collider + ":SetTrigger(true)"), "") << c.getter;
        EXPECT_TRUE(c.collider->IsTrigger()) << c.getter;
        EXPECT_EQ(Text(collider + ":IsTrigger()"), "true") << c.getter;
        EXPECT_EQ(Run(collider + ":SetTrigger(false)"), "") << c.getter;
        EXPECT_FALSE(c.collider->IsTrigger()) << c.getter;
    }
    // Calls written with a dot pass self explicitly, so a wrong self counts as argument 1. With a
    // colon, Lua leaves self out of the count, and the nil given to SetOffSet is argument 1
    // instead. Setters ask for a non-const object and IsTrigger does not, which shows in the
    // expected text. One collider class is not accepted in place of another, although all of them
    // derive from Collider in C++.
    ExpectRuns(L, {
                      {"object:GetBoxCollider().IsTrigger(object:GetSphereCollider())",
                       "test:1: bad argument #1 to 'IsTrigger' (BoxCollider expected, got SphereCollider)"},
                      {"object:GetSphereCollider().SetRadius(nil, 1)",
                       "test:1: bad argument #1 to 'SetRadius' (non-const SphereCollider expected, got nil)"},
                      {"object:GetCapsuleCollider().SetTrigger(object:GetBoxCollider(), true)",
                       "test:1: bad argument #1 to 'SetTrigger' (non-const CapsuleCollider expected, got BoxCollider)"},
                      {"object:GetBoxCollider():SetOffSet(nil)",
                       "test:1: bad argument #1 to 'SetOffSet' (Vec3 expected, got nil)"},
                      {"object:GetBoxCollider():GetOBB().SetPosition(nil, Math.Vec3(0, 0, 0))",
                       "test:1: bad argument #1 to 'SetPosition' (non-const OBB expected, got nil)"},
                  });
}

// Scripts push bodies and set their locks; the step integrates what they left.
TEST_F(ScriptClasses, RigidbodyReachesItsBody)
{
    object->AddComponent<SphereCollider>();
    object->AddComponent<Rigidbody>();
    Rigidbody& body = *object->GetComponent<Rigidbody>();
    // Mass and inverse mass are checked by their product, so the test needs no particular default
    // mass. Gravity is turned off before anything is integrated, which leaves the script's own
    // force and impulse as the pushes measured below.
    EXPECT_EQ(Run(R"(
        local body = object:GetRigidbody()
        assert(body:GetMass() > 0 and math.abs(body:GetInverseMass() * body:GetMass() - 1) < 1e-5)
        assert(body:GetIfAllowGravity())
        body:SetIfAllowGravity(false)
        body:SetVelocity(Math.Vec3(1, 2, 3))
        assert(body:GetVelocity():Equals(Math.Vec3(1, 2, 3)))
        body:SetAngularVelocity(0.5)
        assert(body:GetAngularVelocity() == 0.5)
        assert(body:GetAngularMomentum():Equals(Math.Vec3(0, 0, 0)))
        body:AddForce(Math.Vec3(0, 4, 0))
        body:AddImpulse(Math.Vec3(2, 0, 0))
        body:SetPositionLockX(true) body:SetPositionLockZ(true) body:SetRotationLockY(true)
    )"),
              "");
    EXPECT_FALSE(body.GetIfAllowGravity());
    // Forces and impulses only add up in their sums until ApplyForces runs, so right after the
    // script they must still be there unspent.
    EXPECT_EQ(body.GetForceSum(), Vec3(0, 4, 0));
    EXPECT_EQ(body.GetImpulseSum(), Vec3(2, 0, 0));
    // The array order is position x, y, z and then rotation x, y, z. The script locked position x,
    // position z and rotation y, which gives true, false, true, false, true, false. Checking all
    // six also catches a setter that is bound to the wrong axis.
    const bool locks[6] = {body.GetPositionLockX(), body.GetPositionLockY(), body.GetPositionLockZ(),
                           body.GetRotationLockX(), body.GetRotationLockY(), body.GetRotationLockZ()};
    EXPECT_EQ(std::vector<bool>(locks, locks + 6), (std::vector<bool>{true, false, true, false, true, false}));
    // The script set the velocity to (1, 2, 3) and pushed x by an impulse. After the step x is
    // exactly 0, so the lock cancels the velocity that was there as well as the new push. For y
    // the check asks only for more than the 2 it started with, so it does not depend on the mass.
    body.ApplyForces(0.5f);
    EXPECT_EQ(body.GetVelocity().x, 0.0f) << "the x lock holds the impulse's push";
    EXPECT_GT(body.GetVelocity().y, 2.0f) << "the force acts once the step applies it";
    // Locks can be released from a script too, which the single true arguments above do not show.
    EXPECT_EQ(Run("object:GetRigidbody():SetPositionLockX(false)"), "");
    EXPECT_FALSE(body.GetPositionLockX());
    ExpectRuns(L, {{"object:GetRigidbody():SetVelocity(nil)",
                    "test:1: bad argument #1 to 'SetVelocity' (Vec3 expected, got nil)"}});
}

// A controller moved from a script walks its object; without a collision system nothing
// stops it.
TEST_F(ScriptClasses, CharacterControllerMovesItsObject)
{
    object->AddComponent<CharacterController>();
    // The values 0.25 and 0.5 have exact float forms, so the script can compare them with == after
    // they pass through the engine's floats and back to Lua numbers.
    EXPECT_EQ(Run(R"(
        local walker = object:GetCharacterController()
        walker:SetRadius(0.25)
        walker:SetOffSet(Math.Vec3(0, 0.5, 0))
        assert(walker:Radius() == 0.25 and walker:OffSet():Equals(Math.Vec3(0, 0.5, 0)))
        assert(type(walker:IsGrounded()) == 'boolean')
        walker:Move(Math.Vec3(0.25, 0, 0))
    )"),
              "");
    EXPECT_NEAR(TransformOf(object).GetWorldPosition().x, 0.25f, 1e-5f);
    // In Lua 0/0 is NaN. The move is dropped without a script error, so the chunk still returns an
    // empty text. The position check after it would also fail if NaN had reached the transform,
    // because NaN is near no number.
    EXPECT_EQ(Run("object:GetCharacterController():Move(Math.Vec3(0/0, 0, 0))"), "");
    EXPECT_NEAR(TransformOf(object).GetWorldPosition().x, 0.25f, 1e-5f) << "a NaN move is refused";
}

// The local matrix crosses as a copy, which outlives its renderer.
TEST_F(ScriptClasses, MeshRendererLocalMatrix)
{
    object->AddComponent<MeshRenderer>();
    child->AddComponent<MeshRenderer>();
    Mat4x4 moved;
    moved.Translate(Vec3(1, 2, 3));
    object->GetComponent<MeshRenderer>()->SetLocalMatrix(moved);
    // The variable kept is a global on purpose: it holds the matrix while its renderer is removed,
    // and only then is it handed to the child. Were it a reference into the renderer, the last
    // line would read from an object that is gone.
    EXPECT_EQ(Run(R"(
        kept = object:GetMeshRenderer():GetLocalMatrix()
        assert(getmetatable(kept).__name == 'Mat4')
        object:RemoveMeshRenderer()
        child:GetMeshRenderer():SetLocalMatrix(kept)
    )"),
              "");
    const Mat4x4& set = child->GetComponent<MeshRenderer>()->GetLocalMatrix();
    // All 16 elements are compared exactly, since copying a matrix involves no arithmetic that
    // could round.
    EXPECT_TRUE(std::equal(set.m, set.m + 16, moved.m));
    ExpectRuns(L, {{"child:GetMeshRenderer():SetLocalMatrix(Math.Vec4(1, 2, 3, 4))",
                    "test:1: bad argument #1 to 'SetLocalMatrix' (Mat4 expected, got Vec4)"}});
}

// Event records reach scripts as references; class-typed fields read as copies.
TEST_F(ScriptClasses, CollisionEventFields)
{
    CollisionEnterEvent enter(OEGORef(child), Vec3(0, 1, 0), {Vec3(1, 2, 3), Vec3(4, 5, 6)}, false);
    CollisionExitEvent exit(OEGORef(), true);
    // The globals hold the addresses of these local events, so scripts may use them only while
    // this test's body runs.
    LuaRef::GlobalTable(L).Set("enter", &enter);
    LuaRef::GlobalTable(L).Set("leave", &exit);
    // Reading a class-typed field gives a copy, so changing normal.y or pushing a third point
    // leaves the event as it was. Assigning to the field itself does write through. At counts from
    // zero, so At(1) is the second point, with z = 6. The exit event carries an empty handle,
    // which answers IsValid with false, and a field it lacks reads as nil.
    EXPECT_EQ(Run(R"(
        assert(enter:GetOtherObject():GetName() == 'child' and enter:GetOtherObject():IsValid())
        local normal = enter.ContactNormal
        normal.y = 7                             -- a copy
        assert(enter.ContactNormal.y == 1)
        local points = enter.ContactPoints
        assert(points:Size() == 2 and points:At(1).z == 6)
        points:PushBack(Math.Vec3(0, 0, 0))
        assert(enter.ContactPoints:Size() == 2)
        enter.IsTrigger = true
        enter.ContactNormal = Math.Vec3(0, 0, 1)
        assert(not leave:GetOtherObject():IsValid() and leave.IsTrigger)
        assert(leave.ContactNormal == nil)
    )"),
              "");
    EXPECT_TRUE(enter.m_isTrigger);
    EXPECT_EQ(enter.m_contactNormal, Vec3(0, 0, 1));
    EXPECT_EQ(enter.m_contactPoints.size(), 2u);
}

TEST_F(ScriptClasses, HandlesAndIds)
{
    // An empty handle still answers calls: its ID is 4294967295, the largest unsigned 32-bit
    // value, and Get gives nil. The ID must arrive as a positive Lua integer, not as -1 or a
    // float.
    LuaRef::GlobalTable(L).Set("none", OEGORef());
    ExpectValues({
        {"none:GetID()", "4294967295"},
        {"math.type(none:GetID())", "integer"},
        {"none:Get()", "nil"},
        {"object:FindAllChildren():Size()", "0"},
        // Two references to one object are two userdata: == tells them apart.
        {"object == object:GetTransform():Owner()", "false"},
        {"object:GameObjectID() == object:GetTransform():Owner():GameObjectID()", "true"},
    });
    // AddChild takes the ID of the child's transform, not the object or its GameObjectID. The
    // lookups below depend on this link; before it, the list of children had size 0.
    EXPECT_EQ(Run("object:GetTransform():AddChild(child:GetTransform():ID())"), "");
    ExpectValues({
        {"object:FindAllChildren():At(0):Get():GetName()", "child"},
        {"object:FindChildByName('child'):GetName()", "child"},
        {"child:Parent():GetName()", "parent"},
    });
}

// Elements stay references into their vector through growth, and keep it alive; the vector
// refuses what has no element.
TEST_F(ScriptClasses, VectorClassesAndElementReferences)
{
    ExpectValues({
        {"VectorVec3():Size()", "0"},
        {"VectorVec2():Size()", "0"},
        {"VectorUnsigned():Size()", "0"},
        {"VectorOEGORef():Size()", "0"},
    });
    // The 200 extra elements force the storage to move, so an element reference cannot be a raw
    // address and must find its element again. AddOn changes its own vector and returns it: first
    // goes from 10 to 11, and the copy built from zero also gets 11 but stays a separate value.
    // The global stale refers to index 1 of a vector that is then emptied, for the error cases
    // below. VectorUnsigned wraps -1 to 4294967295.
    EXPECT_EQ(Run(R"(
        local v = VectorVec3()
        v:PushBack(Math.Vec3(1, 2, 3))
        v:PushBack(Math.Vec3(4, 5, 6))
        assert(v:At(1).y == 5 and v:Front().x == 1 and v:Back().z == 6)
        local first, last = v:Front(), v:Back()
        for i = 1, 200 do v:PushBack(Math.Vec3(i, i, i)) end
        assert(first.x == 1 and last.z == 6, 'found again after the storage moved')
        first.x = 10
        assert(v:At(0).x == 10)
        assert(rawequal(first:AddOn(Math.Vec3(1, 1, 1)), first) and v:At(0).x == 11)
        local copy = Math.Vec3(0, 0, 0):AddOn(first)
        assert(copy.x == 11 and not rawequal(copy, first))
        while v:Size() > 1 do v:PopBack() end
        stale = last
        v:Clear()
        assert(v:Size() == 0)
        local n = VectorUnsigned()
        n:PushBack(4294967295)
        n:PushBack(-1)
        assert(n:At(0) == 4294967295 and n:At(1) == 4294967295 and math.type(n:Back()) == 'integer')
    )"),
              "");
    // Once the inner function returns, nothing but the element reference leads to the vector, so
    // kept.y can be read later only if that reference holds the vector alive.
    EXPECT_EQ(Run(R"(
        kept = (function()
            local v = VectorVec2()
            v:PushBack(Math.Vec2(3, 4))
            return v:At(0)
        end)()
        normalized = Math.Vec2(3, 4):Normalize()
    )"),
              "");
    // Lua runs finalizers in one collection and frees those objects in a later one, so two full
    // passes are needed before anything unreachable is really gone.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // The normalized x is 3 / 5. As a float widened to a Lua number, 0.6 prints as
    // 0.60000002384186, which shows that the component is stored in single precision.
    ExpectValues({{"kept.y", "4.0"}, {"normalized.x", "0.60000002384186"}});
    // An index without an element, including -1, is refused with an error, as are Front, Back and
    // PopBack on an empty vector. Those errors carry the bare message. Reading or writing a field
    // of the stale reference fails at the access instead, with the script position and the field
    // or metamethod in the text.
    ExpectRuns(L, {
                      {"local v = VectorVec3(); v:PushBack(Math.Vec3(1, 2, 3)); v:At(1)", "invalid vector<T> subscript"},
                      {"VectorVec3():At(-1)", "invalid vector<T> subscript"},
                      {"VectorVec3():Front()", "invalid vector<T> subscript"},
                      {"VectorVec2():Back()", "invalid vector<T> subscript"},
                      {"VectorUnsigned():PopBack()", "invalid vector<T> subscript"},
                      {"VectorUnsigned():At(0)", "invalid vector<T> subscript"},
                      {"return stale.x", "test:1: bad argument #1 to '__index' (invalid vector<T> subscript)"},
                      {"stale.x = 1", "test:1: bad value for 'x' (invalid vector<T> subscript)"},
                      {"VectorOEGORef():PushBack(nil)",
                       "test:1: bad argument #1 to 'PushBack' (OEGORef expected, got nil)"},
                      {"VectorVec3():PushBack(Math.Vec2(1, 2))",
                       "test:1: bad argument #1 to 'PushBack' (Vec3 expected, got Vec2)"},
                  });
}

// nil and read-only references where the engine takes an object.
TEST_F(ScriptClasses, NilAndReadOnlyWhereAnObjectIsTaken)
{
    // A nil is refused both as self and as an argument, each time naming the type that was wanted.
    // Enabled reports Component, not Transform, as the expected type, because the check is made
    // against the base class that provides it.
    ExpectRuns(L, {
                      {"local t = object:GetTransform(); t.SetScale(nil, Math.Vec3(1, 1, 1))",
                       "test:1: bad argument #1 to 'SetScale' (non-const Transform expected, got nil)"},
                      {"object:GetTransform():LookAtTarget(nil, Math.Vec3(0, 1, 0))",
                       "test:1: bad argument #1 to 'LookAtTarget' (Transform expected, got nil)"},
                      {"object:GetTransform():SetWorldPosition(nil)",
                       "test:1: bad argument #1 to 'SetWorldPosition' (Vec3 expected, got nil)"},
                      {"object.GetTransform(nil)",
                       "test:1: bad argument #1 to 'GetTransform' (GameObject expected, got nil)"},
                      {"object.GetName(Color(1, 1, 1, 1))",
                       "test:1: bad argument #1 to 'GetName' (GameObject expected, got Color)"},
                      {"object:GetTransform().Enabled(object)",
                       "test:1: bad argument #1 to 'Enabled' (Component expected, got GameObject)"},
                  });
}

// A state machine on the script manager's state: its state scripts file conditions through
// the class, and the condition filed is the script's own value.
class ScriptStateMachine : public StateMachineFixture
{
protected:
    ScriptStateMachine()
    {
        UseScriptState();
        LuaRef::GlobalTable(L).Set("machine", fsm);
    }
};

TEST_F(ScriptStateMachine, CreateConditionFilesTheScriptsValue)
{
    // The same function is filed for two targets, of which only Walk is a known state. Assigning
    // through _G leaves the function and the machine where the checks after the run can read them
    // by name.
    WriteScript("Idle.lua", R"(
        function CreateConditions(fsm)
            _G.held = fsm
            _G.toWalk = function() return true end
            fsm:CreateCondition(_G.toWalk, 'Walk')
            fsm:CreateCondition(_G.toWalk, 'Run')
        end)");
    // This state defines no CreateConditions, so the run also covers a state that files nothing.
    WriteScript("Walk.lua", "function OnEnter(fsm) end");
    // The order of StateNameList gives the state indexes used below: Idle is 0 and Walk is 1. Run
    // is left out on purpose.
    fsm->Deserialize(json::parse(R"({"Scripts": ["Idle.lua", "Walk.lua"], "StateNameList": ["Idle", "Walk"],
        "NameMap": {"Idle": "Idle.lua", "Walk": "Walk.lua"}, "StartState": "Idle"})"));
    testing::internal::CaptureStdout();
    std::string thrown;
    // An exception is caught and kept as text so that the captured output is always collected
    // first. The assertion comes after that; leaving earlier would keep stdout redirected.
    try
    {
        system.InitializeScripts();
        system.InitializeConditions();
    }
    catch (const std::exception& e)
    {
        thrown = e.what();
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(thrown, "");
    // The two messages must follow each other directly, in the order in which the script made its
    // calls: Walk is filed, then Run is turned down.
    EXPECT_NE(printed.find("Condition Created\nState: Run Does Not Exists\n"), std::string::npos) << printed;
    // These two are ASSERT checks because the code below reads at(0)[0], which needs the key and
    // its first element to exist.
    ASSERT_EQ(fsm->GetConditions().count(0), 1u);
    ASSERT_EQ(fsm->GetConditions().at(0).size(), 1u) << "only the target that is a state";
    LuaRef::GlobalTable(L).Set("filed", fsm->GetConditions().at(0)[0]);
    // The filed condition must be the very function the script created, since rawequal compares
    // identity. A wrapper or a copy with the same behaviour would fail.
    ExpectValues({
        {"rawequal(filed, toWalk)", "true"},
        {"getmetatable(held).__name", "FSM"},
        {"held:Owner():GetName()", "machine"},
    });
    // A link is recorded only for the accepted condition, from state 0 to state 1. The refused
    // target leaves no trace.
    EXPECT_EQ(fsm->GetLinks(), (std::map<unsigned, std::vector<unsigned>>{{0, {1}}}));
}

TEST_F(ScriptStateMachine, CreateConditionRefusesWhatIsNoMachine)
{
    // The machine is checked before the other arguments. In the last case the colon supplies self,
    // so the missing state name is argument 2 and is reported as no value.
    ExpectRuns(L, {
                      {"machine.CreateCondition(nil, function() end, 'Walk')",
                       "test:1: bad argument #1 to 'CreateCondition' (non-const FSM expected, got nil)"},
                      {"machine.CreateCondition(machine:Owner():GetTransform(), function() end, 'Walk')",
                       "test:1: bad argument #1 to 'CreateCondition' (non-const FSM expected, got Transform)"},
                      {"machine:CreateCondition(function() end)",
                       "test:1: bad argument #2 to 'CreateCondition' (string expected, got no value)"},
                  });
    // Without loaded states nothing is filed, whatever the condition is.
    testing::internal::CaptureStdout();
    // The conditions here are nil and an empty table, and neither is complained about. The number
    // 7 is accepted as a state name and turned into the text "7", following Lua's usual conversion
    // of numbers to strings.
    EXPECT_EQ(Run("machine:CreateCondition(nil, 'Walk') machine:CreateCondition({}, 7)"), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "State: Walk Does Not Exists\nState: 7 Does Not Exists\n");
    EXPECT_TRUE(fsm->GetConditions().empty());
}
}
