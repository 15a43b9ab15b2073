// The machine: slices and their budget, events and their handlers, blocking
// calls and their replies, names and properties.
#include "ScriptTesting.h"

#include "object/Clock.h"
#include "object/Property.h"
#include "scene/Node.h"
#include "script/ScriptHost.h"

namespace {

// Most tests put a script together by hand with the compiler c: Begin, then the code, then Layout,
// whose result Start runs for its first slice. The native Note writes values to Notes(), and the
// order of those values shows which code ran and when.
class Machine : public ScriptTest {
protected:
    // A handler of the id that notes the value.
    void NotingHandler(uint32_t id, int32_t value) {
        const Params none;
        // What is emitted from here to EmitReturn is the body of the handler. It does not run in
        // the main flow.
        c.AddEventHandler(id, none.types);
        c.PushInt(value);
        // The 4 is the size in bytes of the one integer that Note takes off the stack, and the 0
        // says that it leaves no result.
        c.EmitCall(&Note, 4, 0);
        c.EmitReturn();
    }
    // A blocking Wait() with the result type.
    void EmitWait(int32_t resultType) {
        // Taken before the call is emitted, as the call needs the depth its result is to be placed
        // at.
        const int32_t depth = c.Depth();
        c.EmitBlockingCall(&Wait, depth, c.Position(), resultType);
        // The reply will put a result on the stack while the script waits. The compiler has to
        // count that word as well, or the code emitted next would work with the wrong depth.
        if (resultType) {
            c.PushType(resultType);
        }
    }
};

// Sends the reply to the waiting call at once, from inside the machine.
int32_t ReplyNow(VirtualMachine* machine) {
    // Token and slot are those noted by the latest Wait, so a Wait must have been reached before
    // this native runs.
    StateMessage reply(MessageIds::kOperationComplete, Waiting::Token(), machine, Waiting::Slot(), 0);
    machine->Receive(&reply);
    return 0;
}

// Sends event 6 to the machine again.
int32_t SendSixAgain(VirtualMachine* machine) {
    // Noted before sending, so the number of notes equals the number of handlers entered,
    // including those still running.
    Notes().push_back(6);
    UberMessage again(6, nullptr, machine);
    machine->Receive(&again);
    return 0;
}

// Notes 1 when the object it pops is the global "Thing", else 0.
int32_t NoteThing(VirtualMachine* machine) {
    const Ref<Object> object = machine->PopObject();
    // A null object and a different object both give 0, so a 1 proves that the name led to the
    // registered one.
    Notes().push_back(object && object == FindGlobal(String::Wrap("Thing")) ? 1 : 0);
    return 0;
}

TEST_F(Machine, ALoopPastTheBudgetIsSuspendedOncePerSliceAndGoesOnOnlyWhenRunAgain) {
    c.Begin(false);
    const int32_t loop = c.Position();
    // The branch goes back to itself: a loop with no exit and no blocking call, which the budget
    // alone can interrupt.
    c.PatchBranch(c.CreateBranch(VMCompiler::kNoCondition, false), loop);
    // The capture has to begin before Start, because the first slice runs in there.
    LogCapture log;
    Ref<VirtualMachine> machine = Start(c.Layout());
    EXPECT_EQ(log.Count("**ERR** Suspending script after exceeding max unblocked opcodes"), 1);
    EXPECT_TRUE(machine->HasCode());
    machine->Run();
    // The count covers both slices, so it rises by exactly one for the second Run.
    EXPECT_EQ(log.Count("Suspending script"), 2);
    machine->Finish();
}

TEST_F(Machine, UnlimitLetsALongLoopFinishInOneSlice) {
    c.Begin(false);
    c.Emit(Op::kUnlimit);
    const VariablePlace i = c.DeclareVariable(ScriptType::kInteger, true);
    const int32_t loop = c.Position();
    // The loop goes on while 300000 is greater than i, so it is left when i reaches 300000, the
    // value noted at the end. That many rounds go far past the budget of a normal slice.
    c.PushInt(300000);
    c.LoadVariable(i, false, 0);
    Binary(c, Op::kGreaterInt, ScriptType::kInteger);
    // The target of the exit is not known yet. The branch is kept in out and patched once the
    // loop's end has been emitted.
    const int32_t out = c.CreateBranch(ScriptType::kInteger, false);
    c.LoadVariable(i, false, 0);
    c.PushInt(1);
    Binary(c, Op::kAddInt, ScriptType::kInteger);
    c.StoreVariable(i, false);
    c.PatchBranch(c.CreateBranch(VMCompiler::kNoCondition, false), loop);
    c.PatchBranch(out);
    c.LoadVariable(i, false, 0);
    c.EmitCall(&Note, 4, 0);
    c.UnwindScript();
    LogCapture log;
    Ref<VirtualMachine> machine = Start(c.Layout());
    EXPECT_EQ(Notes(), std::vector<int32_t>{300000});
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
    EXPECT_TRUE(machine->IsEnded());
}

// A host asked to quit once a script has looked a few times.
class QuittingHost : public ScriptHost {
public:
    // Says no twice and yes at the third look. Since looks goes on counting, a test can also see
    // whether the script asked again after the yes.
    bool QuitRequested() override { return ++looks >= 3; }
    int32_t looks = 0;
};

// Counts the ends of scripts it is told about.
class EndCounter : public Object {
public:
    int32_t Receive(Message* message) override {
        ends += message->id == MessageIds::kOperationComplete ? 1 : 0;
        return 1;
    }
    int32_t ends = 0;
};

// Nothing but a quit can end these loops: the script ends, its values are
// released and its caller told, so the program can get back to its loop.
TEST_F(Machine, AQuitRequestEndsAScriptRunningWithoutLimit) {
    // "sane" inside the loop must not put off the look for ever.
    for (const char* text : {"Object o = \"QuitHeld\"\nwhile 1 sane", "Object o = \"QuitHeld\"\nsane\nwhile 1 { }"}) {
        // The count is shared, so it starts again from zero for each of the two scripts.
        Counted::Gone() = 0;
        Ref<Object> held = new Counted();
        RegisterGlobal(held, String::Wrap("QuitHeld"));
        Ref<EndCounter> caller = new EndCounter();
        QuittingHost host;
        ScriptHost::Install(&host);
        LogCapture log;
        Ref<VirtualMachine> machine = VirtualMachine::RunText(text, 0, caller, 8);
        ASSERT_TRUE(machine) << text;
        // Exactly three looks: the script ended at the first yes.
        EXPECT_EQ(host.looks, 3) << text;
        EXPECT_TRUE(machine->IsEnded()) << text;
        EXPECT_FALSE(machine->HasCode()) << text;
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"++LOG++ Quit requested - ending a script running without limit"})
            << text;
        EXPECT_EQ(caller->ends, 1) << text;
        // The registration and the test's own reference are dropped one after the other. The
        // object can then be gone only if the ended script has released its variable o as well;
        // otherwise the count would stay 0.
        UnregisterGlobal(held, String());
        held = nullptr;
        EXPECT_EQ(Counted::Gone(), 1) << text;
    }
}

TEST_F(Machine, AStreamOfMessagesRunsThePlusHandlerOnceAndTheMinusHandlerAfterItStops) {
    c.Begin(false);
    NotingHandler(6 | EventForm::kStart, 1);
    NotingHandler(6 | EventForm::kEnd, 2);
    Ref<VirtualMachine> machine = Start(c.Layout());
    // The main code has ended: the machine still answers events.
    ASSERT_TRUE(machine->IsEnded());
    Ref<Object> other = new Object();
    // Sets how much time each Tick stands for, and with it how soon a stream of messages counts as
    // over.
    EngineClock()->TimeStep = 100;
    for (int frame = 0; frame < 5; ++frame) {
        // Only the start of the stream runs a handler.
        EXPECT_EQ(Send(machine, 6, other), frame == 0 ? 1 : 0);
        ScriptTimer::Tick();
    }
    EXPECT_EQ(Notes(), std::vector<int32_t>{1});
    // One Tick in the loop has followed the last message already. These two make three, still too
    // early; the fourth one ends the stream and runs the handler for the end.
    ScriptTimer::Tick();
    ScriptTimer::Tick();
    EXPECT_EQ(Notes(), std::vector<int32_t>{1});
    ScriptTimer::Tick();
    EXPECT_EQ(Notes(), (std::vector<int32_t>{1, 2}));
    // The handlers have put the stack back to where the finished main code left it.
    EXPECT_EQ(machine->StackWords(), 1);
}

TEST_F(Machine, AllEventsOffThenOneIdOn) {
    c.Begin(false);
    // The words that follow switch the events off and then id 6 on again. As the notes below show,
    // 3 and 9 stay silent while 6 runs.
    c.Emit(Op::kSetEvents);
    for (const uint32_t word : {1u, 255u, 2u, 6u, 0u}) {
        c.Emit(word);
    }
    NotingHandler(3, 3);
    NotingHandler(6, 6);
    NotingHandler(6 | EventForm::kEnd, 60);
    NotingHandler(9, 9);
    Ref<VirtualMachine> machine = Start(c.Layout());
    Send(machine, 3);
    Send(machine, 9);
    Send(machine, 6);
    // The complement of an id is how its end form is sent. Turning id 6 on covers this form too,
    // so the handler noting 60 runs.
    Send(machine, ~6);
    EXPECT_EQ(Notes(), (std::vector<int32_t>{6, 60}));
    // The question is put by the handler's place, not by its event id: 0 is the handler for 3 and
    // 1 the handler for 6.
    EXPECT_TRUE(machine->EventDisabled(0));
    EXPECT_FALSE(machine->EventDisabled(1));
}

TEST_F(Machine, AReplyThatComesDuringAHandlerResumesTheCallAtTheHandlersReturn) {
    c.Begin(false);
    EmitWait(0);
    c.PushInt(5);
    c.EmitCall(&Note, 4, 0);
    const Params none;
    c.AddEventHandler(6, none.types);
    // The reply arrives while the handler is still running. The main code must not go on in the
    // middle of it: the handler first notes 7 and returns, and then the main code notes 5.
    c.EmitCall(&ReplyNow, 0, 0);
    c.PushInt(7);
    c.EmitCall(&Note, 4, 0);
    c.EmitReturn();
    Ref<VirtualMachine> machine = Start(c.Layout());
    ASSERT_TRUE(machine->IsSuspended());
    Send(machine, 6);
    EXPECT_EQ(Notes(), (std::vector<int32_t>{7, 5}));
    EXPECT_TRUE(machine->IsEnded());
}

TEST_F(Machine, AReplyAbove25StoresItsResultWithoutWaking) {
    c.Begin(false);
    EmitWait(ScriptType::kInteger);
    // The integer that Note takes is the result stored by the reply; nothing is pushed in between.
    c.EmitCall(&Note, 4, 0);
    Ref<VirtualMachine> machine = Start(c.Layout());
    const int32_t slot = Waiting::Slot();
    EXPECT_EQ(Reply(machine, 26, Waiting::Token(), slot, 42), 1);
    EXPECT_TRUE(Notes().empty());
    // A slot is an offset in bytes and StackWord counts words of four bytes, so slot 8 would be
    // word 2.
    EXPECT_EQ(machine->StackWord(slot / 4), 42u);
    // The completing reply overwrites the 42 before it wakes the script, so Note sees 43.
    EXPECT_EQ(Reply(machine, MessageIds::kOperationComplete, Waiting::Token(), slot, 43), 1);
    EXPECT_EQ(Notes(), std::vector<int32_t>{43});
}

TEST_F(Machine, OnlyTheReplyOfARecordedWaitCounts) {
    c.Begin(false);
    EmitWait(0);
    c.PushInt(1);
    c.EmitCall(&Note, 4, 0);
    Ref<VirtualMachine> machine = Start(c.Layout());
    const int32_t slot = Waiting::Slot();
    Ref<Object> stranger = new Object();
    LogCapture log;
    // Each of the four refused replies has one thing wrong: a slot one word too low, a slot far
    // past the stack, an unknown sender, and no sender at all with another id. None may touch the
    // stack or wake the script.
    EXPECT_EQ(Reply(machine, MessageIds::kOperationComplete, Waiting::Token(), slot - 4), 0);
    EXPECT_EQ(Reply(machine, MessageIds::kOperationComplete, Waiting::Token(), 100000), 0);
    EXPECT_EQ(Reply(machine, MessageIds::kOperationComplete, stranger, slot), 0);
    EXPECT_EQ(Reply(machine, 30, nullptr, slot), 0);
    EXPECT_EQ(log.Count("**ERR** VirtualMachine::Receive ignoring reply 25"), 3);
    EXPECT_EQ(log.Count("**ERR** VirtualMachine::Receive ignoring reply 30"), 1);
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(Reply(machine, MessageIds::kOperationComplete, Waiting::Token(), slot), 1);
    EXPECT_EQ(Notes(), std::vector<int32_t>{1});
    // The wait is over: the same reply again is a stranger's.
    EXPECT_EQ(Reply(machine, MessageIds::kOperationComplete, Waiting::Token(), slot), 0);
}

TEST_F(Machine, HandlersNestAtMostEightDeep) {
    c.Begin(false);
    const Params none;
    c.AddEventHandler(6, none.types);
    // The handler sends its own event again, so each run starts the next inside itself. The ninth
    // is dropped with a message, and then the eight return one by one.
    c.EmitCall(&SendSixAgain, 0, 0);
    c.EmitReturn();
    Ref<VirtualMachine> machine = Start(c.Layout());
    LogCapture log;
    Send(machine, 6);
    EXPECT_EQ(Notes().size(), 8u);
    EXPECT_EQ(log.Count("**ERR** VirtualMachine::Receive dropping event 6: 8 handlers running"), 1);
    EXPECT_EQ(machine->StackWords(), 1);
}

TEST_F(Machine, UnresolvedPathsAndNamesAreReportedAndGiveNothing) {
    Ref<Node> box = new Node();
    box->SetName(String::Wrap("Box"));
    Ref<Object> thing = new Object();
    RegisterGlobal(thing, String::Wrap("Thing"));
    c.Begin(false);
    // Box.Name, printed.
    int32_t depth = c.Depth();
    // The names go on the stack first and the object last, on top. ResolveProperty uses up
    // everything above depth.
    c.PushString(String::Wrap("Name"));
    c.PushObject(box);
    c.ResolveProperty(depth, false);
    c.ReadProperty(ScriptType::kString);
    c.Emit(Op::kPrintString);
    // Emit adds a bare op without following its effect on the stack, so the depth is put back by
    // hand after the string is printed.
    c.SetDepth(depth);
    // Box.Nothing.Here, read as an Integer.
    c.PushString(String::Wrap("Here"));
    // For a longer path the names are pushed from last to first, which puts the one to look up on
    // the object nearest to it.
    c.PushString(String::Wrap("Nothing"));
    c.PushObject(box);
    c.ResolveProperty(depth, false);
    c.ReadProperty(ScriptType::kInteger);
    c.EmitCall(&Note, 4, 0);
    int32_t requested = ScriptType::kObject;
    c.PushString(String::Wrap("Nowhere"));
    // Converting a string to an Object looks the name up. "Nowhere" gives a null object and a line
    // in the log, and NoteThing notes 0 for it.
    c.Convert(ScriptType::kString, requested);
    c.EmitCall(&NoteThing, 4, 0);
    c.PushString(String::Wrap("Thing"));
    c.Convert(ScriptType::kString, requested);
    c.EmitCall(&NoteThing, 4, 0);
    c.UnwindScript();
    LogCapture log;
    Ref<VirtualMachine> machine = Start(c.Layout());
    UnregisterGlobal(thing, String());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Box", "Unable to resolve property Nothing.Here in Node::Box",
                                                     "No Node or Object called \"Nowhere\""}));
    // The first 0 is the integer read through the unresolved path, the second the name that was
    // not found, and the 1 is "Thing".
    EXPECT_EQ(Notes(), (std::vector<int32_t>{0, 0, 1}));
}

TEST_F(Machine, ADeclaredPropertyWrittenFromOutsideRaisesSet) {
    c.Begin(true);
    VariablePlace speed = c.DeclareVariable(ScriptType::kInteger, true);
    ASSERT_TRUE(c.DeclareProperty(speed, String::Wrap("Speed"), false));
    VariablePlace label = c.DeclareVariable(ScriptType::kString, true);
    ASSERT_TRUE(c.DeclareProperty(label, String::Wrap("Label"), true));
    // The main code waits: its variables stay.
    EmitWait(0);
    const Params none;
    // Writing a declared property from outside sends event 24 to the machine. The handler shows
    // both variables, so each write reveals the state of the two.
    c.AddEventHandler(24, none.types);
    c.LoadVariable(speed, false, 0);
    c.EmitCall(&Note, 4, 0);
    c.LoadVariable(label, false, 0);
    c.Emit(Op::kPrintString);
    // Printing has used up the one word of the string, four bytes, which the bare Emit did not
    // count.
    c.SetDepth(c.Depth() - 4);
    c.EmitReturn();
    Ref<VirtualMachine> machine = Start(c.Layout());
    const Property whole = Property::ForObject(machine);
    LogCapture log;
    whole.Find(String::Wrap("Speed")).SetInt(9);
    EXPECT_EQ(Notes(), std::vector<int32_t>{9});
    whole.Find(String::Wrap("Label")).SetText(String::Wrap("hello"));
    // The second write leaves the speed alone, so 9 is noted again while the label now prints as
    // "hello".
    EXPECT_EQ(Notes(), (std::vector<int32_t>{9, 9}));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"", "hello"}));
    const String text = whole.Find(String::Wrap("Label")).GetText();
    EXPECT_TRUE(text.EqualsText("hello"));
    // The Wait is never answered, so the machine has to be ended by hand.
    machine->Finish();
}

// A machine that, like a script controller, waits at each yield point until
// it is told to go on.
class Stepper : public VirtualMachine {
public:
    explicit Stepper(VMCode* code) : VirtualMachine(code, nullptr, 0) {
        SetFlags(MachineFlag::kYieldAtYieldPoints, 0);
    }
    // Called by the machine at a yield point. Marking it paused instead of going on is what holds
    // the script there, and a further Run does not get past the mark.
    void Resume() override {
        ++waits;
        SetFlags(MachineFlag::kPaused, 0);
    }
    // Names the base class so that the override above, which would pause again, is left out.
    void GoOn() { VirtualMachine::Resume(); }
    int32_t waits = 0;
};

TEST_F(Machine, AMachineThatYieldsWaitsAtEveryYieldPoint) {
    c.Begin(false);
    c.PushInt(1);
    c.EmitCall(&Note, 4, 0);
    // A blocking call without a native function waits for nothing; it serves purely as a place to
    // yield between the two notes.
    c.EmitBlockingCall(nullptr, c.Depth(), c.Position(), 0);
    c.PushInt(2);
    c.EmitCall(&Note, 4, 0);
    VMCode* code = c.Layout();
    Ref<Stepper> machine = new Stepper(code);
    // The test gives up its own reference once the machine has been built on the code, not before.
    code->Release();
    machine->Start();
    // The first yield point is the EndInit of a script without properties.
    EXPECT_EQ(machine->waits, 1);
    EXPECT_TRUE(Notes().empty());
    machine->GoOn();
    EXPECT_EQ(Notes(), std::vector<int32_t>{1});
    EXPECT_EQ(machine->waits, 2);
    // Paused: running again stays put.
    machine->Run();
    EXPECT_EQ(machine->waits, 2);
    machine->GoOn();
    EXPECT_EQ(Notes(), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(machine->IsEnded());
}

TEST_F(Machine, ACopyLogsAndStartsIdleOnTheSameCode) {
    c.Begin(false);
    c.PushInt(1);
    c.EmitCall(&Note, 4, 0);
    Ref<VirtualMachine> machine = Start(c.Layout());
    LogCapture log;
    CopyMap map;
    // The copy shares the code but takes over no progress: it stands at offset 0, and making it
    // runs nothing, so the notes are unchanged until it is started.
    Ref<Object> copy = machine->Copy(map, CopyFlag::kReal, nullptr);
    EXPECT_EQ(log.Count("**ERR** TODO: Implement Virtual copy + code sharing"), 1);
    VirtualMachine* twin = static_cast<VirtualMachine*>(copy.Get());
    EXPECT_EQ(twin->Code(), machine->Code());
    EXPECT_EQ(twin->InstructionOffset(), 0);
    EXPECT_EQ(Notes(), std::vector<int32_t>{1});
    twin->Start();
    EXPECT_EQ(Notes(), (std::vector<int32_t>{1, 1}));
}

}  // namespace
