#include "scene/VoxelContainer.h"

#include <cfloat>

#include "core/Console.h"
#include "core/Prefetch.h"
#include "core/RayQuery.h"
#include "object/ClassOrder.h"
#include "scene/DiscreteCollider.h"
#include "scene/Message.h"
#include "scene/Visitor.h"

namespace {

// Casts into the kids of a cell or of the overflow list.
class vRayWalker : public VoxelRayWalker {
public:
    using VoxelRayWalker::VoxelRayWalker;

    bool Visit(Node* const* nodes, int32_t count, const RayQuery&, RayQuery& cast) override {
        bool hit = false;
        for (int32_t i = 0; i < count; ++i) {
            if (ListContainer::IsRayCandidate(cast, nodes[i])) {
                hit = nodes[i]->RayCast(cast, cast) || hit;
            }
        }
        return hit;
    }
};

// The squared distance from the point to the box; 0 inside.
float DistanceSquared(const BoundingBox& box, const Vector& p) {
    const float lo[3] = {box.min.x - p.x, box.min.y - p.y, box.min.z - p.z};
    const float hi[3] = {p.x - box.max.x, p.y - box.max.y, p.z - box.max.z};
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float d = lo[axis] > 0.0f ? lo[axis] : (hi[axis] > 0.0f ? hi[axis] : 0.0f);
        sum += d * d;
    }
    return sum;
}

// The cells along one axis that a span from low to high (offsets from the
// grid's corner) can touch.
void CellSpan(float low, float high, float inverse, int32_t count, int32_t& first, int32_t& last) {
    first = VoxelGrid::IndexOf(low, inverse);
    last = VoxelGrid::IndexOf(high, inverse);
    first = first < 0 ? 0 : first;
    last = last >= count ? count - 1 : last;
}

}  // namespace

int32_t VoxelCount(float extent, float size) {
    const float cells = extent / size + 0.9f;
    if (!(cells >= 1.0f)) {
        return 1;
    }
    return cells < static_cast<float>(VoxelGrid::kMaxRow) ? static_cast<int32_t>(cells) : VoxelGrid::kMaxRow;
}

VoxelContainer::VoxelContainer(const VoxelContainer& other) : ListContainer(other), radiusLimit(other.radiusLimit) {}

VoxelContainer::~VoxelContainer() {
    ClearGrid();
}

Class* VoxelContainer::StaticClass() {
    return ClassRecordOf<VoxelContainer>("Container", Container::StaticClass(), &VoxelContainer::Create, &VoxelContainer::CreateCopy);
}

Object* VoxelContainer::Create() {
    return new VoxelContainer();
}

Object* VoxelContainer::CreateCopy(const Object* source) {
    return new VoxelContainer(*static_cast<const VoxelContainer*>(source));
}

int32_t VoxelContainer::Receive(Message* message) {
    KeepAlive self(this);
    const int32_t result = ListContainer::Receive(message);
    if (message->id == MessageIds::kStart && !built) {
        BuildGrid();
    }
    return result;
}

bool VoxelContainer::RayCast(const RayQuery& ray, RayQuery& query) {
    if (!built) {
        return false;
    }
    vRayWalker walker(ray, query);
    return walker.Walk(grid);
}

void VoxelContainer::Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                             int32_t count) {
    Node* moving = collider.moving;
    if (!built || kids.Count() < kGridCollisionKids || !moving) {
        ListContainer::Collide(other, collider, from, otherParts, count);
        return;
    }
    const Vector centre = moving->WorldPosition();
    for (int32_t i = grid.overflow.Count() - 1; i >= 0; --i) {
        CollideKid(grid.overflow[i], collider, from, centre);
    }
    // A filed kid's sphere lies inside its cell's box, so only the cells
    // whose boxes meet the box around the moving sphere can hold a kid it
    // overlaps. A hair wider, so that rounding never loses one.
    const float reach = collider.radius + grid.margin + 1e-3f;
    const Vector low = centre - grid.min - Vector{reach, reach, reach};
    const Vector high = centre - grid.min + Vector{reach, reach, reach};
    const int32_t counts[3] = {grid.xCount, grid.yCount, grid.zCount};
    const float lows[3] = {low.x, low.y, low.z};
    const float highs[3] = {high.x, high.y, high.z};
    const float inverses[3] = {grid.inverseSize.x, grid.inverseSize.y, grid.inverseSize.z};
    int32_t first[3];
    int32_t last[3];
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (!(lows[axis] <= highs[axis])) {
            ListContainer::Collide(other, collider, from, otherParts, count);
            return;
        }
        const float below = lows[axis] * inverses[axis];
        const float above = highs[axis] * inverses[axis];
        // A reach beyond the grid stops at its ends.
        first[axis] = below > 0.0f ? (below < static_cast<float>(counts[axis]) ? static_cast<int32_t>(below)
                                                                                : counts[axis])
                                   : 0;
        last[axis] = above >= 0.0f ? (above < static_cast<float>(counts[axis]) ? static_cast<int32_t>(above)
                                                                                 : counts[axis] - 1)
                                   : -1;
    }
    if (collider.pass) {
        CollideNear(centre, collider, from, first, last);
        return;
    }
    CollideCells(centre, collider, from, first, last);
}

void VoxelContainer::CollideNear(const Vector& centre, DiscreteCollider& collider, const Node* from,
                                 const int32_t first[3], const int32_t last[3]) {
    // A pile's bodies each meet dozens of kids in the cells around them and
    // touch a few: the kids' places, read once for the pass and kept side by
    // side, turn most of them away without reading the kids themselves.
    if (placedPass != collider.pass) {
        places.Read(grid);
        placedPass = collider.pass;
    }
    Node* moving = collider.moving;
    const uint32_t mask = collider.flagsMask;
    // The kids that pass are gathered, their nodes asked for as they are
    // found, and then collided in the order found: the waits for the nodes
    // overlap instead of following one another.
    Node* near[kNearBatch];
    int32_t found = 0;
    for (int32_t z = first[2]; z <= last[2]; ++z) {
        for (int32_t y = first[1]; y <= last[1]; ++y) {
            if (first[0] > last[0]) {
                continue;
            }
            // The cells of a row lie one after another among the places, so
            // the row's are one run, met cell by cell as the walk meets them.
            const int32_t row = grid.xCount * (y + grid.yCount * z);
            const int32_t end = places.RunEnd(row, last[0]);
            for (int32_t begin = places.RunBegin(row, first[0]); begin < end; begin += VoxelPlaces::kRun) {
                const int32_t stop = end - begin < VoxelPlaces::kRun ? end : begin + VoxelPlaces::kRun;
                for (uint32_t bits = places.Reached(begin, stop, centre, collider.radius); bits; bits &= bits - 1) {
                    const int32_t i = begin + __builtin_ctz(bits);
                    Node* kid = places.Kid(i);
                    if (kid == moving) {
                        // The pass has just parked it: the bodies after it
                        // read that here.
                        places.SetFlags(i, moving->flags);
                        continue;
                    }
                    if (kid == from || !(places.Flags(i) & mask)) {
                        continue;
                    }
                    Prefetch(kid, 2);
                    near[found++] = kid;
                    if (found == kNearBatch) {
                        CollideFound(near, found, collider, from);
                        found = 0;
                    }
                }
            }
        }
    }
    CollideFound(near, found, collider, from);
}

void VoxelContainer::CollideCells(const Vector& centre, DiscreteCollider& collider, const Node* from,
                                  const int32_t first[3], const int32_t last[3]) {
    for (int32_t z = first[2]; z <= last[2]; ++z) {
        for (int32_t y = first[1]; y <= last[1]; ++y) {
            for (int32_t x = first[0]; x <= last[0]; ++x) {
                const VoxelCell& cell = grid.CellAt(x, y, z);
                for (int32_t i = cell.count - 1; i >= 0; --i) {
                    CollideKid(cell.slots[i], collider, from, centre);
                }
                for (int32_t i = cell.more.Count() - 1; i >= 0; --i) {
                    CollideKid(cell.more[i], collider, from, centre);
                }
            }
        }
    }
}

void VoxelContainer::CollideFound(Node* const* near, int32_t count, DiscreteCollider& collider, const Node* from) {
    for (int32_t i = 0; i < count; ++i) {
        if (i + 1 < count) {
            // The next kid's node has come in by now: ask for its parts and
            // its world matrix while this one is collided.
            const Node* next = near[i + 1];
            Prefetch(reinterpret_cast<const char*>(next) + 128, 3);
            const Array<Ref<Component>>& parts = next->Components();
            const Ref<Component>* data = parts.Data();
            for (int32_t k = parts.Count() - 1; k >= 0; --k) {
                Prefetch(data[k].Get(), 5);
            }
        }
        CollidePlaced(near[i], collider, from);
    }
}

void VoxelContainer::CollidePlaced(Node* kid, DiscreteCollider& collider, const Node* from) {
    Node* moving = collider.moving;
    if (kid == from || kid == moving || !(kid->flags & collider.flagsMask)) {
        return;
    }
    collider.other = kid;
    kid->Collide(moving, collider, kid->GetParent(), nullptr, 0);
}

bool VoxelContainer::IsSmall(const Node* kid) const {
    return kid->radius <= FLT_MAX && kid->radius < radiusLimit;
}

void VoxelContainer::File(Node* kid) {
    if (!grid.Insert(kid, kid->WorldPosition(), kid->radius) && IsSmall(kid)) {
        ++changes;
    }
}

bool VoxelContainer::AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) {
    const bool listed = kid && kid->GetParent() == this && kids.IndexOf(kid) >= 0;
    if (!ListContainer::AddKid(kid, mode, transfer, put)) {
        return false;
    }
    if (built && !listed) {
        File(kid);
    }
    ForgetPlaces();
    return true;
}

void VoxelContainer::RemoveKid(Node* kid) {
    // Only a kid of this container is in this grid: the cell field of any
    // other node belongs to another container.
    if (built && kid && kids.IndexOf(kid) >= 0) {
        grid.Remove(kid);
    }
    ForgetPlaces();
    ListContainer::RemoveKid(kid);
}

void VoxelContainer::KidChanged(Node* kid) {
    if (!kid) {
        return;
    }
    ForgetPlaces();
    // The bounds stay as they are, but their next recomputation must see
    // the kid where it is now.
    NoteKidMoved(kid);
    if (!built) {
        return;
    }
    const Vector position = kid->WorldPosition();
    if (kid->cell && static_cast<const VoxelCell*>(kid->cell)->Holds(position, kid->radius)) {
        return;
    }
    grid.Remove(kid);
    grid.Insert(kid, position, kid->radius);
}

void VoxelContainer::KidResized(Node* kid) {
    KidChanged(kid);
}

void VoxelContainer::RemoveAllKids() {
    Container::RemoveAllKids();
    ClearGrid();
}

void VoxelContainer::AcceptInSphere(Visitor& visitor, const Vector& centre, float radius) {
    if (!built) {
        Accept(visitor);
        return;
    }
    if (!visitor.VisitContainer(this)) {
        return;
    }
    KeepAlive self(this);
    for (int32_t i = 0; i < grid.overflow.Count(); ++i) {
        grid.overflow[i]->Accept(visitor);
    }
    // A kid's sphere lies inside its cell's box, so only a box within the
    // radius of the centre can hold a kid whose sphere reaches the sphere.
    const float reach = radius + grid.margin;
    const Vector low = centre - grid.min - Vector{reach, reach, reach};
    const Vector high = centre - grid.min + Vector{reach, reach, reach};
    int32_t x0, x1, y0, y1, z0, z1;
    CellSpan(low.x, high.x, grid.inverseSize.x, grid.xCount, x0, x1);
    CellSpan(low.y, high.y, grid.inverseSize.y, grid.yCount, y0, y1);
    CellSpan(low.z, high.z, grid.inverseSize.z, grid.zCount, z0, z1);
    const float limit = radius * radius;
    for (int32_t z = z0; z <= z1; ++z) {
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                const VoxelCell& cell = grid.CellAt(x, y, z);
                if (cell.count == 0 || DistanceSquared(cell.box, centre) > limit) {
                    continue;
                }
                for (int32_t k = 0; k < cell.count; ++k) {
                    cell.slots[k]->Accept(visitor);
                }
                for (int32_t k = 0; k < cell.more.Count(); ++k) {
                    cell.more[k]->Accept(visitor);
                }
            }
        }
    }
}

void VoxelContainer::GridBounds(Vector& centre, Vector& size, float& margin, int32_t& x, int32_t& y, int32_t& z) {
    Vector min;
    Vector max;
    KidBoundsBelow(min, max, radiusLimit);
    size = {2.0f, 4.0f, 2.0f};
    margin = 1.0f;
    if (!(min.x <= max.x && min.y <= max.y && min.z <= max.z)) {
        // No small kid: one cell at the container, every kid overflowing.
        centre = WorldPosition();
        x = y = z = 1;
        return;
    }
    centre = (min + max) * 0.5f;
    x = VoxelCount(max.x - min.x, size.x);
    y = VoxelCount(max.y - min.y, size.y);
    z = VoxelCount(max.z - min.z, size.z);
}

void VoxelContainer::BuildGrid() {
    if (built) {
        if (changes <= 4) {
            return;
        }
        Log() << "--DBG-- " << Log().IndentText() << "Rebuilding voxel grid" << EndLine;
        ClearGrid();
    }
    if (changes > 4) {
        changes = 0;
    }
    ForgetPlaces();
    built = 1;
    Vector centre = ZeroVector;
    Vector size = ZeroVector;
    float margin = 0.0f;
    int32_t x = 1;
    int32_t y = 1;
    int32_t z = 1;
    GridBounds(centre, size, margin, x, y, z);
    grid.Layout(centre, size, margin, x, y, z);
    for (int32_t i = kids.Count() - 1; i >= 0; --i) {
        File(kids[i]);
    }
    Log() << "--DBG-- " << Log().IndentText() << "Created " << grid.xCount << "x" << grid.yCount << "x"
          << grid.zCount << " voxel grid with " << grid.overflow.Count() << " overflow nodes" << EndLine;
}

void VoxelContainer::ClearGrid() {
    if (!built) {
        return;
    }
    // The kids no longer lie in the cells about to go.
    for (int32_t i = kids.Count() - 1; i >= 0; --i) {
        kids[i]->cell = nullptr;
    }
    grid.Clear();
    ForgetPlaces();
    built = 0;
}
