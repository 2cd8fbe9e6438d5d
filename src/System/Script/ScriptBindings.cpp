// The order the script interface is built in. Registrations without a body yet are the
// rest of the interface, which comes with its own work: until then a script entry whose
// class or namespace is not registered fails as a script error.
#include "System/Script/ScriptBindings.h"

#include "Core/OEGORef.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"
#include "System/Script/ScriptManager.h"

namespace OrvaneEngine
{
class RayCastHit;

void ScriptManager::RegisterScriptBindings(lua_State* L)
{
    RegisterGameObjectBindings(L);
    RegisterComponentBindings(L);
    RegisterTransformBindings(L);
    RegisterMathBindings(L);
    RegisterInputBindings(L);
    RegisterColorBindings(L);
    // Again: its tables replace those of the first registration, with the same members.
    RegisterTransformBindings(L);
    RegisterRigidbodyBindings(L);
    RegisterCameraBindings(L);
    RegisterColliderBindings(L);
    RegisterLightBindings(L);
    RegisterEffectBindings(L);
    RegisterScriptComponentBindings(L);
    RegisterSystemBindings(L);
    RegisterMeshRendererBindings(L);
    RegisterAnimationBindings(L);
    RegisterGameBindings(L);
    RegisterFSMBindings(L);
    RegisterAudioBindings(L);
    RegisterTextRendererBindings(L);
    RegisterVectorBindings<OEGORef>(L);
    RegisterVectorBindings<RayCastHit>(L);
    RegisterVectorBindings<unsigned>(L);
    RegisterVectorBindings<Vec3>(L);
    RegisterVectorBindings<Vec2>(L);
    RegisterPhysicsBindings(L);
    RegisterGUIObjectBindings(L);
    RegisterDecalBindings(L);
}

// Not registered yet.
void RegisterTransformBindings(lua_State*) {}
void RegisterInputBindings(lua_State*) {}
void RegisterColorBindings(lua_State*) {}
void RegisterRigidbodyBindings(lua_State*) {}
void RegisterCameraBindings(lua_State*) {}
void RegisterColliderBindings(lua_State*) {}
void RegisterLightBindings(lua_State*) {}
void RegisterEffectBindings(lua_State*) {}
void RegisterSystemBindings(lua_State*) {}
void RegisterMeshRendererBindings(lua_State*) {}
void RegisterAnimationBindings(lua_State*) {}
void RegisterGameBindings(lua_State*) {}
void RegisterFSMBindings(lua_State*) {}
void RegisterAudioBindings(lua_State*) {}
void RegisterTextRendererBindings(lua_State*) {}
template <typename T>
void RegisterVectorBindings(lua_State*)
{
}
void RegisterPhysicsBindings(lua_State*) {}
void RegisterGUIObjectBindings(lua_State*) {}
void RegisterDecalBindings(lua_State*) {}
}
