/*
 * Exercises a skeleton and its bones: resizing the bone buffer, names, posing, physics bodies on
 * bones, modifiers, messages, component lookup and reference counts. Most tests build a small tree
 * with MakeSkeleton, write positions straight into bones, start a pass through PoseRoots, SetPose,
 * Update or TransformChanged, and read the translation back from m[12] to m[14] of a bone's local
 * matrix. Those values are in skeleton space, so a child's number includes the offsets of its
 * parents. The component classes at the top record what the skeleton calls on them.
 */
#include <gtest/gtest.h>

#include "SkeletonTesting.h"
#include "particles/ParticleSystem.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "scene/Physics.h"
#include "scene/Visitor.h"

namespace {

class Systems : public Recorder {
public:
    bool VisitParticleSystem(Node* system) override {
        seen.push_back("particles:" + Name(system));
        // Returning false keeps the walk out of the system's children, which is why the node named
        // hidden is missing from the expected list.
        return false;
    }
};

// A modifier that moves bone 0 once per pass when asked to.
class Poser : public Component {
public:
    bool ModifySkeleton(Node* node) override {
        ++calls;
        if (change) {
            // The cast holds only while this part sits on a Skeleton, and that skeleton needs at
            // least one bone.
            static_cast<Skeleton*>(node)->GetBone(0)->position.x += 1.0f;
        }
        // The skeleton poses its bones after the pass only if a modifier reports a change.
        return change;
    }
    int calls = 0;
    bool change = true;
};

// Counts the transform changes a bone's parts hear.
class Listener : public Component {
public:
    void TransformChanged(Component* source, int32_t kind) override {
        heard.push_back({source, kind});
        if (leaveOnce && owner) {
            Compound* from = owner;
            // Clearing owner first means a further call finds null and does not remove the part
            // twice. No member is touched after RemoveComponent, which may drop the last reference
            // to this listener.
            owner = nullptr;
            from->RemoveComponent(this);
        }
    }
    bool Attach(Compound* holder) override {
        // Kept as a plain pointer, so a listener does not keep its holder alive.
        owner = holder;
        return true;
    }
    std::vector<std::pair<Component*, int32_t>> heard;
    Compound* owner = nullptr;
    bool leaveOnce = false;
};

}  // namespace

// The particle system is added to root before the skeleton yet comes last in the list, so root's
// components are walked last to first, just as the bones are. The skeleton's own shape comes
// before its bones.
TEST(Skeleton, VisitorReachesEveryBoneLastToFirst) {
    BoneNamesScope names;
    Ref<Node> root = MakeNode("root");
    ParticleSystem* sparks = MakeNode<ParticleSystem>("sparks", root);
    MakeNode("hidden", sparks);
    Skeleton* skeleton = MakeNode<Skeleton>("skeleton", root);
    Ref<TestShape> skin = new TestShape();
    skeleton->AddComponent(skin, true);
    skeleton->SetBoneCount(2);
    skeleton->GetBone(0)->SetName(String::Wrap("hip"));
    skeleton->GetBone(1)->SetName(String::Wrap("knee"));

    Systems visitor;
    root->Accept(visitor);
    EXPECT_EQ(visitor.seen,
              (std::vector<std::string>{"root", "skeleton", "TestShape@skeleton", "knee", "hip", "particles:sparks"}));
}

TEST(Component, ModifySkeletonRunsModifyNode) {
    Ref<Skeleton> skeleton = new Skeleton();
    Ref<TestPart> part = new TestPart();
    EXPECT_TRUE(part->ModifySkeleton(skeleton));
    EXPECT_EQ(part->modified, 1);
}

// Bones link to each other by pointers into one buffer, so growing that buffer must redirect each
// parent, child and sibling link. The tree starts as bone 0 with child bone 1; 200 bones are
// enough to force a new buffer.
TEST(Skeleton, GrowingMovesEveryLinkIntoTheNewBuffer) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0});
    // Kept for comparison only: after the growth this address belongs to the old buffer and must
    // not be dereferenced.
    Bone* before = skeleton->GetBone(0);
    skeleton->SetBoneCount(200);
    Bone* first = skeleton->GetBone(0);
    Bone* end = first + 200;
    EXPECT_NE(first, before);
    EXPECT_EQ(first->GetParent(), skeleton.Get());
    EXPECT_EQ(first->firstChild, skeleton->GetBone(1));
    EXPECT_EQ(skeleton->GetBone(1)->GetParent(), first);
    for (int32_t i = 0; i < 200; ++i) {
        Bone* bone = skeleton->GetBone(i);
        EXPECT_EQ(bone->skeleton, skeleton.Get());
        // The single reference is the skeleton's own hold on the bone.
        EXPECT_EQ(bone->GetRefCount(), 1);
        // A link still aimed at the old buffer would fall outside the half-open range from first
        // to end.
        for (Bone* link : {bone->firstChild, bone->nextSibling}) {
            EXPECT_TRUE(!link || (link >= first && link < end));
        }
        // Bones 2 to 199 are new and not linked under a bone, so their parent is the skeleton
        // itself.
        if (i >= 2) {
            EXPECT_EQ(bone->GetParent(), skeleton.Get());
        }
    }
}

// Bones 1 and 2 are children of bone 0, and bone 3 is the root chained after it. Cutting to two
// bones removes 2 and 3, so the sibling links of bones 1 and 0 that led to them must become null,
// while bone 0 keeps its position.
TEST(Skeleton, ShrinkingDestroysFromTheEndAndClearsLinksToTheRemoved) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0, 0, -1});
    skeleton->GetBone(0)->position = {1.0f, 2.0f, 3.0f};
    skeleton->SetBoneCount(2);
    ASSERT_EQ(skeleton->BoneCount(), 2);
    Bone* root = skeleton->GetBone(0);
    EXPECT_EQ(root->firstChild, skeleton->GetBone(1));
    EXPECT_EQ(skeleton->GetBone(1)->nextSibling, nullptr);
    EXPECT_EQ(root->nextSibling, nullptr);
    EXPECT_EQ(root->position.y, 2.0f);
}

// Named bones get negative ids: the first name in an empty table becomes -1, and a spelling that
// differs only in case shares that id. An id of zero or more without a name reads back as its
// number, as 7 does here.
TEST(BoneNames, CaseEmptyAndNumbers) {
    BoneNamesScope names;
    Bone a;
    Bone b;
    Bone empty;
    Bone numbered(7);
    a.SetName(String::Wrap("Wrist"));
    b.SetName(String::Wrap("wRIST"));
    EXPECT_EQ(a.id, -1);
    EXPECT_EQ(b.id, a.id);
    empty.SetName(String());
    EXPECT_EQ(empty.id, -1);
    EXPECT_EQ(Text(empty.GetName()), "Wrist");
    EXPECT_EQ(Text(numbered.GetName()), "7");
    // With one name in the table, -40 has no entry, and the bone reads back the first name.
    Bone outside(-40);
    EXPECT_EQ(Text(outside.GetName()), "Wrist");
}

// Bone 1 (arm) and bone 3 (leg) hang from bone 0, and bone 2 (hand) hangs from the arm. PoseRoots
// combines each bone's position and rotation with its parent's local matrix, top down.
TEST(Bone, PosingComposesInSkeletonSpaceAndSkipsBodyDrivenSubtrees) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0, 1, 0});
    Bone* root = skeleton->GetBone(0);
    Bone* arm = skeleton->GetBone(1);
    Bone* hand = skeleton->GetBone(2);
    Bone* leg = skeleton->GetBone(3);
    root->position = {1.0f, 0.0f, 0.0f};
    root->rotation = QuarterTurnZ();
    arm->position = {2.0f, 0.0f, 0.0f};
    hand->position = {1.0f, 0.0f, 0.0f};
    leg->position = {0.0f, 5.0f, 0.0f};
    // Set by hand, with no Physics attached, so that posing takes the leg for a bone placed by a
    // body.
    leg->drivenByBody = 1;
    skeleton->PoseRoots();
    // The quarter turn carries the arm's x offset onto -y.
    EXPECT_NEAR(arm->local.m[12], 1.0f, 1e-5f);
    EXPECT_NEAR(arm->local.m[13], -2.0f, 1e-5f);
    // The hand's own x offset of 1 is turned the same way and adds to the arm's: -2 - 1 = -3.
    EXPECT_NEAR(hand->local.m[13], -3.0f, 1e-5f);
    // Bones without components leave their world for later.
    EXPECT_FALSE(arm->IsWorldCurrent());
    EXPECT_NE(leg->local.m[13], 5.0f);
}

// A bone with an immovable body drives that body, while a body of finite mass drives its bone.
// Posing a driving bone stops the body's own motion, passes the displacement on in scoot, and does
// not go down to the bone's children.
TEST(Bone, DrivingABodyMovesItOncePerPosingAndStops) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0});
    Bone* root = skeleton->GetBone(0);
    Bone* child = skeleton->GetBone(1);
    Ref<Physics> body = new Physics();
    body->mass.mass = MassProperties::kImmovable;
    // The Node:: qualifier calls Node's version directly, whatever Bone declares under the same
    // name.
    root->Node::AddComponent(body, true);
    ASSERT_EQ(root->drivesBody, 1);
    ASSERT_EQ(root->drivenByBody, 0);
    body->velocity = {1.0f, 1.0f, 1.0f};
    body->spin = {0.0f, 0.0f, 2.0f};
    root->position = {3.0f, 0.0f, 0.0f};
    child->position = {9.0f, 0.0f, 0.0f};
    // Had the pass gone on to the child, its m[12] would have become 3 + 9 = 12.
    const Matrix childBefore = child->local;
    skeleton->PoseRoots();
    EXPECT_EQ(body->velocity.x, 0.0f);
    EXPECT_EQ(body->spin.z, 0.0f);
    EXPECT_NEAR(body->scoot.x, 3.0f, 1e-5f);
    // Nothing steps the body between the two posings, so the second adds another 3 to scoot.
    skeleton->PoseRoots();
    EXPECT_NEAR(body->scoot.x, 6.0f, 1e-5f);
    EXPECT_EQ(child->local.m[12], childBefore.m[12]);

    Ref<Physics> finite = new Physics();
    finite->mass.mass = 2.0f;
    child->Node::AddComponent(finite, true);
    EXPECT_EQ(child->drivenByBody, 1);
    EXPECT_EQ(child->drivesBody, 0);
}

// A pose array may be shorter or longer than the skeleton. Two entries set bones 0 and 1 and leave
// bone 2's position alone; of five entries, the last two have no bone to go to.
TEST(Skeleton, PosesShortAndLong) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0, 1});
    Array<BonePose> pose;
    // Resize takes a size in bytes, whereas Count and the index work in elements.
    pose.Resize(2 * static_cast<int32_t>(sizeof(BonePose)));
    pose[0] = {{1.0f, 0.0f, 0.0f}, IdentityQuaternion};
    pose[1] = {{0.0f, 1.0f, 0.0f}, IdentityQuaternion};
    skeleton->SetPose(pose);
    // Bone 1's offset (0,1,0) on top of bone 0's (1,0,0) gives (1,1,0).
    EXPECT_EQ(skeleton->GetBone(1)->local.m[12], 1.0f);
    EXPECT_EQ(skeleton->GetBone(1)->local.m[13], 1.0f);
    EXPECT_EQ(skeleton->GetBone(2)->position.y, 0.0f);

    Array<BonePose> got;
    skeleton->GetPose(got);
    ASSERT_EQ(got.Count(), 3);
    EXPECT_EQ(got[2].rotation.w, 1.0f);
    got.Resize(5 * static_cast<int32_t>(sizeof(BonePose)));
    got[2].position = {0.0f, 0.0f, 4.0f};
    skeleton->SetPose(got);
    EXPECT_EQ(skeleton->GetBone(2)->local.m[14], 4.0f);
}

TEST(Skeleton, UpdateRunsModifiersOncePerTick) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0});
    Ref<Poser> poser = new Poser();
    skeleton->AddComponent(poser, true);
    // The clock is shared by the whole process, so the test advances it instead of setting it. A
    // second Update at the same Time must return false without calling the modifier again.
    EngineClock()->Time += 16;
    EXPECT_TRUE(skeleton->Update());
    EXPECT_FALSE(skeleton->Update());
    EXPECT_EQ(poser->calls, 1);
    EXPECT_EQ(skeleton->GetBone(1)->local.m[12], 1.0f);

    poser->change = false;
    // Written straight to the field, so bone 1's matrix keeps its old 1 until something poses the
    // skeleton.
    skeleton->GetBone(0)->position.x = 5.0f;
    EngineClock()->Time += 16;
    EXPECT_FALSE(skeleton->Update());
    EXPECT_EQ(poser->calls, 2);
    // Nothing changed by a modifier: no posing.
    EXPECT_EQ(skeleton->GetBone(1)->local.m[12], 1.0f);
}

// Storing through the Rotation property poses the bones below at once, unlike a plain write to the
// field. The arm's quarter turn carries the hand's offset (1,0,0) to (0,-1,0), and each bone
// reports itself as the source to its own parts.
TEST(Bone, RotationReposesTheSubtreeAndTellsEveryPart) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0, 1});
    Bone* arm = skeleton->GetBone(1);
    Bone* hand = skeleton->GetBone(2);
    hand->position = {1.0f, 0.0f, 0.0f};
    Ref<Listener> onArm = new Listener();
    Ref<Listener> onHand = new Listener();
    arm->Node::AddComponent(onArm, true);
    hand->Node::AddComponent(onHand, true);
    const Quaternion turn = QuarterTurnZ();
    Handle(arm, "Rotation").Store(&turn, sizeof(turn));
    EXPECT_NEAR(hand->local.m[13], -1.0f, 1e-5f);
    ASSERT_FALSE(onHand->heard.empty());
    EXPECT_EQ(onHand->heard.back().first, hand);
    EXPECT_EQ(onHand->heard.back().second, 1);
    EXPECT_EQ(onArm->heard.back().first, arm);
    // The hand carries a component, so its world matrix is brought up to date during the pass and
    // not left for later.
    EXPECT_TRUE(hand->IsWorldCurrent());
}

TEST(Bone, APartLeavingWhileToldGoesAfterwards) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1});
    Bone* bone = skeleton->GetBone(0);
    // The test takes no Ref, so the listener may be gone after PoseRoots; only the bone is asked
    // afterwards.
    Listener* leaving = new Listener();
    leaving->leaveOnce = true;
    bone->Node::AddComponent(leaving, true);
    skeleton->PoseRoots();
    EXPECT_EQ(bone->ComponentCount(), 0);
}

// The Position property reads the translation of local while a body drives the bone, here 4, and
// otherwise the position field, here 1.
TEST(Bone, PositionOfABodyDrivenBoneIsSkeletonSpace) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0});
    Bone* child = skeleton->GetBone(1);
    child->position = {1.0f, 0.0f, 0.0f};
    child->drivenByBody = 1;
    child->local = PlacementMatrix(IdentityQuaternion, {4.0f, 5.0f, 6.0f});
    EXPECT_EQ(Handle(child, "Position").GetVector().x, 4.0f);
    child->drivenByBody = 0;
    EXPECT_EQ(Handle(child, "Position").GetVector().x, 1.0f);
}

TEST(Skeleton, MovingInModeOneKeepsBodyDrivenBonesWhereThePhysicsPutThem) {
    // A rope: a plain root, a segment its body moves, and a plain tip.
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0, 1});
    Bone* segment = skeleton->GetBone(1);
    Bone* tip = skeleton->GetBone(2);
    tip->position = {0.0f, -1.0f, 0.0f};
    Ref<Physics> body = new Physics();
    body->mass.mass = 1.0f;
    segment->Node::AddComponent(body, true);
    ASSERT_EQ(segment->drivenByBody, 1);
    PlaceAt(skeleton, {10.0f, 0.0f, 0.0f});
    // Written by hand after PlaceAt in place of a physics step, so that it is the last thing to
    // set the segment's world matrix.
    segment->world.matrix = PlacementMatrix(IdentityQuaternion, {0.0f, -3.0f, 0.0f});
    skeleton->TransformChanged(skeleton, 1);
    EXPECT_EQ(segment->world.matrix.m[13], -3.0f);
    // With kind 1 the world matrix stays and local is derived from it: the segment's world x of 0,
    // seen from a skeleton at 10, is -10. The plain tip follows its parent at -3 - 1 = -4.
    EXPECT_NEAR(segment->local.m[12], -10.0f, 1e-5f);
    EXPECT_NEAR(tip->local.m[13], -4.0f, 1e-5f);

    skeleton->TransformChanged(skeleton, 0);
    // The skeleton's 10 and the segment's local -10 still add up to a world x of 0.
    EXPECT_NEAR(segment->world.matrix.m[12], 0.0f, 1e-5f);
}

// Bone 2 has no body of its own and shares bone 1's. The skeleton's new body must therefore reach
// bones 0 and 3, and leave that branch as it was.
TEST(Skeleton, NewPhysicsMovesTheBonesThatSharedTheOld) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0, 1, 0});
    Bone* own = skeleton->GetBone(1);
    Bone* below = skeleton->GetBone(2);
    Ref<Physics> ownBody = new Physics();
    ownBody->mass.mass = 1.0f;
    own->Node::AddComponent(ownBody, true);
    Ref<Physics> shared = new Physics();
    skeleton->AddComponent(shared, true);
    EXPECT_EQ(skeleton->physics, shared.Get());
    EXPECT_EQ(skeleton->GetBone(0)->physics, shared.Get());
    EXPECT_EQ(skeleton->GetBone(3)->physics, shared.Get());
    EXPECT_EQ(own->physics, ownBody.Get());
    EXPECT_EQ(below->physics, ownBody.Get());
}

TEST(Skeleton, MessagesReachEveryBoneThenTheSkeleton) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, -1});
    Ref<TestPart> first = new TestPart();
    Ref<TestPart> second = new TestPart();
    Ref<TestPart> own = new TestPart();
    // This part claims the message, yet the other bone and the skeleton's own part must still
    // receive it once. Receive returns 1 because one of them took it.
    first->takes = 1;
    skeleton->GetBone(0)->Node::AddComponent(first, true);
    skeleton->GetBone(1)->Node::AddComponent(second, true);
    skeleton->AddComponent(own, true);
    Message message(30, nullptr, nullptr);
    EXPECT_EQ(skeleton->Receive(&message), 1);
    EXPECT_EQ(first->received.size(), 1u);
    EXPECT_EQ(second->received.size(), 1u);
    EXPECT_EQ(own->received.size(), 1u);
}

// Both bones hold a match, and the later bone wins until the skeleton has a match of its own.
TEST(Skeleton, FindsItsOwnComponentFirstThenTheLastBones) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, -1});
    Ref<TestPart> onFirst = new TestPart();
    Ref<TestPart> onLast = new TestPart();
    skeleton->GetBone(0)->Node::AddComponent(onFirst, true);
    skeleton->GetBone(1)->Node::AddComponent(onLast, true);
    EXPECT_EQ(skeleton->FindComponent(TestPart::StaticClass()), onLast.Get());
    Ref<TestPart> own = new TestPart();
    skeleton->AddComponent(own, true);
    EXPECT_EQ(skeleton->FindComponent(TestPart::StaticClass()), own.Get());
}

// A negative place is looked up as a bone name id, any other as a bone index. Hand and hand share
// id -1, and the part goes to bone 2, the last bone with that id. Index 3 is past the end and no
// bone has id -9, so both calls return false.
TEST(Skeleton, AddComponentAtByIdAndIndex) {
    BoneNamesScope names;
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0, 0});
    skeleton->GetBone(0)->SetName(String::Wrap("Hand"));
    skeleton->GetBone(2)->SetName(String::Wrap("hand"));
    Ref<TestPart> byName = new TestPart();
    Ref<TestPart> byIndex = new TestPart();
    Ref<TestPart> none = new TestPart();
    EXPECT_TRUE(skeleton->AddComponentAt(byName, -1));
    EXPECT_EQ(skeleton->GetBone(2)->ComponentCount(), 1);
    EXPECT_TRUE(skeleton->AddComponentAt(byIndex, 1));
    EXPECT_EQ(skeleton->GetBone(1)->ComponentCount(), 1);
    EXPECT_FALSE(skeleton->AddComponentAt(none, 3));
    EXPECT_FALSE(skeleton->AddComponentAt(none, -9));
}

// The tree is the same after Remove: bone 1 is still the first child of bone 0.
TEST(Bone, RemoveOnlyLogs) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0});
    skeleton->GetBone(0)->Remove(skeleton->GetBone(1));
    EXPECT_EQ(skeleton->GetBone(0)->firstChild, skeleton->GetBone(1));
    EXPECT_EQ(Bone::FindBone(skeleton->GetBone(0), 0), skeleton->GetBone(1));
}

TEST(Skeleton, HeldBonesKeepTheirStorageUntilReleased) {
    Ref<Bone> held;
    {
        Ref<Skeleton> skeleton = MakeSkeleton({-1, 0});
        held = skeleton->GetBone(1);
        // One reference is the skeleton's, the other is held.
        EXPECT_EQ(held->GetRefCount(), 2);
    }
    // The skeleton waits for the bone; its storage is still whole.
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_NE(held->skeleton, nullptr);
    // Letting go of the last held bone lets the waiting skeleton's storage go too.
    held = nullptr;
    Ref<Bone> alone = new Bone(3);
    EXPECT_EQ(alone->id, 3);
}

// This makes a ring: the skeleton holds the holder, the holder refers to bone 1, and bone 1 lives
// in the skeleton's storage. Were that reference treated like one from outside, the skeleton would
// wait for it forever.
TEST(Skeleton, ABoneHeldByItsOwnSkeletonsPartsDoesNotKeepItAlive) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0});
    Ref<Node> holder = MakeNode("holder");
    skeleton->AddComponent(holder, true);
    holder->AddComponent(skeleton->GetBone(1), true);
    EXPECT_EQ(skeleton->GetBone(1)->GetRefCount(), 2);
    skeleton = nullptr;
    // Leak checking shows the skeleton went.
}
