// Particle emitters, trails and lines from scripts: each entry reaches its component's
// operation; the emitter type crosses as its integer and a velocity range as two Vec3.
#include "Support/ScriptFixture.h"

#include "Components/LineRenderer.h"
#include "Components/ParticleEmitter.h"
#include "Components/TrailRenderer.h"
#include "System/Graphics/Texture.h"

#include <string>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::LuaRef;

namespace
{
// Drives the three effect components of one object from Lua and compares what the script sees with
// what C++ reads from the same component. The fixture adds all three and publishes the object
// together with a read-only texture. Most tests run one chunk of setters, check the component in
// C++, then make calls that must be refused and confirm that these changed nothing. Some getters
// hand out a live read-only reference and others a copy, and the chunks tell them apart by reading
// a value before it is changed.
class ScriptEffects : public ScriptFixture
{
protected:
    ScriptEffects()
    {
        object = Make("fx");
        object->AddComponent<ParticleEmitter>();
        object->AddComponent<TrailRenderer>();
        object->AddComponent<LineRenderer>();
        LuaRef::GlobalTable(L).Set("object", object);
        // The texture is named before any script uses it, because the tests expect a component to
        // report this name after SetTexture.
        spark.SetName("spark.png");
        // The cast makes the global a reference to a const texture, so scripts can pass it on but
        // not change it. The SetTexture calls must therefore accept a const texture.
        LuaRef::GlobalTable(L).Set("spark", static_cast<const Texture*>(&spark));
    }
    const ParticleEmitter& Emitter() const { return *object->GetComponent<ParticleEmitter>(); }

    // "time:value" of each size step, in list order.
    std::string SizeSteps() const
    {
        // Putting the whole list into one text lets a single comparison cover the number of steps,
        // their order, times and values.
        std::string text;
        for (const auto& step : Emitter().GetSizeSteps())
            text += (text.empty() ? "" : " ") + Number(step.time) + ":" + Number(step.value);
        return text;
    }
    static std::string Number(float value)
    {
        // std::to_string writes six decimals. Removing trailing zeros turns 0.250000 into 0.25,
        // and 3.000000 into "3.", whose point is then dropped. The zero of 10 survives because the
        // search stops at the decimal point.
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return text;
    }

    GameObject* object;
    Texture spark;
};

TEST_F(ScriptEffects, EmitterSettingsReachTheEmitter)
{
    // The variable low is read before SetMinVelocity and must show the new value afterwards, so
    // the getter returns a reference, not a snapshot. A request for 8000 particles is cut to 5000.
    // The colour is first set whole and then one component at a time, because the two ways have
    // different effects on the colour steps checked below.
    EXPECT_EQ(Run(R"(
        local e = object:GetParticleEmitter()
        local low = e:GetMinVelocity()
        e:SetMinVelocity(Math.Vec3(-1, 0, -1)) e:SetMaxVelocity(Math.Vec3(1, 3, 1))
        assert(low:Equals(Math.Vec3(-1, 0, -1)), 'the emitter own range, read-only')
        assert(e:GetMaxVelocity().y == 3)
        e:SetSize(2) e:SetMinLifeTime(1) e:SetMaxLifeTime(4) e:SetEmissionRate(25)
        assert(e:Size() == 2 and e:MinLifeTime() == 1 and e:MaxLifeTime() == 4 and e:EmissionRate() == 25)
        e:SetMaxParticles(8000)
        assert(e:MaxParticles() == 5000 and math.type(e:MaxParticles()) == 'integer')
        e:SetColorF(0.5, 0.5, 0.5, 1)
        assert(e:Color():Equals(Math.Vec4(0.5, 0.5, 0.5, 1)))
        e:SetColor(Math.Vec4(1, 0, 0, 1))
        e:SetGreen(0.25) e:SetBlue(0.5) e:SetAlpha(0.75) e:SetRed(0.125)
        e:SetTexture(spark)
        e:Stop()
    )"),
              "");
    const ParticleEmitter& e = Emitter();
    EXPECT_EQ(e.GetVelocityMin(), Vec3(-1, 0, -1));
    EXPECT_EQ(e.GetVelocityMax(), Vec3(1, 3, 1));
    // The whole-value velocity setters also write the first velocity step, as SetColor does with
    // the first colour step. The single-component colour setters change only the current colour,
    // so that step keeps (1, 0, 0, 1).
    EXPECT_EQ(e.GetVelocitySteps().front().value, (Particle::VelocityRange{Vec3(-1, 0, -1), Vec3(1, 3, 1)}));
    EXPECT_FLOAT_EQ(e.GetSize(), 2);
    EXPECT_EQ(e.GetParticles().size(), 5000u);
    EXPECT_EQ(e.GetColor(), Vec4(0.125f, 0.25f, 0.5f, 0.75f));
    EXPECT_EQ(e.GetColorSteps().front().value, Vec4(1, 0, 0, 1)) << "the one-component setters leave the first step";
    EXPECT_EQ(e.GetTexture(), &spark);
    EXPECT_EQ(e.GetTextureName(), "spark.png");
    EXPECT_FALSE(e.GetIfPlaying());
    // Passing nil is a valid way to clear the texture, unlike the nil arguments refused elsewhere,
    // and it clears the stored name as well.
    EXPECT_EQ(Run("object:GetParticleEmitter():Play() object:GetParticleEmitter():SetTexture(nil)"), "");
    EXPECT_TRUE(e.GetIfPlaying());
    EXPECT_EQ(e.GetTexture(), nullptr) << "nil draws with the white texture";
    EXPECT_EQ(e.GetTextureName(), "");

    // The range given by GetMinVelocity and the colour are const, so neither field writes nor
    // AddOn are allowed on them. For the particle limit, 8000 was cut down, but 2.5 has no integer
    // form and 4294967296 does not fit the parameter, so both are errors.
    ExpectRuns(L, {
                      {"object:GetParticleEmitter():GetMinVelocity().x = 5",
                       "test:1: cannot write 'x' of a const Vec3"},
                      {"object:GetParticleEmitter():Color():AddOn(Math.Vec4(1, 1, 1, 1))",
                       "test:1: calling 'AddOn' on bad self (non-const Vec4 expected, got const Vec4)"},
                      {"object:GetParticleEmitter():SetMaxParticles(2.5)",
                       "test:1: bad argument #1 to 'SetMaxParticles' (number has no integer representation)"},
                      {"object:GetParticleEmitter():SetMaxParticles(4294967296)",
                       "test:1: bad argument #1 to 'SetMaxParticles' (integer out of range)"},
                      {"object:GetParticleEmitter():SetColor(1, 0, 0, 1)",
                       "test:1: bad argument #1 to 'SetColor' (Vec4 expected, got number)"},
                  });
    // The limit is still 5000, so the refused calls stopped before reaching the emitter.
    EXPECT_EQ(e.GetMaxParticles(), 5000);
}

TEST_F(ScriptEffects, EmissionTypeIsItsInteger)
{
    ExpectValues({
        {"Particle.Spherical", "0"},
        {"math.type(Particle.Spherical)", "integer"},
        {"object:GetParticleEmitter():EmissionType() == Particle.Spherical", "true"},
    });
    // The type crosses as a bare integer without a range check: 7 and -1 come back just as they
    // went in. The sphere comes last so that the emitter ends on a known type for the check after
    // the refused calls.
    const struct
    {
        const char* type;
        int expected;
    } types[] = {{"2", ParticleEmitter::CIRCLE}, {"1", ParticleEmitter::BOX}, {"7", 7}, {"-1", -1},
                 {"Particle.Spherical", ParticleEmitter::SPHERE}};
    for (const auto& t : types)
    {
        EXPECT_EQ(Run(std::string("object:GetParticleEmitter():SetEmissionType(") + t.type + ")"), "") << t.type;
        EXPECT_EQ(static_cast<int>(Emitter().GetEmitterType()), t.expected) << t.type;
        EXPECT_EQ(Text("object:GetParticleEmitter():EmissionType()"), std::to_string(t.expected)) << t.type;
    }
    ExpectRuns(L, {
                      {"object:GetParticleEmitter():SetEmissionType(1.5)",
                       "test:1: bad argument #1 to 'SetEmissionType' (number has no integer representation)"},
                      {"object:GetParticleEmitter():SetEmissionType('box')",
                       "test:1: bad argument #1 to 'SetEmissionType' (number expected, got string)"},
                      {"object:GetParticleEmitter().SetEmissionType(nil, 1)",
                       "test:1: bad argument #1 to 'SetEmissionType' (non-const ParticleEmitter expected, got nil)"},
                  });
    EXPECT_EQ(Emitter().GetEmitterType(), ParticleEmitter::SPHERE);
}

// Steps are sorted in by time; an index outside a list changes nothing.
TEST_F(ScriptEffects, EmitterStepsAddModifyAndRemove)
{
    // Modifying a step sorts it in again. The size list becomes start, 0.25:2, 0.5:3; then index 0
    // is given time 1 and value 4 and moves to the end, leaving 0.25:2, 0.5:3, 1:4. With three
    // entries, indexes 3 and -1 are ignored without an error. Velocity index 2 is the step at
    // 0.75, since the one added at 0.25 was placed before it, and it stays last at 0.5. The colour
    // indexes work the same way.
    EXPECT_EQ(Run(R"(
        local e = object:GetParticleEmitter()
        e:AddVelocityStep(0.75, Math.Vec3(0, 1, 0), Math.Vec3(0, 2, 0))
        e:AddVelocityStep(0.25, Math.Vec3(1, 0, 0), Math.Vec3(2, 0, 0))
        e:ModifyVelocityStep(2, 0.5, Math.Vec3(0, 0, 1), Math.Vec3(0, 0, 2))
        e:AddSizeStep(0.5, 3) e:AddSizeStep(0.25, 2)
        e:ModifySizeStep(0, 1, 4)
        e:ModifySizeStep(3, 0, 9) e:ModifySizeStep(-1, 0, 9)
        e:AddColorStep(0.5, Math.Vec4(1, 0, 0, 1))
        e:AddColorStepF(0.25, 0, 1, 0, 1)
        e:ModifyColorStepF(2, 0.75, 0, 0, 1, 1)
        e:ModifyColorStep(0, 0.1, Math.Vec4(1, 1, 1, 0))
    )"),
              "");
    const ParticleEmitter& e = Emitter();
    ASSERT_EQ(e.GetVelocitySteps().size(), 3u);
    EXPECT_FLOAT_EQ(e.GetVelocitySteps()[1].time, 0.25f);
    EXPECT_EQ(e.GetVelocitySteps()[1].value, (Particle::VelocityRange{Vec3(1, 0, 0), Vec3(2, 0, 0)}));
    EXPECT_FLOAT_EQ(e.GetVelocitySteps()[2].time, 0.5f) << "the step at 0.75 was modified and sorted in";
    EXPECT_EQ(e.GetVelocitySteps()[2].value, (Particle::VelocityRange{Vec3(0, 0, 1), Vec3(0, 0, 2)}));
    EXPECT_EQ(SizeSteps(), "0.25:2 0.5:3 1:4");
    ASSERT_EQ(e.GetColorSteps().size(), 3u);
    EXPECT_FLOAT_EQ(e.GetColorSteps()[0].time, 0.1f);
    EXPECT_EQ(e.GetColorSteps()[0].value, Vec4(1, 1, 1, 0));
    EXPECT_EQ(e.GetColorSteps()[1].value, Vec4(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(e.GetColorSteps()[2].time, 0.75f) << "the step at 0.5 was modified";
    EXPECT_EQ(e.GetColorSteps()[2].value, Vec4(0, 0, 1, 1));
    EXPECT_EQ(e.GetSizeCount(), 1u) << "the saved counts stay";

    // The indexes outside the list come first, while it still has three entries, so 3 is exactly
    // one past the end. Then index 1 removes 0.5:3, and the steps after it move up by one.
    EXPECT_EQ(Run(R"(
        local e = object:GetParticleEmitter()
        e:RemoveSizeStep(-1) e:RemoveSizeStep(3) e:RemoveSizeStep(4294967295)
        e:RemoveSizeStep(1)
        e:RemoveVelocityStep(0) e:RemoveColorStep(2)
    )"),
              "");
    EXPECT_EQ(SizeSteps(), "0.25:2 1:4");
    EXPECT_EQ(e.GetVelocitySteps().size(), 2u);
    EXPECT_EQ(e.GetColorSteps().size(), 2u);
    ExpectRuns(L, {
                      {"object:GetParticleEmitter():AddVelocityStep(0.5, Math.Vec3(1, 1, 1))",
                       "test:1: bad argument #3 to 'AddVelocityStep' (Vec3 expected, got no value)"},
                      {"object:GetParticleEmitter():ModifyVelocityStep(0, 0.5, Math.Vec3(1, 1, 1), Math.Vec4(1, 1, 1, 1))",
                       "test:1: bad argument #4 to 'ModifyVelocityStep' (Vec3 expected, got Vec4)"},
                      {"object:GetParticleEmitter():RemoveSizeStep(0.5)",
                       "test:1: bad argument #1 to 'RemoveSizeStep' (number has no integer representation)"},
                  });
    // The same text as before the refused calls shows that RemoveSizeStep(0.5) was not rounded to
    // a valid index.
    EXPECT_EQ(SizeSteps(), "0.25:2 1:4");
}

TEST_F(ScriptEffects, TrailSettingsReachTheTrail)
{
    // As with the emitter, colour is fetched before SetColorF and must show the new blue, so it
    // refers to the trail's own value. The numbers used have exact float forms, which lets the
    // script compare them with ==. Rotation is a whole number on both sides, so 45.5 is refused
    // below instead of being cut to 45.
    EXPECT_EQ(Run(R"(
        local t = object:GetTrailRenderer()
        t:SetWidth(0.5) t:SetRotation(90) t:SetStep(0.125) t:SetLifeTime(3)
        assert(t:GetWidth() == 0.5 and t:GetRotation() == 90 and math.type(t:GetRotation()) == 'integer')
        assert(t:GetStep() == 0.125 and t:GetLifeTime() == 3)
        local colour = t:GetColor()
        t:SetColorF(0, 0, 1, 1)
        assert(colour.z == 1 and colour.x == 0, 'the trail own colour, read-only')
        t:SetColor(Math.Vec4(1, 1, 1, 1))
        t:SetRed(0.5) t:SetGreen(0.25) t:SetBlue(0.125) t:SetAlpha(0)
        assert(t:Owner():GetName() == 'fx')
    )"),
              "");
    const TrailRenderer& trail = *object->GetComponent<TrailRenderer>();
    EXPECT_FLOAT_EQ(trail.GetWidth(), 0.5f);
    EXPECT_EQ(trail.GetRotation(), 90);
    EXPECT_FLOAT_EQ(trail.GetStep(), 0.125f);
    EXPECT_FLOAT_EQ(trail.GetLifetime(), 3);
    EXPECT_EQ(trail.GetColor(), Vec4(0.5f, 0.25f, 0.125f, 0));
    ExpectRuns(L, {
                      {"object:GetTrailRenderer():SetRotation(45.5)",
                       "test:1: bad argument #1 to 'SetRotation' (number has no integer representation)"},
                      {"object:GetTrailRenderer():GetColor().w = 1", "test:1: cannot write 'w' of a const Vec4"},
                  });
    // It is enough that the name exists as a global; the test creates no point.
    ExpectValues({{"TrailPoint ~= nil", "true"}});
}

// A line has no Component members: it is what the script class gives, and no more.
TEST_F(ScriptEffects, LineSettingsReachTheLine)
{
    // Reading Owner or SetEnabled gives nil here, since the class has no such members. Unlike the
    // trail's colour, the tint is returned as a copy, so writing to it is allowed but does not
    // reach the line.
    EXPECT_EQ(Run(R"(
        local l = object:GetLineRenderer()
        assert(l.Owner == nil and l.SetEnabled == nil)
        l:SetTexture(spark) l:SetXTile(3) l:SetYTile(-2) l:SetEndPoint(Math.Vec3(0, 10, 0))
        l:SetTint(Math.Vec4(1, 0.5, 0, 1))
        local tint = l:GetTint()
        tint.x = 0                                -- a copy
        assert(l:GetTint().x == 1)
    )"),
              "");
    const LineRenderer& line = *object->GetComponent<LineRenderer>();
    EXPECT_EQ(line.GetTexture(), &spark);
    EXPECT_EQ(line.GetTextureName(), "spark.png");
    EXPECT_EQ(line.GetXTile(), 3);
    EXPECT_EQ(line.GetYTile(), -2);
    EXPECT_EQ(line.GetEndPoint(), Vec3(0, 10, 0));
    EXPECT_EQ(line.GetTint(), Vec4(1, 0.5f, 0, 1));
    // Clearing with nil resets both the pointer and the stored name, just as it does for the
    // emitter.
    EXPECT_EQ(Run("object:GetLineRenderer():SetTexture(nil)"), "");
    EXPECT_EQ(line.GetTexture(), nullptr);
    EXPECT_EQ(line.GetTextureName(), "");
    // The product 2147483648 * 2 is a valid Lua integer but too large for the tile count, so it is
    // refused instead of wrapping to 0. A trail is no substitute for a line either, even though it
    // also has a colour to set.
    ExpectRuns(L, {
                      {"object:GetLineRenderer():SetXTile(2147483648 * 2)",
                       "test:1: bad argument #1 to 'SetXTile' (integer out of range)"},
                      {"object:GetLineRenderer().SetTint(object:GetTrailRenderer(), Math.Vec4(1, 1, 1, 1))",
                       "test:1: bad argument #1 to 'SetTint' (non-const LineRenderer expected, got TrailRenderer)"},
                  });
    // The tile count from the first chunk is still in place after the out-of-range call.
    EXPECT_EQ(line.GetXTile(), 3);
}
}
