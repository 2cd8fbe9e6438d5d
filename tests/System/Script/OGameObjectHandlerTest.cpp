/*
 * Checks that a script's handle to a game object stays usable after the object is gone. Empty,
 * live and outdated handles are asked the same kinds of questions, first from C++ and then from
 * Lua, and the handles made by collision events are checked last. Destruction takes two steps
 * throughout: a request marks the object, and DestroyUpdate on the factory carries it out.
 */
#include "Support/ScriptFixture.h"

#include "Components/Transform.h"
#include "System/Event/CollisionEvents.h"
#include "System/Script/OGameObjectHandler.h"

#include <stdexcept>

using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::LuaRef;

namespace
{
using ObjectHandle = ScriptFixture;

// Returns the message of a std::runtime_error, or an empty string when the call does not throw.
// Exceptions of other types pass through and fail the test.
std::string NullError(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "";
}

TEST_F(ObjectHandle, AnEmptyHandleAnswersNeutrally)
{
    OGameObjectHandler empty(nullptr);
    EXPECT_FALSE(empty.IsValid());
    EXPECT_FALSE(empty.GetIfAlive());
    EXPECT_FALSE(empty.GetEnabled());
    EXPECT_EQ(empty.GetTag(), "Default");
    EXPECT_EQ(empty.GetName(), "");
    EXPECT_EQ(empty.GetID(), 0xFFFFFFFFu);
    EXPECT_EQ(empty.GetSerial(), 0xFFFFFFFFu);
    EXPECT_TRUE(empty.GetAllChildren().empty());
    EXPECT_EQ(empty.GetComponent<Transform>(), nullptr);
    // Changes through an empty handle are ignored without an exception.
    empty.SetName("x");
    empty.SetEnabled(false);
    empty.Destroy();
    empty.AddComponent<ScriptComponent>();
    // Looking up relatives is different: it throws, while the getters above return neutral values.
    EXPECT_EQ(NullError([&] { empty.GetChild("any"); }), "Object in script is null!");
    EXPECT_EQ(NullError([&] { empty.GetParent(); }), "Object in script is null!");
}

TEST_F(ObjectHandle, AValidHandleForwardsToItsObject)
{
    // Tags must be known to the factory before an object can take them. "Nobody" is not added, so
    // the tag still reads "Default" after it is set.
    factory.AddTag("Enemy");
    GameObject* root = Make("root");
    GameObject* child = Make("child", root);
    OGameObjectHandler handle(root);
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.GetName(), "root");
    EXPECT_EQ(handle.GetID(), root->GetID());
    handle.SetTag("Nobody");
    EXPECT_EQ(handle.GetTag(), "Default");
    handle.SetTag("Enemy");
    EXPECT_EQ(handle.GetTag(), "Enemy");
    // A live object without a parent gives an invalid handle and does not throw, unlike the same
    // call on an empty handle.
    EXPECT_FALSE(handle.GetParent().IsValid());
    EXPECT_EQ(handle.GetChild("child").GetObject(), child);
    EXPECT_FALSE(handle.GetChild("nobody").IsValid());
    EXPECT_EQ(OGameObjectHandler(child).GetParent().GetObject(), root);
    ASSERT_EQ(handle.GetAllChildren().size(), 1u);

    handle.AddComponent<ScriptComponent>();
    ScriptComponent* added = root->GetComponent<ScriptComponent>();
    ASSERT_NE(added, nullptr);
    handle.AddComponent<ScriptComponent>();
    // Getting the same pointer back shows that the first component was neither replaced nor
    // rebuilt.
    EXPECT_EQ(handle.GetComponent<ScriptComponent>(), added) << "a second addition does nothing";
    handle.RemoveComponent<ScriptComponent>();
    EXPECT_EQ(root->GetComponent<ScriptComponent>(), nullptr);

    // Valid until the destroy pass has run.
    handle.Destroy();
    // Destroy only requests the removal, so code that runs before the pass can still use the
    // object.
    EXPECT_TRUE(handle.IsValid());
    factory.DestroyUpdate();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.GetID(), 0xFFFFFFFFu);
}

TEST_F(ObjectHandle, AReusedSlotDoesNotMakeAnOldHandleValid)
{
    GameObject* first = Make("first");
    OGameObjectHandler old(first);
    factory.DestroyGameObject(first->GetID());
    factory.DestroyUpdate();
    GameObject* second = Make("second");
    // The rest of the test depends on this. Both objects have the same address, so a handle that
    // compared pointers alone would take the second object for the first.
    ASSERT_EQ(second, first) << "the slot is handed out again";
    EXPECT_TRUE(second->GetIfAlive());
    EXPECT_FALSE(old.IsValid());
    EXPECT_EQ(old.GetName(), "");
    EXPECT_EQ(old.GetComponent<Transform>(), nullptr);
    EXPECT_TRUE(OGameObjectHandler(second).IsValid());
}

TEST_F(ObjectHandle, ScriptsSeeTheHandlesAndReferences)
{
    GameObject* object = Make("seen");
    GameObject* gone = Make("gone");
    // Taken while the object is alive, so that it becomes outdated instead of starting out empty.
    const OGameObjectHandler goneHandle(gone);
    factory.DestroyGameObject(gone->GetID());
    factory.DestroyUpdate();
    LuaRef globals = LuaRef::GlobalTable(L);
    globals.Set("valid", OGameObjectHandler(object));
    globals.Set("stale", goneHandle);
    globals.Set("empty", OGameObjectHandler());
    globals.Set("ref", OEGORef(object));
    globals.Set("none", OEGORef());
    globals.Set("object", object);
    // 4294967295 is 0xFFFFFFFF, the ID of a handle without an object. An outdated handle answers
    // nil for its transform, whereas the live object further down raises an error because the
    // Transform class is not registered here.
    ExpectValues({
        {"valid:IsValid()", "true"},
        {"valid:GetName()", "seen"},
        {"valid:Alive()", "true"},
        {"stale:IsValid()", "false"},
        {"stale:GameObjectID()", "4294967295"},
        {"stale:GetTransform()", "nil"},
        {"stale:GetName()", ""},
        {"stale:GetTag()", "Default"},
        {"empty:IsValid()", "false"},
        {"ref:Get():GetName()", "seen"},
        {"ref:GetID() == object:GameObjectID()", "true"},
        {"none:GetID()", "4294967295"},
        {"none:Get()", "nil"},
        {"object:GetScriptComponent()", "nil"},
        {"object:FindChildByName('nobody')", "nil"},
        {"object:Parent()", "nil"},
        {"object.Owner", "nil"},
    });
    // Run returns the error text. The exception thrown in C++ has to arrive as a script error with
    // its message intact.
    EXPECT_NE(Run("empty:FindChildByName('x')").find("Object in script is null!"), std::string::npos);
    EXPECT_NE(Run("empty:Parent()").find("Object in script is null!"), std::string::npos);
    // The classes of later registrations fail as script errors until they are there.
    EXPECT_NE(Run("object:GetTransform()").find("is not registered"), std::string::npos);
}

TEST_F(ObjectHandle, TheOtherObjectOfACollision)
{
    GameObject* other = Make("other");
    EXPECT_EQ(CollisionEnterEvent(OEGORef(other)).GetOtherObject().GetObject(), other);
    // The serial seen through the handle must be the object's unique ID, not the ID of its slot.
    EXPECT_EQ(CollisionEvent(OEGORef(other)).GetOtherObject().GetSerial(), other->GetUniqueGameObjectID());
    EXPECT_TRUE(CollisionExitEvent(OEGORef(other)).GetOtherObject().IsValid());
    EXPECT_EQ(CollisionEnterEvent(OEGORef()).GetOtherObject().GetObject(), nullptr);
    // An ID that belongs to no object resolves to an empty handle, just like an empty reference.
    EXPECT_EQ(CollisionEnterEvent(OEGORef(100000)).GetOtherObject().GetObject(), nullptr);
    factory.DestroyGameObject(other->GetID());
    factory.DestroyUpdate();
    // After the pass has run, a reference to the destroyed object no longer leads to a valid
    // handle.
    EXPECT_FALSE(CollisionExitEvent(OEGORef(other)).GetOtherObject().IsValid());
}
}
