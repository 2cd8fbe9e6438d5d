/*
 * Checks the line queries of AABB, OBB, Sphere and Capsule, first with hand-worked tables, then
 * with seeded random lines compared against independent references. A query returns a LineHit
 * whose records pair t, the distance from the line's start along its direction, with the point
 * there; the box queries also use t = -2 and t = -1 to mark a start or an end inside. The random
 * tests skip near-tangent lines, where rounding decides the answer, and some count the cases left
 * so that they cannot pass without checking anything.
 */
#include "System/Math/LineHit.h"

#include "System/Math/AABB.h"
#include "System/Math/Capsule.h"
#include "System/Math/Line.h"
#include "Support/MathSupport.h"
#include "System/Math/OBB.h"
#include "System/Math/Sphere.h"

#include <cfloat>
#include <cmath>
#include <optional>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// One expected record. For boxes a negative t can be a marker, and point is then the end of the
// line that lies inside.
struct Expected { float t; Vec3 point; };

// Records are compared in order, so the right crossings with the far one first would fail.
void ExpectHits(const LineHit& hit, std::initializer_list<Expected> expected, float tol = 1e-4f)
{
    // ASSERT leaves this helper on a count mismatch, which keeps hits[i] in range below; the
    // calling test still goes on.
    ASSERT_EQ(hit.hits.size(), expected.size());
    size_t i = 0;
    for (const Expected& e : expected)
    {
        EXPECT_NEAR(hit.hits[i].t, e.t, tol) << "record " << i;
        ExpectNear(hit.hits[i].point, e.point, tol);
        ++i;
    }
}

// Reference slab clipping of the infinite line, in double.
std::optional<std::pair<double, double>> ReferenceSlabs(const AABB& b, const Line& l)
{
    // Start from the whole line and narrow it axis by axis: lo is the latest entry into a slab, hi
    // the earliest exit. For the unit box and a line along x from -5, the x slab gives 4 and 6,
    // and y and z leave them alone.
    double lo = -INFINITY, hi = INFINITY;
    const double s[3] = {l.start.x, l.start.y, l.start.z};
    const double d[3] = {l.direction.x, l.direction.y, l.direction.z};
    const double mn[3] = {b.center.x - b.halfExtents.x, b.center.y - b.halfExtents.y, b.center.z - b.halfExtents.z};
    const double mx[3] = {b.center.x + b.halfExtents.x, b.center.y + b.halfExtents.y, b.center.z + b.halfExtents.z};
    for (int i = 0; i < 3; ++i)
    {
        // A line parallel to this slab is either outside for good or not limited by it. Dividing
        // by zero instead would give infinities or, on a plane, NaN.
        if (d[i] == 0)
        {
            if (s[i] < mn[i] || s[i] > mx[i])
                return std::nullopt;
            continue;
        }
        const double t1 = (mn[i] - s[i]) / d[i], t2 = (mx[i] - s[i]) / d[i];
        lo = std::max(lo, std::min(t1, t2));
        hi = std::min(hi, std::max(t1, t2));
    }
    // Strict, so a line that only touches an edge or corner, where hi equals lo, is a miss.
    if (!(hi > lo))
        return std::nullopt;
    return std::make_pair(lo, hi);
}

// Entry and exit of the line into the capsule by dense sampling and bisection.
std::optional<std::pair<double, double>> ReferenceCapsule(const Capsule& c, const Line& l, double tMax)
{
    const Vec3 p1 = c.center - c.axis * c.halfLength, p2 = c.center + c.axis * c.halfLength;
    auto inside = [&](double t) {
        const Vec3 p(float(l.start.x + l.direction.x * t), float(l.start.y + l.direction.y * t),
                     float(l.start.z + l.direction.z * t));
        return SegmentDistance(p, p1, p2) <= c.radius;
    };
    const int n = 4000;
    // A capsule is convex, so the samples inside form one run, and its first and last members
    // bracket both crossings.
    std::optional<double> firstIn, lastIn;
    for (int i = 0; i <= n; ++i)
    {
        const double t = -tMax + 2 * tMax * i / n;
        if (inside(t))
        {
            if (!firstIn)
                firstIn = t;
            lastIn = t;
        }
    }
    if (!firstIn)
        return std::nullopt;
    // Halves the gap between a t outside and a t inside, keeping one bound on each side of the
    // surface, and returns the inside one.
    auto refine = [&](double outT, double inT) {
        for (int k = 0; k < 60; ++k)
        {
            const double mid = (outT + inT) / 2;
            (inside(mid) ? inT : outT) = mid;
        }
        return inT;
    };
    // The samples one step beyond the run are taken as outside, so tMax has to reach past the
    // capsule both ways.
    const double step = 2 * tMax / n;
    return std::make_pair(refine(*firstIn - step, *firstIn), refine(*lastIn + step, *lastIn));
}
}

TEST(AabbLineHit, Table)
{
    const AABB box(Vec3(0, 0, 0), Vec3(1, 1, 1));
    LineHit h = box.GetLineHit(Line(Vec3(-5, 0, 0), Vec3(5, 0, 0)));
    ExpectHits(h, {{4, Vec3(-1, 0, 0)}, {6, Vec3(1, 0, 0)}});
    EXPECT_EQ(h.distance, 4);

    // Pointing away: the whole line counts, so both crossings lie behind the start.
    const Line away(Vec3(5, 0, 0), Vec3(10, 0, 0));
    ExpectHits(box.GetLineHit(away), {{-6, Vec3(-1, 0, 0)}, {-4, Vec3(1, 0, 0)}});
    EXPECT_TRUE(box.GetLineHitIgnoreInside(away).hits.empty());
    EXPECT_TRUE(box.CheckCollision(away));

    const Line fromInside(Vec3(0, 0, 0), Vec3(5, 0, 0));
    // A start inside replaces the crossings: the exit at t = 1 is not reported, and distance stays
    // 0.
    h = box.GetLineHit(fromInside);
    ExpectHits(h, {{-2, Vec3(0, 0, 0)}});
    EXPECT_EQ(h.distance, 0);
    EXPECT_TRUE(box.GetLineHitIgnoreInside(fromInside).hits.empty());
    // This start is 0.0005 outside the face and still counts as inside, so the containment test
    // has some slack.
    ExpectHits(box.GetLineHit(Line(Vec3(1.0005f, 0, 0), Vec3(5, 0, 0))), {{-2, Vec3(1.0005f, 0, 0)}});
    ExpectHits(box.GetLineHit(Line(Vec3(0.5f, 0, 0), Vec3(-0.5f, 0, 0))),
               {{-2, Vec3(0.5f, 0, 0)}, {-1, Vec3(-0.5f, 0, 0)}});
    ExpectHits(box.GetLineHit(Line(Vec3(5, 0, 0), Vec3(0, 0.5f, 0))), {{-1, Vec3(0, 0.5f, 0)}});

    EXPECT_TRUE(box.GetLineHit(Line(Vec3(-5, 2, 0), Vec3(5, 2, 0))).hits.empty());
    // Grazing an edge: tFar == tNear.
    EXPECT_TRUE(box.GetLineHit(Line(Vec3(-3, 1, 0), Vec3(1, -3, 0))).hits.empty());
    // The records equal those of GetLineHit for this line, but this query leaves distance at 0.
    h = box.GetLineHitIgnoreInside(Line(Vec3(-5, 0, 0), Vec3(5, 0, 0)));
    ExpectHits(h, {{4, Vec3(-1, 0, 0)}, {6, Vec3(1, 0, 0)}});
    EXPECT_EQ(h.distance, 0);
}

TEST(AabbLineHit, AgreesWithReferenceSlabs)
{
    Rng rng(31);
    int hits = 0;
    for (int i = 0; i < 5000; ++i)
    {
        const AABB box(rng.InBox(-3, 3), rng.InBox(0.2f, 3));
        // Lines through a point near the box, ending on either side of it or short of it.
        const Vec3 through = box.center + rng.InBox(-4, 4);
        Vec3 dir = rng.UnitVector();
        if (i % 4 == 0)
            dir = Vec3(dir.x, 0, dir.z).Unit(); // a zero direction component
        const Vec3 a = through - dir * rng.Uniform(-6, 12), b = through + dir * rng.Uniform(-6, 12);
        // An end point inside would give markers instead of crossings, which the reference knows
        // nothing about.
        if (box.Contains(a, 0.01f) || box.Contains(b, 0.01f))
            continue;
        const Line line(a, b);
        const auto ref = ReferenceSlabs(box, line);
        const LineHit hit = box.GetLineHit(line);
        if (!ref)
        {
            EXPECT_TRUE(hit.hits.empty());
            continue;
        }
        if (ref->second - ref->first < 1e-3)
            continue; // nearly grazing: either answer is fine
        ++hits;
        ASSERT_EQ(hit.hits.size(), 2u);
        // Float error in t grows with the distance, so at t = 9 the tolerance is 1e-3.
        const float tol = 1e-4f * (1 + float(std::fabs(ref->first)));
        EXPECT_NEAR(hit.hits[0].t, ref->first, tol);
        EXPECT_NEAR(hit.hits[1].t, ref->second, tol);
        EXPECT_EQ(hit.distance, hit.hits[0].t);
        const LineHit ahead = box.GetLineHitIgnoreInside(line);
        // With neither end point in the box, both crossings lie on the same side of the start, so
        // the result is two records or none.
        EXPECT_EQ(ahead.hits.size(), ref->first > 1e-4 ? 2u : 0u);
    }
    EXPECT_GT(hits, 500);
}

TEST(AabbLineHit, ZeroLengthLineReportsOnlyInsideMarkers)
{
    const AABB box;
    const Line inside(Vec3(0.5f, 0, 0), Vec3(0.5f, 0, 0));
    ExpectHits(box.GetLineHit(inside), {{-2, Vec3(0.5f, 0, 0)}, {-1, Vec3(0.5f, 0, 0)}});
    EXPECT_TRUE(box.GetLineHit(Line(Vec3(5, 0, 0), Vec3(5, 0, 0))).hits.empty());
    EXPECT_TRUE(box.GetLineHitIgnoreInside(Line(Vec3(5, 0, 0), Vec3(5, 0, 0))).hits.empty());
    const Sphere s;
    EXPECT_TRUE(s.GetLineHit(Line(Vec3(5, 0, 0), Vec3(5, 0, 0))).hits.empty());
    // GetLineHitNoCull limits t to the line's length, here 0, so a sphere the line never reaches
    // still yields two records.
    ExpectHits(s.GetLineHitNoCull(Line(Vec3(5, 0, 0), Vec3(5, 0, 0))), {{0, Vec3(5, 0, 0)}, {0, Vec3(5, 0, 0)}});
}

TEST(ObbLineHit, HitsLieOnTheSurfaceOfTheRotatedBox)
{
    Rng rng(17);
    int hits = 0;
    for (int i = 0; i < 3000; ++i)
    {
        const OBB box = rng.Box(3.2f, 0.3f, 3, 3);
        const Vec3 through = box.position + rng.InBox(-2, 2);
        const Vec3 dir = rng.UnitVector();
        const Line line(through - dir * 15, through + dir * 15);
        const LineHit hit = box.GetLineHit(line);
        // The same box test run by hand in the box's frame.
        const Mat3x3 toLocal = box.rotation.Transpose();
        const Line local(toLocal * (line.start - box.position), toLocal * (line.end - box.position));
        const auto ref = ReferenceSlabs(AABB(Vec3(0, 0, 0), box.scale), local);
        EXPECT_EQ(box.CheckCollision(line), ref.has_value());
        if (!ref || ref->second - ref->first < 1e-3)
            continue;
        ++hits;
        ASSERT_EQ(hit.hits.size(), 2u);
        EXPECT_NEAR(hit.hits[0].t, ref->first, 1e-3f);
        EXPECT_NEAR(hit.hits[1].t, ref->second, 1e-3f);
        for (const LineHitPoint& p : hit.hits)
        {
            ExpectNear(p.point, line.start + line.direction * p.t, 1e-3f);
            const Vec3 q = toLocal * (p.point - box.position);
            // Equals 1 on the surface and less inside: with half extents (1, 2, 1), the point (1,
            // 0.5, 0) gives max(1, 0.25, 0) = 1.
            const float face = std::max({std::fabs(q.x) / box.scale.x, std::fabs(q.y) / box.scale.y,
                                         std::fabs(q.z) / box.scale.z});
            EXPECT_NEAR(face, 1, 1e-3f);
        }
        EXPECT_TRUE(box.CheckCollision((hit.hits[0].point + hit.hits[1].point) * 0.5f));
        EXPECT_EQ(box.GetLineHitIgnoreInside(line).hits.size(), 2u); // start is 15 away
    }
    EXPECT_GT(hits, 1000);
}

TEST(ObbLineHit, InsideMarkersKeepTheirWorldPoints)
{
    OBB box;
    box.SetRotation(Vec3(0, 0, 0.7f));
    box.SetPosition(Vec3(10, 0, 0));
    // The start is about 0.22 from the box centre, so it is inside whatever the rotation. The
    // marker must carry this world point, not its image in the box's frame.
    const Line line(Vec3(10.2f, 0.1f, 0), Vec3(30, 0, 0));
    const LineHit hit = box.GetLineHit(line);
    ExpectHits(hit, {{-2, Vec3(10.2f, 0.1f, 0)}});
    EXPECT_TRUE(box.GetLineHitIgnoreInside(line).hits.empty());
}

TEST(SphereLineHit, Table)
{
    const Sphere s(Vec3(0, 0, 0), 1);
    LineHit h = s.GetLineHit(Line(Vec3(-5, 0, 0), Vec3(5, 0, 0)));
    ExpectHits(h, {{4, Vec3(-1, 0, 0)}, {6, Vec3(1, 0, 0)}});
    EXPECT_EQ(h.distance, 4);
    // No marker here, unlike the boxes: the entry at t = -1 is dropped as behind the start, the
    // exit is kept, and distance stays 0.
    h = s.GetLineHit(Line(Vec3(0, 0, 0), Vec3(5, 0, 0)));
    ExpectHits(h, {{1, Vec3(1, 0, 0)}});
    EXPECT_EQ(h.distance, 0);
    // The line ends short of the sphere, but its length does not limit this query.
    ExpectHits(s.GetLineHit(Line(Vec3(-5, 0, 0), Vec3(-3, 0, 0))), {{4, Vec3(-1, 0, 0)}, {6, Vec3(1, 0, 0)}});
    EXPECT_TRUE(s.GetLineHit(Line(Vec3(5, 0, 0), Vec3(10, 0, 0))).hits.empty()); // behind
    // A tangent line gives the same point twice, where a box reports nothing for a graze.
    ExpectHits(s.GetLineHit(Line(Vec3(-5, 1, 0), Vec3(5, 1, 0))), {{5, Vec3(0, 1, 0)}, {5, Vec3(0, 1, 0)}});
    EXPECT_TRUE(s.GetLineHit(Line(Vec3(-5, 1.01f, 0), Vec3(5, 1.01f, 0))).hits.empty());
    // The out parameter keeps its value on a hit as well as on a miss, so no distance can be read
    // from it.
    float untouched = 42;
    EXPECT_TRUE(s.CheckCollision(Line(Vec3(-5, 0, 0), Vec3(5, 0, 0)), &untouched));
    EXPECT_FALSE(s.CheckCollision(Line(Vec3(5, 0, 0), Vec3(10, 0, 0)), &untouched));
    EXPECT_EQ(untouched, 42);

    // The crossings at 4 and 6 lie past the line's length of 2 and are pulled back to it, points
    // included, so these records need not lie on the sphere.
    h = s.GetLineHitNoCull(Line(Vec3(-5, 0, 0), Vec3(-3, 0, 0)));
    ExpectHits(h, {{2, Vec3(-3, 0, 0)}, {2, Vec3(-3, 0, 0)}});
    EXPECT_EQ(h.distance, 0);
    ExpectHits(s.GetLineHitNoCull(Line(Vec3(0, 0, 0), Vec3(5, 0, 0))), {{0, Vec3(0, 0, 0)}, {1, Vec3(1, 0, 0)}});
    ExpectHits(s.GetLineHitNoCull(Line(Vec3(-5, 0, 0), Vec3(5, 0, 0))), {{4, Vec3(-1, 0, 0)}, {6, Vec3(1, 0, 0)}});
}

TEST(SphereLineHit, CrossingsLieOnTheSphere)
{
    Rng rng(23);
    for (int i = 0; i < 3000; ++i)
    {
        const Sphere s(rng.InBox(-5, 5), rng.Uniform(0.2f, 4));
        const Line line(rng.InBox(-10, 10), rng.InBox(-10, 10));
        const LineHit h = s.GetLineHit(line);
        // Closest approach of the infinite line, in double.
        const Vec3 m = s.center - line.start;
        // The product of two vectors is their dot product. along is the t nearest the centre and
        // miss2 the squared distance there; the crossings are along - half and along + half. A
        // centre 5 ahead on the line with radius 1 gives 4 and 6.
        const double along = double(m * line.direction);
        const double miss2 = double(m * m) - along * along;
        const double r2 = double(s.radius) * s.radius;
        if (std::fabs(miss2 - r2) < 1e-2)
            continue; // nearly tangent
        if (miss2 > r2)
        {
            EXPECT_TRUE(h.hits.empty());
            continue;
        }
        const double half = std::sqrt(r2 - miss2);
        // Each comparison adds 1 for a crossing ahead: two from outside, one from inside, none
        // when the sphere is behind.
        size_t expected = (along - half > 0) + (along + half > 0);
        ASSERT_EQ(h.hits.size(), expected);
        for (const LineHitPoint& p : h.hits)
        {
            EXPECT_GT(p.t, 0);
            EXPECT_NEAR((p.point - s.center).Length(), s.radius, 1e-3f);
        }
        if (expected == 2)
        {
            EXPECT_NEAR(h.hits[0].t, along - half, 1e-3);
            EXPECT_EQ(h.distance, h.hits[0].t);
        }
        else
            EXPECT_EQ(h.distance, 0);
    }
}

TEST(CapsuleLineHit, EndSpheresTable)
{
    const Capsule c = MakeCapsule(0.5f, 1, Vec3(0, 0, 0), Vec3(0, 1, 0));
    // The line passes 0.2 above the upper end centre at y = 1, so the half chord is sqrt(0.25 -
    // 0.04) = 0.458258 on either side of t = 5.
    const LineHit h = c.GetLineHit(Line(Vec3(-5, 1.2f, 0), Vec3(5, 1.2f, 0)));
    ExpectHits(h, {{4.541742f, Vec3(-0.458258f, 1.2f, 0)}, {5.458258f, Vec3(0.458258f, 1.2f, 0)}});
    EXPECT_NEAR(h.distance, 4.541742f, 1e-4f);
    EXPECT_TRUE(c.GetLineHit(Line(Vec3(-5, 3, 0), Vec3(5, 3, 0))).hits.empty());
    // Along the axis from below: the lower end sphere holds the smallest t.
    ExpectHits(c.GetLineHit(Line(Vec3(0, -5, 0), Vec3(0, 5, 0))), {{3.5f, Vec3(0, -1.5f, 0)}, {4.5f, Vec3(0, -0.5f, 0)}});
}

TEST(CapsuleLineHit, SideTable)
{
    const Capsule c = MakeCapsule(0.5f, 1, Vec3(0, 0, 0), Vec3(0, 1, 0));
    // At y = 0 the line runs between the end centres at y = -1 and 1, so it meets the cylindrical
    // side at 5 - 0.5 and 5 + 0.5.
    LineHit h = c.GetLineHit(Line(Vec3(-5, 0, 0), Vec3(5, 0, 0)));
    ExpectHits(h, {{4.5f, Vec3(-0.5f, 0, 0)}, {5.5f, Vec3(0.5f, 0, 0)}});
    EXPECT_EQ(h.distance, 4.5f);
    // Starting inside: the exit only, and distance is its t.
    h = c.GetLineHit(Line(Vec3(0, 0.5f, 0), Vec3(0, 0.5f, 5)));
    ExpectHits(h, {{0.5f, Vec3(0, 0.5f, 0.5f)}});
    EXPECT_EQ(h.distance, 0.5f);
    // Between the end centres but past the radius.
    EXPECT_TRUE(c.GetLineHit(Line(Vec3(-5, 0, 0.6f), Vec3(5, 0, 0.6f))).hits.empty());
    // Between the end centres, but the whole capsule lies behind the start.
    EXPECT_TRUE(c.GetLineHit(Line(Vec3(5, 0, 0), Vec3(10, 0, 0))).hits.empty());
}

TEST(CapsuleLineHit, SideHitAgreesWithSampledDistance)
{
    Rng rng(41);
    int sideCases = 0;
    for (int i = 0; i < 1500; ++i)
    {
        Capsule c(rng.Uniform(0.2f, 1.5f), rng.InBox(-2, 2), rng.UnitVector());
        c.halfLength = rng.Uniform(0.1f, 3);
        // Lines through a point near the capsule, so that most of them hit it.
        const Vec3 through = c.center + rng.InBox(-2.5f, 2.5f);
        const Vec3 dir = rng.UnitVector();
        const float back = rng.Uniform(-2, 12);
        const Line line(through - dir * back, through + dir * 3);
        const Vec3 p1 = c.center - c.axis * c.halfLength, p2 = c.center + c.axis * c.halfLength;
        // Keeps lines that pass between the end centres: the cross products then point opposite
        // ways and their dot product is negative. For a core along y and a line along x through
        // its middle they are (0, 0, 1) and (0, 0, -1), giving -1.
        if (((p1 - line.start) ^ line.direction) * ((p2 - line.start) ^ line.direction) >= 0)
            continue;
        ++sideCases;
        const LineHit h = c.GetLineHit(line);
        // The capsule stays within about 21 of the start: 12 back, 4.4 to its centre and 4.5 to
        // its tip. Sampling to 30 thus begins and ends outside.
        const auto ref = ReferenceCapsule(c, line, 30);
        if (!ref)
        {
            EXPECT_TRUE(h.hits.empty());
            continue;
        }
        if (ref->second - ref->first < 1e-2)
            continue; // nearly tangent
        if (std::fabs(ref->first) < 1e-3 || std::fabs(ref->second) < 1e-3)
            continue; // too close to the start to tell
        std::vector<double> expected;
        for (const double t : {ref->first, ref->second})
            if (t > 0)
                expected.push_back(t);
        ASSERT_EQ(h.hits.size(), expected.size()) << "case " << i;
        for (size_t k = 0; k < expected.size(); ++k)
        {
            EXPECT_NEAR(h.hits[k].t, expected[k], 1e-3) << "case " << i;
            ExpectNear(h.hits[k].point, line.start + line.direction * h.hits[k].t, 1e-4f);
            EXPECT_NEAR(SegmentDistance(h.hits[k].point, p1, p2), c.radius, 1e-3);
        }
        // A lone exit sets distance too, unlike for a sphere.
        EXPECT_EQ(h.distance, h.hits.empty() ? 0 : h.hits[0].t);
    }
    EXPECT_GT(sideCases, 300);
}
