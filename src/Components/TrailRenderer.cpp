/*
 * Turns the path of a moving object into a ribbon that fades with age. UpdateTrail ages the points
 * and appends a new cross-section at the back, BuildVertices unrolls them into three vertex
 * arrays, and Render uploads and draws those. The points stay in order from oldest to newest, so
 * neighbours in the list are neighbours in the strip. Initialize comes before the first
 * UpdateTrail, because it sets the position from which movement is measured.
 */
#include "Components/TrailRenderer.h"

#include "Components/PlaceholderEntry.h"
#include "Components/Transform.h"
#include "Core/GuardedGroup.h"
#include "Core/JsonRead.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/EffectVertexArray.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/ShaderProgram.h"
#include "System/Graphics/Texture.h"
#include "System/Graphics/WhiteTexture.h"
#include "System/Math/Mat3x3.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Quaternion.h"

#include <GL/glew.h>

#include <algorithm>
#include <stdexcept>

namespace OrvaneEngine
{
TrailRenderer::~TrailRenderer()
{
    DeleteBuffers();
}

// Sets the same values as the member initializers in the class, so the two sets must be changed
// together. The graphics pointer, the points and the render count are left alone.
void TrailRenderer::ResetSettings()
{
    m_width = 0.25f;
    m_rotation = 0;
    m_step = 0.0f;
    m_lifetime = 1.0f;
    m_colour = Vec4(1, 1, 1, 1);
    m_repeats = 1;
    m_texture = nullptr;
    m_textureName = kNoTexture;
}

void TrailRenderer::Initialize()
{
    ResetSettings();
    const Transform* transform = GetOwner() ? GetOwner()->GetComponent<Transform>() : nullptr;
    m_lastSample = transform ? transform->GetWorldPosition() : Vec3(0, 0, 0);
    if (Graphics::OnGLThread())
        CreateBuffers();
    m_points.clear();
}

void TrailRenderer::Destroy()
{
    DeleteBuffers();
    m_points.clear();
}

void TrailRenderer::CreateBuffers()
{
    EffectVertexArray::Create(m_vertexArray, m_buffers, 3);
}

void TrailRenderer::DeleteBuffers()
{
    EffectVertexArray::Delete(m_vertexArray, m_buffers, 3);
}

void TrailRenderer::SetTexture(const Texture* texture)
{
    m_texture = texture;
    m_textureName = texture ? texture->GetName() : kNoTexture;
}

json TrailRenderer::Serialize() const
{
    json record = json::object();
    record["TRWidth"] = m_width;
    record["TRRotation"] = m_rotation;
    record["TRStep"] = m_step;
    record["TRLifetime"] = m_lifetime;
    record["TRColor"] = m_colour;
    record["TRRepeats"] = m_repeats;
    record["TRTexture"] = m_textureName;
    return record;
}

void TrailRenderer::Deserialize(const json& record)
{
    m_points.clear();
    if (IsPlaceholderEntry(record))
    {
        // What the placeholder component saved: a freshly added trail.
        ResetSettings();
        return;
    }
    // The five required values go through locals, so a read that throws leaves all five settings
    // as they were.
    const float width = ReadFloat(record, "TRWidth");
    const int rotation = ReadValue<int>(record, "TRRotation");
    const float step = ReadFloat(record, "TRStep");
    const float lifetime = ReadFloat(record, "TRLifetime");
    const Vec4 colour = ReadValue<Vec4>(record, "TRColor");
    m_width = width;
    m_rotation = rotation;
    m_step = step;
    m_lifetime = lifetime;
    m_colour = colour;

    ReadGuardedGroup([&] { m_repeats = ReadValue<int>(record, "TRRepeats"); }, [&] { m_repeats = 1; });
    ReadGuardedGroup(
        [&] {
            // The name is stored before the lookup: without a graphics system it still reaches the
            // next save, while Render falls back to WhiteTexture.
            m_textureName = ReadValue<std::string>(record, "TRTexture");
            m_texture = nullptr;
            ResourceManager* resources = m_graphics ? m_graphics->GetResourceManager() : nullptr;
            // A trail does not wait for its texture.
            if (resources && m_textureName != kNoTexture)
                m_texture = resources->GetResource<Texture>(m_textureName);
        },
        [&] { m_texture = nullptr; });
    // The buffers wait for the GL thread: Initialize or the first Render makes them.
}

void TrailRenderer::UpdateTrail(float dt)
{
    // Ageing comes before the new point is added, so that one starts with its full lifetime.
    for (TrailPoint& point : m_points)
        point.life -= dt;
    std::erase_if(m_points, [](const TrailPoint& point) { return point.life <= 0.0f; });

    const Transform* transform = GetOwner() ? GetOwner()->GetComponent<Transform>() : nullptr;
    if (!transform)
        throw std::runtime_error("the owner has no Transform");
    const Vec3 position = transform->GetWorldPosition();
    const Vec3 moved = position - m_lastSample;
    // Distance is measured from the last sample, not the last update: with a step of 2, a move of
    // 1.5 adds nothing, but it still counts towards the next test. With the default step of 0 the
    // test is never true, so a point is added on each update, even at rest.
    if (moved.LengthSqr() < m_step * m_step)
        return;
    m_lastSample = position;

    const Mat3x3 axes = transform->GetRotationMatrix3();
    Vec3 side = -axes.GetCol3(0);
    // A half turn would only swap the two edges, so multiples of 180 need no roll.
    if (m_rotation % 180 != 0)
    {
        // Rolled about the forward axis.
        const Quaternion roll(static_cast<float>(m_rotation), axes.GetCol3(2).Unit());
        const Vec4 rolled = roll.GetRotatationMatrix() * Vec4(side.x, side.y, side.z, 0.0f);
        side = Vec3(rolled.x, rolled.y, rolled.z);
    }
    // A width of 0.25 puts each edge 0.125 from the centre.
    const Vec3 half = side * (m_width / 2.0f);
    m_points.push_back({position + half, position - half, m_lifetime});
}

std::size_t TrailRenderer::BuildVertices()
{
    m_positions.clear();
    m_colours.clear();
    m_texCoords.clear();
    const std::size_t n = m_points.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const TrailPoint& point = m_points[i];
        // With a lifetime of 2 and an alpha of 0.8, a point with 0.5 seconds left gets 0.2. The
        // division uses the current lifetime, not the one the point started with.
        const Vec4 colour(m_colour.x, m_colour.y, m_colour.z, point.life / m_lifetime * m_colour.w);
        // In float: an int product of repeats and index overflows on long trails.
        const float v = static_cast<float>(m_repeats) * static_cast<float>(i) / static_cast<float>(n);
        // The edges alternate so that the strip zigzags across the ribbon: n points give 2n
        // vertices and 2n - 2 triangles.
        m_positions.push_back(point.edgeA);
        m_positions.push_back(point.edgeB);
        m_colours.push_back(colour);
        m_colours.push_back(colour);
        // With 4 points and 2 repeats v runs 0, 0.5, 1, 1.5; dividing by n keeps it short of 2.
        m_texCoords.emplace_back(0.0f, v);
        m_texCoords.emplace_back(1.0f, v);
    }
    return m_positions.size();
}

void TrailRenderer::Render(ShaderProgram& shader)
{
    ++m_renders;
    // Needed on each call, because a trail initialized off the GL thread has no buffers yet.
    CreateBuffers();
    if (m_points.size() < 2)
        return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture ? m_texture->GetID() : WhiteTexture::Current());
    shader.SetInt("tex", 0);

    // Has to run before the uploads below, which take the arrays' pointers and sizes.
    const GLsizei count = static_cast<GLsizei>(BuildVertices());
    EffectVertexArray vertices(m_vertexArray);
    vertices.Attribute(0, m_buffers[0], m_positions.data(), m_positions.size(), 3);
    vertices.Attribute(1, m_buffers[1], m_colours.data(), m_colours.size(), 4);
    vertices.Attribute(2, m_buffers[2], m_texCoords.data(), m_texCoords.size(), 2);
    vertices.DisableFrom(3);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
}
}
