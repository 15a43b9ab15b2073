// A hole's facade: Facade::Build over 40 "Facade" curves of 30 points (18
// pairs whose ends meet and join, two loops, two lone outlines), against a
// plain loop doing the geometry Build cannot do without: the closest points
// of the same segment pairs, and Polygon::Triangulate of the same final
// polygons. Build measures only the pairs of outlines whose boxes come
// within joining distance; argument 1 gives the loop those pairs (the work
// both do), argument 0 every pair of outlines (the work Build skips).
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/Ref.h"
#include "game/objects/Facade.h"
#include "geometry/Curve.h"
#include "geometry/Mesh.h"
#include "scene/ListContainer.h"

namespace {

constexpr int32_t kCurvePoints = 30;
constexpr int32_t kPairs = 18;
constexpr float kPi = 3.14159265f;

using Points = std::vector<Vector>;

Ref<Curve> MakeCurve(const Points& points) {
    Ref<Curve> curve = new Curve();
    curve->SetName(String::Wrap("Facade"));
    curve->SetChannels(Curve::kPosition);
    curve->Resize(static_cast<int32_t>(points.size()), Curve::ValueSize(curve->Channels()));
    for (size_t i = 0; i < points.size(); ++i) {
        curve->SetPoint(static_cast<int32_t>(i), points[i]);
    }
    return curve;
}

// 28 outline points zig-zagging from one point to another, between handles
// that send both ends to the bottom (below) or the top (above).
Points Zigzag(float x0, float y0, float x1, float y1, bool startDown, bool endDown) {
    Points points;
    points.push_back({x0, y0 + (startDown ? 5.0f : -5.0f), 0.0f});
    for (int32_t k = 1; k < kCurvePoints - 1; ++k) {
        const float t = static_cast<float>(k - 1) / (kCurvePoints - 3);
        const float zig = k % 2 == 0 ? 0.4f : 0.0f;
        points.push_back({x0 + (x1 - x0) * t, y0 + (y1 - y0) * t + zig, 0.0f});
    }
    points.push_back({x1, y1 + (endDown ? 5.0f : -5.0f), 0.0f});
    return points;
}

// Clockwise round a circle, a little more than once, so that the end passes
// the start: a loop.
Points Circle(float cx, float cy) {
    Points points;
    points.push_back({cx, cy + 10.0f, 0.0f});
    const float step = 2.0f * kPi / 26.5f;
    for (int32_t k = 1; k < kCurvePoints - 1; ++k) {
        const float angle = kPi / 2.0f - static_cast<float>(k - 1) * step;
        points.push_back({cx + 5.0f * std::cos(angle), cy + 5.0f * std::sin(angle), 0.0f});
    }
    points.push_back({cx, cy - 10.0f, 0.0f});
    return points;
}

std::vector<Points> HoleCurves() {
    std::vector<Points> curves;
    for (int32_t p = 0; p < kPairs; ++p) {
        const float x = -360.0f + 40.0f * static_cast<float>(p);
        curves.push_back(Zigzag(x, 0.0f, x + 10.0f, 20.0f, true, true));
        curves.push_back(Zigzag(x + 10.25f, 20.0f, x + 20.0f, 40.0f, false, false));
    }
    curves.push_back(Circle(-600.0f, 300.0f));
    curves.push_back(Circle(600.0f, 300.0f));
    curves.push_back(Zigzag(-800.0f, -100.0f, -790.0f, -60.0f, true, false));
    curves.push_back(Zigzag(790.0f, -100.0f, 800.0f, -60.0f, true, false));
    return curves;
}

Ref<ListContainer> MakeHole() {
    Ref<ListContainer> hole = new ListContainer();
    for (const Points& points : HoleCurves()) {
        Node* node = new Node();
        hole->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
        node->AddComponent(MakeCurve(points), true);
    }
    return hole;
}

// The geometry of the hole as Build meets it, worked out once.
struct Geometry {
    // The outlines of the curves.
    std::vector<Ref<Profile>> outlines;
    // The pairs of outlines the loop measures.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // The joined outlines before closing, and the final polygons.
    std::vector<Ref<Polygon>> joined;
    std::vector<Ref<Polygon>> polygons;

    explicit Geometry(bool nearOnly) {
        const FacadeBounds bounds = {1000.0f, -1000.0f, -1000.0f, 1000.0f};
        ProfileList profiles;
        for (const Points& points : HoleCurves()) {
            Ref<Curve> curve = MakeCurve(points);
            Ref<Profile> outline = new Profile();
            outline->FromCurve(*curve, IdentityMatrix, bounds);
            outlines.push_back(outline);
            Profile& made = profiles.Append();
            made.FromCurve(*curve, IdentityMatrix, bounds);
            int32_t current = profiles.Count() - 1;
            for (int32_t m = profiles.Count() - 1; m >= 0; --m) {
                if (m != current && profiles[m].Join(profiles[current])) {
                    profiles.RemoveAt(current);
                    current = m;
                }
            }
        }
        for (int32_t i = 0; i < static_cast<int32_t>(outlines.size()); ++i) {
            for (int32_t j = 0; j < i; ++j) {
                if (!nearOnly || !outlines[i]->Box().FarFrom(outlines[j]->Box())) {
                    pairs.push_back({j, i});
                }
            }
        }
        for (int32_t i = 0; i < profiles.Count(); ++i) {
            Ref<Polygon> before = new Polygon();
            before->CopyOutline(profiles[i]);
            joined.push_back(before);
            profiles[i].Close(bounds);
            Ref<Polygon> after = new Polygon();
            after->CopyOutline(profiles[i]);
            polygons.push_back(after);
        }
    }
};

float SegmentPairs(const Array<Vector2>& a, int32_t aFirst, int32_t aEnd, const Array<Vector2>& b, int32_t bFirst,
                   int32_t bEnd) {
    float sum = 0.0f;
    for (int32_t j = aFirst; j < aEnd; ++j) {
        for (int32_t k = bFirst; k < bEnd; ++k) {
            Vector2 onA;
            Vector2 onB;
            ClosestPointsOfSegments(a[j], a[j + 1], b[k], b[k + 1], onA, onB);
            sum += onA.x - onB.y;
        }
    }
    return sum;
}

void BM_FacadeBuild(benchmark::State& state) {
    Ref<ListContainer> hole = MakeHole();
    Facade facade(hole, nullptr);
    for (auto _ : state) {
        facade.OutlineBuilt = false;
        facade.Build();
        benchmark::DoNotOptimize(facade.OutlineMesh.Get());
    }
    state.counters["vertices"] = facade.OutlineMesh ? facade.OutlineMesh->VertexCount(Format::kPositionElement) : 0;
    state.counters["triangles"] = facade.OutlineMesh ? facade.OutlineMesh->TriangleCount() : 0;
    Facade::ReleaseMaterial();
}

void BM_FacadePlainLoop(benchmark::State& state) {
    const Geometry geometry(state.range(0) != 0);
    int64_t measured = 0;
    int64_t triangles = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        measured = 0;
        for (const auto& pair : geometry.pairs) {
            const Array<Vector2>& a = geometry.outlines[static_cast<size_t>(pair.first)]->Outline();
            const Array<Vector2>& b = geometry.outlines[static_cast<size_t>(pair.second)]->Outline();
            sum += SegmentPairs(a, 0, a.Count() - 1, b, 0, b.Count() - 1);
            measured += static_cast<int64_t>(a.Count() - 1) * (b.Count() - 1);
        }
        // The ends of each joined outline against each other.
        for (const Ref<Polygon>& outline : geometry.joined) {
            const Array<Vector2>& p = outline->Outline();
            const int32_t n = p.Count();
            const int32_t m = n < 3 ? 1 : n / 3;
            for (int32_t i = 1; i <= m; ++i) {
                sum += SegmentPairs(p, i - 1, i, p, n - 1 - m, n - 1);
            }
            measured += static_cast<int64_t>(m) * m;
        }
        triangles = 0;
        for (const Ref<Polygon>& polygon : geometry.polygons) {
            polygon->OutlineChanged(false);
            polygon->Triangulate();
            triangles += polygon->Triangles().Count() / 3;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["segment_pairs"] = static_cast<double>(measured);
    state.counters["triangles"] = static_cast<double>(triangles);
}

}  // namespace

BENCHMARK(BM_FacadeBuild);
BENCHMARK(BM_FacadePlainLoop)->Arg(1)->Arg(0);
