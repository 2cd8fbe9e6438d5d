#pragma once

#include "System/Math/Contact.h"

#include <cfloat>

namespace OrvaneEngine
{
// The result of every contact routine. A fresh record (no contacts, penetration
// -FLT_MAX) means no contact; only the first contactCount contacts are meaningful.
struct Collision
{
    static constexpr unsigned MaxContacts = 8;

    Vec3 collisionNormal;
    Contact contacts[MaxContacts];
    float penetration = -FLT_MAX;
    unsigned int contactCount = 0;

    Collision() = default;
    Collision(const Collision&) = default;
    Collision& operator=(const Collision&) = default;

    // Appends a contact unless all slots are taken.
    void AddContact(const Vec3& point, float depth)
    {
        if (contactCount < MaxContacts)
        {
            contacts[contactCount].point = point;
            contacts[contactCount].penetration = depth;
            ++contactCount;
        }
    }
};
}
