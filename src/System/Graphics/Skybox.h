#pragma once

#include "System/Graphics/DdsImage.h"
#include "System/Graphics/Resource.h"

#include <array>
#include <memory>
#include <string>

namespace OrvaneEngine
{
class ShaderProgram;

// An environment cube: six DXT faces "right", "left", "top", "bottom", "back" and "front"
// (".dds") from "Assets/skybox/<name>", one cube map, and the unit cube drawn around the
// camera. Load (a worker) reads the faces; PostLoad (the main thread) uploads them.
class Skybox : public Resource
{
public:
    static constexpr int kFaces = 6;

    Skybox() = default;
    // Named after the folder that follows the 14-character skybox prefix.
    explicit Skybox(const std::string& path);
    ~Skybox() override;
    Skybox(const Skybox&) = delete;
    Skybox& operator=(const Skybox&) = delete;

    void Load(const std::string& path) override;
    // Deletes the cube map.
    void Unload() override;
    // Builds the cube and the cube map; a face that is missing or not DXT is filled black
    // at the others' size, so the rest still show.
    void PostLoad(ResourceManager* manager) override;

    // Draws the cube with the program; the caller binds the cube map and sets uniforms.
    void RenderSkybox(ShaderProgram& program) const;
    unsigned GetTextureID() const { return m_cubeMap; }
    unsigned GetVertexArray() const { return m_vao; }
    void EnableSkybox() {}

    // "Assets/skybox/" + name + the face's suffix.
    static std::string FacePath(const std::string& name, int face);

private:
    struct Faces
    {
        std::string name;
        std::array<DdsImage, kFaces> images;
        std::array<bool, kFaces> ok{};
    };
    void ReadFaces();

    unsigned m_vao = 0;
    unsigned m_vbo = 0;
    unsigned m_cubeMap = 0;
    std::unique_ptr<Faces> m_faces;
};
}
