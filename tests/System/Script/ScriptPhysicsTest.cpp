// Physics.RayCast, its hits and the colliders' settings from scripts, over a played engine in
// both deliverables: what a script changes on a collider is what the next ray meets.
#include "Support/PlayedEngineFixture.h"

#include "Components/BoxCollider.h"
#include "Components/SphereCollider.h"
#include "Components/Transform.h"
#include "System/GameObjects/GameObjectFactory.h"

#include <string>

using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::LuaRef;

namespace
{
// Along the x axis: a 2-unit box "near" around x = -3 on layer 3, a 2-unit box "far" around
// x = 4 on layer 0, each named in the Lua state by its name.
class ScriptPhysics : public PlayedEngineFixture
{
protected:
    void SetUp() override
    {
        PlayedEngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        nearBox = Box("near", Vec3(-3, 0, 0));
        nearBox->GetComponent<BoxCollider>()->SetLayer(3);
        farBox = Box("far", Vec3(4, 0, 0));
        ASSERT_EQ(Run(R"(
            function met(mask, y)
                local hits = Physics.RayCast(Math.Vec3(-10, y, 0), Math.Vec3(10, y, 0), mask)
                local names = {}
                for i = 0, hits:Size() - 1 do names[#names + 1] = hits:At(i):GetObject():Get():GetName() end
                return table.concat(names, ' ')
            end)"),
                  "");
        host.Ticks(1); // files the proxies and refreshes them from the transforms
    }

    GameObject* Box(const std::string& name, Vec3 position)
    {
        GameObject* object = host.engine->GetGameObjectFactory().CreateGameObject(GFactory::kAnyIndex);
        object->SetName(name);
        object->GetComponent<Transform>()->SetWorldPosition(position);
        object->AddComponent<BoxCollider>();
        object->GetComponent<BoxCollider>()->SetScale(Vec3(2, 2, 2));
        LuaRef::GlobalTable(L).Set(name.c_str(), object);
        LuaRef::GlobalTable(L).Set((name + "Id").c_str(), object->GetID());
        return object;
    }

    // The names of the objects a ray from (-10, y, 0) to (10, y, 0) meets, in order.
    std::string Met(const std::string& mask, const std::string& y = "0")
    {
        return Text("met(" + mask + ", " + y + ")");
    }

    GameObject* nearBox = nullptr;
    GameObject* farBox = nullptr;
};

TEST_P(ScriptPhysics, RayCastHandsBackTheHitsNearestFirst)
{
    EXPECT_EQ(Run(R"(
        local hits = Physics.RayCast(Math.Vec3(-10, 0, 0), Math.Vec3(10, 0, 0), 4294967295)
        assert(getmetatable(hits).__name == 'VectorRayCastHit' and hits:Size() == 2)
        local first = hits:Front()
        assert(getmetatable(first).__name == 'RayCastHit')
        assert(first:GetObject():GetID() == nearId and hits:Back():GetObject():GetID() == farId)
        local at = first:GetPosition()
        assert(math.abs(at.x + 4) < 1e-4 and math.abs(at.y) < 1e-4, 'where the ray enters the near box')
        assert(math.abs(hits:At(1):GetPosition().x - 3) < 1e-4)
        kept = VectorRayCastHit()
        kept:PushBack(hits:At(1))
        hits:Clear()
        assert(kept:Size() == 1 and kept:Front():GetObject():Get():GetName() == 'far', 'a copy of the hit')
        local short = Physics.RayCast(Math.Vec3(-10, 0, 0), Math.Vec3(-5, 0, 0), 4294967295)
        assert(short:Size() == 0)
    )"),
              "");
    // Layer bits of the mask; -1 reads as every bit.
    const struct
    {
        const char* mask;
        const char* met;
    } masks[] = {{"4294967295", "near far"}, {"-1", "near far"}, {"8", "near"}, {"1", "far"}, {"2 | 4", ""},
                 {"0", ""}};
    for (const auto& m : masks)
        EXPECT_EQ(Met(m.mask), m.met) << m.mask;
    ExpectRuns(L, {
                      {"Physics.RayCast(Math.Vec3(-10, 0, 0), Math.Vec3(10, 0, 0), 1):At(1)",
                       "invalid vector<T> subscript"},
                      {"Physics.RayCast(Math.Vec3(-10, 0, 0), Math.Vec2(10, 0), 1)",
                       "test:1: bad argument #2 to 'RayCast' (Vec3 expected, got Vec2)"},
                      {"Physics.RayCast(Math.Vec3(-10, 0, 0), Math.Vec3(10, 0, 0))",
                       "test:1: bad argument #3 to 'RayCast' (number expected, got no value)"},
                  });
}

// Rays no finite segment describes meet nothing, whatever the boxes in their way.
TEST_P(ScriptPhysics, RaysWithoutALengthOrOutsideTheFloatsMeetNothing)
{
    EXPECT_EQ(Run(R"(
        local nan, inf = 0 / 0, 1 / 0
        local rays = {
            {Math.Vec3(nan, 0, 0), Math.Vec3(10, 0, 0)},
            {Math.Vec3(-10, 0, 0), Math.Vec3(nan, nan, nan)},
            {Math.Vec3(-inf, 0, 0), Math.Vec3(inf, 0, 0)},
            {Math.Vec3(-1e300, 0, 0), Math.Vec3(10, 0, 0)},
            {Math.Vec3(-3, 0, 0), Math.Vec3(-3, 0, 0)},
        }
        for i, ray in ipairs(rays) do
            local n = Physics.RayCast(ray[1], ray[2], -1):Size()
            assert(n == 0, 'ray ' .. i .. ' met ' .. n)
        end
    )"),
              "");
}

// A hit names its object by id: it reads as gone once the object is.
TEST_P(ScriptPhysics, AHitOutlivesItsObject)
{
    EXPECT_EQ(Run("held = Physics.RayCast(Math.Vec3(-10, 0, 0), Math.Vec3(10, 0, 0), 1):Front()"), "");
    farBox->Destroy();
    host.Ticks(1);
    ExpectValues(L, {{"held:GetObject():GetID() == farId", "true"}, {"held:GetObject():Get()", "nil"}});
}

// Triggers and offsets set from a script are read back and change what rays meet.
TEST_P(ScriptPhysics, TriggersAndOffsetsFromAScript)
{
    EXPECT_EQ(Run("near:GetBoxCollider():SetTrigger(true)"), "");
    EXPECT_TRUE(nearBox->GetComponent<BoxCollider>()->IsTrigger());
    ExpectValues(L, {{"near:GetBoxCollider():IsTrigger()", "true"}, {"far:GetBoxCollider():IsTrigger()", "false"}});
    EXPECT_EQ(Met("-1"), "far") << "rays pass through triggers";
    EXPECT_EQ(Run("near:GetBoxCollider():SetTrigger(false)"), "");
    EXPECT_EQ(Met("-1"), "near far");

    EXPECT_EQ(Run("far:GetBoxCollider():SetOffSet(Math.Vec3(0, 5, 0))"), "");
    EXPECT_EQ(farBox->GetComponent<BoxCollider>()->GetOffset(), Vec3(0, 5, 0));
    host.Ticks(1);
    ExpectValues(L, {
                        {"far:GetBoxCollider():OffSet().y", "5.0"},
                        {"far:GetBoxCollider():GetOBB():Position().y", "5.0"},
                    });
    EXPECT_EQ(Met("-1"), "near");
    EXPECT_EQ(Met("-1", "5"), "far");

    // A ball whose radius and offset the script sets.
    GameObject* ball = host.engine->GetGameObjectFactory().CreateGameObject(GFactory::kAnyIndex);
    ball->SetName("ball");
    ball->GetComponent<Transform>()->SetWorldPosition(Vec3(0, -20, 0));
    ball->AddComponent<SphereCollider>();
    LuaRef::GlobalTable(L).Set("ball", ball);
    host.Ticks(1);
    EXPECT_EQ(Run("ball:GetSphereCollider():SetOffSet(Math.Vec3(0, 20, 0)) ball:GetSphereCollider():SetRadius(0.5)"),
              "");
    host.Ticks(1);
    ExpectValues(L, {{"ball:GetSphereCollider():Radius()", "0.5"}, {"ball:GetSphereCollider():OffSet().y", "20.0"}});
    EXPECT_EQ(Met("-1"), "near ball");
}

INSTANTIATE_TEST_SUITE_P(Builds, ScriptPhysics, ::testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         BuildName);
}
