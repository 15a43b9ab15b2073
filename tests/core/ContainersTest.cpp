/*
 * Checks the small containers: a linked list with pooled nodes, a map that can hold counted
 * references, a buffer that loads files, and an index from pointers to integers. The list tests
 * use small integers cast to pointers as items, so order can be compared without real objects. The
 * file tests write their input to a scratch folder first and then load it.
 */
#include "core/FileBuffer.h"
#include "core/LinkedList.h"
#include "core/Map.h"
#include "core/Ref.h"
#include "core/PointerIndex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScratchFolder.h"

namespace {

// Walks from the head through next and turns the items back into integers, so a whole list can be
// compared at once.
std::vector<intptr_t> Items(const LinkedList& list) {
    std::vector<intptr_t> items;
    for (LinkedList::Node* n = list.Head(); n; n = n->next) {
        items.push_back(reinterpret_cast<intptr_t>(n->item));
    }
    return items;
}

// The result is only a marker and points at nothing. A list of such items may be cleared but must
// not go through DeleteAll, which frees its items.
void* Item(intptr_t i) {
    return reinterpret_cast<void*>(i);
}

TEST(LinkedList, AppendPrependPopAndReverse) {
    LinkedList list;
    EXPECT_EQ(list.PopFront(), nullptr);
    EXPECT_EQ(list.PopBack(), nullptr);
    list.Append(Item(2));
    list.Append(Item(3));
    list.Prepend(Item(1));
    EXPECT_EQ(Items(list), (std::vector<intptr_t>{1, 2, 3}));
    list.Reverse();
    EXPECT_EQ(Items(list), (std::vector<intptr_t>{3, 2, 1}));
    EXPECT_EQ(list.PopBack(), Item(1));
    EXPECT_EQ(list.PopFront(), Item(3));
    // Takes the only node left, which is head and tail at once.
    EXPECT_EQ(list.PopBack(), Item(2));
    EXPECT_TRUE(list.IsEmpty());
}

TEST(LinkedList, NodesAreRecycledThroughThePool) {
    LinkedList list;
    // Take every free node so that the pool starts empty.
    std::vector<LinkedList::Node*> drained;
    const int before = LinkedList::BlockCount();
    // The block count rises only when no free node is left, so the loop ends right after the
    // allocation that found the pool empty.
    while (LinkedList::BlockCount() == before) {
        drained.push_back(LinkedList::AllocateNode());
    }
    // That last allocation opened a fresh block with 15 nodes left.
    const int blocks = LinkedList::BlockCount();
    // The 15 free nodes serve the first 15 items, the 16th opens one more block and the 17th comes
    // from it too.
    for (int i = 0; i < 17; ++i) {
        list.Append(Item(i + 1));
    }
    EXPECT_EQ(LinkedList::BlockCount(), blocks + 1);
    list.Clear();
    // Clear gave the 17 nodes back, so the same number of items needs no further block.
    for (int i = 0; i < 17; ++i) {
        list.Append(Item(i + 1));
    }
    EXPECT_EQ(LinkedList::BlockCount(), blocks + 1);
    list.Clear();
    // These nodes were taken by hand and belong to no list, so they must be handed back by hand.
    for (LinkedList::Node* node : drained) {
        LinkedList::ReleaseNode(node);
    }
}

TEST(LinkedList, DeleteAllFreesPlainItems) {
    LinkedList list;
    list.Append(std::malloc(16));
    // A null item must do no harm when the items are freed.
    list.Append(nullptr);
    list.Append(std::malloc(32));
    list.DeleteAll();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(Map, NewestPairWinsAndClearKeepsStorage) {
    Map<const void*, intptr_t> map;
    int a, b;
    // A key that is not there gives 0, so a stored 0 cannot be told from a missing pair.
    EXPECT_EQ(map.Find(&a), 0);
    map.Add(&a, 1);
    map.Add(&b, 2);
    map.Add(&a, 3);
    EXPECT_EQ(map.Find(&a), 3);
    EXPECT_EQ(map.Find(&b), 2);
    const int32_t capacity = map.Capacity();
    map.Clear();
    EXPECT_EQ(map.Find(&a), 0);
    EXPECT_EQ(map.Capacity(), capacity);
}

TEST(Map, CountedPairsHoldAndReleaseReferences) {
    struct Counted : RefCounter {};
    Ref<Counted> key(new Counted), value(new Counted);
    {
        Map<Ref<Counted>, Ref<Counted>> map;
        map.Add(key, value);
        // One reference is held by the local Ref and one by the map.
        EXPECT_EQ(key->GetRefCount(), 2);
        EXPECT_EQ(map.Find(key).Get(), value.Get());
        map.Clear();
        EXPECT_EQ(value->GetRefCount(), 1);
        // Adds the pair again, so that the end of the scope tests the map's destructor and not
        // just Clear.
        map.Add(key, value);
    }
    EXPECT_EQ(key->GetRefCount(), 1);
    EXPECT_EQ(value->GetRefCount(), 1);
}

// Writes the file in the program's scratch folder; its path there.
std::string WriteFile(const char* name, const std::string& bytes) {
    const std::string path = ScratchPath(name);
    // Binary mode writes the bytes unchanged, so the file's size equals the string's on every
    // platform.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

TEST(FileBuffer, LoadsWholeFilesWithATerminatingNul) {
    FileBuffer file;
    // The temporary path lives until the end of the full expression, so the pointer stays valid
    // during Load.
    EXPECT_EQ(file.Load(WriteFile("empty.bin", "").c_str()), 0);
    EXPECT_EQ(file.GetBuffer(), nullptr);

    // 1024 bytes would fill a one-kilobyte buffer exactly; the NUL needs a 1025th byte and so a
    // larger capacity.
    EXPECT_EQ(file.Load(WriteFile("k.bin", std::string(1024, 'k')).c_str()), 1024);
    EXPECT_EQ(file.Length(), 1024);
    EXPECT_EQ(file.Data()[1023], 'k');
    EXPECT_EQ(file.Data()[1024], 0);
    EXPECT_GT(file.GetBuffer()->Capacity(), 1024);

    // A smaller file reuses the buffer.
    ByteBuffer* buffer = file.GetBuffer();
    EXPECT_EQ(file.Load(WriteFile("text.txt", "hello").c_str()), 5);
    EXPECT_EQ(file.GetBuffer(), buffer);
    // The reused buffer still holds k bytes from the larger file, so the text ends after hello
    // only if a new NUL was written.
    EXPECT_STREQ(file.Text(), "hello");
}

TEST(FileBuffer, FailuresAreLogged) {
    FileBuffer file;
    LogCapture capture;
    EXPECT_EQ(file.Load("no/such/file.bin"), -1);
    EXPECT_EQ(capture.Count("**ERR** FileBuffer:: Unable to access file no/such/file.bin"), 1);

    // Asking for more than the file holds reports what was really read.
    const std::string shortFile = WriteFile("short.txt", "abc");
    // A short read still keeps the three bytes and returns their number; -1 is for a file that
    // cannot be opened.
    EXPECT_EQ(file.Load(shortFile.c_str(), 100), 3);
    EXPECT_EQ(file.Length(), 3);
    EXPECT_STREQ(file.Text(), "abc");
    EXPECT_EQ(capture.Count("**ERR** FileBuffer:: Error reading file " + shortFile), 1);
}

}  // namespace

TEST(PointerIndex, FindsSetsAndAddsThroughGrowth) {
    PointerIndex index;
    // Sized once and never grown, so the addresses used as keys stay the same.
    std::vector<int32_t> records(1000);
    EXPECT_EQ(index.Find(&records[0]), -1);
    for (int32_t i = 0; i < 1000; ++i) {
        index.Set(&records[static_cast<size_t>(i)], i);
    }
    EXPECT_EQ(index.Count(), 1000);
    for (int32_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(index.Find(&records[static_cast<size_t>(i)]), i);
    }
    // Set replaces; Add keeps what is there.
    index.Set(&records[7], 70);
    EXPECT_FALSE(index.Add(&records[7], 700));
    EXPECT_EQ(index.Find(&records[7]), 70);
    EXPECT_EQ(index.Count(), 1000);
    // Null is never stored.
    index.Set(nullptr, 1);
    EXPECT_FALSE(index.Add(nullptr, 1));
    EXPECT_EQ(index.Find(nullptr), -1);

    index.Clear();
    EXPECT_EQ(index.Count(), 0);
    EXPECT_EQ(index.Find(&records[7]), -1);
    // Succeeds only if Clear really removed the key, since Add refuses one that is present.
    EXPECT_TRUE(index.Add(&records[7], 1));
    EXPECT_EQ(index.Find(&records[7]), 1);
}
