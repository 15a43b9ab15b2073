/*
 * Writes skeletons out, reads them back and copies them, then compares bones, names, links and
 * parts with the source. The round trips run once through the binary and once through the text
 * form, chosen by the test parameter. Other tests read hand-written texts with surplus, misplaced
 * or repeated bone groups, and check both the bones that remain and the exact errors logged. The
 * last ones cover what a copy points to and what is written when a skeleton is compared with a
 * library one.
 */
#include <gtest/gtest.h>

#include "SkeletonTesting.h"
#include <functional>
#include <sstream>

#include "../LogCapture.h"
#include "persist/ObjectGraph.h"
#include "persist/XMLObjectStream.h"
#include "object/ObjectStream.h"
#include "object/Property.h"

namespace {

// A part that names another bone and follows it into copies.
class BoneLink : public Component {
public:
    BoneLink() = default;
    // Takes over the pointer as it is, so a fresh copy still names the source's bone until Copy
    // redirects it.
    BoneLink(const BoneLink& other) : Component(other), target(other.target) {}
    static Class* StaticClass() {
        // The class record is built by the first call only and shared from then on.
        static Class record("BoneLink", sizeof(BoneLink), Component::StaticClass(), &Create, &CreateCopy);
        record.BeginRegistration();
        return &record;
    }
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create() { return new BoneLink(); }
    static Object* CreateCopy(const Object* source) { return new BoneLink(*static_cast<const BoneLink*>(source)); }
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override {
        // The base makes the copy, through CreateCopy when a new object is needed; kReal is added
        // whatever flags the caller passed.
        Object* made = Component::Copy(map, flags | CopyFlag::kReal, copy);
        BoneLink* link = static_cast<BoneLink*>(made);
        // Redirects only a new object whose target was copied too. A target outside the copied set
        // is kept, so such a link goes on naming the original bone; when Copy hands back this very
        // object, nothing is changed.
        if (link != this && target && map.Contains(target)) {
            link->target = static_cast<Bone*>(map.Find(target));
        }
        return made;
    }
    // A plain pointer that holds no count: the link does not keep its bone alive.
    Bone* target = nullptr;
};

// Three roots, each with two children, named r0.. and c00.., the second
// child of every root carrying a shape.
Ref<Skeleton> ThreeRoots() {
    // Each entry is the bone's parent index, -1 for a root, so the roots are bones 0, 3 and 6 and
    // every parent comes before its children.
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0, 0, -1, 3, 3, -1, 6, 6});
    const char* names[] = {"r0", "c00", "c01", "r1", "c10", "c11", "r2", "c20", "c21"};
    for (int32_t i = 0; i < 9; ++i) {
        Bone* bone = skeleton->GetBone(i);
        bone->SetName(String::Wrap(names[i]));
        // x equals the bone's index, which lets a test notice bones that changed places.
        bone->position = {static_cast<float>(i), 1.0f, 0.0f};
        // Already of unit length (0.36 + 0.64 = 1), so normalising would not alter it.
        bone->rotation = {0.0f, 0.0f, 0.6f, 0.8f};
    }
    for (int32_t i : {2, 5, 8}) {
        // Bones 2, 5 and 8 are the only ones with a component, a fact that both the round trip and
        // the library test depend on.
        skeleton->GetBone(i)->Node::AddComponent(new TestShape(0, 0.5f), true);
    }
    return skeleton;
}

// Each root's subtree in pre-order by name, roots in chain order.
std::string Tree(Skeleton* skeleton) {
    std::string out;
    // A std::function because the walk has to call itself. The nesting goes into brackets, so a
    // root with two children gives "r0(c00()c01())", and a child moved to another parent changes
    // the text.
    std::function<void(Bone*)> walk = [&](Bone* bone) {
        out += Text(bone->GetName()) + "(";
        for (Bone* child = bone->firstChild; child; child = child->nextSibling) {
            walk(child);
        }
        out += ")";
    };
    // Roots are chained through nextSibling just as children are.
    for (Bone* root = skeleton->FirstRoot(); root; root = root->nextSibling) {
        walk(root);
    }
    return out;
}

class SkeletonFiles : public ::testing::TestWithParam<bool> {
protected:
    Ref<Object> RoundTrip(Object* object) {
        // True takes the binary form, false the text form.
        return GetParam() ? ReadJug(JugBytes(object)) : ReadCog(CogText(object));
    }
    BoneNamesScope names;
};

}  // namespace

TEST_P(SkeletonFiles, TreeComesBackInPreOrder) {
    Ref<Skeleton> skeleton = ThreeRoots();
    Ref<Object> read = RoundTrip(skeleton);
    Skeleton* back = ObjectCast<Skeleton>(read.Get());
    ASSERT_NE(back, nullptr);
    // Stops the test here on a mismatch, as the loop below indexes nine bones.
    ASSERT_EQ(back->BoneCount(), 9);
    EXPECT_EQ(Tree(back), Tree(skeleton));
    for (int32_t i = 0; i < 9; ++i) {
        const Bone* bone = back->GetBone(i);
        EXPECT_EQ(Text(bone->GetName()), Text(skeleton->GetBone(i)->GetName()));
        EXPECT_EQ(bone->position.x, skeleton->GetBone(i)->position.x);
        // The rotation is compared with a tolerance, unlike the position, whose small whole
        // numbers must come back exactly.
        EXPECT_NEAR(bone->rotation.z, 0.6f, 1e-5f);
        EXPECT_EQ(bone->HasComponents(), i == 2 || i == 5 || i == 8);
        // Bones must name the skeleton that was read, not the one that was written.
        EXPECT_EQ(bone->skeleton, back);
    }
    EXPECT_EQ(back->GetBone(1)->GetParent(), back->GetBone(0));
    // Bone 3 is a root, and a root's parent is the skeleton itself.
    EXPECT_EQ(back->GetBone(3)->GetParent(), back);
    // The bounds cover every bone sphere, and a solid shape makes it solid.
    EXPECT_GE(back->radius, 0.5f);
}

TEST_P(SkeletonFiles, NoBonesWritesNoGroupAndNumbersComeBackAsNames) {
    Ref<Skeleton> empty = new Skeleton();
    EXPECT_EQ(CogText(empty).find("Bones"), std::string::npos);

    Ref<Skeleton> numbered = MakeSkeleton({-1});
    // A bone identified by a plain number instead of a name. It is written as the text 5 and read
    // back as a name, whose id is negative, so the number itself is not restored.
    numbered->GetBone(0)->id = 5;
    Ref<Object> read = RoundTrip(numbered);
    Skeleton* back = ObjectCast<Skeleton>(read.Get());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->BoneCount(), 1);
    EXPECT_LT(back->GetBone(0)->id, 0);
    EXPECT_EQ(Text(back->GetBone(0)->GetName()), "5");
}

// Bool() yields false and true, so each TEST_P above runs in both forms.
INSTANTIATE_TEST_SUITE_P(CogAndJug, SkeletonFiles, ::testing::Bool());

TEST(SkeletonFile, UnexpectedAndSurplusElementsAreSkipped) {
    BoneNamesScope names;
    // The announced two bones are used up by a and its child b. "extra" is then surplus inside a,
    // "late" is surplus at the top level, and Joint is no bone at all.
    const std::string text =
        "<Skeleton><Bones length=\"2\">"
        "<Bone><Name>a</Name><Bone><Name>b</Name></Bone><Bone><Name>extra</Name></Bone></Bone>"
        "<Joint><Name>j</Name></Joint>"
        "<Bone><Name>late</Name></Bone>"
        "</Bones></Skeleton>";
    LogCapture log;
    Ref<Object> read = ReadCog(text);
    Skeleton* back = ObjectCast<Skeleton>(read.Get());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->BoneCount(), 2);
    EXPECT_EQ(Tree(back), "a(b())");
    EXPECT_EQ(log.Count("**ERR** Skipping unexpected element in Skeleton::Bones structure: Joint"), 1);
    // One for "extra" and one for "late": being nested does not exempt a surplus bone.
    EXPECT_EQ(log.Count("**ERR** Skipping unexpected element in Skeleton::Bones structure: Bone"), 2);
}

TEST(SkeletonFile, ABoneCountOutOfRangeReadsNoBones) {
    // One count below the valid range and one above it. The skeleton must still be read, only
    // without bones, and the error logged once.
    for (const char* count : {"-1", "65537"}) {
        const std::string text = std::string("<Skeleton><Bones length=\"") + count +
                                 "\"><Bone/></Bones></Skeleton>";
        LogCapture log;
        Ref<Object> read = ReadCog(text);
        Skeleton* back = ObjectCast<Skeleton>(read.Get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->BoneCount(), 0);
        EXPECT_EQ(log.Count("**ERR** Skeleton::Read Bones count out of range"), 1);
    }
}

// A plain integer where the bones belong was passed by reading it: passing
// the element once more took the skeleton's next element with it.
TEST(SkeletonFile, APlainBoneCountIsRefusedAndTheNextElementRead) {
    // A positive number is refused like a negative one: what matters is that it is not a list.
    for (const char* count : {"-5", "3"}) {
        const std::string text =
            std::string("<Skeleton><Bones>") + count + "</Bones><Name>after</Name></Skeleton>";
        LogCapture log;
        Ref<Object> read = ReadCog(text);
        Skeleton* back = ObjectCast<Skeleton>(read.Get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->BoneCount(), 0);
        // Compares the whole log, so any further message, such as one about a skipped element,
        // would fail the test as well.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string("**ERR** Skeleton::Read Bones a single integer ") +
                                                        count + " where a list belongs"});
        EXPECT_EQ(Text(back->GetName()), "after") << count;
    }
}

// The reader's object table counts the bones a file names: a later group
// that would destroy or move them leaves them where they are.
TEST(SkeletonFile, ALaterBonesGroupLeavesNamedBonesInPlace) {
    // A count of 0 would destroy the bone and 200 would need room for more, which would move it.
    // Its id in the file puts it into the reader's table, so both are refused and the first
    // group's single bone stays.
    for (const char* count : {"0", "200"}) {
        BoneNamesScope names;
        const std::string text = std::string("<Skeleton><Bones length=\"1\"><Bone id=\"1\"><Name>a</Name></Bone>") +
                                 "</Bones><Bones length=\"" + count + "\"><Bone/></Bones></Skeleton>";
        LogCapture log;
        Ref<Object> read = ReadCog(text);
        Skeleton* back = ObjectCast<Skeleton>(read.Get());
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->BoneCount(), 1) << count;
        EXPECT_EQ(Tree(back), "a()");
        EXPECT_EQ(log.Count("**ERR** Skeleton::SetBoneCount refused: bone 0 is held elsewhere"), 1) << count;
    }
}

// A bone's part points to the bone without counting it (a kid's parent, a
// constraint's bone): a later group leaves bones with parts where they are
// too, and the read's objects let go of each other cleanly.
TEST(SkeletonFile, ALaterBonesGroupLeavesBonesWithPartsInPlace) {
    for (const char* count : {"0", "200"}) {
        // Made anew in each round, so names from the first count do not carry over to the second.
        BoneNamesScope names;
        const std::string text =
            std::string("<Skeleton><Bones length=\"1\"><Bone><Components><Node/></Components></Bone>") +
            "</Bones><Bones length=\"" + count + "\"><Bone/></Bones></Skeleton>";
        LogCapture log;
        // The stream is opened here instead of through ReadCog, because its objects are collected
        // from it at the end.
        Ref<XMLObjectStream> stream = new XMLObjectStream();
        ASSERT_TRUE(stream->OpenBuffer(BufferOf(text), ObjectStream::kRead));
        Array<Ref<Object>> objects;
        // The bone has no id this time, so the refusal must come from its part, as the logged
        // reason shows.
        objects.Append(stream->ReadObject(Property::Empty()));
        Skeleton* back = ObjectCast<Skeleton>(objects[0].Get());
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->BoneCount(), 1) << count;
        Bone* bone = back->GetBone(0);
        const Node* kid = ObjectCast<Node>(bone->GetComponent(Node::StaticClass()));
        ASSERT_NE(kid, nullptr) << count;
        // The kid's pointer back to its bone would dangle if the bone had been moved or destroyed.
        EXPECT_EQ(kid->GetParent(), bone) << count;
        EXPECT_EQ(log.Count("**ERR** Skeleton::SetBoneCount refused: bone 0 has parts"), 1) << count;
        // Gathers the objects of the read so that they are dropped together, while kid and bone
        // still refer to each other.
        stream->GetObjects(objects);
        DropObjects(objects);
    }
}

TEST(SkeletonCopy, BonesPointOnlyIntoTheCopy) {
    BoneNamesScope names;
    Ref<Skeleton> skeleton = ThreeRoots();
    BoneLink* link = new BoneLink();
    // The link sits on bone 4 and names bone 7, which comes later in the order, so it can be
    // redirected only once the later bone is known to the copy map.
    link->target = skeleton->GetBone(7);
    skeleton->GetBone(4)->Node::AddComponent(link, true);
    Ref<Object> made = skeleton->Clone(CopyFlag::kReal);
    Skeleton* copy = ObjectCast<Skeleton>(made.Get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->BoneCount(), 9);
    EXPECT_EQ(Tree(copy), Tree(skeleton));
    Bone* first = copy->GetBone(0);
    // The bones lie in one contiguous array, so whether a pointer leads into the copy can be
    // decided by comparing it with this range.
    Bone* end = first + 9;
    for (int32_t i = 0; i < 9; ++i) {
        Bone* bone = copy->GetBone(i);
        EXPECT_EQ(bone->skeleton, copy);
        // A root's parent is the copy itself, any other bone's parent lies within the array.
        EXPECT_TRUE(bone->GetParent() == copy || (bone->GetParent() >= first && bone->GetParent() < end));
        // Null is allowed, for a bone without children and for the last one in a chain.
        for (Bone* l : {bone->firstChild, bone->nextSibling}) {
            EXPECT_TRUE(!l || (l >= first && l < end));
        }
        EXPECT_EQ(bone->position.x, skeleton->GetBone(i)->position.x);
    }
    BoneLink* copied = ObjectCast<BoneLink>(copy->GetBone(4)->GetComponent(BoneLink::StaticClass()));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, link);
    // Shows that BoneLink::Copy found bone 7 in the map and replaced the pointer its copy
    // constructor had taken over.
    EXPECT_EQ(copied->target, copy->GetBone(7));
}

TEST(SkeletonFile, AgainstALibrarySkeletonOnlyBonesWithComponents) {
    BoneNamesScope names;
    Ref<Skeleton> library = ThreeRoots();
    Ref<Skeleton> copy = ObjectCast<Skeleton>(library->Clone(CopyFlag::kReal));
    ASSERT_NE(copy.Get(), nullptr);
    std::ostringstream out;
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite);
    // With the library skeleton given for comparison, bones are written singly by index instead of
    // as a whole group, which is why no length may appear.
    copy->Serialise(stream, library, nullptr);
    stream->SetOutput(nullptr, 0);
    const std::string text = out.str();
    EXPECT_NE(text.find("Bones[2]"), std::string::npos);
    EXPECT_NE(text.find("Bones[5]"), std::string::npos);
    // Bone 0 has no component and equals the library's, so it is left out.
    EXPECT_EQ(text.find("Bones[0]"), std::string::npos);
    EXPECT_EQ(text.find("length="), std::string::npos);
}

TEST(SkeletonFile, AnIndexedBoneElementReadsIntoThatBone) {
    BoneNamesScope names;
    // Indices follow pre-order, so b, nested in a, is bone 1. The indexed element has to come
    // after the group that creates the bones.
    const std::string text =
        "<Skeleton><Bones length=\"2\"><Bone><Name>a</Name><Bone><Name>b</Name></Bone></Bone></Bones>"
        "<Bones[1].Position>0,3,0</Bones[1].Position></Skeleton>";
    Ref<Object> read = ReadCog(text);
    Skeleton* back = ObjectCast<Skeleton>(read.Get());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->BoneCount(), 2);
    EXPECT_EQ(back->GetBone(1)->position.y, 3.0f);
    // The neighbouring bone must be left alone, and b must keep the name it was given by the
    // group.
    EXPECT_EQ(back->GetBone(0)->position.y, 0.0f);
    EXPECT_EQ(Text(back->GetBone(1)->GetName()), "b");
}
