// A frame of 1,000 glyphs of DejaVuSans drawn through TextRenderer::Render (layout, upload,
// draw), beside the same vertices laid out once and only uploaded and drawn each frame with
// the same program, uniforms and atlas. Both wait for the GL to finish the frame.
#include "Components/TextRenderer.h"
#include "System/Graphics/BuiltinShaders.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/ShaderProgram.h"
#include "System/Graphics/TextDraw.h"
#include "System/Graphics/TextLayout.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Vec4.h"
#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using namespace OrvaneEngine;

struct TextScene
{
    Font font;
    ShaderProgram program;
    std::string text;
    bool ready = false;
};

// 20 lines of 50 printable characters, none a space: 1,000 quads.
std::string ThousandGlyphs()
{
    std::string text;
    for (int line = 0; line < 20; ++line)
    {
        for (int i = 0; i < 50; ++i)
            text += static_cast<char>('!' + (line * 50 + i) % 94);
        if (line != 19)
            text += '\n';
    }
    return text;
}

TextScene& Scene()
{
    static TextScene scene;
    static const bool once = [] {
        if (!OrvaneTest::MakeGlCurrent())
            return false;
        scene.font.Load(OrvaneTest::DejaVuSans().string());
        scene.font.PostLoad(nullptr);
        const BuiltinProgramSource& source = GetBuiltinProgramSource(BuiltinProgram::Text);
        scene.program.CreateShader(source.vertex, source.fragment);
        scene.text = ThousandGlyphs();
        glViewport(0, 0, 64, 64);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        return scene.font.GetTexture() != 0 && scene.program() != 0;
    }();
    scene.ready = once;
    return scene;
}

void BM_TextRendererRender(benchmark::State& state)
{
    TextScene& scene = Scene();
    if (!scene.ready)
        return state.SkipWithError("no GL context");
    TextRenderer text;
    text.SetFont(&scene.font);
    text.SetText(scene.text);
    text.SetRenderMode(RENDER_CENTRE);
    text.SetSize(0.01f);
    scene.program.EnableShader();
    for (auto _ : state)
    {
        text.Render(scene.program);
        glFinish();
    }
    text.Destroy();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TextRendererRender)->Unit(benchmark::kMicrosecond);

// The floor: what Render must do at least, the vertices made beforehand and drawn by the
// same upload and draw.
void BM_PrebuiltVerticesUploadAndDraw(benchmark::State& state)
{
    TextScene& scene = Scene();
    if (!scene.ready)
        return state.SkipWithError("no GL context");
    std::vector<float> vertices;
    LayoutText(scene.font.GetGlyphs(), scene.text, 0.01f, RENDER_CENTRE, vertices);
    if (vertices.size() != 1000u * 24)
        return state.SkipWithError("not 1,000 quads");
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    scene.program.EnableShader();
    const Mat4x4 identity;
    for (auto _ : state)
    {
        scene.program.SetMat4("model", identity);
        scene.program.SetVec4("color", Vec4(1, 1, 1, 1));
        scene.program.SetBool("outline", false);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, scene.font.GetTexture());
        scene.program.SetInt("tex", 0);
        DrawGlyphVertices(buffer, vertices);
        glFinish();
    }
    glDeleteBuffers(1, &buffer);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PrebuiltVerticesUploadAndDraw)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
