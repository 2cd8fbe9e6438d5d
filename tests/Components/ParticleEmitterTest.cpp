/*
 * Checks an emitter's settings as they are changed from code, saved to JSON and loaded back. The
 * load tests take the record of a new emitter as a base, patch single keys, load the result and
 * compare getters, printed lines or exceptions. Textures take a second path: a load only notes the
 * names it waits for, and an event on the owner's event manager later brings the resource that
 * fills the matching places. Loading is lenient for some keys and strict for others, and the tests
 * fix which is which.
 */
#include "Support/ParticleWorld.h"

#include "System/Event/ResourceEvents.h"
#include "System/Graphics/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
class ParticleEmitterSettings : public testing::Test, public ParticleWorld
{
};

// Takes a const reference so that a temporary emitter can be passed, which is how most tests get
// their base record.
json SettingsOf(const ParticleEmitter& emitter)
{
    return emitter.Serialize();
}

// The record is taken by value, so the caller's base stays unchanged for the next row. A null in
// the patch would remove the key instead of storing a null.
json With(json record, const json& patch)
{
    record.merge_patch(patch);
    return record;
}

// A resource of another kind under a texture's name.
struct OtherResource : Resource
{
    explicit OtherResource(const std::string& name) : Resource(name) {}
    void Load(const std::string&) override {}
    void Unload() override {}
};

// Returns the texture's address so that naming and delivering fit in one expression. The caller
// still owns the texture.
Texture* Named(Texture& texture, const std::string& name)
{
    texture.SetName(name);
    return &texture;
}

// QueueEvent only stores the event and Update hands it to the listeners. Both are needed for the
// emitter to have reacted by the time this returns.
void Deliver(GameObject* owner, Resource* resource)
{
    owner->GetEventManager()->QueueEvent<ResourceReadyEvent>(resource);
    owner->GetEventManager()->Update();
}

// Loads a saved record unchanged, then without one key, then with one bad key. The same emitter
// takes all three, so the defaults seen later must come from the load and not from construction.
TEST_F(ParticleEmitterSettings, AConstructedEmitterRoundTripsAndGroupFourFallsBackToAUnitBox)
{
    ParticleEmitter fresh;
    const json saved = SettingsOf(fresh);
    // Counts the top-level keys, so a setting added to or dropped from the save has to be
    // reflected here.
    EXPECT_EQ(saved.size(), 29u);
    EXPECT_EQ(saved.at("PEBoxSize"), json({{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}));
    ASSERT_EQ(fresh.GetForceSteps().size(), 1u);

    ParticleEmitter loaded;
    loaded.Deserialize(saved);
    EXPECT_EQ(SettingsOf(loaded), saved);
    EXPECT_EQ(loaded.GetBoxSize(), Vec3(0, 0, 0));
    // The one force step is not saved (count 1): the list comes back empty, which
    // behaves the same.
    EXPECT_TRUE(loaded.GetForceSteps().empty());
    EXPECT_TRUE(loaded.GetIfPlaying());
    EXPECT_FLOAT_EQ(loaded.GetRemainingDuration(), 5.0f);

    json withoutGroup = saved;
    // Box size and radius are still in the record, but they share a group with this key. Without
    // it the whole group takes its defaults, which is why the box becomes 1, 1, 1 and not the
    // saved zeros.
    withoutGroup.erase("PEMinRotation");
    loaded.Deserialize(withoutGroup);
    EXPECT_EQ(loaded.GetBoxSize(), Vec3(1, 1, 1));
    EXPECT_FLOAT_EQ(loaded.GetRadius(), 1.0f);
    // One mistyped key of the velocity group gives both bounds their defaults.
    loaded.Deserialize(With(saved, {{"PEVelocityMin", {{"x", 5}, {"y", 5}, {"z", 5}}}, {"PEVelocityMax", "fast"}}));
    // The valid minimum of 5 is dropped together with the unreadable maximum, so a range does not
    // mix a value from the file with a default.
    EXPECT_EQ(loaded.GetVelocityMin(), Vec3(-2, -2, -2));
    EXPECT_EQ(loaded.GetVelocityMax(), Vec3(2, 2, 2));
}

// Velocity steps are read leniently: the list ends at the first step that is missing or malformed.
// Size steps are strict and throw at the first missing one, but the steps read before it stay in
// the emitter.
TEST_F(ParticleEmitterSettings, StepCountsAgainstTheStepsAFileHolds)
{
    const json base = SettingsOf(ParticleEmitter());
    const json v = {{"x", 1}, {"y", 1}, {"z", 1}};
    struct Row
    {
        const char* what;
        json patch;
        bool fails;
        // Steps expected after the load, including one that throws. A list the row does not patch
        // is expected to hold 1 step.
        std::size_t velocity, size;
    };
    // The counts of 4000000000 come without any step keys, so reading has to end at the first
    // missing step and must not reserve room for the stated count. The velocity list then ends up
    // empty without an error, while the size list is empty after the throw.
    const std::vector<Row> rows = {
        {"3 velocity steps, 2 in the file", {{"PEVelSteps", 3}, {"PEVelStep0_Lifetime", 0.0}, {"PEVelStep0_VelocityMin", v},
          {"PEVelStep0_VelocityMax", v}, {"PEVelStep1_Lifetime", 1.0}, {"PEVelStep1_VelocityMin", v},
          {"PEVelStep1_VelocityMax", v}}, false, 2, 1},
        {"a malformed velocity step ends the list", {{"PEVelSteps", 2}, {"PEVelStep0_Lifetime", 0.0},
          {"PEVelStep0_VelocityMin", v}, {"PEVelStep0_VelocityMax", "v"}}, false, 0, 1},
        {"a count far beyond the file", {{"PEVelSteps", 4000000000u}}, false, 0, 1},
        {"3 size steps, 2 in the file", {{"PESizeSteps", 3}, {"PESizeStep0_Lifetime", 0.0}, {"PESizeStep0_Size", 1.0},
          {"PESizeStep1_Lifetime", 1.0}, {"PESizeStep1_Size", 2.0}}, true, 1, 2},
        {"a size count far beyond the file", {{"PESizeSteps", 4000000000u}}, true, 1, 0},
        {"file order is kept", {{"PESizeSteps", 2}, {"PESizeStep0_Lifetime", 0.8}, {"PESizeStep0_Size", 1.0},
          {"PESizeStep1_Lifetime", 0.2}, {"PESizeStep1_Size", 2.0}}, false, 1, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ParticleEmitter emitter;
        if (row.fails)
            EXPECT_THROW(emitter.Deserialize(With(base, row.patch)), json::exception);
        else
            EXPECT_NO_THROW(emitter.Deserialize(With(base, row.patch)));
        // Checked after a throw too, since a failed load must leave an emitter that can still be
        // read.
        EXPECT_EQ(emitter.GetVelocitySteps().size(), row.velocity);
        EXPECT_EQ(emitter.GetSizeSteps().size(), row.size);
    }
    ParticleEmitter ordered;
    // Uses the last row, so the row about file order has to stay at the end of the table.
    ordered.Deserialize(With(base, rows.back().patch));
    EXPECT_FLOAT_EQ(ordered.GetSizeSteps()[0].time, 0.8f);
    EXPECT_FLOAT_EQ(ordered.GetSizeSteps()[1].time, 0.2f);
    // Added steps are sorted in.
    ordered.AddSizeStep(0.5f, 9.0f);
    // The list was 0.8, 0.2 and becomes 0.2, 0.5, 0.8. Appending would leave 0.2 at index 1, so
    // adding a step puts the whole list in order, even one loaded out of order.
    EXPECT_FLOAT_EQ(ordered.GetSizeSteps()[1].time, 0.5f);
}

// Code and files have different upper limits: SetMaxParticles stops at 5000, while a file may ask
// for up to 100000, so 8000 is cut in one case and kept in the other. Negative counts become 0 in
// both. A plain conversion of 3000000000 to int would give a negative number that passes for an
// ordinary out-of-range value, so the load has to reject it earlier.
TEST_F(ParticleEmitterSettings, ParticleCountsAreBoundedFromCodeAndFromFiles)
{
    const json base = SettingsOf(ParticleEmitter());
    ParticleEmitter emitter;
    emitter.SetMaxParticles(8000);
    EXPECT_EQ(emitter.GetMaxParticles(), 5000);
    EXPECT_EQ(emitter.GetParticles().size(), 5000u);
    emitter.SetMaxParticles(-3);
    EXPECT_EQ(emitter.GetMaxParticles(), 0);
    EXPECT_TRUE(emitter.GetParticles().empty());

    struct Row
    {
        json value;
        int expected;
        // The exact text expected on standard output. An empty string means that the value is
        // accepted without a message.
        const char* line;
    };
    for (const Row& row : std::vector<Row>{{8000, 8000, ""},
                                           {-5, 0, "ParticleEmitter: \"PEMaxParticles\" -5 is out of range, 0 is used\n"},
                                           {250000, 100000,
                                            "ParticleEmitter: \"PEMaxParticles\" 250000 is out of range, 100000 is used\n"}})
    {
        // Capturing starts just before the load and is read right after it, so the text holds only
        // what this row printed.
        testing::internal::CaptureStdout();
        emitter.Deserialize(With(base, {{"PEMaxParticles", row.value}}));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.line);
        EXPECT_EQ(emitter.GetMaxParticles(), row.expected);
        EXPECT_EQ(emitter.GetParticles().size(), static_cast<std::size_t>(row.expected));
    }
    // Beyond an int: a type error, not a wrapped count.
    EXPECT_THROW(emitter.Deserialize(With(base, {{"PEMaxParticles", 3000000000u}})), json::type_error);

    testing::internal::CaptureStdout();
    emitter.Deserialize(With(base, {{"PETextureCount", 5000}}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ParticleEmitter: \"PETextureCount\" 5000 is out of range, 1024 is used\n");
    // The list is cut to the same limit as the count, and its entries need no name keys in the
    // record.
    EXPECT_EQ(emitter.GetTextureCount(), 1024u);
    EXPECT_EQ(emitter.GetTextureList().size(), 1024u);
}

// Covers which setters also write the first step, what happens to an index outside the list, and
// how the velocity list behaves when it is empty.
TEST_F(ParticleEmitterSettings, StepEditsKeepToTheirBoundsAndTheBaseColourStandsApart)
{
    ParticleEmitter emitter;
    emitter.SetRed(0.5f);
    EXPECT_FLOAT_EQ(emitter.GetColor().x, 0.5f);
    // SetRed changes only the base colour, so the step keeps its 1. SetColor and SetSize below do
    // reach the first step.
    EXPECT_FLOAT_EQ(emitter.GetColorSteps()[0].value.x, 1.0f);
    emitter.SetColor(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(emitter.GetColorSteps()[0].value, Vec4(0.25f, 0.5f, 0.75f, 1.0f));
    emitter.SetSize(3.0f);
    EXPECT_FLOAT_EQ(emitter.GetSizeSteps()[0].value, 3.0f);

    emitter.AddSizeStep(1.0f, 0.0f);
    // The list holds two steps, so these are the nearest indices outside it on either side. Both
    // calls must leave it as it was.
    for (int index : {-1, 2})
    {
        emitter.RemoveSizeStep(index);
        emitter.ModifySizeStep(index, 0.5f, 7.0f);
    }
    ASSERT_EQ(emitter.GetSizeSteps().size(), 2u);
    EXPECT_FLOAT_EQ(emitter.GetSizeSteps()[1].value, 0.0f);
    emitter.ModifySizeStep(1, 0.5f, 7.0f);
    EXPECT_FLOAT_EQ(emitter.GetSizeSteps()[1].value, 7.0f);
    // The step just changed moves down to index 0, which is why its time of 0.5 is found there.
    emitter.RemoveSizeStep(0);
    EXPECT_FLOAT_EQ(emitter.GetSizeSteps()[0].time, 0.5f);
    EXPECT_EQ(emitter.GetSizeCount(), 1u);

    // A count of 0 is raised to 1. Removing the step by index can still empty the list, and
    // setting the count afterwards fills it again with a step of zero velocity.
    emitter.SetVelocityCount(0);
    EXPECT_EQ(emitter.GetVelocityCount(), 1u);
    ASSERT_EQ(emitter.GetVelocitySteps().size(), 1u);
    emitter.RemoveVelocityStep(0);
    emitter.SetVelocityCount(0);
    ASSERT_EQ(emitter.GetVelocitySteps().size(), 1u);
    EXPECT_EQ(emitter.GetVelocitySteps()[0].value.first, Vec3(0, 0, 0));
    // Without a first step the setters change the base range only.
    emitter.RemoveVelocityStep(0);
    // SetVelocityMin must not reach for a first step when the list is empty, nor create one.
    emitter.SetVelocityMin(Vec3(1, 2, 3));
    EXPECT_EQ(emitter.GetVelocityMin(), Vec3(1, 2, 3));
    EXPECT_TRUE(emitter.GetVelocitySteps().empty());
}

// Follows the names from a save through a load to the events that resolve them. The emitter keeps
// one pending name for each waiting place, so a name used twice is listed twice.
TEST_F(ParticleEmitterSettings, TextureListsSaveNothingForEmptyEntriesAndLateTexturesFillTheirOwnEntries)
{
    ParticleEmitter* emitter = Emitter();
    GameObject* owner = emitter->GetOwner();
    Texture main, random, other;
    Named(main, "main.png");
    Named(random, "r1.png");
    emitter->SetTextureCount(2);
    emitter->SetTexture(&main);
    json saved = emitter->Serialize();
    // SetTexture also filled the first entry of the list. The empty second entry is saved under a
    // placeholder word, which a later load does not wait for.
    EXPECT_EQ(saved.at("PERdmTexture0"), "main.png");
    EXPECT_EQ(saved.at("PERdmTexture1"), "Nothing");

    // A list of three waiting for two names and the main texture for a third.
    saved.merge_patch({{"PETextureCount", 3}, {"PERdmTexture0", "r1.png"}, {"PERdmTexture1", "Nothing"},
                       {"PERdmTexture2", "r1.png"}});
    emitter->Deserialize(saved);
    // The texture set earlier is gone, because a load clears it until its resource is delivered.
    EXPECT_EQ(emitter->GetTexture(), nullptr);
    EXPECT_EQ(emitter->GetPendingNames().GetNames(), (std::list<std::string>{"main.png", "r1.png", "r1.png"}));
    // Waiting entries keep their names in a save.
    EXPECT_EQ(emitter->Serialize().at("PERdmTexture2"), "r1.png");

    Deliver(owner, &random);
    EXPECT_EQ(emitter->GetTexture(), nullptr);
    EXPECT_EQ(emitter->GetTextureList(), (std::vector<const Texture*>{&random, nullptr, &random}));
    // One delivery filled entries 0 and 2 but took only one r1.png off the list, so 3 names become
    // 2: main.png and the other r1.png.
    EXPECT_EQ(emitter->GetPendingNames().GetCount(), 2u);

    // A pending name of another kind of resource is taken away and changes nothing.
    OtherResource notTexture("main.png");
    Deliver(owner, &notTexture);
    EXPECT_EQ(emitter->GetTexture(), nullptr);
    EXPECT_FALSE(emitter->GetPendingNames().Contains("main.png"));
    // Loading again replaces the pending names with the full three. Had they been added to the
    // leftover r1.png, the final count after main.png arrives would be 3 instead of 2.
    emitter->Deserialize(saved);
    Deliver(owner, &main);
    EXPECT_EQ(emitter->GetTexture(), &main);
    // Names not awaited are passed over.
    Deliver(owner, Named(other, "other.png"));
    EXPECT_EQ(emitter->GetPendingNames().GetCount(), 2u);
}

// Names do not pile up over repeated loads: x.png is awaited as the main texture and as entry 0,
// so three loads still leave 2 names and not 6. If the listener had been added several times, one
// event would take away more than one of them.
TEST_F(ParticleEmitterSettings, ItListensOncePerManagerAndStopsWhenDestroyed)
{
    ParticleEmitter* emitter = Emitter();
    GameObject* owner = emitter->GetOwner();
    json record = emitter->Serialize();
    record.merge_patch({{"PETexture", "x.png"}, {"PETextureCount", 2}, {"PERdmTexture0", "x.png"},
                        {"PERdmTexture1", "Nothing"}});
    for (int i = 0; i < 3; ++i)
        emitter->Deserialize(record);
    ASSERT_EQ(emitter->GetPendingNames().GetCount(), 2u);
    Texture x;
    // One event takes one occurrence: the listener is listed once.
    Deliver(owner, Named(x, "x.png"));
    EXPECT_EQ(emitter->GetPendingNames().GetCount(), 1u);
    EXPECT_EQ(emitter->GetTexture(), &x);

    // The emitter is still read after Destroy, so the test relies on Destroy not freeing it at
    // once. The remaining name stays because the event no longer reaches the emitter.
    emitter->Destroy();
    Deliver(owner, &x);
    EXPECT_EQ(emitter->GetPendingNames().GetCount(), 1u);
}

// The values set first differ from the defaults, so equality with a new emitter shows that the
// short record resets everything, including the size of the array and the stopped state.
TEST_F(ParticleEmitterSettings, APlaceholderRecordLoadsAsAFreshEmitterAndSavesInFull)
{
    ParticleEmitter* emitter = Emitter();
    emitter->SetMaxParticles(7);
    emitter->SetEmissionRate(3.0f);
    emitter->Stop();
    emitter->Deserialize({{"AttachedID", 0}, {"ID", 0}, {"Enabled", true}});
    EXPECT_EQ(emitter->Serialize(), ParticleEmitter().Serialize());
    EXPECT_EQ(emitter->GetParticles().size(), 500u);
    EXPECT_TRUE(emitter->GetIfPlaying());

    // Through the pool, as a level written while the component was a placeholder.
    GameObject* owner = emitter->GetOwner();
    json section;
    factory.Serialize(section);
    const std::string text = section.dump();
    // The search text has no space after the colon and ends in .0 because dump without an indent
    // writes compact JSON and keeps floats recognisable as floats.
    EXPECT_NE(text.find("\"PEEmissionRate\":100.0"), std::string::npos);
    EXPECT_NE(owner->GetComponent<ParticleEmitter>(), nullptr);
}

// These keys have no fallback, unlike the velocity and rotation groups. A missing key and one of
// the wrong type raise different exceptions, so the common base type is expected. The second load
// runs on the emitter whose first load failed, which shows that it can still be used.
TEST_F(ParticleEmitterSettings, TruncatedAndMistypedRecordsThrowTheDocumentErrorWithoutHarm)
{
    const json base = SettingsOf(ParticleEmitter());
    for (const char* key : {"PEEmitterType", "PEColor", "PESize", "PEMaxParticles", "PEDuration", "PELoop"})
    {
        SCOPED_TRACE(key);
        ParticleEmitter emitter;
        json missing = base;
        missing.erase(key);
        EXPECT_THROW(emitter.Deserialize(missing), json::exception);
        EXPECT_THROW(emitter.Deserialize(With(base, {{key, "text"}})), json::exception);
    }
}
}
