#pragma once

#include "Components/RecordComponent.h"
#include "System/Math/Vec4.h"

namespace OrvaneEngine
{
class Font;
class Graphics;
class ShaderProgram;
class Texture;

// Its fields come with the rendering subsystem.
class GUIObject : public RecordComponent
{
public:
    // Stores the pointer, nothing else.
    void SetGraphicsInstance(Graphics* system) { m_graphics = system; }
    Graphics* GetGraphicsInstance() const { return m_graphics; }

    // What the GUI pass reads; the settings and their persistence come with the GUI.
    const Texture* GetTexture() const { return m_texture; }
    void SetTexture(const Texture* texture) { m_texture = texture; }
    float GetAlpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    // Degrees.
    float GetRotation() const { return m_rotation; }
    void SetRotation(float degrees) { m_rotation = degrees; }
    bool GetIsFont() const { return m_isFont; }
    void SetIsFont(bool on) { m_isFont = on; }
    bool GetCutout() const { return m_cutout; }
    void SetCutout(bool on) { m_cutout = on; }
    float GetCutoutValue() const { return m_cutoutValue; }
    void SetCutoutValue(float value) { m_cutoutValue = value; }
    Vec4 GetTint() const { return m_tint; }
    void SetTint(const Vec4& tint) { m_tint = tint; }
    const Font* GetFont() const { return m_font; }
    void SetFont(const Font* font) { m_font = font; }
    bool GetUseWorld() const { return m_useWorld; }
    void SetUseWorld(bool on) { m_useWorld = on; }
    // Glyphs come with the GUI text; until then the draws are counted.
    void RenderFont(ShaderProgram&) { ++m_fontRenders; }
    unsigned GetFontRenderCount() const { return m_fontRenders; }

private:
    Graphics* m_graphics = nullptr;
    const Texture* m_texture = nullptr;
    float m_alpha = 1;
    float m_rotation = 0;
    bool m_isFont = false;
    bool m_cutout = false;
    float m_cutoutValue = 0;
    Vec4 m_tint{1, 1, 1, 1};
    const Font* m_font = nullptr;
    bool m_useWorld = false;
    unsigned m_fontRenders = 0;
};
}
