// Values crossing an object's properties: arrays shared or converted element
// by element, angles, counts, and objects kept alive for their handles.
#include "ScriptTesting.h"

#include "core/Angle.h"
#include "object/Property.h"
#include "scene/Node.h"

namespace {

// An object whose properties are described on its own class copy, so the
// test registers nothing process-wide.
class Holder : public Object {
public:
    Holder() {
        PropertyInfo* own = UnshareClass();
        new PropertyInfo("Numbers", PropertyType::kArray | PropertyType::kInteger, PropertyFlag::kResizable, MemberOffset(&Holder::numbers), own);
        new PropertyInfo("Things", PropertyType::kObjectList, 0, MemberOffset(&Holder::things), own,
                         Object::StaticClass());
        new PropertyInfo("Words", PropertyType::kArray | PropertyType::kString, 0, MemberOffset(&Holder::words), own);
        new PropertyInfo("Turn", PropertyType::kAngle, 0, MemberOffset(&Holder::turn), own);
    }
    Array<int32_t> numbers;
    Array<Ref<Object>> things;
    Array<String> words;
    Angle turn = 0;
};

// Makes a Node held by nothing but the stack.
int32_t MakeNode(VirtualMachine* machine) {
    const Ref<Node> node = new Node();
    node->SetName(String::Wrap("Temporary"));
    machine->PushObject(node);
    return 0;
}

// Notes whether a node called "Temporary" is still held by the machine.
int32_t NoteKept(VirtualMachine* machine) {
    Notes().push_back(machine->KeptCount());
    return 0;
}

class Properties : public ScriptTest {
protected:
    // The holder's named property, as a handle on the stack.
    void Resolve(const char* name) {
        const int32_t depth = c.Depth();
        c.PushString(String::Wrap(name));
        c.PushObject(holder);
        c.ResolveProperty(depth, false);
    }
    void Print(int32_t type) {
        int32_t requested = ScriptType::kString;
        c.Convert(type, requested);
        c.Emit(Op::kPrintString);
        c.SetDepth(c.Depth() - 4);
    }
    // The main code waits for good, keeping its variables.
    void EmitWaitForever() { c.EmitBlockingCall(&Wait, c.Depth(), c.Position(), 0); }
    Ref<Holder> holder = new Holder();
};

TEST_F(Properties, ArraysAreSharedOrConvertedWhereTheyCrossAProperty) {
    holder->numbers.Append(1);
    holder->numbers.Append(2);
    holder->words.Append(String::Wrap("a"));
    holder->words.Append(String::Wrap("b"));
    Ref<Object> one = new Counted();
    Ref<Object> two = new Counted();
    c.Begin(false);
    Resolve("Numbers");
    c.ReadProperty(ScriptType::kIntArray);
    Print(ScriptType::kIntArray);
    Resolve("Words");
    c.ReadProperty(ScriptType::kStringArray);
    Print(ScriptType::kStringArray);
    // Things = { one, two }, then read back.
    c.PushObject(one);
    c.PushObject(two);
    c.MakeArray(ScriptType::kObjectArray, 2);
    Resolve("Things");
    c.WriteProperty();
    Resolve("Things");
    c.ReadProperty(ScriptType::kObjectArray);
    Print(ScriptType::kObjectArray);
    // Numbers gets 3 elements.
    c.PushInt(3);
    Resolve("Numbers");
    c.WriteProperty();
    c.UnwindScript();
    LogCapture log;
    Ref<VirtualMachine> machine = Start(c.Layout());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"{ 1, 2, }", "{ a, b, }", "{ Object, Object, }"}));
    ASSERT_EQ(holder->things.Count(), 2);
    EXPECT_EQ(holder->things[0], one);
    EXPECT_EQ(holder->things[1], two);
    EXPECT_EQ(holder->numbers.Count(), 3);
    holder = nullptr;
    one = nullptr;
    two = nullptr;
    EXPECT_EQ(Counted::Gone(), 2);
}

TEST_F(Properties, AnglesTakeRealsInDegrees) {
    c.Begin(false);
    c.PushReal(90.0f);
    Resolve("Turn");
    c.WriteProperty();
    Resolve("Turn");
    c.ReadProperty(ScriptType::kReal);
    int32_t requested = ScriptType::kInteger;
    c.Convert(ScriptType::kReal, requested);
    c.EmitCall(&Note, 4, 0);
    c.UnwindScript();
    Start(c.Layout());
    EXPECT_EQ(holder->turn, 16384);
    EXPECT_EQ(Notes(), std::vector<int32_t>{90});
}

TEST_F(Properties, AnObjectOnlyTheStackHoldsIsKeptForItsHandleUntilReleased) {
    c.Begin(false);
    const int32_t depth = c.Depth();
    c.PushString(String::Wrap("Name"));
    c.EmitCall(&MakeNode, 0, ScriptType::kObject);
    c.ResolveProperty(depth, true);
    c.EmitCall(&NoteKept, 0, 0);
    c.ReadProperty(ScriptType::kString);
    c.Emit(Op::kPrintString);
    c.SetDepth(depth);
    c.UnwindScript();
    LogCapture log;
    Ref<VirtualMachine> machine = Start(c.Layout());
    EXPECT_EQ(Notes(), std::vector<int32_t>{1});
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Temporary"});
    // The main code's end released it.
    EXPECT_EQ(machine->KeptCount(), 0);
}

TEST_F(Properties, AScriptWritingItsOwnPropertyRaisesSet) {
    c.Begin(true);
    VariablePlace count = c.DeclareVariable(ScriptType::kInteger, true);
    c.DeclareProperty(count, String::Wrap("Count"), true);
    c.PushInt(5);
    c.StoreVariable(count, false);
    EmitWaitForever();
    const Params none;
    c.AddEventHandler(24, none.types);
    c.LoadVariable(count, false, 0);
    c.EmitCall(&Note, 4, 0);
    c.EmitReturn();
    Ref<VirtualMachine> machine = Start(c.Layout());
    EXPECT_EQ(Notes(), std::vector<int32_t>{5});
    EXPECT_EQ(Property::ForObject(machine).Find(String::Wrap("Count")).GetInt(), 5);
    machine->Finish();
}

}  // namespace
