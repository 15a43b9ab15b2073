// Compiled code: its layout, its literals and the value instructions.
#include "ScriptTesting.h"

#include "scene/Node.h"

namespace {

class Code : public ScriptTest {};

TEST_F(Code, WithoutHandlersTheHeaderIsTheTerminatorAndTheCodeFollowsIt) {
    c.Begin(false);
    Ref<VMCode> code = c.Layout();
    // Layout's result carries a count of its own. Once the Ref holds the code, that count is given
    // back, so the Ref alone decides how long the code lives.
    code->Release();
    ASSERT_TRUE(code);
    // One header entry is eight words, 32 bytes. With no handlers the only entry is the
    // terminator, whose first word is 255.
    EXPECT_EQ(code->HeaderSize(), 32);
    EXPECT_EQ(code->EventCount(), 0);
    EXPECT_EQ(code->EventWord(0, 0), 255u);
    EXPECT_EQ(code->Code(), code->Block() + 2 + 32);
    // EndInit, then the main code's Return 0 0.
    EXPECT_EQ(code->Word(0), uint32_t(Op::kEndInit));
    EXPECT_EQ(code->Word(4), uint32_t(Op::kReturn));
    // EndInit takes one word and Return three, the opcode and its two operands: 4 + 12 = 16 bytes.
    EXPECT_EQ(code->CodeSize(), 16);
}

TEST_F(Code, HandlersAreOrderedByIdAndTheLaterOfOneIdComesFirst) {
    c.Begin(false);
    const Params none;
    // Both handlers for id 6 have the same first word, so the values returned here are kept to
    // tell them apart by word 7 of their entries.
    const int32_t first = c.AddEventHandler(6, none.types);
    c.EmitReturn();
    c.AddEventHandler(6 | EventForm::kStart, none.types);
    c.EmitReturn();
    c.AddEventHandler(3, none.types);
    c.EmitReturn();
    const int32_t second = c.AddEventHandler(6, none.types);
    c.EmitReturn();
    Ref<VMCode> code = c.Layout();
    code->Release();
    ASSERT_EQ(code->EventCount(), 4);
    // Four handlers and the terminator make five entries. Sorted by first word they read 3, 6, 6,
    // 6 with the start bit, 255, although they were added as 6, 6 with the start bit, 3, 6.
    EXPECT_EQ(code->HeaderSize(), 5 * 32);
    EXPECT_EQ(code->EventWord(0, 0), 3u);
    EXPECT_EQ(code->EventWord(1, 0), 6u);
    EXPECT_EQ(code->EventWord(1, 7), uint32_t(second));
    EXPECT_EQ(code->EventWord(2, 7), uint32_t(first));
    EXPECT_EQ(code->EventWord(3, 0), 6u | EventForm::kStart);
    EXPECT_EQ(code->EventWord(4, 0), 255u);
}

TEST_F(Code, AnEmptyLiteralIsANullStringAndOthersAreHeldByTheCode) {
    c.Begin(false);
    // The quotes belong to the literal's text, so this one has no characters. It compiles to a
    // single PushZero word at 4, which puts the next instruction at 8 and its string block at 12.
    c.PushString(String::Wrap("''"));
    c.PushString(String::Wrap("\"abc\""));
    EXPECT_EQ(c.Word(4), uint32_t(Op::kPushZero));
    EXPECT_EQ(c.Word(8), uint32_t(Op::kPushString));
    // The block: handle, count 1, capacity -1, length, "abc" and a zero.
    EXPECT_EQ(c.Word(20), 0xFFFFFFFFu);
    EXPECT_EQ(c.Word(24), 3u);
    c.UnwindScript();
    Ref<VMCode> code = c.Layout();
    code->Release();
    ByteBuffer* literal = ScriptHandles::GetBuffer(code->Word(12));
    ASSERT_TRUE(literal);
    EXPECT_EQ(ScriptValuesText(literal), "abc");
    const uint32_t handle = code->Word(12);
    // The code was the literal's last holder, so dropping it frees the buffer and the handle kept
    // from before finds nothing.
    code = nullptr;
    EXPECT_EQ(ScriptHandles::GetBuffer(handle), nullptr);
}

TEST_F(Code, StoreElem4GrowsANullArrayWithZerosButStoreElem12NeverGrows) {
    c.Begin(false);
    const VariablePlace numbers = c.DeclareVariable(ScriptType::kIntArray, true);
    // The value is pushed before the index: this stores 7 at index 5 of an array that is still
    // null. The array grows to six elements, the first five of them zero, which the loop reads
    // back before the length 6 is noted.
    c.PushInt(7);
    c.PushInt(5);
    c.StoreVariable(numbers, true);
    for (int32_t i = 0; i < 6; ++i) {
        c.PushInt(i);
        c.LoadVariable(numbers, true, 0);
        c.EmitCall(&Note, 4, 0);
    }
    c.LoadVariable(numbers, false, 0);
    c.Length(ScriptType::kIntArray);
    c.EmitCall(&Note, 4, 0);
    const VariablePlace places = c.DeclareVariable(ScriptType::kPositionArray, true);
    c.PushReal(1.0f);
    c.PushReal(2.0f);
    c.PushReal(3.0f);
    // Treats the three reals on the stack as one position, a 12-byte element. Storing it at index
    // 0 of a null array is out of range, so the script ends with an error where the integer array
    // grew.
    c.Retype(ScriptType::kPosition);
    c.PushInt(0);
    c.StoreVariable(places, true);
    c.UnwindScript();
    LogCapture log;
    Ref<VirtualMachine> machine = Start(c.Layout());
    EXPECT_EQ(Notes(), (std::vector<int32_t>{0, 0, 0, 0, 0, 7, 6}));
    EXPECT_EQ(log.Count("**ERR** Script array index 0 out of range 0 - terminating script execution"), 1);
    EXPECT_FALSE(machine->HasCode());
}

TEST_F(Code, AnglesWrapOnceAndIntegerDivisionIsSafe) {
    struct Case {
        uint32_t op;
        int32_t a;
        int32_t b;
        int32_t result;
    };
    // An angle is corrected by 360 at most once: 350 + 20 = 370 becomes 10, but 350 + 380 = 730
    // becomes only 370, and 10 - 20 stays -10. Division truncates toward zero, a zero divisor
    // gives 0 and one log line, and INT32_MIN / -1, whose true result does not fit, gives
    // INT32_MIN back.
    const Case cases[] = {
        {Op::kAddAngle, 350, 20, 10},      {Op::kAddAngle, 350, 380, 370},      {Op::kSubAngle, -350, 20, -10},
        {Op::kSubAngle, 10, 20, -10},      {Op::kDivInt, 7, 2, 3},              {Op::kDivInt, -7, 2, -3},
        {Op::kDivInt, 7, 0, 0},            {Op::kDivInt, INT32_MIN, -1, INT32_MIN},
    };
    LogCapture log;
    for (const Case& k : cases) {
        c.Begin(false);
        c.PushInt(k.a);
        c.PushInt(k.b);
        Binary(c, k.op, ScriptType::kInteger);
        c.EmitCall(&Note, 4, 0);
        Start(c.Layout());
    }
    // Must stop the test on a mismatch, as the loop below indexes the notes by case number.
    ASSERT_EQ(Notes().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Notes()[i], cases[i].result) << i;
    }
    EXPECT_EQ(log.Count("**ERR** Script integer division by zero"), 1);
}

// Prints the text a conversion gives.
void PrintConverted(VMCompiler& c, int32_t type) {
    int32_t requested = ScriptType::kString;
    ASSERT_TRUE(c.Convert(type, requested));
    c.Emit(Op::kPrintString);
    // Emit writes only the instruction word. The print takes the 4-byte string handle off the
    // stack, so the compiler's depth has to be lowered by hand or later stack offsets would be
    // wrong.
    c.SetDepth(c.Depth() - 4);
}

TEST_F(Code, ArraysAndValuesReadAsText) {
    c.Begin(false);
    c.PushInt(1);
    c.PushInt(2);
    c.MakeArray(ScriptType::kIntArray, 2);
    PrintConverted(c, ScriptType::kIntArray);
    // An array made of no elements prints as an empty line, not as braces. Braces need a buffer
    // that exists but holds nothing, as the next test shows.
    c.MakeArray(ScriptType::kIntArray, 0);
    PrintConverted(c, ScriptType::kIntArray);
    c.PushString(String::Wrap("a"));
    c.PushString(String::Wrap("b"));
    c.MakeArray(ScriptType::kStringArray, 2);
    PrintConverted(c, ScriptType::kStringArray);
    c.PushReal(1.5f);
    PrintConverted(c, ScriptType::kReal);
    c.PushInt(-4);
    PrintConverted(c, ScriptType::kInteger);
    c.UnwindScript();
    LogCapture log;
    Ref<VirtualMachine> machine = Start(c.Layout());
    const std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "{ 1, 2, }");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "{ a, b, }");
    EXPECT_EQ(lines[3], "1.500");
    EXPECT_EQ(lines[4], "-4");
}

TEST_F(Code, AnEmptyArrayReadsAsBraces) {
    // The buffer has room for 16 bytes but a length of zero, which reads as "{ }", while a null
    // buffer reads as an empty string.
    ByteBuffer* empty = ByteBuffer::Allocate(16, true);
    empty->AddRef();
    EXPECT_EQ(ScriptValuesText(ScriptValues::ArrayText(empty, ScriptType::kIntArray).GetBuffer()), "{ }");
    EXPECT_EQ(ScriptValues::ArrayText(nullptr, ScriptType::kIntArray).Length(), 0);
    empty->Release();
}

TEST_F(Code, WordsAbove99DoNothing) {
    c.Begin(false);
    // Each unknown word is skipped by itself, with no operands taken, so the push and the call
    // after them still run and 3 is noted.
    c.Emit(100);
    c.Emit(0xFFFFFFF0u);
    c.PushInt(3);
    c.EmitCall(&Note, 4, 0);
    Start(c.Layout());
    EXPECT_EQ(Notes(), std::vector<int32_t>{3});
}

TEST_F(Code, AStaleHandleReadsNullAndIsNeverMadeAgain) {
    Object* object = new Counted();
    object->AddRef();
    const uint32_t handle = ScriptHandles::OfObject(object);
    EXPECT_EQ(ScriptHandles::OfObject(object), handle);
    EXPECT_EQ(ScriptHandles::GetObject(handle), object);
    EXPECT_EQ(ScriptHandles::GetBuffer(handle), nullptr);
    // A handle does not keep its object alive: this was the only reference, so the object goes and
    // the handle turns stale.
    object->Release();
    EXPECT_EQ(ScriptHandles::GetObject(handle), nullptr);
    EXPECT_EQ(ScriptHandles::KindOf(handle), 0);
    // A new thing in the same slot has another generation.
    Ref<Object> next = new Object();
    EXPECT_NE(ScriptHandles::OfObject(next), handle);
    EXPECT_EQ(ScriptHandles::GetObject(handle), nullptr);

    // Code that names the gone object pushes null and says so.
    c.Begin(false);
    // The instruction and its operand are written by hand to plant the stale handle in the code.
    // PushType then tells the compiler that an object lies on the stack, which UnwindScript relies
    // on to clear it.
    c.Emit(Op::kPushObject);
    c.Emit(handle);
    c.PushType(ScriptType::kObject);
    c.UnwindScript();
    LogCapture log;
    Start(c.Layout());
    EXPECT_EQ(log.Count("No Node or Object called \"@"), 1);
}

}  // namespace
