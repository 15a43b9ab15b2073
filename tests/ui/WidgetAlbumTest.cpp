/*
 * Tests the sideways-scrolling album: where it places its items, how it scrolls, settles and
 * opens, and which touches it takes. The scroll position is counted in items, so 2.0 puts item 2
 * in the centre. A drag sets a velocity; the position, and the selection that follows it, change
 * as Advance and Run let time pass, with a spring pulling towards the selected item. Tests
 * therefore advance the clock, sometimes by just 1, before they read the outcome of a scroll.
 */
#include "ui/WidgetAlbum.h"

#include <gtest/gtest.h>

#include "AlbumTesting.h"
#include "DirectorTesting.h"

using AlbumPlacing = AlbumTest;

TEST_F(AlbumPlacing, TheSelectedItemSitsCentredAndTheOthersBesideItInTheBand) {
    Ref<FilmStrip> strip = Strip(5);
    // A shorter item is centred in the band from the album's height down.
    static_cast<BoxWidget*>(strip->At(3))->height = 40;
    strip->Layout();
    // The spacing of 23 counts only between items: 385 + 92 = 477. The extents below ignore this
    // width and cover the full 1024 of the screen.
    EXPECT_EQ(5 * 77 + 4 * 23, strip->AlbumWidth());
    EXPECT_EQ(60, strip->AlbumHeight());
    int32_t min[2];
    int32_t max[2];
    strip->GetExtents(min, max);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 1024, 60}), (std::vector<int32_t>{min[0], min[1], max[0], max[1]}));

    // The selected item is 77 wide, so centring on 512 gives 473.5, which lands on 474. A slot is
    // 11 + 77 + 11 = 99, though rounding makes one of the steps 100.
    SettleOn(strip.Get(), 2);
    // Half the spacing on each side of every item, rounded down.
    EXPECT_EQ((std::vector<int32_t>{275, 374, 474, 573, 672}), Xs(*strip));
    for (int32_t i = 0; i < 5; ++i) {
        // Item 3 is 40 high in a band of 60, so it starts at 300 + (60 - 40) / 2 = 310.
        EXPECT_EQ(i == 3 ? 310 : 300, strip->At(i)->Y()) << i;
        EXPECT_EQ(i == 2 ? 1.0f : 0.0f, static_cast<HighlightBox*>(strip->At(i))->highlight) << i;
    }
    // A quarter of a slot past the item: it sits 25 px left of the centre.
    strip->SetScroll(2.25f, 0.0f);
    Advance(strip.Get(), 1);
    EXPECT_EQ(2, strip->Selected());
    EXPECT_EQ(449, strip->At(2)->X());
}

// Fixed items are kept after the row in the child list: the widget added later still gets index 2,
// and the fixed box is found at 3. ItemCount and AlbumWidth cover the row alone.
TEST_F(AlbumPlacing, FixedItemsStayAtTheCornerOutOfTheRow) {
    Ref<FilmStrip> strip = Strip(2);
    strip->AddFixedItem(Box(40), false);
    strip->AddWidget(new HighlightBox(77, 60));
    EXPECT_EQ(3, strip->ItemCount());
    EXPECT_EQ(3 * 77 + 2 * 23, strip->AlbumWidth());
    SettleOn(strip.Get(), 2);
    EXPECT_EQ(947, strip->At(3)->X());
    EXPECT_EQ(474, strip->At(2)->X());
}

using AlbumScrolling = AlbumTest;

TEST_F(AlbumScrolling, FlungPastTheEndItClampsAndSpringsBack) {
    Ref<FilmStrip> strip = Strip(5);
    SettleOn(strip.Get(), 3);
    TouchPoint old = Touch(600, 320, 600, 320);
    const int32_t to[2] = {540, 320};
    EXPECT_TRUE(strip->TouchMove(&old, to, 0, nullptr));
    // Each pixel dragged gives 0.06: -60 * 0.06 = -3.6. Dragging left makes the velocity negative
    // yet raises the scroll position.
    EXPECT_FLOAT_EQ(-3.6f, strip->Velocity());
    EXPECT_TRUE(strip->Dragging());
    EXPECT_FALSE(strip->Changed());
    float furthest = 0.0f;
    for (int32_t t = 0; t < 4000; t += 16) {
        Advance(strip.Get(), 16);
        // The position may overshoot the last item, but the selection stops at 4. The check for
        // 4.1 after the loop makes sure that these expectations really ran.
        if (strip->ScrollPosition() > 4.0f) {
            EXPECT_EQ(4, strip->Selected());
            EXPECT_TRUE(strip->Changed());
        }
        furthest = std::max(furthest, strip->ScrollPosition());
    }
    EXPECT_GT(furthest, 4.1f);
    EXPECT_EQ(4, strip->Selected());
    EXPECT_NEAR(4.0f, strip->ScrollPosition(), 0.01f);
    // The spring need only come within 0.01 of the item, so the pixel position may be off by one.
    EXPECT_NEAR(474, strip->At(4)->X(), 1);

    // And before the first item the same way.
    old = Touch(400, 320, 400, 320);
    const int32_t back[2] = {800, 320};
    strip->TouchMove(&old, back, 0, nullptr);
    // 400 * 0.06 would be 24; the velocity is limited to 20.
    EXPECT_FLOAT_EQ(20.0f, strip->Velocity());
    Run(strip.Get(), 8000);
    EXPECT_EQ(0, strip->Selected());
    EXPECT_NEAR(0.0f, strip->ScrollPosition(), 0.01f);
}

// The selection is the position plus a half, rounded down. A tie does not favour the item already
// selected: from item 1, a position of 1.5 moves on to 2, while 0.5 stays at 1.
TEST_F(AlbumScrolling, HalfWayTheLaterItemIsTaken) {
    struct Case {
        float position;
        int32_t selected;
    };
    const Case cases[] = {{1.49f, 1}, {1.5f, 2}, {0.5f, 1}, {0.49f, 0}};
    for (const Case& c : cases) {
        Ref<FilmStrip> strip = Strip(5);
        strip->SetSelected(1);
        strip->SetScroll(c.position, 0.0f);
        Advance(strip.Get(), 1);
        EXPECT_EQ(c.selected, strip->Selected()) << c.position;
    }
}

TEST_F(AlbumScrolling, ADragAwayMeetsNoSpringUntilTheNextItemTakesOver) {
    Ref<FilmStrip> strip = Strip(5);
    SettleOn(strip.Get(), 1);
    TouchPoint old = Touch(600, 320, 600, 320);
    const int32_t to[2] = {580, 320};
    strip->TouchMove(&old, to, 0, nullptr);
    float last = strip->ScrollPosition();
    // The growth asserted on each step also bounds the loop: if the position stalled or turned
    // back, ASSERT_GT would leave the test.
    while (strip->ScrollPosition() < 1.5f) {
        Advance(strip.Get(), 4);
        ASSERT_GT(strip->ScrollPosition(), last) << "no spring while dragged away";
        last = strip->ScrollPosition();
        if (strip->ScrollPosition() < 1.5f) {
            EXPECT_EQ(1, strip->Selected());
            EXPECT_TRUE(strip->Dragging());
        }
    }
    // Passing 1.5 hands the selection to item 2 and ends the drag state, so the spring now pulls
    // on to 2.0 instead of back to 1.
    EXPECT_EQ(2, strip->Selected());
    EXPECT_FALSE(strip->Dragging());
    Run(strip.Get(), 4000);
    EXPECT_EQ(2, strip->Selected());
    EXPECT_NEAR(2.0f, strip->ScrollPosition(), 0.01f);
}

TEST_F(AlbumScrolling, OpeningStartsALittleOffTheSelectedItem) {
    Ref<NotingSound> sound = new NotingSound();
    Menu::InstallOpenSound(sound.Get());
    struct Case {
        // Its next value is odd (1) or even (0).
        uint32_t seed;
        float position;
    };
    // The parity of the random draw picks the side, 3.6 for odd and 4.4 for even, and one seed is
    // given for each.
    const Case cases[] = {{0x76270850u, 4.0f - 0.4f}, {0xb13ab98bu, 4.0f + 0.4f}};
    for (const Case& c : cases) {
        Ref<FilmStrip> strip = Strip(5);
        // 7 is past the last of five items and comes out as 4. The scroll position and velocity
        // set next are there to be replaced by Open.
        strip->SetSelected(7);
        strip->SetScroll(1.0f, 5.0f);
        RandomSeed = c.seed;
        strip->Open(true);
        EXPECT_EQ(4, strip->Selected());
        EXPECT_FLOAT_EQ(c.position, strip->ScrollPosition());
        EXPECT_EQ(0.0f, strip->Velocity());
        EXPECT_EQ(EngineClock()->realTime, strip->LastAnimationTime());
        Run(strip.Get(), 4000);
        EXPECT_NEAR(4.0f, strip->ScrollPosition(), 0.01f);
    }
    // Open(true) is silent, while Open(false) plays the installed sound once.
    EXPECT_TRUE(sound->played.empty());
    Strip(1)->Open(false);
    EXPECT_EQ(1u, sound->played.size());
}

using AlbumTouches = AlbumTest;

TEST_F(AlbumTouches, AReleaseGoesToTheSelectedItemOrSelectsAnother) {
    NotingReceiver receiver;
    Ref<FilmStrip> strip = Strip(5);
    for (int32_t i = 0; i < 5; ++i) {
        // Action n reports n * 1000 when released on, so item 2, with action 3, reports 3000.
        strip->At(i)->SetAction(ActionFor(receiver, i + 1));
    }
    SettleOn(strip.Get(), 2);
    // On the selected item: its own click.
    TouchPoint onSelected = Touch(500, 320, 500, 320);
    EXPECT_TRUE(AsHandler(strip.Get())->TouchDown(&onSelected, 0, nullptr));
    EXPECT_TRUE(AsHandler(strip.Get())->TouchUp(&onSelected, 0, nullptr));
    EXPECT_EQ(std::vector<int32_t>{3000}, receiver.fired);
    // On another item: selected without its click, and not scrolled to.
    TouchPoint onFourth = Touch(590, 320, 590, 320);
    // A press on an item that is not selected is declined, yet the release there is taken, so a
    // release does not depend on a press having been taken.
    EXPECT_FALSE(AsHandler(strip.Get())->TouchDown(&onFourth, 0, nullptr));
    EXPECT_TRUE(AsHandler(strip.Get())->TouchUp(&onFourth, 0, nullptr));
    EXPECT_EQ(3, strip->Selected());
    EXPECT_TRUE(strip->Changed());
    EXPECT_EQ(1u, receiver.fired.size());
    // The release changes the selection at once, but the position waits for time to advance.
    EXPECT_FLOAT_EQ(2.0f, strip->ScrollPosition());
    // Between the items and off the band: nobody's.
    TouchPoint between = Touch(560, 320, 560, 320);
    // Item 2 ends at 474 + 77 = 551 and item 3 starts at 573, so x = 560 falls in the gap.
    TouchPoint below = Touch(500, 500, 500, 500);
    EXPECT_FALSE(AsHandler(strip.Get())->TouchUp(&between, 0, nullptr));
    EXPECT_FALSE(AsHandler(strip.Get())->TouchUp(&below, 0, nullptr));
    // A fixed item takes a release on it.
    strip->AddFixedItem(Box(40), false);
    strip->At(5)->SetAction(ActionFor(receiver, 9));
    TouchPoint onFixed = Touch(950, 560, 950, 560);
    EXPECT_TRUE(AsHandler(strip.Get())->TouchUp(&onFixed, 0, nullptr));
    EXPECT_EQ(9000, receiver.fired.back());
}

// An item that, released on, empties the album that holds it and lets the
// album go, then declines the release: the album asks on.
class DroppingBox : public HighlightBox {
public:
    DroppingBox() : HighlightBox(77, 60) {}
    using Widget::TouchUp;
    bool TouchUp(const TouchPoint*, int32_t, InputDevice*) override {
        if (album) {
            album->RemoveAll();
            album = nullptr;
        }
        return false;
    }
    // Forms a cycle with the album that holds this item. TouchUp breaks it; until then the two
    // keep each other alive.
    Ref<WidgetAlbum> album;
};

TEST_F(AlbumTouches, AnItemThatEmptiesAndDropsTheAlbumLeavesNothingFreedUnderIt) {
    Ref<FilmStrip> strip = Strip(0);
    Ref<DroppingBox> item = new DroppingBox();
    strip->AddWidget(item);
    strip->AddWidget(new HighlightBox(77, 60));
    strip->AddFixedItem(Box(40), false);
    SettleOn(strip.Get(), 0);
    // From here the item's reference alone keeps the album alive, so raw is good for the call
    // below but not after it. The local item Ref keeps the item itself readable afterwards.
    FilmStrip* raw = strip.Get();
    item->album = raw;
    strip = nullptr;
    TouchPoint onSelected = Touch(500, 320, 500, 320);
    EXPECT_FALSE(AsHandler(raw)->TouchUp(&onSelected, 0, nullptr));
    EXPECT_EQ(nullptr, item->album.Get());
}

TEST_F(AlbumTouches, AnEmptyAlbumTakesNothingAndPlacesNothing) {
    NotingReceiver receiver;
    Ref<FilmStrip> strip = Strip(0);
    strip->AddFixedItem(Box(40), false);
    strip->At(0)->SetAction(ActionFor(receiver, 9));
    strip->Open(true);
    EXPECT_EQ(-1, strip->Selected());
    const int32_t last = strip->LastAnimationTime();
    Advance(strip.Get(), 16);
    // Without row items the album does not animate, so its animation time stands still, yet the
    // fixed item still has its place at 947.
    EXPECT_EQ(last, strip->LastAnimationTime());
    EXPECT_EQ(947, strip->At(0)->X());
    TouchPoint onFixed = Touch(950, 560, 950, 560);
    // In an album with row items a release at this point reaches the fixed item; with an empty row
    // nothing is passed on to it.
    EXPECT_FALSE(AsHandler(strip.Get())->TouchDown(&onFixed, 0, nullptr));
    EXPECT_FALSE(AsHandler(strip.Get())->TouchUp(&onFixed, 0, nullptr));
    EXPECT_TRUE(receiver.fired.empty());

    // Items added after it opened empty: the first stands in for the
    // selection it was left with.
    strip->AddWidget(new HighlightBox(77, 60));
    strip->AddWidget(new HighlightBox(77, 60));
    Run(strip.Get(), 2000);
    EXPECT_EQ(0, strip->Selected());
    EXPECT_NEAR(474, strip->At(0)->X(), 1);
    // Items removed under the selection: the last one stands in.
    strip->SetSelected(1);
    strip->RemoveWidget(strip->At(1));
    Run(strip.Get(), 2000);
    EXPECT_EQ(0, strip->Selected());
}

TEST_F(AlbumTouches, WithoutFreeDragOnlyTouchesBegunOnTheBandScroll) {
    TestPointer device;
    Ref<FilmStrip> strip = Strip(5, false);
    const int32_t to[2] = {520, 320};
    struct Case {
        int32_t startY;
        bool taken;
    };
    // The band runs from 300 to 360, both ends included.
    const Case cases[] = {{299, false}, {300, true}, {360, true}, {361, false}};
    for (const Case& c : cases) {
        TouchPoint old = Touch(500, c.startY, 500, c.startY);
        EXPECT_EQ(c.taken, strip->TouchMove(&old, to, 0, nullptr)) << c.startY;
        // The device's first touch decides while it holds one.
        device.touches[0] = old;
        device.touchCount = 1;
        // y = 100 is off the band, so this move can be taken only on the strength of the touch the
        // device holds, not of the one passed in.
        TouchPoint elsewhere = Touch(500, 100, 500, 100);
        EXPECT_EQ(c.taken, strip->TouchMove(&elsewhere, to, 0, &device)) << c.startY;
        device.touchCount = 0;
        EXPECT_FALSE(strip->TouchMove(&elsewhere, to, 0, &device)) << "no touch held";
    }
    // A second finger is taken without moving the album.
    strip->SetScroll(2.0f, 0.0f);
    TouchPoint second = Touch(500, 320, 500, 320);
    EXPECT_TRUE(strip->TouchMove(&second, to, 1, nullptr));
    // SetScroll has just cleared the velocity, and a move with index 1 must add nothing to it.
    EXPECT_EQ(0.0f, strip->Velocity());
}

TEST_F(AlbumTouches, TheBandIsDrawnAroundTheAlbumWithItsSpacing) {
    Ref<FilmStrip> strip = Strip(3);
    strip->bandColour = 0x11223344u;
    Advance(strip.Get(), 1);
    ASSERT_EQ(1u, painter.calls.size());
    EXPECT_EQ("FillRect", painter.calls[0].operation);
    // The band reaches one spacing beyond the items above and below: it starts at 300 - 23 = 277
    // and is 60 + 2 * 23 = 106 high.
    EXPECT_EQ((std::vector<float>{0, 277, 1024, 106}), painter.calls[0].values);
    EXPECT_EQ(0x11223344u, painter.calls[0].colour);
}
