#include "ui/RowMenu.h"

#include <gtest/gtest.h>

#include <cmath>

#include "DirectorTesting.h"
#include "MenuTesting.h"

namespace {

// A row of items 50 wide and 40 high at height 300: slots of 56.
Ref<RowMenu> Row(int32_t items, bool freeDrag) {
    Ref<RowMenu> row = new RowMenu(freeDrag);
    const int32_t at[2] = {0, 300};
    row->SetPosition(at);
    for (int32_t i = 0; i < items; ++i) {
        row->AddWidget(new BoxWidget(0, 0, 50, 40));
    }
    return row;
}

}  // namespace

using RowMenuScrolling = MenuTest;

TEST_F(RowMenuScrolling, AShortRowEndsCentredWhateverItsOffset) {
    for (const int32_t spring : {1, 0}) {
        for (const float start : {-500.0f, 0.0f, 900.0f}) {
            Ref<RowMenu> row = Row(3, true);
            row->spring = spring;
            EXPECT_EQ(168, row->RowWidth());
            EXPECT_EQ(40, row->RowHeight());
            row->SetScroll(start, 3.0f);
            Run(row.Get(), spring ? 4000 : 16);
            EXPECT_NEAR(428.0f, row->Offset(), 0.5f) << start;
            // Each item in a slot of its width and the spacing, 6 px above
            // the row's height.
            EXPECT_EQ(static_cast<int32_t>(row->Offset()) + 3, row->At(0)->X());
            EXPECT_EQ(row->At(0)->X() + 56, row->At(1)->X());
            EXPECT_EQ(294, row->At(0)->Y());
        }
    }
}

TEST_F(RowMenuScrolling, ARowDrawnAgainAfterALongGapSettlesOnScreen) {
    // Opened, then not drawn for seconds (taken off the screen and put back
    // without opening), then drawn every frame again.
    for (const int32_t gap : {500, 3000}) {
        SCOPED_TRACE(gap);
        Ref<RowMenu> row = Row(30, false);
        row->SetScroll(-100.0f, 0.0f);
        row->Open(true);
        // It never swings further than the third of the screen it opens at.
        const float lowest = 1024.0f - 1680.0f - 342.0f;
        const float highest = 342.0f;
        Advance(row.Get(), gap);
        for (int32_t t = 0; t < 3000; t += 16) {
            Advance(row.Get(), 16);
            ASSERT_GE(row->Offset(), lowest) << t;
            ASSERT_LE(row->Offset(), highest) << t;
        }
        EXPECT_LT(std::fabs(row->Velocity()), 0.01f);
    }
}

TEST_F(RowMenuScrolling, ALongRowFlungPastAnEndComesBack) {
    struct Case {
        float start;
        float velocity;
        float end;
    };
    // 30 slots of 56: the row's left end lies between 1024 - 1680 and 0.
    const Case cases[] = {{-600.0f, -5.0f, -656.0f}, {-50.0f, 5.0f, 0.0f}};
    for (const Case& c : cases) {
        Ref<RowMenu> springy = Row(30, true);
        springy->SetScroll(c.start, c.velocity);
        float furthest = c.start;
        for (int32_t t = 0; t < 5000; t += 16) {
            Advance(springy.Get(), 16);
            if (std::fabs(springy->Offset() - c.end) > std::fabs(furthest - c.end) && (springy->Offset() - c.end) * c.velocity > 0) {
                furthest = springy->Offset();
            }
        }
        EXPECT_GT((furthest - c.end) * c.velocity, 10.0f) << "overshoots " << c.end;
        EXPECT_NEAR(c.end, springy->Offset(), 1.0f);

        Ref<RowMenu> stiff = Row(30, true);
        stiff->spring = 0;
        stiff->SetScroll(c.start, c.velocity);
        Run(stiff.Get(), 1000);
        EXPECT_EQ(c.end, stiff->Offset());
        EXPECT_EQ(0.0f, stiff->Velocity());
    }
}

TEST_F(RowMenuScrolling, SlowFramesStillBringARowFlungPastAnEndBack) {
    // Frames of half a second and more, as while a hole or the editor
    // loads: the row comes back to its end instead of flying off.
    Ref<RowMenu> row = Row(30, true);
    row->SetScroll(-50.0f, 5.0f);
    for (const int32_t frame : {450, 600, 1000, 2500, 450, 700, 16, 900}) {
        Advance(row.Get(), frame);
        EXPECT_TRUE(std::isfinite(row->Offset())) << frame;
        EXPECT_LT(std::fabs(row->Offset()), 5000.0f) << frame;
    }
    Run(row.Get(), 4000);
    EXPECT_NEAR(0.0f, row->Offset(), 1.0f);
    EXPECT_EQ(3, row->At(0)->X());
}

TEST_F(RowMenuScrolling, ScrollingToAnItemPutsItsAnchorAtTheEdgeOrCentre) {
    Ref<RowMenu> row = Row(30, true);
    row->ScrollTo(2.0f, 0, false);
    Advance(row.Get(), 1);
    EXPECT_EQ(0, row->At(2)->X());
    EXPECT_FLOAT_EQ(2.0f + 3.0f / 56.0f, row->ScrollPosition());
    row->ScrollTo(10.0f, 2, false);
    Advance(row.Get(), 1);
    EXPECT_EQ(512, row->At(10)->X());
}

TEST_F(RowMenuScrolling, OpeningStartsAThirdOfTheScreenToOneSide) {
    Ref<NotingSound> sound = new NotingSound();
    Menu::InstallOpenSound(sound.Get());
    struct Case {
        // Its next value is odd (1) or even (0).
        uint32_t seed;
        float offset;
    };
    const Case cases[] = {{0x76270850u, 428.0f + 341.0f}, {0xb13ab98bu, 428.0f - 341.0f}};
    for (const Case& c : cases) {
        Ref<RowMenu> row = Row(3, true);
        RandomSeed = c.seed;
        row->Open(true);
        EXPECT_EQ(c.offset, row->Offset());
        EXPECT_EQ(428.0f, row->Target());
        Run(row.Get(), 4000);
        EXPECT_NEAR(428.0f, row->Offset(), 0.5f);
    }
    EXPECT_TRUE(sound->played.empty());
}

using RowMenuTouches = MenuTest;

TEST_F(RowMenuTouches, AReleaseClicksOnlyWithoutSidewaysDrift) {
    NotingReceiver receiver;
    Ref<RowMenu> row = Row(3, true);
    row->At(1)->SetAction(ActionFor(receiver, 1));
    Advance(row.Get(), 1);
    const int32_t x = row->At(1)->X() + 10;
    for (const int32_t drift : {8, -8, 7, -7, 0}) {
        TouchPoint touch = Touch(x + 20, 310, x + 20 + drift, 310);
        const bool clicked = AsHandler(row.Get())->TouchUp(&touch, 0, nullptr);
        EXPECT_EQ(std::abs(drift) <= 7, clicked) << drift;
    }
    EXPECT_EQ(3u, receiver.fired.size());
}

TEST_F(RowMenuTouches, AFreeRowScrollsFromAnywhere) {
    Ref<RowMenu> row = Row(30, true);
    TouchPoint old = Touch(500, 50, 500, 50);
    const int32_t to[2] = {540, 40};
    EXPECT_TRUE(row->TouchMove(&old, to, 0, nullptr));
    EXPECT_FLOAT_EQ(2.4f, row->Velocity());
    EXPECT_FALSE(row->HasTarget());
    const int32_t far[2] = {1500, 40};
    EXPECT_TRUE(row->TouchMove(&old, far, 0, nullptr));
    EXPECT_FLOAT_EQ(20.0f, row->Velocity());
}

// The pulled items noted from the pull action, with the binding's words.
class PullReceiver : public Receiver {
public:
    void HandleAction(const WidgetAction* action) override {
        pulled.push_back(reinterpret_cast<Widget*>(action->extra));
        words.push_back(action->id * 1000 + action->value);
    }
    std::vector<Widget*> pulled;
    std::vector<int32_t> words;
};

TEST_F(RowMenuTouches, APaletteItemPulledUpwardsFiresAtEveryPullingMoveAndTheRowSpringsBack) {
    PullReceiver receiver;
    NotingReceiver own;
    TestPointer device;
    Ref<RowMenu> row = Row(30, false);
    EXPECT_EQ(nullptr, row->pullAction.target);
    row->pullAction.target = &receiver;
    row->pullAction.id = 17;
    row->pullAction.value = 4;
    row->SetAction(ActionFor(own, 9));
    row->SetScroll(-100.0f, 0.0f);
    Advance(row.Get(), 1);
    const int32_t x = row->At(3)->X() + 20;

    TouchPoint& finger = device.touches[0];
    finger = Touch(x, 300, x, 300);
    device.touchCount = 1;
    AsHandler(row.Get())->TouchDown(&finger, 0, &device);
    // Sideways along the band: the row scrolls.
    int32_t to[2] = {x - 100, 305};
    EXPECT_TRUE(row->TouchMove(&finger, to, 0, &device));
    Run(row.Get(), 200);
    EXPECT_LT(row->Offset(), -150.0f);
    EXPECT_TRUE(receiver.pulled.empty());

    // Up out of the band, more steeply than sideways: the item under the
    // finger at the height where it went down is pulled, at this move and at
    // every further one, and the row heads back to where it stood at the
    // press each time.
    finger.x = x - 100;
    finger.y = 305;
    const int32_t pressHeight[2] = {x + 5, 300};
    Widget* first = row->FindWidgetAt(pressHeight, false, 0);
    ASSERT_NE(nullptr, first);
    Widget* next = row->At(row->IndexOf(first) + 1);
    const int32_t moves[][2] = {{first->X() + 10, 200}, {first->X() + 14, 150}, {next->X() + 10, 90}};
    for (const auto& move : moves) {
        to[0] = move[0];
        to[1] = move[1];
        row->SetScroll(row->Offset(), 3.0f);
        EXPECT_TRUE(row->TouchMove(&finger, to, 0, &device));
        EXPECT_EQ(-100.0f, row->Target());
        EXPECT_EQ(0.0f, row->Velocity());
        finger.x = to[0];
        finger.y = to[1];
    }
    EXPECT_EQ((std::vector<Widget*>{first, first, next}), receiver.pulled);
    EXPECT_EQ(std::vector<int32_t>(3, 17004), receiver.words);
    Run(row.Get(), 4000);
    EXPECT_NEAR(-100.0f, row->Offset(), 1.0f);
    // The row sprang back and stays the owner's to pull from.
    to[0] = x + 6;
    to[1] = 60;
    EXPECT_TRUE(row->TouchMove(&finger, to, 0, &device));
    EXPECT_EQ(4u, receiver.pulled.size());
    EXPECT_TRUE(own.fired.empty()) << "a pull is not the row's click";
}

TEST_F(RowMenuTouches, MovesThatPullNothing) {
    // Items 50 wide in slots of 56 at height 300, the band from 280 to 320.
    struct Case {
        const char* what;
        bool freeDrag;
        int32_t fingers;
        int32_t index;
        // Where the finger went down relative to an item's left edge, and
        // where it moves to relative to that.
        int32_t start[2];
        int32_t move[2];
        bool taken;
    };
    const Case cases[] = {
        {"two fingers down", false, 2, 0, {20, 300}, {5, -100}, true},
        {"a free-drag row", true, 1, 0, {20, 300}, {5, -100}, true},
        {"more sideways than up", false, 1, 0, {20, 300}, {-60, -50}, true},
        {"as far sideways as up", false, 1, 0, {20, 300}, {50, -50}, true},
        {"still on the band", false, 1, 0, {20, 300}, {2, -19}, true},
        {"the second finger", false, 2, 1, {20, 300}, {5, -100}, true},
        {"over the gap between items", false, 1, 0, {52, 300}, {0, -100}, true},
        {"began above the band", false, 1, 0, {20, 279}, {5, -100}, false},
        {"began below the band", false, 1, 0, {20, 321}, {5, -100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PullReceiver receiver;
        TestPointer device;
        Ref<RowMenu> row = Row(30, c.freeDrag);
        row->pullAction.target = &receiver;
        row->SetScroll(-100.0f, 0.0f);
        Advance(row.Get(), 1);
        const int32_t x = row->At(3)->X() + c.start[0];
        TouchPoint& finger = device.touches[c.index];
        finger = Touch(x, c.start[1], x, c.start[1]);
        device.touches[0] = finger;
        device.touchCount = c.fingers;
        AsHandler(row.Get())->TouchDown(&finger, c.index, &device);
        const int32_t to[2] = {x + c.move[0], c.start[1] + c.move[1]};
        EXPECT_EQ(c.taken, row->TouchMove(&finger, to, c.index, &device));
        EXPECT_TRUE(receiver.pulled.empty());
    }
}

TEST_F(RowMenuTouches, WithoutATouchHeldTheHandedRecordDecides) {
    PullReceiver receiver;
    TestPointer device;
    Ref<RowMenu> row = Row(30, false);
    row->pullAction.target = &receiver;
    Advance(row.Get(), 1);
    const int32_t x = row->At(0)->X() + 20;
    // The device holds no touch: the handed record's start is read.
    TouchPoint above = Touch(x, 100, x, 100);
    TouchPoint on = Touch(x, 300, x, 300);
    const int32_t to[2] = {x + 2, 200};
    EXPECT_FALSE(row->TouchMove(&above, to, 0, &device));
    EXPECT_TRUE(row->TouchMove(&on, to, 0, &device));
    EXPECT_TRUE(receiver.pulled.empty()) << "no finger on the screen";
    // A plain pointer is one finger.
    EXPECT_TRUE(row->TouchMove(&on, to, 0, nullptr));
    ASSERT_EQ(1u, receiver.pulled.size());
    EXPECT_EQ(row->At(0), receiver.pulled[0]);
}

TEST_F(RowMenuTouches, TheBandIsDrawnCentredOnTheRowsHeight) {
    Ref<RowMenu> row = Row(3, true);
    Advance(row.Get(), 1);
    ASSERT_EQ(1u, painter.calls.size());
    EXPECT_EQ("FillRect", painter.calls[0].operation);
    EXPECT_EQ((std::vector<float>{0, 280, 1024, 40}), painter.calls[0].values);
    EXPECT_EQ(0xFFFFFF88u, painter.calls[0].colour);
    row->bandColour = 0;
    Advance(row.Get(), 1);
    EXPECT_EQ(1u, painter.calls.size());
}
