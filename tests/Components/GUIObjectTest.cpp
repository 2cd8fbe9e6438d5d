/*
 * Checks GUI elements from their saved record through to their glyph buffer. A record is read in
 * groups that fail separately, and a texture or font it names that is not loaded yet becomes a
 * pending name on the element. When the resource arrives, an event is queued on the owning object,
 * and the owner's Update delivers it, which binds the resource and takes one wait away. The tests
 * share a factory and a resource harness, and need a GL context because finished textures and
 * fonts live in GL objects.
 */
#include "Components/GUIObject.h"

#include "Components/Transform.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Texture.h"

#include "Support/FactoryFixture.h"
#include "Support/GlContext.h"
#include "Support/ProgramHarness.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"
#include "Support/Thrown.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
class GUIObjects : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GL_CONTEXT(); // textures and fonts finish into GL objects
        // The files are only put on disk here. Nothing is loaded until a test calls Load, which
        // lets the tests see an element wait for a name first.
        for (const char* file : {"f.ttf", "pic.png", "nope.png"})
            ASSERT_TRUE(WriteResourceFile(folder.Path() / "Assets" / file)) << file;
        // Both pointers must be set before elements are made, because reading a record looks its
        // texture up through the graphics system.
        world.factory.SetGraphicsSystem(&resources.graphics);
        world.factory.SetResourceManager(&resources.manager);
    }
    // Members are destroyed in reverse order, so the resources would go before the world. Clearing
    // the factory here removes the elements while the resources and the context still exist.
    void TearDown() override { world.factory.ClearFactory(); }

    GUIObject* Add(const std::string& name = "Gui")
    {
        GameObject* object = world.Make(name);
        object->AddComponent<GUIObject>();
        return object->GetComponent<GUIObject>();
    }
    // Every value that is read differs from its group's default, for example alpha 0.5 against 1
    // and mode 2 against 0, so a fallback cannot be mistaken for a value that was read.
    static json Record()
    {
        return json::parse(R"({"TextureName": "Assets\\pic.png", "Alpha": 0.5, "Mouse": false,
            "Tint": {"x": 0.1, "y": 0.2, "z": 0.3, "w": 0.4}, "Cutout": true, "CutoutVal": 0.6,
            "Outline": true, "Angle": 30, "UseWorld": true, "isFont": true, "GUIFontText": "Go",
            "GUIRM": 2, "GUIFontSize": 3, "GUIFontName": "f.ttf", "AttachedID": 1, "ID": 0, "Enabled": true})");
    }

    TempDirectory folder{true};
    World world;
    ResourceHarness resources;
};

// The fields as a record, to compare whole states.
json State(const GUIObject& g)
{
    return {{"texture", g.GetTextureName()}, {"alpha", g.GetAlpha()},        {"mouse", g.GetIfMouseEventsEnabled()},
            {"tint", g.GetTint()},           {"cutout", g.GetCutout()},      {"cutoutVal", g.GetCutoutValue()},
            {"outline", g.GetIfOutline()},   {"angle", g.GetRotation()},     {"world", g.GetIfUseWorld()},
            {"font", g.GetIsFont()},         {"text", g.GetText()},          {"mode", int(g.GetRenderMode())},
            {"size", g.GetSize()},           {"fontName", g.GetFontName()}};
}
}

// Each group falls back to its own defaults and the others are read.
TEST_F(GUIObjects, AFailingGroupTakesItsDefaultsAndTheOthersAreRead)
{
    // Fractions are written as floats because the getters' values are widened to double inside the
    // JSON. A plain 0.6 would not equal a widened 0.6f.
    const json full = {{"texture", "pic.png"}, {"alpha", 0.5f},    {"mouse", false},
                       {"tint", Vec4(0.1f, 0.2f, 0.3f, 0.4f)},     {"cutout", true},
                       {"cutoutVal", 0.6f},    {"outline", true},  {"angle", 30.0f},
                       {"world", true},        {"font", true},     {"text", "Go"},
                       {"mode", 2},            {"size", 3.0f},     {"fontName", "f.ttf"}};
    // Only the fields that differ from the full state are listed. A failure takes its whole group
    // along: without CutoutVal the valid Cutout also falls back to false, and a bad Angle resets
    // the outline. The number given for GUIRM is one above the largest 32-bit int, so it counts as
    // a failure instead of wrapping.
    struct Case
    {
        const char* key;
        json value; // null: removed
        json changes;
    } cases[] = {
        {"", {}, json::object()},
        {"TextureName", {}, {{"texture", ""}, {"alpha", 1.0f}}},
        {"Alpha", "half", {{"texture", ""}, {"alpha", 1.0f}}},
        {"Mouse", {}, {{"mouse", true}}},
        {"Tint", {}, {{"tint", Vec4(1, 1, 1, 1)}}},
        {"Tint", {{"x", 1}}, {{"tint", Vec4(1, 1, 1, 1)}}},
        {"CutoutVal", {}, {{"cutout", false}, {"cutoutVal", 0.0f}}},
        {"Angle", "no", {{"outline", false}, {"angle", 0.0f}}},
        {"UseWorld", 1, {{"world", false}}},
        // The is-font flag, read before the failure, stays.
        {"GUIFontSize", {}, {{"text", ""}, {"mode", 0}, {"size", 1.0f}, {"fontName", ""}}},
        {"GUIRM", 2147483648LL, {{"text", ""}, {"mode", 0}, {"size", 1.0f}, {"fontName", ""}}},
        {"isFont", "yes", {{"font", false}, {"text", ""}, {"mode", 0}, {"size", 1.0f}, {"fontName", ""}}},
    };
    for (const Case& c : cases)
    {
        // An empty key leaves the record whole, a null value removes the key, and any other value
        // replaces it.
        json record = Record();
        if (*c.key && c.value.is_null())
            record.erase(c.key);
        else if (*c.key)
            record[c.key] = c.value;
        // Each case gets a fresh element, so a value left from an earlier case cannot pass for a
        // default.
        GUIObject* gui = Add();
        gui->Deserialize(record);
        json expected = full;
        expected.update(c.changes);
        EXPECT_EQ(State(*gui), expected) << c.key << " " << c.value;
    }

    // Without a graphics pointer nothing can be looked up: no texture and no name.
    GUIObject* lone = Add("Lone");
    lone->SetGraphicsInstance(nullptr);
    lone->Deserialize(Record());
    EXPECT_EQ(lone->GetTextureName(), "");
    EXPECT_EQ(lone->GetTexture(), nullptr);
    // The record names a texture and a font, yet no wait is registered for either.
    EXPECT_TRUE(lone->GetPendingNames().IsEmpty());
}

TEST_F(GUIObjects, SavesEveryKeyAndLoadsWhatItSaved)
{
    GUIObject* gui = Add();
    gui->Deserialize(Record());
    const json saved = gui->Serialize();
    for (const char* key : {"TextureName", "Alpha", "Mouse", "Tint", "Cutout", "CutoutVal", "isFont", "GUIFontText",
                            "GUIRM", "GUIFontSize", "GUIFontName", "Angle", "Outline", "UseWorld"})
        EXPECT_TRUE(saved.contains(key)) << key;
    // The exact count also catches an extra key. The record's AttachedID, ID and Enabled are not
    // written by the element itself.
    EXPECT_EQ(saved.size(), 14u);
    EXPECT_EQ(saved.at("TextureName"), "pic.png") << "the file-name part";
    EXPECT_TRUE(saved.at("GUIRM").is_number_integer());
    GUIObject* again = Add("Again");
    // The saved texture name has lost its folder, and reading it back must still give the same
    // state and the same text.
    again->Deserialize(saved);
    EXPECT_EQ(State(*again), State(*gui));
    EXPECT_EQ(again->Serialize(), saved);
}

// Awaited resources bind as they arrive; a texture asked for by name is what a save writes
// meanwhile, and the event of one wait takes one wait away however often the handler was
// registered.
TEST_F(GUIObjects, SetTextureWaitsWithItsLineAndKeepsTheNameAskedFor)
{
    GUIObject* gui = Add();
    gui->Deserialize(Record()); // registered a second time, and waits for "pic.png" and "f.ttf"
    EXPECT_EQ(gui->GetPendingNames().GetCount(), 2u);
    testing::internal::CaptureStdout();
    // Asking twice registers two waits for one name, on top of the two from the record, which
    // makes the four counted below.
    gui->SetTexture("nope.png");
    gui->SetTexture("nope.png");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "TEXTURE:nope.png IS INVALID!\nTEXTURE:nope.png IS INVALID!\n");
    EXPECT_EQ(gui->GetTexture(), nullptr);
    EXPECT_EQ(gui->Serialize().at("TextureName"), "nope.png");

    EXPECT_EQ(gui->GetPendingNames().GetCount(), 4u);
    // This texture carries only a name and is announced by hand, so exactly one event arrives. The
    // event sits in the queue until the owner's Update.
    Texture stand;
    stand.SetName("nope.png");
    gui->GetOwner()->GetEventManager()->QueueEvent<ResourceReadyEvent>(&stand);
    gui->GetOwner()->Update();
    EXPECT_EQ(gui->GetTexture(), &stand);
    EXPECT_EQ(gui->GetPendingNames().GetCount(), 3u) << "one event takes one wait";

    // A real load announces once for each wait registered under the name. The first event takes
    // the remaining wait, the second finds none, and the count drops from 3 to 2.
    Texture* nope = resources.Load<Texture>("Assets\\nope.png");
    ASSERT_NE(nope, nullptr);
    gui->GetOwner()->Update(); // both waits announce; one is left to take
    EXPECT_EQ(gui->GetTexture(), nope);
    EXPECT_EQ(gui->GetTextureName(), "nope.png");
    EXPECT_EQ(gui->GetPendingNames().GetCount(), 2u) << "pic.png and f.ttf";

    Font* font = resources.Load<Font>("Assets\\f.ttf");
    Texture* pic = resources.Load<Texture>("Assets\\pic.png");
    // The last arrival wins: pic.png replaces nope.png even though nope.png was asked for later,
    // because its wait was still open.
    gui->GetOwner()->Update();
    EXPECT_EQ(gui->GetFont(), font);
    EXPECT_EQ(gui->GetTexture(), pic) << "the file's texture arrived after the one asked for";
    EXPECT_TRUE(gui->GetPendingNames().IsEmpty());

    // Loaded: taken at once, silently, by its file name.
    testing::internal::CaptureStdout();
    gui->SetTexture("nope.png");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(gui->GetTexture(), nope);
    // The file-name part even while it waits under its path.
    testing::internal::CaptureStdout();
    // The printed line shows the name as given, while the getter, like a save, gives only the part
    // after the last backslash.
    gui->SetTexture("Assets\\later.png");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "TEXTURE:Assets\\later.png IS INVALID!\n");
    EXPECT_EQ(gui->GetTextureName(), "later.png");
}

TEST_F(GUIObjects, SetFontByAMissingNameKeepsTheFontDrawing)
{
    Font* font = resources.Load<Font>("Assets\\f.ttf");
    ASSERT_NE(font, nullptr);
    GUIObject* gui = Add();
    gui->SetFont("f.ttf");
    EXPECT_EQ(gui->GetFont(), font);
    EXPECT_EQ(gui->GetFontName(), "f.ttf");
    // A name that is not loaded clears the font's name but leaves the font bound, so text already
    // set up can still be drawn.
    gui->SetFont("none.ttf");
    EXPECT_EQ(gui->GetFont(), font);
    EXPECT_EQ(gui->GetFontName(), "");
    // The cast selects the overload taking a font pointer. A null font is ignored.
    gui->SetFont(static_cast<const Font*>(nullptr));
    EXPECT_EQ(gui->GetFont(), font);
    gui->SetFont(font);
    EXPECT_EQ(gui->GetFontName(), "f.ttf");
    EXPECT_TRUE(gui->GetPendingNames().IsEmpty()) << "SetFont waits for nothing";
}

TEST_F(GUIObjects, CheckIfInsideMirrorsTheLocalXAndTakesTheScalesSize)
{
    GUIObject* gui = Add();
    Transform& t = TransformOf(gui->GetOwner());
    // With the object at (2, 1) and scale 1, the area is centred on x = -2 and reaches one unit
    // each way: x from -3 to -1 and y from 0 to 2. The edges count as inside, so (-3, 0) and (-1,
    // 2) hit while -3.01 and 2.01 miss.
    t.SetLocalPosition(Vec3(2, 1, 0));
    t.SetLocalScale(Vec3(1, 1, 1));
    struct Case
    {
        Vec2 point;
        bool inside;
    } cases[] = {
        {{-2, 1}, true}, {{2, 1}, false}, {{-3, 0}, true}, {{-1, 2}, true}, {{-3.01f, 1}, false}, {{-2, 2.01f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gui->CheckIfInside(c.point), c.inside) << c.point.x << ", " << c.point.y;
    // Only the size of the scale counts, not its sign. The area becomes 2 by 0.5 units each way, x
    // from -4 to 0 and y from 0.5 to 1.5, so the first point is exactly its corner.
    t.SetLocalScale(Vec3(-2, -0.5f, 1));
    EXPECT_TRUE(gui->CheckIfInside(Vec2(-4, 1.5f)));
    EXPECT_FALSE(gui->CheckIfInside(Vec2(-2, 1.6f)));
}

// GUI text shares the renderer's layout; its colour takes the alpha field for the tint's.
TEST_F(GUIObjects, RenderFontSetsTheTintWithItsOwnAlphaAndDrawsItsGlyphs)
{
    Font* font = resources.Load<Font>("Assets\\f.ttf");
    GUIObject* gui = Add();
    gui->SetFont(font);
    gui->SetIsFont(true);
    // The literal is split because a hex escape would otherwise take the c as another digit.
    gui->SetText("A b\n\xFF" "c");
    // The tint's alpha of 0.5 and the alpha field's 1 differ on purpose: the uniform must end in
    // 1, showing which of them is used.
    gui->SetTint(Vec4(1, 0, 0, 0.5f));
    gui->SetAlpha(1);
    gui->SetIfOutline(true);
    ShaderProgram& text = UseEngineProgram(BuiltinProgram::Text);
    gui->RenderFont(text);
    EXPECT_EQ(UniformFloats(text(), "color", 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(UniformInt(text(), "outline"), 1);
    EXPECT_EQ(UniformInt(text(), "tex"), 0);
    ASSERT_NE(gui->GetVertexBuffer(), 0u);
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, gui->GetVertexBuffer());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Of the string's six characters only A, b and c get a quad, at 24 floats each. The space, the
    // line break and the byte 0xFF add nothing to the buffer.
    EXPECT_EQ(bytes, GLint(3 * 24 * sizeof(float)));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(gui->GetFontRenderCount(), 1u);

    // Destroy gives the buffer back.
    const unsigned buffer = gui->GetVertexBuffer();
    // The buffer's name was copied first, because the element must not be asked for it once
    // DestroyUpdate has run.
    gui->GetOwner()->RemoveComponent<GUIObject>();
    world.factory.DestroyUpdate();
    EXPECT_FALSE(glIsBuffer(buffer));
}

TEST_F(GUIObjects, PlaceholderEntriesLoadFreshAndBadRecordsDoNotCrash)
{
    GUIObject* gui = Add("Panel");
    gui->SetAlpha(0.25f);
    json section;
    world.factory.Serialize(section);
    json& entry = section["Factory"]["GUIObject"]["Data_1"];
    // The right side is built completely before it is assigned, so the two ids are read from the
    // old entry. What remains lacks every GUI key, and the alpha of 0.25 goes with them.
    entry = {{"AttachedID", entry["AttachedID"]}, {"ID", entry["ID"]}, {"Enabled", true}};
    {
        World other;
        other.factory.SetGraphicsSystem(&resources.graphics);
        other.factory.Deserialize(section, "Levels\\a.lvl");
        GUIObject* loaded = other.factory.GetGameObjectByName("Panel")->GetComponent<GUIObject>();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetTint(), Vec4(1, 1, 1, 1));
        EXPECT_TRUE(loaded->GetIfMouseEventsEnabled());
        json saved;
        other.factory.Serialize(saved);
        // The element's own 14 keys plus AttachedID, ID and Enabled.
        EXPECT_EQ(saved["Factory"]["GUIObject"]["Data_1"].size(), 17u) << "saved in full";
        // The inner world has no fixture to clear it, so it drops its elements before it leaves
        // the scope.
        other.factory.ClearFactory();
    }

    const std::string full = Record().dump();
    // The record is cut every five bytes, starting with an empty text. Parsing with exceptions off
    // gives a discarded value instead of throwing, and that value is handed on. Only a JSON
    // exception is accepted from reading it.
    for (std::size_t cut = 0; cut < full.size(); cut += 5)
    {
        GUIObject* g = Add();
        try
        {
            g->Deserialize(json::parse(full.substr(0, cut), nullptr, false));
        }
        catch (const json::exception&)
        {
        }
    }
    // Every group guarded: no key is required.
    for (const json& record : {json::object({{"x", 1}}), json(3), json::array({1, 2}), json("Tint")})
    {
        GUIObject* g = Add();
        // Unlike above, nothing is caught here: an object with no known key, a number, an array
        // and a string must all be read without throwing and leave the default tint.
        g->Deserialize(record);
        EXPECT_EQ(g->GetTint(), Vec4(1, 1, 1, 1)) << record;
    }
    json huge = Record();
    huge["GUIFontText"] = std::string(100000, '\n');
    // The file-name part is what follows the last backslash, so a name made only of backslashes
    // comes out empty.
    huge["TextureName"] = std::string(5000, '\\');
    GUIObject* g = Add();
    g->Deserialize(huge);
    EXPECT_EQ(g->GetTextureName(), "");
}
