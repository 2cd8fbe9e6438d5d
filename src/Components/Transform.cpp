/*
 * Keeps an object's local position, rotation and scale, and derives its matrix, world values and
 * directions from them. The pose setters mark the transform dirty; Update then runs UpdateMatrix,
 * which multiplies by the parent's stored matrix and goes on to the children, so a parent has to
 * be current before its child is rebuilt. Rotation is held twice, as Euler angles and as a
 * quaternion, and the matrix is built from the quaternion. AddChild and Detach change both ends of
 * a link and convert the pose with the matrices as last rebuilt. Loading restores the links before
 * the pose.
 */
#include "Components/Transform.h"

#include "Core/JsonRead.h"
#include "System/Event/EventDispatcher.h"
#include "System/Event/ObjectEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Math/OEMath.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <limits>
#include <utility>

namespace OrvaneEngine
{
namespace
{
constexpr float kPi = OEMath::kPi;

Vec3 ToRadians(const Vec3& degrees)
{
    return {degrees.x / 180.0f * kPi, degrees.y / 180.0f * kPi, degrees.z / 180.0f * kPi};
}

// The local rotation, in degrees, of a rotation matrix Rz·Ry·Rx.
Vec3 EulerDegrees(const Mat3x3& m)
{
    const Vec3 r = m.GetEuler();
    return {r.x * 180.0f / kPi, r.y * 180.0f / kPi, r.z * 180.0f / kPi};
}

// The remainder of a by 360 in (-180, 180], exactly: fmod is exact, and so is the shift.
float ExactWrap(float a)
{
    // The callers pass positive values, so r lies in [0, 360): 190 gives -170, and 540 gives 180.
    const float r = std::fmod(a, 360.0f);
    return r > 180.0f ? r - 360.0f : r;
}

// The stepping for a > 180. Below 2^27 every step of 360 is exact, so the steps add up to
// the exact remainder. From 2^27 up each step rounds, but within one binade it removes
// the same amount d every time once it is past a possible first tie, so such runs are
// taken at once and only the steps near a binade's lower end one by one.
float WrapPositive(float a)
{
    // From 2^27 to 2^28 floats are 16 apart, so 360 is 22.5 spacings and each step is a tie,
    // rounded to the even neighbour. An even multiple of 16 loses 352; an odd one loses 368 once,
    // lands on an even one and loses 352 from then on.
    while (a >= 0x1p27f)
    {
        const float next = a - 360.0f;
        if (next == a)
            return ExactWrap(a); // the stepping would never end (a > 2^33)
        const float d = a - next;
        a = next;
        int exponent = 0;
        std::frexp(a, &exponent);
        // frexp puts a in [0.5, 1) times 2^exponent, so low is the power of two at the bottom of
        // a's binade.
        const double low = std::ldexp(1.0, exponent - 1);
        // The first test keeps the next step inside the binade; the second checks that it removes
        // d again, which fails right after an odd tie. From 2^28 the first step gives 268435104
        // with d = 352 and low = 2^27, so 381299 steps are taken at once and a becomes 134217856.
        if (double(a) - 360.0 >= low && a - 360.0f == a - d)
        {
            // Every start point s of the run has s - 360 >= low, so each step stays in the
            // binade and removes exactly d.
            const double steps = std::floor((double(a) - 360.0 - low) / d) + 1.0;
            // These are whole numbers far below 2^53, so the double arithmetic is exact. The
            // result is a value that single steps would also have reached, so the cast does not
            // round.
            a = static_cast<float>(double(a) - steps * d);
        }
    }
    return ExactWrap(a);
}
}

// Gives 190 as -170 and -190 as 170. The ends keep their sign, 540 becoming 180 and -540 becoming
// -180, which is why the range is closed on both sides.
float Transform::WrapAngle(float degrees)
{
    // Also passes NaN through unchanged.
    if (!(std::fabs(degrees) > 180.0f))
        return degrees;
    // ±infinity has no angle: NaN, as fmod gives.
    if (std::isinf(degrees))
        return std::numeric_limits<float>::quiet_NaN();
    // Rounding is symmetric, so negative angles mirror positive ones.
    return degrees > 0 ? WrapPositive(degrees) : -WrapPositive(-degrees);
}

// The links are not copied: a parent has to list its child, and no parent lists the copy.
Transform::Transform(const Transform& other)
    : Component(other), m_matrix(other.m_matrix), m_worldPosition(other.m_worldPosition),
      m_localPosition(other.m_localPosition), m_localRotation(other.m_localRotation),
      m_localScale(other.m_localScale), m_worldScale(0, 0, 0), m_up(other.m_up), m_forward(other.m_forward),
      m_right(other.m_right)
{
}

void Transform::Initialize()
{
    m_parent.Release();
    ResetPose();
}

// Must not touch the links, because ReadLevelForm calls this after it has restored them.
void Transform::ResetPose()
{
    m_dirty = true;
    m_matrix = Mat4x4();
    m_worldPosition = Vec3();
    m_localPosition = Vec3();
    m_localRotation = Vec3();
    m_localScale = Vec3(1, 1, 1);
    m_worldScale = Vec3(1, 1, 1);
    m_quaternion = Quaternion();
}

// Children are not marked; they follow when UpdateMatrix walks down from here.
void Transform::Touch()
{
    m_dirty = true;
    if (GameObject* owner = GetOwner())
        owner->SetTransformEdit(true);
}

// Must follow each change of m_localRotation, because UpdateMatrix and GetRotationMatrix3 read
// only the quaternion.
void Transform::RebuildQuaternion()
{
    m_quaternion = Quaternion(double(m_localRotation.x), double(m_localRotation.y), double(m_localRotation.z));
}

Transform* Transform::GetParent() { return m_parent.Get(); }

// The recursion ends at the root's stored world scale, so a new local scale on the root shows only
// after its update, while one on a child shows at once. A root scale of 2 and a child scale of 3
// give 6.
Vec3 Transform::GetWorldScale() const
{
    if (const Transform* parent = m_parent.Get())
        return parent->GetWorldScale().SpecialScale(m_localScale);
    return m_worldScale;
}

// Needs no update first: it reads the quaternions, not the stored matrices.
Mat3x3 Transform::GetRotationMatrix3() const
{
    const Mat3x3 own = m_quaternion.GetRotationMatrix3();
    if (const Transform* parent = m_parent.Get())
        return parent->GetRotationMatrix3() * own;
    return own;
}

Mat4x4 Transform::GetRotationMatrix4() const { return Mat4x4::Rotate(ToRadians(m_localRotation)); }

Vec3 Transform::GetUpVector() const { return GetRotationMatrix3().GetCol3(1); }
Vec3 Transform::GetForwardVector() const { return GetRotationMatrix3().GetCol3(2); }
Vec3 Transform::GetRightVector() const { return -GetRotationMatrix3().GetCol3(0); }

// The matrix is stored row by row with the translation at 3, 7 and 11, which are left out here. It
// is read as last rebuilt, even when dirty.
Vec3 Transform::TransformDirection(const Vec3& v)
{
    const float* m = m_matrix.m;
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

void Transform::SetLocalPosition(const Vec3& p)
{
    m_localPosition = p;
    // Without a parent the two positions are the same, so the world one is current at once; under
    // a parent it waits for UpdateMatrix.
    if (!m_parent)
        m_worldPosition = p;
    Touch();
}

void Transform::SetWorldPosition(const Vec3& p)
{
    m_worldPosition = p;
    if (const Transform* parent = m_parent.Get())
    {
        // The offset along each of the parent's axes, in units of that axis.
        const Vec3 d = p - parent->m_worldPosition;
        // The parent's columns carry its scale, so the dot product is divided by the squared
        // length: for an axis (2, 0, 0) and an offset of 6 along x, 12 / 4 gives 3. No axis of the
        // parent may have zero length.
        auto along = [&](unsigned i) {
            const Vec3 axis = parent->m_matrix.GetCol3(i);
            return (d * axis) / axis.LengthSqr();
        };
        m_localPosition = Vec3(along(0), along(1), along(2));
    }
    else
        m_localPosition = p;
    Touch();
}

void Transform::SetLocalRotation(const Vec3& degrees)
{
    m_localRotation = Vec3(WrapAngle(degrees.x), WrapAngle(degrees.y), WrapAngle(degrees.z));
    RebuildQuaternion();
    Touch();
}

void Transform::SetLocalRotation(const float& x, const float& y, const float& z)
{
    m_localRotation = Vec3(x, y, z);
    RebuildQuaternion();
    Touch();
}

// The single-axis setters use the overload that does not wrap, so 350 stays 350.
void Transform::SetLocalRotationX(const float& x) { SetLocalRotation(x, m_localRotation.y, m_localRotation.z); }
void Transform::SetLocalRotationY(const float& y) { SetLocalRotation(m_localRotation.x, y, m_localRotation.z); }
void Transform::SetLocalRotationZ(const float& z) { SetLocalRotation(m_localRotation.x, m_localRotation.y, z); }

void Transform::SetLocalScale(const Vec3& s)
{
    m_localScale = s;
    Touch();
}

// The next Euler setter or LookAt replaces this quaternion, as they rebuild it from the angles.
// The owner is told of the edit only when UpdateMatrix runs.
void Transform::SetQuaternion(Quaternion q)
{
    m_quaternion = q;
    m_dirty = true;
}

void Transform::SetUpVector(const Vec3& v) { m_up = v; m_dirty = true; }
void Transform::SetForwardVector(const Vec3& v) { m_forward = v; m_dirty = true; }
void Transform::SetRightVector(const Vec3& v) { m_right = v; m_dirty = true; }
// UpdateMatrix rewrites the local directions only on a root, so under a parent the values set here
// stay.
void Transform::SetLocalUpVector(const Vec3& v) { m_localUp = v; m_dirty = true; }
void Transform::SetLocalForwardVector(const Vec3& v) { m_localForward = v; m_dirty = true; }
void Transform::SetLocalRightVector(const Vec3& v) { m_localRight = v; m_dirty = true; }

// Looks at this transform's own flag only. A parent's change arrives through the parent's
// UpdateMatrix, which rebuilds its children whether or not they are dirty.
void Transform::Update()
{
    if (m_dirty)
        UpdateMatrix();
}

void Transform::UpdateMatrix()
{
    if (GameObject* owner = GetOwner())
        owner->SetTransformEdit(true);

    // T·(R·S), written out: R's columns scaled, the position as translation.
    const Mat3x3 r = m_quaternion.GetRotationMatrix3();
    const Vec3& s = m_localScale;
    const Vec3& p = m_localPosition;
    const Mat4x4 local(r.m[0] * s.x, r.m[1] * s.y, r.m[2] * s.z, p.x,
                       r.m[3] * s.x, r.m[4] * s.y, r.m[5] * s.z, p.y,
                       r.m[6] * s.x, r.m[7] * s.y, r.m[8] * s.z, p.z,
                       0, 0, 0, 1);
    const Transform* parent = m_parent.Get();
    // The parent's matrix is used as it stands, not rebuilt first.
    m_matrix = parent ? parent->m_matrix * local : local;

    // The directions come from this transform's own rotation.
    m_up = r.GetCol3(1);
    m_forward = r.GetCol3(2);
    m_right = -r.GetCol3(0);
    if (!parent)
    {
        m_localUp = m_up;
        m_localForward = m_forward;
        m_localRight = m_right;
    }
    m_worldScale = parent ? parent->m_worldScale.SpecialScale(m_localScale) : m_localScale;
    m_worldPosition = m_matrix.GetCol3(3);

    // Comes after this transform's matrix and world scale are set, because each child reads both.
    for (const OERef<Transform>& child : m_children)
        child.GetRef().UpdateMatrix();
    m_dirty = false;
}

void Transform::LookAt(const Vec3& target, const Vec3& up)
{
    // The target must differ from the position, and up must not be parallel to the line between
    // them, or the cross products give no direction.
    const Vec3 f = (target - m_worldPosition).Unit();
    const Vec3 r = (f ^ up).Unit();
    const Vec3 v = (r ^ f).Unit();
    // The columns are minus right, up and forward, matching the class's axis convention. A target
    // straight along +z with up (0, 1, 0) gives the identity, so all angles are 0.
    Mat3x3 look(-r.x, v.x, f.x, -r.y, v.y, f.y, -r.z, v.z, f.z);
    // World rotation is the parent's times the local one, so the parent's inverse on the left
    // leaves the local part.
    if (const Transform* parent = m_parent.Get())
        look = parent->GetRotationMatrix3().GetInverseMatrix() * look;
    m_localRotation = EulerDegrees(look);
    RebuildQuaternion();
    Touch();
}

bool Transform::PassesEventGate() const
{
    const GameObject* owner = GetOwner();
    return owner && owner->GetIfAlive() && !owner->GetIfSetToDestroy();
}

namespace
{
// The child's owner is not covered by the event gate, so a child without one is reported by its
// attached id.
unsigned OwnerId(const Transform& t) { return t.GetOwner() ? t.GetOwner()->GetID() : t.GetAttachedGOID(); }

// Needs an owner; callers check PassesEventGate first, which is false without one.
EventManager* TransformEventsOf(const Transform& t)
{
    return t.GetOwner()->GetGameObjectFactory()->GetTransformEventManager();
}

void Refuse(const char* operation, unsigned parent, unsigned child, const char* reason)
{
    std::cerr << "Transform::" << operation << ": transform " << child << " not attached to " << parent
              << ": " << reason << "\n";
}
}

// The order of the checks matters: the id is compared with the pool before it is used as an index,
// and the liveness test needs the slot.
Transform* Transform::CheckedChild(OERef<Transform> child, const char* operation, bool refuseParent)
{
    const unsigned id = child.GetID();
    const unsigned self = GetComponentID();
    if (!child)
    {
        Refuse(operation, self, id, "no transform named");
        return nullptr;
    }
    Factory<Transform>& pool = OERef<Transform>::GetFactory();
    if (!pool.contains(id))
    {
        Refuse(operation, self, id, "beyond the transform pool");
        return nullptr;
    }
    Transform& c = pool[id];
    if (&c == this || c.GetComponentID() == self)
        return nullptr; // never one's own child; nothing to say
    if (!c.GetIfAlive())
    {
        Refuse(operation, self, id, "it is not alive");
        return nullptr;
    }
    // Walk up from the parent (or, where the direct parent is turned around, from the
    // grandparent); the bound stops a walk round a loop already in the data.
    const Transform* ancestor = m_parent.Get();
    // In a chain of root, middle and leaf, leaf.AddChild(middle) starts at root and passes, while
    // leaf.AddChild(root) is refused. leaf.ForceChild(middle) starts at middle and is refused.
    if (!refuseParent && ancestor)
        ancestor = ancestor->m_parent.Get();
    for (unsigned steps = 0; ancestor && steps <= pool.capacity(); ++steps)
    {
        if (ancestor == &c)
        {
            Refuse(operation, self, id, "it is an ancestor (a loop)");
            return nullptr;
        }
        ancestor = ancestor->m_parent.Get();
    }
    return &c;
}

void Transform::AddChild(OERef<Transform> child)
{
    Transform* c = CheckedChild(child, "AddChild", false);
    if (!c)
        return;
    const OERef<Transform> self(GetComponentID());

    // Making one's own parent a child turns the pair around.
    if (m_parent && child == m_parent)
        c->RemoveChild(self);
    // After a turn-around the former parent may still hang below the grandparent. Removing it
    // there gives it its world pose, which the conversion below relies on, and this transform ends
    // up as a root.
    if (c->m_parent)
    {
        if (c->m_parent == self)
            return;
        c->m_parent.GetRef().RemoveChild(child);
    }

    m_children.push_back(child);
    c->m_parent = self;

    // The child's world values are its local ones now; bring them into this space.
    const Mat3x3 inverse = GetRotationMatrix3().GetInverseMatrix();
    c->SetLocalRotation(EulerDegrees(inverse * Mat3x3::Rotation(ToRadians(c->m_localRotation))));
    const Vec3 ws = GetWorldScale();
    // Dividing by the world scale keeps the visible size: a child of scale 6 under a world scale
    // of 2 gets 3. No component of the world scale may be 0.
    c->m_localScale = c->m_localScale.SpecialScale(Vec3(1 / ws.x, 1 / ws.y, 1 / ws.z));

    Mat4x4 w = m_matrix * Mat4x4::CreateTransformationMat(c->m_localScale, ToRadians(c->m_localRotation), Vec3());
    // The product has the right rotation and scale but this transform's position, so the child's
    // world position is put in before the local one is worked out. With this transform at x = 10,
    // unrotated and of scale 2, a child at x = 14 gets a local x of 2.
    w.SetCol3(3, c->m_localPosition);
    c->m_matrix = w;
    c->m_localPosition = (m_matrix.Inverse() * w).GetCol3(3);

    // Sent last, when both links and the child's pose are in place.
    if (PassesEventGate())
        EventDispatcher(TransformEventsOf(*this)).DispatchEvent<ParentEvent>(OwnerId(*this), OwnerId(*c));
}

void Transform::Detach(OERef<Transform> child, bool withEvent)
{
    // An id that is not in the list is passed over silently.
    auto entry = std::find(m_children.begin(), m_children.end(), child);
    if (entry == m_children.end())
        return;
    Transform& c = entry->GetRef();
    // Taken from the matrix, so a local position set since the last rebuild is not included.
    c.m_worldPosition = c.m_matrix.GetCol3(3);
    c.m_localPosition = c.m_worldPosition;
    // The reverse of AddChild's division: a local scale of 3 under a world scale of 2 becomes 6.
    c.m_localScale = c.m_localScale.SpecialScale(m_worldScale);
    // Has to come before the parent is released: GetRotationMatrix3 goes up through the parent,
    // and without it would give the local rotation only.
    c.SetLocalRotation(EulerDegrees(c.GetRotationMatrix3()));
    c.m_parent.Release();
    if (withEvent && PassesEventGate())
        EventDispatcher(TransformEventsOf(*this)).DispatchEvent<UnParentEvent>(OwnerId(*this), OwnerId(c));
    m_children.erase(entry);
}

void Transform::RemoveChild(OERef<Transform> child) { Detach(child, true); }
void Transform::ForceRemoveChild(OERef<Transform> child) { Detach(child, false); }

// Goes through the parent, because its list has to lose the entry too; a root is left as it is.
void Transform::UnParent()
{
    if (Transform* parent = GetParent())
        parent->RemoveChild(OERef<Transform>(GetComponentID()));
}

void Transform::ForceChild(OERef<Transform> child)
{
    Transform* c = CheckedChild(child, "ForceChild", true);
    if (!c)
        return;
    // The child's local values stay as they are, so its next UpdateMatrix places it relative to
    // this transform.
    m_children.push_back(child);
    c->m_parent = OERef<Transform>(GetComponentID());
}

// Leaves the parent and marks every child's object, as GameObject::Destroy or ForceDestroy.
void Transform::Leave(bool withEvents)
{
    // The parent resolves its children by id on each update, so it must drop this one before the
    // slot is used for another transform.
    if (Transform* parent = GetParent())
        parent->Detach(OERef<Transform>(GetComponentID()), withEvents);
    for (const OERef<Transform>& child : m_children)
        if (GameObject* owner = child.GetRef().GetOwner())
            withEvents ? owner->Destroy() : owner->ForceDestroy();
}

void Transform::Destroy() { Leave(true); }
void Transform::ForceDestroy() { Leave(false); }

// Holds the pose and the derived values but no links; Serialize adds "Child" and "Parent" to the
// same record.
json Transform::SerializeArchetype(bool /*runTime*/) const
{
    json j;
    j["WorldPosition"] = m_worldPosition;
    j["LocalPosition"] = m_localPosition;
    j["LocalScale"] = m_localScale;
    j["WorldScale"] = m_worldScale;
    j["LocalRotation"] = m_localRotation;
    j["UpVector"] = m_up;
    j["ForwardVector"] = m_forward;
    j["RightVector"] = m_right;
    j["LocalUpVector"] = m_localUp;
    j["LocalForwardVector"] = m_localForward;
    j["LocalRightVector"] = m_localRight;
    j["Quaternion"] = m_quaternion;
    j["Matrix"] = m_matrix;
    return j;
}

json Transform::Serialize() const
{
    json j = SerializeArchetype(false);
    json children = json::array();
    for (const OERef<Transform>& child : m_children)
        children.push_back(child.GetRef().GetComponentID());
    j["Child"] = std::move(children);
    // A null parent marks a root, and ReadLevelForm releases the link when it reads one.
    if (const Transform* parent = m_parent.Get())
        j["Parent"] = parent->GetComponentID();
    else
        j["Parent"] = nullptr;
    return j;
}

void Transform::ReadPose(const json& record)
{
    // All or nothing: a pose that cannot be read whole leaves the one the transform had.
    static constexpr std::pair<const char*, Vec3 Transform::*> kPose[] = {
        {"WorldPosition", &Transform::m_worldPosition}, {"LocalPosition", &Transform::m_localPosition},
        {"LocalScale", &Transform::m_localScale},       {"LocalRotation", &Transform::m_localRotation},
        {"UpVector", &Transform::m_up},                 {"ForwardVector", &Transform::m_forward},
        {"RightVector", &Transform::m_right},           {"LocalUpVector", &Transform::m_localUp},
        {"LocalForwardVector", &Transform::m_localForward}, {"LocalRightVector", &Transform::m_localRight},
    };
    Vec3 pose[std::size(kPose)];
    // Reading can throw, so it is finished for all ten vectors before the first is assigned. The
    // world scale, matrix and quaternion are left to the callers, which have their own fallbacks.
    for (std::size_t i = 0; i < std::size(kPose); ++i)
        pose[i] = ReadValue<Vec3>(record, kPose[i].first);
    for (std::size_t i = 0; i < std::size(kPose); ++i)
        this->*kPose[i].second = pose[i];
}

namespace
{
Transform::ChildList ReadChildren(const json& record)
{
    const json& saved = record.at("Child");
    if (!saved.is_array())
        throw json::type_error::create(302, "\"Child\" is not an array", &saved);
    // Collected in a separate list, so a bad id throws before the transform's own child list has
    // been touched.
    Transform::ChildList children;
    for (const json& id : saved)
        children.emplace_back(id.get<unsigned>());
    return children;
}
}

void Transform::Deserialize(const json& record) { ReadLevelForm(record, true); }

void Transform::DeserializeAsync(const json& record, GFactory* /*objects*/) { ReadLevelForm(record, false); }

void Transform::ReadLevelForm(const json& record, bool resolveParent)
{
    // The links first: the level's checks vouch for them, and the hierarchy has to hold
    // together even when this transform's own pose cannot be read.
    for (const OERef<Transform>& child : ReadChildren(record))
        m_children.push_back(child);
    const json& parent = record.at("Parent");
    if (!parent.is_null())
    {
        m_parent = OERef<Transform>(parent.get<unsigned>());
        // The parent carries its id before its own entry is read.
        if (resolveParent)
            m_parent.GetRef().SetComponentID(m_parent.GetID());
    }
    else
        m_parent.Release();
    try
    {
        ReadPose(record);
    }
    catch (...)
    {
        // A pose that cannot be read gives a freshly added transform's; the links stay.
        ResetPose();
        // The caller still learns of the failure, and the matrix, world scale and quaternion are
        // not read after it.
        throw;
    }
    try
    {
        // Both are read before either is assigned, so they come from the record together or fall
        // back together. UpdateMatrix derives both again from the local values.
        const Mat4x4 matrix = record.at("Matrix").get<Mat4x4>();
        const Vec3 worldScale = record.at("WorldScale").get<Vec3>();
        m_matrix = matrix;
        m_worldScale = worldScale;
    }
    catch (...)
    {
        m_matrix = Mat4x4();
        m_worldScale = m_localScale;
    }
    // A block of its own, so an unreadable quaternion does not cost the matrix; the quaternion
    // then keeps its earlier value.
    try
    {
        m_quaternion = record.at("Quaternion").get<Quaternion>();
    }
    catch (...)
    {
    }
}

// Unlike the level form, this reads no links, and a pose that cannot be read throws without a
// reset, leaving the transform as it was.
void Transform::DeserializeArchetype(const json& record)
{
    ReadPose(record);
    try
    {
        // The order decides what survives: if the quaternion fails, the world scale is not read
        // and becomes the local scale; if only the world scale fails, the new quaternion stays.
        m_quaternion = record.at("Quaternion").get<Quaternion>();
        m_worldScale = record.at("WorldScale").get<Vec3>();
    }
    catch (...)
    {
        m_worldScale = m_localScale;
    }
    try
    {
        m_matrix = record.at("Matrix").get<Mat4x4>();
    }
    catch (...)
    {
        m_matrix = Mat4x4();
    }
}
}
