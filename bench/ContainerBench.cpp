// Ray casts into one scene of 10,000 nodes, filed in a voxel grid and held
// in a plain list.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/RayQuery.h"
#include "object/ClassOrder.h"
#include "scene/Message.h"
#include "scene/VoxelContainer.h"

namespace {

// A sphere of a given radius around its holder's origin.
class Ball : public Component {
public:
    explicit Ball(float size_) : size(size_) { flags = ComponentFlag::kVisible | ComponentFlag::kSolid; }
    void ComputeVolume() override { radius = size; }
    bool RayCast(const RayQuery& ray, RayQuery& query) override {
        float t = 0.0f;
        return ray.SphereEntry(size, t) && query.Report(t, this);
    }

private:
    float size;
};

constexpr int kNodes = 10000;
constexpr int kRays = 256;

// The same scene in both containers, and the same rays: a cube 100 units
// wide, spheres of radius 0.2 to 1.5, one in a hundred of radius 4.
struct Scene {
    Scene() {
        voxels = new VoxelContainer();
        list = new ListContainer();
        std::mt19937 random(99);
        std::uniform_real_distribution<float> place(-50.0f, 50.0f);
        std::uniform_real_distribution<float> size(0.2f, 1.5f);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int i = 0; i < kNodes; ++i) {
            const Vector at = {place(random), place(random), place(random)};
            const float radius = i % 100 == 0 ? 4.0f : size(random);
            for (ListContainer* container : {static_cast<ListContainer*>(voxels.Get()), list.Get()}) {
                Node* node = new Node();
                node->local.SetRow(3, at);
                node->RecomputeWorld();
                node->AddComponent(new Ball(radius), true);
                container->AddKid(node, 2, nullptr, true);
            }
        }
        Message start(MessageIds::kStart, nullptr, nullptr);
        voxels->Receive(&start);
        for (int r = 0; r < kRays; ++r) {
            RayQuery ray;
            ray.origin = {place(random), place(random), place(random)};
            // Picking rays: from a point in the scene, 30 units long.
            Vector d = {unit(random), unit(random), unit(random)};
            const float length = std::sqrt(d.LengthSquared());
            ray.direction = length > 0.0f ? d * (30.0f / length) : Vector{0.0f, 0.0f, 30.0f};
            ray.distance = 1.0f;
            rays.push_back(ray);
        }
    }

    Ref<VoxelContainer> voxels;
    Ref<ListContainer> list;
    std::vector<RayQuery> rays;
};

Scene& SharedScene() {
    static Scene* scene = new Scene();
    return *scene;
}

void Cast(benchmark::State& state, Container* container) {
    const std::vector<RayQuery>& rays = SharedScene().rays;
    int hits = 0;
    for (auto _ : state) {
        for (const RayQuery& ray : rays) {
            RayQuery query = ray;
            hits += container->RayCast(query, query) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
}

void BM_RayCastVoxelContainer(benchmark::State& state) {
    Cast(state, SharedScene().voxels);
}
BENCHMARK(BM_RayCastVoxelContainer);

void BM_RayCastListContainer(benchmark::State& state) {
    Cast(state, SharedScene().list);
}
BENCHMARK(BM_RayCastListContainer);

}  // namespace
