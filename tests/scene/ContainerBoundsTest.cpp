#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "SceneTesting.h"
#include "scene/ListContainer.h"
#include "scene/Message.h"
#include "scene/OctreeContainer.h"
#include "scene/VoxelContainer.h"

namespace {

// Counts the walks over the kids.
template <class Base>
class Walking : public Base {
public:
    void ComputeVolume() override {
        ++walks;
        Base::ComputeVolume();
    }
    int walks = 0;
};

// The container as it was before it kept a bounds record: every change
// walks the kids.
template <class Base>
class Recomputing : public Walking<Base> {
public:
    void UpdateVolume(Component*) override { this->ComputeVolume(); }
};

// The node above the container: what it hears of the container's changes.
class Listener : public Node {
public:
    bool ComponentChanged(Component* component, int32_t reason) override {
        heard.push_back(reason);
        return Node::ComponentChanged(component, reason);
    }
    std::vector<int32_t> heard;
};

// A kid with one visible part whose size sets the kid's radius.
struct Kid {
    Node* node = nullptr;
    TestPart* part = nullptr;
};

// One container under a listener, with its kids.
struct Scene {
    Ref<Listener> top;
    Ref<ListContainer> container;
    std::vector<Kid> kids;
    std::function<int()> walks;

    Kid Add(const Vector& at, float size) {
        Kid kid;
        kid.node = new Node();
        kid.part = new TestPart();
        kid.part->flags |= ComponentFlag::kVisible;
        kid.part->volume = size;
        kid.node->AddComponent(kid.part, true);
        kid.node->local.SetRow(3, at);
        container->AddKid(kid.node, ParentMode::kKeepLocal, nullptr, true);
        kids.push_back(kid);
        return kid;
    }

    // Moves the kid to the point as a frame does, by a motion.
    void MoveTo(int i, const Vector& at) {
        const Vector d = at - kids[i].node->WorldPosition();
        const float motion[6] = {d.x, d.y, d.z, 0.0f, 0.0f, 0.0f};
        kids[i].node->Move(motion, 0.0f, nullptr);
    }

    void Resize(int i, float size) {
        kids[i].part->volume = size;
        kids[i].part->radius = size;
        kids[i].node->ComponentChanged(kids[i].part, ChangeReason::kKidMoved);
    }
};

template <class Base>
Scene Make(bool reference) {
    Scene scene;
    scene.top = new Listener();
    if (reference) {
        Recomputing<Base>* container = new Recomputing<Base>();
        scene.container = container;
        scene.walks = [container] { return container->walks; };
    } else {
        Walking<Base>* container = new Walking<Base>();
        scene.container = container;
        scene.walks = [container] { return container->walks; };
    }
    scene.top->AddKid(scene.container, ParentMode::kKeepLocal, nullptr, true);
    scene.container->local.SetRow(3, {1.0f, 0.0f, 0.0f});
    scene.container->RecomputeWorld();
    // A block of kids 8 wide, with one kid nearer a corner than any face
    // kid is from the centre, and an unbounded-free interior.
    for (int x = -2; x <= 2; ++x) {
        for (int z = -2; z <= 2; ++z) {
            scene.Add({2.0f * x, 0.25f * (x + z), 2.0f * z}, 0.5f);
        }
    }
    scene.Add({3.25f, 3.0f, 3.25f}, 0.5f);
    scene.Add({0.0f, -3.5f, 0.0f}, 0.5f);
    scene.Add({0.0f, 3.5f, 0.0f}, 0.5f);
    Message start(MessageIds::kStart, nullptr, nullptr);
    scene.container->Receive(&start);
    scene.container->ComponentChanged(scene.container, ChangeReason::kBodyMoved);
    scene.top->heard.clear();
    return scene;
}

struct Step {
    const char* what;
    std::function<void(Scene&)> act;
    // Whether the change may be answered without a walk (list and octree
    // containers, where a move recomputes).
    bool walkless;
};

// Kid indices: 0..24 the block (12 the middle, 0 the corner at -x -z), 25
// the farthest kid (near the +x +y +z corner), 26 and 27 the -y and +y face
// kids.
const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = {
        {"inside", [](Scene& s) { s.MoveTo(12, {0.5f, 0.25f, -0.5f}); }, true},
        {"inside again", [](Scene& s) { s.MoveTo(12, {-1.0f, 1.0f, 1.0f}); }, true},
        {"onto a face", [](Scene& s) { s.MoveTo(12, {1.0f, 3.5f, 0.0f}); }, false},
        {"off the face, shared with another", [](Scene& s) { s.MoveTo(12, {0.0f, 0.0f, 0.0f}); }, false},
        {"out through a face", [](Scene& s) { s.MoveTo(6, {-6.5f, 0.0f, -2.0f}); }, false},
        {"back in from the face", [](Scene& s) { s.MoveTo(6, {-2.0f, 0.0f, -2.0f}); }, false},
        {"the farthest kid farther, inside", [](Scene& s) { s.MoveTo(25, {3.5f, 3.25f, 3.5f}); }, true},
        {"the farthest kid in", [](Scene& s) { s.MoveTo(25, {1.0f, 1.0f, 1.0f}); }, false},
        {"an inner kid becomes the farthest",
         [](Scene& s) { s.MoveTo(18, {3.75f, 3.25f, 3.75f}); },
         true},
        {"a kid added inside", [](Scene& s) { s.Add({0.5f, 0.5f, 0.5f}, 0.25f); }, true},
        {"it moves inside", [](Scene& s) { s.MoveTo(28, {-0.5f, 0.5f, 0.5f}); }, true},
        {"an inner kid removed",
         [](Scene& s) { s.container->RemoveKid(s.kids[13].node); },
         true},
        {"a face kid removed", [](Scene& s) { s.container->RemoveKid(s.kids[27].node); }, false},
        {"a kid grows inside", [](Scene& s) { s.Resize(7, 0.75f); }, true},
        {"a kid grows through a face", [](Scene& s) { s.Resize(24, 2.0f); }, false},
        {"it shrinks back", [](Scene& s) { s.Resize(24, 0.5f); }, false},
        {"a kid grows by less than is announced", [](Scene& s) { s.Resize(8, 0.5f + 2e-8f); }, true},
        {"a kid resized by message",
         [](Scene& s) {
             UberMessage resize(MessageIds::kResize, nullptr, nullptr);
             resize.SetReal(0, 3.0f);
             s.kids[9].node->Receive(&resize);
             s.MoveTo(11, {-0.25f, 0.0f, 0.0f});
         },
         false},
        {"unbounded kid", [](Scene& s) { s.Resize(16, INFINITY); }, true},
        {"the unbounded kid moves", [](Scene& s) { s.MoveTo(16, {0.0f, 9.0f, 0.0f}); }, true},
        {"it is bounded again", [](Scene& s) { s.Resize(16, 0.5f); }, false},
        {"a kid added outside", [](Scene& s) { s.Add({9.0f, 0.0f, 0.0f}, 0.5f); }, false},
        {"a kid taken from another parent, keeping its world",
         [](Scene& s) {
             Ref<Node> elsewhere = new Node();
             Node* kid = new Node();
             kid->local.SetRow(3, {0.25f, 0.5f, 0.75f});
             elsewhere->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
             s.container->AddKid(kid, ParentMode::kKeepWorld, nullptr, true);
         },
         true},
    };
    return steps;
}

struct Kind {
    const char* name;
    Scene (*make)(bool reference);
};

class ContainerBounds : public ::testing::TestWithParam<Kind> {};

// After every change the container's sphere is the one a walk over every kid
// gives, bit for bit, and the node above hears of the same changes.
TEST_P(ContainerBounds, EqualAFullRecomputationAfterEveryChange) {
    Scene mine = GetParam().make(false);
    Scene full = GetParam().make(true);
    for (const Step& step : Steps()) {
        SCOPED_TRACE(step.what);
        const int walksBefore = mine.walks();
        step.act(mine);
        step.act(full);
        // Anything that reads the bounds next: the container announcing a
        // change of its own.
        const bool changedMine = mine.container->ComponentChanged(mine.container, ChangeReason::kBodyMoved);
        const bool changedFull = full.container->ComponentChanged(full.container, ChangeReason::kBodyMoved);
        EXPECT_EQ(changedMine, changedFull);
        EXPECT_EQ(mine.container->radius, full.container->radius);
        EXPECT_EQ(mine.container->boundsCentre.x, full.container->boundsCentre.x);
        EXPECT_EQ(mine.container->boundsCentre.y, full.container->boundsCentre.y);
        EXPECT_EQ(mine.container->boundsCentre.z, full.container->boundsCentre.z);
        EXPECT_EQ(mine.top->heard, full.top->heard);
        if (step.walkless) {
            EXPECT_EQ(mine.walks(), walksBefore);
        }
        Vector min;
        Vector max;
        mine.container->KidBounds(min, max);
        EXPECT_EQ(mine.container->boundsCentre.x, (min.x + max.x) * 0.5f);
        EXPECT_EQ(mine.container->boundsCentre.z, (min.z + max.z) * 0.5f);
    }
    // And a walk asked for now finds nothing else.
    const float radius = mine.container->radius;
    const Vector centre = mine.container->boundsCentre;
    mine.container->ComputeVolume();
    EXPECT_EQ(mine.container->radius, radius);
    EXPECT_EQ(mine.container->boundsCentre.y, centre.y);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ContainerBounds,
                         ::testing::Values(Kind{"List", &Make<ListContainer>}, Kind{"Voxel", &Make<VoxelContainer>},
                                           Kind{"Octree", &Make<OctreeContainer>}),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// Held bounds: no walk while kids move, come, go and grow; on release one
// walk, the sphere a full recomputation gives, and the node above told of a
// new radius as a move would have told it. Released after every change, the
// bounds are exact after every change.
TEST_P(ContainerBounds, HeldBoundsWalkOnceOnRelease) {
    Scene each = GetParam().make(false);
    Scene once = GetParam().make(false);
    Scene full = GetParam().make(true);
    once.container->HoldBounds();
    once.container->HoldBounds();
    const int walksHeld = once.walks();
    for (const Step& step : Steps()) {
        SCOPED_TRACE(step.what);
        each.container->HoldBounds();
        step.act(each);
        step.act(once);
        step.act(full);
        each.container->ReleaseBounds();
        each.container->ComponentChanged(each.container, ChangeReason::kBodyMoved);
        full.container->ComponentChanged(full.container, ChangeReason::kBodyMoved);
        EXPECT_EQ(each.container->radius, full.container->radius);
        EXPECT_EQ(each.container->boundsCentre.x, full.container->boundsCentre.x);
        EXPECT_EQ(each.container->boundsCentre.y, full.container->boundsCentre.y);
        EXPECT_EQ(each.container->boundsCentre.z, full.container->boundsCentre.z);
        EXPECT_EQ(once.walks(), walksHeld);
    }
    // Inner hold released: still held.
    const float held = once.container->radius;
    std::vector<int32_t> heard = once.top->heard;
    once.container->ReleaseBounds();
    EXPECT_EQ(once.walks(), walksHeld);
    EXPECT_EQ(once.container->radius, held);
    once.container->ReleaseBounds();
    EXPECT_EQ(once.walks(), walksHeld + 1);
    EXPECT_EQ(once.container->radius, full.container->radius);
    EXPECT_EQ(once.container->boundsCentre.x, full.container->boundsCentre.x);
    EXPECT_EQ(once.container->boundsCentre.y, full.container->boundsCentre.y);
    EXPECT_EQ(once.container->boundsCentre.z, full.container->boundsCentre.z);
    ASSERT_NE(once.container->radius, held);
    heard.push_back(ChangeReason::kKidMoved);
    EXPECT_EQ(once.top->heard, heard);
    // A release without a hold, or with nothing changed, walks no more.
    once.container->ReleaseBounds();
    once.container->HoldBounds();
    once.container->ReleaseBounds();
    EXPECT_EQ(once.walks(), walksHeld + 1);
}

// A crowd of kids resting on one face: any of them may be the one that holds
// the face, so a move among them walks, and the bounds stay exact.
TEST(ContainerBounds, ACrowdedFaceStaysExact) {
    Scene mine = Make<ListContainer>(false);
    Scene full = Make<ListContainer>(true);
    for (Scene* scene : {&mine, &full}) {
        for (int i = 0; i < 12; ++i) {
            scene->Add({-3.0f + 0.5f * i, -3.5f, -3.0f}, 0.5f);
        }
        scene->container->ComputeVolume();
    }
    for (int i = 0; i < 12; ++i) {
        mine.MoveTo(28 + i, {-3.0f + 0.5f * i, -2.5f, -3.0f});
        full.MoveTo(28 + i, {-3.0f + 0.5f * i, -2.5f, -3.0f});
        EXPECT_EQ(mine.container->radius, full.container->radius);
        EXPECT_EQ(mine.container->boundsCentre.y, full.container->boundsCentre.y);
    }
    // The -y face kid is still there: the box keeps its floor.
    mine.MoveTo(26, {0.0f, -1.0f, 0.0f});
    full.MoveTo(26, {0.0f, -1.0f, 0.0f});
    EXPECT_EQ(mine.container->boundsCentre.y, full.container->boundsCentre.y);
    EXPECT_EQ(mine.top->heard, full.top->heard);
}

}  // namespace
