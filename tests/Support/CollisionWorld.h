/*
 * Runs real collision steps in tests and turns their effects into values that are easy to compare.
 * A test places objects, adds colliders and calls Step, which starts the narrow phase on worker
 * threads and delivers the system queue until the step reports its end. ContactLog records the
 * contact events an object receives, and DebugRecorder turns queued debug drawing into text. The
 * mesh helpers build collision geometry from world coordinates without any graphics context.
 */
#pragma once

#include "Components/BoxCollider.h"
#include "Components/CapsuleCollider.h"
#include "Components/Mesh.h"
#include "Components/MeshCollider.h"
#include "Components/Rigidbody.h"
#include "Components/SphereCollider.h"
#include "Components/Transform.h"
#include "Support/FactoryFixture.h"
#include "Support/GraphicsInternals.h"
#include "Support/WaitUntil.h"
#include "System/Event/CollisionEvents.h"
#include "System/General/CollisionSystem.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Model.h"
#include "System/Task/TaskScheduler.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace OrvaneTest
{
// A factory with a collision system wired as the root wires it, and a real scheduler whose
// workers run the narrow phase while the test's thread delivers the system queue.
struct CollisionWorld : World
{
    // Declared before the collision system and so destroyed after it, which keeps the scheduler
    // alive for as long as the system holds a pointer to it.
    OrvaneEngine::TaskScheduler scheduler;
    OrvaneEngine::CollisionSystem collision;
    OrvaneEngine::EventListener listener;
    // A running count, not a flag, so that Step can tell a new finish from earlier ones.
    unsigned finished = 0;

    explicit CollisionWorld(unsigned workers = 1)
    {
        // The factory and the collision system need each other, so both links are made before
        // initialisation. The workers start last, when everything they could touch is wired.
        factory.SetCollisionSystem(&collision);
        collision.SetGameObjectFactory(&factory);
        collision.SetSystemEventManager(&systemEvents);
        collision.SetScheduler(&scheduler);
        collision.InitializeSystem();
        listener.Register(&systemEvents, this, &CollisionWorld::OnFinish);
        scheduler.CreateWorkerThreads(workers);
    }
    ~CollisionWorld()
    {
        // The order matters: queued tasks finish first, then the threads end, and only then are
        // the objects destroyed that a narrow phase task could still be reading.
        scheduler.DrainTasks();
        scheduler.DestroyThreads();
        factory.ClearFactory();
    }
    // Copying is barred because the factory, the collision system and the listener hold addresses
    // inside this object.
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;

    // Called from within systemEvents.Update() on the test's thread, so a plain counter is enough.
    void OnFinish(OrvaneEngine::CollisionFinishEvent*) { ++finished; }

    // The system queue delivered (creation events file proxies), then one collision step
    // pumped until its CollisionFinishEvent; false when that never comes.
    bool Step()
    {
        systemEvents.Update();
        // Read after the delivery above, so a finish event left over from an earlier step is
        // already counted and cannot end this one early.
        const unsigned before = finished;
        collision.Update(1.0f / 60.0f);
        // Each poll delivers the queue first, because the finish event raises the count only when
        // it is delivered.
        return WaitUntil([&] {
            systemEvents.Update();
            return finished > before;
        });
    }

    // A named object placed by its transform (Euler degrees), matrix built.
    OrvaneEngine::GameObject* Place(const std::string& name, OrvaneEngine::Vec3 position,
                                    OrvaneEngine::Vec3 scale = {1, 1, 1}, OrvaneEngine::Vec3 degrees = {},
                                    OrvaneEngine::GameObject* parent = nullptr)
    {
        OrvaneEngine::GameObject* object = Make(name, parent);
        OrvaneEngine::Transform& t = TransformOf(object);
        t.SetLocalPosition(position);
        t.SetLocalScale(scale);
        t.SetLocalRotation(degrees.x, degrees.y, degrees.z);
        // Comes after all three setters, so the matrix includes position, scale and rotation.
        // Moving the object later needs another call.
        t.UpdateMatrix();
        return object;
    }

    // The returned reference is to the component held by the object, so it is good only while the
    // object keeps it.
    template <typename T>
    T& Add(OrvaneEngine::GameObject* object)
    {
        object->AddComponent<T>();
        return *object->GetComponent<T>();
    }
    OrvaneEngine::SphereCollider& AddSphere(OrvaneEngine::GameObject* object, float radius)
    {
        auto& sphere = Add<OrvaneEngine::SphereCollider>(object);
        sphere.SetRadius(radius);
        return sphere;
    }
    // Full size per axis.
    OrvaneEngine::BoxCollider& AddBox(OrvaneEngine::GameObject* object, OrvaneEngine::Vec3 size)
    {
        auto& box = Add<OrvaneEngine::BoxCollider>(object);
        box.SetScale(size);
        return box;
    }
    OrvaneEngine::CapsuleCollider& AddCapsule(OrvaneEngine::GameObject* object, float radius, float height)
    {
        auto& capsule = Add<OrvaneEngine::CapsuleCollider>(object);
        capsule.SetRadius(radius);
        capsule.SetHeight(height);
        return capsule;
    }
    OrvaneEngine::MeshCollider& AddMesh(OrvaneEngine::GameObject* object, const OrvaneEngine::Mesh& mesh)
    {
        auto& collider = Add<OrvaneEngine::MeshCollider>(object);
        // The collider is given the mesh's address, so the caller must keep the mesh alive while
        // the collider is in use.
        collider.SetMesh(&mesh);
        return collider;
    }
};

// A triangle given in world units, as a mesh's collision record (the records keep the
// model scale of 1/40).
inline OrvaneEngine::PhysicalTriangleMesh Record(OrvaneEngine::Vec3 a, OrvaneEngine::Vec3 b, OrvaneEngine::Vec3 c)
{
    // A corner at x = 0.5 is passed as 20, which the 1/40 scale brings back to 0.5.
    return OrvaneEngine::Mesh::MakeTriangleRecord(a * 40.0f, b * 40.0f, c * 40.0f);
}

// A mesh resource made in code, without GL: a collision mesh when its name holds "Col".
inline std::unique_ptr<OrvaneEngine::Mesh> MakeMesh(const std::string& name,
                                                    const std::vector<OrvaneEngine::PhysicalTriangleMesh>& records)
{
    // One model is shared by every mesh made here. Being static, it outlives any mesh a test holds
    // as a static-free local.
    static OrvaneEngine::Model model;
    // Vertices, indices and bones stay empty; the collision records are the only geometry the mesh
    // gets.
    return std::make_unique<OrvaneEngine::Mesh>(model, name, std::vector<OrvaneEngine::Vertex>{},
                                                std::vector<unsigned>{}, std::vector<OrvaneEngine::VertexBoneData>{},
                                                std::vector<OrvaneEngine::BoneInfo>{}, records,
                                                std::map<std::string, unsigned>{}, OrvaneEngine::Mat4x4(),
                                                OrvaneEngine::AABB());
}

// The square [-half, half] x [-half, half] at height y as two triangles facing up, in an
// n x n grid of cells.
inline std::vector<OrvaneEngine::PhysicalTriangleMesh> Floor(float half, float y, int n = 1)
{
    std::vector<OrvaneEngine::PhysicalTriangleMesh> records;
    // With half = 2 and n = 2 the cell is 2 wide, the cells start at -2 and 0 on each axis, and
    // the result is 4 cells or 8 triangles.
    const float cell = 2 * half / float(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            const float x0 = -half + cell * float(i), z0 = -half + cell * float(j);
            const OrvaneEngine::Vec3 a(x0, y, z0), b(x0, y, z0 + cell), c(x0 + cell, y, z0 + cell),
                d(x0 + cell, y, z0);
            // The corner order decides the facing. From a, b lies along +z and c along +x and +z,
            // so (b - a) x (c - a) points to +y; a, c, d gives the same. Swapping two corners
            // would turn a triangle downwards.
            records.push_back(Record(a, b, c));
            records.push_back(Record(a, c, d));
        }
    return records;
}

// A renderer made without a window (queueing needs no context) whose debug queues read
// back as lines of text: the lines, then the cubes, then the circles, each in queue order.
struct DebugRecorder : OrvaneEngine::Graphics
{
    // Uses the stream's default format, so 1.0 prints as "1" and 0.5 as "0.5"; expected strings
    // must be written that way.
    static std::string Text(const OrvaneEngine::Vec3& v)
    {
        std::ostringstream s;
        s << v.x << " " << v.y << " " << v.z;
        return s.str();
    }
    Lines Queued() const
    {
        using OrvaneEngine::GraphicsInternals;
        Lines queued;
        for (std::size_t i = 0; i < GraphicsInternals::QueuedLines(*this); ++i)
        {
            const std::vector<OrvaneEngine::Vec3> points = GraphicsInternals::QueuedLinePoints(*this, i);
            std::string line = "line";
            for (std::size_t k = 0; k < points.size(); ++k)
                line += (k == 0 ? " " : " > ") + Text(points[k]);
            queued.push_back(line + " colour " + Text(GraphicsInternals::QueuedLineColour(*this, i)) +
                             (GraphicsInternals::QueuedLineOnTop(*this, i) ? " top" : ""));
        }
        for (std::size_t i = 0; i < GraphicsInternals::QueuedCubes(*this); ++i)
        {
            const std::vector<OrvaneEngine::Vec3> corners = GraphicsInternals::QueuedCubeCorners(*this, i);
            // There are two flags per cube, so cube 1 owns entries 2 and 3. Either of them, or
            // being on top, adds the same " flagged" mark; the text does not tell which.
            const std::vector<bool> flags = GraphicsInternals::CubeFlags(*this);
            queued.push_back("cube " + std::to_string(corners.size()) + " from " + Text(corners.at(0)) + " colour " +
                             Text(GraphicsInternals::QueuedCubeColour(*this, i)) +
                             (flags[2 * i] || flags[2 * i + 1] || GraphicsInternals::QueuedCubeOnTop(*this, i)
                                  ? " flagged"
                                  : ""));
        }
        for (std::size_t i = 0; i < GraphicsInternals::QueuedCircles(*this); ++i)
        {
            const GraphicsInternals::Circle c = GraphicsInternals::QueuedCircle(*this, i);
            // The three plane switches print as digits without spaces, so a circle around y alone
            // ends in "planes 010".
            std::ostringstream s;
            s << "circle " << Text(c.centre) << " r " << c.radius << " step " << c.step << " colour "
              << Text(c.colour) << " angle " << c.angle << " planes " << c.aroundX << c.aroundY << c.aroundZ
              << (c.onTop ? " top" : "");
            queued.push_back(s.str());
        }
        return queued;
    }
    std::size_t Count() const
    {
        using OrvaneEngine::GraphicsInternals;
        // Equals the number of lines Queued returns, without building the text.
        return GraphicsInternals::QueuedLines(*this) + GraphicsInternals::QueuedCubes(*this) +
               GraphicsInternals::QueuedCircles(*this);
    }
    void Clear() { OrvaneEngine::GraphicsInternals::ClearDebugQueues(*this); }
};

// The contact events one object receives, as lines: "enter 3", "stay 3", "exit 3", with
// " trigger" when the other collider is one.
struct ContactLog
{
    // Exits add a line but no normal or point set, so the indexes can drift apart: after enter,
    // exit, enter there are three lines but two normals, and normals[1] belongs to lines[2].
    Lines lines;
    std::vector<OrvaneEngine::Vec3> normals;
    std::vector<std::vector<OrvaneEngine::Vec3>> points;
    OrvaneEngine::EventListener listener;

    explicit ContactLog(OrvaneEngine::GameObject* object)
    {
        OrvaneEngine::EventManager* events = object->GetEventManager();
        // The listener keeps this log's address, so the log must stay where it is while events can
        // arrive.
        listener.Register(events, this, &ContactLog::OnEnter);
        listener.Register(events, this, &ContactLog::OnStay);
        listener.Register(events, this, &ContactLog::OnExit);
    }
    // A template because the three event types share no base used here, only the two member names
    // it reads.
    template <typename E>
    void Note(const char* kind, const E& e)
    {
        lines.push_back(std::string(kind) + " " + std::to_string(e.m_otherObject.GetID()) +
                        (e.m_isTrigger ? " trigger" : ""));
    }
    void OnEnter(OrvaneEngine::CollisionEnterEvent* e)
    {
        Note("enter", *e);
        // The contact data is copied, so the log can be read after the event is gone.
        normals.push_back(e->m_contactNormal);
        points.push_back(e->m_contactPoints);
    }
    void OnStay(OrvaneEngine::CollisionEvent* e)
    {
        Note("stay", *e);
        normals.push_back(e->m_contactNormal);
        points.push_back(e->m_contactPoints);
    }
    void OnExit(OrvaneEngine::CollisionExitEvent* e) { Note("exit", *e); }
    Lines Take()
    {
        // Swapping hands over the lines and leaves the log empty in one go. Normals and points are
        // dropped too, so read them before calling this; afterwards all three start again from
        // index 0.
        Lines taken;
        taken.swap(lines);
        normals.clear();
        points.clear();
        return taken;
    }
};
}
