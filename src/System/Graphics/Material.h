#pragma once

#include "System/Graphics/Resource.h"
#include "System/Graphics/ShaderProgram.h"
#include "System/Math/Vec3.h"

#include <string>

namespace OrvaneEngine
{
class Graphics;
class Texture;

// How the forward and geometry programs shade a surface: colours, shine, transparency,
// falloff, alpha cut-out and an optional diffuse texture, kept in a JSON file. A material
// with a texture draws with the renderer's texture-shading program, else with its
// default-shading one. Read in PostLoad on the main thread.
class Material : public Resource
{
public:
    Material() = default;
    // Name and texture path both become the path.
    explicit Material(const std::string& path);
    Material(const std::string& path, Graphics* graphics);

    // Reads the file the name gives (the argument is not used), then keeps the file name.
    void Load(const std::string& path) override;
    void Unload() override {}
    // Reads the file again and attaches its texture, when that is already loaded.
    void PostLoad(ResourceManager* manager) override;

    // Writes "Materials/" + name; names that would leave the folder are refused.
    void Save(const std::string& name) const;
    // Writes the uniforms into the program, which must be in use.
    void Apply(ShaderProgram program) const;

    void SetAmbientColour(const Vec3& colour) { m_ambient = colour; }
    Vec3 GetAmbientColour() const { return m_ambient; }
    void SetDiffuseColour(const Vec3& colour) { m_diffuse = colour; }
    Vec3 GetDiffuseColour() const { return m_diffuse; }
    void SetSpecularColour(const Vec3& colour) { m_specular = colour; }
    Vec3 GetSpecularColour() const { return m_specular; }
    void SetEmissiveColour(const Vec3& colour) { m_emissive = colour; }
    Vec3 GetEmissiveColour() const { return m_emissive; }
    void SetFalloffColour(const Vec3& colour) { m_falloffColour = colour; }
    Vec3 GetFalloffColour() const { return m_falloffColour; }
    void SetShine(float shine) { m_shine = shine; }
    float GetShine() const { return m_shine; }
    void SetTransparencyValue(float value) { m_transparencyValue = value; }
    float GetTransparencyValue() const { return m_transparencyValue; }
    void SetTransparency(bool on) { m_hasTransparency = on; }
    bool HasTransparency() const { return m_hasTransparency; }
    void SetFalloff(bool on) { m_falloff = on; }
    bool GetFalloff() const { return m_falloff; }
    void SetFalloffThreshold(float threshold) { m_falloffThreshold = threshold; }
    float GetFalloffThreshold() const { return m_falloffThreshold; }

    // A texture attaches it and picks the texture-shading program; null detaches the path
    // and picks the default-shading one.
    void SetDiffuse(const Texture* texture);
    void SetDiffuse(const std::string& name);
    void SetTexture(const Texture* texture) { SetDiffuse(texture); }
    // Records the texture's GL name, falling back to "assets/default.png" when it is not
    // loaded; the attached texture and the program stay.
    void SetDiffuseIsFromFile(const std::string& path, ResourceManager* manager);
    void SetDiffuseIsNotFromFile();
    // The texture path.
    std::string GetDiffuse() const { return m_texturePath; }
    const Texture* GetTexture() const { return m_texture; }
    // 0 without an attached texture.
    unsigned GetTextureID() const;
    unsigned GetDiffuseTextureID() const { return m_diffuseTextureId; }
    bool GetIfDiffuseFromFile() const { return m_diffuseFromFile; }

    void SetShaderProgram(ShaderProgram program) { m_program = program; }
    ShaderProgram GetShaderProgram() const { return m_program; }

    // Read and written directly by scripts.
    float m_alphaCutVal = 0.0f;
    bool m_isAlphaCut = false;

private:
    // True when the file was opened (read whole or in part).
    bool ReadFile(ResourceManager* textures);
    // The texture-shading program when a texture path is set, else the default one.
    void PickProgram();
    void AttachTexture(ResourceManager* manager);
    ResourceManager* TextureSource(ResourceManager* fallback) const;
    ShaderProgram DefaultShading() const;
    ShaderProgram TextureShading() const;

    Vec3 m_ambient{1.0f, 0.5f, 0.0f};
    Vec3 m_diffuse{1.0f, 0.5f, 0.0f};
    Vec3 m_specular{0.0f, 0.0f, 0.0f};
    Vec3 m_emissive{0.0f, 0.0f, 0.0f};
    Vec3 m_falloffColour{0.0f, 0.0f, 0.0f};
    float m_shine = 1.0f;
    float m_transparencyValue = 1.0f;
    float m_falloffThreshold = 0.0f;
    bool m_hasTransparency = false;
    bool m_falloff = false;
    const Texture* m_texture = nullptr;
    std::string m_texturePath;
    unsigned m_diffuseTextureId = 0;
    ShaderProgram m_program;
    Graphics* m_graphics = nullptr;
    bool m_diffuseFromFile = false;
};
}
