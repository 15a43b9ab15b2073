// What the pair colliders report over many placements, held against the
// figures they gave before they were made faster: the number of contacts and
// order-weighted sums of their points, normals and depths, so that a lost,
// added, moved or reordered contact shows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CollisionTesting.h"
#include "MeshColliderTesting.h"
#include "geometry/Box.h"
#include "geometry/CollisionTables.h"
#include "geometry/MetTriangles.h"
#include "geometry/Polygon.h"
#include "geometry/Sphere.h"

namespace {

// The count is compared exactly, the weighted sums within a tolerance.
struct Fingerprint {
    size_t count;
    double point[3];
    double normal[3];
    double depth;
};

// The same numbers every run.
class Sequence {
public:
    // The unsigned product wraps at 32 bits, which is part of the sequence. The top 24 bits
    // divided by 2^24 fit a float exactly and stay below 1. From seed 977 the first step gives
    // 2640145148, shifted to 10313066, so about 0.6147.
    float Next() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    }
    // Maps 0 to low and stays short of high, up to rounding. The first number, 0.6147, between
    // -0.3 and 0.3 gives about 0.069.
    float Between(float low, float high) { return low + (high - low) * Next(); }

private:
    // Each test's fixture builds its own Sequence, so the figures don't depend on which tests ran
    // before. Changing the seed, or adding or dropping a draw, changes the placements and with
    // them the expected figures.
    uint32_t seed = 977u;
};

// Turns about z, then x, then y, and a translation; mirrored in x when asked.
void Place(Node* node, const Vector& at, float aboutZ, float aboutX, float aboutY, bool mirrored = false) {
    // The angles are in radians, and the rows start out as the turn about z alone.
    const float cz = std::cos(aboutZ), sz = std::sin(aboutZ);
    const float cx = std::cos(aboutX), sx = std::sin(aboutX);
    const float cy = std::cos(aboutY), sy = std::sin(aboutY);
    // Rows are the node's axes in world space.
    Vector rows[3] = {{cz, sz, 0.0f}, {-sz, cz, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (Vector& r : rows) {
        // The turn about x, then the one about y. Each right side is built in full from the old
        // row before it is assigned, so no component is overwritten too early.
        r = {r.x, cx * r.y - sx * r.z, sx * r.y + cx * r.z};
        r = {cy * r.x + sy * r.z, r.y, -sy * r.x + cy * r.z};
    }
    if (mirrored) {
        // Turning one axis round makes the transform a reflection, so an outline that ran
        // clockwise runs counterclockwise in the world.
        rows[0] = rows[0] * -1.0f;
    }
    Matrix& m = node->world.matrix;
    m = IdentityMatrix;
    for (int k = 0; k < 3; ++k) {
        m.SetRow(k, rows[k]);
    }
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = at.z;
    node->world.inverse.m[15] = 0.0f;
    // These nodes are given no parent here, so local and world are the same matrix.
    node->local = m;
}

Fingerprint Take(const RecordingCollider& collider) {
    Fingerprint f = {collider.contacts.size(), {0, 0, 0}, {0, 0, 0}, 0};
    for (size_t i = 0; i < collider.contacts.size(); ++i) {
        const auto& c = collider.contacts[i];
        // The weights run from 1 to 13/7 and repeat every seven contacts. Depths 0.1 and 0.2 sum
        // to 0.1 + 0.2 * 8/7 = 0.329, but to 0.314 the other way round, a difference well above
        // the tolerance.
        const double w = 1.0 + static_cast<double>(i % 7) / 7.0;
        f.point[0] += w * c.point.x;
        f.point[1] += w * c.point.y;
        f.point[2] += w * c.point.z;
        f.normal[0] += w * c.normal.x;
        f.normal[1] += w * c.normal.y;
        f.normal[2] += w * c.normal.z;
        f.depth += w * c.depth;
    }
    return f;
}

void Expect(const char* name, const Fingerprint& got, const Fingerprint& want) {
    SCOPED_TRACE(name);
    // A different count makes the sums incomparable, so the function returns here and the sums
    // aren't reported as well.
    ASSERT_EQ(got.count, want.count);
    // An absolute bound on whole sums, the same for a sum near zero and for one in the thousands.
    constexpr double kClose = 2e-3;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got.point[k], want.point[k], kClose);
        EXPECT_NEAR(got.normal[k], want.normal[k], kClose);
    }
    EXPECT_NEAR(got.depth, want.depth, kClose);
}

struct CollisionFingerprints : ::testing::Test {
    RecordingCollider collider{&CollisionTable2d()};
    Sequence random;
};

TEST_F(CollisionFingerprints, BoxesTurnedEveryWay) {
    Box* a = Solid(new Box(1.0f, 1.0f, 1.0f, false));
    Box* b = Solid(new Box(0.6f, 1.4f, 0.8f, false));
    Ref<Node> na = PlacedNode(a, ZeroVector);
    Ref<Node> nb = PlacedNode(b, ZeroVector);
    for (int i = 0; i < 300; ++i) {
        Place(na, {random.Between(-0.3f, 0.3f), random.Between(-0.3f, 0.3f), random.Between(-0.3f, 0.3f)},
              random.Between(0, 6.3f), random.Between(0, 6.3f), random.Between(0, 6.3f));
        // Every third placement has no turn about x and every fifth none about y, so those with i
        // a multiple of 15 turn about z alone.
        Place(nb, {random.Between(-1.0f, 1.0f), random.Between(-1.0f, 1.0f), random.Between(-1.0f, 1.0f)},
              random.Between(0, 6.3f), i % 3 ? random.Between(0, 6.3f) : 0.0f, i % 5 ? random.Between(0, 6.3f) : 0.0f);
        // One collider gathers the contacts of all the placements, and a placement that misses
        // adds none.
        collider.Pair(na, a, nb, b);
    }
    Expect("boxes", Take(collider),
           {635, {-0.250044, -3.140872, 2.883775}, {-17.674897, -20.124272, -44.902296}, 312.332172});
}

TEST_F(CollisionFingerprints, BoxesTurnedAboutZ) {
    Box* a = Solid(new Box(1.0f, 1.0f, 1.0f, false));
    Box* b = Solid(new Box(1.0f, 1.0f, 1.0f, false));
    Ref<Node> na = PlacedNode(a, ZeroVector);
    Ref<Node> nb = PlacedNode(b, ZeroVector);
    for (int i = 0; i < 300; ++i) {
        const float r = random.Between(0.0f, 0.9f);
        const float heading = random.Between(0.0f, 6.3f);
        // The first box stays at the origin, unturned. Every fourth placement shifts the second
        // one along z as well, and every ninth leaves it unturned, which gives parallel faces.
        Place(nb, {r * std::cos(heading), r * std::sin(heading), i % 4 ? 0.0f : random.Between(-0.5f, 0.5f)},
              i % 9 ? random.Between(0.0f, 6.3f) : 0.0f, 0.0f, 0.0f);
        collider.Pair(na, a, nb, b);
    }
    // At most two points a pair, and no normal out of the plane.
    Expect("boxes about z", Take(collider),
           {581, {19.398574, -1.571965, 3.453740}, {-7.590644, -26.189961, 0.0}, 468.741175});
}

Polygon* Outline(int32_t sides, float radius, bool clockwise) {
    Polygon* polygon = Solid(new Polygon());
    for (int32_t i = 0; i < sides; ++i) {
        // The sign of the angle sets the winding. The last point isn't a repeat of the first: four
        // sides give 0, 90, 180 and 270 degrees.
        const float a = (clockwise ? -6.2831853f : 6.2831853f) * static_cast<float>(i) / static_cast<float>(sides);
        polygon->AddPoint({radius * std::cos(a), radius * std::sin(a)});
    }
    return polygon;
}

TEST_F(CollisionFingerprints, PolygonsOfBothWindings) {
    Polygon* shapes[4] = {Outline(8, 0.5f, true), Outline(4, 0.7f, false), Outline(40, 0.6f, true),
                          Solid(new Polygon())};
    // A concave arrow head.
    for (const Vector2& p : {Vector2{0.0f, 0.0f}, Vector2{0.8f, -0.5f}, Vector2{0.0f, 0.9f}, Vector2{-0.8f, -0.5f}}) {
        // The notch is the point at the origin, which lies above the line between the two lower
        // corners. The points run counterclockwise.
        shapes[3]->AddPoint(p);
    }
    std::vector<Ref<Node>> nodes;
    for (Polygon* shape : shapes) {
        nodes.push_back(PlacedNode(shape, ZeroVector));
    }
    for (int i = 0; i < 400; ++i) {
        const int f = i % 4;
        // f changes with every step and g with every fourth, so 16 steps go through all ordered
        // pairs. Four of those pair a shape with itself and are skipped before any number is
        // drawn, which leaves 25 rounds of 12 pairs.
        const int g = (i / 4) % 4;
        if (f == g) {
            continue;
        }
        // Mirroring follows 7 here and 5 for the second node, so a pair can have one side, both
        // sides or neither mirrored; i = 35 mirrors both.
        Place(nodes[f], ZeroVector, random.Between(0, 6.3f), 0.0f, 0.0f, i % 7 == 0);
        Place(nodes[g], {random.Between(-1.0f, 1.0f), random.Between(-1.0f, 1.0f), random.Between(-1.0f, 1.0f)},
              random.Between(0, 6.3f), 0.0f, 0.0f, i % 5 == 0);
        collider.Pair(nodes[f], shapes[f], nodes[g], shapes[g]);
    }
    Expect("polygons", Take(collider),
           {1735, {-48.467461, -9.136435, 0.000000}, {-40.898211, -24.511776, 0.000000}, 399.232166});
}

// Rolling heights that stay between -0.6 and 0.6.
float Bumps(float x, float z) {
    return 0.6f * std::sin(0.7f * x) * std::cos(0.5f * z);
}

struct ShapesOnTerrain : CollisionFingerprints {
    // The member initialisers have already built the mesh when this body runs. The node is turned
    // by 0.3 radians and shifted, so mesh space and world space differ and a mix-up between them
    // would show.
    ShapesOnTerrain() {
        terrain->flags |= ComponentFlag::kSolid;
        terrainNode = PlacedNode(terrain, {0.5f, -0.2f, 0.0f}, 0.3f);
    }

    // The node is held by this function alone, so the node pointers kept in the contacts aren't to
    // be followed once it returns. Take reads just the points, normals and depths.
    void Run(Shape* shape, int count) {
        Ref<Node> node = PlacedNode(shape, ZeroVector);
        for (int i = 0; i < count; ++i) {
            // The heights go from inside the bumps to above them, so some placements miss: 200
            // spheres give 122 contacts.
            Place(node, {random.Between(-8.0f, 8.0f), random.Between(-0.6f, 1.0f), random.Between(-8.0f, 8.0f)},
                  random.Between(0, 6.3f), i % 3 ? random.Between(0, 6.3f) : 0.0f, random.Between(0, 6.3f));
            collider.Pair(node, shape, terrainNode, terrain);
        }
    }

    Ref<Mesh> terrain = FloorMesh(20, -10.0f, -10.0f, &Bumps);
    Ref<Node> terrainNode;
};

TEST_F(ShapesOnTerrain, Spheres) {
    Run(Solid(new Sphere(0.5f, false)), 200);
    Expect("spheres on terrain", Take(collider),
           {122, {172.765679, 0.630218, 328.518158}, {-52.898461, 160.055977, -1.819913}, 27.318663});
}

TEST_F(ShapesOnTerrain, Capsules) {
    Run(Solid(new Capsule(0.4f, 1.5f, false)), 200);
    Expect("capsules on terrain", Take(collider),
           {291, {347.666296, -92.664926, 118.698974}, {-68.236849, 235.089976, -30.277123}, 70.387812});
}

TEST_F(ShapesOnTerrain, Boxes) {
    Run(Solid(new Box(1.0f, 0.6f, 1.4f, false)), 200);
    Expect("boxes on terrain", Take(collider),
           {2067, {4250.478918, 92.641554, 2748.302454}, {-163.718826, 262.276174, 67.761805}, 544.294555});
}

TEST_F(CollisionFingerprints, BoxesOnAFlatFloor) {
    Ref<Mesh> floor = FloorMesh(12, -6.0f, -6.0f);
    floor->flags |= ComponentFlag::kSolid;
    Ref<Node> floorNode = PlacedNode(floor, ZeroVector);
    Box* box = Solid(new Box(1.0f, 1.0f, 1.0f, false));
    Ref<Node> node = PlacedNode(box, ZeroVector);
    for (int i = 0; i < 150; ++i) {
        // Even steps leave the box level, touching once its centre is below 0.5. Odd ones tip it
        // by up to 0.4 radians, where a corner reaches about 0.65 below the centre. The turn about
        // y comes last and keeps the tilt.
        Place(node, {random.Between(-5.0f, 5.0f), random.Between(0.1f, 0.8f), random.Between(-5.0f, 5.0f)},
              i % 2 ? random.Between(0, 0.4f) : 0.0f, 0.0f, random.Between(0, 6.3f));
        collider.Pair(node, box, floorNode, floor);
    }
    Expect("boxes on a floor", Take(collider),
           {3403, {-7.482720, -570.932139, -621.494072}, {42.147874, 4086.011246, -35.881815}, 777.436126});
}

// The walks' table of met triangles moves to the heap past its stack slots
// and still finds every triangle with its run, and nothing else.
TEST(MetTrianglesTable, KeepsEveryTriangleItMetAcrossGrowth) {
    MetTriangles met;
    for (int32_t i = 0; i < 3000; ++i) {
        // The keys are spread out by sevens, and a run may be empty: with i = 9 the count is 0 and
        // the entry must still be found.
        met.Add(7 * i + 3, i, i % 9);
    }
    for (int32_t i = 0; i < 3000; ++i) {
        // Lookups start after the last Add, so even the earliest entries have been through every
        // move of the table.
        const MetTriangles::Entry* entry = met.Find(7 * i + 3);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(entry->first, i);
        EXPECT_EQ(entry->count, i % 9);
        // Every key added leaves 3 when divided by 7 and this one leaves 4, so it was never added.
        EXPECT_EQ(met.Find(7 * i + 4), nullptr);
    }
}

}  // namespace
