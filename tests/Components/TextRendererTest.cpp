/*
 * Tests a text renderer component inside an object factory with a real resource manager, on a live
 * GL context. Settings go to JSON and back with the font stored by name, so loading can end in two
 * ways: a loaded font is bound at once, and one that is not loaded is awaited until its ready
 * event reaches the renderer through the owner's Update. Drawing is checked by the size of the
 * uploaded vertex buffer, which does not exist until a font is bound. Other tests feed damaged
 * records and check which error comes out and what state is left behind.
 */
#include "Components/TextRenderer.h"

#include "System/Graphics/Font.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/ShaderProgram.h"

#include "Support/FactoryFixture.h"
#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"
#include "Support/Thrown.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// A factory whose components reach a real resource manager; "f.ttf" is DejaVuSans, loaded
// only when a test asks for it.
class TextRendering : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GL_CONTEXT(); // fonts finish into GL textures
        ASSERT_TRUE(WriteResourceFile(folder.Path() / "Assets" / "f.ttf"));
        world.factory.SetGraphicsSystem(&resources.graphics);
        world.factory.SetResourceManager(&resources.manager);
    }
    // Members are destroyed in reverse order, so the resource harness goes before the world.
    // Clearing the factory here removes the components while the manager they were given still
    // exists.
    void TearDown() override { world.factory.ClearFactory(); }

    TextRenderer* Add(const std::string& name = "Text")
    {
        GameObject* object = world.Make(name);
        object->AddComponent<TextRenderer>();
        return object->GetComponent<TextRenderer>();
    }
    Font* LoadFont() { return resources.Load<Font>("Assets\\f.ttf"); }
    static json Record()
    {
        return json::parse(R"({"TRText": "Hi\nthere", "TRRed": 0.5, "TRGreen": 0.25, "TRBlue": 1, "TRAlpha": 0.75,
                               "TRRenderMode": 1, "TRSize": 2.5, "TRFont": "f.ttf", "TROutline": true,
                               "AttachedID": 1, "ID": 0, "Enabled": true})");
    }
    // The bytes the last draw uploaded.
    static GLint Uploaded(unsigned buffer)
    {
        // A failed query leaves the -1, which cannot be taken for an empty buffer.
        GLint bytes = -1;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return bytes;
    }

    TempDirectory folder{true};
    World world;
    ResourceHarness resources;
    ShaderProgram program;
};
}

TEST_F(TextRendering, SavesItsSettingsUnderTRKeysAndReadsThemBack)
{
    TextRenderer* text = Add();
    EXPECT_EQ(text->GetText(), "Test text");
    EXPECT_EQ(text->Serialize().at("TRFont"), "") << "no font yet";
    Font* font = LoadFont();
    ASSERT_NE(font, nullptr);

    TextRenderer* loaded = Add("Loaded");
    // The font must be loaded by now; otherwise the renderer would wait for the name instead of
    // binding the font.
    loaded->Deserialize(Record());
    EXPECT_EQ(loaded->GetText(), "Hi\nthere");
    EXPECT_EQ(loaded->GetColor(), Vec4(0.5f, 0.25f, 1, 0.75f));
    EXPECT_EQ(loaded->GetRenderMode(), RENDER_CENTRE);
    EXPECT_FLOAT_EQ(loaded->GetSize(), 2.5f);
    EXPECT_TRUE(loaded->GetOutline());
    EXPECT_EQ(loaded->GetFont(), font) << "a loaded font is taken at once";
    EXPECT_TRUE(loaded->GetPendingNames().IsEmpty());

    json saved = loaded->Serialize();
    EXPECT_FALSE(saved.contains("AttachedID")) << "the pool writes the common keys";
    json expected = Record();
    for (const char* key : {"AttachedID", "ID", "Enabled"})
        expected.erase(key);
    EXPECT_EQ(saved, expected);

    // The outline is the only guarded key.
    for (const json& outline : {json(), json("yes"), json(1)})
    {
        json record = Record();
        if (outline.is_null())
            record.erase("TROutline");
        else
            record["TROutline"] = outline;
        TextRenderer* other = Add("Other");
        other->Deserialize(record);
        // An outline that is missing or not a boolean falls back to false without an error, and
        // the other keys are still read.
        EXPECT_FALSE(other->GetOutline()) << outline;
        EXPECT_EQ(other->GetText(), "Hi\nthere") << outline;
        EXPECT_FLOAT_EQ(other->GetSize(), 2.5f) << outline;
    }
}

TEST_F(TextRendering, ARequiredKeyMissingOrUnreadableRaisesTheDocumentsError)
{
    struct Case
    {
        const char* key;
        json value; // null: the key is removed
    } cases[] = {
        {"TRText", {}},         {"TRText", 3},           {"TRRed", {}},          {"TRAlpha", "1"},
        {"TRRenderMode", {}},   {"TRRenderMode", 1.0e12}, {"TRRenderMode", 4294967296LL},
        {"TRRenderMode", "1"},  {"TRSize", {}},           {"TRSize", 1.0e300},   {"TRFont", {}},
        {"TRFont", json::array()},
    };
    for (const Case& c : cases)
    {
        // 4294967296 is 2^32 and would become 0 if cut to 32 bits, which could pass for a real
        // mode, so it has to be refused and not narrowed. 1.0e300 is likewise beyond a float's
        // range of about 3.4e38.
        json record = Record();
        if (c.value.is_null())
            record.erase(c.key);
        else
            record[c.key] = c.value;
        TextRenderer* text = Add();
        const std::string message = MessageOf<json::exception>([&] { text->Deserialize(record); });
        EXPECT_NE(message.find(c.key), std::string::npos) << c.key << " " << c.value << ": " << message;
    }
    // The keys before the failing one hold their new values.
    json record = Record();
    // The mode is read before the size, so a failed load leaves the renderer half filled: the
    // centre mode from the record, and the size 1 it had before.
    record.erase("TRSize");
    TextRenderer* text = Add();
    EXPECT_THROW(text->Deserialize(record), json::exception);
    EXPECT_EQ(text->GetRenderMode(), RENDER_CENTRE);
    EXPECT_FLOAT_EQ(text->GetSize(), 1.0f);
}

// A font that is not loaded is awaited once: a frame renders the text once per camera, and
// a wait per call would grow the manager's list for ever.
TEST_F(TextRendering, WithoutAFontRenderWaitsOncePerNameAndNeverForAnEmptyName)
{
    TextRenderer* text = Add();
    text->SetFont("f.ttf");
    EXPECT_EQ(text->GetFont(), nullptr) << "not loaded: nothing, and no wait";
    EXPECT_TRUE(text->GetPendingNames().IsEmpty());
    for (int i = 0; i < 200; ++i)
        text->Render(program);
    EXPECT_EQ(text->GetPendingNames().GetCount(), 1u);
    EXPECT_EQ(text->GetVertexBuffer(), 0u) << "nothing drawn";

    TextRenderer* unnamed = Add("Unnamed");
    for (int i = 0; i < 50; ++i)
        unnamed->Render(program);
    EXPECT_TRUE(unnamed->GetPendingNames().IsEmpty());

    Font* font = LoadFont();
    ASSERT_NE(font, nullptr);
    // The event of the finished load reaches the renderer through its owner's Update, which then
    // binds the font and ends the wait.
    text->GetOwner()->Update();
    EXPECT_EQ(text->GetFont(), font);
    EXPECT_TRUE(text->GetPendingNames().IsEmpty());
    text->SetText("Hi there");
    // A quad is two triangles, six vertices of four floats each. "Hi there" has eight characters
    // but seven quads, so the buffer holds 7 * 24 * 4 = 672 bytes.
    text->Render(program);
    ASSERT_NE(text->GetVertexBuffer(), 0u) << "made by the first draw";
    // Seven glyphs with a bitmap; the space only advances.
    EXPECT_EQ(Uploaded(text->GetVertexBuffer()), GLint(7 * 24 * sizeof(float)));
    // The two UTF-8 bytes of the accented letter and the tab have no glyph, which leaves c, a, f
    // and the exclamation mark: 4 * 24 * 4 = 384 bytes. The smaller size also shows that a changed
    // text is uploaded anew.
    text->SetText("caf\xC3\xA9\t!");
    text->Render(program);
    EXPECT_EQ(Uploaded(text->GetVertexBuffer()), GLint(4 * 24 * sizeof(float))) << "no glyph, no quad";
    // 200 calls without a font and two with one: a call that draws nothing is counted too.
    EXPECT_EQ(text->GetRenderCount(), 202u);
}

// The archetype path registers in Initialize and again in Deserialize: each event is still
// heard once, and a destroyed renderer hears none.
TEST_F(TextRendering, ALoadedRendererWaitsForItsFontAndHearsEachEventOnce)
{
    TextRenderer* text = Add();
    text->Deserialize(Record());
    text->Deserialize(Record());
    EXPECT_EQ(text->GetPendingNames().GetCount(), 1u);
    TextRenderer* gone = Add("Gone");
    gone->Deserialize(Record());
    GameObject* goneOwner = gone->GetOwner();
    goneOwner->RemoveComponent<TextRenderer>();
    // The removal is completed here. gone still points at the pool's slot, which is read to see
    // that the wait was dropped.
    world.factory.DestroyUpdate();
    EXPECT_TRUE(gone->GetPendingNames().IsEmpty()) << "the slot keeps no wait of its old owner";

    Font* font = LoadFont();
    ASSERT_NE(font, nullptr);
    EventManager& events = *text->GetOwner()->GetEventManager();
    // A second event for the same name finds it no longer pending.
    events.QueueEvent<ResourceReadyEvent>(font);
    text->GetOwner()->Update();
    EXPECT_EQ(text->GetFont(), font);
    EXPECT_TRUE(text->GetPendingNames().IsEmpty());
    goneOwner->Update();

    // Only fonts bind.
    TextRenderer* other = Add("Other");
    other->Deserialize(Record());
    EXPECT_EQ(other->GetFont(), font);
}

// A level saved while the renderer was a placeholder holds the common keys alone: it loads
// as a fresh renderer and saves in full. A bad entry gives the loader's one line.
TEST_F(TextRendering, PlaceholderEntriesLoadFreshAndBadEntriesGiveTheLoadersLine)
{
    Add("Sign");
    json section;
    world.factory.Serialize(section);
    json& entry = section["Factory"]["TextRenderer"]["Data_1"];
    const json placeholder = {{"AttachedID", entry["AttachedID"]}, {"ID", entry["ID"]}, {"Enabled", true}};
    // Copied before entry is overwritten below: entry refers into section, and bad must be a full
    // record that lacks TRSize alone.
    json bad = section;
    bad["Factory"]["TextRenderer"]["Data_1"].erase("TRSize");
    entry = placeholder;

    {
        World other;
        other.factory.SetGraphicsSystem(&resources.graphics);
        other.factory.Deserialize(section, "Levels\\a.lvl");
        TextRenderer* text = other.factory.GetGameObjectByName("Sign")->GetComponent<TextRenderer>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetText(), "Test text");
        json saved;
        other.factory.Serialize(saved);
        EXPECT_EQ(saved["Factory"]["TextRenderer"]["Data_1"].at("TRText"), "Test text") << "saved in full";
        // TearDown clears only the fixture's world, so a local one is cleared by hand while the
        // resources still exist.
        other.factory.ClearFactory();
    }
    {
        World other;
        other.factory.SetGraphicsSystem(&resources.graphics);
        testing::internal::CaptureStdout();
        other.factory.Deserialize(bad, "Levels\\a.lvl");
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("Levels\\a.lvl: Factory.TextRenderer.Data_1 of object"), std::string::npos) << printed;
        EXPECT_NE(printed.find("'TRSize'"), std::string::npos) << printed;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        other.factory.ClearFactory();
    }
}

// Records cut short, of the wrong kind or huge: an error or defaults, never a crash.
TEST_F(TextRendering, TruncatedMistypedAndOversizedRecordsDoNotCrash)
{
    const std::string full = Record().dump();
    for (std::size_t cut = 0; cut < full.size(); cut += 7)
    {
        // With exceptions off, broken JSON parses to a discarded value. Each cut leaves out at
        // least the closing brace, so Deserialize gets such a value every time; it may throw a
        // JSON error or return.
        const json partial = json::parse(full.substr(0, cut), nullptr, false);
        TextRenderer* text = Add();
        try
        {
            text->Deserialize(partial);
        }
        catch (const json::exception&)
        {
        }
    }
    // These are valid JSON but not objects, so no required key can be found, and here an error is
    // demanded and not just allowed.
    for (const json& record : {json(nullptr), json(3), json::array({1, 2}), json("TRText")})
    {
        TextRenderer* text = Add();
        EXPECT_THROW(text->Deserialize(record), json::exception) << record;
    }
    json huge = Record();
    huge["TRText"] = std::string(200000, 'W') + "\n" + std::string(1000, '\n');
    huge["TRFont"] = std::string(10000, 'f');
    TextRenderer* text = Add();
    // No font with the long name is loaded, so the text is kept but not drawn, and the three
    // renders add up to one wait.
    text->Deserialize(huge);
    for (int i = 0; i < 3; ++i)
        text->Render(program);
    EXPECT_EQ(text->GetPendingNames().GetCount(), 1u);
}
