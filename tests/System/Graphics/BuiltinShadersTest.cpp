/*
 * Builds the engine's built-in shader programs on the real driver and checks the linked results.
 * The first test walks the program enum by index, checking that each program links silently and
 * that its two source texts start with the expected version line. The second walks a hand-written
 * table of attributes, uniforms and outputs and asks the driver whether each name survived
 * linking. Both get the program by calling what EngineProgram returns, so a GL context has to
 * exist first. A new program needs a row in that table, and a place in NoProfile if its version
 * line has no "core".
 */
#include "System/Graphics/BuiltinShaders.h"

#include "Support/GlContext.h"
#include "Support/ProgramHarness.h"

#include <gtest/gtest.h>

#include <set>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Tells which version line a program must carry: true means plain "#version 400", false means
// "#version 400 core". The set is listed by hand, so a shader whose version line changes must be
// moved in or out of it here.
bool NoProfile(BuiltinProgram p)
{
    static const std::set<BuiltinProgram> kPrograms = {BuiltinProgram::Line,           BuiltinProgram::Particle,
                                                       BuiltinProgram::Trail,          BuiltinProgram::Text,
                                                       BuiltinProgram::DefaultShading, BuiltinProgram::TextureShading};
    return kPrograms.count(p) != 0;
}
}

TEST(BuiltinPrograms, EveryProgramLinksOnThisDriverWithItsVersionLine)
{
    ASSERT_GL_CONTEXT();
    for (std::size_t i = 0; i < kBuiltinProgramCount; ++i)
    {
        const auto program = static_cast<BuiltinProgram>(i);
        const BuiltinProgramSource& source = GetBuiltinProgramSource(program);
        SCOPED_TRACE(source.name);
        // Capturing has to start before the build so that any compile or link message lands in the
        // string. It is ended before the first assertion because ASSERT_NE returns from the test,
        // and googletest allows only one stdout capture at a time.
        testing::internal::CaptureStdout();
        const GLuint id = EngineProgram(program)();
        const std::string printed = testing::internal::GetCapturedStdout();
        // GL never uses 0 as the name of a program, so 0 means the build failed. The captured text
        // is attached to explain why, and the loop stops here without trying the remaining
        // programs.
        ASSERT_NE(id, 0u) << printed;
        GLint linked = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << printed;
        EXPECT_EQ(printed, "") << "a clean build prints nothing";
        const char* version = NoProfile(program) ? "#version 400" : "#version 400 core";
        // The loop goes over pointers so that the two strings are not copied.
        for (const std::string* text : {&source.vertex, &source.fragment})
        {
            EXPECT_EQ(FirstLine(*text), version);
            // Searching backwards from position 0 can match only at position 0, which makes this a
            // prefix test. The text must open with a newline, four spaces and then the directive;
            // GLSL accepts that because only white space and comments may stand before #version.
            EXPECT_EQ(text->rfind("\n    #version", 0), 0u) << "a line break and indentation first";
        }
    }
    // This compares addresses, not contents: two separate strings with equal text would fail.
    EXPECT_EQ(&GetBuiltinProgramSource(BuiltinProgram::Bloom).vertex,
              &GetBuiltinProgramSource(BuiltinProgram::Additive).vertex)
        << "Bloom and Additive share one vertex text";
}

// The names the drawing code binds and sets: each must be active (a name optimised away
// would be set for nothing), at the location the code binds.
TEST(BuiltinPrograms, AttributesUniformsAndOutputsTheDrawingCodeUsesAreActive)
{
    ASSERT_GL_CONTEXT();
    // One table row: what the drawing code expects of one linked program. Attributes and outputs
    // carry the location the code binds, while uniforms are names only, because the linker picks
    // their locations and the code looks them up.
    struct Interface
    {
        BuiltinProgram program;
        std::vector<std::pair<const char*, int>> attributes;
        std::vector<const char*> uniforms;
        std::vector<std::pair<const char*, int>> outputs;
    };
    using P = BuiltinProgram;
    // Vertex inputs shared by the rows that draw with a position and a texture coordinate. A
    // location changed here changes the expectation for each row that uses the list.
    const std::vector<std::pair<const char*, int>> quad = {{"aPos", 0}, {"aTexCoords", 1}};
    const std::vector<std::pair<const char*, int>> skinnedMesh = {
        {"aPos", 0}, {"aNormal", 1}, {"aTexCoords", 2}, {"BoneIDs", 3}, {"Weights", 4}};
    const std::vector<std::pair<const char*, int>> effectOutputs = {{"colorOut", 0}, {"posOut", 1}};
    // For arrays the rows name the first element and a late one, such as gBones[0] and gBones[19].
    // An element past the active size has no location, so the late index also proves that the
    // array is large enough. Shadow lists no outputs, so its output loop runs zero times.
    const Interface interfaces[] = {
        {P::Present, quad, {"flip", "image", "gamma"}, {{"FragColor", 0}}},
        {P::Shadow,
         {{"aPos", 0}, {"BoneIDs", 3}, {"Weights", 4}},
         {"lightSpaceMatrix", "model", "parentoffset", "hasAnimation", "gBones[0]", "gBones[19]"},
         {}},
        {P::Particle,
         {{"vert", 0}, {"tex", 1}, {"color", 2}, {"pos", 3}, {"info", 4}},
         {"view", "proj", "cam_right", "cam_up", "tex0", "tex1", "tex2", "tex3", "tex4", "tex5", "tex6", "tex7"},
         effectOutputs},
        {P::Trail, {{"vert", 0}, {"color", 1}, {"uv", 2}}, {"view", "proj", "tex"}, effectOutputs},
        {P::Text, {{"vertex", 0}}, {"model", "proj", "view", "outline", "color", "tex"}, {{"colourOut", 0}}},
        {P::Primitive, {{"pos", 0}}, {"projection", "view", "colour"}, {{"FragColor", 0}}},
        {P::Blur, quad, {"image", "blurAmount", "horizontal", "weight[0]", "weight[4]"}, {{"FragColor", 0}}},
        {P::Bloom, quad, {"scene", "bloomBlur", "bloom", "exposure"}, {{"FragColor", 0}}},
        {P::Additive, quad, {"scene0", "scene1", "pos"}, {{"FragColor", 0}, {"posBuffer", 1}}},
        {P::Sky, {{"aPos", 0}}, {"projection", "view", "skybox", "skybox2", "weight", "tint"}, {{"FragColor", 0}}},
        {P::Copy, quad, {"image"}, {{"FragColor", 0}}},
        {P::UI,
         quad,
         {"proj", "viewportSize", "translation", "scale", "rotation", "tint", "alphaCut", "alphaVal", "alpha",
          "image"},
         {{"FragColor", 0}}},
        {P::Line, {{"vert", 0}, {"tex", 1}}, {"view", "proj", "view_vec", "line_vec", "tex", "tint"}, effectOutputs},
        {P::Decal,
         {{"aPos", 0}},
         {"projection", "view", "model", "maskBuffer", "depthBuffer", "tex", "alphaCut", "tint", "alphaVal"},
         {{"FragColour", 0}}},
        {P::Outline, quad, {"texture", "width", "height"}, {{"FragColour", 0}}},
        {P::DefaultShading,
         {{"aPos", 0}, {"aNormal", 1}, {"BoneIDs", 3}, {"Weights", 4}},
         {"hasAnimation", "model", "view", "projection", "parentoffset", "gBones[0]", "gBones[9]", "gamma", "viewPos",
          "material.diffuse", "material.alpha", "material.falloffColour", "material.falloffThreshold",
          "material.applyFalloff"},
         {{"FragColour", 0}}},
        {P::TextureShading,
         skinnedMesh,
         {"hasAnimation", "model", "view", "projection", "parentoffset", "gBones[0]", "gBones[9]", "gamma", "viewPos",
          "material.diffuse", "material.alpha", "material.falloffColour", "material.falloffThreshold",
          "material.applyFalloff", "hasTransparency"},
         {{"FragColour", 0}}},
        {P::GeomPass,
         skinnedMesh,
         {"flags", "model", "parentoffset", "projection", "gBones[0]", "gBones[9]", "viewMatrix", "hasTexture",
          "outlineColour", "notex_diffuse", "material.emissive", "material.falloffColour", "material.diffuse",
          "material.shininess", "material.falloffThreshold", "material.applyFalloff", "material.alphaCut",
          "material.alphaCutVal"},
         {{"gPosition", 0},
          {"gNormal", 1},
          {"gAlbedoSpec", 2},
          {"gEmissive", 3},
          {"outDecalMask", 4},
          {"silhouetteMask", 5},
          {"falloffBuffer", 6}}},
        {P::LightPass,
         quad,
         {"directionalLight[0].direction", "directionalLight[0].ambient", "directionalLight[0].diffuse",
          "directionalLight[3].specular", "pointLights[0].position", "pointLights[0].diffuse",
          "pointLights[0].specular", "pointLights[0].scaleX", "pointLights[0].intensity", "pointLights[47].position",
          "numDirectionalLights", "numPointLights", "gamma", "viewPos", "view", "lightSpaceMatrix[0]",
          "lightSpaceMatrix[2]", "gCascadeEndClipSpace[0]", "gCascadeEndClipSpace[2]", "gPosition", "gNormal",
          "gAlbedoSpec", "gEmissive", "depthBuffer", "shadow_map[0]", "shadow_map[2]", "fallOffMask", "silMask",
          "falloffBuffer"},
         {{"FragColour", 0}, {"posBuffer", 1}}},
        {P::Fog, quad, {"rangedBased", "fogOperator", "fogDensity", "fogColour", "world", "pos", "viewMatrix"},
         {{"FragColor", 0}}},
    };
    // Collects the programs met in the table, so the check after the loop can tell whether one has
    // no row.
    std::set<BuiltinProgram> covered;
    for (const Interface& i : interfaces)
    {
        SCOPED_TRACE(GetBuiltinProgramSource(i.program).name);
        covered.insert(i.program);
        const GLuint id = EngineProgram(i.program)();
        ASSERT_NE(id, 0u);
        // The query gives -1 for a name that is missing or was optimised away, so comparing with a
        // location of 0 or more checks presence and position together.
        for (const auto& [name, location] : i.attributes)
            EXPECT_EQ(glGetAttribLocation(id, name), location) << name;
        for (const char* name : i.uniforms)
            EXPECT_NE(glGetUniformLocation(id, name), -1) << name;
        for (const auto& [name, location] : i.outputs)
            EXPECT_EQ(glGetFragDataLocation(id, name), location) << name;
    }
    // A set ignores repeats, so a program listed twice cannot make up for one that is missing.
    // Adding an enum value without a row fails here.
    EXPECT_EQ(covered.size(), kBuiltinProgramCount);
    // The table requires pointLights[47] to be active and this requires index 48 not to be.
    // Together they pin the array to exactly 48 elements, indices 0 to 47.
    EXPECT_EQ(glGetUniformLocation(EngineProgram(P::LightPass)(), "pointLights[48].position"), -1)
        << "the lighting program holds 48 point lights";
}
