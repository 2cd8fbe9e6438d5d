/*
 * Checks the event types as plain values: what they hold by default, what they take from the
 * objects they are built from, and how they compare and copy. No event manager is involved; each
 * test constructs events directly and reads their public fields.
 */
#include "System/Event/CollisionEvents.h"
#include "System/Event/FrameEvents.h"
#include "System/Event/GameEvents.h"
#include "System/Event/GamepadEvents.h"
#include "System/Event/LoadingEvents.h"
#include "System/Event/ObjectEvents.h"
#include "System/Event/PointerEvents.h"
#include "System/Event/ResourceEvents.h"
#include "System/Event/WindowEvents.h"
#include "System/GameObjects/GameObject.h"

#include <gtest/gtest.h>

#include <string>

using namespace OrvaneEngine;

namespace
{
// Offers an id and an owner, the two things the component events are expected to record: id 5 with
// owner 12 becomes component 5 and owner id 12.
struct FakeComponent
{
    unsigned id;
    GameObject* owner;
    unsigned GetComponentID() const { return id; }
    GameObject* GetOwner() const { return owner; }
};
}

// Both kinds of custom event run through the same table. It covers a difference in case, a prefix
// in either direction, a trailing space and empty names, and an empty name matches only another
// empty one.
TEST(EventCatalogue, CheckEventMatchesTheWholeNameByteForByte)
{
    struct Case
    {
        const char* eventName;
        const char* asked;
        bool match;
    };
    const Case cases[] = {
        {"Boom", "Boom", true}, {"Boom", "boom", false}, {"Boom", "Boo", false},
        {"Boo", "Boom", false}, {"", "", true},          {"Boom", "", false},
        {"", "Boom", false},    {"Boom ", "Boom", false},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(CustomEvent(k.eventName).CheckEvent(k.asked), k.match) << k.eventName << " / " << k.asked;
        EXPECT_EQ(PrivateCustomEvent(k.eventName).CheckEvent(k.asked), k.match) << k.eventName;
    }
    // The length is given, so the name has three bytes with a zero in the middle. A comparison
    // that stopped at the zero would see "a" and match.
    EXPECT_FALSE(CustomEvent(std::string("a\0b", 3)).CheckEvent("a"));
}

// A reference to no object has the id 0xFFFFFFFF, while the plain owner and child ids start at 0.
// Code that tests for "none" must know which of the two it holds.
TEST(EventCatalogue, DefaultsHoldNoObject)
{
    EXPECT_EQ(ComponentCreatedEvent<FakeComponent>().m_component.GetID(), 0xFFFFFFFFu);
    EXPECT_EQ(ComponentCreatedEvent<FakeComponent>().m_ownerID, 0u);
    EXPECT_EQ(ComponentDestroyedEvent<FakeComponent>().m_component.GetID(), 0xFFFFFFFFu);
    EXPECT_EQ(ComponentDestroyedEvent<FakeComponent>().m_ownerID, 0u);
    EXPECT_EQ(ComponentCreatedEvent<GameObject>().m_gameObject.GetID(), 0xFFFFFFFFu);
    EXPECT_EQ(ComponentDestroyedEvent<GameObject>().m_gameObject.GetID(), 0xFFFFFFFFu);
    EXPECT_EQ(CollisionEnterEvent().m_otherObject.GetID(), 0xFFFFFFFFu);
    EXPECT_EQ(CollisionEvent().m_otherObject.GetID(), 0xFFFFFFFFu);
    EXPECT_EQ(CollisionExitEvent().m_otherObject.GetID(), 0xFFFFFFFFu);
    EXPECT_EQ(CollisionEnterEvent().m_contactNormal, Vec3(0, 0, 0));
    EXPECT_TRUE(CollisionEvent().m_contactPoints.empty());
    EXPECT_FALSE(CollisionExitEvent().m_isTrigger);
    EXPECT_EQ(TransformEditEvent().m_gameObject, nullptr);
    EXPECT_EQ(ResourceReadyEvent().m_resource, nullptr);
    EXPECT_EQ(WindowDragFileEvent().m_drop, nullptr);
    EXPECT_EQ(ParentEvent().m_childID, 0u);
    EXPECT_EQ(WindowResizeEvent().m_width, 0);
    EXPECT_EQ(WindowMouseWheelEvent().m_delta, 0);
    EXPECT_TRUE(ToLoadEvent().m_name.empty());
    EXPECT_TRUE(ResourceToUnloadEvent<FakeComponent>().m_name.empty());
}

TEST(EventCatalogue, ComponentEventsFromObjects)
{
    GameObject owner;
    owner.SetID(12);
    FakeComponent component{5, &owner};
    ComponentCreatedEvent<FakeComponent> created(&component);
    EXPECT_EQ(created.m_component.GetID(), 5u);
    EXPECT_EQ(created.m_ownerID, 12u);
    // The cast names the pointer type, so the constructor that takes a component is the one tested
    // with null.
    ComponentDestroyedEvent<FakeComponent> destroyed(static_cast<FakeComponent*>(nullptr));
    EXPECT_EQ(destroyed.m_component.GetID(), 0xFFFFFFFFu);

    EXPECT_EQ(ComponentCreatedEvent<GameObject>(&owner).m_gameObject.GetID(), 12u);
    EXPECT_EQ(ComponentCreatedEvent<GameObject>(static_cast<GameObject*>(nullptr)).m_gameObject.GetID(),
              0xFFFFFFFFu);
    EXPECT_EQ(ComponentDestroyedEvent<GameObject>(&owner).m_gameObject.GetID(), 12u);
}

TEST(EventCatalogue, CopyingAContactEventCopiesItsPoints)
{
    // The copy is then changed in both ways, one point overwritten and one removed. If the points
    // were shared, the original would show 9, 9, 9 and a size of 1.
    CollisionEnterEvent first(OEGORef(3u), Vec3(0, 1, 0), {Vec3(1, 2, 3), Vec3(4, 5, 6)}, true);
    CollisionEnterEvent copy(first);
    copy.m_contactPoints[0] = Vec3(9, 9, 9);
    copy.m_contactPoints.pop_back();
    EXPECT_EQ(first.m_contactPoints.size(), 2u);
    EXPECT_EQ(first.m_contactPoints[0], Vec3(1, 2, 3));
    EXPECT_EQ(first.m_otherObject.GetID(), 3u);
    EXPECT_TRUE(first.m_isTrigger);

    // Only the object is given, so the normal, the points and the trigger flag take their
    // defaults.
    CollisionEvent stay(OEGORef(4u));
    EXPECT_EQ(stay.m_contactNormal, Vec3(0, 0, 0));
    EXPECT_TRUE(stay.m_contactPoints.empty());
}

TEST(EventCatalogue, WindowKeyCodesAreSignedBytes)
{
    // 0x90 is 144, which as a signed byte is 144 - 256 = -112. Code that uses the value as an
    // index or prints it has to convert it to unsigned first.
    EXPECT_EQ(WindowKeyDownEvent(static_cast<char>(0x90)).m_keyCode, -112);
    EXPECT_EQ(WindowKeyUpEvent(4).m_keyCode, 4);
    // The event points to the list of files, so the list must live as long as the event is read.
    DroppedFiles files{{"C:\\art\\rock.png"}};
    EXPECT_EQ(WindowDragFileEvent(&files).m_drop->paths.front(), "C:\\art\\rock.png");
}
