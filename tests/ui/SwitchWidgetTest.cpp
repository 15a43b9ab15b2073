/*
 * Drives SwitchWidget and CompoundWidget through touches, moves and child changes, then reads back
 * positions, the current index and the list of fired actions. The children are 20 x 20 boxes whose
 * actions all report to one NotingReceiver, which notes an action as its id times 1000, so 2000
 * means the child with id 2. Order within that list matters, since it shows which action ran
 * first.
 */
#include "ui/SwitchWidget.h"

#include <gtest/gtest.h>

#include <vector>

#include "WidgetTesting.h"

namespace {

// A child of the switch: a 20 x 20 box with its own action.
Ref<BoxWidget> State(NotingReceiver& receiver, int32_t id) {
    Ref<BoxWidget> widget = new BoxWidget(0, 0, 20, 20);
    widget->SetAction(ActionFor(receiver, id));
    return widget;
}

void MoveTo(Widget* widget, int32_t x, int32_t y) {
    // SetPosition takes a pointer to an x, y pair, so the two values need an array to live in
    // during the call.
    const int32_t at[2] = {x, y};
    widget->SetPosition(at);
}

}  // namespace

TEST(SwitchWidget, TapsStepThroughTheStatesFiringEach) {
    NotingReceiver receiver;
    Ref<SwitchWidget> sound = new SwitchWidget();
    MoveTo(sound.Get(), 100, 50);
    Ref<BoxWidget> off = State(receiver, 1);  // "Sound: Off"
    Ref<BoxWidget> on = State(receiver, 2);   // "Sound: On"
    sound->AddWidget(off);
    sound->AddWidget(on);
    EXPECT_EQ(0, sound->Current());
    EXPECT_EQ(100, off->X());
    EXPECT_EQ(50, off->Y());

    // The first pair is where the touch began and the second where it ended; both lie in the box
    // that spans 100 to 120 by 50 to 70 once the child stands at the switch's position.
    const TouchPoint tap = Touch(105, 55, 106, 56);
    // Any finger steps it; the release is not the children's.
    EXPECT_TRUE(AsHandler(sound.Get())->TouchUp(const_cast<TouchPoint*>(&tap), 2, nullptr));
    EXPECT_EQ(1, sound->Current());
    EXPECT_EQ(100, on->X());
    EXPECT_TRUE(sound->TouchUp(&tap, 0, nullptr));
    EXPECT_EQ(0, sound->Current());
    // The first tap steps from child 0 to child 1 and fires 2000; the second wraps back to child 0
    // and fires 1000. The action fired belongs to the child just shown, not to the one left.
    EXPECT_EQ((std::vector<int32_t>{2000, 1000}), receiver.fired);

    // A touch begun off the switch steps nothing.
    const TouchPoint dragged = Touch(300, 300, 105, 55);
    EXPECT_FALSE(sound->TouchUp(&dragged, 0, nullptr));
    EXPECT_EQ(0, sound->Current());
}

TEST(SwitchWidget, EmptySwitchTakesNothingAndBadIndicesChangeNothing) {
    NotingReceiver receiver;
    Ref<SwitchWidget> empty = new SwitchWidget();
    const TouchPoint tap = Touch(0, 0, 0, 0);
    EXPECT_FALSE(empty->TouchUp(&tap, 0, nullptr));
    EXPECT_EQ(-1, empty->Current());

    Ref<SwitchWidget> setting = new SwitchWidget();
    MoveTo(setting.Get(), 40, 40);
    Ref<BoxWidget> a = State(receiver, 1);
    Ref<BoxWidget> b = State(receiver, 2);
    setting->AddWidget(a);
    setting->AddWidget(b);
    // With two children the valid indices are 0 and 1, plus -1 for none. 2 is one past the end and
    // -2 one below the lowest, and neither may fire although firing is asked for.
    for (int32_t index : {2, -2, 1000}) {
        setting->SetCurrent(index, true);
        EXPECT_EQ(0, setting->Current()) << index;
    }
    EXPECT_TRUE(receiver.fired.empty());
    // Shown without firing, then fired.
    setting->SetCurrent(1, false);
    EXPECT_EQ(1, setting->Current());
    EXPECT_EQ(40, b->X());
    EXPECT_TRUE(receiver.fired.empty());
    setting->SetCurrent(1, true);
    EXPECT_EQ((std::vector<int32_t>{2000}), receiver.fired);
    // Unlike -2 above, -1 is accepted and leaves the switch with no current child.
    setting->SetCurrent(-1, true);
    EXPECT_EQ(-1, setting->Current());
    EXPECT_FALSE(setting->TouchUp(&tap, 0, nullptr));
}

TEST(SwitchWidget, RemovingTheCurrentLastChildShowsTheNewLast) {
    NotingReceiver receiver;
    Ref<SwitchWidget> setting = new SwitchWidget();
    MoveTo(setting.Get(), 10, 10);
    Ref<BoxWidget> a = State(receiver, 1);
    Ref<BoxWidget> b = State(receiver, 2);
    Ref<BoxWidget> c = State(receiver, 3);
    setting->AddWidget(a);
    setting->AddWidget(b);
    setting->AddWidget(c);
    setting->SetCurrent(2, false);
    // Sends the middle child away first, so finding it at 10, 10 afterwards proves that showing it
    // also puts it back in place.
    MoveTo(b.Get(), 500, 500);
    setting->RemoveWidget(c.Get());
    EXPECT_EQ(1, setting->Current());
    EXPECT_EQ(10, b->X());
    EXPECT_EQ(10, b->Y());
    // Removing one before the current leaves the index alone.
    setting->RemoveWidget(a.Get());
    // Only b is left, so index 1 no longer exists and the current index reads 0.
    EXPECT_EQ(0, setting->Current());
    setting->RemoveWidget(b.Get());
    EXPECT_EQ(-1, setting->Current());
    setting->AddWidget(a);
    setting->AddWidget(b);
    setting->RemoveAll();
    EXPECT_EQ(-1, setting->Current());
    EXPECT_EQ(nullptr, a->Parent());
    EXPECT_TRUE(receiver.fired.empty());
}

TEST(SwitchWidget, MovingCarriesEveryChildAndPutsTheCurrentExactly) {
    NotingReceiver receiver;
    Ref<SwitchWidget> setting = new SwitchWidget();
    Ref<BoxWidget> a = State(receiver, 1);
    Ref<BoxWidget> b = State(receiver, 2);
    setting->AddWidget(a);
    setting->AddWidget(b);
    // Displaces both children to tell the two rules apart. The other child b moves by the switch's
    // own change, 7 + 100 = 107, while the current child a is set on the switch's position, giving
    // 100 and not 103.
    MoveTo(b.Get(), 7, 9);
    MoveTo(a.Get(), 3, 4);
    MoveTo(setting.Get(), 100, 200);
    EXPECT_EQ(107, b->X());
    EXPECT_EQ(209, b->Y());
    EXPECT_EQ(100, a->X());
    EXPECT_EQ(200, a->Y());
}

TEST(CompoundWidget, FiresThePartThenItselfAndMovesPartsRigidly) {
    NotingReceiver receiver;
    Ref<CompoundWidget> compound = new CompoundWidget();
    compound->SetAction(ActionFor(receiver, 9));
    Ref<BoxWidget> silent = new BoxWidget(0, 0, 20, 20);
    Ref<BoxWidget> part = new BoxWidget(50, 0, 20, 20);
    compound->AddWidget(silent);
    compound->AddWidget(part);

    const int32_t inside[2] = {5, 5};
    EXPECT_TRUE(compound->HitTest(inside, 0));
    const TouchPoint onSilent = Touch(5, 5, 5, 5);
    // The silent part is under the touch but has no action, so the touch is not taken and the
    // compound's own action stays quiet too.
    EXPECT_FALSE(compound->TouchUp(&onSilent, 0, nullptr));
    EXPECT_TRUE(receiver.fired.empty());

    part->SetAction(ActionFor(receiver, 4));
    const TouchPoint onPart = Touch(55, 5, 56, 6);
    EXPECT_TRUE(compound->TouchUp(&onPart, 0, nullptr));
    EXPECT_EQ((std::vector<int32_t>{4000, 9000}), receiver.fired);

    MoveTo(compound.Get(), 10, -5);
    // Parts keep their spacing: the part that began 50 to the right of the other is still 50 to
    // the right, at 60 against 10.
    EXPECT_EQ(60, part->X());
    EXPECT_EQ(-5, part->Y());
    EXPECT_EQ(10, silent->X());
    EXPECT_EQ(-5, silent->Y());
}
