#pragma once

#include "Components/Component.h"
#include "Components/ReadyListener.h"
#include "System/Graphics/PendingNames.h"
#include "System/Graphics/TextLayout.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec4.h"

#include <string>

namespace OrvaneEngine
{
class Font;
class Graphics;
class ResourceManager;
class ResourceReadyEvent;
class ShaderProgram;
class Texture;

// A screen overlay: a textured quad (tint, alpha, rotation, alpha cut-out) that the
// renderer's GUI pass draws, or a text drawn with a font.
class GUIObject : public Component
{
public:
    GUIObject() = default;

    void Initialize() override;
    void Destroy() override;
    json Serialize() const override;
    void Deserialize(const json& record) override;
    // Quads are drawn by the renderer's GUI pass.
    void Render() {}

    // The named texture, or a wait for it with one line when it is not loaded; either way
    // the file-name part is the texture name a save writes.
    void SetTexture(const std::string& name);
    void SetTexture(const Texture* texture);
    const Texture* GetTexture() const { return m_texture; }
    std::string GetTextureName() const { return m_textureName; }
    // A font not loaded empties the font name and keeps the font drawn.
    void SetFont(const std::string& name);
    void SetFont(const Font* font);
    const Font* GetFont() const { return m_font; }
    const std::string& GetFontName() const { return m_fontName; }

    void SetText(const std::string& text) { m_text = text; }
    std::string GetText() const { return m_text; }
    void SetTint(const Vec4& tint) { m_tint = tint; }
    const Vec4& GetTint() const { return m_tint; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    float GetAlpha() const { return m_alpha; }
    // Degrees about the view axis.
    void SetRotation(float degrees) { m_rotation = degrees; }
    float GetRotation() const { return m_rotation; }
    void SetCutoutValue(float value) { m_cutoutValue = value; }
    float GetCutoutValue() const { return m_cutoutValue; }
    void SetSize(float size) { m_size = size; }
    float GetSize() const { return m_size; }
    void SetCutout(bool on) { m_cutout = on; }
    bool GetCutout() const { return m_cutout; }
    void SetIfOutline(bool on) { m_outline = on; }
    bool GetIfOutline() const { return m_outline; }
    void SetIfUseWorld(bool on) { m_useWorld = on; }
    bool GetIfUseWorld() const { return m_useWorld; }
    // Kept and saved; nothing raises mouse events for GUI objects.
    void SetIfMouseEventsEnabled(bool on) { m_mouseEvents = on; }
    bool GetIfMouseEventsEnabled() const { return m_mouseEvents; }
    void SetIsFont(bool on) { m_isFont = on; }
    bool GetIsFont() const { return m_isFont; }
    void SetRenderMode(RENDER_MODE mode) { m_renderMode = mode; }
    RENDER_MODE GetRenderMode() const { return m_renderMode; }
    const PendingNames& GetPendingNames() const { return m_pending; }

    // Stores the pointer, nothing else.
    void SetGraphicsInstance(Graphics* system) { m_graphics = system; }
    Graphics* GetGraphicsInstance() const { return m_graphics; }

    // Whether point lies in the quad the owner's local position and scale give.
    bool CheckIfInside(const Vec2& point) const;
    // With the text program in use and its "proj" and "view" set; the GUI pass calls it only
    // with a font.
    void RenderFont(ShaderProgram& program);
    // Calls of RenderFont.
    unsigned GetFontRenderCount() const { return m_fontRenders; }
    unsigned GetVertexBuffer() const { return m_buffer; }

private:
    ResourceManager* Resources() const;
    void Await(const std::string& name);
    void OnResourceReady(ResourceReadyEvent* event);

    const Texture* m_texture = nullptr;
    float m_alpha = 1;
    float m_rotation = 0;
    bool m_mouseEvents = true;
    bool m_isFont = false;
    bool m_cutout = false;
    bool m_outline = false;
    Vec4 m_tint{1, 1, 1, 1};
    float m_cutoutValue = 0;
    std::string m_text;
    const Font* m_font = nullptr;
    float m_size = 1;
    bool m_useWorld = false;
    RENDER_MODE m_renderMode = RENDER_LEFT;
    Graphics* m_graphics = nullptr;
    PendingNames m_pending;
    ReadyListener m_listener;
    std::string m_fontName;
    std::string m_textureName;
    unsigned m_buffer = 0;
    unsigned m_fontRenders = 0;
};
}
