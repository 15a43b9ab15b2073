#include <string>
#include <vector>

#include "PlayfieldTesting.h"
#include "game/objects/Flipper.h"
#include "scene/Message.h"
#include "ui/InputDevice.h"

namespace {

// The play controls as the flipper meets them: a handler that notes every
// touch offered to it and takes each one.
class TouchTaker : public InputHandler {
public:
    int32_t TouchDown(TouchPoint*, int32_t, InputDevice*) override { return ++downs; }
    int32_t TouchUp(TouchPoint*, int32_t, InputDevice*) override { return ++ups; }

    int32_t downs = 0;
    int32_t ups = 0;
};

}  // namespace

// Two devices, each with an older handler in a covered layer and the play
// controls in the top layer; a flipper in the world with a probe of what it
// plays.
class FlipperTest : public PlayfieldTest {
protected:
    void SetUp() override {
        PlayfieldTest::SetUp();
        for (Ref<InputDevice>& device : devices) {
            device = new InputDevice(String::Wrap("Touch"));
            platform->AddDevice(device.Get());
            covered.Attach(device.Get(), kSameLayer);
            device->PushLayer();
            controls.Attach(device.Get(), kSameLayer);
        }
        flipper = new Flipper();
        probe = new PlayProbe();
        flipper->AddComponent(probe.Get(), true);
        Place(flipper.Get(), 0.0f, 0.0f);
    }
    void TearDown() override {
        flipper = nullptr;
        covered.DetachFromAll();
        controls.DetachFromAll();
        while (!platform->Devices().IsEmpty()) {
            platform->TakeOutDevice(0);
        }
        for (Ref<InputDevice>& device : devices) {
            device = nullptr;
        }
        PlayfieldTest::TearDown();
    }

    int32_t Tell(int32_t kind) {
        Message message(kind, flipper.Get(), flipper.Get());
        return flipper->Receive(&message);
    }
    // The touch of the index goes down (or up) on the first device, as the
    // device offers it: true when some handler took it.
    bool Touch(bool down, int32_t index = 0) {
        InputDevice* device = devices[0].Get();
        return device->Offer([&](InputHandler* handler) {
            return (down ? handler->TouchDown(&touch, index, device) : handler->TouchUp(&touch, index, device)) != 0;
        });
    }

    Ref<InputDevice> devices[2];
    TouchTaker covered;
    TouchTaker controls;
    TouchPoint touch;
    Ref<Flipper> flipper;
    Ref<PlayProbe> probe;
};

TEST_F(FlipperTest, StartJoinsTheTopLayerOfEveryDeviceAndClearingTheHoleOrDyingLeavesThem) {
    Tell(MessageIds::kStart);
    // A second start does not join twice.
    Tell(MessageIds::kStart);
    for (const Ref<InputDevice>& device : devices) {
        EXPECT_TRUE(flipper->IsAttachedTo(device.Get()));
        ASSERT_EQ(device->EntryCount(), 4);
        EXPECT_EQ(device->Entry(3), static_cast<InputHandler*>(flipper.Get()));
        EXPECT_EQ(device->Entry(device->LayerStart()), &controls);
    }
    Tell(2);
    for (const Ref<InputDevice>& device : devices) {
        EXPECT_FALSE(flipper->IsAttachedTo(device.Get()));
        EXPECT_EQ(device->EntryCount(), 3);
    }
    Tell(MessageIds::kStart);
    flipper->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    flipper = nullptr;
    for (const Ref<InputDevice>& device : devices) {
        EXPECT_EQ(device->EntryCount(), 3);
        EXPECT_EQ(device->Entry(2), &controls);
    }
}

TEST_F(FlipperTest, OnlyTheFirstFingerMovesItAndOnlyWhileTheCharacterIsInFlight) {
    struct Case {
        int32_t index;
        int32_t teeState;
        int32_t flipState;
    };
    const Case cases[] = {
        {0, Tee::kEmpty, Flipper::kRising},
        {1, Tee::kEmpty, Flipper::kRest},
        {0, Tee::kLoaded, Flipper::kRest},
        {0, Tee::kLaunched, Flipper::kRest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index * 10 + c.teeState);
        flipper = new Flipper();
        probe = new PlayProbe();
        flipper->AddComponent(probe.Get(), true);
        Tell(MessageIds::kStart);
        tee->SetState(c.teeState);
        controls.downs = 0;
        EXPECT_TRUE(Touch(true, c.index));
        EXPECT_EQ(controls.downs, 1);
        EXPECT_EQ(flipper->FlipState(), c.flipState);
        EXPECT_EQ(probe->heard.size(), c.flipState == Flipper::kRest ? 0u : 1u);
        // A held flipper falls back at the first finger's lift only.
        Touch(false, c.index == 0 ? 1 : 0);
        EXPECT_EQ(flipper->FlipState(), c.flipState);
    }
}

TEST_F(FlipperTest, TheSwingFollowsTheFingerAndTheEndsOfItsRise) {
    // d: the first finger goes down, u: it lifts, e: the rise (or fall)
    // ends. The state after each step, and what was played.
    struct Case {
        const char* steps;
        const char* states;
        std::vector<std::string> played;
    };
    const Case cases[] = {
        {"deu", "120", {"Play Fire 1 by Flipper", "Play Fire -0.5"}},
        // A quick tap: one full rise, then one fall.
        {"due", "130", {"Play Fire 1 by Flipper", "Play Fire -0.5"}},
        // Pressing again during the rise after a lift holds it up again.
        {"dudeu", "13120", {"Play Fire 1 by Flipper", "Play Fire -0.5"}},
        // Pressing during the fall rises again from where the fall is.
        {"deud", "1201", {"Play Fire 1 by Flipper", "Play Fire -0.5", "Play Fire 1 by Flipper"}},
        // The end of the fall, and ends at rest, change nothing.
        {"eee", "000", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        flipper = new Flipper();
        probe = new PlayProbe();
        flipper->AddComponent(probe.Get(), true);
        Tell(MessageIds::kStart);
        controls.downs = 0;
        controls.ups = 0;
        std::string states;
        for (const char* step = c.steps; *step; ++step) {
            if (*step == 'e') {
                EXPECT_EQ(Tell(~MessageIds::kAction), 1);
            } else {
                // The play controls still get every touch.
                EXPECT_TRUE(Touch(*step == 'd'));
            }
            states += static_cast<char>('0' + flipper->FlipState());
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(probe->heard, c.played);
        int32_t downs = 0;
        int32_t ups = 0;
        for (const char* step = c.steps; *step; ++step) {
            downs += *step == 'd' ? 1 : 0;
            ups += *step == 'u' ? 1 : 0;
        }
        EXPECT_EQ(controls.downs, downs);
        EXPECT_EQ(controls.ups, ups);
    }
}

// The window going cancels the finger on every device: its lift never
// comes, so the flipper lets go once, as a lift would, and is down when the
// window is back.
TEST_F(FlipperTest, AFlipperHeldAsTheWindowGoesFallsBackOnce) {
    Tell(MessageIds::kStart);
    tee->SetState(Tee::kEmpty);
    Touch(true);
    Tell(~MessageIds::kAction);
    ASSERT_EQ(flipper->FlipState(), Flipper::kHeld);
    for (const Ref<InputDevice>& device : devices) {
        device->CancelAll();
    }
    EXPECT_EQ(flipper->FlipState(), Flipper::kRest);
    EXPECT_EQ(probe->heard, (std::vector<std::string>{"Play Fire 1 by Flipper", "Play Fire -0.5"}));
}
