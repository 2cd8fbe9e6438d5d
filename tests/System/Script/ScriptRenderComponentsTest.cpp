// Lights, animations, text, GUI objects, decals and mesh renderers from scripts: each entry
// reaches its component's operation, and nil or a read-only reference gets what the
// component gives it.
#include "Components/AnimationTestSupport.h"
#include "Support/ScriptFixture.h"

#include "Components/Animation.h"
#include "Components/Decal.h"
#include "Components/DirectionalLight.h"
#include "Components/GUIObject.h"
#include "Components/MeshRenderer.h"
#include "Components/PointLight.h"
#include "Components/TextRenderer.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/Texture.h"

using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::LuaRef;

namespace
{
// Gives each test one game object, known to scripts as "object", and resources to hand to its
// components. Each test adds the components it needs, drives them through Lua and then checks them
// through const C++ references.
class ScriptRenderComponents : public ScriptFixture
{
protected:
    ScriptRenderComponents()
    {
        object = Make("lit");
        LuaRef::GlobalTable(L).Set("object", object);
        rock.SetName("rock.png");
        serif.SetName("serif.ttf");
        LuaRef::GlobalTable(L).Set("rock", &rock);
        // The same texture as "rock" but pushed through a pointer to const, so scripts hold it as
        // a read-only reference. Entries that need a non-const argument refuse such a reference.
        LuaRef::GlobalTable(L).Set("readOnlyRock", static_cast<const Texture*>(&rock));
        LuaRef::GlobalTable(L).Set("serif", &serif);
    }

    // Set by the constructor from Make; the fixture does not delete it. The texture and font are
    // members, and the Lua globals refer to them by address.
    GameObject* object;
    Texture rock;
    Font serif;
};

// Both lights share the six colour entries; each has its own setting besides.
TEST_F(ScriptRenderComponents, LightsReachTheirColoursAndSettings)
{
    object->AddComponent<DirectionalLight>();
    object->AddComponent<PointLight>();
    const DirectionalLight& sun = *object->GetComponent<DirectionalLight>();
    const PointLight& lamp = *object->GetComponent<PointLight>();
    // One chunk serves both lights, with only the getter's name spliced in. The name is streamed
    // into the failure message to tell which light failed.
    for (const char* getter : {"GetDirectionalLight", "GetPointLight"})
    {
        const std::string light = std::string("object:") + getter + "()";
        // Run gives back the error text, so an empty string means the chunk ran to its end with
        // its asserts holding. 0.1 has no exact float form and comes back to Lua as a slightly
        // different double, hence the tolerance; the whole numbers compare exactly.
        EXPECT_EQ(Run("local l = " + light + R"(
            l:SetAmbient(Math.Vec3(0.1, 0.2, 0.3)) l:SetDiffuse(Math.Vec3(1, 2, 3)) l:SetSpecular(Math.Vec3(4, 5, 6))
            assert(l:GetDiffuse():Equals(Math.Vec3(1, 2, 3)) and l:GetSpecular():Equals(Math.Vec3(4, 5, 6)))
            local a = l:GetAmbient()
            a.x = 9                                -- a copy
            assert(math.abs(l:GetAmbient().x - 0.1) < 1e-6)
        )"),
                  "")
            << getter;
    }
    // Read from C++ to show that the script changed the component itself and not a copy of it.
    EXPECT_EQ(sun.GetDiffuse(), Vec3(1, 2, 3));
    EXPECT_EQ(sun.GetSpecular(), Vec3(4, 5, 6));
    EXPECT_FLOAT_EQ(lamp.GetAmbient().z, 0.3f);
    EXPECT_EQ(lamp.GetDiffuse(), Vec3(1, 2, 3));

    // The last assert uses a dot without a call: an entry the class does not have reads as nil,
    // which shows that shadows belong to one light and intensity to the other.
    EXPECT_EQ(Run(R"(
        local sun, lamp = object:GetDirectionalLight(), object:GetPointLight()
        assert(sun:GetIfCastShadows() == false)
        sun:SetIfCastShadows(true)
        assert(sun:GetIfCastShadows() and lamp:GetIntensity() == 1)
        lamp:SetIntensity(2.5)
        assert(lamp:GetIntensity() == 2.5 and lamp:Owner():GetName() == 'lit')
        assert(sun.GetIntensity == nil and lamp.GetIfCastShadows == nil)
    )"),
              "");
    EXPECT_TRUE(sun.GetIfCastShadows());
    EXPECT_FLOAT_EQ(lamp.GetLightIntensity(), 2.5f);
    // Called with a dot, the light itself is argument 1, so the first two messages are about the
    // receiver. Called with a colon, argument 1 is the first one in the parentheses, as in the
    // third. SetAmbient asks for a non-const light while GetAmbient takes a const one, and the
    // messages say so.
    ExpectRuns(L, {
                      {"object:GetPointLight().SetAmbient(object:GetDirectionalLight(), Math.Vec3(0, 0, 0))",
                       "test:1: bad argument #1 to 'SetAmbient' (non-const PointLight expected, got DirectionLight)"},
                      {"object:GetDirectionalLight().GetAmbient(nil)",
                       "test:1: bad argument #1 to 'GetAmbient' (DirectionLight expected, got nil)"},
                      {"object:GetPointLight():SetDiffuse(Math.Vec4(1, 1, 1, 1))",
                       "test:1: bad argument #1 to 'SetDiffuse' (Vec3 expected, got Vec4)"},
                  });
    EXPECT_EQ(lamp.GetAmbient(), Vec3(0.1f, 0.2f, 0.3f)) << "a refused call changes nothing";
}

// The entries over a model with the clips "Walk" (0-40), "Idle" (10-30) and "Still" (5-5).
TEST_F(ScriptRenderComponents, AnimationPlaysTheModelsClips)
{
    // Declared before the model so that it is destroyed after it.
    TempDirectory folder;
    const std::unique_ptr<Model> knight = LoadClipModel(folder.Path());
    ASSERT_NE(knight, nullptr);
    object->AddComponent<Animation>();
    const Animation& animation = *object->GetComponent<Animation>();
    // The globals hold plain pointers; the unique_ptr keeps the model alive until the test ends.
    LuaRef::GlobalTable(L).Set("knight", knight.get());
    LuaRef::GlobalTable(L).Set("readOnlyKnight", static_cast<const Model*>(knight.get()));

    // Play does nothing until a model is set, and setting one selects 'Idle' without starting it.
    // Stop returns the time to 0, and Start plays again without a new clip name. The time keeps
    // growing after Pause, which the assert fixes as the present behaviour.
    EXPECT_EQ(Run(R"(
        local a = object:GetAnimation()
        a:Play('Walk', 1, 2, 3, true)
        assert(not a:IsPlaying(), 'no model, no clip')
        a:SetAnimationModel(knight)
        assert(a:GetCurrentAnimation() == 'Idle' and not a:IsPlaying())
        a:Play('Walk', 1, 2, 3, true)
        assert(a:GetCurrentAnimation() == 'Walk' and a:IsPlaying() and a:GetAnimationTime() == 0)
        a:SetSpeed(2)
        assert(a:GetSpeed() == 2)
        a:UpdateAnimation(0.25)
        assert(a:GetAnimationTime() > 0)
        a:Pause()
        local t = a:GetAnimationTime()
        a:UpdateAnimation(0.25)
        assert(a:GetAnimationTime() > t, 'Pause has no effect')
        a:Unpause()
        a:Stop()
        assert(not a:IsPlaying() and a:GetAnimationTime() == 0)
        a:Start()
        assert(a:IsPlaying())
        a:DisableLooping()
    )"),
              "");
    // The chunk ends with DisableLooping, and Loop is the only trace it leaves to check here.
    EXPECT_FALSE(animation.GetCurrentState().Loop);
    // Both UpdateAnimation calls count, the one made after Pause included.
    EXPECT_EQ(animation.GetUpdateCount(), 2u);
    EXPECT_EQ(Run("object:GetAnimation():EnableLooping()"), "");
    EXPECT_TRUE(animation.GetCurrentState().Loop);

    // Walks through the entries of two separate states: the current one, set by
    // SetCurrentAnimation and SetNextAnimation, and the blend one, set by BlendNextAnimation and
    // Blend. The clip names differ between the two so that a value landing in the wrong state
    // shows up below.
    EXPECT_EQ(Run(R"(
        local a = object:GetAnimation()
        a:PlayAtFrame('Walk', 20, true)
        assert(a:GetCurrentFrame() == 20 and a:GetCurrentAnimation() == 'Walk')
        a:SetCurrentAnimation('Still', 0.5)
        a:SetNextAnimation('Walk')
        a:BlendNextAnimation('Still')
        a:Blend('Still', 0, 0, 0, false)
        a:BlendWeight('', 0.25)
    )"),
              "");
    EXPECT_EQ(animation.GetCurrentState().CurrentAnimation, "Still");
    EXPECT_FLOAT_EQ(animation.GetCurrentState().StartTime, 0.5f);
    EXPECT_EQ(animation.GetCurrentState().NextAnimation, "Walk") << "SetNextAnimation is the current state's";
    EXPECT_EQ(animation.GetBlendState().NextAnimation, "Still") << "BlendNextAnimation is the blend state's";
    EXPECT_TRUE(animation.GetBlendState().Play);
    // The two states share each bone's weight: 0.25 for the blend leaves 1 - 0.25 = 0.75 for the
    // current one. at() throws for a missing bone, so each bone of the blend state must be in the
    // current state as well.
    for (const auto& [bone, weight] : animation.GetBlendState().BoneWeights)
    {
        EXPECT_FLOAT_EQ(weight, 0.25f) << bone;
        EXPECT_FLOAT_EQ(animation.GetCurrentState().BoneWeights.at(bone), 0.75f) << bone;
    }

    // nil keeps the model and selects its first clip again; a read-only model is refused.
    EXPECT_EQ(Run("object:GetAnimation():SetAnimationModel(nil)"), "");
    // The clip was 'Still' before the nil call, so 'Idle' on the next line shows that the
    // selection was made anew.
    EXPECT_EQ(animation.GetAnimationModel(), knight.get());
    EXPECT_EQ(animation.GetCurrentAnimation(), "Idle");
    // -2147483649 is one below the smallest 32-bit int and is refused rather than wrapped round.
    // Play is given a name and two numbers, so the first argument it misses is number 4.
    ExpectRuns(L, {
                      {"object:GetAnimation():SetAnimationModel(readOnlyKnight)",
                       "test:1: bad argument #1 to 'SetAnimationModel' (non-const ModelResource expected, got const "
                       "ModelResource)"},
                      {"object:GetAnimation():SetAnimationModel(rock)",
                       "test:1: bad argument #1 to 'SetAnimationModel' (non-const ModelResource expected, got "
                       "TextureResource)"},
                      {"object:GetAnimation():PlayAtFrame('Walk', -2147483649, false)",
                       "test:1: bad argument #2 to 'PlayAtFrame' (integer out of range)"},
                      {"object:GetAnimation():Play('Walk', 0, 0)",
                       "test:1: bad argument #4 to 'Play' (number expected, got no value)"},
                  });
}

TEST_F(ScriptRenderComponents, TextRendererTextColourAndFont)
{
    object->AddComponent<TextRenderer>();
    const TextRenderer& text = *object->GetComponent<TextRenderer>();
    // The colour is fetched before the four channel setters run, yet the assert on it sees their
    // values: GetColor hands out a view of the renderer's colour, not a snapshot. The channel
    // values are exact in float, so == is enough.
    EXPECT_EQ(Run(R"(
        local t = object:GetTextRenderer()
        t:SetText('Score: 10')
        assert(t:Text() == 'Score: 10')
        t:SetColor(Math.Vec4(0.5, 0.25, 1, 1))
        local colour = t:GetColor()
        t:SetRed(0.75) t:SetGreen(0) t:SetBlue(0.5) t:SetAlpha(0.25)
        assert(colour.x == 0.75 and colour.w == 0.25, 'the renderer own colour, read-only')
        assert(t:GetRed() == 0.75 and t:GetGreen() == 0 and t:GetBlue() == 0.5 and t:GetAlpha() == 0.25)
        t:Set2D(true)
        assert(t:Get2D())
        t:SetFont(serif)
    )"),
              "");
    EXPECT_EQ(text.GetText(), "Score: 10");
    EXPECT_EQ(text.GetColor(), Vec4(0.75f, 0, 0.5f, 0.25f));
    EXPECT_TRUE(text.Get2D());
    EXPECT_EQ(text.GetFont(), &serif);
    EXPECT_EQ(text.GetFontName(), "serif.ttf");

    EXPECT_EQ(Run("object:GetTextRenderer():SetFont(nil)"), "");
    EXPECT_EQ(text.GetFont(), &serif) << "nil changes nothing";
    // Without a renderer no font is loaded: the name is kept for later.
    EXPECT_EQ(Run("object:GetTextRenderer():SetFontByName('mono.ttf')"), "");
    // SetFontByName lets go of the font set before, even though no new one can be had yet; only
    // the name is left.
    EXPECT_EQ(text.GetFont(), nullptr);
    EXPECT_EQ(text.GetFontName(), "mono.ttf");
    ExpectRuns(L, {
                      {"object:GetTextRenderer():GetColor().x = 1",
                       "test:1: cannot write 'x' of a const Vec4"},
                      {"object:GetTextRenderer():SetFont(rock)",
                       "test:1: bad argument #1 to 'SetFont' (FontResource expected, got TextureResource)"},
                      {"object:GetTextRenderer():SetText(nil)",
                       "test:1: bad argument #1 to 'SetText' (string expected, got nil)"},
                  });
    // The refused write to x leaves the red channel as SetRed set it.
    EXPECT_EQ(text.GetColor().x, 0.75f);
}

TEST_F(ScriptRenderComponents, GUIObjectTextureTintAndCutout)
{
    object->AddComponent<GUIObject>();
    const GUIObject& gui = *object->GetComponent<GUIObject>();
    // SetTexture takes a read-only texture, unlike SetAnimationModel, which needs a non-const
    // model. The tint is fetched before the second SetTint and then reads 0.5, so it too is a
    // view. 0.3 needs a tolerance after its trip through float; 0.75 does not.
    EXPECT_EQ(Run(R"(
        local g = object:GetGUIObject()
        g:SetTexture(readOnlyRock)
        assert(g:GetTextureName() == 'rock.png' and g:GetTexture():GetName() == 'rock.png')
        g:SetTint(Math.Vec4(1, 0.5, 0.25, 1))
        local tint = g:GetTint()
        g:SetTint(Math.Vec4(0, 0, 0, 0.5))
        assert(tint.w == 0.5, 'the object own tint')
        g:SetAlpha(0.75) g:SetText('Start') g:SetCutout(true) g:SetCutoutValue(0.3)
        assert(g:GetAlpha() == 0.75 and g:GetCutout() and math.abs(g:GetCutoutValue() - 0.3) < 1e-6)
        g:SetFont(serif)
    )"),
              "");
    EXPECT_EQ(gui.GetTexture(), &rock);
    // The w is still 0.5 after SetAlpha(0.75), so the object's alpha is kept apart from its tint.
    EXPECT_EQ(gui.GetTint(), Vec4(0, 0, 0, 0.5f));
    EXPECT_EQ(gui.GetText(), "Start");
    EXPECT_TRUE(gui.GetCutout());
    EXPECT_EQ(gui.GetFont(), &serif);
    EXPECT_EQ(gui.GetFontName(), "serif.ttf");

    // nil takes the picture off but keeps its name; a nil font empties the font name.
    EXPECT_EQ(Run("object:GetGUIObject():SetTexture(nil) object:GetGUIObject():SetFont(nil)"), "");
    EXPECT_EQ(gui.GetTexture(), nullptr);
    EXPECT_EQ(gui.GetTextureName(), "rock.png");
    EXPECT_EQ(gui.GetFontName(), "");
    // A null texture reaches the script as nil, so scripts can test for it.
    ExpectValues({{"object:GetGUIObject():GetTexture()", "nil"}});
    ExpectRuns(L, {
                      {"object:GetGUIObject():GetTint().x = 1", "test:1: cannot write 'x' of a const Vec4"},
                      {"object:GetGUIObject():SetTint(Math.Vec3(1, 1, 1))",
                       "test:1: bad argument #1 to 'SetTint' (Vec4 expected, got Vec3)"},
                      {"object:GetGUIObject():SetTexture(serif)",
                       "test:1: bad argument #1 to 'SetTexture' (TextureResource expected, got FontResource)"},
                  });
}

TEST_F(ScriptRenderComponents, DecalTextureTintAndCutout)
{
    object->AddComponent<Decal>();
    const Decal& decal = *object->GetComponent<Decal>();
    // The id is 0 because this texture was never given a GL one. In Lua 0 == 0.0 holds, so
    // math.type is needed to tell an integer from a float. GetTint returns a copy here, unlike the
    // GUI object's: writing to it is allowed and changes nothing in the decal.
    EXPECT_EQ(Run(R"(
        local d = object:GetDecal()
        d:SetTexture(rock)
        assert(d:GetTextureID() == 0 and math.type(d:GetTextureID()) == 'integer')
        d:SetTint(Math.Vec4(1, 0, 0, 1))
        local tint = d:GetTint()
        tint.y = 1                                -- a copy
        assert(d:GetTint().y == 0)
        d:SetCutout(true) d:SetCutoutValue(0.5)
        assert(d:GetCutout() and d:GetCutoutValue() == 0.5)
        d:SetTexture(nil)
    )"),
              "");
    // A GUI object drops its texture on nil, while a decal keeps the one it has.
    EXPECT_EQ(decal.GetTexture(), &rock) << "nil is ignored";
    EXPECT_EQ(decal.GetTextureName(), "rock.png");
    EXPECT_EQ(decal.GetTint(), Vec4(1, 0, 0, 1));
    EXPECT_TRUE(decal.GetCutout());
    // The decal accepts the read-only texture too, so the chunk goes on to its second call.
    EXPECT_EQ(Run("object:GetDecal():SetTexture(readOnlyRock) object:GetDecal():SetCutout(false)"), "");
    EXPECT_FALSE(decal.GetCutout());
    ExpectRuns(L, {{"object:GetDecal():SetCutoutValue('half')",
                    "test:1: bad argument #1 to 'SetCutoutValue' (number expected, got string)"}});
}

// Without a renderer nothing is loaded by name: the mesh is awaited under its name, and a
// material that is not there changes nothing.
TEST_F(ScriptRenderComponents, MeshRendererByNameWithoutLoadedResources)
{
    object->AddComponent<MeshRenderer>();
    const MeshRenderer& renderer = *object->GetComponent<MeshRenderer>();
    EXPECT_EQ(Run("object:GetMeshRenderer():SetMeshByName('crate.fbx')"), "");
    EXPECT_EQ(renderer.GetModelName(), "crate.fbx");
    EXPECT_EQ(renderer.GetMesh(), nullptr);
    // Compared by pointer afterwards, so the test holds whether or not a new renderer starts with
    // a material.
    const Material* before = renderer.GetMaterial();
    EXPECT_EQ(Run("object:GetMeshRenderer():SetMaterialByName('missing.mat')"), "");
    EXPECT_EQ(renderer.GetMaterial(), before);
    ExpectRuns(L, {{"object:GetMeshRenderer():SetMeshByName(nil)",
                    "test:1: bad argument #1 to 'SetMeshByName' (string expected, got nil)"}});
}
}
