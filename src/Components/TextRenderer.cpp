/*
 * Draws a text with a font that may still be loading. The font's name is kept beside its pointer:
 * while the pointer is null, Deserialize and Render wait for the name, and OnResourceReady fills
 * the pointer when the font arrives. Initialize and Deserialize start the listener; Destroy stops
 * it, drops the awaited names and frees the vertex buffer. Names can be looked up only once the
 * graphics instance is set.
 */
#include "Components/TextRenderer.h"

#include "Components/PlaceholderEntry.h"
#include "Components/Transform.h"
#include "Core/GuardedGroup.h"
#include "Core/JsonRead.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/TextDraw.h"

#include <GL/glew.h>

#include <typeinfo>

namespace OrvaneEngine
{
void TextRenderer::Initialize()
{
    m_listener.Listen(GetOwner(), this, &TextRenderer::OnResourceReady);
    m_font = nullptr;
    // The vertex buffer is made by the first draw: components are also added where no GL
    // context is current.
    m_text = "Test text";
    m_outline = false;
}

void TextRenderer::Destroy()
{
    m_listener.Stop();
    // A slot handed out again waits for nothing of its old owner's.
    m_pending.Clear();
    // Zero means no draw has made a buffer, so no GL call is needed; the reset below keeps a
    // second Destroy from deleting the name again.
    if (m_buffer != 0)
        glDeleteBuffers(1, &m_buffer);
    m_buffer = 0;
}

ResourceManager* TextRenderer::Resources() const
{
    return m_graphics ? m_graphics->GetResourceManager() : nullptr;
}

void TextRenderer::SetFont(const std::string& name)
{
    // Kept even when the lookup finds nothing, so that the next Render can wait for it.
    m_fontName = name;
    ResourceManager* resources = Resources();
    m_font = resources ? resources->GetResource<Font>(name) : nullptr;
}

void TextRenderer::SetFont(const Font* font)
{
    if (!font)
        return;
    m_font = font;
    m_fontName = font->GetName();
}

void TextRenderer::AwaitFont()
{
    ResourceManager* resources = Resources();
    // Render comes here on each call without a font; the Contains test keeps that to one wait per
    // name.
    if (!resources || m_fontName.empty() || m_pending.Contains(m_fontName))
        return;
    m_pending.Await(*resources, GetOwner(), m_fontName);
}

void TextRenderer::OnResourceReady(ResourceReadyEvent* event)
{
    Resource* resource = event ? event->GetResource() : nullptr;
    // Null is ruled out first because typeid of a dereferenced null pointer throws. The exact type
    // match is what permits the static_cast below.
    if (!resource || typeid(*resource) != typeid(Font))
        return;
    if (m_pending.Remove(resource->GetName()))
        m_font = static_cast<const Font*>(resource);
}

json TextRenderer::Serialize() const
{
    json record = json::object();
    record["TRText"] = m_text;
    record["TRRed"] = m_colour.x;
    record["TRGreen"] = m_colour.y;
    record["TRBlue"] = m_colour.z;
    record["TRAlpha"] = m_colour.w;
    record["TRRenderMode"] = static_cast<int>(m_renderMode);
    record["TRSize"] = m_size;
    record["TRFont"] = m_font ? m_font->GetName() : std::string();
    record["TROutline"] = m_outline;
    return record;
}

void TextRenderer::Deserialize(const json& record)
{
    // What a component added in the engine saved before text rendering existed.
    if (IsPlaceholderEntry(record))
        return Initialize();
    m_text = ReadValue<std::string>(record, "TRText");
    m_colour.x = ReadFloat(record, "TRRed");
    m_colour.y = ReadFloat(record, "TRGreen");
    m_colour.z = ReadFloat(record, "TRBlue");
    m_colour.w = ReadFloat(record, "TRAlpha");
    m_renderMode = static_cast<RENDER_MODE>(ReadValue<int>(record, "TRRenderMode"));
    m_size = ReadFloat(record, "TRSize");
    m_fontName = ReadValue<std::string>(record, "TRFont");

    ResourceManager* resources = Resources();
    m_font = resources ? resources->GetResource<Font>(m_fontName) : nullptr;
    if (!m_font)
        AwaitFont();

    // The outline has a fallback of its own, off, unlike the settings read above.
    ReadGuardedGroup([&] { m_outline = ReadValue<bool>(record, "TROutline"); }, [&] { m_outline = false; });
    m_listener.Listen(GetOwner(), this, &TextRenderer::OnResourceReady);
}

void TextRenderer::Render(ShaderProgram& program)
{
    ++m_renders;
    if (!m_font)
    {
        AwaitFont();
        return;
    }
    const Transform* transform = GetOwner() ? GetOwner()->GetComponent<Transform>() : nullptr;
    // Without an owner or a transform the text is drawn with a default-constructed matrix.
    const Mat4x4 model = transform ? transform->GetTransformMatrix() : Mat4x4();
    DrawTextQuads(program, m_buffer, *m_font, m_text, model, {m_size, m_renderMode, m_colour, m_outline});
}
}
