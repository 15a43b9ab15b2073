/*
 * Checks how a library collects objects, exposes them as a list property, copies itself and merges
 * with other objects. The tests hold objects through counted references, so each cycle a test
 * makes is undone by writing null over the element that closes it. Order matters throughout: most
 * checks compare the object at an index, not just the count.
 */
#include <gtest/gtest.h>
#include <vector>

#include "LogCapture.h"
#include "PersistTesting.h"
#include "persist/Library.h"
#include "scene/ListContainer.h"
#include "scene/Node.h"

namespace {

Ref<Counter> Named(const char* name) {
    Ref<Counter> counter = new Counter;
    counter->name = String::Wrap(name);
    return counter;
}

TEST(LibraryTest, AddFlattensNestedLibrariesAndKeepsOneEntryPerObject) {
    Ref<Library> library = new Library;
    Ref<Counter> a = Named("a");
    Ref<Counter> b = Named("b");
    Ref<Counter> c = Named("c");
    Ref<Library> inner = new Library;
    inner->Append(b);
    inner->Append(c);
    Ref<Library> outer = new Library;
    outer->Append(inner);
    outer->Append(a);

    // The outer library holds inner before a, yet a stays first because it was added on its own
    // earlier. Opening outer then gives b and c, and the repeated a is passed over, which leaves
    // a, b, c.
    library->Add(a);
    library->Add(outer);
    library->Add(a);
    ASSERT_EQ(library->Count(), 3);
    EXPECT_EQ(library->GetItem(0), a.Get());
    EXPECT_EQ(library->GetItem(1), b.Get());
    EXPECT_EQ(library->GetItem(2), c.Get());
    EXPECT_EQ(library->Find(String::Wrap("c")), c.Get());
    // Names are matched with regard to case.
    EXPECT_EQ(library->Find(String::Wrap("C")), nullptr);

    // Libraries that hold each other are opened once each.
    inner->Append(outer);
    Ref<Library> fresh = new Library;
    fresh->Add(outer);
    EXPECT_EQ(fresh->Count(), 3);
    // The cycle is broken again, or neither would ever go.
    Object* none = nullptr;
    // The inner library now holds b, c and outer, so the link back is element 2.
    inner->SetProperty(Property::ForObject(inner).Find(String::Wrap("Contents")).Child(2), &none);
    EXPECT_EQ(inner->Count(), 2);
}

TEST(LibraryTest, ContentsIsReadAndWrittenThroughTheClassHooks) {
    Ref<Library> library = new Library;
    for (const char* name : {"a", "b", "c"}) {
        library->Append(Named(name));
    }
    const Property contents = Property::ForObject(library).Find(String::Wrap("Contents"));
    ASSERT_FALSE(contents.IsEmpty());
    EXPECT_EQ(contents.Count(), 3);
    EXPECT_EQ(contents.Child(1).GetObject()->GetName(), String::Wrap("b"));
    // Reading past the end gives null, while writing there, further down, appends.
    EXPECT_EQ(contents.Child(5).GetObject(), nullptr);

    // A null element removes the item; the last one moves into its place.
    Object* none = nullptr;
    // From a, b, c the list becomes a, c: order is not kept on removal, so indexes taken earlier
    // may name another item.
    library->SetProperty(contents.Child(1), &none);
    ASSERT_EQ(library->Count(), 2);
    EXPECT_EQ(library->GetItem(1)->GetName(), String::Wrap("c"));

    // Past the end appends.
    Ref<Counter> d = Named("d");
    Object* given = d;
    // Index 9 leaves no gap; the item lands at index 2, the first free place.
    library->SetProperty(contents.Child(9), &given);
    ASSERT_EQ(library->Count(), 3);
    EXPECT_EQ(library->GetItem(2), d.Get());

    // A count of 0 empties the list; any other count changes nothing.
    const Property count(library, contents.info, -1);
    // The property made with index -1 stands for the list itself, so the value written to it is
    // read as a count and not as an object.
    const int32_t three = 3;
    library->SetProperty(count, &three);
    EXPECT_EQ(library->Count(), 3);
    const int32_t zero = 0;
    library->SetProperty(count, &zero);
    EXPECT_EQ(library->Count(), 0);
}

TEST(LibraryTest, ACopySharesTheContents) {
    Ref<Library> library = new Library;
    library->Append(Named("a"));
    Ref<Object> copy = library->Clone(CopyFlag::kReal);
    ASSERT_TRUE(copy && copy.Get() != library.Get());
    ASSERT_TRUE(copy->IsA(Library::StaticClass()));
    // The pointers are compared: the copy holds the very same Counter, not a clone of it.
    EXPECT_EQ(static_cast<Library*>(copy.Get())->GetItem(0), library->GetItem(0));
}

Ref<Node> NamedNode(const char* name) {
    Ref<Node> node = new Node;
    node->SetName(String::Wrap(name));
    return node;
}

TEST(LibraryMergeTest, ItemsMergeByClassAndName) {
    Ref<Counter> x = Named("x");
    // The first argument is merged into the second, and when either is null the other comes back
    // as it is.
    EXPECT_EQ(Library::Merge(nullptr, x, false).Get(), x.Get());
    EXPECT_EQ(Library::Merge(x, nullptr, false).Get(), x.Get());

    // Into a library: a new item is added, one of the same class and name
    // keeps its place.
    Ref<Library> target = new Library;
    target->Append(x);
    Ref<Library> source = new Library;
    Ref<Counter> a = Named("a");
    Ref<Counter> sameX = Named("x");
    source->Append(a);
    source->Append(sameX);
    LogCapture log;
    // The target starts with x alone. From the source, a has no match and is appended at index 1,
    // while sameX matches x and is not added, so the count is 2.
    EXPECT_EQ(Library::Merge(source, target, false).Get(), target.Get());
    ASSERT_EQ(target->Count(), 2);
    EXPECT_EQ(target->GetItem(1), a.Get());
    EXPECT_EQ(log.Count("--DBG-- Entering Merge with Library and Library"), 1);
    // The deeper indent marks the nested call that merges one item of the source into the target.
    EXPECT_EQ(log.Count("--DBG--   Entering Merge with a and Library"), 1);

    // Two objects that cannot merge are held together.
    Ref<Counter> b = Named("b");
    const Ref<Object> nested = Library::Merge(b, a, true);
    ASSERT_TRUE(nested && nested->IsA(Library::StaticClass()));
    // The object merged into comes first and the incoming one second, the reverse of the argument
    // order.
    EXPECT_EQ(static_cast<Library*>(nested.Get())->GetItem(0), a.Get());
    EXPECT_EQ(static_cast<Library*>(nested.Get())->GetItem(1), b.Get());
    Ref<Node> rock = NamedNode("Rock");
    const Ref<Object> top = Library::Merge(rock, b, false);
    ASSERT_TRUE(top && top->IsA(ListContainer::StaticClass()));
    EXPECT_EQ(top->GetName(), String::Wrap("Library"));
    EXPECT_EQ(rock->GetParent(), top.Get());
    // Takes rock out of the container before the references to both are released.
    static_cast<Container*>(top.Get())->RemoveAllKids();
}

TEST(LibraryMergeTest, NodesJoinAContainerByName) {
    Ref<ListContainer> world = new ListContainer;
    Ref<Node> rock = NamedNode("Rock");
    rock->MoveUnder(world);
    Ref<ListContainer> incoming = new ListContainer;
    Ref<Node> otherRock = NamedNode("Rock");
    Ref<Node> tree = NamedNode("Tree");
    Ref<Node> bush = NamedNode("Bush");
    otherRock->MoveUnder(incoming);
    tree->MoveUnder(incoming);
    // The kid after one that moves is merged too.
    bush->MoveUnder(incoming);
    LogCapture log;
    EXPECT_EQ(Library::Merge(incoming, world, false).Get(), world.Get());
    // The incoming Rock matches by name, so it is merged into the one here and stays under its old
    // parent. Tree and Bush have no match and change parent. Moving Tree shortens the list being
    // walked, so a plain step to the next index would pass over Bush.
    ASSERT_EQ(world->KidCount(), 3);
    EXPECT_EQ(world->KidAt(0), rock.Get());
    EXPECT_EQ(world->KidAt(1), tree.Get());
    EXPECT_EQ(world->KidAt(2), bush.Get());
    EXPECT_EQ(otherRock->GetParent(), incoming.Get());
    EXPECT_EQ(log.Count("Merging two Nodes Rock and Rock"), 1);
    world->RemoveAllKids();
    incoming->RemoveAllKids();
}

TEST(LibraryMergeTest, ALibraryHoldingItselfEnds) {
    Ref<Library> loop = new Library;
    loop->Append(loop);
    Ref<Counter> x = Named("x");
    LogCapture log;
    // Merging the library's items leads back to the library itself, so only a depth limit ends the
    // descent. It is reported once, and x still comes back as the result.
    EXPECT_EQ(Library::Merge(loop, x, false).Get(), x.Get());
    EXPECT_EQ(log.Count("**ERR** Library::Merge nested too deep"), 1);
    Object* none = nullptr;
    // Element 0 is the library's reference to itself; while it stands, the count cannot reach
    // zero.
    loop->SetProperty(Property::ForObject(loop).Find(String::Wrap("Contents")).Child(0), &none);
}

}  // namespace

TEST(LibraryTest, LibrariesNestedDeepFlattenInOrder) {
    // Each level holds the next library, then an item of its own.
    const int levels = 2000;
    Ref<Library> outer = new Library;
    Library* level = outer;
    std::vector<Object*> items;
    for (int i = 0; i < levels; ++i) {
        // Plain pointers are enough here, because each level holds what is appended to it and
        // outer holds the first level.
        Library* inner = new Library;
        level->Append(inner);
        items.push_back(new Counter);
        level->Append(items.back());
        level = inner;
    }
    Ref<Library> flat = new Library;
    flat->Add(outer);
    ASSERT_EQ(flat->Count(), levels);
    // Depth first: the deepest level's item comes first.
    EXPECT_EQ(flat->GetItem(0), items.back());
    // The flat list is the reverse of items: index 0 is the Counter from level 1999, and the last
    // index the one from level 0. The innermost library is empty and adds nothing.
    EXPECT_EQ(flat->GetItem(levels - 1), items.front());
}
