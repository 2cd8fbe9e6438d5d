/*
 * Holds a decal's settings, finds its texture by name and draws the box that the texture is
 * projected through. Loading reads the record and then looks the name up: a loaded texture is
 * taken at once, otherwise the name waits in m_pending until HandleResourceReadyEvent sees it. The
 * asynchronous path reads the settings in place and posts the rest to the main thread. Render
 * expects its caller to have the shader and buffers bound and sets only the per-decal values.
 */
#include "Components/Decal.h"

#include "Components/Mesh.h"
#include "Components/PlaceholderEntry.h"
#include "Components/Transform.h"
#include "Core/FileDialog.h"
#include "Core/GuardedGroup.h"
#include "Core/JsonRead.h"
#include "System/Event/EventManager.h"
#include "System/Event/ResourceEvents.h"
#include "System/GameObjects/GameObject.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/ShaderProgram.h"
#include "System/Graphics/Texture.h"

#include <GL/glew.h>

#include <typeinfo>

namespace OrvaneEngine
{
namespace
{
// Models are drawn at 1/40 of their file units.
const Mat4x4 kModelScale(0.025f, 0, 0, 0, 0, 0.025f, 0, 0, 0, 0, 0.025f, 0, 0, 0, 0, 1);
}

void Decal::Initialize()
{
    ResetSettings();
    // Cleared here, so the renderer has to be set after Initialize and before a record is loaded;
    // without it ResolveTexture drops the name.
    m_graphics = nullptr;
    m_pending.Clear();
    Listen(GetOwner());
}

// The tint is left alone; ReadSettings sets it separately for a placeholder entry.
void Decal::ResetSettings()
{
    m_texture = nullptr;
    m_textureId = 0;
    m_textureName.clear();
    m_cutout = false;
    m_cutoutValue = 0.0f;
}

void Decal::Destroy()
{
    StopListening();
    m_pending.Clear();
}

void Decal::Listen(GameObject* owner)
{
    m_ready.Listen(owner, this, &Decal::HandleResourceReadyEvent);
}

void Decal::StopListening()
{
    m_ready.Stop();
}

json Decal::Serialize() const
{
    json record = json::object();
    record["TexName"] = m_textureName;
    record["cutout"] = m_cutout;
    record["cutoutval"] = m_cutoutValue;
    record["Tint"] = m_tint;
    return record;
}

void Decal::ReadSettings(const json& record)
{
    if (IsPlaceholderEntry(record))
    {
        // What the placeholder component saved: a freshly added decal.
        ResetSettings();
        m_tint = Vec4(1, 1, 1, 1);
        return;
    }
    ReadGuardedGroup(
        [&] {
            m_textureName = FileDialog::SplitFile(ReadValue<std::string>(record, "TexName")).second;
            // Unless a texture of that name is found, there is none.
            m_texture = nullptr;
            m_textureId = 0;
        },
        [&] {
            m_textureId = 0;
            m_textureName.clear();
            m_tint = Vec4(1, 1, 1, 1);
        });
    ReadGuardedGroup(
        [&] {
            m_cutout = ReadValue<bool>(record, "cutout");
            m_cutoutValue = ReadFloat(record, "cutoutval");
            m_tint = ReadValue<Vec4>(record, "Tint");
        },
        [&] {
            m_cutout = false;
            m_cutoutValue = 0.0f;
        });
}

void Decal::ResolveTexture(GameObject* owner)
{
    if (m_textureName.empty())
        return;
    if (!m_graphics)
    {
        // Nothing to find it with: the name is dropped.
        m_texture = nullptr;
        m_textureName.clear();
        return;
    }
    ResourceManager* resources = m_graphics->GetResourceManager();
    if (!resources)
        return;
    if (const Texture* found = resources->GetResource<Texture>(m_textureName))
        return SetTexture(found);
    if (owner)
        m_pending.Await(*resources, owner, m_textureName);
}

void Decal::Deserialize(const json& record)
{
    // Listening starts before the look-up, so that a name left waiting already has its ready event
    // heard.
    Listen(GetOwner());
    ReadSettings(record);
    ResolveTexture(GetOwner());
}

void Decal::DeserializeAsync(const json& record, GFactory* objects)
{
    // The pool and a factory are both needed to defer the look-up; lacking either, everything is
    // done on the calling thread.
    GameObject* owner = GetOwner();
    GameObjectFactory* factory = owner ? owner->GetGameObjectFactory() : nullptr;
    if (!objects || !factory)
        return Deserialize(record);
    ReadSettings(record);
    // The resource tables and the waiting lists belong to the main thread: the look-up
    // runs there, once the level is swapped in.
    factory->PostToMainThread([this, owner] {
        Listen(owner);
        ResolveTexture(owner);
    });
}

// Texture, id and name change together: the decal pass binds the id and Serialize writes the name.
void Decal::SetTexture(const Texture* texture)
{
    if (!texture)
        return;
    m_texture = texture;
    m_textureId = texture->GetID();
    m_textureName = texture->GetName();
}

void Decal::HandleResourceReadyEvent(ResourceReadyEvent* event)
{
    const Resource* resource = event ? event->GetResource() : nullptr;
    // typeid on a null pointer's target would throw, so null is tested first. The exact type match
    // makes the static_cast below valid.
    if (!resource || typeid(*resource) != typeid(Texture))
        return;
    const std::string name = resource->GetName();
    if (!m_pending.Contains(name))
        return;
    SetTexture(static_cast<const Texture*>(resource));
    m_pending.Remove(name);
}

void Decal::Render(Graphics* graphics, ShaderProgram& program) const
{
    ResourceManager* resources = graphics ? graphics->GetResourceManager() : nullptr;
    Mesh* box = resources ? resources->GetResource<Mesh>("Box") : nullptr;
    if (!box)
        return;
    // A look-up each frame, not a holder: the count goes back down.
    box->DecrementReferenceCount();
    const GameObject* owner = GetOwner();
    const Transform* transform = owner ? owner->GetComponent<Transform>() : nullptr;
    const Mat4x4 world = transform ? transform->GetTransformMatrix() : Mat4x4();
    // The model scale stands on the right and acts first: a vertex 40 units out lies 1 unit out
    // before the owner's matrix is applied.
    program.SetMat4("model", (world * kModelScale).Transpose());
    program.SetInt("alphaCut", m_cutout ? 1 : 0);
    program.SetFloat("alphaVal", m_cutoutValue);
    program.SetVec4("tint", m_tint);
    // The null offset starts at the beginning of the element buffer in the bound vertex array, so
    // the index count has to match what that buffer holds.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(box->GetIndices().size()), GL_UNSIGNED_INT, nullptr);
}
}
