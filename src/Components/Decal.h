#pragma once

#include "Components/Component.h"
#include "Components/ReadyListener.h"
#include "System/Event/EventListener.h"
#include "System/Graphics/PendingNames.h"
#include "System/Math/Vec4.h"

#include <string>

namespace OrvaneEngine
{
class EventManager;
class GameObject;
class Graphics;
class ResourceReadyEvent;
class ShaderProgram;
class Texture;

// Projects a texture onto what lies inside a box: the owner's transform places, turns and
// sizes the "Box" mesh, and the surfaces inside it drawn by renderers that receive decals
// take the texture, tinted and optionally cut out by alpha. The camera's decal pass draws
// it after the scene is lit.
class Decal : public Component
{
public:
    // No texture, no cut-out; the tint is kept. Listens for its texture on the owner.
    void Initialize() override;
    // Stops listening: a slot handed out again hears nothing of its old owner.
    void Destroy() override;
    json Serialize() const override;
    // Two groups, each falling back to its defaults on a document error: "TexName", then
    // "cutout", "cutoutval" and "Tint". A texture not loaded yet is waited for.
    void Deserialize(const json& record) override;
    // The texture look-up and the listening wait for the main thread.
    void DeserializeAsync(const json& record, GFactory* objects) override;

    // Null is ignored.
    void SetTexture(const Texture* texture);
    const Texture* GetTexture() const { return m_texture; }
    // The GL name the decal pass binds; 0 without a texture.
    unsigned GetTexID() const { return m_textureId; }
    const std::string& GetTextureName() const { return m_textureName; }
    void SetTint(const Vec4& tint) { m_tint = tint; }
    const Vec4& GetTint() const { return m_tint; }
    void SetCutout(bool cutout) { m_cutout = cutout; }
    bool GetCutout() const { return m_cutout; }
    void SetCutoutValue(float value) { m_cutoutValue = value; }
    float GetCutoutValue() const { return m_cutoutValue; }
    // A null renderer leaves the one stored before.
    void SetGraphicsInstance(Graphics* graphics)
    {
        if (graphics)
            m_graphics = graphics;
    }
    Graphics* GetGraphicsInstance() const { return m_graphics; }

    // The camera's decal pass has the program in use, the box's vertex array, the texture
    // on unit 2 and its own matrices bound. Draws nothing without a loaded "Box" mesh.
    void Render(Graphics* graphics, ShaderProgram& program) const;

    // A texture whose name is awaited is taken as SetTexture takes it.
    void HandleResourceReadyEvent(ResourceReadyEvent* event);

    const PendingNames& GetPendingNames() const { return m_pending; }

private:
    void ResetSettings();
    // Listens on the owner's own manager, once per manager.
    void Listen(GameObject* owner);
    void StopListening();
    void ReadSettings(const json& record);
    // Takes the texture of the name kept, or waits for it.
    void ResolveTexture(GameObject* owner);

    const Texture* m_texture = nullptr;
    bool m_cutout = false;
    float m_cutoutValue = 0.0f;
    Vec4 m_tint{1, 1, 1, 1};
    unsigned m_textureId = 0;
    std::string m_textureName;
    Graphics* m_graphics = nullptr;
    ReadyListener m_ready; // on the owner's manager, once
    PendingNames m_pending;
};
}
