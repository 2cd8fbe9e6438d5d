// The order the script interface is built in. Each registration adds the entries whose engine
// operations exist; the others come with the work that builds those operations.
#include "System/Script/ScriptBindings.h"

#include "Core/OEGORef.h"
#include "System/General/RayCastHit.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"
#include "System/Script/ScriptManager.h"

namespace OrvaneEngine
{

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
}
