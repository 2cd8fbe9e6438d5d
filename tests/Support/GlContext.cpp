/*
 * Creates one hidden window with an OpenGL 4.0 compatibility context for the whole process, and
 * offers helpers that build programs and read textures, pixels and uniforms back from the driver.
 * MakeGlCurrent must return true before the other functions are called, since they all work on the
 * current context. The texture helpers bind what they read and then leave 0 bound, so a caller's
 * own binding on the active unit is lost.
 */
#include "Support/GlContext.h"

#include "Support/Display.h"

#include <SDL.h>

#include <cstdio>

namespace OrvaneTest
{
namespace
{
// Has no destructor, so the window and context last until the process ends.
struct Harness
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool ok = false;

    Harness()
    {
        // A busy shared X server can refuse any of the steps for a moment: each try makes
        // them all again.
        ok = HasDisplay() && TryOnDisplay("SDL video", [] { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }) &&
             TryOnDisplay("GL context", [this] { return Make(); });
    }

    bool Make()
    {
        // A failed try may leave a window or a context behind; both are dropped before the next
        // one starts.
        if (context != nullptr)
            SDL_GL_DeleteContext(context);
        if (window != nullptr)
            SDL_DestroyWindow(window);
        // Window creation can fail before the context is assigned again. Without this reset, the
        // following try would delete the same context twice.
        context = nullptr;
        // SDL applies these attributes when it creates the window and context, so they must be set
        // first.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("gl tests", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window == nullptr)
            return false;
        context = SDL_GL_CreateContext(window);
        if (context == nullptr || SDL_GL_MakeCurrent(window, context) != 0)
            return false;
        // Makes GLEW load entry points even when the driver does not list their extension; it has
        // an effect only if set before glewInit.
        glewExperimental = GL_TRUE;
        const GLenum glew = glewInit();
        // 4 is GLEW's answer without GLX, where the entry points load all the same.
        if ((glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY) || glGenFramebuffers == nullptr)
        {
            // TryOnDisplay prints SDL_GetError after a failed try, so GLEW's message is passed on
            // through SDL's error text.
            SDL_SetError("GLEW: %s", reinterpret_cast<const char*>(glewGetErrorString(glew)));
            return false;
        }
        return true;
    }
};

// Returns 0 when compilation fails, after printing the driver's log and deleting the shader.
// BuildProgram relies on that 0 to stop before linking.
GLuint Compile(GLenum stage, const std::string& source)
{
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE)
    {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        std::fprintf(stderr, "test shader: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}

bool MakeGlCurrent()
{
    // Built on the first call only. If that fails, every later call returns false without trying
    // again. A working context is made current on each call, in case another one took its place.
    static Harness harness;
    return harness.ok && SDL_GL_MakeCurrent(harness.window, harness.context) == 0;
}

// The two targets differ for a cube map: it is bound as GL_TEXTURE_CUBE_MAP, but its sizes are
// asked of one face, such as GL_TEXTURE_CUBE_MAP_POSITIVE_X.
LevelInfo ReadLevel(GLenum bindTarget, GLuint texture, GLenum levelTarget, int level)
{
    LevelInfo info;
    glBindTexture(bindTarget, texture);
    glGetTexLevelParameteriv(levelTarget, level, GL_TEXTURE_WIDTH, &info.width);
    glGetTexLevelParameteriv(levelTarget, level, GL_TEXTURE_HEIGHT, &info.height);
    glGetTexLevelParameteriv(levelTarget, level, GL_TEXTURE_INTERNAL_FORMAT, &info.internalFormat);
    GLint compressed = 0;
    glGetTexLevelParameteriv(levelTarget, level, GL_TEXTURE_COMPRESSED, &compressed);
    info.compressed = compressed != 0;
    // The compressed size may be queried only for a compressed level; on any other it is a GL
    // error.
    if (info.compressed)
        glGetTexLevelParameteriv(levelTarget, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &info.compressedBytes);
    glBindTexture(bindTarget, 0);
    return info;
}

int CountLevels(GLenum bindTarget, GLuint texture, GLenum levelTarget)
{
    int levels = 0;
    // A level that was never specified reports width 0, which ends the count. A full chain from
    // 64x64 has widths 64, 32, 16, 8, 4, 2 and 1, so the result is 7. The limit of 20 bounds the
    // loop.
    while (levels < 20 && ReadLevel(bindTarget, texture, levelTarget, levels).width > 0)
        ++levels;
    return levels;
}

int TextureParameter(GLenum target, GLuint texture, GLenum parameter)
{
    GLint value = 0;
    glBindTexture(target, texture);
    glGetTexParameteriv(target, parameter, &value);
    glBindTexture(target, 0);
    return value;
}

std::vector<unsigned char> ReadPixels(GLenum bindTarget, GLuint texture, GLenum levelTarget, int level)
{
    const LevelInfo info = ReadLevel(bindTarget, texture, levelTarget, level);
    // Four bytes per texel whatever the internal format, since the read below asks for RGBA bytes:
    // a 64x32 level needs 8192. A level that does not exist has size 0 and returns an empty vector
    // without being read.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(info.width) * info.height * 4);
    if (pixels.empty())
        return pixels;
    glBindTexture(bindTarget, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(levelTarget, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(bindTarget, 0);
    return pixels;
}

// Draws a single point into a 1x1 framebuffer and reads that pixel back, so the result goes
// through the texture's own filter and wrap settings, unlike ReadPixels, which copies stored
// texels.
std::array<unsigned char, 4> SampleTexture(GLuint texture, float u, float v)
{
    // Built once and reused. The vertex shader takes no attributes and puts its one vertex at the
    // centre of clip space, which is the centre of the single pixel.
    static const GLuint program = BuildProgram(
        "#version 400 core\n"
        "uniform vec2 uv; out vec2 coord;\n"
        "void main() { coord = uv; gl_Position = vec4(0.0, 0.0, 0.0, 1.0); gl_PointSize = 1.0; }\n",
        "#version 400 core\n"
        "uniform sampler2D image; in vec2 coord; out vec4 colour;\n"
        "void main() { colour = texture(image, coord); }\n");
    GLuint target = 0;
    GLuint framebuffer = 0;
    GLuint vao = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, 1, 1);
    // Blending or a depth test could change or reject the sampled colour. These switches, the
    // viewport and the clear colour are not restored, so a caller that draws afterwards must set
    // its own.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // Magenta marks a draw that wrote nothing: the result is then 255, 0, 255, 255.
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "uv"), u, v);
    // The sampler reads unit 0, so the texture has to be bound with that unit active.
    glUniform1i(glGetUniformLocation(program, "image"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glDrawArrays(GL_POINTS, 0, 1);
    std::array<unsigned char, 4> pixel{};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    glBindVertexArray(0);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteVertexArrays(1, &vao);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    return pixel;
}

GLuint BuildProgram(const std::string& vertex, const std::string& fragment)
{
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    if (vs == 0 || fs == 0)
        return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here; the driver frees them once the program
    // no longer holds them.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        std::fprintf(stderr, "test program: %s\n", log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

std::vector<float> UniformFloats(GLuint program, const char* name, int count)
{
    // The driver writes as many floats as the uniform's type has, whatever count says, so there is
    // room for a 4x4 matrix, the 16 floats of a mat4. The result is then cut to count, for example
    // 3 for a vec3.
    std::vector<float> values(16, 0.0f);
    glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
    values.resize(count);
    return values;
}

int UniformInt(GLuint program, const char* name)
{
    // An unknown name has location -1, for which the query writes nothing, so 0 can also mean that
    // the uniform does not exist.
    GLint value = 0;
    glGetUniformiv(program, glGetUniformLocation(program, name), &value);
    return value;
}
}
