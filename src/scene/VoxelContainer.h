#pragma once

#include <cstdint>

#include "scene/ListContainer.h"
#include "scene/VoxelGrid.h"
#include "scene/VoxelPlaces.h"

// A list container that also files its small kids into a loose uniform grid,
// so that a ray cast tests only the kids of the cells the ray can reach (and
// every kid of the overflow list). The grid is built when the container
// receives "Start" and kept up to date as kids come, go and move. Collision
// and drawing are the list container's.
class VoxelContainer : public ListContainer {
public:
    VoxelContainer() = default;
    // An empty container with the source's radius limit.
    VoxelContainer(const VoxelContainer& other);
    ~VoxelContainer() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // The list container's, then on "Start" the grid when there is none.
    int32_t Receive(Message* message) override;
    // The grid's walk; nothing without a grid.
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    // The list container's pass over the kids in the overflow list and in
    // the cells whose boxes the moving node's sphere reaches: the same kids
    // meet it, in another order. Without a grid, or with few kids, the list
    // container's own pass.
    void Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                 int32_t count) override;
    bool AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) override;
    void RemoveKid(Node* kid) override;
    // Files the kid again when its sphere left its cell's box; the bounds
    // are left as they are.
    void KidChanged(Node* kid) override;
    // A kid that grew may no longer fit its cell's box: it is filed again.
    void KidResized(Node* kid) override;
    void RemoveAllKids() override;

    // Offers the visitor the kids whose bounding spheres may reach the
    // sphere (in world space): those of the overflow list and of the cells
    // whose box the sphere meets, each kid's own Accept deciding the rest.
    // Without a grid it is the whole Accept. The visitor must leave the
    // kids where they are while it walks.
    void AcceptInSphere(Visitor& visitor, const Vector& centre, float radius);

    // The grid to build: centre, cell size, margin and cell counts. By
    // default cells of 2 x 4 x 2 with a margin of 1 over the box of the
    // kids whose radius is below the limit.
    virtual void GridBounds(Vector& centre, Vector& size, float& margin, int32_t& x, int32_t& y, int32_t& z);

    // Builds the grid and files every kid. With a grid already built it is
    // rebuilt only when more than four small kids went to the overflow list.
    void BuildGrid();
    // Discards the grid.
    void ClearGrid();

    // Fewer kids than this are collided by the list container's own pass.
    static constexpr int32_t kGridCollisionKids = 32;

    bool IsBuilt() const { return built != 0; }
    const VoxelGrid& Grid() const { return grid; }

    VoxelGrid grid;
    int32_t built = 0;
    // Small kids put in the overflow list since the grid was built.
    int32_t changes = 0;
    // Kids whose radius is below it count as small.
    float radiusLimit = 10.0f;

private:
    // The kids gathered before they are collided.
    static constexpr int32_t kNearBatch = 32;

    // Files the kid; a small kid that fits no cell counts as a change.
    void File(Node* kid);
    bool IsSmall(const Node* kid) const;
    // Any change to the kids or their cells: read them again.
    void ForgetPlaces() { placedPass = 0; }
    // A pass's walk over the kids of the cells from first to last (each
    // axis's), through the places read for it.
    void CollideNear(const Vector& centre, DiscreteCollider& collider, const Node* from, const int32_t first[3],
                     const int32_t last[3]);
    // The walk over the cells themselves, each kid read where it is.
    void CollideCells(const Vector& centre, DiscreteCollider& collider, const Node* from, const int32_t first[3],
                      const int32_t last[3]);
    // Collides the kids in their order.
    static void CollideFound(Node* const* near, int32_t count, DiscreteCollider& collider, const Node* from);
    // CollideKid's tests after the sphere's, which the kid has passed.
    static void CollidePlaced(Node* kid, DiscreteCollider& collider, const Node* from);

    // The places read for the pass of that number (0 for none).
    VoxelPlaces places;
    uint32_t placedPass = 0;
};

// The cells along an axis of a given extent: the truncation of extent / size
// + 0.9, at least 1 and at most VoxelGrid::kMaxRow.
int32_t VoxelCount(float extent, float size);
