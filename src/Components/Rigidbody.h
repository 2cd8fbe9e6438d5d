#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
// Its fields come with the physics system; the collision step already reads its bounce.
class Rigidbody : public RecordComponent
{
public:
    static constexpr float kDefaultRestitution = 0.2f;

    void Initialize() override;
    void Deserialize(const json& record) override;

    // The kept record's "Restitution" when it is a number, else the default.
    float GetRestitution() const { return m_restitution; }

private:
    float m_restitution = kDefaultRestitution;
};
}
