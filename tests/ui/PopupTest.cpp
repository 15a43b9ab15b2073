#include "ui/Popup.h"

#include <gtest/gtest.h>

#include <vector>

#include "WidgetTesting.h"
#include "object/Clock.h"
#include "ui/GamePause.h"

namespace {

// Holds the engine clock's real time for the test and gives it back.
class PopupTest : public ::testing::Test {
protected:
    void SetUp() override { savedReal = EngineClock()->realTime; }
    void TearDown() override { EngineClock()->realTime = savedReal; }

    // A touch pressed at the time, released now.
    TouchPoint Tap(int32_t startX, int32_t startY, int32_t x, int32_t y, int32_t held) {
        TouchPoint touch = Touch(startX, startY, x, y);
        touch.pressTime = 1000;
        EngineClock()->realTime = 1000 + held;
        return touch;
    }

    // A header 40 x 20 at (100, 500) over a background of the same size.
    Ref<Popup> MakePopup() {
        Ref<Popup> popup = new Popup(new BoxWidget(0, 0, 40, 20), new BoxWidget(0, 0, 40, 20), false);
        const int32_t at[2] = {100, 500};
        popup->SetPosition(at);
        return popup;
    }

    int32_t savedReal = 0;
};

// The game as a dialog box sees it.
class FakeGame : public GamePause {
public:
    FakeGame() { GamePause::Install(this); }
    ~FakeGame() { GamePause::Install(nullptr); }
    bool IsGamePaused() const override { return paused; }
    void SetGamePaused(bool paused_) override {
        paused = paused_;
        ++changes;
    }
    bool paused = false;
    int32_t changes = 0;
};

}  // namespace

TEST_F(PopupTest, ShortStillTapsToggleTheList) {
    Ref<Popup> popup = MakePopup();
    struct Case {
        int32_t dx;
        int32_t dy;
        int32_t held;
        int32_t open;
    } cases[] = {
        {5, 0, 150, 1},  // opens
        {0, 5, 150, 0},  // closes again
        {0, 0, 250, 0},  // held too long
        {4, 4, 100, 0},  // moved 8 pixels
        {0, 0, 199, 1},
    };
    for (const Case& c : cases) {
        TouchPoint touch = Tap(110, 505, 110 + c.dx, 505 + c.dy, c.held);
        EXPECT_TRUE(popup->TouchDown(&touch, 0, nullptr));
        EXPECT_TRUE(popup->IsPressed());
        EXPECT_TRUE(AsHandler(popup.Get())->TouchUp(&touch, 0, nullptr));
        EXPECT_FALSE(popup->IsPressed());
        EXPECT_EQ(c.open, popup->IsOpen()) << c.dx << "," << c.dy << " " << c.held;
    }
    // Not pressed, a release is not the pop-up's.
    TouchPoint elsewhere = Tap(600, 100, 600, 100, 10);
    EXPECT_FALSE(popup->TouchDown(&elsewhere, 0, nullptr));
    EXPECT_FALSE(popup->TouchUp(&elsewhere, 0, nullptr));
}

TEST_F(PopupTest, APressWhoseReleaseNeverCameTakesNoLaterTapElsewhere) {
    Ref<Popup> popup = MakePopup();
    // Pressed on the header; the release went to no one (a row that was
    // dragged sideways keeps it from its items).
    TouchPoint dragged = Tap(110, 505, 300, 505, 400);
    ASSERT_TRUE(popup->TouchDown(&dragged, 0, nullptr));
    // While held, another finger's press is its own too.
    EXPECT_TRUE(popup->TouchDown(&dragged, 1, nullptr));

    // The next tap, somewhere else, is not the pop-up's: it stays closed.
    TouchPoint elsewhere = Tap(600, 100, 600, 100, 50);
    EXPECT_FALSE(popup->TouchDown(&elsewhere, 0, nullptr));
    EXPECT_FALSE(popup->IsPressed());
    EXPECT_FALSE(popup->TouchUp(&elsewhere, 0, nullptr));
    EXPECT_EQ(0, popup->IsOpen());
    // A tap on it still opens it.
    TouchPoint onHeader = Tap(110, 505, 110, 505, 50);
    EXPECT_TRUE(popup->TouchDown(&onHeader, 0, nullptr));
    EXPECT_TRUE(popup->TouchUp(&onHeader, 0, nullptr));
    EXPECT_EQ(1, popup->IsOpen());
}

TEST_F(PopupTest, StacksChildrenUpwardsAboveTheHeader) {
    Ref<Popup> popup = MakePopup();
    Ref<BoxWidget> first = new BoxWidget(0, 0, 10, 40);
    Ref<BoxWidget> second = new BoxWidget(0, 0, 10, 41);
    Ref<BoxWidget> third = new BoxWidget(0, 0, 10, 30);
    popup->AddWidget(first);
    popup->AddWidget(second);
    popup->AddWidget(third);
    const int32_t at[2] = {100, 500};
    popup->SetPosition(at);
    EXPECT_EQ(400, first->Y());
    EXPECT_EQ(440, second->Y());
    EXPECT_EQ(475, third->Y());
    EXPECT_EQ(100, third->X());
    // Closed, the children are not hit; open, they are.
    const int32_t onFirst[2] = {105, 405};
    EXPECT_FALSE(popup->HitTest(onFirst, 0));
    EXPECT_EQ(nullptr, popup->FindWidgetAt(onFirst, false, 0));
    TouchPoint tap = Tap(110, 505, 110, 505, 50);
    popup->TouchDown(&tap, 0, nullptr);
    popup->TouchUp(&tap, 0, nullptr);
    EXPECT_TRUE(popup->HitTest(onFirst, 0));
    EXPECT_EQ(first.Get(), popup->FindWidgetAt(onFirst, false, 0));
    EXPECT_EQ(20, popup->Height());
}

TEST_F(PopupTest, ChildTapFiresAndClosesWhileOtherFingersAndDisablingHoldBack) {
    NotingReceiver receiver;
    Ref<Popup> popup = MakePopup();
    Ref<BoxWidget> child = new BoxWidget(0, 0, 40, 20);
    child->SetAction(ActionFor(receiver, 5));
    popup->AddWidget(child);
    const int32_t at[2] = {100, 500};
    popup->SetPosition(at);
    TouchPoint open = Tap(110, 505, 110, 505, 50);
    popup->TouchDown(&open, 0, nullptr);
    popup->TouchUp(&open, 0, nullptr);
    ASSERT_EQ(1, popup->IsOpen());

    TouchPoint onChild = Tap(105, 485, 105, 485, 50);
    EXPECT_TRUE(popup->TouchDown(&onChild, 0, nullptr));
    // A second finger's release leaves it pressed.
    EXPECT_TRUE(popup->TouchUp(&onChild, 1, nullptr));
    EXPECT_TRUE(popup->IsPressed());
    EXPECT_TRUE(receiver.fired.empty());
    EXPECT_TRUE(popup->TouchUp(&onChild, 0, nullptr));
    EXPECT_EQ((std::vector<int32_t>{5000}), receiver.fired);
    EXPECT_EQ(0, popup->IsOpen());

    // Disabled, it swallows the release without passing it on or toggling.
    open = Tap(110, 505, 110, 505, 50);
    popup->TouchDown(&open, 0, nullptr);
    popup->TouchUp(&open, 0, nullptr);
    popup->SetEnabled(false, false);
    EXPECT_TRUE(child->IsDimmed());
    EXPECT_TRUE(popup->Header()->IsDimmed());
    EXPECT_TRUE(popup->TouchDown(&onChild, 0, nullptr));
    EXPECT_TRUE(popup->TouchUp(&onChild, 0, nullptr));
    EXPECT_EQ(1u, receiver.fired.size());
    EXPECT_EQ(1, popup->IsOpen());
    EXPECT_FALSE(popup->IsPressed());
}

TEST_F(PopupTest, DialogPausesTheRunningGameUntilItClosesOnce) {
    FakeGame game;
    NotingReceiver receiver;
    Ref<WidgetContainer> root = new WidgetContainer();
    Ref<DialogBox> dialog = new DialogBox();
    dialog->SetAction(ActionFor(receiver, 8));
    root->AddWidget(dialog);
    EXPECT_TRUE(game.paused);
    EXPECT_TRUE(dialog->IsPausing());
    dialog->Close();
    EXPECT_FALSE(game.paused);
    EXPECT_EQ(0, root->Count());
    EXPECT_EQ((std::vector<int32_t>{8000}), receiver.fired);
    const int32_t changes = game.changes;
    dialog->Close();
    EXPECT_EQ(changes, game.changes);
    EXPECT_EQ(1u, receiver.fired.size());

    // A game paused before stays paused.
    Ref<DialogBox> second = new DialogBox();
    game.paused = true;
    root->AddWidget(second);
    second->Close();
    EXPECT_TRUE(game.paused);
}

TEST_F(PopupTest, DialogTakesEveryTouchAndClosingInsideItsReleaseFreesNothingUnderTheWalk) {
    NotingReceiver receiver;
    Ref<WidgetContainer> root = new WidgetContainer();
    Ref<BoxWidget> button = new BoxWidget(10, 10, 20, 20);
    button->SetAction(ActionFor(receiver, 3));
    {
        Ref<DialogBox> dialog = new DialogBox();
        dialog->SetAction(ActionFor(receiver, 8));
        dialog->AddWidget(button);
        root->AddWidget(dialog);
    }
    TouchPoint outside = Touch(500, 500, 500, 500);
    EXPECT_TRUE(root->TouchDown(&outside, 0, nullptr));
    EXPECT_TRUE(root->TouchUp(&outside, 0, nullptr));
    EXPECT_EQ(1, root->Count());
    EXPECT_TRUE(receiver.fired.empty());

    // The root held the only reference: the dialog goes as the release ends.
    TouchPoint onButton = Touch(15, 15, 15, 15);
    EXPECT_TRUE(AsHandler(root.Get())->TouchUp(&onButton, 0, nullptr));
    EXPECT_EQ((std::vector<int32_t>{3000, 8000}), receiver.fired);
    EXPECT_EQ(0, root->Count());
    EXPECT_EQ(1, button->GetRefCount());
}
