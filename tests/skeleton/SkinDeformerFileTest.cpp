/*
 * Checks that a skin deformer's bone list and vertex groups survive writing and reading, as Cog
 * text and as Jug bytes, and that hand-written text with other layouts or wrong counts is read
 * within bounds. An influence names a bone by its place in the deformer's own list, the list holds
 * bone name ids, and binding to a skeleton turns those ids into bone pointers. The ids come from
 * the process-wide name table, so each test keeps a BoneNamesScope alive around its objects.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "../geometry/MeshTesting.h"
#include "SkeletonTesting.h"
#include "../LogCapture.h"
#include "persist/XMLObjectStream.h"
#include "skeleton/SkinDeformer.h"

namespace {

// A root holding a skeleton of two named bones and a node whose deformer
// ties three vertices to them, one influence each.
struct Scene {
    // Members are initialised in this order, and root must exist before the skeleton and the
    // holder are added to it.
    Ref<Node> root = MakeNode("root");
    Skeleton* skeleton = MakeNode<Skeleton>("skeleton", root);
    Node* holder = MakeNode("holder", root);
    SkinDeformer* deformer = new SkinDeformer();

    Scene() {
        skeleton->SetBoneCount(2);
        Bone::AddChild(skeleton->GetBone(0), skeleton->GetBone(1));
        skeleton->GetBone(0)->SetName(String::Wrap("Hip"));
        skeleton->GetBone(1)->SetName(String::Wrap("Knee"));
        Array<int32_t>& refs = deformer->BoneReferences();
        // The list runs Knee, Hip, the reverse of the skeleton's order, so confusing a place in
        // the list with a bone index would show. The names must be set before this point, because
        // the ids stored here come from them.
        refs.Append(skeleton->GetBone(1)->id);
        refs.Append(skeleton->GetBone(0)->id);
        for (int32_t v = 0; v < 3; ++v) {
            SkinInfluence* record = deformer->AddVertexGroup(1);
            // Vertices 0, 1 and 2 use list places 0, 1 and 0, with weights 0.25, 0.5 and 0.75.
            // Floats hold these exactly, so the tests can compare them with EXPECT_EQ after a
            // round trip.
            record->bone = v % 2;
            record->weight = 0.25f * static_cast<float>(v + 1);
        }
        deformer->Bind(skeleton);
        holder->AddComponent(deformer, true);
    }
};

SkinDeformer* DeformerOf(Object* root) {
    // Gives null if the root is not a Node or no deformer is found. The search starts at the root
    // and reaches the deformer inside the holder node.
    Node* node = ObjectCast<Node>(root);
    return node ? ObjectCast<SkinDeformer>(node->FindComponent(SkinDeformer::StaticClass())) : nullptr;
}

class DeformerFiles : public ::testing::TestWithParam<bool> {
protected:
    Ref<Object> RoundTrip(Object* object) {
        // The parameter picks the format: true for Jug bytes, false for Cog text.
        return GetParam() ? ReadJug(JugBytes(object)) : ReadCog(CogText(object));
    }
    // As a fixture member it is built before the test body's Scene and destroyed after it, so the
    // names last through both writing and reading.
    BoneNamesScope names;
};

}  // namespace

TEST_P(DeformerFiles, TableAndBindingComeBack) {
    Scene scene;
    const std::string text = CogText(scene.root);
    EXPECT_NE(text.find("TotalInfluences"), std::string::npos);
    EXPECT_NE(text.find("VertexBindings"), std::string::npos);
    Ref<Object> read = RoundTrip(scene.root);
    SkinDeformer* back = DeformerOf(read);
    ASSERT_NE(back, nullptr);
    // The static_cast is sound here because DeformerOf has already found the root to be a Node.
    Skeleton* skeleton = ObjectCast<Skeleton>(static_cast<Node*>(read.Get())->FindComponent(Skeleton::StaticClass()));
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(back->GetSkeleton(), skeleton);
    ASSERT_EQ(back->BoundBones().Count(), 2);
    // The reversed list order must come back: place 0 is Knee, which is bone 1.
    EXPECT_EQ(back->BoundBones()[0], skeleton->GetBone(1));
    EXPECT_EQ(back->BoundBones()[1], skeleton->GetBone(0));
    for (int32_t v = 0; v < 3; ++v) {
        int32_t count = 0;
        SkinInfluence* record = back->Group(v, count);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(record->bone, v % 2);
        EXPECT_EQ(record->weight, 0.25f * static_cast<float>(v + 1));
        EXPECT_EQ(record->position.x, 0.0f);
    }
}

TEST_P(DeformerFiles, AnEmptyGroupKeepsItsPlace) {
    Scene scene;
    Ref<SkinDeformer> gappy = new SkinDeformer();
    gappy->BoneReferences().Append(0);
    // A group without influences still stands for vertex 0. Were it dropped on writing or reading,
    // vertex 1's influence would move to vertex 0.
    gappy->AddVertexGroup(0);
    SkinInfluence* record = gappy->AddVertexGroup(1);
    record->weight = 1.0f;
    // Scene has only a plain pointer to its deformer, so scene.deformer must not be used after
    // this. With it gone, the search finds gappy.
    scene.holder->RemoveComponent(scene.deformer);
    scene.holder->AddComponent(gappy, true);
    const std::string text = CogText(scene.root);
    Ref<Object> read = RoundTrip(scene.root);
    SkinDeformer* back = DeformerOf(read);
    ASSERT_NE(back, nullptr) << text;
    int32_t count = 0;
    back->Group(0, count);
    EXPECT_EQ(count, 0) << text;
    EXPECT_EQ(count, 0);
    back->Group(1, count);
    EXPECT_EQ(count, 1) << text;
}

INSTANTIATE_TEST_SUITE_P(CogAndJug, DeformerFiles, ::testing::Bool());

// BoneBindings lists influences by bone, as pairs of vertex and weight, and reading turns them
// round into groups by vertex. Bone 0 has vertices 0 and 1, and bone 1 has vertex 1, so vertex 0
// gets one influence and vertex 1 gets two, in bone order. The names in the list match the
// skeleton's in spite of their case.
TEST(DeformerFile, NamesInAnotherCaseAndBoneBindings) {
    BoneNamesScope names;
    const std::string text =
        "<Node><Components length=\"2\">"
        "<Skeleton id=\"1\"><Bones length=\"2\"><Bone><Name>Hip</Name></Bone><Bone><Name>Knee</Name></Bone></Bones>"
        "</Skeleton>"
        "<SkinDeformer><Skeleton ref=\"1\"/><Bones length=\"2\">hip,KNEE</Bones>"
        "<BoneBindings length=\"2\"><A length=\"2\">0,0.5,1,0.5</A><B length=\"1\">1,0.5</B></BoneBindings>"
        "</SkinDeformer></Components></Node>";
    Ref<Object> read = ReadCog(text);
    SkinDeformer* back = DeformerOf(read);
    ASSERT_NE(back, nullptr);
    Skeleton* skeleton = ObjectCast<Skeleton>(static_cast<Node*>(read.Get())->FindComponent(Skeleton::StaticClass()));
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(back->BoundBones().Count(), 2);
    EXPECT_EQ(back->BoundBones()[0], skeleton->GetBone(0));
    EXPECT_EQ(back->BoundBones()[1], skeleton->GetBone(1));
    EXPECT_EQ(back->VertexCount(), 2);
    int32_t count = 0;
    SkinInfluence* first = back->Group(0, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(first[0].bone, 0);
    SkinInfluence* second = back->Group(1, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(second[0].bone, 0);
    EXPECT_EQ(second[1].bone, 1);
}

// Neither the list length of -4 nor the total of 1 fits the three groups present. The group with
// length -2 comes out empty, so the records are 3 + 0 + 2 = 5.
TEST(DeformerFile, DamagedCountsNeverReachPastTheTable) {
    BoneNamesScope names;
    const std::string text =
        "<SkinDeformer><TotalInfluences>1</TotalInfluences>"
        "<VertexBindings length=\"-4\"><Vertex length=\"3\">0,1,0,1,0,1</Vertex><Vertex length=\"-2\">0,1</Vertex>"
        "<Vertex length=\"2\">0,1,0,1</Vertex></VertexBindings></SkinDeformer>";
    Ref<Object> read = ReadCog(text);
    SkinDeformer* back = ObjectCast<SkinDeformer>(read.Get());
    ASSERT_NE(back, nullptr);
    int32_t groups = 0;
    int32_t records = 0;
    back->CountTable(groups, records);
    EXPECT_EQ(groups, 3);
    EXPECT_EQ(records, 5);
}

// A Vertex without a length attribute has its count as plain content. The -2 is logged and leaves
// group 0 empty but in place, so the following groups keep their vertex numbers.
TEST(DeformerFile, APlainNegativeCountIsRefusedAndTheNextGroupRead) {
    BoneNamesScope names;
    const std::string text =
        "<SkinDeformer><TotalInfluences>2</TotalInfluences><VertexBindings length=\"3\">"
        "<Vertex>-2</Vertex><Vertex length=\"1\">1,0.5</Vertex><Vertex length=\"1\">0,0.25</Vertex>"
        "</VertexBindings></SkinDeformer>";
    LogCapture log;
    Ref<Object> read = ReadCog(text);
    SkinDeformer* back = ObjectCast<SkinDeformer>(read.Get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(log.Count("**ERR** SkinDeformer::Serialise Vertex count out of range: -2"), 1);
    int32_t groups = 0;
    int32_t records = 0;
    back->CountTable(groups, records);
    EXPECT_EQ(groups, 3);
    EXPECT_EQ(records, 2);
    // Starting from -1 shows that Group itself writes the 0.
    int32_t count = -1;
    back->Group(0, count);
    EXPECT_EQ(count, 0);
    const SkinInfluence* second = back->Group(1, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(second->bone, 1);
    EXPECT_EQ(second->weight, 0.5f);
}

TEST(DeformerFile, AgainstAPrototypeOnlyProperties) {
    BoneNamesScope names;
    Scene scene;
    std::ostringstream out;
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite);
    Ref<SkinDeformer> prototype = new SkinDeformer();
    // Given a prototype, Serialise leaves out the bone list and the vertex groups, although this
    // deformer has both.
    scene.deformer->Serialise(stream, prototype, nullptr);
    // The stream is detached from out before the text is examined.
    stream->SetOutput(nullptr, 0);
    EXPECT_EQ(out.str().find("Bones"), std::string::npos);
    EXPECT_EQ(out.str().find("Vertex"), std::string::npos);
}
