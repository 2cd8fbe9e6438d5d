#pragma once

#include "Components/Component.h"
#include "System/Event/EventListener.h"
#include "System/Math/Capsule.h"
#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
class CollisionSystem;
class EventManager;
class GameObject;
class Graphics;
class TransformEditEvent;

// Moves its object as an upright capsule that slides along what it touches, without a
// rigid body. Scripts move it; the physics update finds the ground and refreshes the
// capsule from the transform.
class CharacterController : public Component
{
public:
    CharacterController();
    // The copy listens nowhere: a listener's handlers would still call the original.
    CharacterController(const CharacterController& other);
    CharacterController& operator=(const CharacterController&) = delete;

    // The defaults, layer 0 and not grounded this frame among them, the capsule where the
    // owner stands, and the owner's transform edits listened to.
    void Initialize() override;
    // Stops listening.
    void Destroy() override;
    json Serialize() const override;
    // The shape group ("mMaxSlopeAngle", "mOffset", "mRadius", "mHeight") falls back to
    // the defaults together; a bad "mLayer" gives layer 0.
    void Deserialize(const json& record) override;
    // The same; the owner is found in the given object pool (std::out_of_range past it).
    void DeserializeAsync(const json& record, GFactory* objects) override;

    // Ground test with the capsule as the last refresh left it, then the refresh.
    void Update();
    // Walks the object by v in steps of 0.1 (at most 10 in all), sliding along contacts.
    void Move(Vec3 v);
    // Moves only the capsule by v, stopping at the first contact of each iteration.
    void MoveCapsule(Vec3 v);
    // Capsule from the owner's transform: centre, axis and radius by the largest scale.
    void ListenTransformEdit(TransformEditEvent* event);
    void DebugDraw(Graphics* graphics, Vec3 colour);

    float GetSlopeAngle() const { return m_slopeAngle; }
    void SetSlopeAngle(float degrees);
    Vec3 GetOffset() const { return m_offset; }
    void SetOffset(const Vec3& offset) { m_offset = offset; }
    float GetRadius() const { return m_radius; }
    void SetRadius(float radius) { m_radius = radius; }
    float GetHeight() const { return m_height; }
    void SetHeight(float height) { m_height = height; }
    const Capsule& GetCapsule() const { return m_capsule; }

    bool IsGrounded() const { return m_grounded; }
    bool CollidedSide() const { return m_collidedSide; }
    bool CollidedBottom() const { return m_collidedBottom; }
    bool CollidedTop() const { return m_collidedTop; }

    // Stores the pointer, nothing else.
    void SetCollision(CollisionSystem* system) { m_collision = system; }
    CollisionSystem* GetCollision() const { return m_collision; }

private:
    void ResetShape();
    // Every default of Initialize, without the subscription.
    void Reset();
    // The settings alone; the subscription is the caller's, on the thread that may make it.
    void ReadRecord(const json& record);
    // Lists ListenTransformEdit once on owner's own manager.
    void Listen(GameObject* owner);

    float m_slopeAngle = 30.0f;
    Vec3 m_offset;
    float m_radius = 0.5f;
    float m_height = 1.0f;
    Capsule m_capsule;
    bool m_grounded = false;
    unsigned m_layer = 0;
    bool m_collidedSide = false;
    bool m_collidedBottom = false;
    bool m_collidedTop = false;
    bool m_groundedThisFrame = false;
    EventListener m_listener;
    float m_slopeCosine = 0.8660254f;
    CollisionSystem* m_collision = nullptr;
    // The manager the listener is on.
    EventManager* m_listenedTo = nullptr;
};
}
