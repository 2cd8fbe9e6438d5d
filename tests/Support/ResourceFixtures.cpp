#include "Support/ResourceFixtures.h"

#include "System/Graphics/Model.h"

#include "Support/ResourceHarness.h"
#include "Support/ScopedBuildKind.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace OrvaneTest
{
namespace
{
void PutU32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint16_t Rgb565(Rgba c)
{
    return static_cast<std::uint16_t>(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
}

aiMatrix4x4 ToAssimp(const std::array<float, 16>& m)
{
    return aiMatrix4x4(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14],
                       m[15]);
}
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WritePng(const std::filesystem::path& path, int width, int height, const std::vector<unsigned char>& rgba)
{
    std::filesystem::create_directories(path.parent_path());
    stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
}

void WriteSolidPng(const std::filesystem::path& path, int width, int height, Rgba colour)
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), colour.begin(), colour.end());
    WritePng(path, width, height, pixels);
}

std::size_t DxtLevelBytes(const std::string& fourCC, int width, int height)
{
    const std::size_t block = fourCC == "DXT1" ? 8 : 16;
    return std::size_t((std::max(width, 1) + 3) / 4) * ((std::max(height, 1) + 3) / 4) * block;
}

std::vector<unsigned char> SolidDxt(const std::string& fourCC, int width, int height, int levels, Rgba colour)
{
    // Both end points the colour, every index 0.
    const std::uint16_t c = Rgb565(colour);
    std::vector<unsigned char> colourBlock = {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8),
                                              static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8),
                                              0, 0, 0, 0};
    std::vector<unsigned char> block;
    if (fourCC == "DXT5")
        block = {colour[3], colour[3], 0, 0, 0, 0, 0, 0};
    block.insert(block.end(), colourBlock.begin(), colourBlock.end());
    std::vector<unsigned char> data;
    int w = width;
    int h = height;
    for (int level = 0; level < levels; ++level)
    {
        const std::size_t blocks = DxtLevelBytes(fourCC, w, h) / block.size();
        for (std::size_t i = 0; i < blocks; ++i)
            data.insert(data.end(), block.begin(), block.end());
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    return data;
}

std::string MakeDds(const std::string& fourCC, int width, int height, unsigned mipmaps, unsigned linearSize,
                    const std::vector<unsigned char>& data)
{
    std::string bytes(128, '\0');
    std::memcpy(bytes.data(), "DDS ", 4);
    PutU32(bytes, 4, 124);
    PutU32(bytes, 4 + 8, static_cast<std::uint32_t>(height));
    PutU32(bytes, 4 + 12, static_cast<std::uint32_t>(width));
    PutU32(bytes, 4 + 16, linearSize);
    PutU32(bytes, 4 + 24, mipmaps);
    PutU32(bytes, 4 + 72, 32);
    std::memcpy(bytes.data() + 4 + 80, fourCC.data(), std::min<std::size_t>(4, fourCC.size()));
    bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
    return bytes;
}

FbxMesh GridMesh(int quadsX, int quadsY, const std::string& material)
{
    FbxMesh mesh;
    mesh.material = material;
    for (int y = 0; y <= quadsY; ++y)
        for (int x = 0; x <= quadsX; ++x)
            mesh.positions.push_back({float(x), float(y), 0.0f});
    const auto at = [quadsX](int x, int y) { return static_cast<unsigned>(y * (quadsX + 1) + x); };
    for (int y = 0; y < quadsY; ++y)
        for (int x = 0; x < quadsX; ++x)
        {
            mesh.faces.push_back({at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            mesh.faces.push_back({at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    return mesh;
}

bool WriteFbx(const std::filesystem::path& path, const FbxScene& wanted)
{
    aiScene scene;
    scene.mRootNode = new aiNode("RootNode");
    std::vector<aiNode*> nodes;
    std::vector<std::vector<aiNode*>> children(wanted.nodes.size() + 1);
    for (const FbxNode& node : wanted.nodes)
    {
        aiNode* made = new aiNode(node.name);
        made->mTransformation = ToAssimp(node.transform);
        if (node.mesh >= 0)
        {
            made->mNumMeshes = 1;
            made->mMeshes = new unsigned[1]{static_cast<unsigned>(node.mesh)};
        }
        nodes.push_back(made);
    }
    for (std::size_t i = 0; i < wanted.nodes.size(); ++i)
        children[wanted.nodes[i].parent + 1].push_back(nodes[i]);
    const auto attach = [](aiNode* parent, const std::vector<aiNode*>& kids) {
        if (kids.empty())
            return;
        parent->mNumChildren = static_cast<unsigned>(kids.size());
        parent->mChildren = new aiNode*[kids.size()];
        for (std::size_t k = 0; k < kids.size(); ++k)
        {
            parent->mChildren[k] = kids[k];
            kids[k]->mParent = parent;
        }
    };
    attach(scene.mRootNode, children[0]);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        attach(nodes[i], children[i + 1]);

    scene.mNumMaterials = static_cast<unsigned>(std::max<std::size_t>(wanted.meshes.size(), 1));
    scene.mMaterials = new aiMaterial*[scene.mNumMaterials];
    for (unsigned m = 0; m < scene.mNumMaterials; ++m)
    {
        scene.mMaterials[m] = new aiMaterial();
        const aiString name(m < wanted.meshes.size() ? wanted.meshes[m].material : std::string("Metal"));
        scene.mMaterials[m]->AddProperty(&name, AI_MATKEY_NAME);
    }
    scene.mNumMeshes = static_cast<unsigned>(wanted.meshes.size());
    scene.mMeshes = wanted.meshes.empty() ? nullptr : new aiMesh*[wanted.meshes.size()];
    for (std::size_t m = 0; m < wanted.meshes.size(); ++m)
    {
        const FbxMesh& source = wanted.meshes[m];
        aiMesh* mesh = new aiMesh();
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        mesh->mMaterialIndex = static_cast<unsigned>(m);
        mesh->mNumVertices = static_cast<unsigned>(source.positions.size());
        mesh->mVertices = new aiVector3D[mesh->mNumVertices];
        mesh->mNormals = new aiVector3D[mesh->mNumVertices];
        mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
        mesh->mNumUVComponents[0] = 2;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
        {
            const auto& p = source.positions[v];
            mesh->mVertices[v] = aiVector3D(p[0], p[1], p[2]);
            mesh->mNormals[v] = aiVector3D(0, 0, 1);
            mesh->mTextureCoords[0][v] = aiVector3D(p[0] * 0.25f, p[1] * 0.5f, 0);
        }
        mesh->mNumFaces = static_cast<unsigned>(source.faces.size());
        mesh->mFaces = new aiFace[mesh->mNumFaces];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
        {
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f].mIndices = new unsigned[3]{source.faces[f][0], source.faces[f][1], source.faces[f][2]};
        }
        if (!source.bones.empty())
        {
            mesh->mNumBones = static_cast<unsigned>(source.bones.size());
            mesh->mBones = new aiBone*[mesh->mNumBones];
            for (unsigned b = 0; b < mesh->mNumBones; ++b)
            {
                const FbxBone& bone = source.bones[b];
                aiBone* made = new aiBone();
                made->mName = aiString(bone.name);
                made->mOffsetMatrix = ToAssimp(bone.offset);
                made->mNumWeights = static_cast<unsigned>(bone.weights.size());
                made->mWeights = new aiVertexWeight[made->mNumWeights];
                for (unsigned w = 0; w < made->mNumWeights; ++w)
                    made->mWeights[w] = aiVertexWeight(bone.weights[w].first, bone.weights[w].second);
                mesh->mBones[b] = made;
            }
        }
        scene.mMeshes[m] = mesh;
    }
    if (!wanted.animation.empty())
    {
        aiAnimation* animation = new aiAnimation();
        animation->mName = aiString(wanted.animation);
        // Key times in seconds: the importer keeps every key then.
        animation->mTicksPerSecond = 1;
        double duration = 0;
        animation->mNumChannels = static_cast<unsigned>(wanted.channels.size());
        animation->mChannels = new aiNodeAnim*[animation->mNumChannels];
        unsigned c = 0;
        for (const auto& [node, keys] : wanted.channels)
        {
            aiNodeAnim* channel = new aiNodeAnim();
            channel->mNodeName = aiString(node);
            channel->mNumPositionKeys = channel->mNumRotationKeys = channel->mNumScalingKeys =
                static_cast<unsigned>(keys.size());
            channel->mPositionKeys = new aiVectorKey[keys.size()];
            channel->mRotationKeys = new aiQuatKey[keys.size()];
            channel->mScalingKeys = new aiVectorKey[keys.size()];
            for (std::size_t k = 0; k < keys.size(); ++k)
            {
                const FbxKey& key = keys[k];
                channel->mPositionKeys[k] =
                    aiVectorKey(key.time, aiVector3D(key.position[0], key.position[1], key.position[2]));
                channel->mRotationKeys[k] = aiQuatKey(
                    key.time, aiQuaternion(key.rotation[0], key.rotation[1], key.rotation[2], key.rotation[3]));
                channel->mScalingKeys[k] =
                    aiVectorKey(key.time, aiVector3D(key.scaling[0], key.scaling[1], key.scaling[2]));
                duration = std::max(duration, key.time);
            }
            animation->mChannels[c++] = channel;
        }
        animation->mDuration = duration;
        scene.mNumAnimations = 1;
        scene.mAnimations = new aiAnimation*[1]{animation};
    }
    std::filesystem::create_directories(path.parent_path());
    Assimp::Exporter exporter;
    return exporter.Export(&scene, "fbxa", path.string()) == aiReturn_SUCCESS;
}

void WriteMaterial(const std::filesystem::path& path, float diffuseRed, float shine)
{
    WriteBytes(path, nlohmann::json{{"Ambient", {{"x", 1}, {"y", 1}, {"z", 1}}},
                                    {"Diffuse", {{"x", diffuseRed}, {"y", 1}, {"z", 1}}},
                                    {"Specular", {{"x", 0}, {"y", 0}, {"z", 0}}},
                                    {"Shine", shine},
                                    {"TexturePath", ""}}
                         .dump(4));
}

void WriteWav(const std::filesystem::path& path, int frames, int rate)
{
    std::filesystem::create_directories(path.parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<short> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<short>(8000 * std::sin(i * 0.05));
    sf_write_short(file, samples.data(), frames);
    sf_close(file);
}

std::filesystem::path DejaVuSans()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

bool WriteResourceFile(const std::filesystem::path& path)
{
    const std::string ending = path.extension().string();
    if (ending == ".png")
        WriteSolidPng(path, 2, 2, {200, 100, 50, 255});
    else if (ending == ".fbx")
    {
        FbxScene scene;
        scene.meshes.push_back(GridMesh(1, 1, "Metal"));
        scene.nodes.push_back({path.stem().string(), -1, {}, 0});
        return WriteFbx(path, scene);
    }
    else if (ending == ".wav")
        WriteWav(path, 480, 48000);
    else if (ending == ".ttf")
        WriteBytes(path, ReadBytes(DejaVuSans()));
    else if (ending == ".mat")
        WriteBytes(path, R"({"Ambient": {"x": 0.1, "y": 0.1, "z": 0.1}, "Diffuse": {"x": 0.5, "y": 0.5, "z": 0.5},)"
                         R"( "Specular": {"x": 1, "y": 1, "z": 1}, "Shine": 8, "TexturePath": ""})");
    else
        return false;
    return std::filesystem::exists(path);
}

bool WriteGameModel(const std::filesystem::path& fbx)
{
    ScopedBuildKind library(OrvaneEngine::BuildKind::SharedLibrary);
    ResourceHarness harness;
    OrvaneEngine::Model* model = harness.Load<OrvaneEngine::Model>(fbx.string());
    if (model == nullptr)
        return false;
    model->ExportAsNotFBX(fbx.parent_path().string() + "/");
    const bool written = std::filesystem::exists(fbx.parent_path() / (fbx.stem().string() + ".notfbx"));
    return written;
}
}
