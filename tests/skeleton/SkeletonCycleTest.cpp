#include <gtest/gtest.h>

#include "SkeletonTesting.h"
#include "../LogCapture.h"

// A node held by one of a skeleton's bones is below the skeleton, though no
// bone is among the skeleton's parts: the skeleton cannot then go under that
// node, nor the node under a bone of a skeleton it holds, whichever link is
// made first.

TEST(SkeletonCycle, ANodeHeldByABoneCannotTakeItsSkeleton) {
    BoneNamesScope names;
    Ref<Node> node = new Node();
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0});
    ASSERT_TRUE(skeleton->GetBone(1)->AddKid(node, ParentMode::kKeepLocal, nullptr, true));
    LogCapture log;
    EXPECT_FALSE(node->AddKid(skeleton, ParentMode::kKeepLocal, nullptr, true));
    EXPECT_EQ(log.Count("cannot go under"), 1);
    EXPECT_EQ(skeleton->GetParent(), nullptr);
    EXPECT_EQ(node->ComponentCount(), 0);
    // Still a tree: a parent change runs down it and ends.
    Ref<Node> top = new Node();
    EXPECT_TRUE(top->AddKid(skeleton, ParentMode::kKeepLocal, nullptr, true));
    EXPECT_EQ(node->GetParent(), skeleton->GetBone(1));
}

TEST(SkeletonCycle, ASkeletonsNodeCannotGoUnderItsBones) {
    BoneNamesScope names;
    Ref<Node> node = new Node();
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0});
    ASSERT_TRUE(node->AddKid(skeleton, ParentMode::kKeepLocal, nullptr, true));
    LogCapture log;
    EXPECT_FALSE(skeleton->GetBone(1)->AddKid(node, ParentMode::kKeepLocal, nullptr, true));
    EXPECT_EQ(log.Count("cannot go under"), 1);
    EXPECT_EQ(node->GetParent(), nullptr);
}

TEST(SkeletonCycle, AFileThatClosesTheCycleThroughABoneIsRefused) {
    BoneNamesScope names;
    LogCapture log;
    const Ref<Object> read = ReadCog(
        "<Node id=\"0\"><Components><Skeleton><Bones length=\"1\"><Bone><Components><Ref id=\"0\"/>"
        "</Components></Bone></Bones></Skeleton></Components></Node>");
    Node* node = ObjectCast<Node>(read.Get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(log.Count("cannot go under"), 1);
    EXPECT_EQ(node->ComponentCount(), 0);
    Ref<Node> top = new Node();
    EXPECT_TRUE(top->AddKid(node, ParentMode::kKeepLocal, nullptr, true));
}

TEST(SkeletonCycle, AFileWhoseBoneHoldsItsOwnSkeletonIsRefused) {
    BoneNamesScope names;
    LogCapture log;
    const Ref<Object> read = ReadCog(
        "<Node><Components><Skeleton id=\"1\"><Bones length=\"1\"><Bone><Components><Ref id=\"1\"/>"
        "</Components></Bone></Bones></Skeleton></Components></Node>");
    Node* node = ObjectCast<Node>(read.Get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(log.Count("cannot go under"), 1);
    // Still a tree: a parent change runs down it and ends.
    Ref<Node> top = new Node();
    EXPECT_TRUE(top->AddKid(node, ParentMode::kKeepLocal, nullptr, true));
}
