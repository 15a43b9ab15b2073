/*
 * Checks skinning on small meshes and skeletons whose results can be worked out by hand. A typical
 * case fills the influence table with one group per vertex, sets the bone references, binds a
 * skeleton and adds the deformer to a mesh. To see it deform, the case then moves a bone, poses
 * the skeleton again, calls ModifyMesh and reads the vertices back. Other cases look at the table
 * and the binding themselves: scaling, pruning, conversion from bone groups, duplicated vertices,
 * copying and the loss of the skeleton.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "../geometry/MeshTesting.h"
#include "SkeletonTesting.h"
#include "scene/Message.h"
#include "skeleton/SkinDeformer.h"

namespace {

constexpr uint32_t kFormat = Format::kPosition | Format::kNormal;

// Gives every vertex the normal (0, 0, 1). A turn about Z leaves that normal alone, so a change in
// its length can only come from the weights.
Ref<Mesh> MakeMesh(const std::vector<Vector>& positions) {
    Ref<Mesh> mesh = new SingleIndexMesh();
    FillMesh(*mesh, kFormat, positions, {});
    for (size_t i = 0; i < positions.size(); ++i) {
        SetVertexElement(*mesh, Format::kNormalElement, static_cast<int32_t>(i), {0.0f, 0.0f, 1.0f});
    }
    return mesh;
}

// One influence per listed (bone, weight), one group per vertex.
void AddGroups(SkinDeformer& deformer, const std::vector<std::vector<std::pair<int32_t, float>>>& groups) {
    for (const auto& group : groups) {
        // An empty group still gets its call, so that group k stays the group of vertex k. Only
        // bone and weight are written here, and the records are filled before the next group is
        // added.
        SkinInfluence* records = deformer.AddVertexGroup(static_cast<int32_t>(group.size()));
        for (size_t i = 0; i < group.size(); ++i) {
            records[i].bone = group[i].first;
            records[i].weight = group[i].second;
        }
    }
}

void SetReferences(SkinDeformer& deformer, const std::vector<int32_t>& references) {
    Array<int32_t>& refs = deformer.BoneReferences();
    // The size passed is in bytes while the subscript below counts elements: two references give
    // Resize(8) and fill slots 0 and 1.
    refs.Resize(static_cast<int32_t>(references.size() * sizeof(int32_t)));
    for (size_t i = 0; i < references.size(); ++i) {
        refs[static_cast<int32_t>(i)] = references[i];
    }
}

// Copies the weights of group k out of the table, so that a test can compare them as a plain
// vector; an empty group gives an empty vector.
std::vector<float> Weights(SkinDeformer& deformer, int32_t k) {
    int32_t count = 0;
    SkinInfluence* records = deformer.Group(k, count);
    std::vector<float> out;
    for (int32_t i = 0; i < count; ++i) {
        out.push_back(records[i].weight);
    }
    return out;
}

// Two root bones, bone 0 and bone 1 at x = 2, bound to a mesh of three vertices. The setup ends
// with the skeleton in its bind pose, so a test that moves a bone has to call PoseRoots again
// before ModifyMesh.
class Skinned : public ::testing::Test {
protected:
    void SetUp() override {
        skeleton = MakeSkeleton({-1, -1});
        // Both bones have the parent -1, so the second is chained to the first by hand before the
        // roots are posed.
        skeleton->GetBone(0)->nextSibling = skeleton->GetBone(1);
        skeleton->GetBone(1)->position = {2.0f, 0.0f, 0.0f};
        skeleton->PoseRoots();
        mesh = MakeMesh({{1.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 0.0f}, {5.0f, 5.0f, 5.0f}});
        deformer = new SkinDeformer();
        SetReferences(*deformer, {0, 1});
        // Vertex 0 follows bone 0 alone, vertex 1 follows both bones by halves, and vertex 2 has
        // no group at all.
        AddGroups(*deformer, {{{0, 1.0f}}, {{0, 0.5f}, {1, 0.5f}}});
        ASSERT_TRUE(deformer->Bind(skeleton));
        mesh->AddComponent(deformer, true);
    }
    // Declared first, so it is destroyed after the skeleton, the mesh and the deformer.
    BoneNamesScope names;
    Ref<Skeleton> skeleton;
    Ref<Mesh> mesh;
    Ref<SkinDeformer> deformer;
};

}  // namespace

TEST_F(Skinned, UnmovedBonesLeaveVerticesWhereTheyWere) {
    deformer->ModifyMesh(mesh);
    const Vector v = VertexElement(*mesh, Format::kPositionElement, 0);
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.y, 1.0f, 1e-5f);
    const Vector n = VertexElement(*mesh, Format::kNormalElement, 0);
    EXPECT_NEAR(n.z, 1.0f, 1e-5f);
}

TEST_F(Skinned, HalfWeightsLieMidwayWithSummedNormals) {
    skeleton->GetBone(1)->position = {2.0f, 4.0f, 0.0f};
    skeleton->GetBone(1)->rotation = QuarterTurnZ();
    skeleton->PoseRoots();
    deformer->ModifyMesh(mesh);
    // Bone 0 alone keeps (3, 1, 0); bone 1 alone turns the bind offset
    // (1, 1, 0) a quarter and moves it to (2, 4, 0).
    Vector alone = ZeroVector;
    // The bone's own transform gives the expected point, so the test need not know which way the
    // quarter turns. Counter-clockwise, for instance, (1, 1, 0) becomes (-1, 1, 0) and lands on
    // (1, 5, 0), and midway to (3, 1, 0) lies (2, 3, 0).
    skeleton->GetBone(1)->local.Transform({1.0f, 1.0f, 0.0f}, alone);
    const Vector v = VertexElement(*mesh, Format::kPositionElement, 1);
    EXPECT_NEAR(v.x, (3.0f + alone.x) * 0.5f, 1e-5f);
    EXPECT_NEAR(v.y, (1.0f + alone.y) * 0.5f, 1e-5f);
    const Vector n = VertexElement(*mesh, Format::kNormalElement, 1);
    // Each bone adds half of (0, 0, 1), so z is 1 only when both shares are summed.
    EXPECT_NEAR(n.z, 1.0f, 1e-5f);
    // The vertex without a group keeps its place.
    EXPECT_EQ(VertexElement(*mesh, Format::kPositionElement, 2).z, 5.0f);
}

TEST_F(Skinned, ResizeTruncatesItsFactor) {
    int32_t count = 0;
    const float bind = deformer->Group(1, count)[1].position.x;
    // Bone 1 stands at x = 2 and vertex 1 at x = 3. Were the offset zero from the start, the zero
    // expected at the end would prove nothing.
    ASSERT_NE(bind, 0.0f);
    for (const float factor : {2.0f, 1.5f, 0.5f}) {
        UberMessage message(MessageIds::kResize, nullptr, nullptr);
        message.SetReal(0, factor);
        EXPECT_EQ(deformer->Receive(&message), 0);
    }
    EXPECT_EQ(deformer->Group(1, count)[1].position.x, 0.0f);
    // The normal (0, 0, 1) is stored multiplied by its weight of 0.5, and resizing leaves it as it
    // was.
    EXPECT_EQ(deformer->Group(1, count)[0].normal.z, 0.5f);
}

TEST(SkinDeformer, EmptyGroupsLeaveTheirVertex) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1});
    skeleton->GetBone(0)->position = {1.0f, 0.0f, 0.0f};
    Ref<Mesh> mesh = MakeMesh({{1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}});
    Ref<SkinDeformer> deformer = new SkinDeformer();
    SetReferences(*deformer, {0});
    // The empty group holds the place of vertex 0. If it were skipped, the next group would move
    // vertex 0 instead of vertex 1.
    AddGroups(*deformer, {{}, {{0, 1.0f}}});
    deformer->Bind(skeleton);
    mesh->AddComponent(deformer, true);
    skeleton->GetBone(0)->position = {1.0f, 3.0f, 0.0f};
    skeleton->PoseRoots();
    deformer->ModifyMesh(mesh);
    EXPECT_EQ(VertexElement(*mesh, Format::kPositionElement, 0).y, 0.0f);
    EXPECT_NEAR(VertexElement(*mesh, Format::kPositionElement, 1).y, 3.0f, 1e-5f);
}

// A last group that counts more records than the table holds (a damaged
// table) is passed over; the groups before it deform their vertices.
TEST(SkinDeformer, ALastGroupCountingPastTheTableIsIgnored) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1});
    Ref<Mesh> mesh = MakeMesh({{1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}});
    Ref<SkinDeformer> deformer = new SkinDeformer();
    SetReferences(*deformer, {0});
    AddGroups(*deformer, {{{0, 1.0f}}, {{0, 1.0f}}, {{0, 1.0f}}});
    ASSERT_TRUE(deformer->Bind(skeleton));
    mesh->AddComponent(deformer, true);
    // The last group's count, one record from the table's end, made 2.
    Array<uint8_t>& table = const_cast<Array<uint8_t>&>(deformer->Table());
    const int32_t groupBytes = 4 + static_cast<int32_t>(sizeof(SkinInfluence));
    // Each group is a 4-byte count followed by its records. Checking the length first makes sure
    // that the raw write below really lands on the third count.
    ASSERT_EQ(table.Length(), 3 * groupBytes);
    const int32_t two = 2;
    std::memcpy(table.Data() + 2 * groupBytes, &two, sizeof(two));
    skeleton->GetBone(0)->position = {0.0f, 3.0f, 0.0f};
    skeleton->PoseRoots();
    deformer->ModifyMesh(mesh);
    EXPECT_NEAR(VertexElement(*mesh, Format::kPositionElement, 0).y, 3.0f, 1e-5f);
    EXPECT_NEAR(VertexElement(*mesh, Format::kPositionElement, 1).y, 3.0f, 1e-5f);
    const Vector last = VertexElement(*mesh, Format::kPositionElement, 2);
    // Compared exactly, because a vertex whose group is passed over keeps its stored values
    // without any arithmetic.
    EXPECT_EQ(last.x, 3.0f);
    EXPECT_EQ(last.y, 0.0f);
}

TEST(SkinDeformer, BindingByIndexAndByName) {
    BoneNamesScope names;
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0, 0});
    skeleton->GetBone(0)->SetName(String::Wrap("Arm"));
    skeleton->GetBone(2)->SetName(String::Wrap("arm"));
    Ref<SkinDeformer> deformer = new SkinDeformer();
    // A reference may hold a name's id instead of a bone index. "ARM" matches both "Arm" and
    // "arm", as case does not count, and the later bone, number 2, is the one bound.
    SetReferences(*deformer, {BoneNameId(String::Wrap("ARM"))});
    EXPECT_TRUE(deformer->Bind(skeleton));
    EXPECT_EQ(deformer->BoundBones()[0], skeleton->GetBone(2));
    // Three bones have the indices 0 to 2, so 3 names none. The failed Bind also lets go of the
    // skeleton that the earlier call had bound.
    SetReferences(*deformer, {3});
    EXPECT_FALSE(deformer->Bind(skeleton));
    EXPECT_EQ(deformer->GetSkeleton(), nullptr);
}

TEST(SkinDeformer, PruningDropsTheLightestAndRenormalises) {
    Ref<SkinDeformer> deformer = new SkinDeformer();
    AddGroups(*deformer, {{{0, 0.5f}, {1, 0.3f}, {2, 0.2f}}, {}, {{0, 0.6f}, {1, 0.6f}}});
    // At most two records stay in a group. The first loses 0.2, and the remaining 0.5 and 0.3 are
    // divided by their sum of 0.8 to give 0.625 and 0.375. The third group loses nothing, so its
    // weights keep their sum of 1.2.
    deformer->PruneInfluences(2, 0.0f);
    EXPECT_EQ(Weights(*deformer, 0).size(), 2u);
    EXPECT_NEAR(Weights(*deformer, 0)[0], 0.625f, 1e-6f);
    EXPECT_NEAR(Weights(*deformer, 0)[1], 0.375f, 1e-6f);
    EXPECT_TRUE(Weights(*deformer, 1).empty());
    EXPECT_EQ(Weights(*deformer, 2), (std::vector<float>{0.6f, 0.6f}));

    Ref<SkinDeformer> loose = new SkinDeformer();
    AddGroups(*loose, {{{0, 0.6f}, {1, 0.6f}}});
    // A limit of 0 means no limit: both records stay, with their weights unscaled.
    loose->PruneInfluences(0, 0.0f);
    EXPECT_EQ(Weights(*loose, 0), (std::vector<float>{0.6f, 0.6f}));
}

TEST(SkinDeformer, ByBoneGroupsBecomeVertexGroups) {
    Ref<SkinDeformer> deformer = new SkinDeformer();
    deformer->ReserveInfluences(InfluenceLayout::kByBone, 2, 2);
    // In the by-bone layout the order of the groups gives the bone, and the record's bone field
    // holds a vertex number. These two groups therefore tie vertex 2 to bone 0 by 0.25 and to bone
    // 1 by 0.75.
    deformer->AddBoneGroup(1, 0)[0] = {2, 0.25f, ZeroVector, ZeroVector};
    deformer->AddBoneGroup(1, 0)[0] = {2, 0.75f, ZeroVector, ZeroVector};
    // The argument names the layout the table is in, not the one wanted. The highest vertex listed
    // is 2, which makes three vertex groups, the first two of them empty.
    deformer->ConvertLayout(InfluenceLayout::kByBone);
    EXPECT_EQ(deformer->VertexCount(), 3);
    EXPECT_TRUE(Weights(*deformer, 0).empty());
    EXPECT_TRUE(Weights(*deformer, 1).empty());
    int32_t count = 0;
    SkinInfluence* records = deformer->Group(2, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(records[0].bone, 0);
    EXPECT_EQ(records[1].bone, 1);
    EXPECT_EQ(records[1].weight, 0.75f);
}

TEST(SkinDeformer, RemappedDuplicatesGetCopiedGroups) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, -1});
    skeleton->GetBone(0)->nextSibling = skeleton->GetBone(1);
    Ref<Mesh> mesh = MakeMesh({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    Array<int32_t> sources;
    for (int32_t s : {0, 1, 1, 2}) {
        sources.Append(s);
    }
    // Three vertices are originals and the other four copy the sources 0, 1, 1 and 2, so vertices
    // 4 and 5 repeat vertex 1 and vertex 6 repeats vertex 2.
    mesh->SetRemapper(DataRemapper::Init(Format::kPosition, 3, sources));
    Ref<SkinDeformer> deformer = new SkinDeformer();
    SetReferences(*deformer, {0, 1});
    deformer->ReserveInfluences(InfluenceLayout::kByVertex, 3, 3);
    AddGroups(*deformer, {{{0, 1.0f}}, {{1, 1.0f}}, {{0, 1.0f}}});
    deformer->Bind(skeleton);
    // Only here does the deformer meet the mesh, and its three groups grow to seven to match the
    // vertices. VertexCount still gives the three originals.
    mesh->AddComponent(deformer, true);
    int32_t groups = 0;
    int32_t records = 0;
    deformer->CountTable(groups, records);
    EXPECT_EQ(groups, 7);
    int32_t count = 0;
    EXPECT_EQ(deformer->Group(4, count)[0].bone, 1);
    EXPECT_EQ(deformer->Group(6, count)[0].bone, 0);
    EXPECT_EQ(deformer->VertexCount(), 3);
}

TEST(SkinDeformer, ACopyBindsToTheSkeletonsCopy) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1});
    Ref<SkinDeformer> deformer = new SkinDeformer();
    SetReferences(*deformer, {0});
    deformer->Bind(skeleton);
    // Both copies go through one map, the skeleton first, which lets the deformer's copy find the
    // new skeleton in place of the old one.
    CopyMap map;
    Ref<Object> skeletonCopy = skeleton->Copy(map, CopyFlag::kReal, nullptr);
    Ref<Object> copy = deformer->Copy(map, CopyFlag::kReal, nullptr);
    SkinDeformer* made = ObjectCast<SkinDeformer>(copy.Get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetSkeleton(), skeletonCopy.Get());
    EXPECT_EQ(made->BoundBones()[0], static_cast<Skeleton*>(skeletonCopy.Get())->GetBone(0));
    // The influence table is shared between the two deformers, not duplicated.
    EXPECT_EQ(made->Table().GetBuffer(), deformer->Table().GetBuffer());
}

TEST(SkinDeformer, ADeadSkeletonLeavesNothingBound) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1});
    Ref<Mesh> mesh = MakeMesh({{1.0f, 0.0f, 0.0f}});
    Ref<SkinDeformer> deformer = new SkinDeformer();
    SetReferences(*deformer, {0});
    AddGroups(*deformer, {{{0, 1.0f}}});
    deformer->Bind(skeleton);
    mesh->AddComponent(deformer, true);
    // This drops the test's reference. The deformer must not keep the skeleton alive, so
    // GetSkeleton gives null from here on, and ModifyMesh clears the bound bones and leaves the
    // vertex in place.
    skeleton = nullptr;
    EXPECT_EQ(deformer->GetSkeleton(), nullptr);
    deformer->ModifyMesh(mesh);
    EXPECT_TRUE(deformer->BoundBones().IsEmpty());
    EXPECT_EQ(VertexElement(*mesh, Format::kPositionElement, 0).x, 1.0f);
}
