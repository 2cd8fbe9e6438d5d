/*
 * Checks single game objects: their initial values, copying, creation, updating, destruction,
 * family queries and tags. Tests that need pools build a World, whose factory makes the objects
 * and whose system and transform event managers queue the announcements. EventLog turns those
 * announcements into text lines, and each Take returns the lines gathered since the one before, so
 * a Take with an unused result just clears the setup's lines. Pinged does the same job for an
 * object's own event queue by counting deliveries.
 */
#include "Components/Component.h"
#include "Components/PointLight.h"
#include "Components/Transform.h"
#include "Support/ScopedBuildKind.h"
#include "Support/FactoryFixture.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
struct PingEvent : Event
{
};

// Counts pings delivered through one object's event manager. It is registered by address, so it
// must stay in place while events can still arrive.
struct Pinged
{
    int count = 0;
    EventListener listener;
    void OnPing(PingEvent*) { ++count; }
};
}

TEST(GameObjectTest, EveryFieldHasAValueBeforeInitialize)
{
    // A made-up address that is compared and never followed. The constructor may store the factory
    // but must not call into it.
    GameObjectFactory* factory = reinterpret_cast<GameObjectFactory*>(0x40);
    GameObject o(factory);
    // An unset id reads as the largest 32-bit value and not as 0, because 0 is the id of the first
    // object in the pool.
    EXPECT_EQ(o.GetID(), 0xFFFFFFFFu);
    EXPECT_FALSE(o.GetIfAlive() || o.GetIfEnabled() || o.GetIfSerializable() || o.GetIfSetToDestroy());
    EXPECT_EQ(o.GetName(), "");
    EXPECT_EQ(o.GetTagID(), 0u);
    EXPECT_TRUE(o.GetIfDestroyOnLoad());
    EXPECT_FALSE(o.GetTransformEdit());
    EXPECT_FALSE(o.GetIfArchetypeLinked());
    EXPECT_TRUE(o.GetComponentList().empty());
    EXPECT_EQ(o.GetGameObjectFactory(), factory);
    EXPECT_EQ(o.GetLayerID(), 1u);
    EXPECT_EQ(o.GetArchetypeLink(), "");
    EXPECT_EQ(o.GetUniqueGameObjectID(), 0xFFFFFFFFu);

    PointLight light;
    EXPECT_FALSE(light.GetIfAlive() || light.GetIfEnabled());
    EXPECT_EQ(light.GetAttachedGOID(), 0xFFFFFFFFu);
    EXPECT_EQ(light.GetComponentID(), 0xFFFFFFFFu);
    EXPECT_EQ(light.GetOwner(), nullptr);
    EXPECT_EQ(light.GetFactory(), nullptr);
}

TEST(GameObjectTest, CopyGetsAFreshEventManager)
{
    GameObject original;
    original.SetName("template");
    original.SetLayerID(4);
    Pinged pinged;
    pinged.listener.Register(original.GetEventManager(), &pinged, &Pinged::OnPing);
    // Left pending on purpose while the copy is made. A shared manager, or a copied queue with its
    // listener, would show up in the counts below.
    original.GetEventManager()->QueueEvent<PingEvent>();

    GameObject copy(original);
    EXPECT_EQ(copy.GetName(), "template");
    EXPECT_EQ(copy.GetLayerID(), 4u);
    EXPECT_NE(copy.GetEventManager(), original.GetEventManager());
    copy.GetEventManager()->QueueEvent<PingEvent>();
    copy.GetEventManager()->Update();
    // The copy's manager has no listener, so its ping reaches nobody. The original then delivers
    // its single pending ping, which shows that copying neither took nor doubled it.
    EXPECT_EQ(pinged.count, 0);
    original.GetEventManager()->Update();
    EXPECT_EQ(pinged.count, 1);

    // Assignment keeps the target's layer, link, unique id and manager.
    GameObject target;
    target.SetLayerID(9);
    target.SetArchetypeLink("Crate");
    target.SetIfArchetypeLinked(true);
    target.SetUniqueGameObjectID(77);
    EventManager* manager = target.GetEventManager();
    // A new object is not alive, so setting the flag on the source makes it visible that
    // assignment carries it over.
    original.SetIfAlive(true);
    target = original;
    EXPECT_EQ(target.GetName(), "template");
    EXPECT_TRUE(target.GetIfAlive());
    EXPECT_EQ(target.GetLayerID(), 9u);
    EXPECT_EQ(target.GetArchetypeLink(), "Crate");
    EXPECT_TRUE(target.GetIfArchetypeLinked());
    EXPECT_EQ(target.GetUniqueGameObjectID(), 77u);
    EXPECT_EQ(target.GetEventManager(), manager);

    // A page of copies: one object's queue is not another's.
    World w;
    GFactory& pool = w.factory.GetGameObjectPool();
    // Indices 0 to 65 come into being. The first page ends at 63, so 64 and 65 are neighbours on a
    // page the pool had to add. If they shared a manager, updating 65 would deliver the ping
    // queued on 64.
    for (unsigned i = 0; i < 66; ++i)
        pool.create(GFactory::kAnyIndex);
    Pinged second;
    second.listener.Register(pool[65].GetEventManager(), &second, &Pinged::OnPing);
    pool[64].GetEventManager()->QueueEvent<PingEvent>();
    pool[65].GetEventManager()->Update();
    EXPECT_EQ(second.count, 0);
}

TEST(GameObjectTest, CreationInitialisesAnnouncesAndStamps)
{
    World w;
    GameObject* a = w.Create();
    GameObject* b = w.Create();
    EXPECT_EQ(a->GetID(), 0u);
    EXPECT_TRUE(a->GetIfAlive() && a->GetIfEnabled() && a->GetIfSerializable() && a->GetState());
    EXPECT_EQ(a->GetName(), "GameObject");
    EXPECT_EQ(a->GetTag(), "Default");
    EXPECT_EQ(a->GetLayerID(), 1u);
    EXPECT_NE(a->GetComponent<Transform>(), nullptr);
    EXPECT_EQ(b->GetUniqueGameObjectID(), a->GetUniqueGameObjectID() + 1);
    EXPECT_EQ(w.factory.GetGameObject(1), b);
    // One page covers the indices 0 to 63, so 64 is the first that must give null.
    EXPECT_EQ(w.factory.GetGameObject(64), nullptr);
    EXPECT_EQ(OEGORef(1u).Get(), b);

    // A chosen index: taken when free, refused otherwise with nothing changed.
    EXPECT_EQ(w.factory.CreateGameObject(5), nullptr); // the free list is empty
    // Only an index on the free list can be chosen, and index 5 was never handed out. Giving slot
    // 0 back to the pool puts it on that list.
    w.factory.GetGameObjectPool().destroy(0);
    a->DestroyUpdate();
    // Index 1 still belongs to b. The refusal must leave the size at 1, and index 0 must remain
    // available for the next call.
    EXPECT_EQ(w.factory.CreateGameObject(1), nullptr);
    EXPECT_EQ(w.factory.GetGameObjectPool().size(), 1u);
    // The same pointer comes back, because a slot keeps its address when it is freed and used
    // again.
    EXPECT_EQ(w.factory.CreateGameObject(0), a);
    EXPECT_TRUE(a->GetIfAlive());
}

TEST(GameObjectTest, UpdateAnnouncesTransformEditsOnlyWhilePlayIsStopped)
{
    for (BuildKind kind : {BuildKind::SharedLibrary, BuildKind::GameProgram})
    {
        // Declared ahead of the world so that the world is both built and torn down under this
        // build kind.
        ScopedBuildKind scoped(kind);
        World w;
        EventLog log;
        log.WatchParenting(w.transformEvents);
        GameObject* o = w.Create();
        Pinged pinged;
        pinged.listener.Register(o->GetEventManager(), &pinged, &Pinged::OnPing);

        w.engine.running = true;
        TransformOf(o).SetLocalPosition(1, 2, 3);
        o->GetEventManager()->QueueEvent<PingEvent>();
        // While play runs, the object's own events are delivered, but the transform edit stays
        // pending. The flag must survive this update so that the edit can be announced once play
        // stops.
        o->Update();
        EXPECT_EQ(pinged.count, 1);
        EXPECT_TRUE(o->GetTransformEdit());
        EXPECT_TRUE(log.Take(w.transformEvents).empty());

        w.engine.running = false;
        o->Update();
        if (kind == BuildKind::SharedLibrary)
        {
            EXPECT_EQ(log.Take(w.transformEvents), (Lines{"edit 0"}));
            EXPECT_FALSE(o->GetTransformEdit());
        }
        else
        {
            // The game program always runs the game.
            EXPECT_TRUE(log.Take(w.transformEvents).empty());
            EXPECT_TRUE(o->GetTransformEdit());
        }

        // A disabled object's events wait for UpdateSpecial, which announces the edit anyway.
        o->SetIfEnabled(false);
        // The two build kinds reach this point with different flags, cleared in the shared library
        // and still set in the game program. Setting it here gives both the same start.
        o->SetTransformEdit(true);
        w.engine.running = true;
        TransformOf(o).SetLocalPosition(1, 2, 3);
        o->GetEventManager()->QueueEvent<PingEvent>();
        o->Update();
        EXPECT_EQ(pinged.count, 1);
        o->UpdateSpecial();
        EXPECT_EQ(pinged.count, 2);
        EXPECT_EQ(log.Take(w.transformEvents), (Lines{"edit 0"}));

        // Marking the object is enough to stop delivery. It has not been torn down yet, but
        // UpdateSpecial leaves its new ping waiting.
        o->Destroy();
        o->GetEventManager()->QueueEvent<PingEvent>();
        o->UpdateSpecial();
        EXPECT_EQ(pinged.count, 2);
    }
}

TEST(GameObjectTest, DestroyMarksAndDestroyUpdateTearsDown)
{
    World w;
    EventLog log;
    log.WatchObjects(w.systemEvents);
    log.WatchComponent<Transform>(w.systemEvents);
    log.WatchComponent<PointLight>(w.systemEvents);
    GameObject* o = w.Create();
    o->AddComponent<PointLight>();
    o->SetName("Lamp");
    o->SetTagID(3);
    o->SetArchetypeLink("Lamp");
    o->SetIfArchetypeLinked(true);
    Pinged pinged;
    pinged.listener.Register(o->GetEventManager(), &pinged, &Pinged::OnPing);
    o->GetEventManager()->QueueEvent<PingEvent>();
    log.Take(w.systemEvents);

    // Destroy only marks and announces. The object stays alive with its components until
    // DestroyUpdate, so other code can still reach it when the announcement arrives.
    o->Destroy();
    EXPECT_TRUE(o->GetIfSetToDestroy());
    EXPECT_TRUE(o->GetIfAlive());
    EXPECT_EQ(log.Take(w.systemEvents), (Lines{"object destroyed 0"}));

    o->DestroyUpdate();
    EXPECT_FALSE(o->GetIfAlive() || o->GetIfEnabled() || o->GetIfSerializable() || o->GetIfSetToDestroy());
    EXPECT_TRUE(o->GetComponentList().empty());
    EXPECT_EQ(o->GetArchetypeLink(), "");
    EXPECT_FALSE(o->GetIfArchetypeLinked());
    // Name and tag outlive the teardown, unlike the archetype link and the components. A look-up
    // by either one must therefore check for life first.
    EXPECT_EQ(o->GetName(), "Lamp");
    EXPECT_EQ(o->GetTagID(), 3u);
    Lines lines = log.Take(w.systemEvents);
    std::sort(lines.begin(), lines.end());
    // Component types have separate pools, so the transform and the light both sit at index 0 and
    // both belong to object 0. That is why the two lines are equal.
    EXPECT_EQ(lines, (Lines{"destroyed 0 of 0", "destroyed 0 of 0"})); // the transform and the light
    o->GetEventManager()->QueueEvent<PingEvent>();
    o->GetEventManager()->Update();
    // Zero covers two pings: the one queued before the teardown was dropped, and the one queued
    // after it found no listener.
    EXPECT_EQ(pinged.count, 0);

    // Nothing left to destroy a second time.
    o->DestroyUpdate();
    EXPECT_TRUE(log.Take(w.systemEvents).empty());
    EXPECT_EQ(w.factory.GetComponentPool<Transform>().size(), 0u);

    GameObject* p = w.Create();
    p->AddComponent<PointLight>();
    log.Take(w.systemEvents);
    // The forced form sends no events, yet it must still give the components back to their pools.
    p->ForceDestroyUpdate();
    EXPECT_TRUE(log.Take(w.systemEvents).empty());
    EXPECT_EQ(w.factory.GetComponentPool<PointLight>().size(), 0u);
    // A slot that held a tagged object comes back with the default tag.
    EXPECT_EQ(w.Create()->GetTagID(), 0u);
}

TEST(GameObjectTest, DestroyingAParentMarksItsChildren)
{
    World w;
    GameObject* root = w.Create();
    GameObject* parent = w.Create();
    GameObject* a = w.Create();
    GameObject* b = w.Create();
    // The ids are root 0, parent 1, a 2 and b 3. The expected lines below use them.
    TransformOf(root).AddChild(Ref(parent));
    TransformOf(parent).AddChild(Ref(a));
    TransformOf(parent).AddChild(Ref(b));
    EventLog sys, tr;
    sys.WatchObjects(w.systemEvents);
    tr.WatchParenting(w.transformEvents);
    sys.Take(w.systemEvents);
    tr.Take(w.transformEvents);

    // Children are marked and announced here but not torn down, which leaves them to a later pass.
    // The parent itself leaves root at once, announced exactly one time as "unparent 0 1".
    parent->DestroyUpdate();
    EXPECT_TRUE(a->GetIfSetToDestroy() && b->GetIfSetToDestroy());
    EXPECT_EQ(sys.Take(w.systemEvents), (Lines{"object destroyed 2", "object destroyed 3"}));
    Lines parenting = tr.Take(w.transformEvents);
    EXPECT_EQ(std::count(parenting.begin(), parenting.end(), "unparent 0 1"), 1);
    EXPECT_EQ(TransformOf(root).GetChildCount(), 0u);

    // The children then leave a dead parent silently.
    a->DestroyUpdate();
    b->ForceDestroyUpdate();
    parenting = tr.Take(w.transformEvents);
    // Other parenting lines are allowed, so the check looks only for lines that begin with
    // "unparent".
    EXPECT_EQ(std::count_if(parenting.begin(), parenting.end(), [](auto& l) { return l.rfind("unparent", 0) == 0; }),
              0);
}

TEST(GameObjectTest, EnablingAndFamilyQueries)
{
    World w;
    GameObject* parent = w.Create();
    GameObject* a = w.Create();
    GameObject* b = w.Create();
    GameObject* grandchild = w.Create();
    a->SetName("A");
    b->SetName("B");
    grandchild->SetName("Deep");
    TransformOf(parent).AddChild(Ref(a));
    TransformOf(parent).AddChild(Ref(b));
    TransformOf(a).AddChild(Ref(grandchild));
    grandchild->AddComponent<PointLight>();
    PointLight* light = grandchild->GetComponent<PointLight>();

    EXPECT_EQ(a->GetParent(), parent);
    EXPECT_EQ(parent->GetParent(), nullptr);
    EXPECT_EQ(parent->GetChild("B"), b);
    EXPECT_EQ(parent->GetChild("Deep"), nullptr);
    EXPECT_EQ(parent->GetChild(1u), b);
    EXPECT_EQ(parent->GetChild(2u), nullptr);
    EXPECT_EQ(parent->GetChildFamily("Deep"), grandchild);
    b->SetName("Deep");
    // Since a comes before b, a plain depth-first walk would meet the grandchild first. The search
    // has to try all direct children before it goes deeper.
    EXPECT_EQ(parent->GetChildFamily("Deep"), b); // a direct child first
    std::vector<OEGORef> children = parent->GetAllChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].GetID(), a->GetID());
    EXPECT_EQ(children[1].GetID(), b->GetID());

    // The light is switched off by itself before its family is. Enabling the family later does not
    // bring that separate choice back: everything below the parent is switched on.
    light->SetIfEnabled(false);
    parent->SetIfEnabled(false);
    EXPECT_FALSE(grandchild->GetIfEnabled());
    EXPECT_FALSE(TransformOf(grandchild).GetIfEnabled());
    parent->SetIfEnabled(true);
    EXPECT_TRUE(grandchild->GetIfEnabled());
    EXPECT_TRUE(light->GetIfEnabled()); // re-enabled with the family
    grandchild->SetIfEnabled(false);
    // A component cannot be on while its owner is off, so this call has no visible effect until
    // the owner is enabled again.
    light->SetIfEnabled(true);
    EXPECT_FALSE(light->GetIfEnabled()); // its owner is off
    grandchild->SetIfEnabled(true);
    EXPECT_TRUE(light->GetIfEnabled());
    light->SetIfAlive(false);
    EXPECT_FALSE(light->GetIfEnabled());
}

TEST(GameObjectTest, Tags)
{
    World w;
    GameObjectFactory::TagList& tags = w.factory.GetTagList();
    w.factory.AddTag("Enemy");
    w.factory.AddTag("Player");
    w.factory.AddTag("Enemy");
    EXPECT_EQ(tags, (GameObjectFactory::TagList{{"Default", 0}, {"Enemy", 1}, {"Player", 2}}));
    // The list is returned by reference, so this edits the factory's own tags. It leaves a gap at
    // 1, which the next new tag fills instead of taking 3.
    tags.erase("Enemy");
    w.factory.AddTag("Pickup");
    EXPECT_EQ(tags.at("Pickup"), 1u);

    GameObject* o = w.Create();
    o->SetTag("Player");
    EXPECT_EQ(o->GetTagID(), 2u);
    EXPECT_EQ(o->GetTag(), "Player");
    // An unknown name leaves the old tag in place. An id without a name, as with 40 below, reads
    // back as an empty string.
    o->SetTag("Nobody");
    EXPECT_EQ(o->GetTagID(), 2u);
    o->SetTagID(40);
    EXPECT_EQ(o->GetTag(), "");

    // Three tags exist already, so the list grows by 497 of these 600 names and then stays at its
    // limit of 500.
    for (int i = 0; i < 600; ++i)
        w.factory.AddTag("T" + std::to_string(i));
    EXPECT_EQ(tags.size(), 500u);
}
