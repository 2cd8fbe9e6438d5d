/*
 * Moves a surface description between a JSON file, a texture lookup and shader uniforms. ReadFile
 * fills the fields and is shared by Load and PostLoad; PostLoad then looks the texture up in the
 * manager it is given. SetDiffuse keeps the texture path, the from-file flag and the program in
 * agreement, and Apply sends the result to a program that is in use. Textures are found by file
 * name and are not owned here.
 */
#include "System/Graphics/Material.h"

#include "Core/JsonFile.h"
#include "Core/StaysInFolder.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Texture.h"

#include <GL/glew.h>
#include <nlohmann/json.hpp>

#include <iostream>

namespace OrvaneEngine
{
namespace
{
const char* const kFolder = "Materials/";
const char* const kFallbackTexture = "assets/default.png";
}

Material::Material(const std::string& path) : Resource(path), m_texturePath(path)
{
}

Material::Material(const std::string& path, Graphics* graphics)
    : Resource(path), m_texturePath(path), m_graphics(graphics)
{
}

ShaderProgram Material::DefaultShading() const
{
    return m_graphics ? m_graphics->GetDefaultShadingShader() : ShaderProgram();
}

ShaderProgram Material::TextureShading() const
{
    return m_graphics ? m_graphics->GetTextureShadingShader() : ShaderProgram();
}

// The renderer's manager wins over the fallback. The result can be null, which ReadFile treats
// like a texture that was not found.
ResourceManager* Material::TextureSource(ResourceManager* fallback) const
{
    if (m_graphics && m_graphics->GetResourceManager())
        return m_graphics->GetResourceManager();
    return fallback;
}

bool Material::ReadFile(ResourceManager* textures)
{
    // The name is the path to open, so callers cut it to the file name only afterwards. A missing
    // file changes no field and gives false, which makes both callers leave the program alone.
    json document;
    std::string error;
    const JsonReadResult read = ReadJsonFile(GetName(), document, error);
    if (read == JsonReadResult::Missing)
        return false;
    if (read == JsonReadResult::Invalid)
    {
        std::cout << "Material Error : " << error << std::endl;
        // The path the constructor left is no texture of the file's.
        SetDiffuse(nullptr);
        return true;
    }
    // Required keys: a bad one ends the read, and what was read before it stays.
    bool textureRead = false;
    try
    {
        // at() throws on an absent key and get() on a wrong type, both as json::exception. With a
        // bad Shine, for instance, the three colours are already taken over, the texture is
        // dropped and the optional keys further down are not looked at.
        m_ambient = document.at("Ambient").get<Vec3>();
        m_diffuse = document.at("Diffuse").get<Vec3>();
        m_specular = document.at("Specular").get<Vec3>();
        m_shine = document.at("Shine").get<float>();
        const std::string texture = document.at("TexturePath").get<std::string>();
        textureRead = true;
        SetDiffuse(textures ? textures->GetResource<Texture>(texture) : nullptr);
    }
    catch (const json::exception& e)
    {
        std::cout << "Material Error : " << GetName() << " : " << e.what() << std::endl;
        if (!textureRead)
            SetDiffuse(nullptr);
        return true;
    }
    // Each optional group has its own try, so one bad group does not cost the others. A pair
    // stands or falls together: HasTransparency true without a TransparencyValue ends as false and
    // 1.0, since the catch also undoes the first assignment.
    try
    {
        m_hasTransparency = document.at("HasTransparency").get<bool>();
        m_transparencyValue = document.at("TransparencyValue").get<float>();
    }
    catch (const json::exception&)
    {
        m_hasTransparency = false;
        m_transparencyValue = 1.0f;
    }
    try
    {
        // Unlike the groups around it, a missing Emissive keeps the present colour.
        m_emissive = document.at("Emissive").get<Vec3>();
    }
    catch (const json::exception&)
    {
    }
    try
    {
        m_falloff = document.at("Falloff").get<bool>();
        m_falloffThreshold = document.at("FalloffThreshold").get<float>();
    }
    catch (const json::exception&)
    {
        m_falloff = false;
        m_falloffThreshold = 0.0f;
    }
    try
    {
        m_falloffColour = document.at("FalloffColour").get<Vec3>();
    }
    catch (const json::exception&)
    {
        m_falloffColour = Vec3(0.0f, 0.0f, 0.0f);
    }
    try
    {
        m_alphaCutVal = document.at("AlphaCutVal").get<float>();
        m_isAlphaCut = document.at("IsAlphaCut").get<bool>();
    }
    catch (const json::exception&)
    {
        m_alphaCutVal = 0.0f;
        m_isAlphaCut = false;
    }
    return true;
}

void Material::PickProgram()
{
    m_program = m_texturePath.empty() ? DefaultShading() : TextureShading();
}

void Material::Load(const std::string&)
{
    if (ReadFile(TextureSource(nullptr)))
        PickProgram();
    // Like every resource's, the name ends as the file name, file or no file.
    SetName(FileName(GetName()));
}

void Material::PostLoad(ResourceManager* manager)
{
    if (ReadFile(TextureSource(manager)))
        AttachTexture(manager);
    SetName(FileName(GetName()));
}

void Material::AttachTexture(ResourceManager* manager)
{
    if (!m_texturePath.empty())
    {
        // The program and the flag are set even when the lookup gives null; Apply tests the
        // pointer too and then sends the plain colour.
        m_texture = manager ? manager->GetResource<Texture>(m_texturePath) : nullptr;
        m_program = TextureShading();
        m_diffuseFromFile = true;
    }
    else
    {
        m_texture = nullptr;
        m_program = DefaultShading();
    }
}

void Material::Save(const std::string& name) const
{
    if (!StaysInFolder(name))
    {
        std::cout << "Material Error : " << name << " : not a name inside " << kFolder << std::endl;
        return;
    }
    json document;
    // These are the keys ReadFile looks for, so a renamed key must change in both places.
    document["Ambient"] = m_ambient;
    document["Diffuse"] = m_diffuse;
    document["Specular"] = m_specular;
    document["Emissive"] = m_emissive;
    document["Shine"] = m_shine;
    document["TexturePath"] = m_texturePath;
    document["TransparencyValue"] = m_transparencyValue;
    document["HasTransparency"] = m_hasTransparency;
    document["Falloff"] = m_falloff;
    document["FalloffThreshold"] = m_falloffThreshold;
    document["FalloffColour"] = m_falloffColour;
    document["AlphaCutVal"] = m_alphaCutVal;
    document["IsAlphaCut"] = m_isAlphaCut;
    if (!WriteJsonFile(kFolder + name, document, true))
        std::cout << "Material Error : cannot write " << kFolder << name << std::endl;
}

void Material::Apply(ShaderProgram program) const
{
    // Uniform values stay in a program between draws, so both branches write hasTexture, as both
    // branches below write the transparency pair. Leaving one out would let the previous
    // material's value through.
    if (m_diffuseFromFile && m_texture != nullptr)
    {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_texture->GetID());
        program.SetInt("material.diffuse", 0);
        program.SetInt("hasTexture", 1);
    }
    else
    {
        program.SetInt("hasTexture", 0);
        program.SetVec3("notex_diffuse", m_diffuse);
        // A colour in the default-shading program, a sampler in the geometry and
        // texture-shading programs, where GL would refuse a colour.
        if (program.UniformType("material.diffuse") == GL_FLOAT_VEC3)
            program.SetVec3("material.diffuse", m_diffuse);
    }
    if (m_hasTransparency)
    {
        program.SetFloat("material.alpha", m_transparencyValue);
        program.SetInt("hasTransparency", 1);
    }
    else
    {
        program.SetInt("hasTransparency", 0);
        program.SetFloat("material.alpha", 1.0f);
    }
    program.SetInt("material.applyFalloff", m_falloff ? 1 : 0);
    program.SetVec3("material.falloffColour", m_falloffColour);
    program.SetFloat("material.falloffThreshold", m_falloffThreshold);
    program.SetVec3("material.emissive", m_emissive);
    program.SetVec3("material.specular", m_specular);
    program.SetFloat("material.shininess", m_shine);
    program.SetInt("material.alphaCut", m_isAlphaCut ? 1 : 0);
    program.SetFloat("material.alphaCutVal", m_alphaCutVal);
}

void Material::SetDiffuse(const Texture* texture)
{
    if (texture != nullptr)
    {
        // Stored as a bare file name, the key the manager finds textures by: "assets/wood.png"
        // becomes "wood.png".
        m_texturePath = FileName(texture->GetName());
        m_program = TextureShading();
        m_texture = texture;
        m_diffuseTextureId = texture->GetID();
        m_diffuseFromFile = true;
        return;
    }
    // m_texture and m_diffuseTextureId keep their values here. Apply tests the flag first, so the
    // old texture is no longer bound.
    m_texturePath.clear();
    m_diffuseFromFile = false;
    m_program = DefaultShading();
}

void Material::SetDiffuse(const std::string& name)
{
    ResourceManager* textures = TextureSource(nullptr);
    SetDiffuse(textures ? textures->GetResource<Texture>(name) : nullptr);
}

void Material::SetDiffuseIsFromFile(const std::string& path, ResourceManager* manager)
{
    if (manager == nullptr)
        return;
    if (const Texture* texture = manager->GetResource<Texture>(path))
        m_diffuseTextureId = texture->GetID();
    else
    {
        std::cout << "Resource:" << path << " Failed to Attach to Material" << std::endl;
        // The table knows the fallback by its file name.
        const Texture* fallback = manager->GetResource<Texture>(Resource::FileName(kFallbackTexture));
        m_diffuseTextureId = fallback ? fallback->GetID() : 0;
    }
    // The path asked for is kept even when the fallback's GL name was recorded, so Save writes the
    // original choice.
    m_texturePath = path;
    m_diffuseFromFile = true;
}

void Material::SetDiffuseIsNotFromFile()
{
    // Program and m_texture stay, unlike with SetDiffuse(nullptr), so a texture-shading program
    // can now meet a material with a plain colour; Apply tells it so with hasTexture = 0.
    m_diffuseTextureId = 0;
    m_texturePath.clear();
    m_diffuseFromFile = false;
}

unsigned Material::GetTextureID() const
{
    return m_texture ? m_texture->GetID() : 0;
}
}
