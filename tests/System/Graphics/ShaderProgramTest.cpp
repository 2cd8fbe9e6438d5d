/*
 * Builds GL programs from source strings and from files under a Shaders folder, then checks the
 * program id, the GL state and the text printed to standard output. Build messages are caught by
 * capturing stdout around the call and, where their exact order matters, reduced by Messages to
 * the lines the build itself writes. Uniform values are set through the class but read back from
 * GL, so a setter cannot confirm itself. The tests need a current GL context, and they destroy the
 * programs they manage to build.
 */
#include "System/Graphics/ShaderProgram.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Vec3.h"

#include "Support/GlContext.h"
#include "Support/Lines.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Both sources use their uniforms in an output. A linker may drop a uniform that affects nothing,
// and its location would then be -1, so the setter tests would have nothing to read back.
const std::string kVertex = "#version 400 core\nlayout(location = 0) in vec3 p;\nuniform mat4 model;\n"
                            "void main() { gl_Position = model * vec4(p, 1.0); }\n";
const std::string kFragment = "#version 400 core\nuniform vec3 tint; uniform int mode; uniform float level;\n"
                              "out vec4 colour;\nvoid main() { colour = vec4(tint, level + float(mode)); }\n";
}

// Each row breaks one stage and leaves the other valid, so the reported text can come from one
// place only. The broken words are themselves part of the source, which is how the test sees that
// the source was printed.
TEST(ShaderProgram, CompileFailuresLeaveNoProgramAndPrintTheSource)
{
    ASSERT_GL_CONTEXT();
    struct Case
    {
        const char* name;
        std::string vertex;
        std::string fragment;
        std::string reported;
    };
    const Case cases[] = {
        {"vertex", "#version 400 core\nvoid main() { broken vertex }\n", kFragment, "broken vertex"},
        {"fragment", kVertex, "#version 400 core\nvoid main() { broken fragment }\n", "broken fragment"},
    };
    for (const Case& c : cases)
    {
        // A fresh object for each row, so the zero id checked below cannot be left over from the
        // row before.
        ShaderProgram program;
        testing::internal::CaptureStdout();
        program.CreateShader(c.vertex, c.fragment);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(program(), 0u) << c.name;
        EXPECT_NE(output.find("Unable to compile shader"), std::string::npos) << output;
        EXPECT_NE(output.find(c.reported), std::string::npos) << output;
        // The first and the last occurrence share a position only when the message was printed
        // exactly once; the check above has already ruled out the case where both are npos.
        EXPECT_EQ(output.find("Unable to compile shader"), output.rfind("Unable to compile shader"))
            << "one message: a failed vertex stage stops before the fragment one";
    }
}

TEST(ShaderProgram, SettersActOnTheProgramInUseAndCopiesShareIt)
{
    ASSERT_GL_CONTEXT();
    // glGetError hands back one recorded error per call, so the loop drains what earlier tests
    // left. Otherwise an old error would be blamed on the setters below.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    const ShaderProgram unbuilt;
    unbuilt.SetFloat("level", 1.0f);
    unbuilt.SetMat4("model", Mat4x4());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a program never built ignores its setters";

    ShaderProgram program;
    EXPECT_EQ(program.GetName(), "Shaders");
    program.CreateShader(kVertex, kFragment);
    ASSERT_NE(program(), 0u);
    // The glUniform calls write to the program in use, so enabling has to come before the setters.
    program.EnableShader();
    program.SetVec3("tint", Vec3(0.25f, 0.5f, 0.75f));
    program.SetInt("mode", 3);
    program.SetFloat("level", 0.5f);
    Mat4x4 model;
    // One off-diagonal element tells the two layouts apart: index 3 stays at 3 when uploaded as
    // stored, while a transposing upload would move the 7 to index 12.
    model.m[3] = 7.0f;
    program.SetMat4("model", model);
    // GL gives an unknown name the location -1, and writing to that location does nothing and
    // raises no error.
    program.SetFloat("absent", 9.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "an absent name is ignored";
    EXPECT_EQ(UniformFloats(program(), "tint", 3), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(UniformInt(program(), "mode"), 3);
    EXPECT_EQ(UniformFloats(program(), "model", 16)[3], 7.0f) << "uploaded as stored, not transposed";
    // The uniform still holds 3 from above, so reading 1 proves that this call wrote it.
    program.SetBool("mode", true);
    EXPECT_EQ(UniformInt(program(), "mode"), 1);
    // Deleting a program that is in use only marks it for deletion and glIsProgram would stay
    // true, so it is taken out of use before the copy destroys it.
    program.DisableShader();

    const ShaderProgram copy = program;
    EXPECT_EQ(copy(), program());
    copy.DestroyShader();
    EXPECT_FALSE(glIsProgram(program())) << "every copy names the deleted program";
}

namespace
{
// The lines of the build's own messages and of the paths named before them, without the
// driver's logs.
std::vector<std::string> Messages(const std::string& printed)
{
    // Order and repeats are kept, so a caller comparing the result checks the sequence of messages
    // as well as their presence. A prefix is enough for errors and paths, but a separator must
    // match the whole line.
    std::vector<std::string> kept;
    for (const std::string& line : SplitLines(printed))
        if (line.rfind("ERROR::", 0) == 0 || line.rfind("Shaders\\", 0) == 0 ||
            line == " -- --------------------------------------------------- -- ")
            kept.push_back(line);
    return kept;
}

const std::string kSeparator = " -- --------------------------------------------------- -- ";
const std::string kFileVertex = "#version 400 core\nlayout(location = 0) in vec3 p;\nvoid main() { gl_Position = vec4(p, 1.0); }\n";
// A fragment body for either a version line of its own or the prefix's.
const std::string kFileFragmentBody = "out vec4 colour;\nvoid main() { colour = vec4(TINT, 1.0); }\n";
}

// Each row names two files and a prefix, and lists the exact messages expected in order. An
// unreadable file costs both stages: own.frag compiles in the first row, yet is reported as
// failing when paired with missing.vert. The link is still attempted after a compile failure, so
// its message closes each failing list.
TEST(ShaderProgram, FromFilesReportsEveryFailureAndKeepsTheProgramId)
{
    ASSERT_GL_CONTEXT();
    TempDirectory work(true);
    work.WriteFile("Shaders/good.vert", kFileVertex);
    work.WriteFile("Shaders/own.frag", "#version 400 core\n#define TINT vec3(1.0)\n" + kFileFragmentBody);
    work.WriteFile("Shaders/body.frag", kFileFragmentBody);
    work.WriteFile("Shaders/bad.vert", "#version 400 core\nvoid main() { broken }\n");
    work.WriteFile("Shaders/empty.vert", "");
    work.WriteFile("Shaders/empty.frag", "");
    // A folder carrying a shader's name gives a path that exists but cannot be read as a file,
    // which is a different failure from a missing path.
    work.MakeFolder("Shaders/folder.frag");

    const std::string compileVertex = "ERROR::SHADER_COMPILATION_ERROR of type: VERTEX";
    const std::string compileFragment = "ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT";
    const std::string link = "ERROR::PROGRAM_LINKING_ERROR of type: PROGRAM";
    const std::string unread = "ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ";
    struct Case
    {
        const char* vertex;
        const char* fragment;
        const char* prefix;
        bool links;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"good.vert", "own.frag", "", true, {}},
        // The prefix goes after a version line, in front of the fragment text only.
        {"good.vert", "body.frag", "#define TINT vec3(0.5)\n", true, {}},
        // Without a prefix the file must bring its own version line and definitions.
        {"good.vert", "body.frag", "", false,
         {"Shaders\\body.frag", compileFragment, kSeparator, "Shaders\\good.vert, Shaders\\body.frag", link, kSeparator}},
        {"bad.vert", "own.frag", "", false,
         {"Shaders\\bad.vert", compileVertex, kSeparator, "Shaders\\bad.vert, Shaders\\own.frag", link, kSeparator}},
        {"missing.vert", "own.frag", "", false,
         {"Shaders\\missing.vert", unread, "Shaders\\missing.vert", compileVertex, kSeparator, "Shaders\\own.frag",
          compileFragment, kSeparator, "Shaders\\missing.vert, Shaders\\own.frag", link, kSeparator}},
        {"good.vert", "folder.frag", "#define TINT vec3(0.5)\n", false,
         {"Shaders\\folder.frag", unread, "Shaders\\good.vert", compileVertex, kSeparator, "Shaders\\folder.frag",
          compileFragment, kSeparator, "Shaders\\good.vert, Shaders\\folder.frag", link, kSeparator}},
        {"empty.vert", "empty.frag", "", false,
         {"Shaders\\empty.vert", compileVertex, kSeparator, "Shaders\\empty.frag", compileFragment, kSeparator,
          "Shaders\\empty.vert, Shaders\\empty.frag", link, kSeparator}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vertex << " + " << c.fragment << " prefix \"" << c.prefix << "\"");
        ShaderProgram program;
        testing::internal::CaptureStdout();
        program.CreateShaderFromFile(c.vertex, c.fragment, c.prefix);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Messages(printed), c.messages) << printed;
        // An assertion rather than an expectation, because the queries below mean nothing for id
        // 0.
        ASSERT_NE(program(), 0u) << "the id stays whatever the checks say";
        // Starting at -1 keeps a query that writes nothing from passing as zero attached shaders.
        GLint linked = 0, attached = -1;
        glGetProgramiv(program(), GL_LINK_STATUS, &linked);
        glGetProgramiv(program(), GL_ATTACHED_SHADERS, &attached);
        EXPECT_EQ(linked == GL_TRUE, c.links);
        EXPECT_EQ(attached, 0) << "the shader objects are gone";
        program.DestroyShader();
    }
}

// The uniform shade tells the two builds apart: the first fragment text lacks it, the second uses
// it in its output so that it stays active. Finding it through the copy, which was taken before
// the second build, shows that the relink happened under the same id.
TEST(ShaderProgram, BuildingFromFilesAgainRelinksTheSameProgramSoCopiesFollow)
{
    ASSERT_GL_CONTEXT();
    TempDirectory work(true);
    work.WriteFile("Shaders/a.vert", kFileVertex);
    work.WriteFile("Shaders/a.frag", "#version 400 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    ShaderProgram program;
    program.CreateShaderFromFile("a.vert", "a.frag", "");
    const ShaderProgram copy = program;
    ASSERT_NE(program(), 0u);
    EXPECT_EQ(glGetUniformLocation(copy(), "shade"), -1);

    work.WriteFile("Shaders/a.frag", "#version 400 core\nuniform float shade;\nout vec4 c;\nvoid main() { c = vec4(shade); }\n");
    program.CreateShaderFromFile("a.vert", "a.frag", "");
    EXPECT_EQ(program(), copy());
    EXPECT_NE(glGetUniformLocation(copy(), "shade"), -1) << "the copy names the rebuilt program";

    // A deleted program is not brought back: a new one is made.
    program.DestroyShader();
    // GL may hand out a freed number again, so the check asks for a live program and does not
    // compare the new id with the old one.
    program.CreateShaderFromFile("a.vert", "a.frag", "");
    EXPECT_TRUE(glIsProgram(program()));
    program.DestroyShader();
}

// Compiling and linking fail differently: CreateShader leaves id 0 after a failed compile, but a
// failed link keeps a nonzero id. The failed build and a good one are both checked for leftover
// shader objects.
TEST(ShaderProgram, ALinkFailureIsReportedAndKeepsTheIdWithoutItsShaderObjects)
{
    ASSERT_GL_CONTEXT();
    // A fragment stage without a main compiles and does not link.
    const std::string fragment = "#version 400 core\nout vec4 colour;\nvoid helper() { colour = vec4(1.0); }\n";
    // The probe reveals where shader numbering stands. If it gets 5, the two stages are expected
    // at 6 and 7, so no other shader may be created between this line and the build.
    const GLuint probe = glCreateShader(GL_VERTEX_SHADER);
    ShaderProgram program;
    testing::internal::CaptureStdout();
    program.CreateShader(kVertex, fragment);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(program(), 0u);
    EXPECT_EQ(Messages(printed), (std::vector<std::string>{"ERROR::PROGRAM_LINKING_ERROR of type: PROGRAM", kSeparator}))
        << printed;
    // The two stages were named right after the probe; both are deleted.
    EXPECT_FALSE(glIsShader(probe + 1));
    EXPECT_FALSE(glIsShader(probe + 2));
    glDeleteShader(probe);
    program.DestroyShader();

    ShaderProgram good;
    // A second capture is needed because the first one ended when its text was fetched.
    testing::internal::CaptureStdout();
    good.CreateShader(kVertex, kFragment);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a good build prints nothing";
    GLint attached = -1;
    glGetProgramiv(good(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 0);
    good.DestroyShader();
}
