#pragma once

#include "Components/Component.h"
#include "Components/ReadyListener.h"
#include "System/Graphics/PendingNames.h"
#include "System/Graphics/TextLayout.h"
#include "System/Math/Vec4.h"

#include <string>

namespace OrvaneEngine
{
class Font;
class Graphics;
class ResourceManager;
class ResourceReadyEvent;
class ShaderProgram;

// A string drawn in the scene with a font: one quad per glyph in the owner's local space,
// or fixed to the screen (2D). Settings are saved under "TR" keys.
class TextRenderer : public Component
{
public:
    TextRenderer() = default;
    explicit TextRenderer(const std::string& text) : m_text(text) {}

    void Initialize() override;
    void Destroy() override;
    json Serialize() const override;
    void Deserialize(const json& record) override;

    void SetText(const std::string& text) { m_text = text; }
    const std::string& GetText() const { return m_text; }
    void SetColor(const Vec4& colour) { m_colour = colour; }
    void SetColor(float r, float g, float b, float a) { m_colour = Vec4(r, g, b, a); }
    const Vec4& GetColor() const { return m_colour; }
    void SetRed(float v) { m_colour.x = v; }
    float GetRed() const { return m_colour.x; }
    void SetGreen(float v) { m_colour.y = v; }
    float GetGreen() const { return m_colour.y; }
    void SetBlue(float v) { m_colour.z = v; }
    float GetBlue() const { return m_colour.z; }
    void SetAlpha(float v) { m_colour.w = v; }
    float GetAlpha() const { return m_colour.w; }
    void SetRenderMode(RENDER_MODE mode) { m_renderMode = mode; }
    RENDER_MODE GetRenderMode() const { return m_renderMode; }
    void SetSize(float size) { m_size = size; }
    float GetSize() const { return m_size; }
    // Screen-space text.
    void Set2D(bool on) { m_2d = on; }
    bool Get2D() const { return m_2d; }
    void SetOutline(bool on) { m_outline = on; }
    bool GetOutline() const { return m_outline; }

    // The named font when it is loaded, else none; waits for nothing.
    void SetFont(const std::string& name);
    // A font and its name; null changes nothing.
    void SetFont(const Font* font);
    const Font* GetFont() const { return m_font; }
    const std::string& GetFontName() const { return m_fontName; }
    const PendingNames& GetPendingNames() const { return m_pending; }

    // Stores the pointer, nothing else.
    void SetGraphicsInstance(Graphics* system) { m_graphics = system; }
    Graphics* GetGraphicsInstance() const { return m_graphics; }

    // With the text program in use and its "proj" and "view" set. Without a font it waits
    // for the font name instead (once per name) and draws nothing.
    void Render(ShaderProgram& program);
    // Calls of Render, drawn or not.
    unsigned GetRenderCount() const { return m_renders; }
    unsigned GetVertexBuffer() const { return m_buffer; }

private:
    ResourceManager* Resources() const;
    // Waits for the font name unless it is empty or already awaited.
    void AwaitFont();
    void OnResourceReady(ResourceReadyEvent* event);

    bool m_2d = false;
    bool m_outline = false;
    Vec4 m_colour{1, 1, 1, 1};
    std::string m_text;
    const Font* m_font = nullptr;
    float m_size = 1;
    RENDER_MODE m_renderMode = RENDER_LEFT;
    std::string m_fontName;
    ReadyListener m_listener;
    PendingNames m_pending;
    Graphics* m_graphics = nullptr;
    unsigned m_buffer = 0;
    unsigned m_renders = 0;
};
}
