/*
 * Checks how an input device keeps its handlers in a stack of layers and offers them events from
 * the newest to the oldest. The main test runs a table of short scripts, giving each a fresh
 * Stack, and compares the entries, the start of the top layer and the notices the handlers wrote
 * to a shared journal. The tests after it cover handlers and devices that go away, attaching to
 * the system's devices, the hot keys, and a handler that leaves while an event is being offered.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Console.h"
#include "render/Overlay.h"
#include "ui/InputDevice.h"
#include "ui/InputTesting.h"

namespace {

// Three handlers and a device; the journal holds what they were told.
struct Stack {
    // The order of these members matters, since they are destroyed from last to first. The device
    // goes first and tells the handlers still attached, which then write to the journal, so both
    // have to outlive it.
    std::vector<std::string> journal;
    NotingHandler a{"a", journal};
    NotingHandler b{"b", journal};
    NotingHandler c{"c", journal};
    InputDevice device{String::Wrap("Test")};

    std::string Entries() const { return StackOf(device, {&a, &b, &c}); }
};

// One script with its expected outcome. The entries are written oldest first with "|" between
// layers, and layerStart is the index where the top layer begins: in "a | b" the separator has
// index 1 and b has index 2.
struct LayerCase {
    const char* what;
    std::function<void(Stack&)> run;
    const char* entries;
    int32_t layerStart;
    std::vector<std::string> told;
};

}  // namespace

TEST(InputLayers, EachOperationKeepsTheStackAndTellsWhomItShould) {
    const std::vector<LayerCase> cases = {
        {"a second new layer covers the first",
         [](Stack& s) {
             // A new layer on an empty device needs no separator, so only the second one adds it
             // and covers a.
             s.a.Attach(&s.device, kNewLayer);
             s.b.Attach(&s.device, kNewLayer);
         },
         "a | b", 2, {"a:Covered"}},
        {"an event the top layer declines never reaches a covered layer",
         [](Stack& s) {
             s.a.Attach(&s.device, kNewLayer);
             s.b.Attach(&s.device, kNewLayer);
             s.journal.clear();
             // The walk ends at the separator below b, so a hears nothing although b returned 0.
             // The code of 'x' is 120.
             EXPECT_FALSE(s.device.OfferKeyDown('x', 0));
         },
         "a | b", 2, {"b:KeyDown 120 0"}},
        {"the last of the top layer takes its separator and uncovers the one below",
         [](Stack& s) {
             s.a.Attach(&s.device, kNewLayer);
             s.b.Attach(&s.device, kNewLayer);
             s.journal.clear();
             // A removal by request leaves no "Removed" note, so the journal holds only what a was
             // told.
             s.b.Detach(&s.device, kRequest);
         },
         "a", 0, {"a:Uncovered"}},
        {"popping with removal",
         [](Stack& s) {
             s.a.Attach(&s.device, kNewLayer);
             s.b.Attach(&s.device, kNewLayer);
             s.journal.clear();
             // With removal the separator goes along with b, which makes a's layer the top one
             // again.
             s.device.PopLayer(true);
         },
         "a", 0, {"b:Removed", "a:Uncovered"}},
        {"popping without removal leaves an empty top layer that a handler fills again",
         [](Stack& s) {
             s.a.Attach(&s.device, kNewLayer);
             s.b.Attach(&s.device, kNewLayer);
             s.journal.clear();
             // The separator stays here, so a remains covered and gets no notice. The next handler
             // added lands in the emptied layer.
             s.device.PopLayer(false);
             EXPECT_EQ(s.Entries(), "a |");
             s.device.AddHandler(&s.c);
         },
         "a | c", 2, {"b:Removed"}},
        {"an empty top layer is neither pushed on nor popped",
         [](Stack& s) {
             s.a.Attach(&s.device, kNewLayer);
             // Only this first push adds a separator. The second push and both pops find an empty
             // top layer and change nothing.
             s.device.PushLayer();
             s.device.PushLayer();
             s.device.PopLayer(true);
             s.device.PopLayer(false);
         },
         "a |", 2, {"a:Covered"}},
        {"replacing a layer tells everyone in it",
         [](Stack& s) {
             s.a.Attach(&s.device, kSameLayer);
             s.b.Attach(&s.device, kSameLayer);
             // The replaced handlers are told oldest first, whereas RemoveAllHandlers goes from
             // the newest down.
             s.c.Attach(&s.device, kReplaceLayer);
         },
         "c", 0, {"a:Removed", "b:Removed"}},
        {"the only member of a covered layer goes with the separator after it, silently",
         [](Stack& s) {
             s.a.Attach(&s.device, kNewLayer);
             s.b.Attach(&s.device, kNewLayer);
             s.c.Attach(&s.device, kNewLayer);
             s.journal.clear();
             // Taking out b alone would leave two separators in a row. One goes with it, and the
             // top layer's start moves from 4 to 2. The top layer is still c's, so nobody is
             // covered or uncovered.
             s.device.RemoveHandler(&s.b, kRequest);
         },
         "a | c", 2, {}},
        {"the only member of the bottom layer leaves an empty bottom layer",
         [](Stack& s) {
             s.a.Attach(&s.device, kNewLayer);
             s.b.Attach(&s.device, kNewLayer);
             s.journal.clear();
             // The separator stays this time, so b's layer remains on top of an empty one and its
             // start only moves from 2 to 1.
             s.device.RemoveHandler(&s.a, kRequest);
         },
         "| b", 1, {}},
        {"a removal with a notice tells the handler first",
         [](Stack& s) {
             s.a.Attach(&s.device, kSameLayer);
             s.b.Attach(&s.device, kSameLayer);
             // The reason decides about the notice: kRemoved makes the device call the handler's
             // Detach, while kRequest in the cases above stayed silent.
             s.device.RemoveHandler(&s.a, kRemoved);
         },
         "b", 0, {"a:Removed"}},
        {"a handler attached twice hears each event twice and leaves by its oldest entry",
         [](Stack& s) {
             s.a.Attach(&s.device, kSameLayer);
             s.b.Attach(&s.device, kSameLayer);
             s.a.Attach(&s.device, kSameLayer);
             // The entries are a, b, a and nobody takes the key, so the walk passes all three. The
             // detach then removes the entry at index 0, leaving "b a".
             EXPECT_FALSE(s.device.OfferKeyUp('k', 0));
             s.a.Detach(&s.device, kRequest);
         },
         "b a", 0, {"a:KeyUp 107 0", "b:KeyUp 107 0", "a:KeyUp 107 0"}},
        {"an uncovered notice attaches nothing",
         [](Stack& s) { s.a.Attach(&s.device, kUncovered); },
         "", 0, {"a:Uncovered"}},
        {"removing everything tells each handler once, newest first",
         [](Stack& s) {
             s.a.Attach(&s.device, kNewLayer);
             s.b.Attach(&s.device, kNewLayer);
             s.c.Attach(&s.device, kSameLayer);
             s.journal.clear();
             // Although a's layer comes to the top on the way, a is told only that it was removed
             // and never that it was uncovered.
             s.device.RemoveAllHandlers();
             EXPECT_FALSE(s.a.IsAttachedTo(&s.device));
         },
         "", 0, {"c:Removed", "b:Removed", "a:Removed"}},
    };
    for (const LayerCase& given : cases) {
        SCOPED_TRACE(given.what);
        Stack stack;
        given.run(stack);
        EXPECT_EQ(stack.Entries(), given.entries);
        EXPECT_EQ(stack.device.LayerStart(), given.layerStart);
        EXPECT_EQ(stack.journal, given.told);
    }
}

TEST(InputLayers, TheNewestHandlerThatTakesAnEventEndsTheOffer) {
    Stack s;
    s.a.Attach(&s.device, kSameLayer);
    s.b.Attach(&s.device, kSameLayer);
    // A result other than 0 takes the event, so a, the older of the two, must not hear of the
    // move.
    s.b.accepting = 1;
    EXPECT_TRUE(s.device.OfferMouseMove(3, 4));
    EXPECT_EQ(s.journal, std::vector<std::string>{"b:MouseMove 3 4"});
}

TEST(InputLayers, AHandlerThatGoesLeavesEveryDeviceThatHoldsIt) {
    std::vector<std::string> journal;
    InputDevice listed;
    InputDevice unlisted;
    TestInputServices services;
    services.AddDevice(&listed);
    {
        NotingHandler going("going", journal);
        going.Attach(&listed, kSameLayer);
        // This device is unknown to the services and holds the handler twice. Leaving it therefore
        // can't depend on the services' list, and taking out a single entry would leave a dangling
        // pointer behind.
        going.Attach(&unlisted, kSameLayer);
        going.Attach(&unlisted, kSameLayer);
    }
    EXPECT_EQ(listed.EntryCount(), 0);
    EXPECT_EQ(unlisted.EntryCount(), 0);

    // The other way round: a device that goes lets its handlers know.
    NotingHandler staying("staying", journal);
    {
        InputDevice brief;
        staying.Attach(&brief, kSameLayer);
        EXPECT_TRUE(staying.IsAttachedTo(&brief));
    }
    // Only staying appears here: the handler that was destroyed left its devices without a note.
    EXPECT_EQ(journal, std::vector<std::string>{"staying:Removed"});
}

TEST(InputLayers, AttachingToAllTwiceLeavesOneEntryPerSystemDevice) {
    std::vector<std::string> journal;
    InputDevice first;
    InputDevice second;
    TestInputServices services;
    services.AddDevice(&first);
    services.AddDevice(&second);
    NotingHandler handler("h", journal);
    handler.AttachToAll(kNewLayer);
    // Attach by itself allows a second entry for the same handler, so it is up to AttachToAll not
    // to leave the earlier one in place.
    handler.AttachToAll(kNewLayer);
    EXPECT_EQ(first.EntryCount(), 1);
    EXPECT_EQ(second.EntryCount(), 1);
    handler.DetachFromAll();
    EXPECT_EQ(first.EntryCount(), 0);
    EXPECT_EQ(second.EntryCount(), 0);
}

namespace {

// The callback captures nothing, so it needs a list outside the test to write to. The test clears
// it first in case it runs more than once.
std::vector<int32_t> servedHotKeys;

}  // namespace

TEST(InputLayers, TheDefaultKeyDownTakesExactlyTheHotKeys) {
    servedHotKeys.clear();
    const InputHandler::HotKeys former = InputHandler::SetHotKeys([](int32_t key, int32_t) { servedHotKeys.push_back(key); });
    InputHandler handler;
    std::vector<int32_t> taken;
    // The range starts below zero and goes past 255, to show that keys outside the byte range are
    // declined too.
    for (int32_t key = -1; key < 300; ++key) {
        if (handler.KeyDown(key, 0)) {
            taken.push_back(key);
        }
    }
    EXPECT_EQ(taken, (std::vector<int32_t>{92, 227, 253, 254}));
    // The console key showed the process's console: it goes again.
    Overlay* console = dynamic_cast<Overlay*>(Console::Get());
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(Overlay::IsShown(console));
    Overlay::Hide(console);
    // 253 is missing because the handler deals with the console key itself and doesn't pass it to
    // the callback.
    EXPECT_EQ(servedHotKeys, (std::vector<int32_t>{92, 227, 254}));
    // Without anybody to serve them the keys are still taken.
    InputHandler::SetHotKeys(nullptr);
    EXPECT_EQ(handler.KeyDown(KeyCode::kEditor, 0), 1);
    // The callback is shared by all handlers, so the one found at the start goes back.
    InputHandler::SetHotKeys(former);
}

namespace {

// Leaves the device while it hears a key.
class LeavingHandler : public NotingHandler {
public:
    using NotingHandler::NotingHandler;
    int32_t KeyDown(int32_t key, int32_t value) override {
        NotingHandler::KeyDown(key, value);
        // Without a device it behaves like a plain NotingHandler. The key is noted before leaving,
        // so the journal shows it ahead of the notices that the removal causes.
        if (device) {
            device->RemoveHandler(this, kRequest);
        }
        // Declining the key is what makes the offer go on after the removal.
        return 0;
    }
    InputDevice* device = nullptr;
};

}  // namespace

TEST(InputLayers, AnOfferGoesOnWhenAHandlerLeavesDuringIt) {
    std::vector<std::string> journal;
    InputDevice device;
    NotingHandler a("a", journal);
    LeavingHandler b("b", journal);
    b.device = &device;
    a.Attach(&device, kNewLayer);
    b.Attach(&device, kNewLayer);
    // The stack shrinks from three entries to one while the walk stands at the last of them,
    // because b's separator goes too. The walk has to cope with a position that no longer exists.
    EXPECT_FALSE(device.OfferKeyDown('k', 0));
    // b left its layer, which uncovered a; the walk then reached a.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:Covered", "b:KeyDown 107 0", "a:Uncovered", "a:KeyDown 107 0"}));
    EXPECT_EQ(device.EntryCount(), 1);
}
