// The pair colliders against Box2D's polygon collider, and the mesh
// colliders and ray casts through the triangle octree against a loop over
// every triangle.
#include <benchmark/benchmark.h>

#include <box2d/b2_collision.h>
#include <box2d/b2_polygon_shape.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/RayQuery.h"
#include "geometry/Box.h"
#include "geometry/CollisionTables.h"
#include "geometry/Mesh.h"
#include "geometry/MeshCollider.h"
#include "geometry/Polygon.h"
#include "geometry/Sphere.h"
#include "scene/DiscreteCollider.h"
#include "scene/Node.h"

namespace {

constexpr int32_t kPairs = 256;

// A receiver that only counts what it is given.
class CountingCollider : public DiscreteCollider2d {
public:
    // The table is set here, but the benchmarks call their routine directly through a member
    // pointer.
    CountingCollider() { table = &CollisionTable2d(); }
    void AddContact(Node*, Node*, const Vector&, const Vector&, float, const Substance*, const Substance*) override {
        ++points;
    }
    void AddIntersection(Node*, Shape*, Node*, Shape*) override { ++points; }
    // Adds up over all iterations without a reset; the reports divide it by the number of tests
    // run.
    int64_t points = 0;
};

// Offset and turn in radians of a pair's second shape. The terrain benchmarks reuse x and y,
// scaled by 30, as a place on the ground.
struct Placement {
    float x;
    float y;
    float angle;
};

// Offsets within 0.9 and turns about z, the same every run.
std::vector<Placement> Placements() {
    std::vector<Placement> out;
    uint32_t seed = 12345u;
    // A linear congruential generator that relies on unsigned wraparound. The top 24 bits divided
    // by 2^24 give a value from 0 up to but not including 1, and 24 bits fit a float exactly, so
    // nothing rounds up to 1.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int32_t i = 0; i < kPairs; ++i) {
        const float radius = 0.9f * next();
        const float heading = 6.2831853f * next();
        // Radius, heading and turn are drawn in this order, one call to a statement, so the
        // sequence does not depend on the order in which a compiler evaluates arguments.
        out.push_back({radius * std::cos(heading), radius * std::sin(heading), 6.2831853f * next()});
    }
    return out;
}

// Writes the world matrix directly: rows 0 and 1 are the turned x and y axes, and elements 12 to
// 14 the position.
void Place(Node* node, float x, float y, float z, float angle) {
    Matrix& m = node->world.matrix;
    m = IdentityMatrix;
    m.m[0] = std::cos(angle);
    m.m[1] = std::sin(angle);
    m.m[4] = -std::sin(angle);
    m.m[5] = std::cos(angle);
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    // The inverse kept beside the matrix no longer fits it. An affine inverse has 1 in this
    // element, so the 0 marks it as stale.
    node->world.inverse.m[15] = 0.0f;
}

// Pairs of shapes: the first at the origin, the second placed.
template <class MakeShape>
void MakePairs(const MakeShape& make, std::vector<Ref<Node>>& nodes, std::vector<Shape*>& shapes) {
    // Appends two entries for each placement, so pair i sits at 2i and 2i + 1 in both vectors. The
    // shapes are plain pointers and are good only while their nodes are held.
    for (const Placement& p : Placements()) {
        for (int32_t k = 0; k < 2; ++k) {
            Shape* shape = make();
            shape->flags |= ComponentFlag::kSolid;
            Ref<Node> node = new Node();
            node->AddComponent(shape, true);
            Place(node, k ? p.x : 0.0f, k ? p.y : 0.0f, 0.0f, k ? p.angle : 0.0f);
            node->InverseWorld();
            nodes.push_back(node);
            shapes.push_back(shape);
        }
    }
}

// Corners lie 0.5 from the centre and run clockwise with y up, because the angle is negative:
// (0.5, 0), then about (0.354, -0.354). The sides are about 0.462 from the centre, so two octagons
// less than 0.9 apart overlap at any turn.
Polygon* Octagon() {
    Polygon* polygon = new Polygon();
    for (int32_t i = 0; i < 8; ++i) {
        const float a = -0.7853982f * static_cast<float>(i);
        polygon->AddPoint({0.5f * std::cos(a), 0.5f * std::sin(a)});
    }
    return polygon;
}

void CollidePairs(benchmark::State& state, const std::vector<Ref<Node>>& nodes, const std::vector<Shape*>& shapes,
                  PairRoutine routine) {
    CountingCollider collider;
    int64_t pairs = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < nodes.size(); i += 2) {
            // The collider is told which two nodes are meeting before the routine runs, so both
            // fields must be set anew for each pair.
            collider.moving = nodes[i];
            collider.other = nodes[i + 1];
            (collider.*routine)(nodes[i], shapes[i], nodes[i + 1], shapes[i + 1]);
        }
        // Counts a whole pass at once, which holds because MakePairs filled the vectors with
        // exactly 2 * kPairs entries.
        pairs += kPairs;
    }
    state.SetItemsProcessed(pairs);
    state.counters["points/pair"] = static_cast<double>(collider.points) / static_cast<double>(pairs);
}

// Calls make once for each shape, 512 times in all, and builds every node before the timed loop is
// entered.
template <class MakeShape>
void RunPairs(benchmark::State& state, const MakeShape& make, PairRoutine routine) {
    std::vector<Ref<Node>> nodes;
    std::vector<Shape*> shapes;
    MakePairs(make, nodes, shapes);
    CollidePairs(state, nodes, shapes, routine);
}

void BM_CollideBoxBox(benchmark::State& state) {
    RunPairs(state, [] { return new Box(1.0f, 1.0f, 1.0f, false); }, &DiscreteCollider::CollideBoxBox);
}
BENCHMARK(BM_CollideBoxBox);

// The routine the plane's table holds: the manifold Box2D's makes.
void BM_CollideBoxBox2d(benchmark::State& state) {
    RunPairs(state, [] { return new Box(1.0f, 1.0f, 1.0f, false); }, &DiscreteCollider::CollideBoxBox2d);
}
BENCHMARK(BM_CollideBoxBox2d);

// The same pairs turned about (1, 1, 1) in place of z: the general path, not
// the one in the plane.
void BM_CollideBoxBoxInSpace(benchmark::State& state) {
    std::vector<Ref<Node>> nodes;
    std::vector<Shape*> shapes;
    MakePairs([] { return new Box(1.0f, 1.0f, 1.0f, false); }, nodes, shapes);
    const std::vector<Placement> placements = Placements();
    const float k = 1.0f / std::sqrt(3.0f);
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Both nodes of a pair share one placement: i = 6 and i = 7 both read placement 3.
        const Placement& p = placements[i / 2];
        // The first box is turned by 0.2 instead of being left level, so neither box of a pair is
        // lined up with the world axes by design.
        const float angle = i % 2 ? p.angle : 0.2f;
        const float c = std::cos(angle);
        const float s = std::sin(angle) * k;
        // The terms of a rotation about a unit axis whose components are all k, with k * k = 1/3.
        // A turn of 120 degrees gives c = -0.5, s = 0.5 and t = 0.5, so the rows become (0, 1, 0),
        // (0, 0, 1) and (1, 0, 0): the axes change places in a ring.
        const float t = (1.0f - c) / 3.0f;
        Matrix& m = nodes[i]->world.matrix;
        // Only the three axis rows are replaced. Row 3 keeps the offset that MakePairs gave the
        // node.
        m.SetRow(0, {c + t, t + s, t - s});
        m.SetRow(1, {t - s, c + t, t + s});
        m.SetRow(2, {t + s, t - s, c + t});
        // MakePairs already asked for an inverse with the old turn, so it has to be marked stale
        // before InverseWorld is called again.
        nodes[i]->world.inverse.m[15] = 0.0f;
        nodes[i]->InverseWorld();
    }
    CollidePairs(state, nodes, shapes, &DiscreteCollider::CollideBoxBox);
}
BENCHMARK(BM_CollideBoxBoxInSpace);

void BM_CollidePolygonPolygon(benchmark::State& state) {
    RunPairs(state, Octagon, &DiscreteCollider::CollidePolygonPolygon);
}
BENCHMARK(BM_CollidePolygonPolygon);

// The Box2D side of the comparison: one shape serves as both members of each pair, the first at
// the origin and the second at the same placements the engine's pairs use.
void RunBox2d(benchmark::State& state, const b2PolygonShape& shape) {
    const std::vector<Placement> placements = Placements();
    std::vector<b2Transform> transforms;
    for (const Placement& p : placements) {
        transforms.emplace_back(b2Vec2(p.x, p.y), b2Rot(p.angle));
    }
    b2Transform origin;
    origin.SetIdentity();
    int64_t points = 0;
    int64_t pairs = 0;
    for (auto _ : state) {
        for (const b2Transform& xf : transforms) {
            b2Manifold manifold;
            b2CollidePolygons(&manifold, &shape, origin, &shape, xf);
            // A b2Manifold holds at most two points, so points/pair cannot go above 2 here.
            points += manifold.pointCount;
        }
        pairs += kPairs;
    }
    state.SetItemsProcessed(pairs);
    state.counters["points/pair"] = static_cast<double>(points) / static_cast<double>(pairs);
}

void BM_Box2dCollideBoxes(benchmark::State& state) {
    b2PolygonShape box;
    // SetAsBox takes half widths, so this is a 1 by 1 box. A circle of radius 0.5 fits inside it,
    // so two boxes less than 0.9 apart always overlap.
    box.SetAsBox(0.5f, 0.5f);
    RunBox2d(state, box);
}
BENCHMARK(BM_Box2dCollideBoxes);

void BM_Box2dCollideOctagons(benchmark::State& state) {
    b2Vec2 points[8];
    for (int32_t i = 0; i < 8; ++i) {
        // The same corners as Octagon() gives, taken counter-clockwise.
        const float a = 0.7853982f * static_cast<float>(i);
        points[i].Set(0.5f * std::cos(a), 0.5f * std::sin(a));
    }
    b2PolygonShape octagon;
    octagon.Set(points, 8);
    RunBox2d(state, octagon);
}
BENCHMARK(BM_Box2dCollideOctagons);

// A 71 x 71 grid of unit squares in y = 0 (10,082 triangles), flat or bumpy.
Ref<Mesh> Terrain(bool bumpy) {
    // Cells along a side; there are n + 1 = 72 vertices along it. The 5,184 vertices have indices
    // up to 5183, which fit the 16-bit index type. A much larger grid would overflow the cast in
    // at().
    const int32_t n = 71;
    std::vector<Vector> positions;
    for (int32_t i = 0; i <= n; ++i) {
        for (int32_t j = 0; j <= n; ++j) {
            // Centres the grid on the origin, from -35.5 to 35.5 both ways.
            const float x = static_cast<float>(i) - 35.5f;
            const float z = static_cast<float>(j) - 35.5f;
            positions.push_back({x, bumpy ? 0.6f * std::sin(0.7f * x) * std::cos(0.5f * z) : 0.0f, z});
        }
    }
    std::vector<uint16_t> indices;
    const auto at = [](int32_t i, int32_t j) { return static_cast<uint16_t>(i * (n + 1) + j); };
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            // The two triangles of a cell share the diagonal from (i, j + 1) to (i + 1, j). Both
            // are wound so that their right-handed normal points up, along +y.
            indices.insert(indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            indices.insert(indices.end(), {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
        }
    }
    Ref<Mesh> mesh = new SingleIndexMesh();
    mesh->AddSection(PrimitiveType::kTriIndex16, static_cast<int32_t>(indices.size() / 3));
    mesh->SetVertexFormat(Format::kPosition, static_cast<int32_t>(positions.size()));
    int32_t stride = 0;
    uint8_t* data = mesh->EditElement(Format::kPositionElement, stride);
    for (size_t i = 0; i < positions.size(); ++i) {
        // Copied one vertex at a time because the step between positions is the mesh's stride,
        // which need not equal sizeof(Vector).
        std::memcpy(data + i * static_cast<size_t>(stride), &positions[i], sizeof(Vector));
    }
    std::memcpy(mesh->EditIndexData(Format::kIndex16), indices.data(), indices.size() * sizeof(uint16_t));
    // The commits come after the index and vertex data have been written in full.
    mesh->CommitIndices(Format::kIndex16);
    mesh->CommitVertexData(Format::kPosition, true);
    mesh->flags |= ComponentFlag::kSolid;
    return mesh;
}

// Args: shape (0 sphere, 1 capsule, 2 box), bumpy, octree (1) or every
// triangle (0).
void BM_ShapeOnTerrain(benchmark::State& state) {
    const int32_t kind = static_cast<int32_t>(state.range(0));
    Ref<Mesh> mesh = Terrain(state.range(1) != 0);
    // Either way the choice of collider is made here, ahead of the timed loop.
    if (state.range(2)) {
        mesh->Octree();
    } else {
        mesh->AdoptOctree(new MeshCollider(*mesh, 1));
    }
    Ref<Node> meshNode = new Node();
    meshNode->AddComponent(mesh, true);
    meshNode->InverseWorld();
    Shape* shape = kind == 0 ? static_cast<Shape*>(new Sphere(0.5f, false))
                   : kind == 1 ? static_cast<Shape*>(new Capsule(0.5f, 1.0f, false))
                               : static_cast<Shape*>(new Box(1.0f, 1.0f, 1.0f, false));
    shape->flags |= ComponentFlag::kSolid;
    Ref<Node> node = new Node();
    node->AddComponent(shape, true);
    const PairRoutine routine = kind == 0   ? &DiscreteCollider::CollideSphereMesh
                                : kind == 1 ? &DiscreteCollider::CollideCapsuleMesh
                                            : &DiscreteCollider::CollideBoxMesh;
    const std::vector<Placement> placements = Placements();
    CountingCollider collider;
    int64_t tests = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < 64; ++i) {
            const Placement& p = placements[i];
            // The first 64 placements are spread over the ground up to 27 units from the centre,
            // well inside the 35.5 of the grid. At height 0.4 the sphere of radius 0.5 reaches 0.1
            // below the flat ground, so it touches.
            Place(node, 30.0f * p.x, 0.4f, 30.0f * p.y, p.angle);
            collider.moving = node;
            collider.other = meshNode;
            (collider.*routine)(node, shape, meshNode, mesh);
        }
        tests += 64;
    }
    state.SetItemsProcessed(tests);
    state.counters["points/test"] = static_cast<double>(collider.points) / static_cast<double>(tests);
}
// Three shapes, two terrains and two search methods make twelve runs.
BENCHMARK(BM_ShapeOnTerrain)->ArgsProduct({{0, 1, 2}, {0, 1}, {1, 0}});

// Args: bumpy, octree (1) or every triangle (0).
void BM_RayIntoTerrain(benchmark::State& state) {
    Ref<Mesh> mesh = Terrain(state.range(0) != 0);
    // With 0, no collider is adopted either, and the rays are cast on the mesh as Terrain() left
    // it.
    if (state.range(1)) {
        mesh->Octree();
    }
    const std::vector<Placement> placements = Placements();
    int64_t rays = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < 64; ++i) {
            const Placement& p = placements[i];
            RayQuery query;
            query.origin = {30.0f * p.x, 5.0f, 30.0f * p.y};
            // Not of unit length: it drops 2 for each unit sideways. From height 5 the ray meets y
            // = 0 at 2.5 times the direction, 2.5 units to the side, so at most 29.5 from the
            // centre and still over the grid.
            query.direction = {std::cos(p.angle), -2.0f, std::sin(p.angle)};
            // The same object is both the ray and the place for the result, so a new query is made
            // for each ray and no earlier hit carries over.
            hits += mesh->RayCast(query, query) ? 1 : 0;
        }
        rays += 64;
    }
    state.SetItemsProcessed(rays);
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(rays);
}
BENCHMARK(BM_RayIntoTerrain)->ArgsProduct({{0, 1}, {1, 0}});

// Building the octree of the 10,082-triangle terrain.
void BM_BuildTerrainOctree(benchmark::State& state) {
    Ref<Mesh> mesh = Terrain(state.range(0) != 0);
    for (auto _ : state) {
        // The reference goes out of scope at the end of each pass, so the time includes releasing
        // the collider as well as building it.
        Ref<MeshCollider> collider = new MeshCollider(*mesh);
        benchmark::DoNotOptimize(collider.Get());
    }
}
// 0 is the flat terrain, 1 the bumpy one.
BENCHMARK(BM_BuildTerrainOctree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
