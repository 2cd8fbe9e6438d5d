// Every registered entry called with hostile arguments: nil, NaN, infinities, huge and
// negative numbers, empty and long strings, wrong classes, read-only references and a model
// without meshes, as receiver and as arguments. Each call returns or raises a one-line Lua
// error; nothing aborts.
// Over a factory without the engine's pointers, and over a played engine in both builds.
#include "Support/EngineHost.h"
#include "Support/LuaChunks.h"
#include "Support/ScriptFixture.h"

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
#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "Components/ParticleEmitter.h"
#include "Components/PointLight.h"
#include "Components/Rigidbody.h"
#include "Components/ScriptComponent.h"
#include "Components/SphereCollider.h"
#include "Components/TextRenderer.h"
#include "Components/TrailRenderer.h"
#include "Platform/LuaBind/Record.h"
#include "System/Event/CollisionEvents.h"
#include "System/Event/GameEvents.h"
#include "System/Event/GamepadEvents.h"
#include "System/Event/PointerEvents.h"
#include "System/Event/WindowEvents.h"
#include "System/General/Input.h"
#include "System/General/RayCastHit.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/Texture.h"
#include "System/Math/Color.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/OBB.h"
#include "System/Math/Quaternion.h"
#include "System/Math/Sphere.h"
#include "System/Script/OGameObjectHandler.h"
#include "System/Task/AsyncOperation.h"

#include <string>

using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::EntryKind;
using LuaBind::LuaRef;

namespace
{
// Defines sweep, which returns its number of calls. The hostile list carries its own count n,
// since its first value is nil and # would be unreliable; the five globals raise it from 18 to 23.
// For the same reason copies unpacks with an explicit length. An owner such as Math.Vec3 is walked
// part by part from _G to find functions, but is one whole key in receivers. A function gets 1 + 2
// * 23 = 47 calls, a method or operator also 47, a property 1 + 23 = 24 and a constant 2.
const char* const kSweep = R"(
hostile = {
    n = 18,
    nil, 0 / 0, 1 / 0, -1 / 0, 1e300, -1e300, -1, -2147483649, 4294967296, math.maxinteger,
    math.mininteger, '', string.rep('x', 100000), '1e999', {}, function() end, Color(1, 1, 1, 1),
    Math.Vec2(1, 2),
}
for _, name in ipairs({'readOnlyVec3', 'readOnlyMaterial', 'readOnlyTexture', 'readOnlyModel', 'emptyModel'}) do
    hostile.n = hostile.n + 1
    hostile[hostile.n] = _G[name]
end

local function copies(h, n)
    local t = {}
    for i = 1, n do t[i] = h end
    return table.unpack(t, 1, n)
end

-- The number of calls made; an error value that is not a string fails the sweep.
function sweep(owner, name, kind, arity)
    local t = _G
    for part in string.gmatch(owner, '[^.]+') do t = t[part] end
    local calls = 0
    local function try(...)
        local ok, e = pcall(...)
        if not ok and type(e) ~= 'string' then error(owner .. '.' .. name .. ' raised a ' .. type(e)) end
        if not ok and e:find('\n') then error(owner .. '.' .. name .. ' raised several lines: ' .. e) end
        calls = calls + 1
    end
    if kind == 'function' or kind == 'constructor' then
        local f = kind == 'constructor' and t or t[name]
        try(f)
        for i = 1, hostile.n do
            try(f, copies(hostile[i], arity))
            try(f, copies(hostile[i], arity + 2))
        end
    elseif kind == 'method' or kind == 'operator' then
        local r = receivers[owner]
        if r == nil then error('no receiver for ' .. owner) end
        local f = r[name]
        try(f, r, copies(r, arity))
        for i = 1, hostile.n do
            try(f, r, copies(hostile[i], arity))
            try(f, hostile[i], copies(hostile[i], arity))
        end
    elseif kind == 'property' then
        local r = receivers[owner]
        if r == nil then error('no receiver for ' .. owner) end
        try(function() return r[name] end)
        for i = 1, hostile.n do try(function() r[name] = hostile[i] end) end
    elseif kind == 'constant' then
        try(function() return t[name] end)
        try(function() t[name] = 1 end)
    end
    return calls
end
)";

// The objects the sweep calls members on, one per class, and the read-only references it
// passes; they live as long as the sweep.
class SweepWorld
{
public:
    // receiver holds every component; other is the GameObject the sweep adds to, removes
    // from and destroys, so that no component the sweep still uses goes.
    SweepWorld(lua_State* L, GameObject* receiver, GameObject* other) : L(L)
    {
        // These come before the table below, whose entries are looked up with GetComponent.
        // Transform is not in the list, because the lookups expect the GameObject to have one
        // already.
        receiver->AddComponent<Rigidbody>();
        receiver->AddComponent<MeshRenderer>();
        receiver->AddComponent<BoxCollider>();
        receiver->AddComponent<SphereCollider>();
        receiver->AddComponent<CapsuleCollider>();
        receiver->AddComponent<ParticleEmitter>();
        receiver->AddComponent<AudioSource>();
        receiver->AddComponent<AudioListener>();
        receiver->AddComponent<ScriptComponent>();
        receiver->AddComponent<Animation>();
        receiver->AddComponent<Camera>();
        receiver->AddComponent<TextRenderer>();
        receiver->AddComponent<DirectionalLight>();
        receiver->AddComponent<PointLight>();
        receiver->AddComponent<TrailRenderer>();
        receiver->AddComponent<CharacterController>();
        receiver->AddComponent<LineRenderer>();
        receiver->AddComponent<GUIObject>();
        receiver->AddComponent<Decal>();
        receiver->AddComponent<Grid>();
        receiver->AddComponent<FSM>();

        // The keys must match the owner names in the registration record, not the C++ names:
        // DirectionalLight goes under DirectionLight. An owner with members but no key here makes
        // sweep raise "no receiver for", which is reported as a failure.
        LuaRef r = LuaRef::NewTable(L);
        r.Set("GameObject", other);
        r.Set("OGameObject", OGameObjectHandler(other));
        r.Set("OEGORef", OEGORef(other));
        // Members of the base class need some concrete component to act on; the Transform serves,
        // handed over as a Component pointer.
        Add<Component, Transform>(r, "Component", receiver);
        Add<Transform, Transform>(r, "Transform", receiver);
        Add<Rigidbody>(r, "Rigidbody", receiver);
        Add<MeshRenderer>(r, "MeshRenderer", receiver);
        Add<BoxCollider>(r, "BoxCollider", receiver);
        Add<SphereCollider>(r, "SphereCollider", receiver);
        Add<CapsuleCollider>(r, "CapsuleCollider", receiver);
        Add<ParticleEmitter>(r, "ParticleEmitter", receiver);
        Add<AudioSource>(r, "AudioSource", receiver);
        Add<AudioListener>(r, "AudioListener", receiver);
        Add<ScriptComponent>(r, "ScriptComponent", receiver);
        Add<Animation>(r, "Animation", receiver);
        Add<Camera>(r, "Camera", receiver);
        Add<TextRenderer>(r, "TextRenderer", receiver);
        Add<DirectionalLight>(r, "DirectionLight", receiver);
        Add<PointLight>(r, "PointLight", receiver);
        Add<TrailRenderer>(r, "TrailRenderer", receiver);
        Add<CharacterController>(r, "CharacterController", receiver);
        Add<LineRenderer>(r, "LineRenderer", receiver);
        Add<GUIObject>(r, "GUIObject", receiver);
        Add<Decal>(r, "Decal", receiver);
        Add<Grid>(r, "Grid", receiver);
        Add<FSM>(r, "FSM", receiver);
        r.Set("Math.Vec2", Vec2(1, 2));
        r.Set("Math.Vec3", Vec3(1, 2, 3));
        r.Set("Math.Vec4", Vec4(1, 2, 3, 4));
        r.Set("Math.Mat4", Mat4x4());
        r.Set("OBB", OBB());
        r.Set("Sphere", Sphere());
        r.Set("Quaternion", Quaternion());
        r.Set("Color", Color(1, 1, 1, 1));
        // From here on several entries are addresses of this object's own members, so the
        // SweepWorld has to outlive each Lua call that uses them.
        r.Set("CollisionEnterEvent", &enter);
        r.Set("CollisionEvent", &stay);
        r.Set("CollisionExitEvent", &exit);
        r.Set("CustomEvent", &custom);
        r.Set("PrivateCustomEvent", &privateCustom);
        r.Set("Material", &material);
        r.Set("Resource", static_cast<Resource*>(&texture));
        r.Set("TextureResource", &texture);
        r.Set("AsyncOperation", &operation);
        // The vectors are not empty, so that calls which read an element have one to find.
        r.Set("VectorOEGORef", std::vector<OEGORef>{OEGORef(other)});
        r.Set("VectorRayCastHit", std::vector<RayCastHit>{RayCastHit(OEGORef(other), Vec3(1, 2, 3))});
        r.Set("RayCastHit", RayCastHit(OEGORef(other), Vec3(1, 2, 3)));
        r.Set("VectorUnsigned", std::vector<unsigned>{1, 2});
        r.Set("VectorVec3", std::vector<Vec3>{Vec3(1, 2, 3)});
        r.Set("VectorVec2", std::vector<Vec2>{Vec2(1, 2)});
        // The chunk reads these globals by name: receivers at each call, the read-only values and
        // emptyModel once, when the chunk runs. They therefore have to be set before Sweep loads
        // it.
        LuaRef::GlobalTable(L).Set("receivers", r);
        // The pointer to const is what makes the reference read-only in Lua. The material, texture
        // and model are also handed over as mutable pointers, so the same object is met in both
        // forms.
        LuaRef::GlobalTable(L).Set("readOnlyVec3", static_cast<const Vec3*>(&limit));
        LuaRef::GlobalTable(L).Set("readOnlyMaterial", static_cast<const Material*>(&material));
        LuaRef::GlobalTable(L).Set("readOnlyTexture", static_cast<const Texture*>(&texture));
        LuaRef::GlobalTable(L).Set("readOnlyModel", static_cast<const Model*>(&model));
        LuaRef::GlobalTable(L).Set("emptyModel", &model);
    }

    // Every entry of the record swept; the calls made in all.
    int Sweep()
    {
        // Returning 0 also fails the caller's check on the number of calls, so a chunk that does
        // not load cannot pass as a sweep.
        if (const std::string error = RunChunk(L, kSweep); !error.empty())
        {
            ADD_FAILURE() << error;
            return 0;
        }
        const LuaRef sweep = LuaRef::Global(L, "sweep");
        int calls = 0;
        // Starts after the early return above, which would otherwise leave the capture open for
        // the next test.
        testing::internal::CaptureStdout(); // the library's Debug and the engine's refusals
        for (const LuaBind::RecordEntry& e : LuaBind::RegistrationRecord(L))
        {
            // Namespaces and classes have nothing to call themselves; their functions,
            // constructors and members have kinds of their own.
            if (e.kind == EntryKind::Namespace || e.kind == EntryKind::Class)
                continue;
            // An error that sweep raises itself, such as one for a message of several lines,
            // arrives here as an exception. It is recorded under the entry's name and the loop
            // goes on, so one bad entry does not hide the others.
            try
            {
                // The parameter count decides how often each hostile value is repeated. With two
                // parameters a function gets f(h, h) and then f(h, h, h, h), which covers surplus
                // arguments too.
                calls += sweep(e.owner, e.name, std::string(LuaBind::KindName(e.kind)),
                               static_cast<int>(e.parameters.size()))
                             .Cast<int>();
            }
            catch (const std::exception& error)
            {
                ADD_FAILURE() << e.FullName() << ": " << error.what();
            }
            // Checked after each entry, so that a value left on the Lua stack is blamed on the
            // entry that first left it.
            EXPECT_EQ(lua_gettop(L), 0) << e.FullName();
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(RunChunk(L, "assert(Math.Vec3(1, 2, 3):Length() > 0)"), "") << "the state works after the sweep";
        // This global is not part of the Lua state and would carry a value set during the sweep
        // into the tests that follow.
        g_mouseWrap = false;
        return calls;
    }

private:
    // T is the class Lua sees and Held the one looked up on the owner. They differ where a base
    // class is bound, and Held must then derive from T.
    template <typename T, typename Held = T>
    static void Add(LuaRef& receivers, const char* name, GameObject* owner)
    {
        receivers.Set(name, static_cast<T*>(owner->GetComponent<Held>()));
    }

    // Borrowed: this class never closes it.
    lua_State* L;
    CollisionEnterEvent enter{OEGORef(), Vec3(0, 1, 0), {Vec3(1, 2, 3)}, false};
    CollisionEvent stay;
    CollisionExitEvent exit;
    CustomEvent custom{"custom"};
    PrivateCustomEvent privateCustom{"private"};
    Material material;
    Texture texture;
    // Without meshes: a renderer given it draws nothing.
    Model model;
    AsyncOperation operation;
    const Vec3 limit{9, 9, 9};
};

using ScriptSweep = ScriptFixture;

TEST_F(ScriptSweep, EveryEntryWithoutTheEnginesPointers)
{
    SweepWorld world(L, Make("receiver"), Make("other"));
    // Guards against a record that is empty or has shrunk. With at most 47 calls an entry, 212
    // entries give 9964 calls, so at least 213 must have been swept.
    EXPECT_GT(world.Sweep(), 10000);
}

class ScriptSweepOnAnEngine : public ::testing::TestWithParam<BuildKind>
{
protected:
    // As a fixture member it is built before the test body and destroyed after it, so the engine
    // host starts and ends under the chosen build kind.
    ScopedBuildKind m_kind{GetParam()};
};

TEST_P(ScriptSweepOnAnEngine, EveryEntry)
{
    EngineHost host;
    ASSERT_TRUE(host.Start()) << "these tests need the test script's X server";
    host.engine->StartGame();
    host.Ticks(1);
    GameObjectFactory& factory = host.engine->GetGameObjectFactory();
    // The engine's own Lua state, so the entries run against live systems rather than a bare
    // factory.
    lua_State* L = host.engine->GetSystem<ScriptManager>()->GetLuaState();
    // The order in which the two arguments are evaluated is not fixed by C++, so either object may
    // be created first. Nothing here depends on it, since both start out alike.
    SweepWorld world(L, factory.CreateGameObject(GFactory::kAnyIndex), factory.CreateGameObject(GFactory::kAnyIndex));
    EXPECT_GT(world.Sweep(), 10000);
    // The world is still in scope, so the pointers held in Lua's globals stay valid during these
    // frames.
    host.Ticks(2); // the frames after it run too
}

// Each build kind runs as a separate test with a fresh host, so nothing the first sweep did to its
// engine reaches the second.
INSTANTIATE_TEST_SUITE_P(Builds, ScriptSweepOnAnEngine,
                         ::testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram), BuildName);
}
