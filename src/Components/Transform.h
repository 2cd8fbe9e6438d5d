#pragma once

#include "Components/Component.h"
#include "System/GameObjects/OERef.h"
#include "System/Math/Mat3x3.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Quaternion.h"
#include "System/Math/Vec3.h"

#include <vector>

namespace OrvaneEngine
{
// Places its object: position, rotation (Euler degrees, Rz·Ry·Rx) and scale in the
// parent's space, the world values and matrix derived from them, and the directions.
// Parent and children are held by component id and resolved through the pool on every
// use. Up is column 1 of the rotation, forward column 2, right column 0 negated.
class Transform : public Component
{
public:
    using ChildList = std::vector<OERef<Transform>>;

    Transform() = default;
    // Pose and directions of other; dirty, no parent, no children, and zero world scale,
    // quaternion and local directions.
    Transform(const Transform& other);
    Transform& operator=(const Transform&) = delete;
    ~Transform() override = default;

    // Identity matrix, zero position and rotation, unit scales, zero quaternion, no
    // parent, dirty; directions and child list stay.
    void Initialize() override;
    // Leaves the parent and marks every child's object for destruction, with events.
    void Destroy() override;
    void ForceDestroy() override;
    json Serialize() const override;
    void Deserialize(const json& record) override;
    // As Deserialize, but the parent, which lives in the pool being loaded, is not resolved.
    void DeserializeAsync(const json& record, GFactory* objects) override;
    json SerializeArchetype(bool runTime) const override;
    void DeserializeArchetype(const json& record) override;

    Vec3 GetWorldPosition() const { return m_worldPosition; }
    Vec3 GetLocalPosition() const { return m_localPosition; }
    Vec3 GetLocalRotation() const { return m_localRotation; }
    Vec3 GetLocalScale() const { return m_localScale; }
    float GetLocalRotationX() const { return m_localRotation.x; }
    float GetLocalRotationY() const { return m_localRotation.y; }
    float GetLocalRotationZ() const { return m_localRotation.z; }
    Quaternion GetQuaternion() const { return m_quaternion; }
    const Mat4x4& GetTransformMatrix() const { return m_matrix; }
    // With a parent: the parent's world scale times the local scale, up to the root.
    Vec3 GetWorldScale() const;
    // The world rotation without scale, from the quaternions up to the root.
    Mat3x3 GetRotationMatrix3() const;
    // The local rotation alone, from the Euler angles.
    Mat4x4 GetRotationMatrix4() const;
    // Computed from GetRotationMatrix3 on each call, not the stored directions.
    Vec3 GetUpVector() const;
    Vec3 GetForwardVector() const;
    Vec3 GetRightVector() const;
    Vec3 GetLocalUpVector() const { return m_localUp; }
    Vec3 GetLocalForwardVector() const { return m_localForward; }
    Vec3 GetLocalRightVector() const { return m_localRight; }
    // The matrix's rotation and scale applied to v, no translation.
    Vec3 TransformDirection(const Vec3& v);

    void SetLocalPosition(const Vec3& p);
    void SetLocalPosition(const float& x, const float& y, const float& z) { SetLocalPosition(Vec3(x, y, z)); }
    // Under a parent, converted into its space with its matrix as it stands.
    void SetWorldPosition(const Vec3& p);
    void SetWorldPosition(const float& x, const float& y, const float& z) { SetWorldPosition(Vec3(x, y, z)); }
    // Each angle wrapped into [-180, 180].
    void SetLocalRotation(const Vec3& degrees);
    // As given, not wrapped.
    void SetLocalRotation(const float& x, const float& y, const float& z);
    void SetLocalRotationX(const float& x);
    void SetLocalRotationY(const float& y);
    void SetLocalRotationZ(const float& z);
    void SetLocalScale(const Vec3& s);
    void SetLocalScale(const float& x, const float& y, const float& z) { SetLocalScale(Vec3(x, y, z)); }
    // Lasts until the next update.
    void SetWorldScale(const Vec3& s) { m_worldScale = s; }
    // The local rotation stays as it is.
    void SetQuaternion(Quaternion q);
    void SetUpVector(const Vec3& v);
    void SetUpVector(const float& x, const float& y, const float& z) { SetUpVector(Vec3(x, y, z)); }
    void SetForwardVector(const Vec3& v);
    void SetForwardVector(const float& x, const float& y, const float& z) { SetForwardVector(Vec3(x, y, z)); }
    void SetRightVector(const Vec3& v);
    void SetRightVector(const float& x, const float& y, const float& z) { SetRightVector(Vec3(x, y, z)); }
    void SetLocalUpVector(const Vec3& v);
    void SetLocalUpVector(const float& x, const float& y, const float& z) { SetLocalUpVector(Vec3(x, y, z)); }
    void SetLocalForwardVector(const Vec3& v);
    void SetLocalForwardVector(const float& x, const float& y, const float& z)
    {
        SetLocalForwardVector(Vec3(x, y, z));
    }
    void SetLocalRightVector(const Vec3& v);
    void SetLocalRightVector(const float& x, const float& y, const float& z) { SetLocalRightVector(Vec3(x, y, z)); }

    bool GetIfDirty() const { return m_dirty; }
    // Rebuilds when dirty.
    void Update();
    void ForceUpdate() { UpdateMatrix(); }
    // Rebuilds the matrix and the derived values, then those of every child.
    void UpdateMatrix();

    // Turns forward towards the target point; the position stays.
    void LookAt(const Vec3& target, const Vec3& up);
    void LookAt(const Transform& target, const Vec3& up) { LookAt(target.m_worldPosition, up); }

    // Null without a parent.
    Transform* GetParent();
    unsigned GetChildCount() const { return static_cast<unsigned>(m_children.size()); }
    const ChildList& GetChildList() const { return m_children; }
    // Attaches child keeping its world pose, with ParentEvent. Attaching one's own
    // parent turns the pair around; none, an id beyond the pool, a dead child and any
    // other ancestor (a loop) are refused with a message.
    void AddChild(OERef<Transform> child);
    // Detaches child giving it its world pose as local pose, with UnParentEvent.
    void RemoveChild(OERef<Transform> child);
    void UnParent();
    // Both links, nothing else: no pose change, no detachment, no event. Refuses what
    // AddChild refuses, and one's own parent too (it would make a loop).
    void ForceChild(OERef<Transform> child);
    void ForceRemoveChild(OERef<Transform> child);

    // The reduction of "while |a| > 180, add 360 towards zero", ending for every input.
    static float WrapAngle(float degrees);

private:
    void Touch();
    void RebuildQuaternion();
    void Detach(OERef<Transform> child, bool withEvent);
    void Leave(bool withEvents);
    // The refusals shared by AddChild and ForceChild; null when refused.
    Transform* CheckedChild(OERef<Transform> child, const char* operation, bool refuseParent);
    bool PassesEventGate() const;
    // Initialize's values but the parent.
    void ResetPose();
    void ReadPose(const json& record);
    void ReadLevelForm(const json& record, bool resolveParent);

    bool m_dirty = true;
    Mat4x4 m_matrix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    OERef<Transform> m_parent;
    ChildList m_children;
    Vec3 m_worldPosition;
    Vec3 m_localPosition;
    Vec3 m_localRotation;
    Vec3 m_localScale;
    Vec3 m_worldScale;
    Quaternion m_quaternion;
    Vec3 m_up{0, 1, 0};
    Vec3 m_forward{0, 0, 1};
    Vec3 m_right{1, 0, 0};
    Vec3 m_localUp;
    Vec3 m_localForward;
    Vec3 m_localRight;
};
}
