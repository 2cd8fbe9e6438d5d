/*
 * Builds a model from an imported scene file or from the engine's own file, chosen in Load by
 * build kind and extension. Import walks the node tree, turning nodes into nested bones and their
 * meshes into pending Mesh objects, reads the first animation and its clip list, and last hands
 * the meshes to the resource manager. After that the model holds mesh names, and GetMesh turns
 * them into pointers on first use. Import adds to the mesh names without clearing them, so a model
 * that is imported again needs Clear first.
 */
#include "System/Graphics/Model.h"

#include "Core/BuildKind.h"
#include "Core/FileBytes.h"
#include "Core/FileDialog.h"
#include "Platform/PlatformPath.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Texture.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <iostream>
#include <sstream>

namespace OrvaneEngine
{
namespace
{
// The part after the last backslash, else after the last slash.
std::string AfterSeparator(const std::string& path)
{
    return FileDialog::SplitFile(path).second;
}

// Skips leading blanks, which from_chars does not do itself, and accepts text after the digits:
// "30 " gives 30. No digits, a sign or a number too big for unsigned give false.
bool ParseUnsigned(const std::string& text, unsigned& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop != begin;
}
}

void Model::Clear()
{
    m_globalInverse = Mat4x4();
    m_animation = AnimationData();
    m_skeleton = Bone();
    m_channels.clear();
    m_meshNames.clear();
    m_meshes.clear();
    m_folder.clear();
    m_hasAnimations = false;
}

void Model::Load(const std::string& path)
{
    if (IsGameBuild())
    {
        LoadGameBuild(path);
        return;
    }
    const std::size_t dot = path.find_last_of('.');
    const std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    if (extension == "FBX" || extension == "fbx")
    {
        Import(path);
        return;
    }
    if (extension == "notfbx")
    {
        SetName(AfterSeparator(path));
        const bool read = ReadNotFBX(path);
        // Set a second time so that the name is the file's whatever the read left there. The ticks
        // come from m_animation, so the clips have to wait for a read that worked.
        SetName(AfterSeparator(path));
        if (read)
            ReadClipFile(path, m_animation.ticksPerSecond);
        return;
    }
    std::cout << "Model Loading Error... Extension Not SUpported" << std::endl;
}

void Model::LoadGameBuild(const std::string& path)
{
    // The game ships only the engine's own files: whatever the level names, the file of
    // the same base name beside it is read, under the name the level gave.
    // Split as the resource manager names resources, so the model is found under its name.
    const auto [folder, name] = FileDialog::SplitFile(path);
    // A level naming "Hero.fbx" gives the base "Hero", so "Hero.notfbx" and "Hero.txt" are opened
    // while the model stays "Hero.fbx". A name without a dot is used whole.
    const std::string base = name.substr(0, name.find_last_of('.'));
    SetName(name);
    // An empty model has no ticks to time clips by.
    if (ReadNotFBX(folder + base + ".notfbx"))
        ReadClipFile(folder + base + ".txt", m_animation.ticksPerSecond);
    SetName(name);
}

void Model::Import(const std::string& path)
{
    // The importer owns the scene and frees it on return, so whatever is kept must be copied out.
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(PlatformPath::ToNativePath(path), aiProcess_Triangulate | aiProcess_FlipUVs);
    if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || scene->mRootNode == nullptr)
    {
        std::cout << "ERROR::ASSIMP::" << importer.GetErrorString() << std::endl;
        return;
    }
    const aiNode* root = scene->mRootNode;
    const Mat4x4 rootTransform(root->mTransformation);
    // The root becomes the top bone, and its transform is what its children start from as their
    // ancestors.
    m_skeleton = Bone(root->mName.C_Str(), rootTransform, Mat4x4());
    const std::string fileName = FileDialog::SplitFile(path).second;
    Pending pending;
    for (unsigned i = 0; i < root->mNumChildren; ++i)
        RecursiveBoneAddition(scene, root->mChildren[i], m_skeleton.children, rootTransform, fileName, pending);

    if (scene->HasAnimations())
    {
        const aiAnimation* animation = scene->mAnimations[0];
        m_hasAnimations = true;
        m_animation.name = animation->mName.C_Str();
        m_animation.ticksPerSecond = animation->mTicksPerSecond;
        m_animation.duration = animation->mDuration;
        // Must follow the assignment of ticksPerSecond, which turns frame counts into seconds.
        ReadClipFile(path, m_animation.ticksPerSecond);
        for (unsigned c = 0; c < animation->mNumChannels; ++c)
        {
            const aiNodeAnim* source = animation->mChannels[c];
            AnimationChannel channel;
            channel.name = source->mNodeName.C_Str();
            for (unsigned k = 0; k < source->mNumPositionKeys; ++k)
            {
                const aiVectorKey& key = source->mPositionKeys[k];
                channel.positions.push_back({Vec3(key.mValue.x, key.mValue.y, key.mValue.z), 0, key.mTime});
            }
            for (unsigned k = 0; k < source->mNumScalingKeys; ++k)
            {
                const aiVectorKey& key = source->mScalingKeys[k];
                channel.scalings.push_back({Vec3(key.mValue.x, key.mValue.y, key.mValue.z), 0, key.mTime});
            }
            for (unsigned k = 0; k < source->mNumRotationKeys; ++k)
            {
                const aiQuatKey& key = source->mRotationKeys[k];
                channel.rotations.push_back({Quaternion(key.mValue.w, key.mValue.x, key.mValue.y, key.mValue.z),
                                             key.mTime});
            }
            // std::move is only a cast, so the name is still intact as the key; the contents move
            // in the assignment. A second channel for the same node replaces the first.
            m_channels[channel.name] = std::move(channel);
        }
    }
    const auto [folder, name] = FileDialog::SplitFile(path);
    m_folder = folder;
    SetName(name);
    m_globalInverse = rootTransform.Inverse();
    HandOn(pending);
}

void Model::ReadClipFile(const std::string& path, double ticksPerSecond)
{
    const std::size_t dot = path.find_last_of('.');
    const std::string clipPath = path.substr(0, dot) + ".txt";
    std::string text;
    if (!ReadFileBytes(clipPath, text))
        return;
    std::istringstream lines(text);
    std::string line;
    for (unsigned number = 1; std::getline(lines, line); ++number)
    {
        // getline cuts at the line feed only; with Windows line endings the carriage return would
        // otherwise become part of the clip name.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The tests below run left to right, so the substrings are cut only once dash and space
        // are known to exist in that order. "0 - 30 Idle" fails as its first space precedes the
        // dash, and "0-30 " because no name follows the last space.
        const std::size_t dash = line.find('-');
        const std::size_t space = line.find(' ');
        const std::size_t lastSpace = line.find_last_of(' ');
        unsigned start = 0;
        unsigned end = 0;
        // A line that does not read, or ends before it starts, names no clip.
        if (dash == std::string::npos || space == std::string::npos || space < dash ||
            !ParseUnsigned(line.substr(0, dash), start) ||
            !ParseUnsigned(line.substr(dash + 1, space - dash), end) || end < start ||
            lastSpace + 1 == line.size())
        {
            if (!line.empty())
                std::cout << "Model Loading Error... " << clipPath << " line " << number
                          << " is not \"start-end name\"; skipped" << std::endl;
            continue;
        }
        // For "31-91 Walk" the dash is at 2 and the space at 5, giving start 31, end 91 and 60
        // frames: 2 seconds at 30 ticks per second. The name is the last word alone, so "0-30 Run
        // Fast" is stored as "Fast".
        const std::string name = line.substr(lastSpace + 1);
        const unsigned frames = end - start;
        m_animation.clips.emplace(name, AnimationData(name, start, frames, frames / ticksPerSecond, ticksPerSecond));
    }
}

void Model::RecursiveBoneAddition(const aiScene* scene, aiNode* node, std::vector<Bone>& siblings, Mat4x4 ancestors,
                                  const std::string& fileName, Pending& pending)
{
    const Mat4x4 local(node->mTransformation);
    const std::string name = node->mName.C_Str();
    siblings.emplace_back(name, local, ancestors);
    // A node with UBX in its name still gets a bone and its children are still walked, but its own
    // meshes are left out.
    if (name.find("UBX") == std::string::npos)
        for (unsigned i = 0; i < node->mNumMeshes; ++i)
        {
            aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
            m_meshNames.push_back(name);
            aiString materialName;
            // An index outside the material list leaves the name empty, and processMesh then
            // settles on "default".
            if (mesh->mMaterialIndex < scene->mNumMaterials)
                scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_NAME, materialName);
            processMesh(name, mesh, ancestors, materialName.C_Str(), fileName, pending);
        }
    // ancestors covers the nodes above this one; multiplying by local on the right adds this node
    // for its children.
    const Mat4x4 childAncestors = ancestors * local;
    // The bone appended above: its children vector is where the subtree goes.
    const std::size_t self = siblings.size() - 1;
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        RecursiveBoneAddition(scene, node->mChildren[i], siblings[self].children, childAncestors, fileName, pending);
}

void Model::processMesh(const std::string& name, aiMesh* mesh, Mat4x4 transform, const std::string& materialName,
                        const std::string& fileName, Pending& pending)
{
    std::vector<Vertex> vertices(mesh->mNumVertices);
    for (unsigned i = 0; i < mesh->mNumVertices; ++i)
    {
        Vertex& v = vertices[i];
        v.position = Vec3(mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z);
        if (mesh->HasNormals())
            v.normal = Vec3(mesh->mNormals[i].x, mesh->mNormals[i].y, mesh->mNormals[i].z);
        if (mesh->mTextureCoords[0] != nullptr)
            v.texCoords = Vec2(mesh->mTextureCoords[0][i].x, mesh->mTextureCoords[0][i].y);
    }
    const AABB bounds = Mesh::BoundsOf(vertices);

    std::vector<unsigned> indices;
    std::vector<unsigned> faceOrder;
    indices.reserve(std::size_t(mesh->mNumFaces) * 3);
    const bool collision = Mesh::KeepsCollision(name);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f)
    {
        const aiFace& face = mesh->mFaces[f];
        // Points and lines that triangulation leaves are no faces to draw.
        if (face.mNumIndices != 3)
            continue;
        // Reversed to flip the winding: face 4, 5, 6 is stored as 6, 5, 4. The collision copy
        // keeps the order of the file.
        indices.push_back(face.mIndices[2]);
        indices.push_back(face.mIndices[1]);
        indices.push_back(face.mIndices[0]);
        if (collision)
            faceOrder.insert(faceOrder.end(), face.mIndices, face.mIndices + 3);
    }

    std::vector<BoneInfo> boneInfos;
    std::map<std::string, unsigned> boneMap;
    std::vector<VertexBoneData> boneData(mesh->mNumVertices);
    for (unsigned b = 0; b < mesh->mNumBones; ++b)
    {
        const aiBone* bone = mesh->mBones[b];
        // A bone's index is its order of first appearance: the first gets 0, the next new name 1.
        // emplace leaves a known name alone, so a repeat shares the earlier slot and overwrites
        // its offset.
        const auto [entry, added] = boneMap.emplace(bone->mName.C_Str(), static_cast<unsigned>(boneInfos.size()));
        if (added)
            boneInfos.emplace_back();
        boneInfos[entry->second].offset = Mat4x4(bone->mOffsetMatrix);
        for (unsigned w = 0; w < bone->mNumWeights; ++w)
        {
            const aiVertexWeight& weight = bone->mWeights[w];
            if (weight.mVertexId < boneData.size())
                boneData[weight.mVertexId].Add(entry->second, weight.mWeight);
        }
    }

    std::vector<PhysicalTriangleMesh> records;
    if (collision)
        records = Mesh::MakeTriangleRecords(vertices, faceOrder);
    // vertices is moved away here, which is why bounds and records are worked out before.
    Mesh built(*this, name, std::move(vertices), std::move(indices), std::move(boneData), std::move(boneInfos),
               std::move(records), std::move(boneMap), transform, bounds);
    const std::size_t underscore = materialName.find('_');
    // The part before the first underscore names the material: "Brick_Wall_2" gives "Brick".
    built.SetMaterialName(underscore == std::string::npos ? "default" : materialName.substr(0, underscore));
    built.SetModelName(fileName);
    pending.push_back(std::move(built));
}

std::vector<TextureData> Model::loadMaterialTextures(ResourceManager* manager, aiMaterial* material, int type,
                                                     std::string typeName)
{
    std::vector<TextureData> textures;
    const aiTextureType kind = static_cast<aiTextureType>(type);
    for (unsigned i = 0; i < material->GetTextureCount(kind); ++i)
    {
        aiString path;
        material->GetTexture(kind, i, &path);
        const std::string full = path.C_Str();
        const std::size_t slash = full.find_last_of('\\');
        const std::string file = slash == std::string::npos ? full : full.substr(slash + 1);
        if (manager != nullptr)
            manager->LoadAsync<Texture>(m_folder + file);
        textures.push_back({typeName, file});
    }
    return textures;
}

void Model::HandOn(Pending& pending)
{
    if (m_resourceManager != nullptr)
        for (Mesh& mesh : pending)
        {
            // Copied first, because the move on the next line may empty the mesh's own string.
            const std::string name = mesh.GetName();
            m_resourceManager->AddLoadedResource<Mesh>(name, std::move(mesh));
        }
    pending.clear();
}

const std::vector<Mesh*>& Model::GetMesh()
{
    // Looked up once and kept, in the order of m_meshNames, until Clear empties the list. The
    // pointers belong to the manager.
    if (m_meshes.empty() && m_resourceManager != nullptr)
        for (const std::string& name : m_meshNames)
            m_meshes.push_back(m_resourceManager->GetResource<Mesh>(name));
    return m_meshes;
}

const Mesh* Model::GetMeshByName(const std::string& name) const
{
    // Searches the whole manager, so a mesh of another model can be found as well.
    return m_resourceManager ? m_resourceManager->GetResource<Mesh>(name) : nullptr;
}
}
