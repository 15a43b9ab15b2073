#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "AlbumTesting.h"
#include "MenuTesting.h"
#include "ui/Popup.h"
#include "ui/RowMenu.h"

namespace {

// A box that counts the cancels it hears.
class CancelCountingBox : public BoxWidget {
public:
    CancelCountingBox() : BoxWidget(0, 0, 40, 20) {}
    void CancelHeld(InputDevice*) override { ++cancels; }
    int32_t cancels = 0;
};

using CancelledTouches = AlbumTest;

}  // namespace

TEST_F(CancelledTouches, APressCancelledReachesEveryWidgetAndNothingFiresOrOpens) {
    // A container holding a row that holds a pop-up over one item, and a
    // box of its own: what a release would carry out, a cancel does not.
    NotingReceiver receiver;
    Ref<WidgetContainer> screen = new WidgetContainer();
    Ref<RowMenu> row = new RowMenu(true);
    Ref<Popup> popup = new Popup(new BoxWidget(0, 0, 40, 20), new BoxWidget(0, 0, 40, 20), false);
    Ref<CancelCountingBox> item = new CancelCountingBox();
    item->SetAction(ActionFor(receiver, 3));
    popup->AddWidget(item.Get());
    row->AddWidget(popup.Get());
    Ref<CancelCountingBox> button = new CancelCountingBox();
    button->SetAction(ActionFor(receiver, 1));
    const int32_t at[2] = {600, 100};
    button->SetPosition(at);
    screen->AddWidget(row.Get());
    screen->AddWidget(button.Get());
    const int32_t popupAt[2] = {100, 500};
    popup->SetPosition(popupAt);

    // The pop-up's header held; the button, which took nothing, hears the
    // cancel too.
    TouchPoint onHeader = Touch(110, 505, 110, 505);
    onHeader.pressTime = EngineClock()->realTime;
    ASSERT_TRUE(AsHandler(screen.Get())->TouchDown(&onHeader, 0, nullptr));
    ASSERT_TRUE(popup->IsPressed());
    AsHandler(screen.Get())->CancelHeld(nullptr);
    EXPECT_EQ(item->cancels, 1);
    EXPECT_EQ(button->cancels, 1);
    EXPECT_FALSE(popup->IsPressed());

    // The first finger's next release, over the pop-up's item, is no longer
    // the pop-up's: nothing fires and the list stays closed.
    const int32_t itemAt[2] = {item->X() + 5, item->Y() + 5};
    TouchPoint overItem = Touch(itemAt[0], itemAt[1], itemAt[0], itemAt[1]);
    overItem.pressTime = EngineClock()->realTime;
    EXPECT_FALSE(popup->TouchUp(&overItem, 0, nullptr));
    EXPECT_EQ(popup->IsOpen(), 0);
    EXPECT_TRUE(receiver.fired.empty());
    // A new tap on the header opens it.
    EXPECT_TRUE(AsHandler(screen.Get())->TouchDown(&onHeader, 0, nullptr));
    EXPECT_TRUE(AsHandler(screen.Get())->TouchUp(&onHeader, 0, nullptr));
    EXPECT_EQ(popup->IsOpen(), 1);
}

TEST_F(CancelledTouches, ADragCancelledLeavesNoGlide) {
    struct Case {
        const char* what;
        std::function<Ref<Menu>()> make;
        std::function<float(Menu&)> speed;
    };
    const Case cases[] = {
        {"a row",
         [] {
             Ref<RowMenu> row = new RowMenu(true);
             for (int32_t i = 0; i < 40; ++i) {
                 row->AddWidget(Box(50));
             }
             row->SetScroll(-300.0f, 0.0f);
             return Ref<Menu>(row.Get());
         },
         [](Menu& menu) { return static_cast<RowMenu&>(menu).Velocity(); }},
        {"an album", [] { return Ref<Menu>(Strip(10).Get()); },
         [](Menu& menu) { return static_cast<WidgetAlbum&>(menu).Velocity(); }},
        {"a ring",
         [] {
             Ref<OrbitalMenu> ring = new OrbitalMenu(0);
             for (int32_t i = 0; i < 8; ++i) {
                 ring->AddWidget(Box(40));
             }
             return Ref<Menu>(ring.Get());
         },
         [](Menu& menu) { return static_cast<OrbitalMenu&>(menu).SpinVelocity(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Menu> menu = c.make();
        Advance(menu.Get(), 1);
        TouchPoint finger = Touch(500, 320, 500, 320);
        const int32_t to[2] = {530, 320};
        AsHandler(menu.Get())->TouchMove(&finger, to[0], to[1], 0, nullptr);
        ASSERT_NE(c.speed(*menu), 0.0f);
        AsHandler(menu.Get())->CancelHeld(nullptr);
        EXPECT_EQ(c.speed(*menu), 0.0f);
    }
    // The album settles on the item it stood nearest, no longer dragged.
    Ref<FilmStrip> strip = Strip(10);
    SettleOn(strip.Get(), 4);
    TouchPoint finger = Touch(500, 320, 500, 320);
    const int32_t to[2] = {460, 320};
    strip->TouchMove(&finger, to, 0, nullptr);
    Advance(strip.Get(), 20);
    ASSERT_TRUE(strip->Dragging());
    const int32_t nearest = static_cast<int32_t>(std::lround(strip->ScrollPosition()));
    AsHandler(strip.Get())->CancelHeld(nullptr);
    EXPECT_FALSE(strip->Dragging());
    Run(strip.Get(), 3000);
    EXPECT_EQ(strip->Selected(), nearest);
    EXPECT_NEAR(strip->ScrollPosition(), static_cast<float>(nearest), 0.01f);
}
