#pragma once

#include "Components/Mesh.h"
#include "System/Graphics/AnimationChannel.h"
#include "System/Graphics/AnimationData.h"
#include "System/Graphics/Bone.h"
#include "System/Graphics/MeshData.h"
#include "System/Graphics/Resource.h"
#include "System/Graphics/ShaderProgram.h"
#include "System/Math/Mat4x4.h"

#include <map>
#include <string>
#include <vector>

struct aiMaterial;
struct aiMesh;
struct aiNode;
struct aiScene;

namespace OrvaneEngine
{
class Material;

// A texture an imported material names.
struct TextureData
{
    std::string type;
    std::string file;
};

// One model file: its skeleton, the keys of its first animation with the named clips, and
// the names of its meshes, each of which becomes a Mesh resource of its own. FBX files
// come through the importer, ".notfbx" files are the engine's own; both load on a worker.
class Model : public Resource
{
public:
    Model() = default;
    // The path is not used: Load names the model.
    explicit Model(const std::string&) {}
    explicit Model(const char*) {}

    // By extension: "FBX"/"fbx" imports, "notfbx" reads the engine's format. The game
    // program reads the ".notfbx" beside any path.
    void Load(const std::string& path) override;
    void Unload() override {}

    // Any fault in the file: one line, the model empty, none of its meshes handed on.
    void LoadNotFBX(const std::string& path);
    // Writes folder + stem + ".notfbx" with every mesh, which must be loaded; refuses
    // (writing nothing) names the format could not read back.
    void ExportAsNotFBX(const std::string& folder) const;
    void SetResourceManagerPtr(ResourceManager* manager) { m_resourceManager = manager; }

    // Looked up once, by the first call; meshes not loaded by then stay null.
    const std::vector<Mesh*>& GetMesh();
    const Mesh* GetMeshByName(const std::string& name) const;
    const std::vector<std::string>& GetMeshList() const { return m_meshNames; }
    unsigned GetNumMeshes() const { return static_cast<unsigned>(m_meshes.size()); }
    bool HasAnimations() const { return m_hasAnimations; }
    const Mat4x4& GetGlobalInverse() const { return m_globalInverse; }
    int GetNumberOfTextures() const { return m_numTextures; }
    const Bone& GetSkeleton() const { return m_skeleton; }
    const AnimationData& GetAnimation() const { return m_animation; }
    const std::map<std::string, AnimationChannel>& GetChannels() const { return m_channels; }

    // Drawing goes through the meshes.
    void Draw(std::vector<const Material*>&, const Mat4x4&, float, std::vector<std::vector<Mat4x4>>&, bool) {}
    void Draw(ShaderProgram, float, std::vector<std::vector<Mat4x4>>&, bool) {}

private:
    // Meshes a load has built, handed on only once the whole file has read.
    using Pending = std::vector<Mesh>;

    void Import(const std::string& path);
    void LoadGameBuild(const std::string& path);
    // False, with the model left empty, when the file is missing or has a fault.
    bool ReadNotFBX(const std::string& path);
    // "start-end name" lines of model path's ".txt"; lines that do not read are skipped.
    void ReadClipFile(const std::string& path, double ticksPerSecond);
    void RecursiveBoneAddition(const aiScene* scene, aiNode* node, std::vector<Bone>& siblings, Mat4x4 ancestors,
                               const std::string& fileName, Pending& pending);
    void processMesh(const std::string& name, aiMesh* mesh, Mat4x4 transform, const std::string& materialName,
                     const std::string& fileName, Pending& pending);
    std::vector<TextureData> loadMaterialTextures(ResourceManager* manager, aiMaterial* material,
                                                  int type, std::string typeName);
    void processNode(aiNode*, const aiScene*) {}
    // Gives the meshes built by a load to the resource manager.
    void HandOn(Pending& pending);
    void Clear();

    Mat4x4 m_globalInverse;
    AnimationData m_animation;
    Bone m_skeleton;
    std::map<std::string, AnimationChannel> m_channels;
    std::vector<std::string> m_meshNames;
    ResourceManager* m_resourceManager = nullptr;
    std::vector<Mesh*> m_meshes;
    std::string m_folder;
    int m_numTextures = 0;
    bool m_hasAnimations = false;
};
}
