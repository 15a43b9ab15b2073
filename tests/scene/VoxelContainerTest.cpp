#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "LogCapture.h"
#include "SceneTesting.h"
#include "core/RayQuery.h"
#include "object/Property.h"
#include "scene/DiscreteCollider.h"
#include "scene/VoxelContainer.h"

namespace {

Node* AddAt(ListContainer* container, const Vector& at, float radius) {
    Node* node = new Node();
    node->local.SetRow(3, at);
    node->RecomputeWorld();
    if (radius > 0.0f) {
        node->AddComponent(new TestShape(0, radius), true);
    }
    container->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
    return node;
}

void Start(Container* container) {
    Message start(MessageIds::kStart, nullptr, nullptr);
    container->Receive(&start);
}

// Where every kid is filed: each exactly once, in its own cell or the
// overflow list.
int32_t FiledCount(const VoxelGrid& grid) {
    int32_t n = grid.overflow.Count();
    for (const VoxelCell& cell : grid.cells) {
        n += cell.count + cell.more.Count();
        EXPECT_TRUE(cell.more.IsEmpty() || cell.count == VoxelCell::kSlots);
    }
    return n;
}

}  // namespace

TEST(VoxelContainer, TheGridCoversTheSmallKids) {
    Ref<VoxelContainer> container = new VoxelContainer();
    AddAt(container, ZeroVector, 0.1f);
    Node* corner = AddAt(container, {7.0f, 4.0f, 3.0f}, 0.1f);
    // Neither shapes the grid: one is too large, one unbounded.
    Node* large = AddAt(container, {100.0f, 0.0f, 0.0f}, 10.0f);
    Node* unbounded = AddAt(container, ZeroVector, 0.0f);
    unbounded->radius = INFINITY;
    container->radiusLimit = 10.0f;
    // Spans 7.2 x 4.2 x 3.2: 4 x 1 x 2 cells.
    LogCapture log;
    Start(container);
    ASSERT_TRUE(container->IsBuilt());
    const VoxelGrid& grid = container->Grid();
    EXPECT_EQ(grid.xCount, 4);
    EXPECT_EQ(grid.yCount, 1);
    EXPECT_EQ(grid.zCount, 2);
    EXPECT_EQ(grid.cells.Count(), 8);
    // The corner kid lies past the last row of cells along y.
    EXPECT_EQ(corner->cell, nullptr);
    EXPECT_EQ(large->cell, nullptr);
    EXPECT_EQ(grid.overflow.Count(), 3);
    EXPECT_EQ(FiledCount(grid), 4);
    // Only the small kid counts as a change.
    EXPECT_EQ(container->changes, 1);
    EXPECT_EQ(log.Count("Created 4x1x2 voxel grid with 3 overflow nodes"), 1);

    // A second "Start" leaves the grid alone.
    LogCapture again;
    Start(container);
    EXPECT_EQ(again.Count("voxel grid"), 0);
}

TEST(VoxelContainer, WithoutSmallKidsOneCellAndEveryKidOverflows) {
    Ref<VoxelContainer> container = new VoxelContainer();
    container->local.SetRow(3, {3.0f, 0.0f, 0.0f});
    container->RecomputeWorld();
    AddAt(container, {0.0f, 0.0f, 0.0f}, 12.0f);
    AddAt(container, {5.0f, 0.0f, 0.0f}, 20.0f);
    Start(container);
    const VoxelGrid& grid = container->Grid();
    EXPECT_EQ(grid.CellCount(), 1);
    EXPECT_EQ(grid.overflow.Count(), 2);
    EXPECT_EQ(container->changes, 0);
    // The one cell lies at the container, not at a NaN.
    EXPECT_FLOAT_EQ(grid.min.x + grid.max.x, 6.0f);

    // A kid of radius above 2 fits no cell, however it lies.
    Ref<VoxelContainer> other = new VoxelContainer();
    AddAt(other, ZeroVector, 0.5f);
    AddAt(other, {10.0f, 10.0f, 10.0f}, 0.5f);
    Node* wide = AddAt(other, {5.0f, 5.0f, 5.0f}, 2.5f);
    Start(other);
    EXPECT_EQ(wide->cell, nullptr);
    EXPECT_EQ(other->changes, 1);
}

TEST(VoxelContainer, EightSlotsInlineThenTheMoreList) {
    Ref<VoxelContainer> container = new VoxelContainer();
    std::vector<Node*> nodes;
    for (int i = 0; i < 10; ++i) {
        nodes.push_back(AddAt(container, {0.05f * static_cast<float>(i), 0.0f, 0.0f}, 0.1f));
    }
    Start(container);
    VoxelCell* cell = static_cast<VoxelCell*>(nodes[0]->cell);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->count, 8);
    EXPECT_EQ(cell->more.Count(), 2);
    for (Node* node : nodes) {
        EXPECT_EQ(node->cell, cell);
    }
    // A kid leaving a slot: the last of the more-list takes the slot.
    Node* lastMore = cell->more[1];
    Node* inSlot = cell->slots[3];
    Ref<Node> held = inSlot;
    inSlot->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(cell->slots[3], lastMore);
    EXPECT_EQ(cell->count, 8);
    EXPECT_EQ(cell->more.Count(), 1);
    EXPECT_EQ(inSlot->cell, nullptr);
    // Emptying the more-list gives up its buffer; then the slots shrink.
    cell->slots[0]->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(cell->more.GetBuffer(), nullptr);
    cell->slots[0]->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(cell->count, 7);
    EXPECT_EQ(FiledCount(container->Grid()), container->KidCount());
}

TEST(VoxelContainer, KidsAreKeptFiledAsTheyComeMoveAndGo) {
    Ref<VoxelContainer> container = new VoxelContainer();
    AddAt(container, ZeroVector, 0.5f);
    AddAt(container, {20.0f, 20.0f, 20.0f}, 0.5f);
    RayQuery query;
    query.direction = {1.0f, 0.0f, 0.0f};
    EXPECT_FALSE(container->RayCast(query, query));  // no grid yet
    Start(container);

    Node* added = AddAt(container, {10.0f, 10.0f, 10.0f}, 0.5f);
    EXPECT_NE(added->cell, nullptr);
    Node* outside = AddAt(container, {500.0f, 0.0f, 0.0f}, 0.5f);
    EXPECT_EQ(outside->cell, nullptr);
    EXPECT_EQ(container->changes, 1);

    // A move within the cell's box keeps the cell; a move out refiles.
    void* before = added->cell;
    Handle(added, "Position").SetVector({10.2f, 10.0f, 10.0f});
    EXPECT_EQ(added->cell, before);
    Handle(added, "Position").SetVector({2.0f, 2.0f, 2.0f});
    EXPECT_NE(added->cell, before);
    EXPECT_NE(added->cell, nullptr);
    Handle(outside, "Position").SetVector({5.0f, 6.0f, 7.0f});
    EXPECT_NE(outside->cell, nullptr);
    EXPECT_EQ(container->Grid().overflow.Count(), 0);
    EXPECT_EQ(FiledCount(container->Grid()), 4);

    // A node that is not a kid changes nothing.
    Ref<Node> stranger = new Node();
    container->RemoveKid(stranger);
    EXPECT_EQ(FiledCount(container->Grid()), 4);

    container->RemoveAllKids();
    EXPECT_FALSE(container->IsBuilt());
    EXPECT_EQ(container->KidCount(), 0);
}

TEST(VoxelContainer, AHugeExtentGrowsTheCellsInsteadOfTheirNumber) {
    Ref<VoxelContainer> container = new VoxelContainer();
    AddAt(container, {-1.0e6f, -1.0e6f, -1.0e6f}, 0.5f);
    AddAt(container, {1.0e6f, 1.0e6f, 1.0e6f}, 0.5f);
    AddAt(container, ZeroVector, 0.5f);
    Start(container);
    const VoxelGrid& grid = container->Grid();
    EXPECT_LE(grid.CellCount(), VoxelGrid::kMaxCells);
    EXPECT_GE(grid.max.x - grid.min.x, 2.0e6f);
    EXPECT_EQ(FiledCount(grid), 3);

    // Absurd extents stay sane too.
    EXPECT_EQ(VoxelCount(INFINITY, 2.0f), VoxelGrid::kMaxRow);
    EXPECT_EQ(VoxelCount(NAN, 2.0f), 1);
    EXPECT_EQ(VoxelCount(-5.0f, 2.0f), 1);
}

TEST(VoxelContainer, ARayAlongAnAxisReachesTheCellsOnItsPath) {
    Ref<VoxelContainer> container = new VoxelContainer();
    for (int i = 0; i < 10; ++i) {
        AddAt(container, {2.0f * static_cast<float>(i), 0.0f, 0.0f}, 0.5f);
    }
    Node* target = AddAt(container, {15.0f, 6.2f, 0.0f}, 0.5f);
    Start(container);
    RayQuery query;
    query.origin = {-3.1f, 6.2f, 0.0f};
    query.direction = {1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(container->RayCast(query, query));
    EXPECT_EQ(query.hit, target);
    EXPECT_NEAR(query.distance, 17.6f, 1e-4f);
}

TEST(VoxelContainer, RayCastsEqualThePlainListWalk) {
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> place(-60.0f, 60.0f);
    std::uniform_real_distribution<float> size(0.1f, 1.6f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Ref<VoxelContainer> voxels = new VoxelContainer();
    Ref<ListContainer> plain = new ListContainer();
    std::vector<Node*> voxelNodes;
    std::vector<Node*> plainNodes;
    for (int i = 0; i < 3000; ++i) {
        const Vector at = {place(random), place(random) * 0.5f, place(random)};
        // Now and then a large kid, bound for the overflow list.
        const float radius = i % 50 == 0 ? 4.0f : size(random);
        voxelNodes.push_back(AddAt(voxels, at, radius));
        plainNodes.push_back(AddAt(plain, at, radius));
    }
    Start(voxels);
    EXPECT_EQ(FiledCount(voxels->Grid()), 3000);
    int hits = 0;
    for (int r = 0; r < 400; ++r) {
        RayQuery a;
        a.origin = {place(random) * 1.5f, place(random), place(random) * 1.5f};
        a.direction = {unit(random) * 50.0f, unit(random) * 20.0f, unit(random) * 50.0f};
        if (r % 10 == 0) {
            a.direction = {0.0f, 0.0f, 30.0f};
        }
        a.distance = r % 3 == 0 ? RayQuery::kNoHit : 4.0f;
        RayQuery b = a;
        const bool voxelHit = voxels->RayCast(a, a);
        const bool plainHit = plain->RayCast(b, b);
        ASSERT_EQ(voxelHit, plainHit) << r;
        EXPECT_EQ(a.distance, b.distance) << r;
        if (voxelHit) {
            ++hits;
            const size_t i = std::find(voxelNodes.begin(), voxelNodes.end(), a.hit) - voxelNodes.begin();
            ASSERT_LT(i, plainNodes.size());
            EXPECT_EQ(plainNodes[i], b.hit) << r;
        }
    }
    // The rays hit often enough for the comparison to mean something.
    EXPECT_GT(hits, 50);
}

namespace {

using Meetings = std::vector<std::pair<Node*, Node*>>;

// A kid that notes, in order, each node the collision pass brings to it.
class MeetingNode : public Node {
public:
    void Collide(Node* other, DiscreteCollider&, Node*, const Ref<Component>*, int32_t) override {
        met->push_back({other, this});
    }
    Meetings* met = nullptr;
};

std::set<std::pair<Node*, Node*>> AsSet(const Meetings& met) {
    return {met.begin(), met.end()};
}

void MoveTo(Node* node, const Vector& to) {
    Property::ForObject(node).Find(String::Wrap("Position")).SetVector(to);
}

class SilentCollider : public DiscreteCollider {
public:
    void AddContact(Node*, Node*, const Vector&, const Vector&, float, const Substance*, const Substance*) override {}
    void AddIntersection(Node*, Shape*, Node*, Shape*) override {}
};

// Solid kids at random places in the box |x| <= width, 0 <= y <= height,
// |z| <= depth, of random sizes, that note their meetings in met; every
// hugeEvery-th one has the huge radius.
std::vector<MeetingNode*> AddMeetingKids(ListContainer* container, Meetings& met, int kids, std::mt19937& random,
                                         const Vector& extent, int hugeEvery, float hugeRadius) {
    std::uniform_real_distribution<float> along(-extent.x, extent.x);
    std::uniform_real_distribution<float> up(0.0f, extent.y);
    std::uniform_real_distribution<float> deep(-extent.z, extent.z);
    std::uniform_real_distribution<float> size(0.3f, 1.2f);
    std::vector<MeetingNode*> nodes;
    for (int i = 0; i < kids; ++i) {
        MeetingNode* node = new MeetingNode();
        node->met = &met;
        node->local.SetRow(3, {along(random), up(random), deep(random)});
        node->RecomputeWorld();
        node->AddComponent(new TestShape(0, i % hugeEvery == 0 ? hugeRadius : size(random)), true);
        node->flags |= ComponentFlag::kSolid;
        container->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
        nodes.push_back(node);
    }
    return nodes;
}

// A voxel container of such kids (in nodes), its grid built.
Ref<VoxelContainer> GridOfMeetingKids(Meetings& met, int kids, std::mt19937& random, const Vector& extent,
                                      int hugeEvery, float hugeRadius, std::vector<MeetingNode*>& nodes) {
    Ref<VoxelContainer> container = new VoxelContainer();
    nodes = AddMeetingKids(container, met, kids, random, extent, hugeEvery, hugeRadius);
    LogCapture quiet;
    Start(container);
    return container;
}

TEST(VoxelCollision, TheGridMeetsTheSamePairsAsTheList) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> along(-15.0f, 15.0f);
    std::uniform_real_distribution<float> up(0.0f, 20.0f);
    std::uniform_real_distribution<float> deep(-2.0f, 2.0f);
    for (const int kids : {50, 120, 300, 500}) {
        SCOPED_TRACE(kids);
        Meetings met;
        std::vector<MeetingNode*> nodes;
        // Now and then one too large for any cell.
        Ref<VoxelContainer> container = GridOfMeetingKids(met, kids, random, {15.0f, 20.0f, 2.0f}, 23, 6.0f, nodes);
        ASSERT_TRUE(container->IsBuilt());
        // Some move after the grid was built, some far out of it.
        for (int i = 0; i < kids; i += 3) {
            MoveTo(nodes[i], {along(random) * (i % 9 == 0 ? 3.0f : 1.0f), up(random), deep(random)});
        }
        std::set<std::pair<Node*, Node*>> listed;
        SilentCollider collider;
        collider.flagsMask = ComponentFlag::kSolid;
        // Outside a pass, then within one that reads the kids' places once
        // and must read them again after a kid moves (as a swept body does).
        for (const uint32_t pass : {0u, 77u}) {
            collider.pass = pass;
            for (size_t i = 0; i < nodes.size(); ++i) {
                MeetingNode* moving = nodes[i];
                if (pass && i % 5 == 0) {
                    MoveTo(moving, moving->WorldPosition() + Vector{0.7f, -0.4f, 0.0f});
                }
                collider.moving = moving;
                collider.radius = moving->radius;
                met.clear();
                container->Collide(moving, collider, moving, nullptr, 0);
                const std::set<std::pair<Node*, Node*>> byGrid = AsSet(met);
                met.clear();
                container->ListContainer::Collide(moving, collider, moving, nullptr, 0);
                EXPECT_EQ(byGrid, AsSet(met)) << pass;
                listed.insert(met.begin(), met.end());
            }
        }
        // Enough overlaps that the comparison says something.
        EXPECT_GT(listed.size(), static_cast<size_t>(kids / 2));
    }
}

// The body meets the container's kids outside a pass, then within the
// pass: the same kids, in the same order. How many.
size_t MeetBothWays(ListContainer* container, SilentCollider& collider, MeetingNode* moving, uint32_t pass,
                    Meetings& met) {
    collider.moving = moving;
    collider.radius = moving->radius;
    met.clear();
    collider.pass = 0;
    container->Collide(moving, collider, moving, nullptr, 0);
    const Meetings walked = met;
    met.clear();
    collider.pass = pass;
    container->Collide(moving, collider, moving, nullptr, 0);
    EXPECT_EQ(walked, met) << pass;
    return met.size();
}

// A pass parks each body once it has met the kids around it (it offers
// itself to none of the bodies after it): the grid's pass, which reads the
// kids' places and flags once, must bring each body the very kids, in the very
// order, that its walk over the cells reading each kid as it stands does.
TEST(VoxelCollision, APassMeetsTheSameKidsInTheSameOrderAsTheCellWalk) {
    std::mt19937 random(5);
    for (const int kids : {60, 400}) {
        SCOPED_TRACE(kids);
        Meetings met;
        std::vector<MeetingNode*> nodes;
        // Packed closely, so that each body reaches several kids.
        Ref<VoxelContainer> container = GridOfMeetingKids(met, kids, random, {6.0f, 8.0f, 0.5f}, 29, 5.0f, nodes);
        ASSERT_TRUE(container->IsBuilt());
        SilentCollider collider;
        collider.flagsMask = ComponentFlag::kSolid;
        size_t total = 0;
        for (const uint32_t pass : {40u, 41u}) {
            for (int i = kids - 1; i >= 0; --i) {
                MeetingNode* moving = nodes[i];
                // Parked as the pass parks it; now and then swept first.
                moving->flags = (moving->flags & ~ComponentFlag::kSolid) | ComponentFlag::kClimbSolid;
                if (pass == 41u && i % 9 == 0) {
                    MoveTo(moving, moving->WorldPosition() + Vector{0.6f, -0.3f, 0.0f});
                }
                total += MeetBothWays(container, collider, moving, pass, met);
            }
            for (MeetingNode* node : nodes) {
                node->flags = (node->flags & ~ComponentFlag::kClimbSolid) | ComponentFlag::kSolid;
            }
        }
        // Enough meetings that the comparison says something.
        EXPECT_GT(total, static_cast<size_t>(kids));
    }
}

// Within a pass the container sorts its kids by place once enough bodies
// ask; each body must still meet the very kids the plain walk brings it, in
// the walk's order, so the pass reports its pairs as it did. Some kids are
// huge (walls), one sits at no finite place, and some move during the pass
// (as a swept body does).
TEST(ListCollision, APassMeetsTheSameKidsInTheSameOrderAsThePlainWalk) {
    std::mt19937 random(11);
    for (const int kids : {50, 120, 300, 500}) {
        SCOPED_TRACE(kids);
        Ref<ListContainer> container = new ListContainer();
        Meetings met;
        const std::vector<MeetingNode*> nodes =
            AddMeetingKids(container, met, kids, random, {20.0f, 25.0f, 1.0f}, 31, 30.0f);
        MoveTo(nodes[kids / 2], {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
        SilentCollider collider;
        collider.flagsMask = ComponentFlag::kSolid;
        size_t total = 0;
        for (const uint32_t pass : {5u, 6u}) {
            for (size_t i = 0; i < nodes.size(); ++i) {
                MeetingNode* moving = nodes[i];
                if (pass == 6u && i % 7 == 0) {
                    MoveTo(moving, moving->WorldPosition() + Vector{1.1f, -0.6f, 0.0f});
                }
                total += MeetBothWays(container, collider, moving, pass, met);
            }
        }
        // Enough meetings that the comparison says something.
        EXPECT_GT(total, static_cast<size_t>(2 * kids));
    }
}

}  // namespace
