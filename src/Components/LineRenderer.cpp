/*
 * Loads, saves and draws a textured band as a strip of four vertices. Loading has two stages:
 * ReadSettings copies the record into the members, then Resolve turns the texture name into a
 * pointer or leaves it in m_pending until HandleResourceReadyEvent sees it arrive. Render builds
 * its vertices anew at each call, so a changed setting or a moved owner shows in the next draw.
 */
#include "Components/LineRenderer.h"

#include "Components/PlaceholderEntry.h"
#include "Components/Transform.h"
#include "Core/GuardedGroup.h"
#include "Core/JsonRead.h"
#include "System/Event/EventManager.h"
#include "System/Event/ResourceEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/EffectVertexArray.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/ShaderProgram.h"
#include "System/Graphics/Texture.h"
#include "System/Graphics/WhiteTexture.h"

#include <GL/glew.h>

#include <typeinfo>

namespace OrvaneEngine
{
LineRenderer::~LineRenderer()
{
    DeleteBuffers();
}

// Leaves m_pending alone: Initialize clears it itself, and after ReadSettings it is Resolve that
// does.
void LineRenderer::ResetSettings()
{
    m_worldMode = true;
    m_width = 0.2f;
    m_xRepeats = 1;
    m_yRepeats = 1;
    m_point = Vec3(0, 0, 0);
    m_texture = nullptr;
    m_textureName.clear();
    m_tint = Vec4(1, 1, 1, 1);
}

void LineRenderer::Initialize()
{
    ResetSettings();
    m_pending.Clear();
}

void LineRenderer::Destroy()
{
    DeleteBuffers();
    Unsubscribe();
    m_pending.Clear();
}

void LineRenderer::DeleteBuffers()
{
    EffectVertexArray::Delete(m_vertexArray, m_buffers, 2);
}

void LineRenderer::Subscribe(GameObject* owner)
{
    m_ready.Listen(owner, this, &LineRenderer::HandleResourceReadyEvent);
}

void LineRenderer::Unsubscribe()
{
    m_ready.Stop();
}

void LineRenderer::SetTexture(const Texture* texture)
{
    m_texture = texture;
    m_textureName = texture ? texture->GetName() : std::string();
}

json LineRenderer::Serialize() const
{
    json record = json::object();
    record["LRWorldMode"] = m_worldMode;
    record["LRWidth"] = m_width;
    record["LRXRepeats"] = m_xRepeats;
    record["LRYRepeats"] = m_yRepeats;
    record["LRPoint"] = m_point;
    // The name is saved, not the pointer, so a line still waiting for its texture loses nothing.
    record["LRTexture"] = m_textureName;
    record["Tint"] = m_tint;
    return record;
}

void LineRenderer::ReadSettings(const json& record)
{
    if (IsPlaceholderEntry(record))
    {
        // What the placeholder component saved: a freshly added line.
        ResetSettings();
        return;
    }
    // The six required values go into locals before a member is assigned. Otherwise a throw at
    // "LRTexture" would leave the new width beside the old texture.
    const bool worldMode = ReadValue<bool>(record, "LRWorldMode");
    const float width = ReadFloat(record, "LRWidth");
    const int xRepeats = ReadValue<int>(record, "LRXRepeats");
    const int yRepeats = ReadValue<int>(record, "LRYRepeats");
    const Vec3 point = ReadValue<Vec3>(record, "LRPoint");
    std::string texture = ReadValue<std::string>(record, "LRTexture");
    m_worldMode = worldMode;
    m_width = width;
    m_xRepeats = xRepeats;
    m_yRepeats = yRepeats;
    m_point = point;
    m_textureName = std::move(texture);
    // The old pointer belongs to the previous name; until Resolve finds the new one the band draws
    // with the white texture.
    m_texture = nullptr;
    ReadGuardedGroup([&] { m_tint = ReadValue<Vec4>(record, "Tint"); }, [&] { m_tint = Vec4(1, 1, 1, 1); });
}

void LineRenderer::Resolve(GameObject* owner)
{
    // A name read before no longer binds.
    m_pending.Clear();
    m_texture = nullptr;
    ResourceManager* resources = m_graphics ? m_graphics->GetResourceManager() : nullptr;
    // No resource is named "": a line saved without a texture waits for nothing.
    if (!resources || m_textureName.empty())
        return;
    // Without an owner a texture that is not loaded is not awaited, though its name is kept for
    // saving.
    if (const Texture* texture = resources->GetResource<Texture>(m_textureName))
        m_texture = texture;
    else if (owner)
        m_pending.Await(*resources, owner, m_textureName);
}

void LineRenderer::Deserialize(const json& record)
{
    ReadSettings(record);
    Resolve(GetOwner());
    Subscribe(GetOwner());
}

void LineRenderer::DeserializeAsync(const json& record, GFactory* objects)
{
    GameObject* owner = GetOwner();
    GameObjectFactory* factory = owner ? owner->GetGameObjectFactory() : nullptr;
    // With no factory to post to, the whole load runs on the calling thread.
    if (!objects || !factory)
        return Deserialize(record);
    // The resource manager's waiting lists and the owner's manager belong to the main
    // thread: the look-up and the subscription run there, once the level is swapped in.
    ReadSettings(record);
    // The task holds bare pointers, so this component and its owner must still exist when it runs.
    factory->PostToMainThread([this, owner] {
        Resolve(owner);
        Subscribe(owner);
    });
}

void LineRenderer::HandleResourceReadyEvent(ResourceReadyEvent* event)
{
    Resource* resource = event ? event->GetResource() : nullptr;
    // Removing the name is also the test for it: events for names this line does not await stop
    // here.
    if (!resource || !m_pending.Remove(resource->GetName()))
        return;
    // A resource of another type under the awaited name ends the wait and leaves the texture
    // unset.
    if (const Texture* texture = dynamic_cast<const Texture*>(resource))
        m_texture = texture;
}

LineRenderer::Vertices LineRenderer::BuildVertices() const
{
    const Transform* transform = GetOwner() ? GetOwner()->GetComponent<Transform>() : nullptr;
    const Vec3 start = transform ? transform->GetWorldPosition() : Vec3(0, 0, 0);
    // The owner's rotation and scale play no part. With the owner at (1, 0, 0) and m_point (3, 0,
    // 0), world mode ends at x = 3 and a line vector of 2; otherwise the end is x = 4 and the
    // vector 3.
    const Vec3 end = m_worldMode ? m_point : start + m_point;
    const float hw = m_width / 2.0f;
    const float x = static_cast<float>(m_xRepeats), y = static_cast<float>(m_yRepeats);
    Vertices v;
    // Both vertices of an end share one position and differ only in the sign of w, so the widening
    // is left to the shader. Width 0.2 gives w = 0.1 and -0.1. The order start, start, end, end is
    // what the triangle strip needs.
    v.positions = {Vec4(start.x, start.y, start.z, hw), Vec4(start.x, start.y, start.z, -hw),
                   Vec4(end.x, end.y, end.z, hw), Vec4(end.x, end.y, end.z, -hw)};
    // X repeats run across the width and Y repeats along the length: 1 and 5 take the second
    // coordinate from 0 at the start to 5 at the end.
    v.texCoords = {Vec2(0, 0), Vec2(x, 0), Vec2(0, y), Vec2(x, y)};
    v.lineVector = end - start;
    return v;
}

void LineRenderer::Render(ShaderProgram& shader)
{
    ++m_renders;
    shader.SetInt("tex", 0);
    EffectVertexArray::Create(m_vertexArray, m_buffers, 2);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture ? m_texture->GetID() : WhiteTexture::Current());

    const Vertices v = BuildVertices();
    shader.SetVec3("line_vec", v.lineVector);
    shader.SetVec4("tint", m_tint);
    EffectVertexArray vertices(m_vertexArray);
    vertices.Attribute(0, m_buffers[0], v.positions.data(), v.positions.size(), 4);
    vertices.Attribute(1, m_buffers[1], v.texCoords.data(), v.texCoords.size(), 2);
    vertices.DisableFrom(2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
}
