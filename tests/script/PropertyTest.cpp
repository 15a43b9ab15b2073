// Values crossing an object's properties: arrays shared or converted element
// by element, angles, counts, and objects kept alive for their handles.
#include "CommandTesting.h"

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

// The object NoteExpected looks for.
Object*& Expected() {
    static Object* expected = nullptr;
    return expected;
}

// NoteExpected(Object): notes 7 when it is the expected object, else 0.
int32_t NoteExpected(VirtualMachine* machine) {
    const Ref<Object> object = machine->PopObject();
    Notes().push_back(object && object.Get() == Expected() ? 7 : 0);
    return 0;
}

// Notes the count of the machine's Words before and after writing its first
// element from outside.
int32_t TouchWords(VirtualMachine* machine) {
    const Property words = Property::ForObject(machine).Find(String::Wrap("Words"));
    Notes().push_back(words.Count());
    words.Child(0).SetText(String::Wrap("lost"));
    Notes().push_back(words.Count());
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

    // A machine declaring Points (Position[], set to two vectors by the
    // script), Things (Object[]) and Words (String[]); it notes 1 at every
    // Set event and waits for good.
    Ref<VirtualMachine> StartDeclaringArrays() {
        c.Begin(true);
        VariablePlace points = c.DeclareVariable(ScriptType::kPositionArray, true);
        c.DeclareProperty(points, String::Wrap("Points"), false);
        VariablePlace things = c.DeclareVariable(ScriptType::kObjectArray, true);
        c.DeclareProperty(things, String::Wrap("Things"), false);
        VariablePlace words = c.DeclareVariable(ScriptType::kStringArray, true);
        c.DeclareProperty(words, String::Wrap("Words"), true);
        for (float x : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) {
            c.PushReal(x);
        }
        c.MakeArray(ScriptType::kPositionArray, 2);
        c.StoreVariable(points, false);
        EmitWaitForever();
        const Params none;
        c.AddEventHandler(24, none.types);
        c.PushInt(1);
        c.EmitCall(&Note, 4, 0);
        c.EmitReturn();
        return Start(c.Layout());
    }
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

TEST_F(Properties, DeclaredArraysAreServedElementByElementToTheEngine) {
    LogCapture log;
    Ref<VirtualMachine> machine = StartDeclaringArrays();
    // The script's own store raised Set.
    EXPECT_EQ(Notes(), std::vector<int32_t>{1});
    const Property whole = Property::ForObject(machine);
    const Property points = whole.Find(String::Wrap("Points"));
    ASSERT_EQ(points.Count(), 2);
    const Vector second = points.Child(1).GetVector();
    EXPECT_EQ((std::vector<float>{second.x, second.y, second.z}), (std::vector<float>{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(std::string(points.Child(0).GetText().Text()), "{ 1.0, 2.0, 3.0}");
    // Writing past the end grows the array with zero elements between.
    points.Child(3).SetVector(Vector{7.0f, 8.0f, 9.0f});
    ASSERT_EQ(points.Count(), 4);
    EXPECT_EQ(points.Child(2).GetVector().x, 0.0f);
    EXPECT_EQ(points.Child(3).GetVector().z, 9.0f);
    EXPECT_EQ(points.Child(9).GetVector().x, 0.0f);
    points.Resize(1);
    EXPECT_EQ(points.Count(), 1);
    EXPECT_EQ(points.Child(0).GetVector().y, 2.0f);
    EXPECT_EQ(Notes(), (std::vector<int32_t>{1, 1, 1}));

    // Objects are held while the array holds them.
    const Property things = whole.Find(String::Wrap("Things"));
    Ref<Object> one = new Counted();
    Ref<Object> two = new Counted();
    things.SetObject(one);
    things.Child(2).SetObject(two);
    ASSERT_EQ(things.Count(), 3);
    EXPECT_EQ(things.Child(0).GetObject(), one.Get());
    EXPECT_EQ(things.Child(1).GetObject(), nullptr);
    EXPECT_EQ(things.Child(2).GetObject(), two.Get());
    one = nullptr;
    two = nullptr;
    EXPECT_EQ(Counted::Gone(), 0);
    things.Child(0).SetObject(nullptr);
    EXPECT_EQ(Counted::Gone(), 1);
    things.Resize(0);
    EXPECT_EQ(Counted::Gone(), 2);
    EXPECT_EQ(things.Count(), 0);

    const Property words = whole.Find(String::Wrap("Words"));
    words.Child(1).SetText(String::Wrap("second"));
    words.Child(1).SetText(String::Wrap("again"));
    EXPECT_EQ(words.Count(), 2);
    EXPECT_TRUE(words.Child(0).GetText().IsEmpty());
    EXPECT_EQ(std::string(words.Child(1).GetText().Text()), "again");
    // A count the machine's arrays cannot hold changes nothing.
    words.Resize(VirtualMachine::kMaxElements + 1);
    EXPECT_EQ(words.Count(), 2);
    EXPECT_EQ(log.Count("is kept as a variable"), 0);
    machine->Finish();
}

// A shrunk array keeps its room; growing into it again must not bring back
// what the shrink dropped.
TEST_F(Properties, ADeclaredArrayShrunkAndGrownAgainReadsZeroPastWhatItKept) {
    Ref<VirtualMachine> machine = StartDeclaringArrays();
    const Property points = Property::ForObject(machine).Find(String::Wrap("Points"));
    for (int32_t i = 0; i < 2000; ++i) {
        points.Child(i).SetVector(Vector{static_cast<float>(i), 1.0f, 2.0f});
    }
    ASSERT_EQ(points.Count(), 2000);
    points.Resize(5);
    points.Child(1999).SetVector(Vector{-1.0f, -2.0f, -3.0f});
    ASSERT_EQ(points.Count(), 2000);
    int32_t kept = 0;
    int32_t zero = 0;
    for (int32_t i = 0; i < 1999; ++i) {
        const Vector v = points.Child(i).GetVector();
        kept += i < 5 && v.x == static_cast<float>(i) && v.z == 2.0f ? 1 : 0;
        zero += i >= 5 && v.x == 0.0f && v.y == 0.0f && v.z == 0.0f ? 1 : 0;
    }
    EXPECT_EQ(kept, 5);
    EXPECT_EQ(zero, 1994);
    EXPECT_EQ(points.Child(1999).GetVector().y, -2.0f);
    machine->Finish();
}

TEST_F(Properties, AnotherScriptReadsIndexesAndWritesDeclaredArrays) {
    Ref<VirtualMachine> owner = StartDeclaringArrays();
    Notes().clear();
    Ref<Object> one = new Counted();
    auto resolve = [this, &owner](std::vector<const char*> path) {
        const int32_t depth = c.Depth();
        for (auto name = path.rbegin(); name != path.rend(); ++name) {
            c.PushString(String::Wrap(*name));
        }
        c.PushObject(owner);
        c.ResolveProperty(depth, false);
    };
    c.Begin(false);
    // The whole array shares the owner's buffer; an element reads through it.
    resolve({"Points"});
    c.ReadProperty(ScriptType::kPositionArray);
    Print(ScriptType::kPositionArray);
    resolve({"Points", "1"});
    c.ReadProperty(ScriptType::kPosition);
    Print(ScriptType::kPosition);
    // Things = { one }: the owner hears Set.
    c.PushObject(one);
    c.MakeArray(ScriptType::kObjectArray, 1);
    resolve({"Things"});
    c.WriteProperty();
    resolve({"Things", "0"});
    c.ReadProperty(ScriptType::kObject);
    c.EmitCall(&NoteExpected, 4, 0);
    // Plain values are no Object[]: refused, Things stays, no Set.
    c.PushInt(5);
    c.MakeArray(ScriptType::kIntArray, 1);
    resolve({"Things"});
    c.WriteProperty();
    // Points = a new array of one vector.
    for (float x : {-1.0f, -2.0f, -3.0f}) {
        c.PushReal(x);
    }
    c.MakeArray(ScriptType::kPositionArray, 1);
    resolve({"Points"});
    c.WriteProperty();
    c.UnwindScript();
    LogCapture log;
    Expected() = one;
    Start(c.Layout());
    Expected() = nullptr;
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"{ { 1.000, 2.000, 3.000}, { 4.000, 5.000, 6.000}, }",
                                                     "{ 4.0, 5.0, 6.0}"}));
    // Set for Things, the element read back, Set for Points.
    EXPECT_EQ(Notes(), (std::vector<int32_t>{1, 7, 1}));
    const Property whole = Property::ForObject(owner);
    const Property things = whole.Find(String::Wrap("Things"));
    ASSERT_EQ(things.Count(), 1);
    EXPECT_EQ(things.Child(0).GetObject(), one.Get());
    const Property points = whole.Find(String::Wrap("Points"));
    ASSERT_EQ(points.Count(), 1);
    EXPECT_EQ(points.Child(0).GetVector().y, -2.0f);
    one = nullptr;
    EXPECT_EQ(Counted::Gone(), 0);
    owner->Finish();
    owner = nullptr;
    EXPECT_EQ(Counted::Gone(), 1);
}

TEST_F(Properties, ADeclaredArrayWhoseGlobalsAreGoneIsNotFoundInAHandlersValues) {
    c.Begin(true);
    VariablePlace words = c.DeclareVariable(ScriptType::kStringArray, true);
    c.DeclareProperty(words, String::Wrap("Words"), true);
    c.UnwindScript();
    const Params none;
    c.AddEventHandler(6, none.types);
    // The handler's return word and this value lie where Words was.
    c.PushString(String::Wrap("kept"));
    c.EmitCall(&TouchWords, 0, 0);
    c.Emit(Op::kPrintString);
    c.SetDepth(c.Depth() - 4);
    c.EmitReturn();
    Ref<VirtualMachine> machine = Start(c.Layout());
    ASSERT_TRUE(machine->IsEnded());
    LogCapture log;
    Send(machine, 6);
    EXPECT_EQ(Notes(), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "**ERR** VirtualMachine::SetProperty element 0 out of range for Words", "kept"}));
    EXPECT_EQ(machine->StackWords(), 1);
    machine->Finish();
}

}  // namespace

namespace {

class DeclaredKinds : public Commands {};

std::vector<float> Floats(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}

// Each kind of array is laid out, tagged and served at its own element
// size: a Rotation's four Reals, a Real's one.
TEST_F(DeclaredKinds, ArraysOfEachKindReadBackElementByElement) {
    RegisterLoggingCommands();
    LogCapture log;
    Ref<VirtualMachine> machine = VirtualMachine::RunText(
        "Rotation .Turn = {1, 2, 3, 4}\nRotation .Turns[ = {{1, 2, 3, 4}, {5, 6, 7, 8}}\n"
        "Position .Points[ = {{1, 2, 3}}\nReal[] reals = {1.5, 2.5}\nPrint reals[1]\nPrint Turns[1]\n"
        "Object none\nObject[] things\nthings = {none, This}\n"
        "on Set:\nPrint Turns[0]",
        0, nullptr, 0);
    ASSERT_TRUE(machine);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"2.500", "{ 5.0, 6.0, 7.0, 8.0}"}));
    const Property whole = Property::ForObject(machine);
    EXPECT_EQ(Floats(whole.Find(String::Wrap("Turn")).GetQuaternion()), (std::vector<float>{1, 2, 3, 4}));
    const Property turns = whole.Find(String::Wrap("Turns"));
    ASSERT_EQ(turns.Count(), 2);
    EXPECT_EQ(Floats(turns.Child(1).GetQuaternion()), (std::vector<float>{5, 6, 7, 8}));
    const Quaternion written{9, 10, 11, 12};
    turns.Child(0).Store(&written, sizeof(written));
    EXPECT_EQ(log.Lines().back(), "{ 9.0, 10.0, 11.0, 12.0}");

    // Another script's arrays go into a declared one only with elements of
    // its size.
    const Property points = whole.Find(String::Wrap("Points"));
    RegisterGlobal(machine, String::Wrap("Owner"));
    Ref<VirtualMachine> writer = VirtualMachine::RunText(
        "Object o = Owner\nPosition p[ = {{4, 5, 6}, {7, 8, 9}}\no.Points = p\nReal[] r = {1, 2, 3, 4, 5, 6}\no.Points = r\n"
        "Orientation q[ = {{1, 2, 3, 4}}\no.Points = q",
        0, nullptr, 0);
    UnregisterGlobal(machine, String());
    ASSERT_TRUE(writer);
    ASSERT_EQ(points.Count(), 2);
    EXPECT_EQ(points.Child(1).GetVector().z, 9.0f);
    machine->Finish();
}

}  // namespace

namespace {

// Objects whose Count lies at different places.
class Near : public Object {
public:
    Near() { new PropertyInfo("Count", PropertyType::kInteger, 0, MemberOffset(&Near::count), UnshareClass()); }
    int32_t count = 1;
};

class Far : public Object {
public:
    Far() {
        PropertyInfo* own = UnshareClass();
        new PropertyInfo("Other", PropertyType::kInteger, 0, MemberOffset(&Far::other), own);
        new PropertyInfo("Count", PropertyType::kInteger, 0, MemberOffset(&Far::count), own);
    }
    int32_t other = 100;
    int32_t padding[7] = {};
    int32_t count = 10;
};

// One place in the code reads Count of objects of either layout, in turn
// and again: each read finds the object's own.
TEST_F(DeclaredKinds, ALookupFindsEachObjectsOwnPropertyWhateverItFoundBefore) {
    RegisterLoggingCommands();
    Ref<Object> near = new Near();
    Ref<Object> far = new Far();
    RegisterGlobal(near, String::Wrap("Near"));
    RegisterGlobal(far, String::Wrap("Far"));
    LogCapture log;
    Ref<VirtualMachine> machine = VirtualMachine::RunText(
        "Object[] list\nObject n = Near\nObject f = Far\nlist = list + n\nlist = list + n\nlist = list + f\n"
        "list = list + n\nlist = list + f\nlist = list + f\nInt i = 0\nwhile i < 6 {\nObject o = list[i]\n"
        "o.count = o.COUNT + i\nPrint o.Count\ni = i + 1\n}",
        0, nullptr, 0);
    UnregisterGlobal(near, String());
    UnregisterGlobal(far, String());
    ASSERT_TRUE(machine);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"1", "2", "12", "5", "16", "21"}));
    EXPECT_EQ(static_cast<Far*>(far.Get())->other, 100);
}

}  // namespace
