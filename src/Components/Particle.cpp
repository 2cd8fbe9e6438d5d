/*
 * Carries one particle through its life: a constructor sets the birth values, and an update turns
 * age into a fraction of the lifetime, reads the keyframe lists at that fraction and then moves
 * and turns the particle. Size, force, colour and rotation speed are interpolated straight from
 * their lists, while velocity blends towards targets drawn at random from the next step's range.
 * The lists are borrowed, so they must outlive the particle, and their steps must be in rising
 * time order.
 */
#include "Components/Particle.h"

#include "System/Math/Random.h"

#include <cmath>

namespace OrvaneEngine
{
namespace
{
// The first step after t, or the list's length.
template <typename T>
std::size_t FirstAfter(const std::vector<Particle::Step<T>>& steps, float t)
{
    std::size_t i = 0;
    while (i < steps.size() && !(steps[i].time > t))
        ++i;
    return i;
}

// Between the two steps around t; before the first and after the last the value stays.
template <typename T>
void FollowSteps(const std::vector<Particle::Step<T>>* steps, float t, T& value)
{
    // With fewer than two steps the value given at birth stays for the whole life.
    if (!steps || steps->size() < 2)
        return;
    const std::size_t i = FirstAfter(*steps, t);
    if (i == 0 || i >= steps->size())
        return;
    const Particle::Step<T>& a = (*steps)[i - 1];
    const Particle::Step<T>& b = (*steps)[i];
    // Steps (0, 1) and (0.5, 3) at t = 0.25 give 1 + 2 * 0.5 = 2. Here b.time > t >= a.time, so
    // the divisor is above zero.
    value = a.value + (b.value - a.value) * ((t - a.time) / (b.time - a.time));
}
}

float Particle::DrawBetween(float a, float b)
{
    const float lo = a < b ? a : b, hi = a < b ? b : a;
    return lo + RandomFloat() * (hi - lo);
}

// Both ends of the velocity blend start at the birth velocity, so it holds until the first step is
// passed.
Particle::Particle(const Vec3& position, const Vec4& color, float rotation, float rotationSpeed, float lifetime,
                   const Vec3& velocity, const VelocitySteps* velocitySteps, const FloatSteps* sizeSteps,
                   const ColorSteps* colorSteps, const FloatSteps* rotationSteps, unsigned textureId,
                   const Vec3& direction, float force, const FloatSteps* forceSteps, const Vec3& origin, float size)
    : position(position), color(color), size(size), lifetime(lifetime), rotation(rotation),
      rotationSpeed(rotationSpeed), velocity(velocity), velocityFrom(velocity), velocityTo(velocity),
      direction(direction), force(force), alive(true), origin(origin), textureId(textureId),
      velocitySteps(velocitySteps), sizeSteps(sizeSteps), colorSteps(colorSteps), rotationSteps(rotationSteps),
      forceSteps(forceSteps)
{
}

void Particle::Update(float dt)
{
    const float t0 = age / lifetime, t1 = (age + dt) / lifetime;
    // A zero lifetime gives NaN here, which dies too.
    if (!(t1 < 1.0f))
    {
        alive = false;
        age += dt;
        return;
    }

    if (velocitySteps && velocitySteps->size() > 1)
    {
        const VelocitySteps& steps = *velocitySteps;
        // k counts the step times already passed at t0, i is the first step after t1.
        std::size_t k = 0, i = steps.size();
        for (std::size_t j = 0; j < steps.size(); ++j)
        {
            if (steps[k].time < t0)
                ++k;
            if (steps[j].time > t1)
            {
                i = j;
                break;
            }
        }
        if (i < steps.size())
        {
            // Equal means that no step was passed in this update. With steps at 0, 0.5 and 1,
            // going from 0.45 to 0.55 gives k = 1 and i = 2, so a new target is drawn; from 0.55
            // to 0.65 both are 2 and h is 0.3.
            if (i == k)
            {
                const float h = i == 0 ? t1 / steps[0].time
                                       : (t1 - steps[i - 1].time) / (steps[i].time - steps[i - 1].time);
                velocity = velocityFrom * (1.0f - h) + velocityTo * h;
            }
            else
            {
                velocity = velocityTo;
                velocityFrom = velocityTo;
                const VelocityRange& range = steps[i].value;
                velocityTo.x = DrawBetween(range.first.x, range.second.x);
                velocityTo.y = DrawBetween(range.first.y, range.second.y);
                velocityTo.z = DrawBetween(range.first.z, range.second.z);
            }
        }
    }
    FollowSteps(sizeSteps, t1, size);
    FollowSteps(forceSteps, t1, force);
    FollowSteps(colorSteps, t1, color);
    FollowSteps(rotationSteps, t1, rotationSpeed);

    position += (velocity + direction * force) * dt;
    rotation += rotationSpeed * dt;
    // One turn is enough while a single update adds less than 360 degrees: 350 + 20 wraps to 10.
    if (rotation >= 360.0f)
        rotation -= 360.0f;
    else if (rotation < 0.0f)
        rotation += 360.0f;
    age += dt;
}
}
