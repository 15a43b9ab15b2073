#include "scene/VoxelContainer.h"

#include <cfloat>

#include "core/Console.h"
#include "core/RayQuery.h"
#include "object/ClassOrder.h"
#include "scene/Message.h"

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
    return true;
}

void VoxelContainer::RemoveKid(Node* kid) {
    // Only a kid of this container is in this grid: the cell field of any
    // other node belongs to another container.
    if (built && kid && kids.IndexOf(kid) >= 0) {
        grid.Remove(kid);
    }
    ListContainer::RemoveKid(kid);
}

void VoxelContainer::KidChanged(Node* kid) {
    if (!kid) {
        return;
    }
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

void VoxelContainer::RemoveAllKids() {
    Container::RemoveAllKids();
    ClearGrid();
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
    built = 0;
}
