/*
 * Moves an object by advancing a capsule in short steps and querying the collision system at each
 * one. m_capsule is the shared state: Update and ListenTransformEdit refresh it from the
 * transform, Move starts from it and writes the result to the transform, and MoveCapsule shifts
 * the capsule alone. Ground contact found by Move is kept in m_groundedThisFrame, which the next
 * Update copies into m_grounded and clears. Loading splits in two: ReadRecord takes the settings,
 * and Listen subscribes to the owner's events on the thread that may do so. Without a collision
 * system, moves run unhindered.
 */
#include "Components/CharacterController.h"

#include "Components/PlaceholderEntry.h"
#include "Components/Transform.h"
#include "Core/GuardedGroup.h"
#include "Core/JsonRead.h"
#include "System/Event/ObjectEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/CollisionSystem.h"
#include "System/Graphics/Graphics.h"
#include "System/Math/OEMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace OrvaneEngine
{
namespace
{
constexpr float kStep = 0.1f;
constexpr float kLongestMove = 10.0f;
// A capsule wedged between contacts can keep finding a first contact at t <= 0.
constexpr int kMaxCapsuleIterations = 16;
constexpr float kParallel = 1e-6f;

// Slope limits are compared as cosines, since a unit normal's dot product with up is one: 30
// degrees gives about 0.866, and flatter ground gives more.
float SlopeCosine(float degrees) { return std::cos(degrees / 180.0f * OEMath::kPi); }

Transform* TransformOf(GameObject* owner) { return owner ? owner->GetComponent<Transform>() : nullptr; }
}

CharacterController::CharacterController() : m_capsule(0.5f, Vec3(0, 0, 0), Vec3(0, 1, 0)) {}

// m_listener and m_listenedTo are left out and start empty, so Destroy on the copy deregisters
// nothing of the original's. A new field has to be added to this list by hand.
CharacterController::CharacterController(const CharacterController& other)
    : Component(other), m_slopeAngle(other.m_slopeAngle), m_offset(other.m_offset), m_radius(other.m_radius),
      m_height(other.m_height), m_capsule(other.m_capsule), m_grounded(other.m_grounded), m_layer(other.m_layer),
      m_collidedSide(other.m_collidedSide), m_collidedBottom(other.m_collidedBottom),
      m_collidedTop(other.m_collidedTop), m_groundedThisFrame(other.m_groundedThisFrame),
      m_slopeCosine(other.m_slopeCosine), m_collision(other.m_collision)
{
}

void CharacterController::ResetShape()
{
    m_slopeAngle = 30.0f;
    m_slopeCosine = SlopeCosine(m_slopeAngle);
    m_offset = Vec3(0, 0, 0);
    m_radius = 0.5f;
    m_height = 1.0f;
}

void CharacterController::Initialize()
{
    Reset();
    // The first update queries before it refreshes: from where the object stands, not
    // from the origin.
    if (const Transform* transform = TransformOf(GetOwner()))
    {
        m_capsule.center = transform->GetWorldPosition();
        m_capsule.axis = transform->GetUpVector();
    }
    Listen(GetOwner());
}

void CharacterController::Reset()
{
    ResetShape();
    // A slot handed out again starts as a new controller: the old shape, layer and
    // ground contact must not reach its first queries.
    m_capsule = Capsule(0.5f, Vec3(0, 0, 0), Vec3(0, 1, 0));
    m_capsule.halfLength = 1.0f;
    m_layer = 0;
    m_groundedThisFrame = false;
    // Lasts until the next Update, which overwrites it with m_groundedThisFrame, false here, and
    // then runs its own probe.
    m_grounded = true;
    m_collidedSide = m_collidedBottom = m_collidedTop = false;
}

void CharacterController::Destroy()
{
    if (m_listenedTo)
        m_listener.DeregisterFromManager(m_listenedTo);
    m_listener.Clear();
    m_listenedTo = nullptr;
}

void CharacterController::Listen(GameObject* owner)
{
    // Dropping the old subscription first keeps repeated calls, as from Initialize and then
    // Deserialize, at one handler.
    Destroy();
    if (!owner)
        return;
    m_listenedTo = owner->GetEventManager();
    m_listener.Register(m_listenedTo, this, &CharacterController::ListenTransformEdit);
}

void CharacterController::SetSlopeAngle(float degrees)
{
    m_slopeAngle = degrees;
    m_slopeCosine = SlopeCosine(degrees);
}

void CharacterController::Update()
{
    // Ground found by Move since the last Update counts for this frame; the flag is then cleared
    // to gather the next contacts.
    m_grounded = m_groundedThisFrame;
    m_collidedSide = m_collidedBottom = m_collidedTop = false;
    m_groundedThisFrame = false;
    Transform* transform = TransformOf(GetOwner());
    if (!transform)
        return;

    if (m_collision)
    {
        // A radius 5 percent larger, 0.5 becoming 0.525, lets the probe reach ground the capsule
        // rests on without overlapping.
        Capsule probe = m_capsule;
        probe.radius *= 1.05f;
        const Vec3 up = transform->GetUpVector();
        for (const Collision& hit : m_collision->GetCollision(probe, GetAttachedGOID(), m_layer))
            if (hit.collisionNormal * up > m_slopeCosine)
                m_grounded = m_collidedBottom = true;
    }

    m_capsule.radius = m_radius;
    m_capsule.halfLength = m_height;
    m_capsule.center = transform->GetWorldPosition() + m_offset.SpecialScale(transform->GetWorldScale());
    m_capsule.axis = transform->GetUpVector();
}

void CharacterController::Move(Vec3 v)
{
    const float length = v.Length();
    // A displacement that is not finite would carry NaN into the transform.
    if (!(length > 1e-5f) || !std::isfinite(length))
        return;
    Transform* transform = TransformOf(GetOwner());
    if (!transform)
        return;
    const Vec3 direction = v / length;
    const float distance = std::min(length, kLongestMove);
    Capsule query = m_capsule;
    Vec3 centre = m_capsule.center;
    const Vec3 up = transform->GetUpVector();

    // The remaining distance counted from the step index, so that float error cannot add a
    // sliver of a step at the end.
    for (int k = 0;; ++k)
    {
        // A distance of 0.25 gives steps of 0.1, 0.1 and 0.05; at k = 3 the remainder is negative
        // and the loop ends.
        const float remaining = distance - kStep * float(k);
        if (!(remaining > 0))
            break;
        Vec3 step = direction * std::min(remaining, kStep);
        const Vec3 tentative = centre + step;
        query.center = tentative;
        const std::vector<Collision> hits =
            m_collision ? m_collision->GetCollision(query, GetAttachedGOID(), m_layer) : std::vector<Collision>{};
        for (const Collision& hit : hits)
        {
            const Vec3& n = hit.collisionNormal;
            const float along = n * step;
            if (along > 0)
                step -= n * along;
        }
        // The correction is spread over the hits and four passes: one hit with penetration 0.1
        // adds 0.04 a pass, 0.16 in all, and with two such hits each adds half that.
        const float share = hits.empty() ? 0.0f : 0.4f / float(hits.size());
        for (int pass = 0; pass < 4; ++pass)
            for (const Collision& hit : hits)
            {
                if (hit.contactCount == 0)
                    continue;
                const Vec3& n = hit.collisionNormal;
                const Contact& first = hit.contacts[0];
                // Ground needs a normal within the slope limit and a contact point below the
                // capsule's centre.
                if (n * up > m_slopeCosine && (tentative - first.point) * up > 0)
                    m_groundedThisFrame = m_grounded = true;
                step += n * (first.penetration * share);
            }
        centre += step;
    }
    // The displacement is added, not the centre assigned, because the capsule's centre may be
    // offset from the object's position.
    transform->SetWorldPosition(transform->GetWorldPosition() + (centre - m_capsule.center));
}

// v is what is left of the move. Each iteration advances to the earliest contact time and keeps
// the rest: a first time of 0.25 uses a quarter of v and leaves three quarters. v is scaled, not
// turned along the contact.
void CharacterController::MoveCapsule(Vec3 v)
{
    for (int iteration = 0; iteration < kMaxCapsuleIterations; ++iteration)
    {
        const float lengthSqr = v.LengthSqr();
        if (!(lengthSqr > 0.001f) || !std::isfinite(lengthSqr))
            return;
        Capsule moved = m_capsule;
        moved.center += v;
        const std::vector<Collision> hits =
            m_collision ? m_collision->GetCollision(moved, GetAttachedGOID(), m_layer) : std::vector<Collision>{};
        float first = std::numeric_limits<float>::infinity();
        for (const Collision& hit : hits)
        {
            const float approach = hit.collisionNormal * v;
            // A contact the move runs along gives no time of contact.
            if (hit.contactCount == 0 || std::fabs(approach) < kParallel)
                continue;
            // The time, as a fraction of v, at which the surface is one radius from the centre:
            // radius 0.5, a wall 2 ahead and a move of 3 straight towards it give (0.5 - 2) / -3 =
            // 0.5.
            const float t =
                (m_capsule.radius + hit.collisionNormal * (hit.contacts[0].point - m_capsule.center)) / approach;
            if (t < first)
                first = t;
        }
        if (!std::isfinite(first))
        {
            m_capsule.center += v;
            return;
        }
        m_capsule.center += v * first;
        v = v * (1.0f - first);
    }
}

void CharacterController::ListenTransformEdit(TransformEditEvent*)
{
    const Transform* transform = TransformOf(GetOwner());
    if (!transform)
        return;
    const Vec3 scale = transform->GetLocalScale();
    // Absolute values keep the radius positive under a mirrored scale: (-2, 1, 1) with m_radius
    // 0.5 gives 1.
    const Vec3 size = scale.GetAbs();
    m_capsule.center = transform->GetWorldPosition() + m_offset.SpecialScale(scale);
    m_capsule.axis = transform->GetUpVector();
    m_capsule.radius = m_radius * std::max({size.x, size.y, size.z});
}

void CharacterController::DebugDraw(Graphics* graphics, Vec3 colour)
{
    const Vec3 reach = m_capsule.axis * m_capsule.halfLength;
    graphics->Draw3DCircle(m_capsule.center + reach, m_capsule.radius, 12, colour, 360, false);
    graphics->Draw3DCircle(m_capsule.center - reach, m_capsule.radius, 12, colour, 360, false);
}

json CharacterController::Serialize() const
{
    json record = json::object();
    record["mMaxSlopeAngle"] = m_slopeAngle;
    record["mOffset"] = m_offset;
    record["mRadius"] = m_radius;
    record["mHeight"] = m_height;
    record["mLayer"] = m_layer;
    return record;
}

void CharacterController::ReadRecord(const json& record)
{
    if (IsPlaceholderEntry(record))
        return Reset();
    ReadGuardedGroup(
        [&] {
            const float slope = ReadFloat(record, "mMaxSlopeAngle");
            const Vec3 offset = ReadValue<Vec3>(record, "mOffset");
            const float radius = ReadFloat(record, "mRadius");
            const float height = ReadFloat(record, "mHeight");
            m_slopeAngle = slope;
            m_offset = offset;
            m_radius = radius;
            m_height = height;
        },
        [&] { Reset(); });
    // Read after the shape group, whose fallback Reset would set the layer back to 0.
    ReadGuardedGroup([&] { m_layer = ReadValue<unsigned>(record, "mLayer"); }, [&] { m_layer = 0; });
    m_slopeCosine = SlopeCosine(m_slopeAngle);
    m_grounded = true;
    m_collidedSide = m_collidedBottom = m_collidedTop = false;
    // Default sizes stand in until Update copies m_radius and m_height into the capsule.
    m_capsule.radius = 0.5f;
    m_capsule.halfLength = 1.0f;
}

void CharacterController::Deserialize(const json& record)
{
    ReadRecord(record);
    Listen(GetOwner());
}

void CharacterController::DeserializeAsync(const json& record, GFactory* objects)
{
    if (!objects)
        return Deserialize(record);
    // Looked up before the record is read, so that an id past the pool throws with the settings
    // untouched.
    GameObject* owner = &objects->at(GetAttachedGOID());
    ReadRecord(record);
    // Managers belong to the main thread: the subscription waits for the swap.
    if (GameObjectFactory* factory = owner->GetGameObjectFactory())
        factory->PostToMainThread([this, owner] { Listen(owner); });
}
}
