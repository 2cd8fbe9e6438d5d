/*
 * Checks how a material is read from JSON, saved, attached to a texture and applied to shader
 * uniforms. Most tests write a .mat file or a PNG into a temporary folder, hand a Material the
 * harness's renderer and resource manager, and then compare getters, saved bytes or values read
 * back from GL. Which program a material picks is told by comparing GL program ids with the two
 * test programs the harness compiles. A texture has to be loaded and synchronised before the
 * material naming it is read, because the lookup happens during that read.
 */
#include "System/Graphics/Material.h"
#include "System/Graphics/BuiltinShaders.h"
#include "System/Graphics/ShaderProgram.h"
#include "System/Graphics/Texture.h"

#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Position passes straight to clip space, since the tests only need a program that links and never
// draw with it.
const char* const kVertex = "#version 400 core\nlayout(location = 0) in vec3 p;\n"
                            "void main() { gl_Position = vec4(p, 1.0); }\n";

// Every uniform a material writes, used so that none is optimised away; the diffuse member
// is a colour in one program and a sampler in the other.
std::string Fragment(bool textured)
{
    // A sampler cannot be added to a vec3, so the textured variant samples it at a fixed
    // coordinate and takes .rgb. The integer uniforms are summed first and converted once with
    // float(), as they share the alpha output with the float ones.
    return std::string("#version 400 core\n"
                       "struct Material { ") +
           (textured ? "sampler2D diffuse;" : "vec3 diffuse;") +
           " float alpha; int applyFalloff; vec3 falloffColour; float falloffThreshold; vec3 emissive;"
           " vec3 specular; float shininess; int alphaCut; float alphaCutVal; };\n"
           "uniform Material material; uniform int hasTexture; uniform int hasTransparency;"
           " uniform vec3 notex_diffuse;\nout vec4 colour;\n"
           "void main() { colour = vec4(" +
           (textured ? "texture(material.diffuse, vec2(0.5)).rgb" : "material.diffuse") +
           " + notex_diffuse + material.falloffColour + material.emissive + material.specular,"
           " material.alpha + material.falloffThreshold + material.shininess + material.alphaCutVal"
           " + float(material.applyFalloff + material.alphaCut + hasTexture + hasTransparency)); }\n";
}

// The harness's renderer with two test programs in its shading slots.
struct MaterialHarness : ResourceHarness
{
    // Each slot gets a program of its own, so the two ids differ and comparing ids tells which
    // slot a material chose. Compiling needs a current context, which is why ASSERT_GL_CONTEXT
    // comes before the harness in the tests that use it.
    MaterialHarness()
    {
        graphics.GetDefaultShadingShader().CreateShader(kVertex, Fragment(false));
        graphics.GetTextureShadingShader().CreateShader(kVertex, Fragment(true));
    }
    // A derived destructor body runs before ResourceHarness is torn down, so graphics can still be
    // used to delete both programs.
    ~MaterialHarness()
    {
        graphics.GetDefaultShadingShader().DestroyShader();
        graphics.GetTextureShadingShader().DestroyShader();
    }
    unsigned DefaultId() { return graphics.GetDefaultShadingShader()(); }
    unsigned TextureId() { return graphics.GetTextureShadingShader()(); }

    // As the load task makes it, finished as SynchronizeData does.
    std::unique_ptr<Material> Read(const std::string& path)
    {
        // The caller owns the result. It was given pointers to this harness's renderer and
        // manager, so it has to be destroyed before the harness, which declaring it later in the
        // same scope ensures.
        auto material = std::make_unique<Material>(path, &graphics);
        material->PostLoad(&manager);
        return material;
    }
};

// The ten numbers all differ, so a swapped channel or a value read from the wrong key shows up.
// For example, only Specular's y is 0.8.
json Required()
{
    return json{{"Ambient", {{"x", 0.1}, {"y", 0.2}, {"z", 0.3}}},
                {"Diffuse", {{"x", 0.4}, {"y", 0.5}, {"z", 0.6}}},
                {"Specular", {{"x", 0.7}, {"y", 0.8}, {"z", 0.9}}},
                {"Shine", 8.0},
                {"TexturePath", ""}};
}

void WriteMaterial(const std::filesystem::path& path, const json& document)
{
    WriteBytes(path, document.dump(4));
}
}

// A group is a switch with its value: transparency with its amount, falloff with its threshold. If
// the value cannot be read, the switch falls back to off as well, so a material is never left
// switched on with a value the file did not give.
TEST(Material, OptionalKeysFallBackInTheirGroups)
{
    ASSERT_GL_CONTEXT();
    TempDirectory work(true);
    MaterialHarness harness;
    struct Case
    {
        const char* name;
        json extra;
        bool transparency;
        float transparencyValue;
        bool falloff;
        float threshold;
    };
    // In the second row the switch is true but TransparencyValue is absent, so the pair ends as
    // false and 1.0. In the last row "high" is not a number, so falloff ends as false and 0.0,
    // although "Falloff" itself was readable.
    const Case cases[] = {
        {"required only", json::object(), false, 1.0f, false, 0.0f},
        {"transparency without its value", {{"HasTransparency", true}}, false, 1.0f, false, 0.0f},
        {"both groups whole",
         {{"HasTransparency", true}, {"TransparencyValue", 0.5}, {"Falloff", true}, {"FalloffThreshold", 0.25}},
         true, 0.5f, true, 0.25f},
        {"falloff with a mistyped threshold", {{"Falloff", true}, {"FalloffThreshold", "high"}}, false, 1.0f, false,
         0.0f},
    };
    for (const Case& c : cases)
    {
        // Rebuilt for each case, because update() adds to or overwrites the existing keys; a
        // document kept across rounds would pass one case's extras on to the next.
        json document = Required();
        document.update(c.extra);
        WriteMaterial(work.Path() / "m.mat", document);
        const auto material = harness.Read("m.mat");
        EXPECT_EQ(material->HasTransparency(), c.transparency) << c.name;
        EXPECT_FLOAT_EQ(material->GetTransparencyValue(), c.transparencyValue) << c.name;
        EXPECT_EQ(material->GetFalloff(), c.falloff) << c.name;
        EXPECT_FLOAT_EQ(material->GetFalloffThreshold(), c.threshold) << c.name;
        // No case sets the emissive colour, the falloff colour or the alpha cut, so these must
        // hold their defaults in every round. Specular and shine show that a faulty optional group
        // leaves the required values alone.
        EXPECT_FLOAT_EQ(material->GetEmissiveColour().x, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(material->GetFalloffColour().z, 0.0f) << c.name;
        EXPECT_FALSE(material->m_isAlphaCut) << c.name;
        EXPECT_FLOAT_EQ(material->m_alphaCutVal, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(material->GetSpecularColour().y, 0.8f) << c.name;
        EXPECT_FLOAT_EQ(material->GetShine(), 8.0f) << c.name;
        EXPECT_EQ(material->GetShaderProgram()(), harness.DefaultId()) << c.name;
        EXPECT_EQ(material->GetName(), "m.mat");
    }
}

TEST(Material, ATextureOnlyAttachesWhenLoaded)
{
    ASSERT_GL_CONTEXT();
    TempDirectory work(true);
    MaterialHarness harness;
    WriteSolidPng(work.Path() / "Assets" / "brick.png", 4, 4, {9, 9, 9, 255});
    // The texture is loaded by its path under Assets, but the material and GetResource below name
    // it by file name alone.
    harness.manager.LoadAsync<Texture>("Assets/brick.png");
    ASSERT_TRUE(harness.SyncAll());

    json document = Required();
    document["TexturePath"] = "brick.png";
    WriteMaterial(work.Path() / "Materials" / "wall.mat", document);
    const Texture* brick = harness.manager.GetResource<Texture>("brick.png");
    // Taken before the read, so the comparison measures only the references the material adds.
    const int before = brick->GetReferenceCount();
    const auto wall = harness.Read("Materials/wall.mat");
    EXPECT_EQ(brick->GetReferenceCount(), before + 2) << "one for the file's key, one for the attachment";
    EXPECT_EQ(wall->GetTexture(), brick);
    EXPECT_EQ(wall->GetTextureID(), brick->GetID());
    EXPECT_EQ(wall->GetDiffuse(), "brick.png");
    EXPECT_TRUE(wall->GetIfDiffuseFromFile());
    EXPECT_EQ(wall->GetShaderProgram()(), harness.TextureId());

    // No texture of this name was ever loaded, so the lookup fails and the material takes the
    // untextured program.
    document["TexturePath"] = "later.png";
    WriteMaterial(work.Path() / "Materials" / "late.mat", document);
    const auto late = harness.Read("Materials/late.mat");
    EXPECT_EQ(late->GetDiffuse(), "") << "a texture not loaded yet empties the path";
    EXPECT_EQ(late->GetTexture(), nullptr);
    EXPECT_EQ(late->GetTextureID(), 0u) << "no texture, no GL name";
    EXPECT_EQ(late->GetShaderProgram()(), harness.DefaultId());
    // Save places the bare name in Materials, next to late.mat. The emptied path is what gets
    // written, so the name later.png does not survive into the copy.
    late->Save("late-copy.mat");
    EXPECT_EQ(json::parse(ReadBytes(work.Path() / "Materials" / "late-copy.mat")).at("TexturePath"), "");
}

// The round trip gives equal bytes only if every key that is written is also read back, and if
// each float prints the same after being parsed.
TEST(Material, SaveReadSaveIsIdentical)
{
    ASSERT_GL_CONTEXT();
    TempDirectory work(true);
    MaterialHarness harness;
    // Save takes its name relative to Materials, so "walls/brick.mat" needs this subfolder.
    std::filesystem::create_directories(work.Path() / "Materials" / "walls");
    Material brick("brick.mat", &harness.graphics);
    brick.SetAmbientColour({0.25f, 0.5f, 0.75f});
    brick.SetDiffuseColour({0.1f, 0.2f, 0.3f});
    brick.SetEmissiveColour({1, 0, 0});
    brick.SetFalloffColour({0, 1, 0});
    brick.SetShine(32.0f);
    brick.SetTransparency(true);
    brick.SetTransparencyValue(0.4f);
    brick.SetFalloff(true);
    brick.SetFalloffThreshold(0.3f);
    brick.SetDiffuse(nullptr);
    brick.Save("walls/brick.mat");
    const std::string first = ReadBytes(work.Path() / "Materials" / "walls" / "brick.mat");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), '\n');
    const json document = json::parse(first);
    EXPECT_EQ(document.size(), 13u);
    // These three values are exact in binary, so they can be compared with ==. A float 0.1 widened
    // to double would be about 0.1000000015 and would not equal the literal 0.1.
    EXPECT_EQ(document.at("Ambient"), json({{"x", 0.25}, {"y", 0.5}, {"z", 0.75}}));
    // The alpha cut was never set on this material, yet its key must be there: defaults are
    // written too. A missing key would make find return npos, the largest value, and fail the
    // comparison.
    EXPECT_LT(first.find("\"AlphaCutVal\""), first.find("\"Ambient\"")) << "keys in sorted order";

    const auto read = harness.Read("Materials/walls/brick.mat");
    read->Save("walls/again.mat");
    EXPECT_EQ(ReadBytes(work.Path() / "Materials" / "walls" / "again.mat"), first);
}

// Needs no GL context, as a default-built material only has to reach the path check in Save.
TEST(Material, SaveStaysInsideTheMaterialsFolder)
{
    TempDirectory work(true);
    std::filesystem::create_directories(work.Path() / "Materials");
    Material material;
    // The second name starts inside the folder: "a/.." cancels out and the next ".." leaves
    // Materials. The backslash forms matter on every platform, since a system that does not treat
    // '\\' as a separator would take them for ordinary file names.
    for (const char* name : {"../escape.mat", "a/../../escape.mat", "/tmp/escape.mat", "\\escape.mat", "..\\up.mat"})
    {
        // Captured anew in each round, so every name has to produce a message of its own.
        testing::internal::CaptureStdout();
        material.Save(name);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Material Error"), std::string::npos) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(work.Path() / "escape.mat"));
    EXPECT_TRUE(std::filesystem::is_empty(work.Path() / "Materials"));
}

TEST(Material, ApplyWritesEveryUniformIntoTheProgramInUse)
{
    ASSERT_GL_CONTEXT();
    TempDirectory work(true);
    MaterialHarness harness;
    Material plain("plain.mat", &harness.graphics);
    // With no texture attached, GetShaderProgram has to return the default slot's program.
    plain.SetDiffuse(nullptr);
    plain.SetDiffuseColour({0.2f, 0.4f, 0.6f});
    plain.SetSpecularColour({0.5f, 0.5f, 0.5f});
    plain.SetEmissiveColour({0.1f, 0.0f, 0.3f});
    plain.SetShine(12.0f);
    plain.SetFalloff(true);
    plain.SetFalloffThreshold(0.7f);
    const ShaderProgram untextured = plain.GetShaderProgram();
    ASSERT_EQ(untextured(), harness.DefaultId());
    // Plain glUniform calls write to whichever program is current, so the program is put in use
    // before Apply.
    untextured.EnableShader();
    plain.Apply(untextured);
    const GLuint id = untextured();
    EXPECT_EQ(UniformInt(id, "hasTexture"), 0);
    EXPECT_EQ(UniformFloats(id, "notex_diffuse", 3), (std::vector<float>{0.2f, 0.4f, 0.6f}));
    // An untextured material sends its colour twice, to notex_diffuse and to material.diffuse,
    // which is a vec3 in this program.
    EXPECT_EQ(UniformFloats(id, "material.diffuse", 3), UniformFloats(id, "notex_diffuse", 3));
    EXPECT_EQ(UniformInt(id, "hasTransparency"), 0);
    // Transparency was never switched on here, so alpha has to be fully opaque.
    EXPECT_EQ(UniformFloats(id, "material.alpha", 1)[0], 1.0f);
    EXPECT_EQ(UniformInt(id, "material.applyFalloff"), 1);
    EXPECT_FLOAT_EQ(UniformFloats(id, "material.falloffThreshold", 1)[0], 0.7f);
    EXPECT_EQ(UniformFloats(id, "material.emissive", 3), (std::vector<float>{0.1f, 0.0f, 0.3f}));
    EXPECT_EQ(UniformFloats(id, "material.specular", 3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(UniformFloats(id, "material.shininess", 1)[0], 12.0f);
    EXPECT_EQ(UniformInt(id, "material.alphaCut"), 0);

    WriteSolidPng(work.Path() / "skin.png", 4, 4, {1, 2, 3, 255});
    harness.manager.LoadAsync<Texture>("skin.png");
    ASSERT_TRUE(harness.SyncAll());
    Material skin("skin.mat", &harness.graphics);
    // Attaching a loaded texture moves the material to the texture slot's program, as the id check
    // below confirms.
    skin.SetDiffuse(harness.manager.GetResource<Texture>("skin.png"));
    skin.SetTransparency(true);
    skin.SetTransparencyValue(0.25f);
    skin.m_isAlphaCut = true;
    skin.m_alphaCutVal = 0.5f;
    const ShaderProgram textured = skin.GetShaderProgram();
    ASSERT_EQ(textured(), harness.TextureId());
    textured.EnableShader();
    skin.Apply(textured);
    EXPECT_EQ(UniformInt(textured(), "hasTexture"), 1);
    EXPECT_EQ(UniformInt(textured(), "material.diffuse"), 0) << "the sampler reads unit 0";
    GLint bound = 0;
    // GL_TEXTURE_BINDING_2D reports the binding of the active unit only, so unit 0 is selected
    // first; otherwise the answer would depend on the unit Apply left active.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), skin.GetTextureID());
    EXPECT_EQ(UniformInt(textured(), "hasTransparency"), 1);
    EXPECT_EQ(UniformFloats(textured(), "material.alpha", 1)[0], 0.25f);
    EXPECT_EQ(UniformInt(textured(), "material.alphaCut"), 1);
    EXPECT_EQ(UniformFloats(textured(), "material.alphaCutVal", 1)[0], 0.5f);
    // GL only flags a program for deletion while it is in use, so it is released before the
    // harness destroys it.
    glUseProgram(0);
}

// The colour goes where the program declares one: the geometry and texture-shading
// programs hold a sampler of that name, which GL would refuse a colour for.
TEST(Material, AnUntexturedMaterialSetsItsColourOnlyWhereTheProgramHasOne)
{
    ASSERT_GL_CONTEXT();
    // Built without a renderer: Apply works on the program passed to it, not on one the material
    // picks.
    Material plain;
    plain.SetDiffuse(nullptr);
    plain.SetDiffuseColour({0.2f, 0.4f, 0.6f});
    for (const BuiltinProgram which : {BuiltinProgram::GeomPass, BuiltinProgram::TextureShading,
                                       BuiltinProgram::DefaultShading})
    {
        const BuiltinProgramSource& source = GetBuiltinProgramSource(which);
        ShaderProgram program;
        program.CreateShader(source.vertex, source.fragment);
        ASSERT_NE(program(), 0u) << source.name;
        program.EnableShader();
        // glGetError returns and clears one recorded error per call, so the loop drains older
        // ones. Whatever is reported after Apply then comes from Apply.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        plain.Apply(program);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << source.name;
        if (which == BuiltinProgram::GeomPass)
        {
            EXPECT_EQ(UniformFloats(program(), "notex_diffuse", 3), (std::vector<float>{0.2f, 0.4f, 0.6f}));
        }
        // A sampler uniform reads back as an int holding its texture unit. Uniforms start at 0
        // after linking, so the value 0 shows that no other unit was set, not that Apply wrote it.
        if (which == BuiltinProgram::DefaultShading)
            EXPECT_EQ(UniformFloats(program(), "material.diffuse", 3), (std::vector<float>{0.2f, 0.4f, 0.6f}));
        else
            EXPECT_EQ(UniformInt(program(), "material.diffuse"), 0) << source.name << ": the sampler reads unit 0";
        program.DestroyShader();
    }
}

TEST(Material, TheFallbackTextureIsFoundByItsFileName)
{
    ASSERT_GL_CONTEXT();
    TempDirectory work(true);
    MaterialHarness harness;
    Material material("m.mat", &harness.graphics);
    testing::internal::CaptureStdout();
    // Neither nowhere.png nor default.png is loaded yet, so there is no id to give. The requested
    // name is kept all the same, unlike when a material file is read, where a failed lookup
    // empties it.
    material.SetDiffuseIsFromFile("nowhere.png", &harness.manager);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Resource:nowhere.png Failed to Attach to Material"),
              std::string::npos);
    EXPECT_EQ(material.GetDiffuseTextureID(), 0u) << "no fallback loaded either";
    EXPECT_EQ(material.GetDiffuse(), "nowhere.png");

    WriteSolidPng(work.Path() / "assets" / "default.png", 2, 2, {255, 255, 255, 255});
    harness.manager.LoadAsync<Texture>("assets/default.png");
    ASSERT_TRUE(harness.SyncAll());
    // Capturing keeps the repeated failure message out of the test log. gtest allows one capture
    // at a time, so it is closed again even though the text is not used.
    testing::internal::CaptureStdout();
    material.SetDiffuseIsFromFile("nowhere.png", &harness.manager);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(material.GetDiffuseTextureID(), harness.manager.GetResource<Texture>("default.png")->GetID());
    EXPECT_NE(material.GetDiffuseTextureID(), 0u);
    // Must drop the fallback's id as well as the from-file flag.
    material.SetDiffuseIsNotFromFile();
    EXPECT_EQ(material.GetDiffuseTextureID(), 0u);
    EXPECT_FALSE(material.GetIfDiffuseFromFile());
}

// A bad file: one line, what was read before the fault kept, a program picked, no throw.
TEST(Material, MalformedFilesKeepWhatWasRead)
{
    ASSERT_GL_CONTEXT();
    TempDirectory work(true);
    MaterialHarness harness;
    json missingShine = Required();
    missingShine.erase("Shine");
    json mistypedSpecular = Required();
    mistypedSpecular["Specular"] = "shiny";
    // The first two do not parse, the next two parse but fail on one key, and the last parses to
    // something other than an object. Forty characters cut the second text in the middle of the
    // key "Diffuse", just after the whole "Ambient" group.
    const std::pair<const char*, std::string> corpus[] = {
        {"text.mat", "this is not JSON"},
        {"cut.mat", Required().dump().substr(0, 40)},
        {"noshine.mat", missingShine.dump()},
        {"badspecular.mat", mistypedSpecular.dump()},
        {"array.mat", "[1, 2, 3]"},
    };
    for (const auto& [name, text] : corpus)
    {
        WriteBytes(work.Path() / name, text);
        testing::internal::CaptureStdout();
        std::unique_ptr<Material> material;
        EXPECT_NO_THROW(material = harness.Read(name)) << name;
        const std::string output = testing::internal::GetCapturedStdout();
        // Counting line ends proves exactly one message per file, so a fault must not set off a
        // second report further on.
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_NE(output.find(name), std::string::npos) << output;
        EXPECT_EQ(material->GetShaderProgram()(), harness.DefaultId()) << name;
        EXPECT_EQ(material->GetName(), name);
    }
    // Specular is read before Shine, so it keeps 0.7 while shine stays at its default of 1.0.
    const auto partial = harness.Read("noshine.mat");
    EXPECT_FLOAT_EQ(partial->GetSpecularColour().x, 0.7f) << "keys before the fault keep their values";
    EXPECT_FLOAT_EQ(partial->GetShine(), 1.0f);

    // No file: nothing read, nothing said, the name still the file name.
    testing::internal::CaptureStdout();
    // The backslash has to count as a separator on every platform, or the name would come out as
    // the whole string.
    const auto absent = harness.Read("Materials\\absent.mat");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(absent->GetName(), "absent.mat");
}
