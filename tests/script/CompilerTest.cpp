// The code generator: operands, unwind lists and their links, blocking calls,
// branches, properties and the size of the code.
#include "ScriptTesting.h"

namespace {

// Drives the code generator directly, with hardly any script text. Each test begins a compile,
// pushes values, stores, calls or branches, and then either reads the emitted words back by
// position or lays the code out and runs it on a machine. Positions and depths count bytes, four
// to a word. The tests that run code judge it by what the Note calls left in Notes(), by the
// objects released or by the log.
class Compiler : public ScriptTest {};

// The operand word of the instruction just emitted.
uint32_t LastOperand(const VMCompiler& c) {
    // Position() is the next byte to be written, so this holds only while the operand is the last
    // word of the newest instruction.
    return c.Word(c.Position() - 4);
}

TEST_F(Compiler, GlobalsAreAddressedFromTheBaseAndLocalsFromTheTop) {
    c.Begin(false);
    const VariablePlace global = c.DeclareVariable(ScriptType::kInteger, true);
    EXPECT_TRUE(global.IsGlobal());
    const VariablePlace local = c.DeclareVariable(ScriptType::kPosition, false);
    EXPECT_FALSE(local.IsGlobal());
    c.LoadVariable(global, false, 0);
    // Past the stack's first word, the machine's argument.
    EXPECT_EQ(LastOperand(c), 4u);
    c.LoadVariable(local, false, 0);
    // The stack holds the argument word, the 4-byte global, the 12-byte local and the 4 bytes just
    // loaded, 24 in all. The local starts at 8, and 8 - 24 is -16.
    EXPECT_EQ(static_cast<int32_t>(LastOperand(c)), -16);
    // A store's operand is taken once its value is popped.
    c.StoreVariable(local, false);
    // The load pushed 12 more bytes and the store pops them first, so the distance is 16 again.
    // Measured before the pop it would be 28.
    EXPECT_EQ(static_cast<int32_t>(LastOperand(c)), -16);
    // After a blocking call even the outermost scope's variables are local.
    c.EmitBlockingCall(&Wait, c.Depth(), c.Position(), 0);
    EXPECT_FALSE(c.DeclareVariable(ScriptType::kInteger, true).IsGlobal());
}

TEST_F(Compiler, TheVariablesOfAGlobalAndALocalReachTheRightWords) {
    c.Begin(false);
    const VariablePlace g = c.DeclareVariable(ScriptType::kInteger, true);
    c.PushInt(11);
    c.StoreVariable(g, false);
    const VariablePlace l = c.DeclareVariable(ScriptType::kInteger, false);
    c.PushInt(22);
    c.StoreVariable(l, false);
    c.LoadVariable(g, false, 0);
    c.EmitCall(&Note, 4, 0);
    c.LoadVariable(l, false, 0);
    // Twice takes the loaded 22 and leaves its Integer result in its place, so the next Note takes
    // 44. Different values for the two variables show a load from the wrong word.
    c.EmitCall(&Twice, 4, ScriptType::kInteger);
    c.EmitCall(&Note, 4, 0);
    c.UnwindScript();
    Ref<VirtualMachine> machine = Start(c.Layout());
    EXPECT_EQ(Notes(), (std::vector<int32_t>{11, 44}));
    EXPECT_TRUE(machine->IsEnded());
}

TEST_F(Compiler, AReturnInsideNestedBlocksReleasesEveryEnclosingValue) {
    Ref<Object> a = new Counted();
    Ref<Object> b = new Counted();
    c.Begin(false);
    const VariablePlace outer = c.DeclareVariable(ScriptType::kObject, false);
    c.PushObject(a);
    c.StoreVariable(outer, false);
    // Taken with only the outer object on the stack, so unwinding to this depth covers the 5 and
    // the inner object but not the outer one.
    const int32_t blockDepth = c.Depth();
    c.PushInt(5);  // a plain value between the two
    const VariablePlace inner = c.DeclareVariable(ScriptType::kObject, false);
    c.PushObject(b);
    c.StoreVariable(inner, false);
    c.EmitReturn();
    // The last two words of the return start here. The position must be kept now, because the
    // unwinds below can emit more code and move Position().
    const int32_t returnAt = c.Position() - 8;
    // The blocks close from the inside out: first down to the outer object, then down to nothing.
    c.Unwind(blockDepth, false);
    c.Unwind(0, false);
    // The Return drops nothing itself but links to the inner list, whose
    // tail covers the plain word and links on to the outer list.
    EXPECT_EQ(c.Word(returnAt), 4u);
    EXPECT_NE(c.Word(returnAt + 4), 0u);
    VMCode* code = c.Layout();
    // With the test's own references gone before the run, Gone() reaches 2 only if both objects
    // are released along the return's chain of lists.
    a = nullptr;
    b = nullptr;
    Ref<VirtualMachine> machine = Start(code);
    EXPECT_EQ(Counted::Gone(), 2);
    EXPECT_TRUE(machine->IsEnded());
    // Only the machine's argument is left.
    EXPECT_EQ(machine->StackWords(), 1);
}

TEST_F(Compiler, TheBlockingSequenceSkipsToItsYieldAndPointsBackToItsArguments) {
    c.Begin(false);
    // Position and depth are both taken before the arguments are pushed: the call points back to
    // where their code starts, and the depth must return to this value once they are used up.
    const int32_t first = c.Position();
    const int32_t depth = c.Depth();
    c.PushString(String::Wrap("x"));
    c.PushInt(3);
    c.EmitBlockingCall(&Wait, depth, first, ScriptType::kInteger);
    EXPECT_EQ(c.Depth(), depth);
    // Find the CallBlocking.
    int32_t at = first;
    // Both the operation and the native's handle must match, so that another word that happens to
    // equal the operation is not taken for the call.
    while (c.Word(at) != Op::kCallBlocking || c.Word(at + 4) != ScriptHandles::OfNative(&Wait)) {
        at += 4;
    }
    const int32_t typeWord = at + 8;
    EXPECT_EQ(c.Word(typeWord), uint32_t(ScriptType::kInteger));
    // Both distances count from the type word. This one leads back to the arguments and is
    // negative, so it is compared as the unsigned word it is stored as; the one before it leads
    // forward to the yield.
    EXPECT_EQ(c.Word(typeWord + 8), static_cast<uint32_t>(first - typeWord));
    const int32_t yield = typeWord + static_cast<int32_t>(c.Word(typeWord + 4));
    EXPECT_EQ(yield, c.Position() - 4);
    EXPECT_EQ(c.Word(yield), uint32_t(Op::kYield));
    // Between them, the arguments' list: 4 (the Integer), then the String.
    EXPECT_EQ(c.Word(typeWord + 12), 8u);
    EXPECT_EQ(c.Word(typeWord + 16), uint32_t(ScriptType::kString));
    EXPECT_TRUE(c.AfterBlocking());
}

TEST_F(Compiler, AStringBranchTestsItsLengthAndAVectorIsRefused) {
    c.Begin(false);
    c.PushString(String::Wrap("text"));
    // The result is the position of the jump's own operand, so the emitted test is read at offsets
    // below it. A result of 0 means that the branch was refused, which is why it is asserted
    // before those reads.
    const int32_t branch = c.CreateBranch(ScriptType::kString, false);
    ASSERT_NE(branch, 0);
    EXPECT_EQ(c.Word(branch - 12), uint32_t(Op::kArrayLength));
    EXPECT_EQ(c.Word(branch - 8), 1u);
    EXPECT_EQ(c.Word(branch - 4), uint32_t(Op::kJumpIfFalse));
    // The test uses up the string, so nothing is left to unwind on either side of the branch.
    EXPECT_EQ(c.Depth(), 0);
    c.PushZeroValue(ScriptType::kVelocity);
    LogCapture log;
    EXPECT_EQ(c.CreateBranch(ScriptType::kVelocity, false), 0);
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"**ERR** VMCompiler::CreateBranch: Unsupported branch test operand size 12"});
}

TEST_F(Compiler, ABranchOnAnEmptyStringIsNotTaken) {
    for (const char* text : {"''", "'a'"}) {
        c.Begin(false);
        c.PushString(String::Wrap(text));
        // The jump goes over the Note when the length is zero and falls through otherwise. Of the
        // two runs only the one with 'a' notes its 1.
        const int32_t skip = c.CreateBranch(ScriptType::kString, false);
        c.PushInt(1);
        c.EmitCall(&Note, 4, 0);
        c.PatchBranch(skip);
        Start(c.Layout());
    }
    EXPECT_EQ(Notes(), std::vector<int32_t>{1});
}

TEST_F(Compiler, PropertiesEndTheInitialisationCodeOrAreRefused) {
    c.Begin(true);
    VariablePlace first = c.DeclareVariable(ScriptType::kInteger, true);
    EXPECT_TRUE(c.DeclareProperty(first, String::Wrap("First"), false));
    EXPECT_EQ(first.property, 0);
    LogCapture log;
    // This code is never run, so no function is needed: only the call's effect on later
    // declarations matters.
    c.EmitBlockingCall(nullptr, c.Depth(), c.Position(), 0);
    VariablePlace late = c.DeclareVariable(ScriptType::kInteger, true);
    EXPECT_FALSE(c.DeclareProperty(late, String::Wrap("Late"), true));
    // A refused property keeps the index -1, while accepted ones count from 0.
    EXPECT_EQ(late.property, -1);
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"**ERR** Marking end of intialisation code before call to blocking function!",
                                        "**ERR** Property Late occurs after a blocking call or inside an event - ignoring!"}));
    // A fresh compiler, because the first is already past a blocking call and would refuse the
    // property for that reason instead of its type.
    VMCompiler other;
    other.Begin(true);
    VariablePlace angle = other.DeclareVariable(ScriptType::kAngle, true);
    LogCapture refused;
    EXPECT_FALSE(other.DeclareProperty(angle, String::Wrap("Turn"), true));
    EXPECT_EQ(refused.Count("**ERR** Unsupported Property type: Turn"), 1);
}

TEST_F(Compiler, ConversionsFollowTheTable) {
    struct Case {
        int32_t from;
        int32_t to;
        int32_t op;  // -1: refused, 0: nothing emitted
    };
    const Case cases[] = {
        {ScriptType::kInteger, ScriptType::kReal, Op::kIntToReal},
        {ScriptType::kReal, ScriptType::kAngle, Op::kRealToInt},
        {ScriptType::kInteger, ScriptType::kAngle, 0},
        {ScriptType::kAngle, ScriptType::kReal, -1},
        {ScriptType::kRealArray, ScriptType::kString, -1},
        {ScriptType::kObjectArray, VMCompiler::kAsString, Op::kObjectArrayToString},
        {ScriptType::kString, VMCompiler::kAsObject, Op::kStringToObject},
        {ScriptType::kProperty, ScriptType::kIntArray, Op::kPropertyToString},
        {ScriptType::kVelocity, ScriptType::kPosition, Op::kVelocityToPosition},
    };
    for (const Case& k : cases) {
        c.Begin(false);
        c.PushZeroValue(k.from);
        const int32_t before = c.Position();
        // Convert may write the resulting type here, as for kAsString, so the top type is compared
        // with this copy and not with the table's entry.
        int32_t requested = k.to;
        // Success does not imply code: Integer to Angle succeeds and emits nothing, while Angle to
        // Real fails and must also leave the position alone.
        EXPECT_EQ(c.Convert(k.from, requested), k.op >= 0) << k.from << " " << k.to;
        if (k.op > 0) {
            EXPECT_EQ(c.Word(before), uint32_t(k.op));
            EXPECT_EQ(c.TopType(), requested);
        } else {
            EXPECT_EQ(c.Position(), before);
        }
    }
}

// Each option notes its index.
void NoteOption(VMCompiler& c, int32_t option, void*) {
    c.PushInt(option * 10);
    c.EmitCall(&Note, 4, 0);
}

TEST_F(Compiler, ASwitchRunsOneOptionAndAnIndexOutsideItsTableEndsTheScript) {
    LogCapture log;
    for (const int32_t index : {1, 2, 3, -1}) {
        c.Begin(false);
        c.PushInt(index);
        c.EmitSwitch(3, &NoteOption, nullptr);
        // The 99 shows whether the script got past the switch. Three options make 0 to 2 valid, so
        // 1 and 2 note 10 and 20, each followed by 99, while 3 and -1 note nothing at all.
        c.PushInt(99);
        c.EmitCall(&Note, 4, 0);
        Start(c.Layout());
    }
    EXPECT_EQ(Notes(), (std::vector<int32_t>{10, 99, 20, 99}));
    EXPECT_EQ(log.Count("**ERR** Script switch index 3 out of range 3 - terminating script execution"), 1);
    EXPECT_EQ(log.Count("**ERR** Script switch index -1 out of range 3 - terminating script execution"), 1);
}

TEST_F(Compiler, CodeBeyondTheBufferIsNeitherWrittenNorLaidOut) {
    c.Begin(false);
    // 9000 words make 36000 bytes, past the limit of 32678. The size still counts what was not
    // written, so the message gives the Nops plus 16 bytes of other code.
    for (int32_t i = 0; i < 9000; ++i) {
        c.Emit(Op::kNop);
    }
    EXPECT_TRUE(c.Overflowed());
    LogCapture log;
    EXPECT_EQ(c.Layout(), nullptr);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"**ERR** VMCompiler Code buffer overflow: 36016 / 32678 bytes"});
}

}  // namespace
