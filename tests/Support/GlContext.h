#pragma once

#include <GL/glew.h>

#include <array>
#include <string>
#include <vector>

// The GL test harness: one hidden window with a 4.0 compatibility-profile context and GLEW,
// made once per test process under the test script's X server, and the read-backs that GL
// tests check the engine's uploads with. All of it on the main thread.
namespace OrvaneTest
{
// Makes the harness context current (it may have been replaced by an engine's); false when
// none can be had. GL tests assert it: without a context they fail, never skip.
bool MakeGlCurrent();

#define ASSERT_GL_CONTEXT() ASSERT_TRUE(::OrvaneTest::MakeGlCurrent()) << "no GL context on this display"

struct LevelInfo
{
    int width = 0;
    int height = 0;
    int internalFormat = 0;
    bool compressed = false;
    int compressedBytes = 0;
};
// Level `level` of a texture bound to `target` (GL_TEXTURE_2D or a cube-map face).
LevelInfo ReadLevel(GLenum bindTarget, GLuint texture, GLenum levelTarget, int level);
// The number of levels that exist, from level 0 up.
int CountLevels(GLenum bindTarget, GLuint texture, GLenum levelTarget);
int TextureParameter(GLenum target, GLuint texture, GLenum parameter);
// Level `level` decompressed as RGBA bytes, rows from the bottom.
std::vector<unsigned char> ReadPixels(GLenum bindTarget, GLuint texture, GLenum levelTarget, int level);

// What a shader sampling the texture at (u, v) with its own filters sees, as RGBA bytes:
// an incomplete texture reads black.
std::array<unsigned char, 4> SampleTexture(GLuint texture, float u, float v);

// A linked program from two texts; 0 with the log printed when it does not build.
GLuint BuildProgram(const std::string& vertex, const std::string& fragment);
std::vector<float> UniformFloats(GLuint program, const char* name, int count);
int UniformInt(GLuint program, const char* name);
}
