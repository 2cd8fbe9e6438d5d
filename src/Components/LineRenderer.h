#pragma once

#include "Components/Component.h"
#include "Components/ReadyListener.h"
#include "System/Event/EventListener.h"
#include "System/Graphics/PendingNames.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"
#include "System/Math/Vec4.h"

#include <array>
#include <string>

namespace OrvaneEngine
{
class EventManager;
class GameObject;
class Graphics;
class ResourceReadyEvent;
class ShaderProgram;
class Texture;

// A straight, textured band from its object to an end point that always faces the
// camera. Its texture is found by name and may arrive later. Main thread only, but for
// DeserializeAsync, which leaves the look-up and the subscription to the main thread.
class LineRenderer : public Component
{
public:
    // What Render uploads: four vertices of (position, signed half width), their texture
    // coordinates, and "line_vec".
    struct Vertices
    {
        std::array<Vec4, 4> positions;
        std::array<Vec2, 4> texCoords;
        Vec3 lineVector;
    };

    LineRenderer() = default;
    LineRenderer(const LineRenderer&) = delete;
    LineRenderer& operator=(const LineRenderer&) = delete;
    ~LineRenderer() override;

    // A slot handed out again starts as constructed.
    void Initialize() override;
    // Deletes the buffers and leaves the owner's manager.
    void Destroy() override;
    json Serialize() const override;
    // Required keys first; a failing read changes nothing. "Tint" falls back to white. The
    // texture is bound, or awaited when not loaded yet. Subscribes once per manager.
    void Deserialize(const json& record) override;
    void DeserializeAsync(const json& record, GFactory* objects) override;

    void HandleResourceReadyEvent(ResourceReadyEvent* event);
    // Draws the band with texture unit 0 as "tex"; the caller has made the line program
    // current with "view", "proj" and "view_vec".
    void Render(ShaderProgram& shader);
    // The band as Render draws it now.
    Vertices BuildVertices() const;

    void SetWorldMode(bool world) { m_worldMode = world; }
    bool GetWorldMode() const { return m_worldMode; }
    void SetWidth(float width) { m_width = width; }
    float GetWidth() const { return m_width; }
    void SetXTile(int repeats) { m_xRepeats = repeats; }
    int GetXTile() const { return m_xRepeats; }
    void SetYTile(int repeats) { m_yRepeats = repeats; }
    int GetYTile() const { return m_yRepeats; }
    void SetEndPoint(const Vec3& point) { m_point = point; }
    const Vec3& GetEndPoint() const { return m_point; }
    void SetTint(const Vec4& tint) { m_tint = tint; }
    Vec4 GetTint() const { return m_tint; }
    // With a texture its name is kept; with none the name becomes "".
    void SetTexture(const Texture* texture);
    const Texture* GetTexture() const { return m_texture; }
    const std::string& GetTextureName() const { return m_textureName; }

    void SetGraphicsInstance(Graphics* system) { m_graphics = system; }
    Graphics* GetGraphicsInstance() const { return m_graphics; }

    const PendingNames& GetPendingNames() const { return m_pending; }
    unsigned GetBuffer(unsigned i) const { return m_buffers[i]; }
    unsigned GetVertexArray() const { return m_vertexArray; }
    // Render calls.
    unsigned GetRenderCount() const { return m_renders; }

private:
    void ResetSettings();
    // Reads the settings; the texture is looked up afterwards.
    void ReadSettings(const json& record);
    // Main thread: the subscription, then the texture's look-up or wait.
    void Subscribe(GameObject* owner);
    void Unsubscribe();
    void Resolve(GameObject* owner);
    void DeleteBuffers();

    bool m_worldMode = true;
    float m_width = 0.2f;
    int m_xRepeats = 1;
    int m_yRepeats = 1;
    Vec3 m_point{0, 0, 0};
    const Texture* m_texture = nullptr;
    std::string m_textureName;
    Vec4 m_tint{1, 1, 1, 1};

    // Vertices, texture coordinates.
    unsigned m_buffers[2] = {0, 0};
    unsigned m_vertexArray = 0;
    Graphics* m_graphics = nullptr;
    PendingNames m_pending;
    ReadyListener m_ready; // on the owner's manager, once
    unsigned m_renders = 0;
};
}
