#include "Components/BoxCollider.h"
#include "Components/CapsuleCollider.h"
#include "Components/MeshCollider.h"
#include "Components/SphereCollider.h"

#include "Support/CollisionWorld.h"
#include "Support/GlContext.h"
#include "Support/MathSupport.h"
#include "System/Graphics/ResourceManager.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>


using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
glm::mat3 EulerDegrees(Vec3 d)
{
    glm::mat4 m(1);
    m = glm::rotate(m, glm::radians(d.z), glm::vec3(0, 0, 1));
    m = glm::rotate(m, glm::radians(d.y), glm::vec3(0, 1, 0));
    m = glm::rotate(m, glm::radians(d.x), glm::vec3(1, 0, 0));
    return glm::mat3(m);
}

Vec3 FromGlm(const glm::vec3& v) { return Vec3(v.x, v.y, v.z); }

// A box on an object turned by the given Euler angles, with its "obbRot" read back by glm.
glm::mat3 ReadBack(const json& rot)
{
    const float x = rot.at("x"), y = rot.at("y"), z = rot.at("z");
    return EulerDegrees(Vec3(glm::degrees(x), glm::degrees(y), glm::degrees(z)));
}
}

TEST(Colliders, WorldShapesFollowTheOwner)
{
    CollisionWorld w(0);
    // Sphere: the offset in world units, the radius by the largest scale.
    GameObject* ball = w.Place("ball", Vec3(3, 4, 5), Vec3(2, 2, 2), Vec3(90, 0, 0));
    SphereCollider& sphere = w.AddSphere(ball, 1);
    sphere.SetOffset(Vec3(0, 1, 0));
    ExpectNear(sphere.GetSphere().center, Vec3(3, 5, 5));
    EXPECT_FLOAT_EQ(sphere.GetSphere().radius, 2);
    // Box: full size times the scale, halved.
    GameObject* crate = w.Place("crate", Vec3(0, 0, 0));
    BoxCollider& box = w.AddBox(crate, Vec3(2, 1, 1));
    ExpectNear(box.GetOBB().scale, Vec3(1, 0.5f, 0.5f));
    // Capsule: radius and half length by the largest scale, along the object's up.
    GameObject* pill = w.Place("pill", Vec3(0, 0, 0), Vec3(1, 3, 1), Vec3(0, 0, 90));
    CapsuleCollider& capsule = w.AddCapsule(pill, 0.5f, 1);
    EXPECT_FLOAT_EQ(capsule.GetCapsule().halfLength, 3);
    EXPECT_FLOAT_EQ(capsule.GetCapsule().radius, 1.5f);
    ExpectNear(capsule.GetCapsule().axis, Vec3(-1, 0, 0));
}

// Under a turned, scaled parent each shape agrees with glm's placement of the child.
TEST(Colliders, WorldShapesUnderATurnedScaledParent)
{
    CollisionWorld w(0);
    const Vec3 parentAt(1, 2, 3), parentTurn(0, 90, 20), parentScale(2, 2, 2);
    const Vec3 childAt(1, 0.5f, 0), childTurn(30, 0, 10), childScale(1, 3, 0.5f);
    GameObject* parent = w.Place("parent", parentAt, parentScale, parentTurn);
    GameObject* child = w.Place("child", Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(0, 0, 0), parent);
    Transform& t = TransformOf(child);
    t.SetLocalPosition(childAt);
    t.SetLocalScale(childScale);
    t.SetLocalRotation(childTurn.x, childTurn.y, childTurn.z);
    t.UpdateMatrix();

    const glm::mat3 rotation = EulerDegrees(parentTurn) * EulerDegrees(childTurn);
    const glm::vec3 scale = ToGlm(parentScale) * ToGlm(childScale);
    const glm::vec3 position = ToGlm(parentAt) + EulerDegrees(parentTurn) * (ToGlm(parentScale) * ToGlm(childAt));
    ExpectNear(t.GetWorldPosition(), FromGlm(position), 1e-4f);

    SphereCollider& sphere = w.AddSphere(child, 0.5f);
    sphere.SetOffset(Vec3(0, 1, 0));
    ExpectNear(sphere.GetSphere().center, FromGlm(position) + Vec3(0, 1, 0), 1e-4f);
    EXPECT_NEAR(sphere.GetSphere().radius, 0.5f * 6, 1e-4f);

    BoxCollider& box = w.AddBox(child, Vec3(1, 2, 4));
    box.SetOffset(Vec3(0.5f, 0, -1));
    ExpectNearGlm(box.GetOBB().rotation, rotation, 1e-5f);
    ExpectNear(box.GetOBB().scale, FromGlm(0.5f * scale * glm::vec3(1, 2, 4)), 1e-4f);
    ExpectNear(box.GetOBB().position, FromGlm(position + rotation * (glm::vec3(0.5f, 0, -1) * scale)), 1e-4f);

    CapsuleCollider& capsule = w.AddCapsule(child, 0.25f, 1);
    capsule.SetOffset(Vec3(1, 1, 1));
    ExpectNear(capsule.GetCapsule().center, FromGlm(position + scale), 1e-4f);
    ExpectNear(capsule.GetCapsule().axis, FromGlm(rotation[1]), 1e-5f);
    EXPECT_NEAR(capsule.GetCapsule().halfLength, 6, 1e-4f);
}

// "obbRot" holds Euler angles in radians that rebuild the box's rotation, also where y is
// ±90° and x and z become one turn.
TEST(Colliders, BoxRotationsSurviveTheirEulerAngles)
{
    CollisionWorld w(0);
    const Vec3 turns[] = {{0, 0, 0}, {0, 0, 30}, {10, 20, 30}, {-40, 75, 160}, {25, 90, 40}, {25, -90, 40}, {180, 0, 0}};
    for (const Vec3& turn : turns)
    {
        SCOPED_TRACE(testing::Message() << turn);
        GameObject* o = w.Place("box", Vec3(1, 2, 3), Vec3(1, 1, 1), turn);
        BoxCollider& box = w.AddBox(o, Vec3(1, 2, 3));
        ExpectNearGlm(box.GetOBB().rotation, EulerDegrees(turn), 1e-5f);
        const json saved = box.Serialize();
        ExpectNearGlm(box.GetOBB().rotation, ReadBack(saved.at("obbRot")), 2e-3f);
        BoxCollider read;
        read.Deserialize(saved);
        ExpectNearGlm(read.GetOBB().rotation, ReadBack(saved.at("obbRot")), 1e-5f);
        ExpectNearGlm(read.GetOBB().rotation, EulerDegrees(turn), 2e-3f);
    }
    GameObject* plain = w.Place("plain", Vec3(0, 0, 0));
    EXPECT_EQ(w.AddBox(plain, Vec3(1, 1, 1)).Serialize().at("obbRot"), json({{"x", 0}, {"y", 0}, {"z", 0}}));
}

// Every setting and the world shape as it stood come back; reading does not recompute it.
TEST(Colliders, SettingsRoundTripPerKind)
{
    CollisionWorld w(0);
    GameObject* o = w.Place("o", Vec3(1, 2, 3), Vec3(2, 2, 2), Vec3(0, 30, 0));
    SphereCollider& sphere = w.AddSphere(o, 0.75f);
    sphere.SetOffset(Vec3(0, 1, 0));
    sphere.SetLayer(5);
    sphere.SetTrigger(true);
    BoxCollider& box = w.AddBox(o, Vec3(1, 2, 3));
    box.SetOffset(Vec3(0.5f, 0, 0));
    box.SetStatic(true);
    CapsuleCollider& capsule = w.AddCapsule(o, 0.3f, 0.8f);
    capsule.SetOffset(Vec3(0, -1, 0));
    MeshCollider& mesh = w.Add<MeshCollider>(o);
    mesh.Deserialize(json::parse(R"({"layer": 7, "trigger": false, "static": true, "model": "RockCol"})"));

    auto roundTrip = [&](auto& original) {
        using T = std::decay_t<decltype(original)>;
        GameObject* other = w.Place("elsewhere", Vec3(-9, -9, -9));
        other->AddComponent<T>();
        T& copy = *other->GetComponent<T>();
        copy.Deserialize(original.Serialize());
        EXPECT_EQ(copy.Serialize(), original.Serialize()) << original.Serialize().dump();
        return &copy;
    };
    EXPECT_EQ(sphere.Serialize(), json::parse(R"({"layer": 5, "trigger": true, "static": false,
        "offset": {"x": 0, "y": 1, "z": 0}, "radius": 0.75, "spherePos": {"x": 1, "y": 3, "z": 3}, "sphereRadius": 1.5})"));
    SphereCollider* sphereCopy = roundTrip(sphere);
    // The stored world sphere, not its new owner's.
    ExpectNear(sphereCopy->GetSphere().center, Vec3(1, 3, 3));
    roundTrip(box);
    roundTrip(capsule);
    EXPECT_EQ(mesh.Serialize(), json::parse(R"({"layer": 7, "trigger": false, "static": true, "model": "RockCol"})"));
    roundTrip(mesh);
}

// A missing or mistyped key throws the document's error naming it; what came before it
// stays read.
TEST(Colliders, BadRecordsThrowNamingTheKey)
{
    CollisionWorld w(0);
    GameObject* o = w.Place("o", Vec3(1, 2, 3));
    SphereCollider& sphere = w.AddSphere(o, 2);
    sphere.SetLayer(3);
    BoxCollider& box = w.AddBox(o, Vec3(4, 4, 4));
    box.SetTrigger(true);
    CapsuleCollider& capsule = w.AddCapsule(o, 0.5f, 2);
    const json mesh = json::parse(R"({"layer": 0, "trigger": false, "static": false, "model": "RockCol"})");
    SphereCollider readSphere;
    BoxCollider readBox;
    CapsuleCollider readCapsule;
    MeshCollider readMesh;
    struct Case
    {
        const char* name;
        json saved;
        Collider* reader;
        const char* key;
        bool missing; // else given a string
    };
    const Case cases[] = {
        {"sphere without a radius", sphere.Serialize(), &readSphere, "radius", true},
        {"sphere with a layer of text", sphere.Serialize(), &readSphere, "layer", false},
        {"box with a scale of text", box.Serialize(), &readBox, "scale", false},
        {"box without its rotation", box.Serialize(), &readBox, "obbRot", true},
        {"capsule without its axis", capsule.Serialize(), &readCapsule, "capsuleUp", true},
        {"capsule with a static flag of text", capsule.Serialize(), &readCapsule, "static", false},
        {"mesh without a model", mesh, &readMesh, "model", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        json record = c.saved;
        if (c.missing)
            record.erase(c.key);
        else
            record[c.key] = "x";
        try
        {
            c.reader->Deserialize(record);
            ADD_FAILURE() << "no error";
        }
        catch (const json::exception& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        }
    }
    // What came before the failing key was read; what came after keeps its fresh value.
    SphereCollider partSphere;
    json noRadius = sphere.Serialize();
    noRadius.erase("radius");
    EXPECT_ANY_THROW(partSphere.Deserialize(noRadius));
    EXPECT_EQ(partSphere.GetLayer(), 3u);
    EXPECT_EQ(partSphere.GetOffset(), sphere.GetOffset());
    EXPECT_EQ(partSphere.GetSphere().radius, 1.0f);
    BoxCollider partBox;
    json badScale = box.Serialize();
    badScale["scale"] = "x";
    EXPECT_ANY_THROW(partBox.Deserialize(badScale));
    EXPECT_TRUE(partBox.IsTrigger());
    EXPECT_EQ(partBox.GetScale(), Vec3(1, 1, 1));
}

// Through the level loader: one line naming the file, the entry and the key; the level loads on.
TEST(Colliders, ALevelEntryThatCannotBeReadCostsOneLine)
{
    json section;
    {
        CollisionWorld w(0);
        w.AddSphere(w.Place("ball", Vec3(0, 0, 0)), 1);
        section = json::parse(w.Saved());
    }
    section["Factory"]["SphereCollider"]["Data_1"]["radius"] = "big";
    CollisionWorld w(0);
    testing::internal::CaptureStdout();
    w.factory.Deserialize(section, "Levels\\a.lvl");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Here got problem: Levels\\a.lvl: Factory.SphereCollider.Data_1 of object 0: ", 0), 0u) << out;
    EXPECT_NE(out.find("\"radius\""), std::string::npos) << out;
    ASSERT_NE(w.factory.GetGameObjectByName("ball"), nullptr);
    EXPECT_NE(w.factory.GetGameObjectByName("ball")->GetComponent<SphereCollider>(), nullptr);
}

// An entry with only the pool's own keys is what a collider added in the engine was saved
// as before colliders had settings: it loads as a fresh one and is saved in full.
TEST(Colliders, AnEntryWithoutSettingsLoadsAsAFreshCollider)
{
    json section;
    {
        CollisionWorld w(0);
        GameObject* o = w.Place("old", Vec3(4, 5, 6));
        w.Add<SphereCollider>(o);
        w.Add<BoxCollider>(o);
        w.Add<CapsuleCollider>(o);
        w.Add<MeshCollider>(o);
        section = json::parse(w.Saved());
    }
    for (const char* type : {"SphereCollider", "BoxCollider", "CapsuleCollider", "MeshCollider"})
    {
        json& entry = section["Factory"][type]["Data_1"];
        entry = {{"AttachedID", entry["AttachedID"]}, {"ID", entry["ID"]}, {"Enabled", true}};
    }
    CollisionWorld w(0);
    testing::internal::CaptureStdout();
    w.factory.Deserialize(section, "Levels\\old.lvl");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    GameObject* o = w.factory.GetGameObjectByName("old");
    ASSERT_NE(o, nullptr);
    const SphereCollider& sphere = *o->GetComponent<SphereCollider>();
    EXPECT_EQ(sphere.GetRadius(), 1);
    ExpectNear(sphere.GetSphere().center, Vec3(4, 5, 6));
    ExpectNear(o->GetComponent<BoxCollider>()->GetOBB().position, Vec3(4, 5, 6));
    ExpectNear(o->GetComponent<CapsuleCollider>()->GetCapsule().axis, Vec3(0, 1, 0));
    const json saved = json::parse(w.Saved());
    EXPECT_EQ(saved["Factory"]["SphereCollider"]["Data_1"]["sphereRadius"], 1);
    EXPECT_EQ(saved["Factory"]["BoxCollider"]["Data_1"]["obbScale"], json({{"x", 0.5}, {"y", 0.5}, {"z", 0.5}}));
    EXPECT_EQ(saved["Factory"]["CapsuleCollider"]["Data_1"]["capsuleHeight"], 1);
    EXPECT_EQ(saved["Factory"]["MeshCollider"]["Data_1"]["model"], "");
}

TEST(Colliders, ASlotHandedOutAgainStartsFresh)
{
    CollisionWorld w(0);
    auto rock = MakeMesh("RockCol", Floor(1, 0));
    GameObject* o = w.Place("o", Vec3(0, 0, 0));
    w.AddBox(o, Vec3(3, 3, 3)).SetTrigger(true);
    w.AddMesh(o, *rock).SetLayer(4);
    const unsigned boxSlot = o->GetComponent<BoxCollider>()->GetID();
    const unsigned meshSlot = o->GetComponent<MeshCollider>()->GetID();
    o->RemoveComponent<BoxCollider>();
    o->RemoveComponent<MeshCollider>();
    GameObject* p = w.Place("p", Vec3(0, 0, 0));
    BoxCollider& box = w.Add<BoxCollider>(p);
    MeshCollider& mesh = w.Add<MeshCollider>(p);
    ASSERT_EQ(box.GetID(), boxSlot);
    ASSERT_EQ(mesh.GetID(), meshSlot);
    EXPECT_FALSE(box.IsTrigger());
    EXPECT_EQ(box.GetScale(), Vec3(1, 1, 1));
    EXPECT_EQ(mesh.GetLayer(), 0u);
    EXPECT_EQ(mesh.GetMesh(), nullptr);
    EXPECT_EQ(mesh.GetPhyMesh(), nullptr);
    EXPECT_EQ(mesh.GetModel(), "");
}

// A mesh collider takes an announced mesh only under its model's name; it listens once on
// its owner's queue however often it is set up, and not at all once destroyed.
TEST(Colliders, MeshCollidersTakeOnlyTheirOwnAnnouncedMesh)
{
    CollisionWorld w(0);
    auto body = MakeMesh("Body", Floor(1, 0));
    auto rock = MakeMesh("RockCol", Floor(1, 0));
    GameObject* o = w.Place("o", Vec3(0, 0, 0));
    MeshCollider& collider = w.Add<MeshCollider>(o);
    // Something else that hears the same queue and drops the collider's mesh each time.
    struct Dropper
    {
        MeshCollider* collider;
        EventListener listener;
        void OnReady(ResourceReadyEvent*) { collider->SetMesh(nullptr); }
    } dropper{&collider, {}};
    dropper.listener.Register(o->GetEventManager(), &dropper, &Dropper::OnReady);
    collider.Deserialize(json::parse(R"({"layer": 0, "trigger": false, "static": false, "model": "RockCol"})"));
    o->SetTransformEdit(false);

    auto announce = [&](const Mesh& mesh) {
        o->GetEventManager()->QueueEvent<ResourceReadyEvent>(const_cast<Mesh*>(&mesh));
        o->GetEventManager()->Update();
    };
    announce(*body);
    EXPECT_EQ(collider.GetMesh(), nullptr) << "a renderer's mesh";
    EXPECT_EQ(collider.GetModel(), "RockCol");
    // Listed once, before the dropper: the dropper has the last word.
    announce(*rock);
    EXPECT_EQ(collider.GetMesh(), nullptr) << "the collider heard the announcement twice";
    dropper.listener.DeregisterFromManager(o->GetEventManager());
    dropper.listener.Clear();
    announce(*rock);
    EXPECT_EQ(collider.GetMesh(), rock.get());
    EXPECT_EQ(collider.GetPhyMesh(), &rock->GetTriangles());
    EXPECT_TRUE(o->GetTransformEdit()) << "the owner is announced again";

    // An unload of another mesh keeps it; of its own drops it, the name staying.
    o->GetEventManager()->QueueEvent<ResourceUnloadEvent<Mesh>>(body.get());
    o->GetEventManager()->Update();
    EXPECT_EQ(collider.GetMesh(), rock.get());
    o->GetEventManager()->QueueEvent<ResourceUnloadEvent<Mesh>>(rock.get());
    o->GetEventManager()->Update();
    EXPECT_EQ(collider.GetMesh(), nullptr);
    EXPECT_EQ(collider.GetModel(), "RockCol");

    o->RemoveComponent<MeshCollider>();
    announce(*rock);
    EXPECT_EQ(collider.GetMesh(), nullptr) << "a destroyed collider hears nothing";
}

// With the resource manager: a loaded mesh is taken as the collider is read, a later one
// when it is announced; a renderer's mesh announced to the same owner is left alone.
TEST(Colliders, MeshCollidersFindTheirMeshThroughTheResourceManager)
{
    ASSERT_GL_CONTEXT();
    CollisionWorld w(0);
    ResourceManager resources;
    resources.SetSystemEventManager(&w.systemEvents);
    w.factory.SetResourceManager(&resources);
    resources.AddLoadedResource<Mesh>("FloorCol", std::move(*MakeMesh("FloorCol", Floor(2, 0))));
    resources.SynchronizeData();
    const Mesh* floor = resources.GetResource<Mesh>("FloorCol");
    ASSERT_NE(floor, nullptr);

    json section;
    {
        CollisionWorld saving(0);
        GameObject* a = saving.Place("early", Vec3(0, 0, 0));
        saving.Add<MeshCollider>(a).Deserialize(json::parse(R"({"layer": 0, "trigger": false, "static": false,
                                                               "model": "FloorCol"})"));
        GameObject* b = saving.Place("late", Vec3(0, 0, 0));
        saving.Add<MeshCollider>(b).Deserialize(json::parse(R"({"layer": 0, "trigger": false, "static": false,
                                                               "model": "WallCol"})"));
        section = json::parse(saving.Saved());
    }
    w.factory.Deserialize(section, "Levels\\a.lvl");
    GameObject* early = w.factory.GetGameObjectByName("early");
    GameObject* late = w.factory.GetGameObjectByName("late");
    EXPECT_EQ(early->GetComponent<MeshCollider>()->GetMesh(), floor);
    EXPECT_EQ(late->GetComponent<MeshCollider>()->GetMesh(), nullptr);

    // The renderer of the late object waits for its own mesh too.
    resources.WaitForLoadNotification(late, "Body");
    resources.AddLoadedResource<Mesh>("WallCol", std::move(*MakeMesh("WallCol", Floor(1, 0))));
    resources.AddLoadedResource<Mesh>("Body", std::move(*MakeMesh("Body", Floor(1, 0))));
    resources.SynchronizeData();
    late->Update();
    EXPECT_EQ(late->GetComponent<MeshCollider>()->GetMesh(), resources.GetResource<Mesh>("WallCol"));
    EXPECT_EQ(late->GetComponent<MeshCollider>()->GetModel(), "WallCol");
    w.factory.ClearFactory();
    resources.UnloadAllResource();
}
