#include <gtest/gtest.h>

#include "SkeletonTesting.h"
#include "../LogCapture.h"
#include "persist/ObjectGraph.h"
#include "persist/XMLObjectStream.h"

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

// A file that closes the cycle through a bone: the bone holds the node that
// holds the skeleton, or the skeleton itself.
TEST(SkeletonCycle, AFileThatClosesTheCycleThroughABoneIsRefused) {
    struct Case {
        const char* file;
        int32_t componentsLeft;  // the read node's
    };
    const Case cases[] = {
        {"<Node id=\"0\"><Components><Skeleton><Bones length=\"1\"><Bone><Components><Ref id=\"0\"/>"
         "</Components></Bone></Bones></Skeleton></Components></Node>",
         0},
        {"<Node><Components><Skeleton id=\"1\"><Bones length=\"1\"><Bone><Components><Ref id=\"1\"/>"
         "</Components></Bone></Bones></Skeleton></Components></Node>",
         1},
    };
    for (const Case& c : cases) {
        const char* const file = c.file;
        BoneNamesScope names;
        LogCapture log;
        const Ref<Object> read = ReadCog(file);
        Node* node = ObjectCast<Node>(read.Get());
        ASSERT_NE(node, nullptr) << file;
        EXPECT_EQ(log.Count("cannot go under"), 1) << file;
        EXPECT_EQ(node->ComponentCount(), c.componentsLeft) << file;
        // Still a tree: a parent change runs down it and ends.
        Ref<Node> top = new Node();
        EXPECT_TRUE(top->AddKid(node, ParentMode::kKeepLocal, nullptr, true)) << file;
    }
}

// A damaged text whose node reads its parts twice: the first skeleton is let
// go while the read's table still holds its bone, so it waits for the bone.
// Breaking the cycles of the read's objects reaches it through that bone's
// parent: it must neither be held again nor destroyed a second time.
TEST(SkeletonCycle, DroppingAReadsObjectsFreesASkeletonWaitingForItsBone) {
    BoneNamesScope names;
    const std::string text =
        "Node d=<t</><Components length=<Skeleton id=1<Bones =><0</><Bone id=3\"></></></></></>"
        "<Components length=<Skeleton id=1";
    const auto readAndDrop = [&text] {
        Ref<XMLObjectStream> stream = new XMLObjectStream();
        ASSERT_TRUE(stream->OpenBuffer(BufferOf(text), ObjectStream::kRead));
        Array<Ref<Object>> objects;
        while (stream->GetState() == XMLObjectStream::kElement) {
            objects.Append(stream->ReadObject(Property::Empty()));
        }
        stream->GetObjects(objects);
        DropObjects(objects);
    };
    // The first read also makes what is made once (class records and the like).
    readAndDrop();
    const int64_t before = RefCounter::LiveCount();
    readAndDrop();
    EXPECT_EQ(RefCounter::LiveCount(), before);
}
