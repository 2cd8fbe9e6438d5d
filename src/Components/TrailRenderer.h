#pragma once

#include "Components/Component.h"
#include "Components/TrailPoint.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"
#include "System/Math/Vec4.h"

#include <string>
#include <vector>

namespace OrvaneEngine
{
class Graphics;
class ShaderProgram;
class Texture;

// A fading ribbon behind its moving object: a cross-section is added whenever the object
// has moved step units, each one lives lifetime seconds, and the whole ribbon is one
// textured strip whose alpha follows each point's remaining life. UpdateTrail runs on a
// worker; every GL call runs on the main thread (Initialize, Render, Destroy), never in
// Deserialize, which the level loader's thread may run.
class TrailRenderer : public Component
{
public:
    // The texture name of a trail without one.
    static constexpr const char* kNoTexture = "Nothing";

    TrailRenderer() = default;
    TrailRenderer(const TrailRenderer&) = delete;
    TrailRenderer& operator=(const TrailRenderer&) = delete;
    ~TrailRenderer() override;

    // A slot handed out again starts as constructed; then the trail begins empty at the
    // owner's position and, on the GL thread, gets its buffers.
    void Initialize() override;
    // Deletes the buffers and empties the trail.
    void Destroy() override;
    json Serialize() const override;
    // Required keys first; a failing read changes nothing. "TRRepeats" and "TRTexture" fall
    // back on their own. A record of only the pool's keys gives a freshly added trail.
    void Deserialize(const json& record) override;

    // Ages the points, drops the expired ones and adds one when the owner has moved far
    // enough. Worker thread.
    void UpdateTrail(float dt);
    // Draws the strip with texture unit 0 as "tex"; the caller has made the trail program
    // current with "view" and "proj". Nothing is drawn with fewer than two points.
    void Render(ShaderProgram& shader);

    void SetWidth(float width) { m_width = width; }
    float GetWidth() const { return m_width; }
    void SetRotation(int degrees) { m_rotation = degrees; }
    int GetRotation() const { return m_rotation; }
    void SetStep(float step) { m_step = step; }
    float GetStep() const { return m_step; }
    void SetLifetime(float seconds) { m_lifetime = seconds; }
    float GetLifetime() const { return m_lifetime; }
    void SetColor(const Vec4& colour) { m_colour = colour; }
    void SetColor(float r, float g, float b, float a) { m_colour = Vec4(r, g, b, a); }
    const Vec4& GetColor() const { return m_colour; }
    void SetRed(float r) { m_colour.x = r; }
    void SetGreen(float g) { m_colour.y = g; }
    void SetBlue(float b) { m_colour.z = b; }
    void SetAlpha(float a) { m_colour.w = a; }
    void SetRepeats(int repeats) { m_repeats = repeats; }
    int GetRepeats() const { return m_repeats; }
    // With a texture its name is kept; with none the name becomes "Nothing".
    void SetTexture(const Texture* texture);
    const Texture* GetTexture() const { return m_texture; }
    const std::string& GetTextureName() const { return m_textureName; }

    void SetGraphicsInstance(Graphics* system) { m_graphics = system; }
    Graphics* GetGraphicsInstance() const { return m_graphics; }

    const std::vector<TrailPoint>& GetPoints() const { return m_points; }
    // Fills the vertex arrays from the points, as Render uploads them; the vertex count.
    std::size_t BuildVertices();
    const std::vector<Vec3>& GetPositions() const { return m_positions; }
    const std::vector<Vec4>& GetColours() const { return m_colours; }
    const std::vector<Vec2>& GetTexCoords() const { return m_texCoords; }
    // The GL names of the vertex array and of the three buffers; 0 when not made.
    unsigned GetVertexArray() const { return m_vertexArray; }
    unsigned GetBuffer(unsigned i) const { return m_buffers[i]; }
    // Render calls, drawn or not.
    unsigned GetRenderCount() const { return m_renders; }

private:
    void ResetSettings();
    void CreateBuffers();
    void DeleteBuffers();

    float m_width = 0.25f;
    int m_rotation = 0;
    float m_step = 0.0f;
    float m_lifetime = 1.0f;
    Vec4 m_colour{1, 1, 1, 1};
    int m_repeats = 1;
    const Texture* m_texture = nullptr;
    std::string m_textureName = kNoTexture;

    Vec3 m_lastSample{0, 0, 0};
    std::vector<TrailPoint> m_points;
    std::vector<Vec3> m_positions;
    std::vector<Vec4> m_colours;
    std::vector<Vec2> m_texCoords;
    // Positions, colours, texture coordinates.
    unsigned m_buffers[3] = {0, 0, 0};
    unsigned m_vertexArray = 0;
    Graphics* m_graphics = nullptr;
    unsigned m_renders = 0;
};
}
