#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Model, image, DDS, sound and font files made at test time.
namespace OrvaneTest
{
using Rgba = std::array<unsigned char, 4>;

void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& path);

// A PNG of one colour (or the given pixels, rows from the top).
void WritePng(const std::filesystem::path& path, int width, int height, const std::vector<unsigned char>& rgba);
void WriteSolidPng(const std::filesystem::path& path, int width, int height, Rgba colour);

// DXT blocks of one colour for `levels` levels from width x height down ("DXT1" or "DXT5").
std::vector<unsigned char> SolidDxt(const std::string& fourCC, int width, int height, int levels, Rgba colour);
// The bytes of a DDS file: magic, a header with the given fields, then the data.
std::string MakeDds(const std::string& fourCC, int width, int height, unsigned mipmaps, unsigned linearSize,
                    const std::vector<unsigned char>& data);
// Bytes of one compressed level.
std::size_t DxtLevelBytes(const std::string& fourCC, int width, int height);

// A scene for the FBX exporter: nodes in parent-before-child order (parent -1 for the
// root's children), each with an optional mesh.
struct FbxBone
{
    std::string name;
    std::vector<std::pair<unsigned, float>> weights; // (vertex, weight)
    std::array<float, 16> offset{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
struct FbxMesh
{
    std::string material = "Metal";
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<unsigned, 3>> faces;
    std::vector<FbxBone> bones;
};
struct FbxNode
{
    std::string name;
    int parent = -1;
    // Row by row; translation in the last column.
    std::array<float, 16> transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int mesh = -1;
};
struct FbxKey
{
    double time;
    std::array<float, 3> position;
    std::array<float, 4> rotation; // w, x, y, z
    std::array<float, 3> scaling;
};
struct FbxScene
{
    std::vector<FbxNode> nodes;
    std::vector<FbxMesh> meshes;
    std::string animation; // empty: no animation
    std::map<std::string, std::vector<FbxKey>> channels;
};
// Through assimp's ASCII FBX exporter; false when it refuses.
bool WriteFbx(const std::filesystem::path& path, const FbxScene& scene);
// A grid of quads in the XY plane, two triangles each.
FbxMesh GridMesh(int quadsX, int quadsY, const std::string& material);

// A material file without texture: white ambient, black specular, the given diffuse red
// (green and blue 1) and shine.
void WriteMaterial(const std::filesystem::path& path, float diffuseRed, float shine);

// A mono 16-bit WAV of a sine.
void WriteWav(const std::filesystem::path& path, int frames, int rate);

// A TrueType font of the fonts-dejavu-core package.
std::filesystem::path DejaVuSans();

// A small real file of the kind its ending names: ".png" (a 2 x 2 image), ".fbx" (one quad),
// ".wav", ".ttf" (a copy of DejaVuSans) or ".mat" (a material without texture); false for
// another ending or a file that could not be written.
bool WriteResourceFile(const std::filesystem::path& path);

// The game program reads the ".notfbx" of a model beside the path a level names: this
// writes it from the model at fbx (imported as the library does, on this thread's GL
// context) into the same folder. False when it could not be made.
bool WriteGameModel(const std::filesystem::path& fbx);
}
