#include <gtest/gtest.h>

#include <vector>

#include "XMLTesting.h"
#include "persist/ObjectGraph.h"

// A graph far larger than any test file: a ring of items through `next`,
// every one also listed by the first and listing the first back. Each object
// is reached many times over; the walk keeps the first reach of each, in
// order, and leaves every object held by the array alone.
TEST(ObjectGraph, UnlinksALargeGraphWhole) {
    const int32_t n = 50000;
    std::vector<Item*> items;
    items.reserve(n);
    Ref<Item> first = new Item();
    items.push_back(first.Get());
    for (int32_t i = 1; i < n; ++i) {
        Item* item = new Item();
        items.back()->next = item;
        item->kids.Append(Ref<Object>(first.Get()));
        item->kids.Append(Ref<Object>(items.back()));
        first->kids.Append(Ref<Object>(item));
        items.push_back(item);
    }
    items.back()->next = first.Get();
    first->inner = first.Get();

    // The starting array may name an object twice; it stays as given.
    Array<Ref<Object>> objects;
    objects.Append(first.Get());
    objects.Append(first.Get());
    first = nullptr;
    UnlinkObjects(objects);

    ASSERT_EQ(objects.Count(), n + 1);
    EXPECT_EQ(objects[0].Get(), items[0]);
    EXPECT_EQ(objects[1].Get(), items[0]);
    // The first's `next` is reached before its list of kids.
    for (int32_t i = 1; i < n; ++i) {
        ASSERT_EQ(objects[i + 1].Get(), items[i]) << i;
    }
    EXPECT_EQ(items[0]->GetRefCount(), 2);
    for (int32_t i = 1; i < n; ++i) {
        const Item* item = items[i];
        ASSERT_EQ(item->GetRefCount(), 1) << i;
        ASSERT_TRUE(!item->next && item->kids.IsEmpty()) << i;
    }
    EXPECT_TRUE(!items[0]->next && !items[0]->inner && items[0]->kids.IsEmpty());
}
