// Capsules, boxes and polygons against each other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "CollisionTesting.h"
#include "geometry/Box.h"
#include "geometry/BoxBoxCollider.h"
#include "geometry/CollisionTables.h"
#include "geometry/Polygon.h"
#include "geometry/Sphere.h"

namespace {

struct PairColliders : ::testing::Test {
    RecordingCollider collider{&CollisionTable2d()};
};

TEST_F(PairColliders, CapsulesCrossingLyingParallelAndMeeting) {
    Capsule* a = Solid(new Capsule(0.5f, 2.0f, false));
    Capsule* b = Solid(new Capsule(0.25f, 2.0f, false));
    Ref<Node> na = PlacedNode(a, {0.0f, 0.0f, 0.6f});
    // Turned a quarter about z: b's axis runs along x.
    Ref<Node> nb = PlacedNode(b, ZeroVector, 1.5707964f);
    collider.Pair(na, a, nb, b);
    ASSERT_EQ(collider.contacts.size(), 1u);
    const auto& crossing = collider.contacts[0];
    EXPECT_NEAR(crossing.normal.z, 1.0f, 1e-4f);
    EXPECT_NEAR(crossing.depth, 0.15f, 1e-5f);
    EXPECT_NEAR(crossing.point.z, 0.6f * 0.25f / 0.75f, 1e-5f);
    // Side by side along their length: one point, not two.
    PlaceWorld(nb, {0.6f, 0.5f, 0.6f}, 0.0f);
    collider.Pair(na, a, nb, b);
    ASSERT_EQ(collider.contacts.size(), 2u);
    EXPECT_NEAR(collider.contacts[1].normal.x, -1.0f, 1e-4f);
    // Axes that meet: an up normal and the whole radius sum.
    PlaceWorld(nb, {0.0f, 0.0f, 0.6f}, 1.5707964f);
    collider.Pair(na, a, nb, b);
    ASSERT_EQ(collider.contacts.size(), 3u);
    EXPECT_NEAR(collider.contacts[2].normal.y, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(collider.contacts[2].depth, 0.75f);
}

TEST_F(PairColliders, ACapsuleOnABoxAndThroughIt) {
    Capsule* capsule = Solid(new Capsule(0.5f, 2.0f, false));
    Box* box = Solid(new Box(4.0f, 2.0f, 4.0f, false));
    Ref<Node> nb = PlacedNode(box, ZeroVector);
    // Standing on the top face, its lower end sphere sunk by 0.2: t = 0.
    Ref<Node> standing = PlacedNode(capsule, {0.3f, 1.0f + 1.0f + 0.3f, 0.0f});
    collider.Pair(standing, capsule, nb, box);
    ASSERT_EQ(collider.contacts.size(), 1u);
    EXPECT_NEAR(collider.contacts[0].normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(collider.contacts[0].depth, 0.2f, 1e-5f);
    EXPECT_NEAR(collider.contacts[0].point.y, 0.8f, 1e-5f);
    // Lying with its axis through the box: a zero normal, depth r.
    Ref<Node> through = PlacedNode(capsule, ZeroVector, 1.5707964f);
    collider.Pair(through, capsule, nb, box);
    ASSERT_EQ(collider.contacts.size(), 2u);
    EXPECT_EQ(collider.contacts[1].normal.LengthSquared(), 0.0f);
    EXPECT_FLOAT_EQ(collider.contacts[1].depth, 0.5f);
    // A cylinder collides as the capsule of its axis.
    Cylinder* cylinder = Solid(new Cylinder(0.5f, 3.0f, false));
    Ref<Node> post = PlacedNode(cylinder, {0.3f, 1.0f + 1.0f + 0.3f, 0.0f});
    collider.Pair(post, cylinder, nb, box);
    ASSERT_EQ(collider.contacts.size(), 3u);
    EXPECT_NEAR(collider.contacts[2].depth, 0.2f, 1e-5f);
}

TEST_F(PairColliders, BoxesRestingCrossingAndTouching) {
    Box* a = Solid(new Box(1.0f, 1.0f, 1.0f, false));
    Box* b = Solid(new Box(1.0f, 1.0f, 1.0f, false));
    Ref<Node> lower = PlacedNode(b, ZeroVector);
    Ref<Node> upper = PlacedNode(a, {0.3f, 0.9f, 0.2f});
    collider.Pair(upper, a, lower, b);
    // In the plane: the two ends of the overlap, in the middle of the
    // boxes' overlap in z.
    ASSERT_EQ(collider.contacts.size(), 2u);
    for (const auto& c : collider.contacts) {
        EXPECT_NEAR(c.depth, 0.1f, 1e-5f);
        EXPECT_NEAR(c.normal.y, 1.0f, 1e-4f);
        EXPECT_NEAR(c.point.z, 0.1f, 1e-6f);
    }
    EXPECT_NEAR(std::fmin(collider.contacts[0].point.x, collider.contacts[1].point.x), -0.2f, 1e-5f);
    EXPECT_NEAR(std::fmax(collider.contacts[0].point.x, collider.contacts[1].point.x), 0.5f, 1e-5f);
    // Space's table clips the faces in z as well.
    RecordingCollider inSpace{&CollisionTable3d()};
    inSpace.Pair(upper, a, lower, b);
    EXPECT_EQ(inSpace.contacts.size(), 4u);
    // Zero separation still reports.
    collider.contacts.clear();
    PlaceWorld(upper, {0.3f, 1.0f, 0.2f}, 0.0f);
    collider.Pair(upper, a, lower, b);
    ASSERT_EQ(collider.contacts.size(), 2u);
    EXPECT_NEAR(collider.contacts[0].depth, 0.0f, 1e-5f);
    // Apart: nothing.
    collider.contacts.clear();
    PlaceWorld(upper, {0.3f, 1.01f, 0.2f}, 0.0f);
    collider.Pair(upper, a, lower, b);
    EXPECT_TRUE(collider.contacts.empty());
}

TEST_F(PairColliders, BoxesCrossingEdgeToEdgeGiveOnePoint) {
    // A ridge along z under a V along x, overlapping by 0.05.
    const float c = std::sqrt(0.5f);
    const OrientedBox ridge = {ZeroVector, {{c, c, 0.0f}, {-c, c, 0.0f}, {0.0f, 0.0f, 1.0f}}, {0.5f, 0.5f, 0.5f}};
    const OrientedBox vee = {
        {0.0f, 2.0f * c - 0.05f, 0.0f}, {{1.0f, 0.0f, 0.0f}, {0.0f, c, c}, {0.0f, -c, c}}, {0.5f, 0.5f, 0.5f}};
    BoxBoxResult result;
    ASSERT_EQ(BoxBoxContacts(ridge, vee, result), 1);
    EXPECT_GE(result.code, 7);
    EXPECT_NEAR(result.penetration, 0.05f, 1e-5f);
    EXPECT_NEAR(result.normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(result.points[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(result.points[0].y, c - 0.025f, 1e-5f);
    EXPECT_NEAR(result.points[0].z, 0.0f, 1e-5f);
}

// The rotation by angle radians about the unit axis, as a node's world
// matrix at the point.
void PlaceTurned(Node* node, const Vector& at, const Vector& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float k = 1.0f - c;
    const Vector& a = axis;
    Matrix& m = node->world.matrix;
    m = IdentityMatrix;
    m.SetRow(0, {c + a.x * a.x * k, a.x * a.y * k + a.z * s, a.x * a.z * k - a.y * s});
    m.SetRow(1, {a.y * a.x * k - a.z * s, c + a.y * a.y * k, a.y * a.z * k + a.x * s});
    m.SetRow(2, {a.z * a.x * k + a.y * s, a.z * a.y * k - a.x * s, c + a.z * a.z * k});
    m.SetRow(3, at);
    node->world.inverse.m[15] = 0.0f;
}

TEST_F(PairColliders, ACrateSunkIntoASlabTurnedTheSameWayMeetsItFaceToFace) {
    // Parallel axes make every edge axis degenerate: none may win over the
    // slab's face, whatever the turn.
    Box* crate = Solid(new Box(1.0f, 1.0f, 1.0f, false));
    Box* slab = Solid(new Box(6.0f, 1.0f, 6.0f, false));
    Ref<Node> upper = PlacedNode(crate, ZeroVector);
    Ref<Node> lower = PlacedNode(slab, ZeroVector);
    const float third = 1.0f / std::sqrt(3.0f);
    const Vector axes[2] = {{0.0f, 0.0f, 1.0f}, {third, third, third}};
    const Vector slabAt = {0.3f, -1.7f, 2.1f};
    int32_t failed = 0;
    for (const Vector& axis : axes) {
        for (int32_t turn = 0; turn < 50; ++turn) {
            const float angle = 0.1257f * static_cast<float>(turn) + 0.01f;
            PlaceTurned(lower, slabAt, axis, angle);
            const Vector up = lower->world.matrix.Row(1);
            const Vector across = lower->world.matrix.Row(0);
            const Vector at = slabAt + up * 0.99f + across * 0.4f;
            PlaceTurned(upper, at, axis, angle);
            collider.contacts.clear();
            collider.Pair(upper, crate, lower, slab);
            // Turned about z the two are flat, and the plane's table gives
            // the two ends of the sunk side.
            bool sound = collider.contacts.size() == (axis.z == 1.0f ? 2u : 4u);
            for (const auto& c : collider.contacts) {
                const float length = std::sqrt(c.normal.LengthSquared());
                sound = sound && std::isfinite(length) && std::fabs(length - 1.0f) < 1e-4f &&
                        c.normal.Dot(up) > 0.9999f && std::fabs(c.depth - 0.01f) < 1e-4f;
            }
            if (!sound) {
                ++failed;
                ADD_FAILURE() << "turn " << angle << " about (" << axis.x << ", " << axis.y << ", " << axis.z
                              << "): " << collider.contacts.size() << " contacts";
            }
        }
    }
    EXPECT_EQ(failed, 0);
}

// A box turned by angle about z; upside down (turned half about x first)
// when flipped.
OrientedBox FlatBox(const Vector& at, float angle, bool flipped, const Vector& half) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float f = flipped ? -1.0f : 1.0f;
    return {at, {{c, s, 0.0f}, {-s * f, c * f, 0.0f}, {0.0f, 0.0f, f}}, {half.x, half.y, half.z}};
}

const Vector kFlatHalves[2] = {{0.5f, 0.5f, 0.5f}, {1.5f, 0.25f, 0.4f}};

// Two flat boxes, of either size, the second offset from the first by each
// offset, turned every 15 degrees and upside down or not.
template <class Visit>
void ForEachFlatPair(const std::vector<Vector>& offsets, const Visit& visit) {
    for (const Vector& offset : offsets) {
        for (int32_t turn = 0; turn < 24; ++turn) {
            const float angle = 0.2618f * static_cast<float>(turn) + 0.003f;
            for (int32_t variant = 0; variant < 4; ++variant) {
                const OrientedBox first = FlatBox({0.4f, -0.2f, 0.1f}, 0.3f, false, kFlatHalves[variant & 1]);
                const OrientedBox second =
                    FlatBox(first.centre + offset, angle, (variant & 2) != 0, kFlatHalves[(variant + 1) & 1]);
                SCOPED_TRACE(::testing::Message() << "offset " << offset.x << ", " << offset.y << ", " << offset.z
                                                  << " turn " << angle << " variant " << variant);
                visit(first, second);
            }
        }
    }
}

TEST_F(PairColliders, BoxesTurnedAboutZMeetInThePlaneAsInSpace) {
    int32_t compared = 0;
    int32_t flatFaces = 0;
    ForEachFlatPair({{0.9f, 0.1f, 0.0f},
                     {0.2f, -0.95f, 0.0f},
                     {-0.7f, 0.6f, 0.0f},
                     {0.0f, 0.0f, 0.0f},
                     {1.2f, 0.3f, 0.05f},
                     {0.3f, 0.2f, 0.85f},
                     {0.1f, 0.0f, -0.9f},
                     {3.0f, 0.0f, 0.0f}},
                    [&](const OrientedBox& first, const OrientedBox& second) {
                        ASSERT_TRUE(IsFlat(first) && IsFlat(second));
                        BoxBoxResult flat;
                        BoxBoxResult space;
                        const int32_t count = BoxBoxContacts(first, second, space);
                        ASSERT_EQ(BoxBoxContactsFlat(first, second, flat), count);
                        if (!count) {
                            return;
                        }
                        ++compared;
                        flatFaces += space.code != 3 && space.code != 6;
                        EXPECT_EQ(flat.code, space.code);
                        EXPECT_NEAR(flat.penetration, space.penetration, 1e-5f);
                        EXPECT_LT((flat.normal - space.normal).LengthSquared(), 1e-10f);
                        for (int32_t i = 0; i < count; ++i) {
                            EXPECT_LT((flat.points[i] - space.points[i]).LengthSquared(), 1e-10f) << i;
                            EXPECT_NEAR(flat.depths[i], space.depths[i], 1e-5f) << i;
                        }
                    });
    // Sides and lying faces both met, most pairs touching.
    EXPECT_GT(flatFaces, 300);
    EXPECT_GT(compared - flatFaces, 20);
    // A box tilted out of the plane is not flat.
    OrientedBox tilted = FlatBox(ZeroVector, 0.5f, false, kFlatHalves[0]);
    tilted.axes[2] = {0.0f, 0.01f, 0.99995f};
    EXPECT_FALSE(IsFlat(tilted));
}

TEST_F(PairColliders, FlatBoxesMeetInThePlaneAtTheEndsOfTheClippedEdge) {
    // Against the clip in space: the same normal, and its points, less the
    // near and far copies that differ only in z, in the middle of the
    // boxes' overlap in z. A pair lying sunk through one another meets at a
    // side instead.
    int32_t compared = 0;
    ForEachFlatPair({{0.9f, 0.1f, 0.0f},
                     {0.2f, -0.95f, 0.0f},
                     {-0.7f, 0.6f, 0.0f},
                     {1.2f, 0.3f, 0.05f},
                     {0.3f, 0.2f, 0.85f},
                     {0.1f, 0.0f, -0.9f},
                     {3.0f, 0.0f, 0.0f},
                     {0.0f, 1.0f, 0.0f}},
                    [&](const OrientedBox& first, const OrientedBox& second) {
                        BoxBoxResult flat;
                        BoxBoxResult planar;
                        const int32_t count = BoxBoxContactsFlat(first, second, flat);
                        const int32_t planarCount = BoxBoxContactsPlanar(first, second, planar);
                        ASSERT_LE(planarCount, 2);
                        const bool side = flat.code == 1 || flat.code == 2 || flat.code == 4 || flat.code == 5;
                        if (!count || !side) {
                            // Lying sunk through, the plane still pushes them apart
                            // along a side.
                            EXPECT_TRUE(!planarCount || planar.code != 3);
                            return;
                        }
                        ++compared;
                        EXPECT_EQ(planar.code, flat.code);
                        EXPECT_LT((planar.normal - flat.normal).LengthSquared(), 1e-10f);
                        const float middle =
                            0.5f * (std::fmin(first.centre.z + first.half[2], second.centre.z + second.half[2]) +
                                    std::fmax(first.centre.z - first.half[2], second.centre.z - second.half[2]));
                        const auto near = [](const Vector& p, const Vector& q) {
                            return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) < 1e-9f;
                        };
                        for (int32_t i = 0; i < planarCount; ++i) {
                            EXPECT_NEAR(planar.points[i].z, middle, 1e-6f);
                            bool found = false;
                            for (int32_t j = 0; j < count; ++j) {
                                found = found || (near(planar.points[i], flat.points[j]) &&
                                                  std::fabs(planar.depths[i] - flat.depths[j]) < 1e-5f);
                            }
                            EXPECT_TRUE(found) << i;
                        }
                        for (int32_t j = 0; j < count; ++j) {
                            bool found = false;
                            for (int32_t i = 0; i < planarCount; ++i) {
                                found = found || near(planar.points[i], flat.points[j]);
                            }
                            EXPECT_TRUE(found) << j;
                        }
                    });
    EXPECT_GT(compared, 300);
    // Apart in z only: nothing.
    BoxBoxResult apart;
    EXPECT_EQ(BoxBoxContactsPlanar(FlatBox(ZeroVector, 0.2f, false, kFlatHalves[0]),
                                   FlatBox({0.3f, 0.1f, 1.01f}, 0.7f, false, kFlatHalves[0]), apart),
              0);
}

TEST_F(PairColliders, FlatBoxesOnAFaceTouchAtTheContactOnly) {
    // A floor of half height 0.5 under a unit box: face on face sunk 0.1,
    // turned a little (a corner and the other end of the bottom edge, barely
    // in), and turned by 45 degrees (a corner alone).
    const OrientedBox floor = FlatBox(ZeroVector, 0.0f, false, {3.0f, 0.5f, 0.5f});
    const float diagonal = std::sqrt(0.5f);
    struct Case {
        const char* name;
        float angle;
        float height;
        int32_t points;
        float depth;
    };
    const Case cases[] = {
        {"face on face", 0.0f, 0.9f, 2, 0.1f},
        {"turned on a face", 0.1f, 0.5f * std::cos(0.1f) + 0.5f * std::sin(0.1f) + 0.4f, 2, 0.1f},
        {"corner on a face", 0.7853982f, diagonal + 0.45f, 1, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrientedBox box = FlatBox({0.2f, c.height, 0.3f}, c.angle, false, {0.5f, 0.5f, 0.5f});
        BoxBoxResult result;
        ASSERT_EQ(BoxBoxContactsPlanar(box, floor, result), c.points);
        EXPECT_LT((result.normal - Vector{0.0f, -1.0f, 0.0f}).LengthSquared(), 1e-10f);
        float deepest = 0.0f;
        for (int32_t i = 0; i < c.points; ++i) {
            // In the sunk band under the floor's top (on the box's face or
            // the floor's, whichever the tie of parallel faces chose),
            // within the box's outline, in the middle of the overlap in z.
            EXPECT_LE(result.points[i].y, 0.5f + 1e-5f);
            EXPECT_GE(result.points[i].y, 0.5f - c.depth - 1e-5f);
            EXPECT_LE(std::fabs(result.points[i].x - 0.2f), diagonal + 1e-5f);
            EXPECT_NEAR(result.points[i].z, 0.15f, 1e-6f);
            deepest = std::fmax(deepest, result.depths[i]);
        }
        EXPECT_NEAR(deepest, c.depth, 1e-5f);
        if (c.angle == 0.1f) {
            // The lowest corner sinks 0.1, the other end of the edge less.
            EXPECT_LT(std::fmin(result.depths[0], result.depths[1]), 0.01f);
        }
        if (c.points == 2) {
            EXPECT_GT(std::fabs(result.points[0].x - result.points[1].x), 0.1f);
        }
    }
}

Polygon* Square(float x, float y, bool clockwise) {
    Polygon* p = Solid(new Polygon());
    const Vector2 corners[4] = {{x - 1, y - 1}, {x - 1, y + 1}, {x + 1, y + 1}, {x + 1, y - 1}};
    for (int i = 0; i < 4; ++i) {
        p->AddPoint(corners[clockwise ? i : 3 - i]);
    }
    return p;
}

TEST_F(PairColliders, SquaresOverlappingAtACornerGiveTwoPointsWhateverTheirWinding) {
    for (bool clockwise : {true, false}) {
        collider.contacts.clear();
        Polygon* f = Square(0.0f, 0.0f, clockwise);
        Polygon* g = Square(1.8f, 1.9f, clockwise);
        Ref<Node> nf = PlacedNode(f, ZeroVector);
        Ref<Node> ng = PlacedNode(g, {0.0f, 0.0f, 5.0f});
        collider.Pair(nf, f, ng, g);
        ASSERT_EQ(collider.contacts.size(), 2u) << clockwise;
        // Both normals push F away from G: down-left.
        for (const auto& c : collider.contacts) {
            EXPECT_LE(c.normal.x, 0.0f);
            EXPECT_LE(c.normal.y, 0.0f);
            EXPECT_LT(c.normal.x + c.normal.y, 0.0f);
            EXPECT_EQ(c.point.z, 0.0f);
        }
        // F's corner (1, 1) lies 0.1 above G's lower edge y = 0.9, and G's
        // corner (0.8, 0.9) 0.1 below F's upper edge: normals of the edges'
        // length, pointing from G towards F.
        for (const auto& c : collider.contacts) {
            EXPECT_NEAR(c.depth, 0.1f, 1e-5f);
            EXPECT_NEAR(c.normal.y, -2.0f, 1e-5f);
        }
    }
}

TEST_F(PairColliders, AnOutlineOfManyPointsCollidesAsAFewDo) {
    // An n-gon of radius 1 around (1.5, 0) against the square around 0: 32
    // points is the most an outline holds without spilling, 33 the fewest
    // that spill.
    for (const int n : {32, 33, 48}) {
        SCOPED_TRACE(n);
        collider.contacts.clear();
        Polygon* round = Solid(new Polygon());
        float leftmost = 2.5f;
        for (int i = 0; i < n; ++i) {
            const float a = -6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            round->AddPoint({1.5f + std::cos(a), std::sin(a)});
            leftmost = std::fmin(leftmost, 1.5f + std::cos(a));
        }
        Polygon* square = Square(0.0f, 0.0f, true);
        Ref<Node> nr = PlacedNode(round, ZeroVector);
        Ref<Node> ns = PlacedNode(square, ZeroVector);
        collider.Pair(nr, round, ns, square);
        ASSERT_FALSE(collider.contacts.empty());
        // The round outline's points inside the square are pushed out along
        // +x, the leftmost by as far as it lies within x = 1.
        float deepest = 0.0f;
        for (const auto& c : collider.contacts) {
            EXPECT_GT(c.normal.x, 0.0f);
            deepest = std::fmax(deepest, c.depth);
        }
        EXPECT_NEAR(deepest, 1.0f - leftmost, 1e-5f);
    }
}

// A ball resting 0.1 deep in a slab whose outline carries extra points
// along its far side: the contacts are the ball's, against the slab's top
// edge, bit for bit whatever the slab's point count. 32 points is the most
// an outline holds without spilling, 33 the fewest that spill; the slab's
// edges are the ones the ball's points are measured against.
TEST_F(PairColliders, ABallMeetsASlabOfAnyPointCountAlike) {
    std::vector<RecordingCollider::Contact> first;
    for (const int n : {4, 32, 33, 34}) {
        SCOPED_TRACE(n);
        collider.contacts.clear();
        Polygon* slab = Solid(new Polygon());
        slab->AddPoint({-5.0f, -1.0f});
        slab->AddPoint({-5.0f, 0.0f});
        slab->AddPoint({5.0f, 0.0f});
        slab->AddPoint({5.0f, -1.0f});
        for (int k = 1; k <= n - 4; ++k) {
            slab->AddPoint({5.0f - 10.0f * static_cast<float>(k) / static_cast<float>(n - 3), -1.0f});
        }
        ASSERT_EQ(slab->Outline().Count(), n);
        Polygon* ball = Solid(new Polygon());
        for (int i = 0; i < 12; ++i) {
            const float a = -6.2831853f * static_cast<float>(i) / 12.0f;
            ball->AddPoint({0.5f * std::cos(a), 0.4f + 0.5f * std::sin(a)});
        }
        Ref<Node> nb = PlacedNode(ball, ZeroVector);
        Ref<Node> ns = PlacedNode(slab, ZeroVector);
        collider.Pair(nb, ball, ns, slab);
        ASSERT_EQ(collider.contacts.size(), 3u);
        for (const auto& c : collider.contacts) {
            EXPECT_EQ(c.point.y, 0.0f);
            EXPECT_EQ(c.normal.x, 0.0f);
            EXPECT_GT(c.normal.y, 0.0f);
        }
        if (first.empty()) {
            first = collider.contacts;
            EXPECT_NEAR(first[0].depth + first[1].depth + first[2].depth, 0.1f + 2.0f * (0.5f * 0.8660254f - 0.4f),
                        1e-5f);
            continue;
        }
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(0, std::memcmp(&collider.contacts[i].point, &first[i].point, sizeof(Vector)));
            EXPECT_EQ(0, std::memcmp(&collider.contacts[i].normal, &first[i].normal, sizeof(Vector)));
            EXPECT_EQ(collider.contacts[i].depth, first[i].depth);
        }
    }
}

// A box never met before, of the given box's sizes and centre, on a node
// placed exactly as the given node.
Ref<Node> FreshBoxAt(const Node* placed, const Box& like, Box*& made) {
    made = Solid(new Box(1.0f, 1.0f, 1.0f, false));
    made->half = like.half;
    made->centre = like.centre;
    Ref<Node> node = PlacedNode(made, ZeroVector);
    node->world.matrix = placed->world.matrix;
    return node;
}

void ExpectSameContacts(const RecordingCollider& found, const RecordingCollider& fresh) {
    ASSERT_EQ(found.contacts.size(), fresh.contacts.size());
    ASSERT_FALSE(fresh.contacts.empty());
    for (size_t i = 0; i < fresh.contacts.size(); ++i) {
        EXPECT_EQ(0, std::memcmp(&found.contacts[i].point, &fresh.contacts[i].point, sizeof(Vector)));
        EXPECT_EQ(0, std::memcmp(&found.contacts[i].normal, &fresh.contacts[i].normal, sizeof(Vector)));
        EXPECT_EQ(found.contacts[i].depth, fresh.contacts[i].depth);
    }
}

// The box-box test keeps what it made of a box in the world from call to
// call: whatever changed since, the box must meet the ground as a box never
// met before does, bit for bit.
TEST_F(PairColliders, ABoxMetAgainIsReadAsItStandsNow) {
    Box* ground = Solid(new Box(6.0f, 1.0f, 2.0f, false));
    Ref<Node> floor = PlacedNode(ground, ZeroVector);
    Box* crate = Solid(new Box(1.0f, 1.0f, 1.0f, false));
    Ref<Node> node = PlacedNode(crate, {0.2f, 0.95f, 0.0f}, 0.3f);
    // A second node holding the same box, as copies share their shapes.
    Ref<Node> twin = new Node();
    PlaceWorld(twin, {-1.5f, 0.9f, 0.0f}, -0.2f);
    const auto sameAsFresh = [&](Node* placed, const char* what) {
        SCOPED_TRACE(what);
        collider.contacts.clear();
        collider.Pair(placed, crate, floor, ground);
        Box* fresh = nullptr;
        Ref<Node> copy = FreshBoxAt(placed, *crate, fresh);
        RecordingCollider again{&CollisionTable2d()};
        again.Pair(copy, fresh, floor, ground);
        ExpectSameContacts(collider, again);
    };
    sameAsFresh(node, "first met");
    sameAsFresh(twin, "the other node holding it");
    sameAsFresh(node, "its own node again");
    PlaceWorld(node, {0.2f, 0.95f, 0.0f}, 0.1f);
    sameAsFresh(node, "turned where it stands");
    // Tipped out of the plane, it is no longer met as a flat box.
    PlaceTurned(node, {0.2f, 0.95f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.2f);
    sameAsFresh(node, "tipped");
    crate->centre = {0.0f, -0.05f, 0.0f};
    sameAsFresh(node, "its centre moved");
    // The two nodes sharing the box meet each other.
    PlaceWorld(twin, {0.9f, 1.0f, 0.0f}, -0.2f);
    collider.contacts.clear();
    collider.Pair(node, crate, twin, crate);
    Box* one = nullptr;
    Box* other = nullptr;
    Ref<Node> first = FreshBoxAt(node, *crate, one);
    Ref<Node> second = FreshBoxAt(twin, *crate, other);
    RecordingCollider apart{&CollisionTable2d()};
    apart.Pair(first, one, second, other);
    ExpectSameContacts(collider, apart);
    // While the collider visits the node, its box is compared once; the
    // other node holding it, met as the second of a pair, has it made afresh
    // in between, and the node must still meet the ground as it stands.
    collider.visit = 9;
    for (int round = 0; round < 2; ++round) {
        sameAsFresh(node, round ? "within a visit, after the other node" : "within a visit");
        collider.contacts.clear();
        collider.Pair(node, crate, twin, crate);
        EXPECT_FALSE(collider.contacts.empty());
    }
    collider.visit = 0;
}

}  // namespace
