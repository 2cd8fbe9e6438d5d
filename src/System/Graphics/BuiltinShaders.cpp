/*
 * Assembles the GLSL text of the built-in programs and hands it out from one constant table. Small
 * helpers put the version line, the skinning code and the shared falloff code around the bodies,
 * so programs that need the same piece get the same text. The strings are built during static
 * initialisation, in the order they stand here, and the table at the end is filled from them, so
 * each piece must stay above its users. The two functions at the bottom only read that table;
 * nothing here compiles a shader or touches the graphics context.
 */
#include "System/Graphics/BuiltinShaders.h"

namespace OrvaneEngine
{
namespace
{
// Puts the version line in front of a body. The body must not bring a version line of its own, as
// GLSL accepts only white space and comments before that directive.
std::string Core(const char* body)
{
    return std::string("\n    #version 400 core\n") + body;
}

// The effect, text and forward programs name no profile.
std::string NoProfile(const char* body)
{
    // Without a profile name, GLSL 4.00 falls back to the core profile, so these bodies follow the
    // same language rules as those from Core.
    return std::string("\n    #version 400\n") + body;
}

// Skinning: the weighted sum of four bone matrices, chosen over the identity by a selector.
std::string Skinning(int bones)
{
    // The array size is pasted into the text as a number, so it is fixed for each program and
    // every index in BoneIDs must be below it. Locations 3 and 4 follow the three of kMeshInputs.
    // BoneIDs is an integer input and has to be fed through an integer attribute pointer. The
    // weights are used as they come: they must add up to 1 or the vertex is scaled as well as
    // moved.
    return "layout (location = 3) in ivec4 BoneIDs;\n"
           "layout (location = 4) in vec4 Weights;\n"
           "uniform mat4 gBones[" +
           std::to_string(bones) +
           "];\n"
           "mat4 SelectedMatrix(bool skinned)\n"
           "{\n"
           "    if (!skinned)\n"
           "        return mat4(1.0);\n"
           "    return gBones[BoneIDs[0]] * Weights[0] + gBones[BoneIDs[1]] * Weights[1] +\n"
           "           gBones[BoneIDs[2]] * Weights[2] + gBones[BoneIDs[3]] * Weights[3];\n"
           "}\n";
}

// Takes locations 0 to 2 and leaves 3 and 4 to Skinning. It is a plain character pointer, so users
// wrap it in a std::string before they join anything to it.
const char* const kMeshInputs = R"(
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec3 aNormal;
layout (location = 2) in vec2 aTexCoords;
)";

// Drawn with the renderer's full-screen quad.
const std::string kFullScreenVertex = Core(R"(
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec2 aTexCoords;
out vec2 TexCoords;
void main()
{
    TexCoords = aTexCoords;
    gl_Position = vec4(aPos, 1.0);
}
)");

const std::string kPresentVertex = Core(R"(
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec2 aTexCoords;
uniform int flip;
out vec2 TexCoords;
void main()
{
    TexCoords = flip == 1 ? vec2(1.0 - aTexCoords.x, aTexCoords.y) : aTexCoords;
    gl_Position = vec4(aPos, 1.0);
}
)");

// Raises linear colour to 1 / gamma for display: with a gamma of 2.2, 0.5 becomes about 0.73.
// Gamma must not be 0. The image's alpha is dropped and 1 written instead.
const std::string kPresentFragment = Core(R"(
in vec2 TexCoords;
uniform sampler2D image;
uniform float gamma;
out vec4 FragColor;
void main()
{
    FragColor = vec4(pow(texture(image, TexCoords).rgb, vec3(1.0 / gamma)), 1.0);
}
)");

// The matrices apply from right to left: the vertex is skinned first, then placed by parentoffset
// and model, and only then taken into the light's clip space. The joined temporary string lives
// until the end of the whole expression, so Core can still copy from the pointer c_str() gives.
const std::string kShadowVertex = Core((std::string(R"(
layout (location = 0) in vec3 aPos;
uniform mat4 lightSpaceMatrix;
uniform mat4 model;
uniform mat4 parentoffset;
uniform int hasAnimation;
)") + Skinning(20) + R"(
void main()
{
    gl_Position = lightSpaceMatrix * model * parentoffset * SelectedMatrix(hasAnimation != 0) * vec4(aPos, 1.0);
}
)").c_str());

// Empty on purpose: with no colour output, the pass leaves only the depth that the rasteriser
// writes by itself.
const std::string kShadowFragment = Core(R"(
void main()
{
}
)");

// Builds a quad that faces the camera: info.x scales the corner, info.y turns it in degrees and
// info.z picks the texture. The corner is spread along the camera's right and up vectors, then
// rotated about their normal f. With right (1, 0, 0) and up (0, 1, 0), f is (0, 0, -1), and a
// corner at (1, 0, 0) turned by 90 degrees lands on (0, 1, 0). The index is passed flat so that
// interpolation can't shift it into a neighbouring range.
const std::string kParticleVertex = NoProfile(R"(
layout (location = 0) in vec3 vert;
layout (location = 1) in vec2 tex;
layout (location = 2) in vec4 color;
layout (location = 3) in vec3 pos;
layout (location = 4) in vec3 info;
uniform mat4 view;
uniform mat4 proj;
uniform vec3 cam_right;
uniform vec3 cam_up;
out vec2 TexCoord;
out vec4 Colour;
out vec3 WorldPos;
flat out float TextureIndex;
const float PI = 3.1415926535897932384626433832795;
void main()
{
    TextureIndex = info.z;
    float a = info.y / 180.0 * PI;
    vec3 f = normalize(cross(cam_up, cam_right));
    vec3 v = cam_right * vert.x * info.x + cam_up * vert.y * info.x;
    // R = I + sin(a) W + 2 sin^2(a / 2) W^2, with W v = v x f.
    vec3 wv = cross(v, f);
    float h = sin(a * 0.5);
    v = v + sin(a) * wv + 2.0 * h * h * cross(wv, f);
    WorldPos = pos + v;
    TexCoord = tex;
    Colour = color;
    gl_Position = proj * view * vec4(WorldPos, 1.0);
}
)");

// The ladder picks one of eight separate samplers, which can't be indexed like an array. An index
// of 2.0 reads tex2, anything below 1 reads tex0 and anything from 7 up reads tex7. Colour goes to
// output 0 and world position to output 1, the same pairing as in the trail, line, additive and
// light pass programs.
const std::string kParticleFragment = NoProfile(R"(
in vec2 TexCoord;
in vec4 Colour;
in vec3 WorldPos;
flat in float TextureIndex;
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform sampler2D tex3;
uniform sampler2D tex4;
uniform sampler2D tex5;
uniform sampler2D tex6;
uniform sampler2D tex7;
layout (location = 0) out vec4 colorOut;
layout (location = 1) out vec4 posOut;
void main()
{
    float t = TextureIndex;
    vec4 texel;
    if (t < 1.0)
        texel = texture(tex0, TexCoord);
    else if (t < 2.0)
        texel = texture(tex1, TexCoord);
    else if (t < 3.0)
        texel = texture(tex2, TexCoord);
    else if (t < 4.0)
        texel = texture(tex3, TexCoord);
    else if (t < 5.0)
        texel = texture(tex4, TexCoord);
    else if (t < 6.0)
        texel = texture(tex5, TexCoord);
    else if (t < 7.0)
        texel = texture(tex6, TexCoord);
    else
        texel = texture(tex7, TexCoord);
    colorOut = texel * Colour;
    posOut = vec4(WorldPos, 1.0);
}
)");

// The vertices are already in world space, so there is no model matrix. Colour sits at location 1
// and the texture coordinate at 2, the reverse of the particle program, so the two can't share a
// vertex layout.
const std::string kTrailVertex = NoProfile(R"(
layout (location = 0) in vec3 vert;
layout (location = 1) in vec4 color;
layout (location = 2) in vec2 uv;
uniform mat4 view;
uniform mat4 proj;
out vec4 Colour;
out vec2 TexCoord;
out vec3 WorldPos;
void main()
{
    Colour = color;
    TexCoord = uv;
    WorldPos = vert;
    gl_Position = proj * view * vec4(vert, 1.0);
}
)");

// The world position is written with a w of 1 beside the colour, so blending on output 1, if
// enabled, treats it as opaque.
const std::string kTrailFragment = NoProfile(R"(
in vec4 Colour;
in vec2 TexCoord;
in vec3 WorldPos;
uniform sampler2D tex;
layout (location = 0) out vec4 colorOut;
layout (location = 1) out vec4 posOut;
void main()
{
    colorOut = Colour * texture(tex, TexCoord);
    posOut = vec4(WorldPos, 1.0);
}
)");

// One vec4 carries both parts of a glyph corner: xy is the position in the text's own plane, where
// z is 0, and zw is the texture coordinate.
const std::string kTextVertex = NoProfile(R"(
layout (location = 0) in vec4 vertex;
uniform mat4 model;
uniform mat4 proj;
uniform mat4 view;
out vec2 TexCoords;
void main()
{
    TexCoords = vertex.zw;
    gl_Position = proj * view * model * vec4(vertex.xy, 0.0, 1.0);
}
)");

// The red channel is the glyph's coverage and becomes alpha. With outline set, the soft edge from
// 0.01 to 0.9 turns opaque and nearly black whatever the text colour: coverage up to 0.5 gives 0
// and 0.9 gives about 0.18. Coverage outside that band takes the usual path and is tinted.
const std::string kTextFragment = NoProfile(R"(
in vec2 TexCoords;
uniform bool outline;
uniform vec4 color;
uniform sampler2D tex;
out vec4 colourOut;
void main()
{
    vec4 c = vec4(1.0, 1.0, 1.0, texture(tex, TexCoords).r);
    if (outline && c.a >= 0.01 && c.a <= 0.9)
        colourOut = vec4(vec3(smoothstep(0.5, 2.0, c.a)), 1.0);
    else
        colourOut = c * color;
}
)");

// Positions are taken as world space; there is no model matrix, so any placement must be applied
// to the vertices beforehand.
const std::string kPrimitiveVertex = Core(R"(
layout (location = 0) in vec3 pos;
uniform mat4 projection;
uniform mat4 view;
void main()
{
    gl_Position = projection * view * vec4(pos, 1.0);
}
)");

const std::string kPrimitiveFragment = Core(R"(
uniform vec3 colour;
out vec4 FragColor;
void main()
{
    FragColor = vec4(colour, 1.0);
}
)");

// Blurs along one axis per draw, so a full blur takes two draws with horizontal switched between
// them. The centre weight plus twice the other four adds up to 1, which keeps the overall
// brightness. blurAmount stretches the gap between taps: on an image 100 texels wide with an
// amount of 2, the outermost tap lies 8 texels away, at an offset of 0.08.
const std::string kBlurFragment = Core(R"(
in vec2 TexCoords;
uniform sampler2D image;
uniform float blurAmount;
uniform bool horizontal;
uniform float weight[5] = float[](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);
out vec4 FragColor;
void main()
{
    vec2 o = 1.0 / vec2(textureSize(image, 0));
    vec4 result = texture(image, TexCoords) * weight[0];
    for (int i = 1; i < 5; ++i)
    {
        vec2 k = horizontal ? vec2(o.x * float(i) * blurAmount, 0.0) : vec2(0.0, o.y * float(i) * blurAmount);
        result += (texture(image, TexCoords + k) + texture(image, TexCoords - k)) * weight[i];
    }
    FragColor = result;
}
)");

// The blurred light is added before the tone mapping, so the sum is compressed along with the
// scene instead of clipping. The curve maps 0 to 0 and approaches 1 for large input: a value of 1
// at exposure 1 gives about 0.63.
const std::string kBloomFragment = Core(R"(
in vec2 TexCoords;
uniform sampler2D scene;
uniform sampler2D bloomBlur;
uniform bool bloom;
uniform float exposure;
out vec4 FragColor;
void main()
{
    vec3 hdr = texture(scene, TexCoords).rgb;
    if (bloom)
        hdr += texture(bloomBlur, TexCoords).rgb;
    FragColor = vec4(vec3(1.0) - exp(-hdr * exposure), 1.0);
}
)");

// The sum is not clamped here, so values above 1 survive if the target's format can hold them.
// Position can't be added in a meaningful way, so it is copied from the one pos texture.
const std::string kAdditiveFragment = Core(R"(
in vec2 TexCoords;
uniform sampler2D scene0;
uniform sampler2D scene1;
uniform sampler2D pos;
layout (location = 0) out vec4 FragColor;
layout (location = 1) out vec4 posBuffer;
void main()
{
    FragColor = vec4(texture(scene0, TexCoords).rgb + texture(scene1, TexCoords).rgb, 1.0);
    posBuffer = vec4(texture(pos, TexCoords).rgb, 1.0);
}
)");

// The cube's own vertex position doubles as the lookup direction, so the cube must be centred on
// its origin. Copying w into z makes the depth exactly 1 with the usual depth range, so over a
// buffer cleared to 1 the depth test has to accept equal values, or the sky vanishes.
const std::string kSkyVertex = Core(R"(
layout (location = 0) in vec3 aPos;
uniform mat4 projection;
uniform mat4 view;
out vec3 Direction;
void main()
{
    Direction = aPos;
    vec4 p = projection * view * vec4(aPos, 1.0);
    // At the far plane after the division.
    gl_Position = p.xyww;
}
)");

// A weight of 0 shows skybox alone, 1 shows skybox2 alone, and 0.25 takes a quarter from the
// second. The tint multiplies the blended colour and leaves alpha as it is.
const std::string kSkyFragment = Core(R"(
in vec3 Direction;
uniform samplerCube skybox;
uniform samplerCube skybox2;
uniform float weight;
uniform vec3 tint;
layout (location = 0) out vec4 FragColor;
void main()
{
    FragColor = mix(texture(skybox, Direction), texture(skybox2, Direction), weight) * vec4(tint, 1.0);
}
)");

// Keeps the image's alpha, unlike the present program, and applies no gamma.
const std::string kCopyFragment = Core(R"(
in vec2 TexCoords;
uniform sampler2D image;
out vec4 FragColor;
void main()
{
    FragColor = texture(image, TexCoords);
}
)");

// Translation and scale are in halves of the viewport: on a viewport 1280 wide, a translation.x of
// 1 moves the quad by 640. The scale goes in before the rotation; the other way round, a rotated
// element would be sheared whenever its two scales differ. The texture is read mirrored in x.
const std::string kUIVertex = Core(R"(
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec2 aTexCoords;
uniform mat4 proj;
uniform vec2 viewportSize;
uniform vec3 translation;
uniform vec3 scale;
uniform mat3 rotation;
out vec2 TexCoords;
void main()
{
    vec3 t = vec3(translation.x / 2.0 * viewportSize.x, translation.y / 2.0 * viewportSize.y, translation.z);
    mat3 s = mat3(scale.x / 2.0 * viewportSize.x, 0.0, 0.0,
                  0.0, scale.y / 2.0 * viewportSize.y, 0.0,
                  0.0, 0.0, 1.0);
    gl_Position = proj * vec4(t + rotation * s * aPos, 1.0);
    TexCoords = vec2(1.0 - aTexCoords.x, aTexCoords.y);
}
)");

// With alphaCut, a texel above alphaVal becomes fully opaque before the tint, and the rest become
// all zeros. The test is strict: at an alphaVal of 0.5, a texel alpha of exactly 0.5 is cut. Cut
// pixels are written, not discarded, so they still write depth if depth writes are on. The global
// alpha scales the tint's alpha in both cases.
const std::string kUIFragment = Core(R"(
in vec2 TexCoords;
uniform vec4 tint;
uniform bool alphaCut;
uniform float alphaVal;
uniform float alpha;
uniform sampler2D image;
out vec4 FragColor;
void main()
{
    vec4 colour = vec4(tint.rgb, tint.a * alpha);
    vec4 s = texture(image, TexCoords);
    if (alphaCut)
        FragColor = s.a > alphaVal ? vec4(s.rgb, 1.0) * colour : vec4(0.0);
    else
        FragColor = s * colour;
}
)");

// Widens a line into a ribbon that turns towards the point view_vec. Each vertex moves sideways,
// at right angles to both the line and the view, by the signed distance in vert.w, so the two
// sides of the ribbon need opposite signs. The length of line_vec doesn't matter, but it must not
// be parallel to the view, since the cross product is then zero and has no direction.
const std::string kLineVertex = NoProfile(R"(
layout (location = 0) in vec4 vert;
layout (location = 1) in vec2 tex;
uniform mat4 view;
uniform mat4 proj;
uniform vec3 view_vec;
uniform vec3 line_vec;
out vec2 TexCoord;
out vec3 WorldPos;
void main()
{
    vec3 w = normalize(cross(view_vec - vert.xyz, line_vec)) * vert.w;
    WorldPos = vert.xyz + w;
    TexCoord = tex;
    gl_Position = proj * view * vec4(WorldPos, 1.0);
}
)");

// The tint covers the whole line, where the trail program has a colour for each vertex.
const std::string kLineFragment = NoProfile(R"(
in vec2 TexCoord;
in vec3 WorldPos;
uniform sampler2D tex;
uniform vec4 tint;
layout (location = 0) out vec4 colorOut;
layout (location = 1) out vec4 posOut;
void main()
{
    colorOut = texture(tex, TexCoord) * tint;
    posOut = vec4(WorldPos, 1.0);
}
)");

// The matrices are the same for every vertex, so they are passed flat and need no interpolation.
// The clip position goes on undivided: the fragment stage divides by w itself, because a position
// divided here and then interpolated in perspective would be wrong inside the triangle.
const std::string kDecalVertex = Core(R"(
layout (location = 0) in vec3 aPos;
uniform mat4 projection;
uniform mat4 view;
uniform mat4 model;
out vec4 clipPosition;
out vec4 viewPosition;
flat out mat4 invmvp;
flat out mat4 invView;
flat out mat4 invProj;
flat out mat4 invModel;
void main()
{
    mat4 mvp = projection * view * model;
    clipPosition = mvp * vec4(aPos, 1.0);
    viewPosition = view * model * vec4(aPos, 1.0);
    invmvp = inverse(mvp);
    invView = inverse(view);
    invProj = inverse(projection);
    invModel = inverse(model);
    gl_Position = clipPosition;
}
)");

// Projects a texture onto whatever the depth buffer shows behind the box. The pixel's screen
// position and stored depth make a point in normalised device space, which invmvp takes back to
// the box's model space; points outside the box are discarded. The texture is laid along the box's
// y axis: x and z from -BOUND to BOUND become 0 to 1, so the centre reads 0.5. The lookup u spans
// the viewport, so the depth and mask textures must cover the same view. A mask of 0 leaves colour
// and alpha at 0.
const std::string kDecalFragment = Core(R"(
in vec4 clipPosition;
in vec4 viewPosition;
flat in mat4 invmvp;
uniform sampler2D maskBuffer;
uniform sampler2D depthBuffer;
uniform sampler2D tex;
uniform bool alphaCut;
uniform vec4 tint;
uniform float alphaVal;
uniform vec2 resolution;
out vec4 FragColour;
// The half extent of the box model that carries a decal, in model units.
const float BOUND = 19.685;
void main()
{
    vec2 u = clipPosition.xy / clipPosition.w * 0.5 + 0.5;
    float z = texture(depthBuffer, u).r * 2.0 - 1.0;
    float m = texture(maskBuffer, u).r;
    vec4 o = invmvp * vec4(u * 2.0 - 1.0, z, 1.0);
    o /= o.w;
    if (abs(o.x) >= BOUND || abs(o.y) >= BOUND || abs(o.z) >= BOUND)
        discard;
    vec2 t = (o.xz / BOUND + 1.0) * 0.5;
    vec4 s = texture(tex, t);
    if (alphaCut)
        FragColour = s.a > alphaVal ? vec4(s.rgb, 1.0) * tint * m : vec4(0.0);
    else
        FragColour = s * tint * m;
}
)");

// The sampler is called "texture", which hides the function of that name.
const std::string kOutlineFragment = Core(R"(
in vec2 TexCoords;
uniform sampler2D texture;
uniform float width;
uniform float height;
out vec4 FragColour;
vec4 Tap(float i, float j)
{
    return textureLod(texture, clamp(TexCoords + vec2(i / width, j / height), 0.0, 1.0), 0.0);
}
void main()
{
    vec4 horizontal = Tap(1.0, -1.0) + 2.0 * Tap(1.0, 0.0) + Tap(1.0, 1.0) -
                      (Tap(-1.0, -1.0) + 2.0 * Tap(-1.0, 0.0) + Tap(-1.0, 1.0));
    vec4 vertical = Tap(-1.0, -1.0) + 2.0 * Tap(0.0, -1.0) + Tap(1.0, -1.0) -
                    (Tap(-1.0, 1.0) + 2.0 * Tap(0.0, 1.0) + Tap(1.0, 1.0));
    vec4 edge = sqrt(horizontal * horizontal + vertical * vertical);
    float g = smoothstep(0.0, 1.0, edge.a) * 10.0;
    vec4 centre = Tap(0.0, 0.0);
    FragColour = vec4(centre.rgb, 1.0) * centre.a * g;
}
)");

// The forward programs' vertex stage; the texture variant also passes the coordinate on.
std::string ForwardVertex(bool texCoords)
{
    // Both optional lines hang on the same flag, so the output is declared exactly when it is
    // written. The normal goes through the inverse transpose, which keeps it at right angles to
    // the surface under uneven scale: doubling x halves the normal's x. It arrives without unit
    // length, so the fragment stages normalise it. The matrix must be invertible.
    return NoProfile((std::string(kMeshInputs) + R"(
uniform int hasAnimation;
uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform mat4 parentoffset;
)" + Skinning(10) + R"(
out vec3 Position;
out vec3 Normal;
)" + (texCoords ? "out vec2 TexCoords;\n" : "") +
                      R"(
void main()
{
    mat4 m = model * parentoffset * SelectedMatrix(hasAnimation != 0);
    Position = (m * vec4(aPos, 1.0)).xyz;
    Normal = transpose(inverse(mat3(m))) * aNormal;
)" + (texCoords ? "    TexCoords = aTexCoords;\n" : "") +
                      R"(
    gl_Position = projection * view * vec4(Position, 1.0);
}
)")
                         .c_str());
}

// The rim colour both forward programs give a surface seen at a grazing angle, with the
// alpha of that case; d is the cosine between the normal and the view direction.
const char* const kForwardFalloff = R"(
vec4 FalloffColour(float d)
{
    vec4 c = vec4(1.0);
    float t = clamp((d - material.falloffThreshold - 5.0) / (0.0 - 5.0), 0.0, 1.0);
    float f = t * t * (3.0 - 2.0 * t);
    c = c + vec4(c.rgb * (1.0 + f) + material.falloffColour * (1.0 + f), 0.0);
    if (c.x >= 1.0)
        c /= c.x;
    if (c.y >= 1.0)
        c /= c.y;
    if (c.z >= 1.0)
        c /= c.z;
    return c;
}
float FalloffAlpha(float d)
{
    return material.alpha == 1.0 ? 1.0 : smoothstep(material.alpha, 1.0, 1.0 - d);
}
)";

// Leaves out TexCoords, which the fragment stage below doesn't declare as an input.
const std::string kDefaultShadingVertex = ForwardVertex(false);

const std::string kDefaultShadingFragment = NoProfile((std::string(R"(
in vec3 Position;
in vec3 Normal;
struct Material
{
    vec3 diffuse;
    vec3 specular;
    vec3 emissive;
    float shininess;
    float alpha;
    vec3 falloffColour;
    float falloffThreshold;
    bool applyFalloff;
};
uniform Material material;
uniform float gamma;
uniform vec3 viewPos;
out vec4 FragColour;
)") + kForwardFalloff + R"(
void main()
{
    vec3 colour = pow(material.diffuse, vec3(1.0 / gamma));
    if (!material.applyFalloff)
    {
        FragColour = vec4(colour, material.alpha);
        return;
    }
    float d = dot(normalize(Normal), normalize(viewPos - Position));
    if (d < material.falloffThreshold)
        colour = FalloffColour(d).rgb;
    FragColour = vec4(colour, FalloffAlpha(d));
}
)")
                                                           .c_str());

// Must be the variant with texture coordinates, as the fragment stage reads TexCoords.
const std::string kTextureShadingVertex = ForwardVertex(true);

// Here diffuse is a sampler, which GLSL allows inside a struct only when the struct is used as a
// uniform. Without falloff, material.alpha counts only if hasTransparency is set: a texel alpha of
// 0.8 and a material alpha of 0.5 give 0.4, otherwise 0.8. With falloff, the texel's alpha is not
// used at all.
const std::string kTextureShadingFragment = NoProfile((std::string(R"(
in vec3 Position;
in vec3 Normal;
in vec2 TexCoords;
struct Material
{
    sampler2D diffuse;
    vec3 specular;
    vec3 emissive;
    float shininess;
    float alpha;
    vec3 falloffColour;
    float falloffThreshold;
    bool applyFalloff;
};
uniform Material material;
uniform float gamma;
uniform vec3 viewPos;
uniform bool hasTransparency;
out vec4 FragColour;
)") + kForwardFalloff + R"(
void main()
{
    vec4 s = texture(material.diffuse, TexCoords);
    vec3 colour = pow(s.rgb, vec3(1.0 / gamma));
    if (!material.applyFalloff)
    {
        FragColour = vec4(colour, hasTransparency ? s.a * material.alpha : s.a);
        return;
    }
    float d = dot(normalize(Normal), normalize(viewPos - Position));
    if (d < material.falloffThreshold)
        colour = FalloffColour(d).rgb;
    FragColour = vec4(colour, FalloffAlpha(d));
}
)")
                                                           .c_str());

// FragPos stays in world space for the lighting. There is no view matrix in this stage, so the
// projection uniform has to hold the whole way from world to clip space. Bit 4 of flags turns
// skinning on; the fragment stage reads bits 1 and 2 of the same uniform.
const std::string kGeomPassVertex = Core((std::string(kMeshInputs) + R"(
uniform int flags;
uniform mat4 model;
uniform mat4 parentoffset;
uniform mat4 projection;
)" + Skinning(10) + R"(
out vec3 FragPos;
out vec2 TexCoords;
out vec3 Normal;
void main()
{
    mat4 m = model * parentoffset * SelectedMatrix((flags & 4) != 0);
    FragPos = (m * vec4(aPos, 1.0)).xyz;
    TexCoords = aTexCoords;
    Normal = transpose(inverse(mat3(m))) * aNormal;
    gl_Position = projection * vec4(FragPos, 1.0);
}
)")
                                              .c_str());

// Stores surface data for later passes instead of lighting it. Bit 1 of flags goes to the red of
// outDecalMask and bit 2 fills the silhouette, so flags of 5 means decal mask set, skinned and no
// silhouette. Green and blue carry the falloff mark and its threshold, in the form the light pass
// reads from fallOffMask. Without a texture, alpha counts as 0, so alphaCut with any positive
// alphaCutVal discards the whole surface. Specular strength travels in the albedo's alpha.
const std::string kGeomPassFragment = Core(R"(
in vec3 FragPos;
in vec2 TexCoords;
in vec3 Normal;
struct Material
{
    vec3 emissive;
    vec3 falloffColour;
    sampler2D diffuse;
    float shininess;
    float falloffThreshold;
    bool applyFalloff;
    bool alphaCut;
    float alphaCutVal;
};
uniform Material material;
uniform mat4 viewMatrix;
uniform int hasTexture;
uniform int flags;
uniform vec3 outlineColour;
uniform vec3 notex_diffuse;
layout (location = 0) out vec3 gPosition;
layout (location = 1) out vec3 gNormal;
layout (location = 2) out vec4 gAlbedoSpec;
layout (location = 3) out vec3 gEmissive;
layout (location = 4) out vec3 outDecalMask;
layout (location = 5) out vec4 silhouetteMask;
layout (location = 6) out vec4 falloffBuffer;
void main()
{
    float alpha = 0.0;
    vec3 albedo = notex_diffuse;
    if (hasTexture == 1)
    {
        vec4 s = texture(material.diffuse, TexCoords);
        albedo = s.rgb;
        alpha = s.a;
    }
    if (material.alphaCut && material.alphaCutVal > alpha)
        discard;
    gPosition = FragPos;
    gNormal = normalize(Normal);
    gEmissive = material.emissive;
    vec3 mask = vec3(0.0);
    falloffBuffer = vec4(0.0);
    vec3 point = vec3(viewMatrix[0][3], viewMatrix[1][3], viewMatrix[2][3]);
    vec3 viewNormal = normalize((viewMatrix * vec4(gNormal, 0.0)).xyz);
    if (material.applyFalloff && dot(viewNormal, point) < material.falloffThreshold)
    {
        mask.g = 1.0;
        mask.b = material.falloffThreshold;
        falloffBuffer = vec4(material.falloffColour, 1.0);
    }
    gAlbedoSpec = vec4(albedo, material.shininess);
    mask.r = float(flags & 1);
    outDecalMask = mask;
    float s = (flags & 2) != 0 ? 1.0 : 0.0;
    silhouetteMask = vec4(outlineColour * s, s);
}
)");

const std::string kLightPassFragment = Core(R"(
in vec2 TexCoords;
struct DirectionalLight
{
    vec3 direction;
    vec3 ambient;
    vec3 diffuse;
    vec3 specular;
};
struct PointLight
{
    vec3 position;
    vec3 ambient;
    vec3 diffuse;
    vec3 specular;
    float scaleX;
    float constant;
    float linear;
    float quadratic;
    float intensity;
};
#define NUM_POINTLIGHTS 48
uniform DirectionalLight directionalLight[4];
uniform PointLight pointLights[NUM_POINTLIGHTS];
uniform int numDirectionalLights;
uniform int numPointLights;
uniform float gamma;
uniform vec3 viewPos;
uniform mat4 view;
uniform mat4 lightSpaceMatrix[3];
uniform float gCascadeEndClipSpace[3];
uniform sampler2D gPosition;
uniform sampler2D gNormal;
uniform sampler2D gAlbedoSpec;
uniform sampler2D gEmissive;
uniform sampler2D depthBuffer;
uniform sampler2D shadow_map[3];
uniform sampler2D fallOffMask;
uniform sampler2D silMask;
uniform sampler2D falloffBuffer;
layout (location = 0) out vec4 FragColour;
layout (location = 1) out vec4 posBuffer;

float ShadowValue(sampler2D map, vec4 lightSpace, vec3 N, vec3 L)
{
    vec3 p = lightSpace.xyz / lightSpace.w * 0.5 + 0.5;
    if (p.z > 1.0)
        return 0.0;
    float bias = max(0.05 * (1.0 - dot(N, L)), 0.005);
    vec2 texel = 1.0 / vec2(textureSize(map, 0));
    float count = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            if (texture(map, p.xy + vec2(x, y) * texel).r < p.z - bias)
                count += 1.0;
    return count / 9.0;
}

// The first cascade whose end lies beyond the view depth; none: no shadow. The maps are
// indexed by constants only.
float Shadow(vec3 P, vec3 N, vec3 L)
{
    float z = abs((view * vec4(P, 1.0)).z);
    if (z <= gCascadeEndClipSpace[0])
        return ShadowValue(shadow_map[0], lightSpaceMatrix[0] * vec4(P, 1.0), N, L);
    if (z <= gCascadeEndClipSpace[1])
        return ShadowValue(shadow_map[1], lightSpaceMatrix[1] * vec4(P, 1.0), N, L);
    if (z <= gCascadeEndClipSpace[2])
        return ShadowValue(shadow_map[2], lightSpaceMatrix[2] * vec4(P, 1.0), N, L);
    return 0.0;
}

void main()
{
    vec3 P = texture(gPosition, TexCoords).rgb;
    vec3 N = texture(gNormal, TexCoords).rgb;
    vec4 albedoSpec = texture(gAlbedoSpec, TexCoords);
    vec3 A = pow(albedoSpec.rgb, vec3(gamma));
    float S = albedoSpec.a;
    posBuffer = vec4(P, 1.0);
    vec3 V = normalize(viewPos - P);

    vec3 sum = vec3(0.0);
    for (int i = 0; i < numDirectionalLights && i < 4; ++i)
    {
        vec3 L = normalize(-directionalLight[i].direction);
        float d = max(dot(N, L), 0.0);
        float s = pow(max(dot(V, reflect(-L, N)), 0.0), 16.0);
        vec3 lit = directionalLight[i].ambient * A + directionalLight[i].diffuse * d * A +
                   directionalLight[i].specular * s * S;
        sum += lit * (1.0 - Shadow(P, N, L));
    }
    for (int i = 0; i < numPointLights && i < NUM_POINTLIGHTS; ++i)
    {
        vec3 D = pointLights[i].position - P;
        vec3 L = normalize(D);
        float d = max(dot(N, L), 0.0);
        float s = pow(max(dot(V, reflect(-L, N)), 0.0), 16.0);
        float attenuation = max(mix(1.0, 0.0, length(D) / pointLights[i].scaleX), 0.0);
        sum += (pointLights[i].diffuse * d * A + pointLights[i].specular * s * S) * attenuation *
               pointLights[i].intensity;
    }
    FragColour = vec4(sum + texture(gEmissive, TexCoords).rgb, 1.0);

    vec4 mask = texture(fallOffMask, TexCoords);
    if (mask.g >= 0.9)
    {
        float f = mix(5.0, 0.0, dot(N, V) / mask.b);
        FragColour = FragColour + vec4(FragColour.rgb * (1.0 + f) + texture(falloffBuffer, TexCoords).rgb * (1.0 + f), 1.0);
        if (FragColour.x >= 1.0)
            FragColour /= FragColour.x;
        if (FragColour.y >= 1.0)
            FragColour /= FragColour.y;
        if (FragColour.z >= 1.0)
            FragColour /= FragColour.z;
    }
    FragColour += vec4(texture(silMask, TexCoords).rgb, 0.0);
    gl_FragDepth = texture(depthBuffer, TexCoords).r;
}
)");

const std::string kFogFragment = Core(R"(
in vec2 TexCoords;
uniform bool rangedBased;
uniform int fogOperator;
uniform float fogDensity;
uniform vec4 fogColour;
uniform sampler2D world;
uniform sampler2D pos;
uniform mat4 viewMatrix;
out vec4 FragColor;
void main()
{
    vec4 colour = texture(world, TexCoords);
    vec4 v = viewMatrix * vec4(texture(pos, TexCoords).rgb, 1.0);
    float distance = rangedBased ? length(v) : abs(v.z);
    // Linear from 20 to 80 units, exponential, squared exponential; any other: no fog.
    float f = 1.0;
    if (fogOperator == 0)
        f = clamp((80.0 - distance) / (80.0 - 20.0), 0.0, 1.0);
    else if (fogOperator == 1)
        f = clamp(1.0 / exp(distance * fogDensity), 0.0, 1.0);
    else if (fogOperator == 2)
        f = clamp(1.0 / exp(pow(distance * fogDensity, 2.0)), 0.0, 1.0);
    FragColor = vec4(mix(fogColour.rgb, colour.rgb, f), colour.a);
}
)");

// Rows are found by position, so their order must match the enumerators of BuiltinProgram.
// Swapping two rows still compiles but hands out the wrong programs. The names play no part in the
// lookup here. Programs that cover the screen share kFullScreenVertex, so a change to it reaches
// all of them.
const std::array<BuiltinProgramSource, kBuiltinProgramCount> kSources = {{
    {"Present", kPresentVertex, kPresentFragment},
    {"Shadow", kShadowVertex, kShadowFragment},
    {"Particle", kParticleVertex, kParticleFragment},
    {"Trail", kTrailVertex, kTrailFragment},
    {"Text", kTextVertex, kTextFragment},
    {"Primitive", kPrimitiveVertex, kPrimitiveFragment},
    {"Blur", kFullScreenVertex, kBlurFragment},
    {"Bloom", kFullScreenVertex, kBloomFragment},
    {"Additive", kFullScreenVertex, kAdditiveFragment},
    {"Sky", kSkyVertex, kSkyFragment},
    {"Copy", kFullScreenVertex, kCopyFragment},
    {"UI", kUIVertex, kUIFragment},
    {"Line", kLineVertex, kLineFragment},
    {"Decal", kDecalVertex, kDecalFragment},
    {"Outline", kFullScreenVertex, kOutlineFragment},
    {"DefaultShading", kDefaultShadingVertex, kDefaultShadingFragment},
    {"TextureShading", kTextureShadingVertex, kTextureShadingFragment},
    {"GeomPass", kGeomPassVertex, kGeomPassFragment},
    {"LightPass", kFullScreenVertex, kLightPassFragment},
    {"Fog", kFullScreenVertex, kFogFragment},
}};
}

// The reference stays valid until static objects are destroyed at exit. Other static initialisers
// must not call this, since the order between source files is not fixed and the table may not be
// built yet.
const std::array<BuiltinProgramSource, kBuiltinProgramCount>& BuiltinProgramSources()
{
    return kSources;
}

// The index is not checked, so the value must be a real program below kBuiltinProgramCount.
const BuiltinProgramSource& GetBuiltinProgramSource(BuiltinProgram program)
{
    return kSources[static_cast<std::size_t>(program)];
}
}
