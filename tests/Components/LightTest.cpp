// The two light components' settings, their pools and the point light's editor circle.
#include "Components/DirectionalLight.h"
#include "Components/Light.h"
#include "Components/PointLight.h"
#include "Components/Transform.h"

#include "Support/CollisionWorld.h"
#include "Support/FactoryFixture.h"
#include "Support/MathSupport.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Ambient, diffuse and specular get a different primary each in the settings below, so a colour
// stored in the wrong slot fails ExpectColours. White is kept out of those settings because point
// lights fall back to it.
const Vec3 kRed(1, 0, 0), kGreen(0, 1, 0), kBlue(0, 0, 1), kWhite(1, 1, 1);

json PointSettings()
{
    // 2.5 has an exact float value, so it can be compared with 2.5f for equality and still equals
    // the stored number after a save.
    return json{{"Ambient", kRed}, {"Diffuse", kGreen}, {"Specular", kBlue}, {"Intensity", 2.5}};
}
json DirectionalSettings()
{
    return json{{"Ambient", kRed}, {"Diffuse", kGreen}, {"Specular", kBlue}, {"Shadows", true}};
}

// Compares through ExpectNear, so values such as 0.05 may carry float rounding.
void ExpectColours(const LightColours& light, const Vec3& ambient, const Vec3& diffuse, const Vec3& specular)
{
    ExpectNear(light.GetAmbient(), ambient);
    ExpectNear(light.GetDiffuse(), diffuse);
    ExpectNear(light.GetSpecular(), specular);
}

class Lights : public FactoryFixture
{
protected:
    template <typename T>
    T* Add(const std::string& name)
    {
        // The light goes through the factory's AddComponent, which runs Initialize, and is then
        // fetched back from its object, so the tests see the instance the object reports.
        GameObject* object = Make(name);
        object->AddComponent<T>();
        return object->GetComponent<T>();
    }
};
}

// A slot as the pool builds it and a light the pool hands out differ: creation runs
// Initialize.
TEST_F(Lights, PooledLightsDifferFromConstructedOnes)
{
    // Built on the stack, so Initialize never runs: the ambient colour is black here and white for
    // the pooled light below.
    const PointLight point;
    ExpectColours(point, Vec3(0, 0, 0), kWhite, kWhite);
    EXPECT_EQ(point.GetLightIntensity(), 1.0f);
    ExpectColours(*Add<PointLight>("p"), kWhite, kWhite, kWhite);

    const DirectionalLight sun;
    ExpectColours(sun, kWhite, kWhite, kWhite);
    EXPECT_FALSE(sun.GetIfCastShadows());
    // Initialize also changes the sun's colours, from white down to 0.05, 0.4 and 0.5, but leaves
    // shadows off in both.
    const DirectionalLight* pooled = Add<DirectionalLight>("d");
    ExpectColours(*pooled, Vec3(0.05f, 0.05f, 0.05f), Vec3(0.4f, 0.4f, 0.4f), Vec3(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(pooled->GetIfCastShadows());

    const Light record;
    ExpectNear(record.GetLightAmbient(), kWhite);
    ExpectNear(record.GetLightSpecular(), kWhite);
    // The arguments run ambient, diffuse, specular; green from the middle one must come back as
    // the diffuse colour.
    const Light given(kRed, kGreen, kBlue);
    ExpectNear(given.GetLightDiffuse(), kGreen);
}

// The point light reads one group: any error, even after the colours were read, gives
// Initialize's values.
TEST_F(Lights, PointLightsFallBackAsOneGroup)
{
    struct Case
    {
        const char* what;
        const char* key;
        json value; // null: left out
    };
    // An empty brace makes the value a JSON null, which the loop turns into a missing key. 1e40 is
    // a valid JSON number but lies above the largest float, about 3.4e38. The short specular lacks
    // z, and the diffuse list holds three numbers but is not an object with x, y and z.
    const Case broken[] = {
        {"no intensity", "Intensity", {}},
        {"mistyped intensity", "Intensity", "bright"},
        {"intensity beyond float", "Intensity", 1e40},
        {"no ambient", "Ambient", {}},
        {"short specular", "Specular", json{{"x", 1}, {"y", 1}}},
        {"mistyped diffuse", "Diffuse", json::array({1, 1, 1})},
    };
    PointLight* light = Add<PointLight>("p");
    for (const Case& c : broken)
    {
        SCOPED_TRACE(c.what);
        // A good record goes in first. Without it, a broken record that changed nothing would look
        // the same as one that restored the defaults.
        light->Deserialize(PointSettings());
        ExpectColours(*light, kRed, kGreen, kBlue);
        EXPECT_EQ(light->GetLightIntensity(), 2.5f);
        json record = PointSettings();
        if (c.value.is_null())
            record.erase(c.key);
        else
            record[c.key] = c.value;
        // With "Specular" broken, for instance, ambient goes from red back to white and the
        // intensity from 2.5 back to 1, although both were valid in the record.
        light->Deserialize(record);
        ExpectColours(*light, kWhite, kWhite, kWhite);
        EXPECT_EQ(light->GetLightIntensity(), 1.0f);
    }
}

// The directional light's colours fall back together; "Shadows" is a group of its own.
TEST_F(Lights, DirectionalLightsReadColoursAndShadowsApart)
{
    DirectionalLight* light = Add<DirectionalLight>("d");
    // The values Initialize gives a pooled directional light, which are also its fallback.
    const Vec3 dim(0.05f, 0.05f, 0.05f), grey(0.4f, 0.4f, 0.4f), half(0.5f, 0.5f, 0.5f);

    json record = DirectionalSettings();
    // One bad colour is enough: the valid red ambient and green diffuse are dropped with it.
    record["Specular"] = "shiny";
    light->Deserialize(record);
    ExpectColours(*light, dim, grey, half);
    EXPECT_TRUE(light->GetIfCastShadows()) << "read after the colours fell back";

    record = DirectionalSettings();
    // The reverse case: the colours load in full and the missing key leaves shadows at their
    // default, off.
    record.erase("Shadows");
    light->Deserialize(record);
    ExpectColours(*light, kRed, kGreen, kBlue);
    EXPECT_FALSE(light->GetIfCastShadows());

    record = DirectionalSettings();
    record["Shadows"] = 1;
    // Turns shadows on first, so the false after the next read shows that a number in place of a
    // boolean resets the flag and does not merely leave it alone.
    light->Deserialize(DirectionalSettings());
    light->Deserialize(record);
    EXPECT_FALSE(light->GetIfCastShadows());
}

// What is saved is what loads back; each type writes its own four keys.
TEST_F(Lights, SavedSettingsLoadBack)
{
    PointLight* point = Add<PointLight>("p");
    point->Deserialize(PointSettings());
    EXPECT_EQ(point->Serialize(), PointSettings());
    DirectionalLight* sun = Add<DirectionalLight>("d");
    sun->Deserialize(DirectionalSettings());
    EXPECT_EQ(sun->Serialize(), DirectionalSettings());

    // Goes through the text form of the whole factory, so number formatting and the pools' own
    // keys take part in the round trip.
    const json section = json::parse(Saved());
    factory.Deserialize(section);
    // Looked up again by name, so the checks read what the load left in the factory and not the
    // pointers from before it.
    const PointLight* loadedPoint = factory.GetGameObjectByName("p")->GetComponent<PointLight>();
    const DirectionalLight* loadedSun = factory.GetGameObjectByName("d")->GetComponent<DirectionalLight>();
    ExpectColours(*loadedPoint, kRed, kGreen, kBlue);
    EXPECT_EQ(loadedPoint->GetLightIntensity(), 2.5f);
    ExpectColours(*loadedSun, kRed, kGreen, kBlue);
    EXPECT_TRUE(loadedSun->GetIfCastShadows());
}

// Entries a placeholder wrote (the three pool keys alone) load as freshly added lights and
// save in full; records of the wrong kind load as defaults without a crash.
TEST_F(Lights, PlaceholderAndBadEntriesLoadAsFreshLights)
{
    Add<PointLight>("p")->Deserialize(PointSettings());
    Add<DirectionalLight>("d")->Deserialize(DirectionalSettings());
    json section = json::parse(Saved());
    for (const char* type : {"PointLight", "DirectionalLight"})
    {
        json& entry = section["Factory"][type]["Data_1"];
        // The two IDs are copied into the new object before it replaces the entry they are read
        // from. The light's own four keys are gone afterwards.
        entry = json{{"AttachedID", entry["AttachedID"]}, {"ID", entry["ID"]}, {"Enabled", true}};
    }
    factory.Deserialize(section);
    PointLight* point = factory.GetGameObjectByName("p")->GetComponent<PointLight>();
    DirectionalLight* sun = factory.GetGameObjectByName("d")->GetComponent<DirectionalLight>();
    ExpectColours(*point, kWhite, kWhite, kWhite);
    EXPECT_EQ(point->Serialize().size(), 4u);
    ExpectColours(*sun, Vec3(0.05f, 0.05f, 0.05f), Vec3(0.4f, 0.4f, 0.4f), Vec3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(sun->Serialize().size(), 4u);

    // Null, a list, a text and a number are not objects at all. The last record is one, but its
    // ambient x overflows a float and its "Shadows" is null.
    const json bad[] = {json(), json::array(), json("x"), json(1e300),
                        json{{"Ambient", {{"x", 1e300}, {"y", 0}, {"z", 0}}}, {"Shadows", nullptr}}};
    for (const json& record : bad)
    {
        point->Deserialize(record);
        sun->Deserialize(record);
        ExpectColours(*point, kWhite, kWhite, kWhite);
        EXPECT_EQ(point->GetLightIntensity(), 1.0f);
        EXPECT_FALSE(sun->GetIfCastShadows());
    }
}

// The editor's circle: white, around the world position, with the owner's world x scale as
// the radius whatever the intensity.
TEST_F(Lights, TheDebugCircleFollowsTheWorldXScale)
{
    GameObject* parent = Make("parent");
    // The world x scale becomes 2 * 3 = 6, while y and z become 5 * 7 = 35, so a radius taken from
    // another axis or from the largest one would show.
    TransformOf(parent).SetLocalScale(Vec3(2, 5, 5));
    // The parent is brought up to date before the lamp, whose world values build on it.
    TransformOf(parent).ForceUpdate();
    GameObject* lamp = Make("lamp", parent);
    TransformOf(lamp).SetLocalPosition(Vec3(1, 2, 3));
    TransformOf(lamp).SetLocalScale(Vec3(3, 7, 7));
    TransformOf(lamp).ForceUpdate();
    lamp->AddComponent<PointLight>();
    PointLight* light = lamp->GetComponent<PointLight>();
    // Far from the expected radius of 6, so an intensity that leaked into the circle would be
    // noticed.
    light->SetLightIntensity(40);

    DebugRecorder spy;
    light->DebugDraw(&spy);
    const Vec3 centre = TransformOf(lamp).GetWorldPosition();
    // The whole queue is compared, so exactly one circle and nothing else may have been drawn.
    EXPECT_EQ(spy.Queued(), Lines{"circle " + DebugRecorder::Text(centre) +
                                  " r 6 step 12 colour 1 1 1 angle 360 planes 111"});
    EXPECT_EQ(light->GetRadius(), 6.0f);

    PointLight* alone = Add<PointLight>("alone");
    TransformOf(alone->GetOwner()).SetLocalScale(Vec3(0.5f, 9, 9));
    TransformOf(alone->GetOwner()).ForceUpdate();
    // Without a parent the local x scale is the world one; 0.5 also shows that the radius is not
    // held at 1 or more.
    EXPECT_EQ(alone->GetRadius(), 0.5f);
    // Drawing without a renderer has to return quietly; the test passes by not crashing.
    light->DebugDraw(nullptr);
}
