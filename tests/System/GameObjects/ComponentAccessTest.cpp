/*
 * Exercises how components are added to objects, found, wired to the engine's systems and removed,
 * and how the pools beneath hand out and take back their slots. Typed tests run one sequence over
 * many component types, while ProbeComponent records the calls a pool makes on it. An EventLog
 * turns queued events into lines, and Take returns those gathered since the last call, so each
 * check covers just the steps before it. In lines such as "destroyed 3 of 0" the first number is
 * the component's index and the second its object's. Build kind matters to some results and must
 * be set before the factory is constructed.
 */
#include "Components/ActionControl.h"
#include "Components/Animation.h"
#include "Components/AudioListener.h"
#include "Components/AudioSource.h"
#include "Components/BoxCollider.h"
#include "Components/Camera.h"
#include "Components/CapsuleCollider.h"
#include "Components/CharacterController.h"
#include "Components/Decal.h"
#include "Components/DirectionalLight.h"
#include "Components/FSM.h"
#include "Components/GUIObject.h"
#include "Components/Grid.h"
#include "Components/LineRenderer.h"
#include "Components/MeshCollider.h"
#include "Components/MeshRenderer.h"
#include "Components/ParticleEmitter.h"
#include "Components/PointLight.h"
#include "Components/Rigidbody.h"
#include "Components/ScriptComponent.h"
#include "Components/SphereCollider.h"
#include "Components/TextRenderer.h"
#include "Components/TrailRenderer.h"
#include "Components/Transform.h"
#include "Support/ScopedBuildKind.h"
#include "System/Graphics/Graphics.h"
#include "Support/FactoryFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Makes a pointer that serves purely as an identity: a test sets it on the factory and later
// checks that a component holds the same one. The tests give each system a different address.
template <typename T>
T* FakeSystem(std::uintptr_t address)
{
    // Never followed: the attach steps only store it.
    return reinterpret_cast<T*>(address);
}

// Passes only when the call throws an OEException with the NOT_FOUND code and exactly this text.
// An exception of another type is not caught here and fails the calling test.
void ExpectOEException(const std::function<void()>& call, const std::string& message)
{
    try
    {
        call();
        // FAIL returns from this helper alone, so the test that called it carries on with its next
        // check.
        FAIL() << "no exception, expected " << message;
    }
    catch (const OEException& e)
    {
        EXPECT_EQ(e.code(), OEException::NOT_FOUND);
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// Records what the pool runs on it; its Destroy can be made to fail.
struct ProbeComponent : Component
{
    // Both switches are static because the pool constructs its components itself and a test has no
    // instance to set up beforehand. A test that changes one must put it back, since the value
    // stays for the tests after it. With a null log nothing is recorded.
    static inline std::vector<std::string>* log = nullptr;
    static inline bool failDestroy = false;
    void Initialize() override
    {
        // The id and the alive flag are written as they are at the moment of the call, which shows
        // whether the pool sets them before or after Initialize.
        if (log)
            log->push_back("init " + std::to_string(GetComponentID()) + (GetIfAlive() ? " alive" : " dead"));
    }
    void Destroy() override
    {
        if (log)
            log->push_back("destroy " + std::to_string(GetComponentID()) + (GetIfAlive() ? " alive" : " dead"));
        // The throw comes after the log line, so a failed attempt is recorded as well.
        if (failDestroy)
            throw std::runtime_error("destroy failed");
    }
    void ForceDestroy() override
    {
        if (log)
            log->push_back("force destroy " + std::to_string(GetComponentID()));
    }
    json Serialize() const override { return {}; }
    void Deserialize(const json&) override {}
};
}

// Holds no state: the test body builds its own World, so no component type sees slots or events
// left by another.
template <typename T>
class ComponentAccessTest : public ::testing::Test
{
};

using AddableTypes = ::testing::Types<SphereCollider, CapsuleCollider, BoxCollider, Rigidbody, MeshRenderer, PointLight,
                                      DirectionalLight, Camera, AudioListener, AudioSource, ScriptComponent,
                                      TextRenderer, Animation, ParticleEmitter, TrailRenderer, GUIObject, Decal>;
// Instantiates the typed test once for each type listed in AddableTypes.
TYPED_TEST_SUITE(ComponentAccessTest, AddableTypes);

TYPED_TEST(ComponentAccessTest, AddGetRemoveWithTheirEvents)
{
    using T = TypeParam;
    World w;
    GameObject* a = w.Create();
    GameObject* b = w.Create();
    EventLog log;
    log.WatchComponent<T>(w.systemEvents);
    log.WatchObjects(w.systemEvents);
    // Drops whatever is still queued from creating the two objects, so that the next Take starts
    // from nothing.
    log.Take(w.systemEvents);

    EXPECT_EQ(a->GetComponent<T>(), nullptr);
    a->AddComponent<T>();
    T* first = a->GetComponent<T>();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->GetIfAlive());
    EXPECT_TRUE(first->GetIfEnabled());
    EXPECT_EQ(first->GetOwner(), a);
    EXPECT_EQ(first->GetAttachedGOID(), a->GetID());
    EXPECT_EQ(first->GetComponentID(), 0u);
    EXPECT_EQ(first->GetFactory(), w.factory.GetFactory<T>());
    EXPECT_EQ(OERef<T>(0).Get(), first);
    // A reference made from the bare index 0 finds the same component the object returns. The
    // index is all it needs, as the pool is looked up by type.
    EXPECT_EQ(log.Take(w.systemEvents), (Lines{"created 0 of 0", "edit 0"}));

    // A second add of the same type changes nothing: the object keeps its first component and no
    // event is sent.
    a->AddComponent<T>();
    EXPECT_EQ(a->GetComponent<T>(), first);
    EXPECT_TRUE(log.Take(w.systemEvents).empty());

    b->AddComponent<T>();
    EXPECT_EQ(b->GetComponent<T>()->GetComponentID(), 1u);
    EXPECT_EQ(log.Take(w.systemEvents), (Lines{"created 1 of 1", "edit 1"}));

    // Removal takes the entry out of the object but leaves the slot's memory in the pool, so the
    // old pointer can still be read here and shows a dead, disabled component.
    a->RemoveComponent<T>();
    EXPECT_EQ(a->GetComponent<T>(), nullptr);
    EXPECT_EQ(OERef<T>(0).Get(), first); // the slot still resolves, dead
    EXPECT_FALSE(first->GetIfAlive());
    EXPECT_FALSE(first->GetIfEnabled());
    EXPECT_EQ(log.Take(w.systemEvents), (Lines{"destroyed 0 of 0"}));
    // With no entry left to remove the call throws, and it does so without announcing a second
    // destruction.
    ExpectOEException([&] { a->RemoveComponent<T>(); }, "Fail to Remove Component");
    EXPECT_TRUE(log.Take(w.systemEvents).empty());

    // The slot just freed comes back for the next one.
    b->RemoveComponent<T>();
    // Indices 0 and 1 are both free by now, 0 having been freed first. Getting 1 shows that the
    // index freed last is handed out first. The pool's size counts live components, hence 1.
    a->AddComponent<T>();
    EXPECT_EQ(a->GetComponent<T>()->GetComponentID(), 1u);
    EXPECT_EQ(w.factory.GetComponentPool<T>().size(), 1u);
}

// Creating an object brings its Transform along, and the component's events come before the one
// for the object. Adding another Transform leaves the first in place and sends nothing. Calling
// DestroyUpdate on the object then destroys the Transform and announces it.
TEST(ComponentAccess, TransformComesWithTheObjectAndStays)
{
    World w;
    EventLog log;
    log.WatchComponent<Transform>(w.systemEvents);
    log.WatchObjects(w.systemEvents);
    GameObject* a = w.Create();
    EXPECT_EQ(log.Take(w.systemEvents), (Lines{"created 0 of 0", "edit 0", "object created 0"}));
    Transform* t = a->GetComponent<Transform>();
    ASSERT_NE(t, nullptr);
    a->AddComponent<Transform>();
    EXPECT_EQ(a->GetComponent<Transform>(), t);
    EXPECT_TRUE(log.Take(w.systemEvents).empty());

    a->DestroyUpdate();
    EXPECT_EQ(log.Take(w.systemEvents), (Lines{"destroyed 0 of 0"}));
}

// A type without a pool fails in two different ways: GetFactory throws an OEException naming the
// class, while GetComponentPool throws std::out_of_range. Callers that catch one will not catch
// the other.
TEST(ComponentAccess, UnregisteredTypesAndErrorTexts)
{
    EventManager events;
    GameObjectFactory factory;
    factory.SetSystemEventManager(&events);
    ExpectOEException([&] { factory.GetFactory<Decal>(); }, "class OrvaneEngine::Decal Not Found");
    // EXPECT_THROW sees only the exception's type, so the inner catch compares the text and
    // rethrows for the outer check.
    EXPECT_THROW(
        {
            try
            {
                factory.GetComponentPool<Decal>();
            }
            catch (const std::out_of_range& e)
            {
                EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
                throw;
            }
        },
        std::out_of_range);
    EXPECT_THROW(OERef<Decal>(0).Get(), std::out_of_range);
    // A reference without an index gives null before any pool is looked up, so it works even for
    // an unregistered type. With index 0, as above, the missing pool throws.
    EXPECT_EQ(OERef<Decal>().Get(), nullptr);

    factory.MakeFactory<Transform>();
    GameObject* object = factory.CreateGameObject(GFactory::kAnyIndex);
    ExpectOEException([&] { object->AddComponent<Decal>(); }, "class OrvaneEngine::Decal Not Found");
    // The failed add left no entry behind.
    EXPECT_EQ(object->GetComponent<Decal>(), nullptr);
    // A single page holds indices 0 to 63, so 64 is the first one out of range.
    EXPECT_THROW(OERef<Transform>(64).Get(), std::out_of_range);
}

// When a component's Destroy throws, the shared library kind replaces the exception with the
// general "Fail to Remove Component", while the game program kind lets the original
// std::runtime_error through.
TEST(ComponentAccess, RemoveFailureInBothBuildKinds)
{
    for (BuildKind kind : {BuildKind::SharedLibrary, BuildKind::GameProgram})
    {
        // Declared before the World, so that the World is both constructed and torn down under
        // this kind.
        ScopedBuildKind scoped(kind);
        World w;
        w.factory.MakeFactory<ProbeComponent>();
        GameObject* object = w.Create();
        object->AddComponent<ProbeComponent>();
        ProbeComponent::failDestroy = true;
        if (kind == BuildKind::SharedLibrary)
            ExpectOEException([&] { object->RemoveComponent<ProbeComponent>(); }, "Fail to Remove Component");
        else
            EXPECT_THROW(object->RemoveComponent<ProbeComponent>(), std::runtime_error);
        // Switched off straight after the failing call, so that later removals and the teardown of
        // the World don't throw.
        ProbeComponent::failDestroy = false;
        // The failed step left the entry.
        EXPECT_NE(object->GetComponent<ProbeComponent>(), nullptr);
        // A missing entry reads the same in both.
        GameObject* other = w.Create();
        ExpectOEException([&] { other->RemoveComponent<ProbeComponent>(); }, "Fail to Remove Component");
    }
}

// Systems are set on the factory before the object gets its components, because adding copies the
// pointers held at that time. Some types are wired by AddComponent, others only by AttachStep, and
// the test checks both groups.
TEST(ComponentAccess, WiringOnAddAndAttachSteps)
{
    World w;
    Graphics graphics;
    w.factory.SetGraphicsSystem(&graphics);
    w.factory.SetScriptManager(FakeSystem<ScriptManager>(0x100));
    w.factory.SetAudioManager(FakeSystem<AudioManager>(0x200));
    w.factory.SetResourceManager(FakeSystem<ResourceManager>(0x300));
    w.factory.SetCollisionSystem(FakeSystem<CollisionSystem>(0x400));
    w.factory.SetActionSystem(FakeSystem<ActionSystem>(0x500));
    w.factory.SetFSMSystem(FakeSystem<FSMSystem>(0x600));
    GameObject* o = w.Create();

    // Wired when added.
    o->AddComponent<MeshRenderer>();
    o->AddComponent<TextRenderer>();
    o->AddComponent<Animation>();
    o->AddComponent<ParticleEmitter>();
    o->AddComponent<TrailRenderer>();
    o->AddComponent<GUIObject>();
    o->AddComponent<Decal>();
    o->AddComponent<AudioSource>();
    o->AddComponent<ScriptComponent>();
    o->AddComponent<Camera>();
    EXPECT_EQ(o->GetComponent<MeshRenderer>()->GetGraphics(), &graphics);
    EXPECT_EQ(o->GetComponent<TextRenderer>()->GetGraphicsInstance(), &graphics);
    EXPECT_EQ(o->GetComponent<Animation>()->GetGraphics(), &graphics);
    EXPECT_EQ(o->GetComponent<ParticleEmitter>()->GetGraphicsInstance(), &graphics);
    EXPECT_EQ(o->GetComponent<TrailRenderer>()->GetGraphicsInstance(), &graphics);
    EXPECT_EQ(o->GetComponent<GUIObject>()->GetGraphicsInstance(), &graphics);
    EXPECT_EQ(o->GetComponent<Decal>()->GetGraphicsInstance(), &graphics);
    // The expected pointer is read back from the factory, so the fake address is written in one
    // place only.
    EXPECT_EQ(o->GetComponent<AudioSource>()->GetAudioManager(), w.factory.GetAudioManager());
    EXPECT_EQ(o->GetComponent<ScriptComponent>()->GetScriptManager(), w.factory.GetScriptManager());

    // Only the loaders attach these.
    o->AddComponent<MeshCollider>();
    o->AddComponent<CharacterController>();
    o->AddComponent<Grid>();
    o->AddComponent<LineRenderer>();
    o->AddComponent<ActionControl>();
    o->AddComponent<FSM>();
    // These nulls show that AddComponent alone leaves the six types without their system. Code
    // that adds one at run time can't count on the pointer being there.
    EXPECT_EQ(o->GetComponent<MeshCollider>()->GetResourceManager(), nullptr);
    EXPECT_EQ(o->GetComponent<CharacterController>()->GetCollision(), nullptr);
    EXPECT_EQ(o->GetComponent<Grid>()->GetPhysics(), nullptr);
    EXPECT_EQ(o->GetComponent<LineRenderer>()->GetGraphicsInstance(), nullptr);
    EXPECT_EQ(o->GetComponent<ActionControl>()->GetActionSystem(), nullptr);
    EXPECT_EQ(o->GetComponent<FSM>()->GetFSMSystem(), nullptr);
    // Runs by hand the step that the loaders use, after which each component must hold the
    // factory's pointer.
    AttachStep(w.factory, *o->GetComponent<MeshCollider>());
    AttachStep(w.factory, *o->GetComponent<CharacterController>());
    AttachStep(w.factory, *o->GetComponent<Grid>());
    AttachStep(w.factory, *o->GetComponent<LineRenderer>());
    AttachStep(w.factory, *o->GetComponent<ActionControl>());
    AttachStep(w.factory, *o->GetComponent<FSM>());
    EXPECT_EQ(o->GetComponent<MeshCollider>()->GetResourceManager(), w.factory.GetResourceManager());
    EXPECT_EQ(o->GetComponent<CharacterController>()->GetCollision(), w.factory.GetCollisionSystem());
    EXPECT_EQ(o->GetComponent<Grid>()->GetPhysics(), w.factory.GetCollisionSystem());
    EXPECT_EQ(o->GetComponent<LineRenderer>()->GetGraphicsInstance(), &graphics);
    EXPECT_EQ(o->GetComponent<ActionControl>()->GetActionSystem(), w.factory.GetActionSystem());
    EXPECT_EQ(o->GetComponent<FSM>()->GetFSMSystem(), w.factory.GetFSMSystem());

    // Without a renderer a decal keeps the one it had, and a new one has none.
    w.factory.SetGraphicsSystem(nullptr);
    // A null renderer is not copied over the old pointer: this decal keeps the renderer from
    // before, while the one added to the new object below has nothing to keep.
    AttachStep(w.factory, *o->GetComponent<Decal>());
    EXPECT_EQ(o->GetComponent<Decal>()->GetGraphicsInstance(), &graphics);
    GameObject* p = w.Create();
    p->AddComponent<Decal>();
    EXPECT_EQ(p->GetComponent<Decal>()->GetGraphicsInstance(), nullptr);

    // A loaded component is entered unless one of its type is there, and wired either way.
    MeshRenderer& loaded = w.factory.GetComponentPool<MeshRenderer>()[5];
    // Set again because the decal checks cleared it. Otherwise the loaded components would have no
    // renderer to receive.
    w.factory.SetGraphicsSystem(&graphics);
    EXPECT_EQ(p->AddComponent(&loaded), &loaded);
    EXPECT_EQ(p->GetComponent<MeshRenderer>(), &loaded);
    EXPECT_EQ(loaded.GetGraphics(), &graphics);
    // Slot 6 is offered to an object that already has slot 5. The entry stays with slot 5, yet
    // slot 6 is still given its renderer.
    MeshRenderer& second = w.factory.GetComponentPool<MeshRenderer>()[6];
    p->AddComponent(&second);
    EXPECT_EQ(p->GetComponent<MeshRenderer>(), &loaded);
    EXPECT_EQ(second.GetGraphics(), &graphics);
}

// Checks the starting state of each registered type: both of its pools have one page of 64 slots
// and nothing in use. The slots are constructed in advance, so they must read as dead, disabled
// and unowned until Create takes one.
TEST(ComponentAccess, MakeFactoriesBuildsAllTwentyFourPools)
{
    World w;
    EXPECT_EQ(w.factory.GetTypeMap().size(), 24u);
    ComponentTypes::ForEach([&]<typename T>() {
        // Names the component type in a failure message, as the checks below are the same for all
        // of them.
        SCOPED_TRACE(TypeInfo(typeid(T)).GetTypeName());
        EXPECT_EQ(OERef<T>::pGOFactory, &w.factory);
        ComponentFactory<T>* f = w.factory.GetFactory<T>();
        EXPECT_EQ(f->GetOwner(), &w.factory);
        for (Factory<T>* pool : {&f->GetPool(), &f->GetSecondPool()})
        {
            EXPECT_EQ(pool->pageNo(), 1u);
            EXPECT_EQ(pool->size(), 0u);
            EXPECT_EQ(pool->capacity(), 64u);
            for (auto it = pool->begin(); it != pool->end(); ++it)
            {
                // ASSERT leaves just this lambda, so a bad slot ends the checks for its own type
                // and the remaining types are still visited.
                ASSERT_FALSE(it->GetIfAlive());
                ASSERT_FALSE(it->GetIfEnabled());
                ASSERT_EQ(it->GetAttachedGOID(), Component::kNone);
                ASSERT_EQ(it->GetComponentID(), Component::kNone);
                ASSERT_EQ(it->GetOwner(), nullptr);
                ASSERT_EQ(it->GetFactory(), nullptr);
            }
        }
    });
}

// The constructor looks at the build kind. As a game program it registers the 24 types and the
// "Default" tag at once; otherwise the type map starts empty and the caller has to make the pools.
TEST(ComponentAccess, FactoryIsMadeByTheGameProgramsConstructor)
{
    {
        ScopedBuildKind game(BuildKind::GameProgram);
        GameObjectFactory factory;
        EXPECT_EQ(factory.GetTypeMap().size(), 24u);
        EXPECT_EQ(factory.GetTagList(), (GameObjectFactory::TagList{{"Default", 0}}));
    }
    // Constructed after the scope has ended, so the game program kind no longer applies. The
    // static pointer used by object references now leads to this factory.
    GameObjectFactory library;
    EXPECT_TRUE(library.GetTypeMap().empty());
    EXPECT_EQ(OEGORef::pGOFactory, &library);
}

// Compares a default camera with one built from arguments, then shows which of those values
// Initialize leaves alone.
TEST(ComponentAccess, CameraConstructionAndInitialize)
{
    Camera camera;
    int viewport[4];
    camera.GetViewport(viewport);
    EXPECT_EQ(camera.GetFOV(), 45.0f);
    EXPECT_EQ(camera.GetNearDistance(), 0.1f);
    EXPECT_EQ(camera.GetFarDistance(), 1000.0f);
    EXPECT_EQ((std::vector<int>(viewport, viewport + 4)), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(camera.GetRenderOrder(), 0);
    EXPECT_EQ(camera.GetCameraMask(), 1u);
    EXPECT_FALSE(camera.GetBloomEnabled());
    EXPECT_FALSE(camera.GetBlur());
    EXPECT_TRUE(camera.GetIfFrustumCull());
    EXPECT_EQ(camera.GetBlurAmount(), 10);
    EXPECT_EQ(camera.GetLightspaceMatrix(2).m[0], 1.0f);
    EXPECT_FALSE(camera.GetIfAlive());

    Camera given(Vec3(1, 2, 3), Vec3(4, 5, 6), 60, 0.5f, 50, Vec2(0.5f, 0), Vec2(2.5f, 3), 4);
    given.GetViewport(viewport);
    EXPECT_EQ(given.GetFOV(), 60.0f);
    EXPECT_EQ(given.GetNearDistance(), 0.5f);
    EXPECT_EQ(given.GetFarDistance(), 50.0f);
    // The viewport is stored as whole numbers and the fractions are dropped: 0.5 becomes 0 and 2.5
    // becomes 2.
    EXPECT_EQ((std::vector<int>(viewport, viewport + 4)), (std::vector<int>{0, 0, 2, 3}));
    EXPECT_EQ(given.GetRenderOrder(), 4);
    // Initialize sets the render order from 4 back to 0 but keeps the field of view at 60, so a
    // render order passed to the constructor doesn't survive it.
    given.Initialize();
    EXPECT_EQ(given.GetRenderOrder(), 0);
    EXPECT_EQ(given.GetFOV(), 60.0f);
}

// Follows one pool from its first slot through reuse, growth and clearing. The two records
// complement each other: ran holds the calls made on the component, log holds the events sent, and
// the forced paths show up in the first but not in the second.
TEST(ComponentLifecycle, CreateInitializeDestroyInThePool)
{
    std::vector<std::string> ran;
    ProbeComponent::log = &ran;
    World w;
    ComponentFactory<ProbeComponent>* f = w.factory.MakeFactory<ProbeComponent>();
    GameObject* o = w.Create();
    EventLog log;
    log.WatchComponent<ProbeComponent>(w.systemEvents);
    log.WatchObjects(w.systemEvents);
    log.Take(w.systemEvents);

    // Initialize sees the slot as it was: for a fresh page, the constructed values.
    ProbeComponent* c = f->Create(o);
    // The number is Component::kNone, the largest 32-bit value. Create calls Initialize before it
    // assigns the index and marks the slot alive, so an Initialize override can't rely on either.
    EXPECT_EQ(ran, (std::vector<std::string>{"init 4294967295 dead"}));
    EXPECT_EQ(log.Take(w.systemEvents), (Lines{"created 0 of 0", "edit 0"}));

    f->Initialize(0);
    EXPECT_TRUE(c->GetIfAlive());
    EXPECT_EQ(c->GetComponentID(), 0u);

    // Destroying twice runs and announces once and frees the index once.
    f->Destroy(0);
    f->Destroy(0);
    f->ForceDestroy(0);
    EXPECT_EQ(f->GetPool().size(), 0u);
    EXPECT_EQ(f->GetPool().indices().freeIndices(), std::vector<unsigned>{0});
    EXPECT_EQ(log.Take(w.systemEvents), (Lines{"destroyed 0 of 0"}));
    EXPECT_EQ(ran.back(), "destroy 0 alive");
    // The three calls are the Initialize from Create, the one from f->Initialize(0) and a single
    // Destroy. The repeated Destroy and the ForceDestroy found the slot dead and did nothing.
    EXPECT_EQ(ran.size(), 3u);

    // Reuse, then the forced paths: no events, the component's own ForceDestroy.
    EXPECT_EQ(f->ForceCreate(o), c);
    // The slot still carries index 0 from its earlier use, unlike the fresh slot above, but it is
    // dead again until Initialize has returned.
    EXPECT_EQ(ran.back(), "init 0 dead");
    f->ForceDestroy(0);
    f->ForceDestroy(0);
    EXPECT_EQ(ran.back(), "force destroy 0");
    // Index 0 is listed once despite two calls. A duplicate would let two later components share a
    // slot.
    EXPECT_EQ(f->GetPool().indices().freeIndices(), std::vector<unsigned>{0});
    EXPECT_TRUE(log.Take(w.systemEvents).empty());
    EXPECT_THROW(f->Destroy(64), std::out_of_range);

    // A full pool grows a page; the new slot's id is the old capacity.
    for (unsigned i = 0; i < 64; ++i)
        f->ForceCreate(o);
    ProbeComponent* grown = f->ForceCreate(o);
    EXPECT_EQ(grown->GetComponentID(), 64u);
    // A slot from an added page already has its index when Initialize runs, where the very first
    // slot still showed kNone.
    EXPECT_EQ(ran.back(), "init 64 dead");

    // Clear destroys the live ones in index order, without events, and drops the pages.
    f->Destroy(3);
    ran.clear();
    f->Clear();
    EXPECT_EQ(ran.size(), 64u);
    EXPECT_EQ(ran.front(), "destroy 0 alive");
    EXPECT_TRUE(f->GetPool().empty());
    // The one event comes from Destroy(3) above. Clear added none, so listeners don't hear of the
    // 64 components it destroyed.
    EXPECT_EQ(log.Take(w.systemEvents), (Lines{"destroyed 3 of 0"}));
    // With the pages gone there is nothing left to destroy, so a second Clear makes no more calls.
    // The second pool still has its page, as Clear drops only those of the first.
    f->Clear();
    EXPECT_EQ(ran.size(), 64u);
    EXPECT_EQ(f->GetSecondPool().pageNo(), 1u);

    // Init gives the cleared pool a first page again, with no component in use.
    f->Init(&w.factory);
    EXPECT_EQ(f->GetPool().pageNo(), 1u);
    EXPECT_EQ(f->GetPool().size(), 0u);
    // The static pointer would outlive the local vector it points to, so it is cleared before the
    // vector goes, and before the World is torn down.
    ProbeComponent::log = nullptr;
}
