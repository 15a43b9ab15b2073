// Writing and reading container kids, and which class "Container" makes.
#include <gtest/gtest.h>

#include <algorithm>

#include "../object/RecordingStream.h"
#include "SceneTesting.h"
#include "scene/ListContainer.h"
#include "scene/OctreeContainer.h"
#include "scene/VoxelContainer.h"

namespace {

// Offers a list element of several objects.
class ListStream : public RecordingStream {
public:
    ListStream() : RecordingStream(ObjectStream::kRead) {}
    using RecordingStream::Read;
    void Read(Array<Ref<Object>>& objects) override {
        for (const Ref<Object>& object : list) {
            objects.Append(object);
        }
    }
    std::vector<Ref<Object>> list;
};

// A base whose kid list is given: a node has one parent, so a prototype
// cannot hold the written container's own kids.
class GivenKids : public ListContainer {
public:
    Array<Ref<Node>> GetKids() override { return listed; }
    Array<Ref<Node>> listed;
};

// Counts the changes the container announces about itself.
class Announcing : public ListContainer {
public:
    bool ComponentChanged(Component* component, int32_t reason) override {
        if (component == this) {
            reasons.push_back(reason);
        }
        return ListContainer::ComponentChanged(component, reason);
    }
    std::vector<int32_t> reasons;
};

std::vector<std::string> Written(Object* object, Object* base) {
    Ref<RecordingStream> stream = new RecordingStream(ObjectStream::kWrite);
    object->Serialise(stream, base, nullptr);
    return stream->Lines();
}

// The entries about kids: top-level kid entries, and with nested their
// contents too.
std::vector<std::string> KidLines(Object* object, Object* base, bool nested = false) {
    std::vector<std::string> kids;
    for (const std::string& line : Written(object, base)) {
        if (line.rfind("Kid", 0) == 0 && (nested || line.find('.') == std::string::npos)) {
            kids.push_back(line);
        }
    }
    return kids;
}

}  // namespace

TEST(ContainerWrite, KidsDifferingFromTheBaseAreWrittenByIndexAgainstTheBasesKid) {
    Ref<ListContainer> container = new ListContainer();
    Ref<Node> a = MakeNode("A", container);
    MakeNode("Same", container);
    MakeNode("Same", container);
    Ref<GivenKids> base = new GivenKids();
    base->listed.Append(a);
    base->listed.Append(Ref<Node>(MakeNode("Same")));
    // Kid 1 is written against the base's kid 1 (its name equals it, so it
    // is not written); kid 2 has no base kid and writes its name.
    EXPECT_EQ(KidLines(container, base, true),
              (std::vector<std::string>{"Kid[1]=<Node>", "Kid[2]=<Node>", "Kid[2].Name=Same"}));
}

TEST(ContainerWrite, KidsAreWrittenAsOneListOtherwise) {
    Ref<ListContainer> container = new ListContainer();
    MakeNode("A", container);
    MakeNode("B", container);
    const std::vector<std::string> list = {"Kids[0]=<Node>", "Kids[1]=<Node>"};
    // No base, a base without kids, a base with more kids.
    EXPECT_EQ(KidLines(container, nullptr), list);
    Ref<ListContainer> bare = new ListContainer();
    EXPECT_EQ(KidLines(container, bare), list);
    Ref<GivenKids> bigger = new GivenKids();
    for (int i = 0; i < 3; ++i) {
        bigger->listed.Append(Ref<Node>(new Node()));
    }
    EXPECT_EQ(KidLines(container, bigger), list);

    // Without kids nothing is written about kids, whatever the base holds.
    Ref<ListContainer> empty = new ListContainer();
    EXPECT_TRUE(KidLines(empty, bigger).empty());
    EXPECT_TRUE(KidLines(empty, nullptr).empty());
}

TEST(ContainerWrite, ReadingKidsPutsThemUnderInFileOrderAndAnnouncesOnce) {
    Ref<Announcing> container = new Announcing();
    Ref<ListStream> stream = new ListStream();
    Ref<Node> first = MakeNode("First");
    Ref<Node> second = MakeNode("Second");
    stream->list = {Ref<Object>(first.Get()), Ref<Object>(), Ref<Object>(second.Get())};
    stream->Offer("Kids", {});
    container->Serialise(stream, nullptr, nullptr);
    ASSERT_EQ(container->KidCount(), 2);
    EXPECT_EQ(container->KidAt(0), first.Get());
    EXPECT_EQ(container->KidAt(1), second.Get());
    EXPECT_EQ(first->GetParent(), container.Get());
    EXPECT_EQ(std::count(container->reasons.begin(), container->reasons.end(), ChangeReason::kBodyMoved), 1);
}

TEST(ContainerWrite, ContainerByNameIsAListContainer) {
    Ref<Object> made = Class::CreateByName(String::Wrap("Container"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsA(ListContainer::StaticClass()));
    EXPECT_EQ(made->GetClass(), ListContainer::StaticClass());
    EXPECT_FALSE(Container::StaticClass()->CanCreate());

    // The voxel and octree containers share the name and the parent record
    // Container, not ListContainer.
    for (Class* record : {VoxelContainer::StaticClass(), OctreeContainer::StaticClass()}) {
        EXPECT_TRUE(record->name.EqualsText("Container"));
        EXPECT_TRUE(record->IsA(Container::StaticClass()));
        EXPECT_TRUE(record->IsA(Node::StaticClass()));
        EXPECT_FALSE(record->IsA(ListContainer::StaticClass()));
    }
}

TEST(ContainerWrite, VoxelAndOctreeContainersReadBackAsListContainers) {
    Ref<ListContainer> root = new ListContainer();
    Ref<VoxelContainer> voxels = new VoxelContainer();
    root->AddKid(voxels, ParentMode::kKeepLocal, nullptr, true);
    Ref<OctreeContainer> octree = new OctreeContainer();
    root->AddKid(octree, ParentMode::kKeepLocal, nullptr, true);
    // Written under the class name they carry; reading makes what that name
    // creates.
    EXPECT_EQ(KidLines(root, nullptr), (std::vector<std::string>{"Kids[0]=<Container>", "Kids[1]=<Container>"}));
    Ref<Object> read = Class::CreateByName(voxels->GetClass()->name);
    EXPECT_EQ(read->GetClass(), ListContainer::StaticClass());
}

TEST(ContainerWrite, CopyFunctionsMakeEmptyContainers) {
    Ref<VoxelContainer> voxels = new VoxelContainer();
    voxels->radiusLimit = 3.0f;
    MakeNode("Kid", voxels);
    Ref<Object> voxelCopy = VoxelContainer::StaticClass()->GetCopy()(voxels);
    EXPECT_EQ(static_cast<VoxelContainer*>(voxelCopy.Get())->radiusLimit, 3.0f);
    EXPECT_EQ(static_cast<VoxelContainer*>(voxelCopy.Get())->KidCount(), 0);

    Ref<OctreeContainer> octree = new OctreeContainer();
    MakeNode("Kid", octree);
    Ref<Object> octreeCopy = OctreeContainer::StaticClass()->GetCopy()(octree);
    OctreeContainer* copied = static_cast<OctreeContainer*>(octreeCopy.Get());
    EXPECT_EQ(copied->KidCount(), 0);
    EXPECT_EQ(copied->octree.count, 0);
    EXPECT_EQ(copied->octree.maxItems, 32);

    // Copy brings the kids, each a copy put under the container's copy.
    CopyMap map;
    Ref<Object> deep = octree->Copy(map, CopyFlag::kReal, nullptr);
    ListContainer* deepCopy = static_cast<ListContainer*>(deep.Get());
    ASSERT_EQ(deepCopy->KidCount(), 1);
    EXPECT_NE(deepCopy->KidAt(0), octree->KidAt(0));
    EXPECT_EQ(deepCopy->KidAt(0)->GetParent(), deepCopy);
    EXPECT_TRUE(deepCopy->KidAt(0)->GetName().EqualsText("Kid"));
}
