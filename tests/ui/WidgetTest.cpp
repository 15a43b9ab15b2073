/*
 * Checks what widgets share: turning a touch into an action, placing and fitting on the screen,
 * and the list of live widgets. A touch goes to a BoxWidget, whose action reports to a
 * NotingReceiver, so the tests compare both the returned value and what the receiver noted. The
 * list is shared by the whole process: a widget enters it when made and leaves it when destroyed.
 * Its tests therefore compare with a count taken beforehand rather than with a fixed number.
 */
#include "ui/Widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "WidgetTesting.h"
#include "object/Property.h"
#include "ui/WidgetContainer.h"
#include "PropertyTesting.h"

namespace {

}  // namespace

TEST(Widget, FiresOnlyForTheFirstTouchBegunAndReleasedInside) {
    NotingReceiver receiver;
    Ref<BoxWidget> button = new BoxWidget(100, 50, 40, 20);
    // Without a target nothing is taken, even inside.
    TouchPoint inside = Touch(110, 60, 110, 60);
    EXPECT_FALSE(button->TouchDown(&inside, 0, nullptr));
    EXPECT_FALSE(button->TouchUp(&inside, 0, nullptr));

    // The receiver notes id * 1000 + value, so this action shows up as 7003.
    button->SetAction(ActionFor(receiver, 7, 3));
    struct Case {
        TouchPoint touch;
        int32_t index;
        bool fires;
    } cases[] = {
        // The far corner is inside; one pixel more is not.
        {Touch(110, 60, 139, 69), 0, true},
        {Touch(110, 60, 140, 50), 0, false},
        // Begun outside, released inside.
        {Touch(90, 60, 110, 60), 0, false},
        // A second finger.
        {Touch(110, 60, 110, 60), 1, false},
    };
    // The box covers 100 to 139 across and 50 to 69 down. Each case starts with an empty record,
    // so a touch that returns false must also have noted nothing.
    for (Case& c : cases) {
        receiver.fired.clear();
        EXPECT_EQ(c.fires, button->TouchUp(&c.touch, c.index, nullptr)) << c.touch.x << "," << c.touch.y;
        EXPECT_EQ(c.fires ? 1u : 0u, receiver.fired.size());
    }
    // Out and back before the release: only the two ends count.
    receiver.fired.clear();
    TouchPoint wander = Touch(110, 60, 200, 200);
    EXPECT_FALSE(button->TouchUp(&wander, 0, nullptr));
    wander.x = 120;
    wander.y = 65;
    // Called through the InputHandler base, which must reach the same TouchUp as the direct calls
    // above.
    EXPECT_TRUE(AsHandler(button.Get())->TouchUp(&wander, 0, nullptr));
    EXPECT_EQ(std::vector<int32_t>{7003}, receiver.fired);
}

// The first Fire has no handler and goes to HandleAction, noting 4 * 1000 + 2; the second goes to
// Other, noting -4, and clears the target. The third finds no target and must do nothing, so only
// two entries are expected.
TEST(Widget, ActionsCallTheHandlerOrHandleActionAndFireOnceClearsTheTarget) {
    NotingReceiver receiver;
    WidgetAction action = ActionFor(receiver, 4, 2);
    action.Fire(false);
    // The cast to the handler type is valid to call through only because the target really is a
    // NotingReceiver.
    action.handler = static_cast<WidgetAction::Handler>(&NotingReceiver::Other);
    action.Fire(true);
    action.Fire(true);
    EXPECT_EQ((std::vector<int32_t>{4002, -4}), receiver.fired);
    EXPECT_EQ(nullptr, action.target);
}

TEST(Widget, DisabledWidgetsStillFireAndDrawAtHalfAlpha) {
    NotingReceiver receiver;
    Ref<BoxWidget> button = new BoxWidget(0, 0, 10, 10);
    button->SetAction(ActionFor(receiver, 1));
    button->SetEnabled(false, false);
    TouchPoint touch = Touch(5, 5, 5, 5);
    EXPECT_TRUE(button->TouchUp(&touch, 0, nullptr));
    EXPECT_EQ(1u, receiver.fired.size());
    // Only the alpha byte is halved, and an odd one rounds down: 0x80 gives 0x40, 0xFF gives 0x7F.
    EXPECT_EQ(0x40123456u, button->DrawnColour(0x80123456u));
    EXPECT_EQ(0x7F123456u, button->DrawnColour(0xFF123456u));
    button->SetEnabled(true, false);
    EXPECT_EQ(0x80123456u, button->DrawnColour(0x80123456u));
}

TEST(Widget, PositionFractionRoundsToTheNearestPixel) {
    RecordingPainter painter(1024, 600);
    Ref<BoxWidget> widget = new BoxWidget(0, 0, 1, 1);
    const float half[2] = {0.5f, 0.5f};
    widget->SetPositionFraction(half);
    // Half of the 1024 by 600 screen that the painter has set.
    EXPECT_EQ(512, widget->X());
    EXPECT_EQ(300, widget->Y());
}

TEST(Widget, FittingAWidgetOfNoSizeDoesNothing) {
    RecordingPainter painter(1024, 600);
    Ref<BoxWidget> flat = new BoxWidget(0, 0, 100, 0);
    flat->FitToScreen();
    // Still the initial value, so Scale was not called with a factor; a height of 0 offers nothing
    // to divide by.
    EXPECT_EQ(0.0f, flat->scaled);
    Ref<BoxWidget> box = new BoxWidget(0, 0, 256, 100);
    box->FitToScreen();
    // 1024 / 256 = 4 is used and not 600 / 100 = 6, which would make the box 1536 pixels wide.
    EXPECT_FLOAT_EQ(4.0f, box->scaled);
}

TEST(WidgetList, HoldsExactlyTheLiveWidgetsWhateverTheOrderOfDestruction) {
    const int32_t before = Widget::List().Count();
    const int32_t orders[][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
    for (const auto& order : orders) {
        std::vector<Ref<BoxWidget>> widgets;
        for (int32_t i = 0; i < 4; ++i) {
            widgets.push_back(new BoxWidget(i, 0, 1, 1));
        }
        for (int32_t k = 0; k < 4; ++k) {
            // Clearing the reference destroys the widget but keeps its slot, so the remaining
            // indices of the order stay valid. After step k, 3 - k of the four are left.
            widgets[order[k]] = nullptr;
            for (const Ref<BoxWidget>& widget : widgets) {
                if (widget) {
                    EXPECT_GE(Widget::List().Find(widget.Get()), 0);
                }
            }
            EXPECT_EQ(before + 3 - k, Widget::List().Count());
        }
    }
}

TEST(WidgetList, ResizeAllNeverVisitsADestroyedWidgetNorOneMadeDuringTheWalk) {
    // Static because onResize is a plain function pointer: the lambda cannot capture the local
    // vector and reaches it through this instead.
    static std::vector<Ref<BoxWidget>>* held = nullptr;
    std::vector<Ref<BoxWidget>> widgets;
    held = &widgets;
    for (int32_t i = 0; i < 5; ++i) {
        widgets.push_back(new BoxWidget(i, 0, 1, 1));
    }
    // The first destroys the last two and makes a new one.
    widgets[0]->onResize = [](BoxWidget*) {
        (*held)[3] = nullptr;
        (*held)[4] = nullptr;
        // The vector may move its references as it grows, but the widgets themselves stay where
        // they are during the walk.
        held->push_back(new BoxWidget(9, 9, 1, 1));
    };
    const int32_t before = Widget::List().Count();
    Widget::ResizeAll(nullptr);
    EXPECT_EQ(1, widgets[0]->resizes);
    EXPECT_EQ(1, widgets[1]->resizes);
    EXPECT_EQ(1, widgets[2]->resizes);
    EXPECT_EQ(0, widgets[5]->resizes);
    // Compacted: the two destroyed entries are gone, the new one is in.
    EXPECT_EQ(before - 1, Widget::List().Count());
    for (Widget* entry : Widget::List()) {
        EXPECT_NE(nullptr, entry);
    }
    EXPECT_GE(Widget::List().Find(widgets[5].Get()), 0);
    held = nullptr;
}

TEST(Widget, ThePositionPropertyStoresWithoutMovingChildren) {
    Ref<WidgetContainer> container = new WidgetContainer();
    Ref<BoxWidget> child = new BoxWidget(10, 10, 5, 5);
    container->AddWidget(child);
    const int32_t to[2] = {40, 30};
    // Storing writes the position alone; SetPosition below also moves the children by the
    // difference. That difference is taken from the stored position: 50 - 40 = 10 and 35 - 30 = 5
    // bring the child from 10, 10 to 20, 15.
    Member(container.Get(), "Position").Store(to, sizeof(to));
    EXPECT_EQ(40, container->X());
    EXPECT_EQ(10, child->X());
    const int32_t again[2] = {50, 35};
    container->SetPosition(again);
    EXPECT_EQ(20, child->X());
    EXPECT_EQ(15, child->Y());
}
