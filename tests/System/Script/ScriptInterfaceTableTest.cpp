// The registration record against the interface's table: every namespace and class with its
// entries, in registration order, with kinds and bases; and the entries that wait for the
// subsystem that builds their engine operation.
#include "System/Script/ScriptManager.h"

#include "Support/ScopedBuildKind.h"

#include "Platform/LuaBind/ClassInfo.h"
#include "Platform/LuaBind/Record.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace OrvaneTest
{
namespace
{
using OrvaneEngine::LuaBind::EntryKind;
using OrvaneEngine::LuaBind::RecordEntry;

// One registration per name, in order. "class Name : Base" and "namespace Name" open an owner
// (dotted names inside Math), "in Name" goes back to one; the indented lines after it are its
// entries, by kind, several names to a line. The 28 steps in their order.
const char* const kInterface = R"(
class GameObject
  method GetTransform GetRigidbody GetMeshRenderer GetBoxCollider GetSphereCollider GetCapsuleCollider
  method GetParticleEmitter GetAudioSource GetAudioListener GetScriptComponent GetAnimation GetCamera
  method GetTextRenderer GetDirectionalLight GetPointLight GetTrailRenderer GetCharacterController
  method GetLineRenderer GetGUIObject GetDecal GetGrid
  method AddTransform AddRigidbody AddMeshRenderer AddBoxCollider AddSphereCollider AddCapsuleCollider
  method AddParticleEmitter AddAudioSource AddAudioListener AddScriptComponent AddAnimation AddCamera
  method AddTextRenderer AddDirectionalLight AddPointLight AddTrailRenderer AddGUIObject AddDecal
  method RemoveRigidbody RemoveMeshRenderer RemoveBoxCollider RemoveSphereCollider RemoveCapsuleCollider
  method RemoveParticleEmitter RemoveAudioSource RemoveAudioListener RemoveScriptComponent RemoveAnimation
  method RemoveCamera RemoveTextRenderer RemoveDirectionalLight RemovePointLight RemoveTrailRenderer
  method RemoveGUIObject RemoveDecal
  method SetEnabled Enabled Alive GetTag SetTag GetName SetName FindChildByName Parent FindAllChildren
  method Destroy GameObjectID
class OGameObject
  method GetTransform GetRigidbody GetMeshRenderer GetBoxCollider GetSphereCollider GetCapsuleCollider
  method GetParticleEmitter GetAudioSource GetAudioListener GetScriptComponent GetAnimation GetCamera
  method GetTextRenderer GetDirectionalLight GetPointLight GetTrailRenderer GetCharacterController
  method GetLineRenderer GetGUIObject GetDecal GetGrid
  method AddTransform AddRigidbody AddMeshRenderer AddBoxCollider AddSphereCollider AddCapsuleCollider
  method AddParticleEmitter AddAudioSource AddAudioListener AddScriptComponent AddAnimation AddCamera
  method AddTextRenderer AddDirectionalLight AddPointLight AddTrailRenderer AddGUIObject
  method RemoveRigidbody RemoveMeshRenderer RemoveBoxCollider RemoveSphereCollider RemoveCapsuleCollider
  method RemoveParticleEmitter RemoveAudioSource RemoveAudioListener RemoveScriptComponent RemoveAnimation
  method RemoveCamera RemoveTextRenderer RemoveDirectionalLight RemovePointLight RemoveTrailRenderer
  method RemoveGUIObject
  method SetEnabled Enabled Alive GetTag SetTag GetName SetName FindChildByName Parent FindAllChildren
  method Destroy GameObjectID IsValid
class OEGORef
  method GetID Get
class Component
  method Enabled SetEnabled Owner ID
class Transform : Component
  method GetWorldPosition SetWorldPosition SetWorldPositionXYZ GetScale SetScale GetRotation SetRotation
  method GetLocalPosition SetLocalPosition SetLocalPositionXYZ LookAtPoint LookAtTarget AddChild RemoveChild
  method Unparent TransformDirection GetParent Up Right Forward LocalUp LocalRight LocalForward
namespace Math
class Math.Vec2
  constructor Vec2
  method Add Sub Negate Mul Div
  operator __add __sub __unm __mul __div
  method AddOn SubOn MulOn DivOn ComponentDiv Equals NEquals Normalize Rotate
  property x y
namespace Math.Vec2
  function Dot Magnitude SquareLength Project Cross
namespace Math.Point
  function Distance SquareDistance
class Math.Vec3
  constructor Vec3
  method Add Sub Negate Mul Div Cross Rotate
  operator __add __sub __unm __mul __div __pow
  method AddOn SubOn MulOn DivOn Equals NEquals Normalize
  property x y z
  method GetAbs Length SquareLength Rotate
namespace Math.Vec3
  function Dot Cross
class Math.Mat4
class Math.Vec4
  constructor Vec4
  property x y z w
  method Add Sub Negate Mul Div
  operator __add __sub __unm __mul __div
  method AddOn SubOn MulOn DivOn Equals
in Math
  function Lerp Clamp Ceil Floor Cos Sin Tan aCos aSin aTan CosDeg SinDeg TanDeg DegToRad RadToDeg
  constant PI Epsilon
  function FloatToInt
class OBB
  method Scale Rotation Position SetScale SetRotation SetPosition
class Sphere
class Quaternion
namespace Random
  function RandomInteger RandomIntegerRange RandomFloat RandomFloatRange
namespace Input
  function GetAxis GetController VibrateGamepad StopVibration OnButtonDown OnButtonUp OnButtonPressed
  function OnButtonReleased SetInputKeyPos SetInputKeyNeg SetInputKeyAltPos SetInputKeyAltNeg IsVibrate
  function SetVibrate SetInvertY IsInvertY SetSensitivity GetSensitivity GetMouseScreenNormalized OnKeyDown
  function OnKeyUp HideCursor ShowCursor OnKeyPressed OnKeyReleased MousePosition MouseScreen MouseDelta
  function FreezeMouse SetMouseWrap MouseWheelDelta
  constant OE_0 OE_1 OE_2 OE_3 OE_4 OE_5 OE_6 OE_7 OE_8 OE_9
  constant OE_F1 OE_F2 OE_F3 OE_F4 OE_F5 OE_F6 OE_F7 OE_F8 OE_F9 OE_F10 OE_F11 OE_F12
  constant OE_A OE_B OE_C OE_D OE_E OE_F OE_G OE_H OE_I OE_J OE_K OE_L OE_M OE_N OE_O OE_P OE_Q OE_R
  constant OE_S OE_T OE_U OE_V OE_W OE_X OE_Y OE_Z
  constant OE_ALT OE_SHIFT OE_BACK OE_DELETE OE_CTRL OE_ESC OE_ENTER OE_TAB OE_LMB OE_RMB OE_MMB OE_UP
  constant OE_DOWN OE_LEFT OE_RIGHT OE_SPACE OE_MINUS
  constant OE_GAMEPADLEFTSTICKX OE_GAMEPADLEFTSTICKY OE_GAMEPADRIGHTSTICKX OE_GAMEPADRIGHTSTICKY
  constant OE_GAMEPADLEFTTRIGGER OE_GAMEPADRIGHTTRIGGER OE_GAMEPADDPADUP OE_GAMEPADDPADDOWN
  constant OE_GAMEPADDPADLEFT OE_GAMEPADDPADRIGHT OE_GAMEPADSTART OE_GAMEPADBACK OE_GAMEPADLEFTTHUMB
  constant OE_GAMEPADRIGHTTHUMB OE_GAMEPADLEFTSHOULDER OE_GAMEPADRIGHTSHOULDER OE_GAMEPADA OE_GAMEPADB
  constant OE_GAMEPADX OE_GAMEPADY
class Color
  constructor Color
  property R G B A
class Transform : Component
  method GetWorldPosition SetWorldPosition SetWorldPositionXYZ GetScale SetScale GetRotation SetRotation
  method GetLocalPosition SetLocalPosition SetLocalPositionXYZ LookAtPoint LookAtTarget AddChild RemoveChild
  method Unparent TransformDirection GetParent Up Right Forward LocalUp LocalRight LocalForward
class Rigidbody : Component
  method GetVelocity GetAngularVelocity GetAngularMomentum GetMass AddForce AddImpulse GetInverseMass
  method GetIfAllowGravity SetIfAllowGravity SetVelocity SetAngularVelocity SetRotationLockX SetRotationLockY
  method SetRotationLockZ SetPositionLockX SetPositionLockY SetPositionLockZ
class Camera : Component
  method ScreenToWorld WorldToScreen FOV SetFOV Near Far SetNear SetFar SetBlur GetBlur SetBlurAmount
  method GetRenderOrder SetRenderOrder SetupFrameBuffers
class BoxCollider : Component
  method SetOffSet SetScale OffSet Scale GetOBB SetTrigger IsTrigger
class SphereCollider
  method SetOffSet SetRadius OffSet Radius GetSphere SetTrigger IsTrigger
class CapsuleCollider
  method SetTrigger IsTrigger
class CharacterController
  method SetOffSet SetRadius OffSet Radius Move IsGrounded
class Light
class DirectionLight : Component
  method SetAmbient SetDiffuse SetSpecular GetAmbient GetDiffuse GetSpecular GetIfCastShadows SetIfCastShadows
class PointLight : Component
  method SetAmbient SetDiffuse SetSpecular GetAmbient GetDiffuse GetSpecular GetIntensity SetIntensity
namespace Particle
  constant Spherical
class ParticleEmitter : Component
  method SetMinVelocity SetMaxVelocity SetSize SetColorF SetColor SetRed SetGreen SetBlue SetAlpha
  method SetMinLifeTime SetMaxLifeTime SetMaxParticles SetEmissionRate SetEmissionType SetTexture
  method GetMaxVelocity GetMinVelocity Size Color MinLifeTime MaxLifeTime MaxParticles EmissionRate
  method EmissionType AddVelocityStep AddSizeStep AddColorStep AddColorStepF ModifyVelocityStep
  method ModifySizeStep ModifyColorStepF ModifyColorStep RemoveVelocityStep RemoveSizeStep RemoveColorStep
  method Play Stop
class TrailPoint
class TrailRenderer : Component
  method SetWidth SetRotation SetStep SetLifeTime SetColorF SetColor SetRed SetGreen SetBlue SetAlpha
  method GetWidth GetRotation GetStep GetLifeTime GetColor
class LineRenderer
  method SetTexture SetYTile SetXTile SetEndPoint SetTint GetTint
class ScriptComponent : Component
  method RegisterCollisionEnter RegisterCollisionExit RegisterCollisionStay RegisterMouseUp RegisterMouseDown
  method RegisterMouseOver RegisterMouseExit RegisterMouseEnter RegisterMouseClick RegisterCustomEvent
  method RegisterPrivateCustomEvent RegisterPauseEvent RegisterUnpauseEvent RegisterGamepadConnectEvent
  method RegisterGamepadDisconnectEvent RegisterWindowCloseEvent AddScript GetEnvironment RemoveScript
class CollisionEnterEvent
  method GetOtherObject
  property ContactNormal ContactPoints IsTrigger
class CollisionEvent
  method GetOtherObject
  property ContactNormal ContactPoints IsTrigger
class CollisionExitEvent
  method GetOtherObject
  property IsTrigger
class MouseDownEvent
class MouseUpEvent
class MouseOverEvent
class MouseEnterEvent
class MouseExitEvent
class MousePressedEvent
class MouseReleasedEvent
class MouseClickEvent
class CustomEvent
  method CheckEvent
class GamepadConnect
class WindowClose
class GamepadDisconnect
class PrivateCustomEvent
  method CheckEvent
class PauseEvent
class UnpauseEvent
class Material
  method SetTexture SetDiffuseColour SetTransparencyValue GetTransparencyValue SetEmissiveColour
  method GetEmissiveColour SetAmbientColour SetSpecularColour SetShine GetDiffuseColour GetAmbientColour
  method GetSpecularColour GetShine HasTransparency GetFalloff SetFalloff GetFalloffThreshold
  method SetFalloffThreshold GetAlphaCutVal SetAlphaCutVal GetAlphaCut SetAlphaCut
class Resource
  method GetName
class AudioResource : Resource
class TextureResource : Resource
class ModelResource : Resource
class MeshResource : Resource
class FontResource : Resource
namespace Resource
  function GetMaterial GetAudio GetMesh GetTexture GetSound GetTexture
class AsyncOperation
  method Progress IfDone Proceed
namespace System
  function GetResolution SetResolution GetSupportedResolution LoadLevel LoadLevelAsync RestartLevel Pause
  function Unpause SetFullScreen GetFullScreen GetIfRangedBasedFog GetFogOperator GetFogDensity
  function GetFogColour SetIfRangedBasedFog SetFogOperator SetFogDensity SetFogColour GetShadowsEnabled
  function SetShadowsEnabled GetVFXEnabled SetVFXEnabled GetGamma SetGamma SaveConfig SaveSystem Terminate
  function Serialize Deserialize SortCameras HideGUI UnhideGUI SetSkyboxTint GetSkyboxTint SetSkybox
namespace Time
  function DeltaTime FixedDeltaTime SetTimeScale GetTimeScale
namespace Debug
  function Message Line Float Boolean Integer Vec2 Vec3 Vec4
class MeshRenderer : Component
  method SetMesh SetMeshByName GetMaterial SetMaterialByName SetMaterial SetCastShadow GetCastShadow
  method SetCastDecal GetCastDecal SetOutline GetOutline SetLocalMatrix GetLocalMatrix
class Animation : Component
  method Play Blend BlendWeight PlayAtFrame SetCurrentAnimation SetNextAnimation BlendNextAnimation
  method GetCurrentAnimation EnableLooping DisableLooping Stop Start Pause Unpause GetAnimationTime
  method UpdateAnimation GetCurrentFrame SetAnimationModel IsPlaying PlayAtFrame SetSpeed GetSpeed
namespace Game
  function CreateGameObject CreateArchetype CreateArchetypeAtPosition FindObjectWithName FindObjectWithTag
  function FindObjectsWithTag
namespace Event
  function DispatchCustomEvent DispatchPrivateCustomEvent
class FSM : Component
  method CreateCondition
namespace Audio
  constant 2D 3D
  function MuteGroup UnmuteGroup PauseAll UnpauseAll SetGroupVolume GetGroupVolume GetGroupMuted
class AudioListener : Component
class AudioSource : Component
  method IsMute IsPlaying IsPaused Stop Pause Unpause Mute Unmute SetVolume SetPitch SetFrequency SetPan
  method SetLoopCount Set3DArea SetLoop SetGroup SetMode Play PlayAtPosition GetGroup SetSoundByName SetSound
  method SetPosition GetVolume
class Grid : Component
  method PathFind IsUpdated Update
class TextRenderer : Component
  method SetText Text SetFont SetFontByName SetColor SetRed SetGreen SetBlue SetAlpha GetColor GetRed
  method GetGreen GetBlue GetAlpha Set2D Get2D
class VectorOEGORef
  constructor VectorOEGORef
  method At Clear Front PushBack PopBack Back Size
class VectorRayCastHit
  constructor VectorRayCastHit
  method At Clear Front PushBack PopBack Back Size
class VectorUnsigned
  constructor VectorUnsigned
  method At Clear Front PushBack PopBack Back Size
class VectorVec3
  constructor VectorVec3
  method At Clear Front PushBack PopBack Back Size
class VectorVec2
  constructor VectorVec2
  method At Clear Front PushBack PopBack Back Size
namespace Physics
  function RayCast
class RayCastHit
  method GetObject GetPosition
class GUIObject : Component
  method SetTexture SetTextureByName GetTexture GetTextureName SetAlpha GetAlpha GetTint SetTint SetText
  method SetFont SetCutout SetCutoutValue GetCutout GetCutoutValue
class Decal : Component
  method SetTexture GetTextureID SetTint GetTint SetCutout SetCutoutValue GetCutout GetCutoutValue
)";

// Entries whose engine operation is not built yet, by the work that builds it; a class named
// alone waits whole. Each registration of a name twice waits with it.
const char* const kWaiting = R"(
)";

// One expected registration. ParseInterface() makes these from the table, and the tests use the
// text for comparing with the record and the two names for looking up what waits.
struct Line
{
    // Has to match what Render() makes of a record entry character for character, since the two
    // are compared as plain text.
    std::string text;   // "method Transform.GetParent", "class Transform : Component"
    // Not unique: Transform is registered twice, and so is Math.Vec3.Rotate, each time with a line
    // of its own.
    std::string name;   // the full name the waiting list uses
    // The nearest owner only. For Math.Vec2.Dot it is "Math.Vec2", not "Math".
    std::string owner;  // the owner's full name ("" for namespaces and classes)
};

// Turns the table into one Line per registration, reading it row by row and keeping its order and
// its repeated names, because the record is checked for both. A row that starts in the first
// column sets the owner, and the indented rows after it belong to that owner until the next such
// row.
std::vector<Line> ParseInterface()
{
    std::vector<Line> lines;
    std::istringstream in(kInterface);
    // The owner is declared outside the loop because it has to last from its own row through the
    // rows of entries below it.
    std::string row, owner;
    while (std::getline(in, row))
    {
        // A fresh stream for each row keeps the reading of words within that row, so a list of
        // names cannot run on into the next one.
        std::istringstream words(row);
        std::string kind, name;
        // The raw string opens with a line break, so its first row is empty. Skipping rows without
        // a word also guarantees that row[0] below exists.
        if (!(words >> kind))
            continue;
        // Indentation carries meaning here: an entry moved to the first column would be read as a
        // new owner, and an indented "class" row as a list of entries.
        if (row[0] != ' ')
        {
            words >> name;
            // The owner is set before the test for "in", because such a row changes the owner and
            // does nothing else. After Math.Vec4, "in Math" makes the following Lerp come out as
            // "function Math.Lerp" without a second "namespace Math".
            owner = name;
            if (kind == "in")
                continue;
            std::string rest;
            // Takes what is left of the row with its leading space, so "class Camera : Component"
            // leaves " : Component" and is put together again unchanged. A class without a base
            // leaves an empty rest.
            std::getline(words, rest);
            // The owner stays empty even for a dotted name such as Math.Vec2, so a class or
            // namespace can be held back only under its own name.
            lines.push_back({kind + " " + name + rest, name, ""});
            continue;
        }
        // Every name in the row becomes a line with the row's kind and the current owner: under
        // Math.Point, "function Distance SquareDistance" gives "function Math.Point.Distance" and
        // "function Math.Point.SquareDistance".
        while (words >> name)
            lines.push_back({kind + " " + owner + "." + name, owner + "." + name, owner});
    }
    return lines;
}

// Reads the waiting list as plain words, so line breaks and indentation do not matter in it. A set
// is enough, as one name stands for all its registrations. With the list holding only a line break
// the set is empty, and the whole table is expected.
std::set<std::string> ParseWaiting()
{
    std::set<std::string> names;
    std::istringstream in(kWaiting);
    std::string word;
    while (in >> word)
        if (word.back() != ':')
            names.insert(word);
    return names;
}

// Writes a record entry in the notation of the table, for example "method Transform.GetParent" or
// "class Transform : Component". A change to this form needs the same change in ParseInterface(),
// or every line of the comparison differs.
std::string Render(const RecordEntry& e)
{
    std::string text = std::string(OrvaneEngine::LuaBind::KindName(e.kind)) + " " + e.FullName();
    // Only a class entry shows its base, and a class without one has a null pointer there, so it
    // must be tested before its name is read.
    if (e.kind == EntryKind::Class && e.base)
        text += " : " + e.base->name;
    return text;
}

// Makes one text with a line per registration. When two such texts differ, GoogleTest prints a
// line-by-line difference, so a missing or misplaced entry stands out in a list of hundreds.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Both deliverables register the same table.
class ScriptInterfaceTable : public ::testing::TestWithParam<OrvaneEngine::BuildKind>
{
protected:
    // The members below are initialized before this body runs, so the build kind is set and the
    // Lua state exists when the bindings are registered. The call is static, so neither an engine
    // nor a ScriptManager object is needed.
    ScriptInterfaceTable() { OrvaneEngine::ScriptManager::RegisterScriptBindings(L); }
    // The body of a destructor runs before its members are destroyed, so the state is closed while
    // the build kind is still the one it was filled under.
    ~ScriptInterfaceTable() override { lua_close(L); }

    // Declared ahead of the state, so that everything done with the state happens under this build
    // kind.
    ScopedBuildKind m_kind{GetParam()};
    // Each test gets a new state, so its record holds the registrations of one call and nothing
    // from another test or build kind.
    lua_State* L = luaL_newstate();
};
}

// Builds two lists, the table without the waiting names and the record as registered, and compares
// them as texts. An entry that is registered while its name still waits fails here as well, so the
// list has to shrink as the work is done.
TEST_P(ScriptInterfaceTable, TheRecordIsTheTableLessWhatWaits)
{
    const std::vector<Line> table = ParseInterface();
    const std::set<std::string> waiting = ParseWaiting();
    // Gathers the names in the table first, so that a misspelt or outdated name in the waiting
    // list is reported by itself and not only as a puzzling difference further down.
    std::set<std::string> known;
    for (const Line& line : table)
        known.insert(line.name);
    for (const std::string& name : waiting)
        EXPECT_TRUE(known.count(name)) << name << " waits but is not in the table";

    std::vector<std::string> expected;
    // A line is left out if its own name or its owner's waits. "Transform" would take out both of
    // its class lines and entries such as Transform.GetParent. "Math" would take out Math.Lerp but
    // leave the class Math.Vec2 and its entries, whose owners are "" and "Math.Vec2".
    for (const Line& line : table)
        if (!waiting.count(line.name) && !waiting.count(line.owner))
            expected.push_back(line.text);
    std::vector<std::string> registered;
    // The record belongs to the Lua state, so this reads what the fixture's constructor registered
    // in L, in the order in which it was done.
    for (const RecordEntry& e : OrvaneEngine::LuaBind::RegistrationRecord(L))
        registered.push_back(Render(e));
    // Comparing the whole texts checks order and repetition along with the names:
    // Resource.GetTexture has to appear twice, and the second Transform in its place after Color.
    EXPECT_EQ(Joined(registered), Joined(expected));
}

// A class that is not registered keeps its C++ type name, which no class entry has.
TEST_P(ScriptInterfaceTable, EveryTypeInASignatureIsARegisteredClass)
{
    // Both loops below go through this same record, first for the classes and then for the types
    // in the signatures.
    const auto& record = OrvaneEngine::LuaBind::RegistrationRecord(L);
    // The names are collected in full before a signature is looked at, because a signature may use
    // a class that is registered later: GameObject comes first in the table, long before Camera or
    // Decal.
    std::set<std::string> classes;
    for (const RecordEntry& e : record)
        if (e.kind == EntryKind::Class)
            classes.insert(e.name);
    for (const RecordEntry& e : record)
    {
        // A copy, since the record is const and the result type is added to the list next.
        std::vector<OrvaneEngine::LuaBind::ScriptType> types = e.parameters;
        // With the result appended, parameters and result go through the same check, and a
        // function that returns an unregistered class is caught like one that takes it.
        types.push_back(e.result);
        for (const auto& type : types)
        {
            // The class is read only for types of the Object kind; numbers, strings and the like
            // have no script class to look up.
            if (type.kind == OrvaneEngine::LuaBind::ScriptType::Kind::Object)
            {
                // EXPECT lets the loop go on after a failure, so a single run names every
                // signature that uses an unregistered class.
                EXPECT_TRUE(classes.count(type.cls->name))
                    << e.FullName() << " uses " << type.cls->name << ", which is not a script class";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ScriptInterfaceTable,
                         testing::Values(OrvaneEngine::BuildKind::SharedLibrary, OrvaneEngine::BuildKind::GameProgram),
                         [](const testing::TestParamInfo<OrvaneEngine::BuildKind>& info) {
                             // The text becomes the last part of the test's name, as in
                             // "Builds/ScriptInterfaceTable.TheRecordIsTheTableLessWhatWaits/Game".
                             // GoogleTest needs it to be different for each value and made of
                             // letters, digits and underscores.
                             return info.param == OrvaneEngine::BuildKind::GameProgram ? "Game" : "Library";
                         });
}
