#pragma once

#include "Core/OEGORef.h"
#include "System/Event/Event.h"
#include "System/Math/Vec3.h"

#include <utility>
#include <vector>

namespace OrvaneEngine
{
class OGameObjectHandler;

// Contact events travel on the own managers of the two objects of a pair. Without contact
// data (a trigger was involved) the normal is zero and the point list empty.

class CollisionEnterEvent : public Event
{
public:
    OEGORef m_otherObject;
    Vec3 m_contactNormal;
    std::vector<Vec3> m_contactPoints;
    bool m_isTrigger = false;

    CollisionEnterEvent() = default;
    explicit CollisionEnterEvent(OEGORef other) : m_otherObject(other) {}
    CollisionEnterEvent(OEGORef other, Vec3 normal, std::vector<Vec3> points, bool isTrigger)
        : m_otherObject(other), m_contactNormal(normal), m_contactPoints(std::move(points)),
          m_isTrigger(isTrigger) {}

    // The script handle of the other object, with its current creation serial; an empty
    // handle when the id designates no live object.
    OGameObjectHandler GetOtherObject() const;
};

// The contact continues from the previous step.
class CollisionEvent : public Event
{
public:
    OEGORef m_otherObject;
    Vec3 m_contactNormal;
    std::vector<Vec3> m_contactPoints;
    bool m_isTrigger = false;

    CollisionEvent() = default;
    explicit CollisionEvent(OEGORef other) : m_otherObject(other) {}
    CollisionEvent(OEGORef other, Vec3 normal, std::vector<Vec3> points, bool isTrigger)
        : m_otherObject(other), m_contactNormal(normal), m_contactPoints(std::move(points)),
          m_isTrigger(isTrigger) {}

    OGameObjectHandler GetOtherObject() const;
};

class CollisionExitEvent : public Event
{
public:
    OEGORef m_otherObject;
    bool m_isTrigger = false;

    CollisionExitEvent() = default;
    explicit CollisionExitEvent(OEGORef other) : m_otherObject(other) {}
    CollisionExitEvent(OEGORef other, bool isTrigger) : m_otherObject(other), m_isTrigger(isTrigger) {}

    OGameObjectHandler GetOtherObject() const;
};

// A narrow-phase task has tested its share of pairs.
class CollisionSolveEvent : public Event
{
};

class CollisionFinishEvent : public Event
{
};
}
