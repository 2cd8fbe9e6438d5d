// The renderer on a real window, as the engine starts it, in both deliverables.
#include "System/Graphics/Graphics.h"

#include "Components/Camera.h"
#include "System/Graphics/Material.h"

#include "Support/EngineHost.h"
#include "Support/GlContext.h"
#include "Support/GraphicsInternals.h"
#include "Support/ProgramHarness.h"
#include "Support/ScopedBuildKind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Starts the whole engine on a window and checks what the renderer set up: its programs, frame
// buffers, cube indices and GL state, then how they respond to shader rebuilds, window resizes and
// scene buffers. Each test runs once as the shared library and once as the game program, and
// Game() selects the expected values where the two differ. A test calls Start first, since
// m_graphics is null until it succeeds, and then adds cameras through the helpers.
class GraphicsSetup : public testing::TestWithParam<BuildKind>
{
protected:
    bool Game() const { return GetParam() == BuildKind::GameProgram; }

    // Starts the engine; false (with the test failed) without a display.
    bool Start()
    {
        // FAIL only leaves the function it stands in and needs a void one, so this helper reports
        // by its result and each test stops itself.
        if (!m_host.Start())
            return false;
        m_graphics = m_host.engine->GetGraphics();
        return true;
    }
    GameObject* Object(const std::string& name)
    {
        GameObject* object = m_host.engine->GetGameObjectFactory().CreateGameObject(GFactory::kAnyIndex);
        object->SetName(name);
        return object;
    }
    // The owner's name settles the camera's role: the tests pass _EDITORCAMERA for the editor
    // camera and other names for game cameras.
    Camera* AddCamera(const std::string& ownerName)
    {
        GameObject* owner = Object(ownerName);
        owner->AddComponent<Camera>();
        return owner->GetComponent<Camera>();
    }
    int Width(unsigned texture) { return ReadLevel(GL_TEXTURE_2D, texture, GL_TEXTURE_2D, 0).width; }

    // Declared before m_host, so the build kind is set before the host is constructed and put back
    // only after the host is destroyed.
    ScopedBuildKind m_kind{GetParam()};
    EngineHost m_host;
    Graphics* m_graphics = nullptr;
};
}

TEST_P(GraphicsSetup, InitializeBuildsEveryProgramAndTheTargetsOnTheWindow)
{
    if (!Start())
        FAIL() << "no display";
    Graphics& g = *m_graphics;
    EXPECT_EQ(Graphics::GetRenderer(), &g);
    for (std::size_t i = 0; i < kBuiltinProgramCount; ++i)
    {
        const auto program = static_cast<BuiltinProgram>(i);
        // The second pair of parentheses calls the program object, which yields its GL handle.
        const GLuint id = Internals::Program(g, program)();
        GLint linked = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << GetBuiltinProgramSource(program).name;
    }
    // The forward list holds program objects of its own; equal handles show that they refer to the
    // same GL programs as the getters.
    ASSERT_EQ(Internals::ForwardPrograms(g).size(), 2u);
    EXPECT_EQ(Internals::ForwardPrograms(g)[0](), g.GetDefaultShadingShader()());
    EXPECT_EQ(Internals::ForwardPrograms(g)[1](), g.GetTextureShadingShader()());

    for (const FrameBufferObject* target : {&Internals::Composite(g), &Internals::Present(g)})
    {
        EXPECT_NE(target->GetFramebuffer(), 0u);
        EXPECT_EQ(Width(target->GetColourBuffer(0)), 800) << "the window's size";
        EXPECT_EQ(target->GetColourBuffer(1), 0u) << "one image";
    }
    // The buffer holds 36 unsigned integers, read here as floats because both are four bytes wide.
    // The values mean nothing as floats, so the check below compares raw bytes.
    const std::vector<float> indices = BufferFloats(GL_ELEMENT_ARRAY_BUFFER, Internals::ElementBuffer(g));
    ASSERT_EQ(indices.size(), 36u);
    const unsigned expected[36] = {1, 0, 4, 4, 5, 1, 2, 7, 5, 5, 6, 2, 3, 0, 1, 1, 2, 3,
                                   2, 6, 7, 7, 3, 2, 5, 4, 7, 7, 6, 5, 4, 0, 3, 3, 7, 4};
    EXPECT_EQ(std::memcmp(indices.data(), expected, sizeof(expected)), 0) << "the cube's index table";
    // Named; they become objects when first drawn with.
    EXPECT_NE(Internals::LineBuffer(g), 0u);
    EXPECT_NE(Internals::CubeBuffer(g), 0u);
    EXPECT_NE(Internals::DebugArray(g), 0u);
    EXPECT_TRUE(Internals::GuiVisible(g));
    EXPECT_EQ(g.GetRenderContext()[1].x, 800.0f) << "the viewport when set up";
    EXPECT_EQ(g.GetRenderContext()[1].y, 600.0f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);

    // The clear leaves every target transparent black.
    const FrameBufferObject& present = Internals::Present(g);
    // Painted white first, so a clear that missed this target could not pass.
    present.BindFrameBuffer();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    g.ClearBackground();
    const auto pixels = ReadPixels(GL_TEXTURE_2D, present.GetColourBuffer(0), GL_TEXTURE_2D, 0);
    EXPECT_EQ(pixels[0] + pixels[1] + pixels[2] + pixels[3], 0);
    // GL keeps an error flag until it is read, so this also catches an unread error from the
    // set-up calls.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(GraphicsSetup, RecompiledForwardProgramsStillDrawForTheirCopies)
{
    if (!Start())
        FAIL() << "no display";
    Graphics& g = *m_graphics;
    // Puts the shipped files where the rebuild reads them. Working on a copy also lets the test
    // break two of them further down.
    std::filesystem::copy(ORVANE_SHIPPED_SHADERS, m_host.Work() / "Shaders");
    Material material("Wood.mat", &g);
    // The cast names the pointer type for the call. Without a diffuse texture the material uses
    // the default program, as asserted below.
    material.SetDiffuse(static_cast<const Texture*>(nullptr));
    material.SetDiffuseColour(Vec3(0.5f, 0.25f, 1.0f));
    // Handles are noted before the rebuild. A copied program object keeps its handle, so a rebuild
    // that made new GL programs would leave the material's copy pointing at the old one.
    const GLuint defaultId = g.GetDefaultShadingShader()(), textureId = g.GetTextureShadingShader()();
    ASSERT_EQ(material.GetShaderProgram()(), defaultId);

    testing::internal::CaptureStdout();
    g.RecompileShaders();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the shipped files build cleanly";
    EXPECT_EQ(g.GetDefaultShadingShader()(), defaultId);
    EXPECT_EQ(g.GetTextureShadingShader()(), textureId);
    for (GLuint id : {defaultId, textureId})
    {
        GLint linked = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }

    // The material's copy and the forward list's draw the material's colour, gamma-corrected.
    for (const ShaderProgram& program : {material.GetShaderProgram(), Internals::ForwardPrograms(g)[0]})
    {
        FloatTarget target(2, 2);
        target.Begin();
        program.EnableShader();
        material.Apply(program);
        // Gamma 2 takes the square root of each channel: 0.5 becomes 0.707, 0.25 becomes 0.5 and 1
        // stays 1, the pixel expected below.
        program.SetFloat("gamma", 2.0f);
        program.SetInt("hasAnimation", 0);
        const Mat4x4 identity;
        // Identity matrices leave the quad's corners at -1 and 1, so it covers the whole target.
        for (const char* name : {"model", "view", "projection", "parentoffset"})
            program.SetMat4(name, identity);
        VertexInputs quad;
        // Four corners in strip order go to attribute 0, and a normal along +z for each corner to
        // attribute 1.
        quad.Floats(0, 3, {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0}).Floats(1, 3, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
        quad.Bind();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
        EXPECT_TRUE(Near(target.Pixel(0, 1, 1), glm::vec4(std::sqrt(0.5f), 0.5f, 1.0f, 1.0f), 1e-6f));
    }

    // Broken files: the messages, after the path they concern; the handles stay.
    m_host.WriteFile("Shaders/DefaultShader.frag", "#version 400\nvoid main() { broken }\n");
    // Two different failures in one rebuild: the fragment file is read but does not compile, while
    // this one cannot be read at all.
    std::filesystem::remove(m_host.Work() / "Shaders" / "GameObjectShader.vert");
    testing::internal::CaptureStdout();
    g.RecompileShaders();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Shaders\\DefaultShader.frag\nERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Shaders\\GameObjectShader.vert\nERROR::SHADER::FILE_NOT_SUCCESFULLY_READ"),
              std::string::npos)
        << printed;
    EXPECT_EQ(g.GetDefaultShadingShader()(), defaultId);
    EXPECT_EQ(material.GetShaderProgram()(), defaultId);
}

TEST_P(GraphicsSetup, WindowResizesSizeTheTargetsAndTheGameCameras)
{
    if (!Start())
        FAIL() << "no display";
    Graphics& g = *m_graphics;
    Camera* game = AddCamera("Eye");
    Camera* editor = AddCamera("_EDITORCAMERA");
    // Noted before the resize, because in the library the editor camera has to come through it
    // unchanged.
    const Vec2 editorSize = editor->GetMainBufferSize();
    EventManager* windowEvents = m_host.window->GetEventManager();

    // The window has announced its size already.
    windowEvents->Update();
    // A minimised window reports nothing to draw at: ignored.
    const Vec2 before = g.GetResolution();
    EXPECT_EQ(before.x, 800.0f);
    // One size with both sides zero and one with only the height zero: either must be dropped
    // whole, without taking over the 640.
    windowEvents->QueueEvent<WindowResizeEvent>(0, 0);
    windowEvents->QueueEvent<WindowResizeEvent>(640, 0);
    windowEvents->Update();
    EXPECT_EQ(g.GetResolution().x, before.x);
    EXPECT_EQ(g.GetResolution().y, before.y);
    // The same rule holds when the resolution is set directly, without an event.
    g.SetResolution(Vec2(0, 0));
    EXPECT_EQ(g.GetResolution().x, before.x);

    windowEvents->QueueEvent<WindowResizeEvent>(1024, 576);
    windowEvents->Update();
    // The game program sizes to the window's client area, whatever the event says.
    const Vec2 size = Game() ? Vec2(800, 600) : Vec2(1024, 576);
    EXPECT_EQ(g.GetResolution().x, size.x);
    EXPECT_EQ(g.GetResolution().y, size.y);
    // Element 1 of the render context is the viewport's size, element 0 its origin.
    EXPECT_EQ(g.GetRenderContext()[1].x, size.x);
    EXPECT_EQ(g.GetRenderContext()[0].x, 0.0f);
    EXPECT_EQ(Width(Internals::Present(g).GetColourBuffer(0)), static_cast<int>(size.x));
    EXPECT_EQ(Width(Internals::Composite(g).GetColourBuffer(0)), static_cast<int>(size.x));
    EXPECT_EQ(game->GetMainBufferSize().x, size.x);
    EXPECT_FLOAT_EQ(game->GetAspectRatio(), size.x / size.y);
    // In the game program every camera is a game camera.
    EXPECT_EQ(editor->GetMainBufferSize().x, Game() ? size.x : editorSize.x);
    EXPECT_EQ(Internals::ClientSize(g).x, 800.0f);
    // 16:9 fills the client area; 4:3 is framed in it.
    const std::array<float, 4> framed = Internals::FramedViewport(g);
    // A 4:3 resolution gets a 16:9 frame: 800 wide, 800 * 9 / 16 = 450 high, with the remaining
    // 150 split into 75 above and below. The game program is at 800 by 600 here and takes it; the
    // library's 1024 by 576 is 16:9 already and fills the client area.
    const std::array<float, 4> expected = Game() ? std::array<float, 4>{0, 75, 800, 450} : std::array<float, 4>{0, 0, 800, 600};
    EXPECT_EQ(framed, expected);

    g.SetResolution(Vec2(800, 600));
    EXPECT_EQ(Internals::FramedViewport(g), (std::array<float, 4>{0, 75, 800, 450}));
    // Larger than the client area but 16:9, so the frame is the full 800 by 600: the shape of the
    // resolution decides, not its size.
    g.SetResolution(Vec2(1600, 900));
    EXPECT_EQ(Internals::FramedViewport(g), (std::array<float, 4>{0, 0, 800, 600}));
}

TEST_P(GraphicsSetup, SceneBuffersShareThePresentTargetAndSizeOnlyActiveGameCameras)
{
    if (!Start())
        FAIL() << "no display";
    Graphics& g = *m_graphics;
    EXPECT_EQ(g.GetSceneBufferSize(0).x, 0.0f) << "no game camera";
    EXPECT_EQ(g.GetSceneBufferSize(0).y, 0.0f);
    Camera* editor = AddCamera("_EDITORCAMERA");
    // Library only: in the game program this same camera counts as a game camera.
    if (!Game())
    {
        EXPECT_EQ(g.GetSceneBufferSize(0).x, 0.0f) << "the editor camera is no game camera";
    }

    testing::internal::CaptureStdout();
    const unsigned first = g.CreateSceneBuffer(Vec2(320, 200));
    const unsigned second = g.CreateSceneBuffer(Vec2(64, 64));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "both complete";
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    // Both buffers draw into the present target's one colour texture, so the differing sizes
    // passed above do not give them separate images.
    EXPECT_EQ(g.GetSceneTexture(1), g.GetSceneTexture(0));
    EXPECT_EQ(g.GetSceneTexture(0), Internals::Present(g).GetColourBuffer(0));
    ASSERT_EQ(Internals::SceneBufferCount(g), 2u);
    glBindFramebuffer(GL_FRAMEBUFFER, Internals::SceneFrameBuffer(g, 1));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // Returns to the window's own frame buffer, so that nothing later draws into the scene buffer
    // by accident.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    Camera* game = AddCamera("Eye");
    Camera* off = AddCamera("Off");
    off->SetIfEnabled(false);
    // Sizes noted before the resize, for the cameras that should keep them.
    const Vec2 offSize = off->GetMainBufferSize(), editorSize = editor->GetMainBufferSize();
    // Only two buffers exist, so index 5 shows that the index does not choose what is resized: the
    // shared texture and the active game cameras are. 300 / 150 gives the aspect ratio of 2.
    g.ResizeSceneBuffer(5, Vec2(300, 150));
    EXPECT_EQ(Width(g.GetSceneTexture(0)), 300);
    EXPECT_EQ(game->GetMainBufferSize().x, 300.0f);
    EXPECT_FLOAT_EQ(game->GetAspectRatio(), 2.0f);
    EXPECT_EQ(off->GetMainBufferSize().x, offSize.x) << "a disabled camera keeps its buffers";
    EXPECT_EQ(editor->GetMainBufferSize().x, Game() ? 300.0f : editorSize.x);
    EXPECT_EQ(g.GetSceneBufferSize(3).x, 300.0f) << "the first active game camera's";
    // One zero side is enough for the whole request to be dropped.
    g.ResizeSceneBuffer(0, Vec2(0, 100));
    EXPECT_EQ(game->GetMainBufferSize().x, 300.0f) << "a zero size is ignored";
}

INSTANTIATE_TEST_SUITE_P(Builds, GraphicsSetup, testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         [](const testing::TestParamInfo<BuildKind>& info) {
                             // GoogleTest appends this to each test's name, so it must be unique
                             // within the suite and made of letters, digits or underscores.
                             return info.param == BuildKind::GameProgram ? "Game" : "Library";
                         });
