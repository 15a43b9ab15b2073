/*
 * Checks where menu items stand on screen, how fixed and ordinary items share one list, and what
 * opening a menu sets off. Time moves just when a test says so: Advance() adds milliseconds to the
 * real time and draws once, and the draw is what lays the items out. Run() repeats that in 16 ms
 * frames until a swing has settled. The random seed, the spin sign and the opening sound are
 * shared between menus, and the fixture puts them back after each test.
 */
#include "ui/Menu.h"

#include <gtest/gtest.h>

#include <cmath>

#include "MenuTesting.h"
#include "ui/OrbitalMenu.h"

namespace {

// The items of a menu by width, in list order.
std::vector<int32_t> Widths(const Menu& menu) {
    // Tests give their boxes different widths, so the list of widths serves as a list of
    // identities.
    std::vector<int32_t> out;
    for (int32_t i = 0; i < menu.Count(); ++i) {
        out.push_back(menu.At(i)->Width());
    }
    return out;
}

// Where an item at rest on the arc or ring stands: angle a, radius r (of the
// screen's width) about the centre (0.5, fraction - r) on a 1024 x 600 screen.
void ExpectOnOrbit(const Widget* item, int32_t a, float r, float fraction = 0.725f) {
    const float w = 1024.0f;
    const float h = 600.0f;
    // A full turn is 0x10000, and the mask brings negative or larger angles into the table's
    // range. The 0.5 rounds to the nearest pixel. At 0x4000 the cosine is 0 and the sine 1, so the
    // radius cancels out: x = 512 and y = 0.725 * 600 = 435, the bottom of the orbit. Smaller
    // angles lie to the left.
    EXPECT_NEAR(item->X(), 0.5f + (0.5f - r * TableCos(a & 0xFFFF)) * w, 1.0f);
    EXPECT_NEAR(item->Y(), 0.5f + (fraction - r + r * TableSin(a & 0xFFFF)) * h, 1.0f);
}

}  // namespace

using MenuFixedItems = MenuTest;

TEST_F(MenuFixedItems, SitAtTheBottomRightAndStayLastThroughAddingAndRemoving) {
    Ref<OrbitalMenu> menu = new OrbitalMenu(0);
    menu->AddFixedItem(Box(40), false);
    menu->AddFixedItem(Box(60), false);
    EXPECT_EQ(947, menu->At(0)->X());
    EXPECT_EQ(543, menu->At(0)->Y());
    // The second fixed item goes 40 pixels further left on the same line.
    EXPECT_EQ(907, menu->At(1)->X());
    EXPECT_EQ(543, menu->At(1)->Y());

    menu->AddWidget(Box(1));
    menu->AddWidget(Box(2));
    // Items added later are inserted ahead of the fixed ones. ItemCount() leaves the fixed ones
    // out, while At() and Count() include them.
    EXPECT_EQ((std::vector<int32_t>{1, 2, 40, 60}), Widths(*menu));
    EXPECT_EQ(2, menu->ItemCount());

    // Clears the ordinary items only; the fixed ones stay in the list and keep their parent.
    menu->RemoveAll();
    EXPECT_EQ((std::vector<int32_t>{40, 60}), Widths(*menu));
    EXPECT_EQ(0, menu->ItemCount());
    EXPECT_EQ(menu.Get(), menu->At(0)->Parent());

    Ref<Widget> back = Box(30);
    menu->AddWidget(Box(3));
    // With true the new item replaces both earlier fixed ones, while the ordinary item 3 stays. It
    // takes the place of the first fixed item, at 947 again in spite of its other width.
    menu->AddFixedItem(back, true);
    EXPECT_EQ((std::vector<int32_t>{3, 30}), Widths(*menu));
    EXPECT_EQ(1, menu->FixedCount());
    EXPECT_EQ(947, back->X());
}

TEST_F(MenuFixedItems, RemovingAnItemKeepsTheFixedOnesTrailingAndTheirCountExact) {
    Ref<OrbitalMenu> menu = new OrbitalMenu(0);
    menu->AddFixedItem(Box(40), false);
    menu->AddFixedItem(Box(60), false);
    Ref<Widget> first = Box(1);
    menu->AddWidget(first);
    menu->AddWidget(Box(2));
    menu->AddWidget(Box(3));

    menu->RemoveWidget(first.Get());
    EXPECT_EQ((std::vector<int32_t>{2, 3, 40, 60}), Widths(*menu));
    EXPECT_EQ(2, menu->FixedCount());
    EXPECT_EQ(nullptr, first->Parent());

    // Index 2 is the first fixed item, so this removal has to lower the fixed count as well.
    // Otherwise the split between ordinary and fixed items would be off by one.
    menu->RemoveWidget(menu->At(2));
    EXPECT_EQ((std::vector<int32_t>{2, 3, 60}), Widths(*menu));
    EXPECT_EQ(1, menu->FixedCount());
    EXPECT_EQ(2, menu->ItemCount());

    // Not a child: nothing changes.
    menu->RemoveWidget(first.Get());
    EXPECT_EQ(3, menu->Count());
}

using MenuOpening = MenuTest;

TEST_F(MenuOpening, PlaysTheInstalledSoundAtAPitchFromTheSharedGenerator) {
    Ref<OrbitalMenu> menu = new OrbitalMenu(0);
    // Without a sound the generator is left alone.
    RandomSeed = 5;
    menu->Open(false);
    EXPECT_EQ(5u, RandomSeed);
    // Opening sets the last step 1 ms into the past, so even a draw in the same millisecond has
    // some time to work with.
    EXPECT_EQ(EngineClock()->realTime - 1, menu->LastAnimationTime());

    Ref<NotingSound> sound = new NotingSound();
    Menu::InstallOpenSound(sound.Get());
    // Seeds whose next values are 0, 2^30 and the largest.
    const uint32_t seeds[] = {0xb13ab98bu, 0xf13ab98bu, 0x6c4e6ac6u};
    for (const uint32_t seed : seeds) {
        RandomSeed = seed;
        menu->Open(false);
        EXPECT_NE(seed, RandomSeed);
    }
    // Opening with true is silent: four openings with a sound installed leave three entries.
    menu->Open(true);
    ASSERT_EQ(3u, sound->played.size());
    // The pitch runs from 0.8 to 1 with the random value: 0 gives 0.8, and 2^30, half the range,
    // gives 0.8 + 0.1 = 0.9.
    EXPECT_FLOAT_EQ(0.8f, sound->played[0]);
    EXPECT_FLOAT_EQ(0.9f, sound->played[1]);
    // The top of the range rounds to 1 in single precision.
    EXPECT_LE(sound->played[2], 1.0f);
    EXPECT_GT(sound->played[2], 0.99f);
    // Both components get the same value, so noting x alone in the sound loses nothing.
    EXPECT_EQ(sound->pitch.x, sound->pitch.y);
}

TEST_F(MenuOpening, TheTitleIsCentredAboveTheBottomInTheMenusFontOnly) {
    NotingFont font("title");
    NotingFont other("other");
    Ref<OrbitalMenu> menu = new OrbitalMenu(0);
    menu->title = String::Wrap("Play");
    menu->font = &font;
    // Text is drawn in one pass per font, and the menu must queue its title just in the pass for
    // its own font. Answering both would draw it twice.
    menu->DrawText(&other);
    menu->DrawText(&font);
    EXPECT_TRUE(other.queued.empty());
    ASSERT_EQ(1u, font.queued.size());
    EXPECT_EQ("Play", font.queued[0].text);
    // 40 px wide; 20 px lines.
    EXPECT_EQ(492, font.queued[0].x);
    EXPECT_EQ(600 - 23 - 3, font.queued[0].y);
    EXPECT_EQ(0xFFFFFFFFu, font.queued[0].colour);
}

using OrbitalMenuLayout = MenuTest;

TEST_F(OrbitalMenuLayout, OneItemRestsAtTheBottomCentreWhateverItsWidth) {
    for (const int32_t width : {10, 120, 400}) {
        Ref<OrbitalMenu> menu = new OrbitalMenu(0);
        EXPECT_EQ(435, menu->Y());
        menu->AddWidget(Box(width));
        // Never opened: the first step already finds it at rest.
        EXPECT_EQ(0.0f, menu->Opening());
        // Items are placed while drawing, so one draw is needed before their positions mean
        // anything.
        Advance(menu.Get(), 1);
        EXPECT_EQ(512, menu->At(0)->X()) << width;
        EXPECT_EQ(435, menu->At(0)->Y()) << width;

        menu->Open(true);
        Advance(menu.Get(), 100);
        EXPECT_NE(435, menu->At(0)->Y()) << "swinging";
        // 88 frames of 16 ms, 1408 ms in all, enough for the opening to run down to 0.
        Run(menu.Get(), 1400);
        EXPECT_EQ(0.0f, menu->Opening());
        EXPECT_EQ(512, menu->At(0)->X()) << width;
        EXPECT_EQ(435, menu->At(0)->Y()) << width;
    }
}

TEST_F(OrbitalMenuLayout, ThreeItemsSpreadSymmetricallyAboutTheBottom) {
    Ref<OrbitalMenu> menu = new OrbitalMenu(0);
    for (int32_t i = 0; i < 3; ++i) {
        menu->AddWidget(Box(100));
    }
    menu->Open(true);
    Run(menu.Get(), 1400);
    // The radius is 1.75 item widths as a share of the screen's width: 175 / 1024, about 0.171.
    const float r = 1.75f * 100.0f / 1024.0f;
    // Neighbours are 9216 apart, about 50.6 degrees, with the middle one at the bottom. Item 0 is
    // at 7168, about 39.4 degrees, so its x is near 512 - 175 * 0.773 = 377, and item 2 mirrors it
    // at 647.
    ExpectOnOrbit(menu->At(0), 0x4000 - 9216, r);
    ExpectOnOrbit(menu->At(1), 0x4000, r);
    ExpectOnOrbit(menu->At(2), 0x4000 + 9216, r);
    EXPECT_EQ(1024, menu->At(0)->X() + menu->At(2)->X());
    EXPECT_EQ(menu->At(0)->Y(), menu->At(2)->Y());
}

TEST_F(OrbitalMenuLayout, EightItemsSpinOnARingAndTheNextMenuTurnsTheOtherWay) {
    Ref<OrbitalMenu> menu = new OrbitalMenu(0);
    for (int32_t i = 0; i < 8; ++i) {
        menu->AddWidget(Box(50));
    }
    // On the ring the radius follows the number of items: 8 * 0.0471239 is about 0.377, where 1.75
    // widths would give just 0.085.
    const float r = 8.0f * 0.0471239f;
    Advance(menu.Get(), 1);
    // Eight gaps of 9216 would exceed a full turn, so the items stand 65536 / 8 = 8192 apart. The
    // first keeps the arc's starting angle, half of 9216 back from the bottom per further item:
    // 16384 - 7 * 4608 = -15872.
    const int32_t a0 = 0x4000 + 4608 * (1 - 8);
    for (int32_t i = 0; i < 8; ++i) {
        ExpectOnOrbit(menu->At(i), a0 + i * 8192, r);
    }

    menu->Open(true);
    // Opening takes the shared sign for its own spin and then flips it for the next menu.
    EXPECT_EQ(20.0f, menu->SpinVelocity());
    EXPECT_EQ(-1, OrbitalMenu::SpinSign());
    // Opening set the last step 1 ms back: this one spans 11 ms.
    Advance(menu.Get(), 10);
    // The angle moves on before the velocity decays: 11 ms * 20 = 220, and after that 20 * (1 -
    // 0.011) = 19.78.
    EXPECT_EQ(220, menu->SpinAngle());
    EXPECT_FLOAT_EQ(20.0f * 0.989f, menu->SpinVelocity());

    Ref<OrbitalMenu> next = new OrbitalMenu(0);
    for (int32_t i = 0; i < 8; ++i) {
        next->AddWidget(Box(50));
    }
    next->Open(true);
    EXPECT_EQ(-20.0f, next->SpinVelocity());
    EXPECT_EQ(1, OrbitalMenu::SpinSign());
    Run(next.Get(), 2100);
    EXPECT_EQ(0.0f, next->Opening());
    // The spin has all but died away; the ring keeps its radius.
    const int32_t turned = a0 + next->SpinAngle();
    for (int32_t i = 0; i < 8; ++i) {
        ExpectOnOrbit(next->At(i), turned + i * 8192, r);
    }
}

TEST_F(OrbitalMenuLayout, ADragSetsTheSpinByItsSpeedWithinALimit) {
    Ref<OrbitalMenu> menu = new OrbitalMenu(0);
    for (int32_t i = 0; i < 8; ++i) {
        menu->AddWidget(Box(50));
    }
    struct Case {
        int32_t dx;
        float spin;
    };
    // 30 pixels at 50 steps a second give 1500 * 0.02275 / 0.377, about 90.5. 40 pixels would give
    // about 120.7 and are held at 100, in either direction.
    const Case cases[] = {{30, 30.0f * 50.0f * 0.02275f / (8.0f * 0.0471239f)}, {40, 100.0f}, {-40, -100.0f}, {0, 0.0f}};
    for (const Case& c : cases) {
        TouchPoint old = Touch(100, 300, 100, 300);
        const int32_t now[2] = {100 + c.dx, 300};
        EXPECT_TRUE(menu->TouchMove(&old, now, 1, nullptr));
        // Each drag replaces the spin rather than adding to it: -40 gives -100 straight after
        // +100, and a drag of no length stops the ring.
        EXPECT_NEAR(c.spin, menu->SpinVelocity(), 1e-3f) << c.dx;
    }
    EXPECT_NEAR(90.5f, cases[0].spin, 0.05f);
}

TEST_F(OrbitalMenuLayout, TheRowFlagLinesUpFourItemsButNotFive) {
    Ref<OrbitalMenu> menu = new OrbitalMenu(1);
    const int32_t moved[2] = {0, 300};
    // The position is kept as a fraction of the screen's height: 300 / 600 = 0.5.
    menu->SetPosition(moved);
    EXPECT_FLOAT_EQ(0.5f, menu->VerticalFraction());
    for (int32_t i = 0; i < 4; ++i) {
        menu->AddWidget(Box(50));
    }
    menu->Open(true);
    Run(menu.Get(), 1400);
    // 4 slots of 55 centred: the first starts at 402 and the cursor moves
    // by twice the halved slot, 54.
    for (int32_t i = 0; i < 4; ++i) {
        // The start is (1024 - 4 * 55) / 2 = 402. Half a slot is 27 in whole numbers, so the
        // centres fall at 429, 483, 537 and 591.
        EXPECT_EQ(402 + 27 + 54 * i, menu->At(i)->X()) << i;
        EXPECT_EQ(300, menu->At(i)->Y()) << i;
    }

    // The fifth item ends the row at the next draw, without reopening the menu, and the five stand
    // on an arc about the moved height.
    menu->AddWidget(Box(50));
    Advance(menu.Get(), 16);
    const float r = 1.75f * 50.0f / 1024.0f;
    for (int32_t i = 0; i < 5; ++i) {
        ExpectOnOrbit(menu->At(i), 0x4000 - 2 * 9216 + i * 9216, r, 0.5f);
    }
}
