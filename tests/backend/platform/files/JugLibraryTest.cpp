/*
 * Checks that an object made from a library item can be written as a copy of that item and read
 * back, and that items nested as deep as the reader's limit still load. The fixture writes a
 * library of one node into the root module's objects folder before the modules load, so that the
 * name Bumpers#Bumper finds it. The tests then work on bytes in memory, either from the writer or
 * put together block by block with a builder.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "JugTesting.h"
#include "LogCapture.h"
#include "ModuleTree.h"
#include "XMLTesting.h"
#include "object/History.h"
#include "persist/ResourceManager.h"
#include "scene/Node.h"

namespace {

using B = BinaryObjectStream;

// The library of the resource manager's tests, in a module tree.
class JugLibrary : public ModuleTree {
protected:
    void SetUp() override {
        ModuleTree::SetUp();
        ResourceManager::Clear();
        Write(std::string(kRootObjects) + "Bumpers.cog",
              "<Library id=\"0\">\n\t<Contents length=\"1\">\n"
              "\t\t<Node id=\"1\">\n\t\t\t<Name>Bumper</Name>\n\t\t\t<Position>0,2,0</Position>\n\t\t</Node>\n"
              "\t</Contents>\n</Library>\n");
        LoadRootAndUser();
    }

    void TearDown() override {
        ResourceManager::Clear();
        ModuleTree::TearDown();
    }
};

}  // namespace

TEST_F(JugLibrary, CopiesOfLibraryItemsReadAndWriteBack) {
    Ref<Object> bumper = ResourceManager::CreateNode(String::Wrap("Bumpers#Bumper"), 0, false, false);
    ASSERT_TRUE(bumper && bumper->IsA(Node::StaticClass()));
    At(bumper, "Position").SetVector(Vector{1.0f, 2.0f, 0.0f});
    const std::string bytes = JugBytes({bumper}, ObjectStream::kLibraryCopies);
    // Only the position differs from the item.
    EXPECT_EQ(JugShape(Inside(bytes, 0)), "0x100C:22");

    Ref<Object> copy = JugReader(bytes)->ReadObject(Property::Empty());
    ASSERT_TRUE(copy && copy->IsA(Node::StaticClass()));
    EXPECT_NE(copy.Get(), bumper.Get());
    EXPECT_EQ(Text(copy->GetName()), "Bumper");
    EXPECT_EQ(static_cast<Node*>(copy.Get())->LocalMatrix().Row(3).x, 1.0f);
    EXPECT_EQ(copy->GetHistory()->object, bumper->GetHistory()->object);
    // Writing the copy again gives the same bytes, so reading restored its tie to the item and not
    // just its values.
    EXPECT_EQ(JugBytes({copy}, ObjectStream::kLibraryCopies), bytes);

    // A library no module has: the block is passed.
    JugBuilder f;
    f.Begin(B::kCopy, {f.S("Absent#Thing"), 0}).Leaf(B::kInteger, {f.S("Count"), 1}).End();
    LogCapture log;
    EXPECT_FALSE(JugReader(f.Finish())->ReadObject(Property::Empty()));
    EXPECT_EQ(log.Count("Unable to find/load resource: Absent#Thing"), 1);
}

TEST(JugObjects, TheDeepestNestingAFileMayHoldStillReads) {
    // Each item holds the next through an object property: two levels of
    // blocks per item.
    const int32_t items = B::kMaxDepth / 2;
    // Every item but the last opens two blocks, its own and the property's. With three items that
    // is five open blocks: the first turn of the closing loop ends the innermost item, and the
    // other two end a property and an item each, 1 + 2 + 2.
    JugBuilder f;
    for (int32_t i = 0; i < items; ++i) {
        f.Begin(B::kNewObject, {f.S("Item"), static_cast<uint32_t>(i)});
        f.Leaf(B::kInteger, {f.S("Count"), static_cast<uint32_t>(i)});
        if (i + 1 < items) {
            f.Begin(B::kObjectProperty, {f.S("Next")});
        }
    }
    for (int32_t i = 0; i < items; ++i) {
        if (i > 0) {
            f.End();
        }
        f.End();
    }
    Ref<Object> root = JugReader(f.Finish())->ReadObject(Property::Empty());
    int32_t depth = 0;
    for (Item* item = ObjectCast<Item>(root); item; item = ObjectCast<Item>(item->next)) {
        // The counts rise with the depth, so an item lost or out of order shows here.
        EXPECT_EQ(item->count, depth);
        ++depth;
    }
    EXPECT_EQ(depth, items);
}
