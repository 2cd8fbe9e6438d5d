#pragma once

#include "Components/Component.h"

namespace OrvaneEngine
{
class Transform;

// What the four collider types share: the static, trigger and layer settings the collision
// system files and filters their proxies by. The setters only store: a proxy moves to the
// other tree at the next rebuild of the broad phase.
class Collider : public Component
{
public:
    // Nothing to give back but what the mesh collider listens to.
    void Destroy() override {}

    bool IsStatic() const { return m_static; }
    bool IsTrigger() const { return m_trigger; }
    void SetStatic(bool value) { m_static = value; }
    void SetTrigger(bool value) { m_trigger = value; }
    unsigned GetLayer() const { return m_layer; }
    void SetLayer(unsigned char layer) { m_layer = layer; }

protected:
    // Not static, not a trigger, layer 0.
    void ResetSettings();
    // "layer", "trigger" and "static", in that order; a missing or mistyped key throws the
    // document's error naming it, with the settings read before it kept.
    void ReadSettings(const json& record);
    void WriteSettings(json& record) const;
    // An entry with nothing but the keys every pool entry carries: what a collider added in
    // the engine was saved as before colliders had settings of their own.
    static bool HoldsNoSettings(const json& record);
    // Null without an owner or without a Transform.
    const Transform* OwnerTransform() const;

private:
    bool m_static = false;
    bool m_trigger = false;
    unsigned m_layer = 0;
};
}
