// Code that breaks the machine's bounds ends its script: the line, the
// caller told, the references on the stack released, nothing kept running.
#include "ScriptTesting.h"

namespace {

// Notes the ids of the messages it gets.
class Caller : public Object {
public:
    int32_t Receive(Message* message) override {
        Notes().push_back(message->id);
        return 1;
    }
};

// A negative result is what the machine reports as an error executing the function. The commands
// that succeed here, such as Greedy, return 0.
int32_t Fails(VirtualMachine*) {
    return -1;
}

// Pops more than there is.
int32_t Greedy(VirtualMachine* machine) {
    // Called with no argument bytes, so ten pops run the stack out whatever single word the
    // machine keeps there itself.
    for (int32_t i = 0; i < 10; ++i) {
        machine->PopInt();
    }
    // Reports success, so the fault can only come from the pops and not from the result.
    return 0;
}

class Faults : public ScriptTest {
protected:
    // Runs the code for a caller; the lines logged.
    std::vector<std::string> RunForCaller() {
        VMCode* code = c.Layout();
        caller = new Caller();
        machine = new VirtualMachine(code, caller, 12);
        // The machine goes on running this code after the release, so it must hold a reference of
        // its own.
        code->Release();
        // Captured only from here, so that the lines returned are those of the run and not of
        // laying out the code.
        LogCapture log;
        machine->Start();
        return log.Lines();
    }
    void PushHeldObject() {
        // The reference kept in held lets a test count what is left once the script's own are
        // gone.
        held = new Counted();
        c.PushObject(held);
    }
    Ref<Object> held;
    Ref<Object> caller;
    Ref<VirtualMachine> machine;
};

// An Int[] of elements 0, 1 and 2.
VariablePlace ThreeElements(VMCompiler& c) {
    const VariablePlace a = c.DeclareVariable(ScriptType::kIntArray, true);
    for (int32_t i = 0; i < 3; ++i) {
        // The value goes first and the index on top, the order the store takes them in. They are
        // equal here; the cases that store 1 at -1 show which is which.
        c.PushInt(i);
        c.PushInt(i);
        c.StoreVariable(a, true);
    }
    return a;
}

// A whole log of exactly one line: comparing against it also fails when a fault is reported twice.
std::vector<std::string> Line(const char* what) {
    return {std::string("**ERR** ") + what + " - terminating script execution"};
}

TEST_F(Faults, AStackOverflowEndsTheScriptReleasesItsValuesAndTellsTheCaller) {
    c.Begin(false);
    PushHeldObject();
    c.Emit(Op::kUnlimit);
    // Each pass pushes one word and nothing pops it, so the loop ends only at the stack's bound.
    const int32_t loop = c.Position();
    c.Emit(Op::kPushZero);
    c.PatchBranch(c.CreateBranch(VMCompiler::kNoCondition, false), loop);
    EXPECT_EQ(RunForCaller(), Line("Script stack overflow"));
    // Only the test's reference is left, so the one on the script's stack was released by the
    // fault. Dropping held then destroys the object.
    EXPECT_EQ(held->GetRefCount(), 1);
    held = nullptr;
    EXPECT_EQ(Counted::Gone(), 1);
    EXPECT_EQ(Notes(), std::vector<int32_t>{MessageIds::kOperationComplete});
    EXPECT_FALSE(machine->HasCode());
    EXPECT_FALSE(machine->Flags() & MachineFlag::kRunning);
    EXPECT_EQ(machine->Caller(), nullptr);
    EXPECT_EQ(machine->StackWords(), 1);
    // No code runs any more, and no event is answered.
    machine->Run();
    EXPECT_EQ(Send(machine, 6), 0);
}

TEST_F(Faults, EachBoundIsChecked) {
    struct Case {
        const char* what;
        void (*emit)(VMCompiler& c);
    };
    const Case cases[] = {
        {"Script stack underflow",
         [](VMCompiler& c) {
             // An add takes two words and leaves one. The first may still find the 1 and the
             // argument's word; the second cannot find two.
             c.PushInt(1);
             c.Emit(Op::kAddInt);
             c.Emit(Op::kAddInt);
         }},
        {"Script variable offset out of range",
         [](VMCompiler& c) {
             c.Emit(Op::kPushVar4);
             c.Emit(400);
         }},
        {"Script variable offset out of range",
         [](VMCompiler& c) {
             c.Emit(Op::kPushVar4);
             // The same bound on the other side: the operand is written as an unsigned word but
             // stands for a negative offset.
             c.Emit(static_cast<uint32_t>(-400));
         }},
        {"Script array index 7 out of range 3",
         [](VMCompiler& c) {
             const VariablePlace a = ThreeElements(c);
             c.PushInt(7);
             c.LoadVariable(a, true, 0);
         }},
        // The element just past the end, inside the array's room.
        {"Script array index 3 out of range 3",
         [](VMCompiler& c) {
             const VariablePlace a = ThreeElements(c);
             c.PushInt(3);
             c.LoadVariable(a, true, 0);
         }},
        {"Script array index -1 out of range 1048576",
         [](VMCompiler& c) {
             const VariablePlace a = c.DeclareVariable(ScriptType::kIntArray, true);
             // A store is bounded by the largest array, 1048576 elements, and not by the present
             // length, since storing past the end grows the array.
             c.PushInt(1);
             c.PushInt(-1);
             c.StoreVariable(a, true);
         }},
        {"Script array index 1048576 out of range 1048576",
         [](VMCompiler& c) {
             const VariablePlace a = c.DeclareVariable(ScriptType::kIntArray, true);
             c.PushInt(1);
             // The first index refused: 1048575 is the last inside the range.
             c.PushInt(1048576);
             c.StoreVariable(a, true);
         }},
        {"Script native command missing", [](VMCompiler& c) { c.EmitCall(nullptr, 0, 0); }},
        {"Script stack underflow", [](VMCompiler& c) { c.EmitCall(&Greedy, 0, 0); }},
        {"Script instruction offset out of range",
         [](VMCompiler& c) {
             c.Emit(Op::kJump);
             c.Emit(40000);
         }},
        {"Script unwind list runs past the code",
         [](VMCompiler& c) {
             c.Emit(Op::kReturn);
             c.Emit(0);
             c.Emit(40000);
         }},
    };
    for (const Case& k : cases) {
        c.Begin(false);
        k.emit(c);
        EXPECT_EQ(RunForCaller(), Line(k.what)) << k.what;
        EXPECT_FALSE(machine->HasCode()) << k.what;
    }
}

TEST_F(Faults, AHandlerThatUnwindsItsOwnReturnWordEndsTheScriptInsteadOfReturningBelowIt) {
    c.Begin(false);
    c.PushInt(0);
    const Params none;
    c.AddEventHandler(6, none.types);
    c.PushInt(1);
    // The call takes its four argument bytes off again, so the return word is on top when the
    // unwind runs.
    c.EmitCall(&Note, 4, 0);
    // Four bytes more than the handler pushed: its return word.
    c.Emit(Op::kUnwind);
    for (const uint32_t word : {4u, 0u, 0u, 0u}) {
        c.Emit(word);
    }
    c.EmitReturn();
    RunForCaller();
    LogCapture log;
    Send(machine, 6);
    EXPECT_EQ(log.Lines(), Line("Script stack out of balance at a handler's return"));
    // The 1 comes after the completion message: the body ran on the Send alone, and its command
    // was done before the return found the stack out of balance.
    EXPECT_EQ(Notes(), (std::vector<int32_t>{MessageIds::kOperationComplete, 1}));
    EXPECT_FALSE(machine->HasCode());
}

TEST_F(Faults, AFailingCommandEndsTheSliceOnItsCall) {
    c.Begin(false);
    c.EmitCall(&Fails, 0, 0);
    EXPECT_EQ(RunForCaller(),
              std::vector<std::string>{"**ERR** Error executing script function - terminating script execution"});
    EXPECT_EQ(machine->InstructionOffset(), 8);
    machine->Finish();
}

TEST_F(Faults, AnUnwindListSkipsTypesItCannotRelease) {
    c.Begin(false);
    c.PushInt(1);
    c.Emit(Op::kUnwind);
    for (const uint32_t word : {4u, 3u, 0u, 0u, 0u, 0u}) {
        c.Emit(word);
    }
    // The unwind was written by hand, so the compiler still counts the 1 it pushed. The depth is
    // set back to match the stack at run time.
    c.SetDepth(0);
    c.PushInt(2);
    c.EmitCall(&Note, 4, 0);
    EXPECT_EQ(RunForCaller(), std::vector<std::string>{"**ERR** Stack unwind doesn't support destroying type: 3"});
    // The unknown type is logged but is no fault: the command after the unwind still runs and the
    // script completes as usual.
    EXPECT_EQ(Notes(), (std::vector<int32_t>{2, MessageIds::kOperationComplete}));
}

}  // namespace
