/*
 * Holds the texture, font, text and drawing settings of a GUI overlay, and copes with resources
 * that load later. SetTexture by name and Deserialize ask the resource manager; a name it cannot
 * supply goes into m_pending, and OnResourceReady fills in the pointer when that resource arrives.
 * Names are kept beside the pointers, so a save can write a texture or font that is still awaited.
 * RenderFont draws the text form.
 */
#include "Components/GUIObject.h"

#include "Components/PlaceholderEntry.h"
#include "Components/Transform.h"
#include "Core/FileDialog.h"
#include "Core/GuardedGroup.h"
#include "Core/JsonRead.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/TextDraw.h"
#include "System/Graphics/Texture.h"

#include <GL/glew.h>

#include <cmath>
#include <iostream>
#include <typeinfo>

namespace OrvaneEngine
{
namespace
{
std::string FilePart(const std::string& name)
{
    return FileDialog::SplitFile(name).second;
}
}

void GUIObject::Initialize()
{
    m_useWorld = m_isFont = m_cutout = m_outline = false;
    m_texture = nullptr;
    m_font = nullptr;
    m_text.clear();
    m_textureName.clear();
    m_mouseEvents = true;
    m_cutoutValue = 0;
    m_tint = Vec4(1, 1, 1, 1);
    m_rotation = 0;
    // The vertex buffer is made by the first draw: components are also added where no GL
    // context is current.
    m_listener.Listen(GetOwner(), this, &GUIObject::OnResourceReady);
}

void GUIObject::Destroy()
{
    m_listener.Stop();
    // A slot handed out again waits for nothing of its old owner's.
    m_pending.Clear();
    // GL is called only when a draw made a buffer, so an object that was never drawn needs no GL
    // context here. Zeroing the name afterwards keeps a second Destroy from deleting it again.
    if (m_buffer != 0)
        glDeleteBuffers(1, &m_buffer);
    m_buffer = 0;
}

// Null until a graphics system is set, so callers test the result.
ResourceManager* GUIObject::Resources() const
{
    return m_graphics ? m_graphics->GetResourceManager() : nullptr;
}

void GUIObject::Await(const std::string& name)
{
    if (ResourceManager* resources = Resources(); resources && !name.empty())
        m_pending.Await(*resources, GetOwner(), name);
}

void GUIObject::SetTexture(const std::string& name)
{
    ResourceManager* resources = Resources();
    m_texture = resources ? resources->GetResource<Texture>(name) : nullptr;
    if (m_texture)
    {
        // Takes the resource's own name, which may differ from the one asked for.
        m_textureName = FilePart(m_texture->GetName());
        return;
    }
    // Kept while awaited, so that a save meanwhile writes the texture asked for.
    m_textureName = FilePart(name);
    Await(name);
    std::cout << "TEXTURE:" << name << " IS INVALID!" << std::endl;
}

// Null takes the texture away but leaves the name that a save writes.
void GUIObject::SetTexture(const Texture* texture)
{
    m_texture = texture;
    if (texture)
        m_textureName = texture->GetName();
}

void GUIObject::SetFont(const std::string& name)
{
    ResourceManager* resources = Resources();
    if (const Font* font = resources ? resources->GetResource<Font>(name) : nullptr)
    {
        m_font = font;
        m_fontName = name;
    }
    else
        m_fontName.clear();
}

void GUIObject::SetFont(const Font* font)
{
    // As with a name that is not loaded, m_font stays and only the saved name is emptied.
    if (!font)
        return m_fontName.clear();
    m_font = font;
    m_fontName = font->GetName();
}

void GUIObject::OnResourceReady(ResourceReadyEvent* event)
{
    Resource* resource = event ? event->GetResource() : nullptr;
    if (!resource)
        return;
    const std::string name = resource->GetName();
    // The exact type is tested before Remove, so a resource of another type with the same name
    // does not use up the wait. The test also makes the static_cast valid.
    if (typeid(*resource) == typeid(Texture) && m_pending.Remove(name))
    {
        m_texture = static_cast<const Texture*>(resource);
        m_textureName = FilePart(name);
    }
    if (typeid(*resource) == typeid(Font) && m_pending.Remove(name))
        m_font = static_cast<const Font*>(resource);
}

json GUIObject::Serialize() const
{
    json record = json::object();
    record["TextureName"] = m_textureName;
    record["Alpha"] = m_alpha;
    record["Mouse"] = m_mouseEvents;
    record["Tint"] = m_tint;
    record["Cutout"] = m_cutout;
    record["CutoutVal"] = m_cutoutValue;
    record["isFont"] = m_isFont;
    record["GUIFontText"] = m_text;
    // Written as the enum's number, so reordering RENDER_MODE would change what existing saves
    // mean.
    record["GUIRM"] = static_cast<int>(m_renderMode);
    record["GUIFontSize"] = m_size;
    record["GUIFontName"] = m_fontName;
    record["Angle"] = m_rotation;
    record["Outline"] = m_outline;
    record["UseWorld"] = m_useWorld;
    return record;
}

void GUIObject::Deserialize(const json& record)
{
    // What a component added in the engine saved before GUI objects existed.
    if (IsPlaceholderEntry(record))
        return Initialize();
    // A group falls back as a whole. If Cutout reads well but CutoutVal does not, both return to
    // their defaults, while the groups before and after keep what they read.
    ReadGuardedGroup(
        [&] {
            m_textureName = FilePart(ReadValue<std::string>(record, "TextureName"));
            m_alpha = ReadFloat(record, "Alpha");
            ResourceManager* resources = Resources();
            // Not an error of the group: the alpha just read stays, and only the texture and its
            // name are dropped.
            if (!resources)
            {
                m_texture = nullptr;
                m_textureName.clear();
                return;
            }
            m_texture = resources->GetResource<Texture>(m_textureName);
            // The name stays set during the wait, and OnResourceReady supplies the pointer.
            if (!m_texture)
                Await(m_textureName);
        },
        [&] {
            m_alpha = 1;
            m_textureName.clear();
        });
    ReadGuardedGroup([&] { m_mouseEvents = ReadValue<bool>(record, "Mouse"); }, [&] { m_mouseEvents = true; });
    ReadGuardedGroup([&] { m_tint = ReadValue<Vec4>(record, "Tint"); }, [&] { m_tint = Vec4(1, 1, 1, 1); });
    ReadGuardedGroup(
        [&] {
            m_cutout = ReadValue<bool>(record, "Cutout");
            m_cutoutValue = ReadFloat(record, "CutoutVal");
        },
        [&] {
            m_cutout = false;
            m_cutoutValue = 0;
        });
    ReadGuardedGroup(
        [&] {
            m_outline = ReadValue<bool>(record, "Outline");
            m_rotation = ReadFloat(record, "Angle");
        },
        [&] {
            m_outline = false;
            m_rotation = 0;
        });
    ReadGuardedGroup([&] { m_useWorld = ReadValue<bool>(record, "UseWorld"); }, [&] { m_useWorld = false; });
    ReadGuardedGroup(
        [&] {
            m_isFont = ReadValue<bool>(record, "isFont");
            m_text = ReadValue<std::string>(record, "GUIFontText");
            m_renderMode = static_cast<RENDER_MODE>(ReadValue<int>(record, "GUIRM"));
            m_size = ReadFloat(record, "GUIFontSize");
            m_fontName = ReadValue<std::string>(record, "GUIFontName");
            // Without a name there is nothing to look up or wait for, and m_font stays as it was.
            if (m_fontName.empty())
                return;
            ResourceManager* resources = Resources();
            m_font = resources ? resources->GetResource<Font>(m_fontName) : nullptr;
            if (!m_font)
                Await(m_fontName);
        },
        [&] {
            m_text.clear();
            m_renderMode = RENDER_LEFT;
            m_size = 1;
            m_font = nullptr;
            m_fontName.clear();
        });
    // A record that is loaded without Initialize still needs the listener for the names awaited
    // above; the placeholder branch got it from Initialize.
    m_listener.Listen(GetOwner(), this, &GUIObject::OnResourceReady);
}

// The x axis is mirrored and the scale counts as half the size. Position (3, 1) with scale (2, -1)
// covers x from -5 to -1 and y from 0 to 2, edges included. The rotation is not taken into
// account.
bool GUIObject::CheckIfInside(const Vec2& point) const
{
    const Transform* transform = GetOwner() ? GetOwner()->GetComponent<Transform>() : nullptr;
    if (!transform)
        return false;
    const Vec3 position = transform->GetLocalPosition();
    const Vec3 scale = transform->GetLocalScale();
    const float cx = -position.x, cy = position.y;
    const float hx = std::fabs(scale.x), hy = std::fabs(scale.y);
    return cx - hx <= point.x && point.x <= cx + hx && cy - hy <= point.y && point.y <= cy + hy;
}

void GUIObject::RenderFont(ShaderProgram& program)
{
    // Counted before the font test, so calls that draw nothing are included.
    ++m_fontRenders;
    if (!m_font)
        return;
    const Transform* transform = GetOwner() ? GetOwner()->GetComponent<Transform>() : nullptr;
    const Mat4x4 model = transform ? transform->GetTransformMatrix() : Mat4x4();
    // The alpha comes from m_alpha; the tint's own fourth component is not used for text.
    DrawTextQuads(program, m_buffer, *m_font, m_text, model,
                  {m_size, m_renderMode, Vec4(m_tint.x, m_tint.y, m_tint.z, m_alpha), m_outline});
}
}
