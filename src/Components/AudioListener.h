#pragma once

#include "Components/Component.h"

namespace OrvaneEngine
{
// The point sound is heard from: its owner's transform. It has no fields of its own, so
// its pool entry holds only the keys every entry carries.
class AudioListener : public Component
{
public:
    void Initialize() override {}
    void Destroy() override {}
    json Serialize() const override { return json(); }
    void Deserialize(const json&) override {}
};
}
