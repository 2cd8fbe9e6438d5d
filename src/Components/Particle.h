#pragma once

#include "System/Math/Vec3.h"
#include "System/Math/Vec4.h"

#include <utility>
#include <vector>

namespace OrvaneEngine
{
// One slot of an emitter's particle array. Dead slots keep their last values and are
// written again by later births.
struct Particle
{
    // A keyframe of one property: time is the normalised age (0 at birth, 1 at death).
    template <typename T>
    struct Step
    {
        float time = 0.0f;
        T value{};

        bool operator<(const Step& other) const { return time < other.time; }
    };
    using VelocityRange = std::pair<Vec3, Vec3>;
    using VelocitySteps = std::vector<Step<VelocityRange>>;
    using FloatSteps = std::vector<Step<float>>;
    using ColorSteps = std::vector<Step<Vec4>>;

    Vec3 position{0, 0, 0};
    Vec4 color{1, 1, 1, 1};
    float size = 1.0f;
    float age = 0.0f;
    float lifetime = 5.0f;
    float rotation = 0.0f;      // degrees
    float rotationSpeed = 0.0f; // degrees per second
    Vec3 velocity{1, 0, 0};
    Vec3 velocityFrom{0, 0, 0};
    Vec3 velocityTo{0, 0, 0};
    Vec3 direction{0, 0, 0}; // of the force: from the emitter's centre to the birth point
    float force = 0.0f;
    bool alive = false;
    Vec3 origin{0, 0, 0}; // the emitter's position for local particles
    unsigned textureId = 0;
    // The emitter's keyframe lists, borrowed.
    const VelocitySteps* velocitySteps = nullptr;
    const FloatSteps* sizeSteps = nullptr;
    const ColorSteps* colorSteps = nullptr;
    const FloatSteps* rotationSteps = nullptr;
    const FloatSteps* forceSteps = nullptr;

    // Dead, white, size 1, lifetime 5, moving along x.
    Particle() = default;
    Particle(const Vec3& position, const Vec4& color, float rotation, float rotationSpeed, float lifetime,
             const Vec3& velocity, const VelocitySteps* velocitySteps, const FloatSteps* sizeSteps,
             const ColorSteps* colorSteps, const FloatSteps* rotationSteps, unsigned textureId, const Vec3& direction,
             float force, const FloatSteps* forceSteps, const Vec3& origin, float size);

    // Ages the particle by dt: keyframes, motion, rotation. Past its lifetime it dies.
    void Update(float dt);

    Vec3 GetWorldPosition() const { return position + origin; }

    // A uniform draw between a and b in either order.
    static float DrawBetween(float a, float b);
};
}
