/*
 * Tests the container that owns child widgets in a list and passes movement, scaling, enabling,
 * drawing and touches on to them. Adding a child stores a reference and sets its parent; removing
 * it, by call, by a property write or through the container's death, clears the parent again. List
 * order decides which child gets a touch first, and a removal can change that order because the
 * last child fills the gap. Small widget classes report from their destructors when a child dies
 * or whether it still had a parent.
 */
#include "ui/WidgetContainer.h"

#include <gtest/gtest.h>

#include <string>

#include "../geometry/ShapeTesting.h"
#include "WidgetTesting.h"
#include "object/Property.h"
#include "ui/Icon.h"
#include "ui/WidgetRenderer.h"

namespace {

// The children's names in list order.
std::string Names(const WidgetContainer& container) {
    std::string out;
    for (int32_t i = 0; i < container.Count(); ++i) {
        out += container.At(i)->Name().Text();
    }
    return out;
}

Ref<BoxWidget> Named(const char* name, int32_t x = 0, int32_t y = 0) {
    Ref<BoxWidget> widget = new BoxWidget(x, y, 10, 10);
    widget->SetName(String::Wrap(name));
    return widget;
}

// A child that notes, when it dies, whether it still names a parent.
class ParentWatcher : public BoxWidget {
public:
    explicit ParentWatcher(bool* sawParent_) : BoxWidget(0, 0, 1, 1), sawParent(sawParent_) {}
    // Several watchers share one flag, so a true noted by an earlier one is kept.
    ~ParentWatcher() override { *sawParent = *sawParent || Parent() != nullptr; }
    bool* sawParent;
};

}  // namespace

TEST(WidgetContainer, AddsOnceAndRefusesNull) {
    Ref<WidgetContainer> container = new WidgetContainer();
    Ref<BoxWidget> a = Named("A");
    EXPECT_TRUE(container->AddWidget(a));
    EXPECT_FALSE(container->AddWidget(a));
    EXPECT_FALSE(container->AddWidget(nullptr));
    EXPECT_EQ("A", Names(*container));
    EXPECT_EQ(container.Get(), a->Parent());
}

TEST(WidgetContainer, RemovalMovesTheLastChildIntoThePlaceAndIgnoresOthersChildren) {
    Ref<WidgetContainer> container = new WidgetContainer();
    Ref<WidgetContainer> other = new WidgetContainer();
    Ref<BoxWidget> stranger = Named("X");
    other->AddWidget(stranger);
    struct Case {
        const char* removed;
        const char* left;
    } cases[] = {{"B", "AC"}, {"A", "CB"}, {"C", "AB"}};
    for (const Case& c : cases) {
        // The container still holds two children from the pass before; they go first so that each
        // case starts from ABC.
        container->RemoveAll();
        Ref<BoxWidget> children[3] = {Named("A"), Named("B"), Named("C")};
        for (const Ref<BoxWidget>& child : children) {
            container->AddWidget(child);
        }
        // Neither another container's child nor null may change the list, and the last check shows
        // that the stranger keeps its own parent.
        container->RemoveWidget(stranger.Get());
        container->RemoveWidget(nullptr);
        EXPECT_EQ("ABC", Names(*container));
        // The letter gives the index, as in 'B' - 'A' = 1. The children array keeps its own
        // reference, so the removed widget can still be asked for its parent.
        Widget* removed = children[c.removed[0] - 'A'].Get();
        container->RemoveWidget(removed);
        EXPECT_EQ(c.left, Names(*container));
        EXPECT_EQ(nullptr, removed->Parent());
    }
    EXPECT_EQ(other.Get(), stranger->Parent());
}

TEST(WidgetContainer, RemoveAllClearsEveryParentBeforeAnyRelease) {
    Ref<WidgetContainer> container = new WidgetContainer();
    bool sawParent = false;
    // The container holds the only reference to each watcher, so RemoveAll destroys them, and
    // their parent must be null by then.
    container->AddWidget(new ParentWatcher(&sawParent));
    container->AddWidget(new ParentWatcher(&sawParent));
    container->RemoveAll();
    EXPECT_FALSE(sawParent);
    EXPECT_EQ(0, container->Count());
    EXPECT_TRUE(container->AddWidget(Named("A")));
}

TEST(WidgetContainer, MovesAndScalesItsSubtree) {
    Ref<WidgetContainer> root = new WidgetContainer();
    Ref<WidgetContainer> inner = new WidgetContainer();
    Ref<BoxWidget> deep = Named("D", 30, 40);
    inner->AddWidget(deep);
    root->AddWidget(inner);
    const int32_t moved[2] = {10, -5};
    // Children keep absolute positions, and a move hands down the difference, here (10, -5),
    // through inner to deep: (30, 40) becomes (40, 35).
    root->SetPosition(moved);
    EXPECT_EQ(40, deep->X());
    EXPECT_EQ(35, deep->Y());
    EXPECT_EQ(10, inner->X());

    Ref<WidgetContainer> scaled = new WidgetContainer();
    const int32_t at[2] = {100, 100};
    scaled->SetPosition(at);
    Ref<BoxWidget> child = Named("C", 120, 100);
    scaled->AddWidget(child);
    // Scaling works from the screen origin, not from the container's position: 120 * 2 = 240,
    // where scaling about 100 would give 140. The container itself stays at 100.
    scaled->Scale(2.0f);
    EXPECT_EQ(240, child->X());
    EXPECT_EQ(200, child->Y());
    EXPECT_FLOAT_EQ(2.0f, child->scaled);
    EXPECT_EQ(100, scaled->X());
}

TEST(WidgetContainer, ExtentsIncludeTheAnchorAndEveryChild) {
    Ref<WidgetContainer> container = new WidgetContainer();
    const int32_t at[2] = {100, 50};
    container->SetPosition(at);
    int32_t min[2];
    int32_t max[2];
    container->GetExtents(min, max);
    // The OR is zero only if all four values are. An empty container has no extent even when
    // placed at (100, 50), since extents are relative to its position.
    EXPECT_EQ(0, min[0] | min[1] | max[0] | max[1]);
    Ref<BoxWidget> child = new BoxWidget(110, 60, 20, 10);
    container->AddWidget(child);
    container->GetExtents(min, max);
    // Relative to (100, 50) the child spans 10 to 30 across and 10 to 20 down; counting the anchor
    // itself brings both minimums to 0.
    EXPECT_EQ(0, min[0]);
    EXPECT_EQ(0, min[1]);
    EXPECT_EQ(30, max[0]);
    EXPECT_EQ(20, max[1]);
}

// A child's own disabled state and the one coming from its container are kept apart, and the child
// is dimmed while either holds. Merging them into one flag would let the container's enabling undo
// what was set on the child.
TEST(WidgetContainer, EnablingKeepsAChildsOwnDisable) {
    Ref<WidgetContainer> container = new WidgetContainer();
    Ref<BoxWidget> child = Named("A");
    container->AddWidget(child);
    child->SetEnabled(false, false);
    container->SetEnabled(false, false);
    container->SetEnabled(true, false);
    EXPECT_TRUE(child->IsDimmed());
    child->SetEnabled(true, false);
    EXPECT_FALSE(child->IsDimmed());
    // Disabled from above, a child enabled on its own stays dimmed.
    container->SetEnabled(false, false);
    child->SetEnabled(true, false);
    EXPECT_TRUE(child->IsDimmed());
}

TEST(WidgetContainer, TheEarlierOfOverlappingButtonsTakesTheTouch) {
    NotingReceiver receiver;
    Ref<WidgetContainer> container = new WidgetContainer();
    Ref<BoxWidget> first = new BoxWidget(0, 0, 50, 50);
    Ref<BoxWidget> second = new BoxWidget(10, 10, 50, 50);
    first->SetAction(ActionFor(receiver, 1));
    second->SetAction(ActionFor(receiver, 2));
    container->AddWidget(first);
    container->AddWidget(second);
    // The point lies in both boxes, which span 0 to 50 and 10 to 60, so list order has to decide.
    // The single 1000 noted below shows that the second box is not asked once the first has taken
    // the release.
    TouchPoint touch = Touch(20, 20, 20, 20);
    EXPECT_EQ(1, AsHandler(container.Get())->TouchDown(&touch, 0, nullptr));
    EXPECT_EQ(1, AsHandler(container.Get())->TouchUp(&touch, 0, nullptr));
    EXPECT_EQ(std::vector<int32_t>{1000}, receiver.fired);
    const int32_t point[2] = {20, 20};
    EXPECT_EQ(first.Get(), container->FindWidgetAt(point, true, 0));
    TouchPoint miss = Touch(200, 200, 200, 200);
    EXPECT_EQ(0, AsHandler(container.Get())->TouchUp(&miss, 0, nullptr));
}

TEST(WidgetContainer, AnOffScreenChildIsNotQueuedButStillTakesTouches) {
    RecordingPainter painter(1024, 600);
    Ref<Texture> texture = new Texture();
    NotingReceiver receiver;
    Ref<WidgetContainer> container = new WidgetContainer();
    const int32_t min[2] = {0, 0};
    const int32_t max[2] = {20, 20};
    const int32_t anchor[2] = {10, 10};
    Ref<Icon> icon = new Icon(min, max, anchor, 0xFFFFFFFFu);
    icon->SetTexture(texture.Get());
    icon->SetAction(ActionFor(receiver, 5));
    // The icon is 20 wide and anchored at its middle, so at x = -100 it spans -110 to -90, wholly
    // left of the screen. Drawing leaves it out, but hit testing looks only at its bounds.
    const int32_t off[2] = {-100, 100};
    icon->SetPosition(off);
    container->AddWidget(icon);
    WidgetRenderer renderer;
    container->Draw(&renderer);
    EXPECT_EQ(0, renderer.ImageWidgetCount());
    TouchPoint touch = Touch(-100, 100, -100, 100);
    EXPECT_TRUE(container->TouchUp(&touch, 0, nullptr));
    EXPECT_EQ(1u, receiver.fired.size());
}

TEST(WidgetContainer, AChildOutlivingItsContainerForgetsIt) {
    Ref<BoxWidget> child = Named("A");
    {
        Ref<WidgetContainer> container = new WidgetContainer();
        container->AddWidget(child);
    }
    // Without this reset the child would go on pointing at a destroyed container.
    EXPECT_EQ(nullptr, child->Parent());
}

TEST(WidgetContainer, ContentsElementWrites) {
    Ref<WidgetContainer> container = new WidgetContainer();
    const Property contents = Property::ForObject(container.Get()).Find(String::Wrap("Contents"));
    ASSERT_FALSE(contents.IsEmpty());
    Ref<BoxWidget> a = Named("A");
    Ref<BoxWidget> b = Named("B");
    Ref<BoxWidget> c = Named("C");
    Ref<BoxWidget> d = Named("D");
    Ref<BoxWidget> e = Named("E");
    // Writing to the list property itself appends, whereas writing to one of its Child entries
    // replaces what stands at that index.
    for (BoxWidget* w : {a.Get(), b.Get(), c.Get(), d.Get()}) {
        contents.SetObject(w);
    }
    EXPECT_EQ("ABCD", Names(*container));
    // The child at 3 moves to 1: B leaves, D's old entry closes up.
    contents.Child(1).SetObject(d.Get());
    EXPECT_EQ("ADC", Names(*container));
    EXPECT_EQ(nullptr, b->Parent());
    // A newcomer takes the index; the child there leaves.
    contents.Child(0).SetObject(e.Get());
    EXPECT_EQ("EDC", Names(*container));
    EXPECT_EQ(nullptr, a->Parent());
    EXPECT_EQ(container.Get(), e->Parent());
    // One that names the container without being held is taken in the same
    // way, never leaving a gap.
    b->SetParent(container.Get());
    // Here b names the container as its parent without being in the list. A write that took the
    // parent as proof of an existing entry would look for an old place that is not there.
    contents.Child(2).SetObject(b.Get());
    EXPECT_EQ("EDB", Names(*container));
    EXPECT_EQ(nullptr, c->Parent());
    // Null at an index removes that child.
    contents.Child(0).SetObject(nullptr);
    // E leaves and the last child, B, moves into its place, as with RemoveWidget; closing the list
    // up in order would have given DB.
    EXPECT_EQ("BD", Names(*container));
}

TEST(WidgetContainer, ReadFromAnObjectFileWithItsChildrenInOrder) {
    const std::string text =
        "<WidgetContainer id=\"0\">\n"
        "  <Name>Root</Name>\n"
        "  <Contents length=\"3\">\n"
        "    <Label id=\"1\"><Name>First</Name></Label>\n"
        "    <Icon id=\"2\"><Name>Second</Name></Icon>\n"
        "    <WidgetContainer id=\"3\"><Name>Third</Name></WidgetContainer>\n"
        "  </Contents>\n"
        "</WidgetContainer>\n";
    Ref<WidgetContainer> root = ObjectCast<WidgetContainer>(ReadCog(text).Get());
    ASSERT_NE(nullptr, root.Get());
    ASSERT_EQ(3, root->Count());
    const char* names[] = {"First", "Second", "Third"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(names[i], root->At(i)->Name().Text());
        // Reading has to set each child's parent as AddWidget does, not just fill the list.
        EXPECT_EQ(root.Get(), root->At(i)->Parent());
    }
    // Written and read again, the same.
    Ref<WidgetContainer> again = ObjectCast<WidgetContainer>(ReadCog(CogText(root.Get())).Get());
    ASSERT_NE(nullptr, again.Get());
    ASSERT_EQ(3, again->Count());
    EXPECT_STREQ("Third", again->At(2)->Name().Text());
}

namespace {

// A child that takes itself out of its container when released on and then
// still writes to itself: freed under the walk, the write is caught by the
// address checker.
class SelfRemover : public BoxWidget {
public:
    explicit SelfRemover(bool* died_) : BoxWidget(0, 0, 10, 10), died(died_) {}
    ~SelfRemover() override { *died = true; }
    // Removing itself drops the container's reference, the only lasting one in this test. The
    // object survives to write answered only if the walk holds a reference of its own until this
    // returns.
    bool TouchUp(const TouchPoint*, int32_t, InputDevice*) override {
        Parent()->RemoveWidget(this);
        answered = !*died;
        return true;
    }
    bool* died;
    bool answered = false;
};

}  // namespace

TEST(WidgetContainer, AChildRemovingItselfDuringAnEventLivesUntilItAnswers) {
    bool died = false;
    Ref<WidgetContainer> container = new WidgetContainer();
    // Kept as a raw pointer because a Ref here would hold the child alive and hide a release that
    // came too early.
    SelfRemover* child = new SelfRemover(&died);
    container->AddWidget(child);
    TouchPoint touch = Touch(5, 5, 5, 5);
    EXPECT_EQ(1, AsHandler(container.Get())->TouchUp(&touch, 0, nullptr));
    // The walk's own hold must end with the event, so that the removed child dies and does not
    // linger.
    EXPECT_TRUE(died);
    EXPECT_EQ(0, container->Count());
}
