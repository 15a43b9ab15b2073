// The command registry and calls of commands: signatures, lookups newest
// first, defaults, enumeration words, the implicit object, results at the
// console, blocking calls and the reports of calls no command accepts.
#include "CommandTesting.h"

#include <cstring>

#include "scene/Node.h"
#include "script/ObjectCommands.h"
#include "StringTesting.h"

namespace {

// The command handlers are plain functions that receive only the machine, so the node they hand
// out and recognise is kept in a static. SetUp fills it for each test and TearDown clears it.
Ref<Node>& Other() {
    static Ref<Node> other;
    return other;
}

// Names an object by identity so that a recorded call can be compared as text. Null is tested
// first, so a handler that passes a null owner never reports "owner".
const char* Whose(Object* object, Object* owner) {
    return !object ? "null" : object == owner ? "owner" : object == Other() ? "other" : "?";
}

Ref<Object>& Owner() {
    static Ref<Object> owner;
    return owner;
}

int32_t NewCmd(VirtualMachine* m) {
    // The first parameter lies on top of the stack, so the pops follow the order of the signature.
    // Within the position the order turns round: its last real, z, comes off first.
    const String type = m->PopString();
    const String name = m->PopString();
    const float z = m->PopReal();
    const float y = m->PopReal();
    const float x = m->PopReal();
    const Ref<Object> parent = m->PopObject();
    Calls().push_back("New " + Text(type) + " [" + Text(name) + "] " + std::to_string(x) + "," + std::to_string(y) +
                      "," + std::to_string(z) + " " + Whose(parent, nullptr));
    // The signature promises an Object, so a result has to be pushed even though nothing is made.
    m->PushObject(nullptr);
    return 0;
}

int32_t SaveCmd(VirtualMachine* m) {
    const String name = m->PopString();
    const Ref<Object> root = m->PopObject();
    // An enumeration argument arrives as the number of its word: REFERENCE is 0 and FULL is 1.
    const int32_t mode = m->PopInt();
    Calls().push_back("Save " + Text(name) + " " + Whose(root, nullptr) + " " + std::to_string(mode));
    return 0;
}

int32_t RandomReal(VirtualMachine* m) {
    Calls().push_back("RandomReal " + std::to_string(m->PopReal()));
    // A fixed result in place of a random one lets the tests expect the exact printed text,
    // "0.500" here and "7" from the integer form.
    m->PushReal(0.5f);
    return 0;
}

int32_t RandomInt(VirtualMachine* m) {
    Calls().push_back("RandomInt " + std::to_string(m->PopInt()));
    m->PushInt(7);
    return 0;
}

int32_t ResetCmd(VirtualMachine*) {
    Calls().push_back("Reset");
    return 0;
}

int32_t TagCmd(VirtualMachine* m) {
    // The object is popped like any other parameter. Whether the script named it, called the
    // command on it or left it out is settled before the handler runs.
    const Ref<Object> o = m->PopObject();
    const int32_t n = m->PopInt();
    Calls().push_back(std::string("Tag ") + Whose(o, Owner()) + " " + std::to_string(n));
    return 0;
}

int32_t MakeCmd(VirtualMachine* m) {
    m->PushObject(Other());
    return 0;
}

int32_t SleepCmd(VirtualMachine* m) {
    // Notes the call and returns at once. The waiting is expressed by the instructions compiled
    // around the call, not by this handler.
    Calls().push_back("Sleep " + std::to_string(m->PopInt()));
    return 0;
}

// Gives each test a registry with a known set of commands and two known objects, Other and Owner.
// Registration order matters throughout: lookups and Help go from the newest record to the oldest.
class Calling : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        Other() = new Node();
        Other()->SetName(String::Wrap("Ball"));
        Owner() = new Object();
        // In the order of the library's table.
        RegisterCommand(&NewCmd, "Object New( String Type, String Name = NULL, Position p = {0,0,0}, Object Parent = NULL)",
                        false);
        // Commands registered with a null handler serve here for their signatures and for the code
        // compiled from them. No script run by these tests calls them.
        RegisterCommand(nullptr, "String[] ls( String Path = NULL)", false);
        RegisterCommand(nullptr, "Key( Object o, Property p, Real t = 0, String Anim = \"Idle\")", false,
                        "Set an animation key on an animation or property");
        RegisterCommand(nullptr, "Library( Enum <Add|Remove|Load|Unload> Op, String Name, Object Obj = NULL)", false);
        RegisterCommand(&SleepCmd, "Sleep( Integer ms)", true);
        RegisterCommand(nullptr, "Step()", true);
        RegisterCommand(&ResetCmd, "Reset()", false);
        RegisterCommand(&SaveCmd, "Save( String Name, Object Root = NULL, Enum <REFERENCE=0|FULL> Mode = REFERENCE)",
                        false);
        // Two records share the name Random on purpose. The real form can do without an argument,
        // the integer form, registered later and so tried first, cannot.
        RegisterCommand(&RandomReal, "Real Random( Real Max = 1.0)", false);
        RegisterCommand(&RandomInt, "int Random( int Max)", false);
        RegisterCommand(&TagCmd, "Tag( Object o, int n)", false);
        RegisterCommand(&MakeCmd, "Object Make()", false);
        // Registered last, so Help and Print are the newest commands and head the list that Help
        // prints.
        RegisterLoggingCommands();
    }
    void TearDown() override {
        Commands::TearDown();
        // The statics outlive the test, so without this the objects would live on into the next
        // one.
        Other() = nullptr;
        Owner() = nullptr;
    }

    // Whether the code calls the handler.
    bool Calls(ScriptNativeHandler handler) const { return Emitted(ScriptHandles::OfNative(handler)); }
};

std::string WordText(const char* word) {
    // A word is a pointer into the signature and runs on past its end, as in "REFERENCE=0|FULL>",
    // so the text is cut at the first delimiter.
    return std::string(word, std::strcspn(word, "|,=>"));
}

TEST_F(Calling, SignaturesGiveTheirResultTypesParametersDefaultsAndWords) {
    const ScriptNativeFn* reset = Newest("Reset");
    const ScriptNativeFn* help = Newest("Help");
    ASSERT_TRUE(reset && help);
    EXPECT_EQ(reset->ReturnType, 0);
    EXPECT_EQ(help->ReturnType, 0);
    EXPECT_EQ(help->ParamCount, 0);
    EXPECT_STREQ(help->Name, "Help()");
    const ScriptNativeFn* step = Newest("Step");
    // The flag comes from the third argument of RegisterCommand, which was true for Step.
    EXPECT_EQ(step->Flags, CommandFlag::kBlocking);
    EXPECT_EQ(step->Handler, nullptr);

    const ScriptNativeFn* ls = Newest("ls");
    EXPECT_EQ(ls->ReturnType, ScriptType::kStringArray);
    EXPECT_EQ(ls->ParamCount, 1);
    EXPECT_EQ(ls->DefaultCount, 1);

    const ScriptNativeFn* made = Newest("New");
    EXPECT_EQ(made->ReturnType, ScriptType::kObject);
    EXPECT_EQ(made->ParamCount, 4);
    EXPECT_EQ(made->DefaultCount, 3);
    EXPECT_EQ(made->Flags, 0);
    std::vector<std::string> names;
    // The parameters are linked last to first, so the names come out in the reverse of the
    // signature. As with enumeration words, each name runs on into the rest of the text and has to
    // be cut.
    for (const ScriptNativeParam* p = made->Params; p; p = p->Next) {
        names.push_back(std::string(p->Name, std::strcspn(p->Name, " =,)")));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Parent", "p", "Name", "Type"}));
    // "{0,0,0}" is handed over without its '}': still the three numbers.
    const ScriptCodeBlock* origin = dynamic_cast<const ScriptCodeBlock*>(made->Params->Next->Default);
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->statements.Count(), 3);

    const ScriptNativeFn* key = Newest("Key");
    // Key's first parameter is an Object, which sets the flag that lets it be called on an object.
    // New and Library take an Object too, but as their last parameter, so their flags stay 0.
    EXPECT_EQ(key->Flags, CommandFlag::kObjectFirst);
    EXPECT_EQ(key->DefaultCount, 2);
    EXPECT_STREQ(key->Description, "Set an animation key on an animation or property");

    const ScriptNativeFn* library = Newest("Library");
    EXPECT_EQ(library->Flags, 0);
    // Op is the first of three parameters, so in the reversed list it is two steps from the head.
    const ScriptNativeParam* op = library->Params->Next->Next;
    ASSERT_EQ(op->Words.Count(), 4);
    const char* words[] = {"Add", "Remove", "Load", "Unload"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(WordText(op->Words[i].word), words[i]);
        // Words without a value of their own are numbered from 0 in the order written.
        EXPECT_EQ(op->Words[i].value, i);
    }
    const ScriptNativeParam* mode = Newest("Save")->Params;
    ASSERT_EQ(mode->Words.Count(), 2);
    EXPECT_EQ(WordText(mode->Words[0].word), "REFERENCE");
    EXPECT_EQ(mode->Words[0].value, 0);
    EXPECT_EQ(WordText(mode->Words[1].word), "FULL");
    // Only REFERENCE has a written value, 0; FULL takes the next number.
    EXPECT_EQ(mode->Words[1].value, 1);
}

TEST_F(Calling, BadTypeWordsAreRefusedAndBrokenDefaultsIgnored) {
    const ScriptNativeFn* head = ScriptNativeFn::Commands();
    LogCapture log;
    RegisterCommand(&ResetCmd, "Foo( Int a, Thing b)", false);
    RegisterCommand(&ResetCmd, "Bar( Int, Int b)", false);
    // The newest command is still the one from before, so neither refused signature left a record
    // behind. Thing is not a type, and the first parameter of Bar has a type but no name.
    EXPECT_EQ(ScriptNativeFn::Commands(), head);
    // Defaults must run through to the last parameter. Here a has one and b has none, so the
    // default is dropped but the command itself is registered with both parameters required.
    RegisterCommand(&ResetCmd, "Two( Int a = 1, Int b)", false);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "**ERR** Unable to register command Foo( Int a, Thing b): Unrecognised parameter type: Thing b)",
                               "**ERR** Unable to register command Bar( Int, Int b): Unrecognised parameter type: Int, Int b)",
                               "++LOG++ Non-continuous default values ignored in command: Two( Int a = 1, Int b)",
                           }));
    EXPECT_EQ(Newest("Two")->DefaultCount, 0);
    EXPECT_EQ(Newest("Two")->ParamCount, 2);
}

TEST_F(Calling, HelpListsEverySignatureNewestFirst) {
    const std::vector<std::string> lines = Run("Help()");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Commands: ");
    EXPECT_EQ(lines[1], "   Help()");
    EXPECT_EQ(lines[2], "   Print( String txt)");
    EXPECT_EQ(lines[3], "   Object Make()");
    // New was the first command the fixture registered, so it closes the list.
    EXPECT_EQ(lines.back(), "   Object New( String Type, String Name = NULL, Position p = {0,0,0}, Object Parent = NULL)");
}

TEST_F(Calling, PrintLogsTheValuesOfAScriptAndABadCallStopsItBeforeItRuns) {
    // The loop prints 0 to 2. A real operand makes 7.0 / 2 equal 3.5, while 7 / 2 on two integers
    // is cut to 3, and the position's omitted third number reads as 0.
    const char* program = "Int n = 0\nwhile n < 3 {\nPrint n\nn += 1\n}\nReal r = 7.0 / 2\nPrint r\nPrint 7 / 2\n"
                          "Position p = {1, 2}\nPrint p\n";
    EXPECT_EQ(Run(program), (std::vector<std::string>{"0", "1", "2", "3.500", "3", "{ 1.0, 2.0, 0.0}"}));
    bool ran = true;
    // The faulty call comes last, after prints that worked a moment ago. None of their output
    // appears among the four lines, so the whole script is compiled before any of it runs.
    const std::vector<std::string> failed = Run((std::string(program) + "Print(1, 2)\n").c_str(), &ran);
    EXPECT_FALSE(ran);
    ASSERT_EQ(failed.size(), 4u);
    // Finding the text at position 0 is a test of how the line starts; the rest of the line is
    // left open.
    EXPECT_EQ(failed[0].rfind("Script error CALL ", 0), 0u) << failed[0];
    EXPECT_EQ(failed[1], "Function syntax: ");
    EXPECT_EQ(failed[2], "   Print( String txt)");
    EXPECT_EQ(failed[3], "**ERR** Unable to compile script");
}

TEST_F(Calling, SaneIsOneUnlimitAndStepALoneYield) {
    ASSERT_TRUE(Compile("sane 1 2"));
    // Word 4 is the only instruction and the code ends at byte 8, so the two numbers after sane
    // leave nothing behind.
    EXPECT_EQ(c.Position(), 8);
    EXPECT_EQ(c.Word(4), uint32_t(Op::kUnlimit));
    // Step has no handler to call, so it comes down to the yield itself, and the trailing & makes
    // no difference.
    for (const char* step : {"Step()", "Step()&"}) {
        ASSERT_TRUE(Compile(step)) << step;
        EXPECT_EQ(c.Position(), 8) << step;
        EXPECT_EQ(c.Word(4), uint32_t(Op::kYield)) << step;
    }
    ASSERT_TRUE(Compile("Sleep(5)"));
    EXPECT_TRUE(Emitted(Op::kCallBlocking));
    EXPECT_TRUE(Emitted(Op::kYield));
    // The & asks not to wait: the handler is still called, but through the ordinary call
    // instruction.
    ASSERT_TRUE(Compile("Sleep(5)&"));
    EXPECT_FALSE(Emitted(Op::kCallBlocking));
    EXPECT_TRUE(Calls(&SleepCmd));
}

TEST_F(Calling, RecordsOfOneNameAreTriedNewestFirstUntilOneAcceptsTheCall) {
    // The newer integer form needs its Max and turns the call down, so the search goes on to the
    // real form, whose default fills the gap. With an argument, below, the integer form accepts
    // first and the older record is not used.
    ASSERT_TRUE(Compile("Real r = Random()"));
    EXPECT_TRUE(Calls(&RandomReal));
    EXPECT_FALSE(Calls(&RandomInt));
    ASSERT_TRUE(Compile("Int i = Random(10)"));
    EXPECT_TRUE(Calls(&RandomInt));
    EXPECT_FALSE(Calls(&RandomReal));
}

TEST_F(Calling, DefaultsAndEnumerationWordsArePushedForTheHandler) {
    // Unquoted words such as Ball and Level1 serve as strings. Omitted arguments are filled from
    // the signature: New gets an empty name, a zero position and a null parent, and the second
    // Save gets REFERENCE, 0.
    Run("New(Ball)\nSave(Level1, NULL, FULL)\nSave(Level2)\nReal r = Random()\nRandom(10)\nReset()");
    EXPECT_EQ(::Calls(), (std::vector<std::string>{"New Ball [] 0.000000,0.000000,0.000000 null",
                                                   "Save Level1 null 1", "Save Level2 null 0", "RandomReal 1.000000",
                                                   "RandomInt 10", "Reset"}));
}

TEST_F(Calling, ResultsAtTheConsoleArePrintedAndObjectsDropped) {
    // Four calls print two lines: Reset returns nothing, and the object from Make is dropped
    // unprinted.
    EXPECT_EQ(Run("Random(10)\nReset()\nMake()\nRandom()"), (std::vector<std::string>{"7", "0.500"}));
    // A member read of an object as a statement prints it.
    EXPECT_EQ(Run("Object o = Make()\no.Name"), (std::vector<std::string>{"Ball"}));
}

TEST_F(Calling, AnObjectFirstCommandGetsTheOwnerOrTheObjectItIsCalledOn) {
    Ref<VirtualMachine> machine = new VirtualMachine();
    // The owner is handed to Execute directly. It stands in only where the object is left out, as
    // in Tag(1); an explicit NULL is passed on as null and is not replaced by the owner.
    machine->Execute(String::Wrap("Tag(1)\nObject o = Make()\no.Tag(2)\nTag(o, 3)\nTag(NULL, 4)"), Owner());
    machine->Finish();
    EXPECT_EQ(::Calls(), (std::vector<std::string>{"Tag owner 1", "Tag other 2", "Tag other 3", "Tag null 4"}));
}

TEST_F(Calling, CallsNoCommandAcceptsAreReported) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // Other is neither word of the Mode enumeration, and Sleep's ms has no default, so in both
    // cases the name is known but no record accepts the call.
    const Case cases[] = {
        {"Save(Level1, NULL, Other)", {"Function syntax: ", "   Save( String Name, Object Root = NULL, "
                                                            "Enum <REFERENCE=0|FULL> Mode = REFERENCE)"}},
        {"Sleep()", {"Function syntax: ", "   Sleep( Integer ms)"}},
    };
    for (const Case& k : cases) {
        bool ran = true;
        const std::vector<std::string> lines = Run(k.text, &ran);
        EXPECT_FALSE(ran) << k.text;
        // The two extra lines are the error that names the call, before the syntax, and the final
        // one saying the script could not be compiled.
        ASSERT_EQ(lines.size(), k.lines.size() + 2) << k.text;
        EXPECT_EQ(lines[0].rfind("Script error CALL ", 0), 0u) << lines[0];
        for (size_t i = 0; i < k.lines.size(); ++i) {
            EXPECT_EQ(lines[i + 1], k.lines[i]) << k.text;
        }
    }
    bool ran = true;
    const std::vector<std::string> unknown = Run("Frobnicate(1)", &ran);
    EXPECT_FALSE(ran);
    // An unknown name has no record whose syntax could be shown, so only the error and the closing
    // line remain.
    ASSERT_EQ(unknown.size(), 2u);
    EXPECT_EQ(unknown[0].rfind("Unknown script command CALL ", 0), 0u) << unknown[0];
    EXPECT_TRUE(::Calls().empty());
}

}  // namespace

namespace {

class Readings : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        RegisterLoggingCommands();
        RegisterObjectCommands();
    }
};

// Msg is read with and without the object it is called on, and each of its
// arguments is a Msg call again: each failing argument is compiled once per
// type asked of it, and the statement reports one error.
TEST_F(Readings, NestedCallsCompileInTimeLinearInTheirDepthWithOneError) {
    for (const int depth : {24, 48, 200}) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += "Msg(O ";
        }
        // None of the brackets is closed, and a statement stands where the innermost argument
        // should be, so the failure lies at the deepest level and every enclosing call fails with
        // it.
        text += "\nevents all";
        LogCapture log;
        EXPECT_FALSE(Compile(text));
        // The limit grows with the depth, 240 units at 24 and 2000 at 200. Compiling each argument
        // just twice per level would already double the work at every step, over 16 million at
        // depth 24.
        EXPECT_LT(c.Work(), 10 * depth) << depth;
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                                   "**ERR** Compile error: statement used in expression: EVENT FILTER all", ""}))
            << depth;
    }
}

}  // namespace

namespace {

// Fresh() -> Object: a new object that counts its destruction.
int32_t Fresh(VirtualMachine* m) {
    // The local reference ends with this function, so afterwards the object lives only as long as
    // the script holds it, on the stack, in a variable or in an array.
    const Ref<Object> made = new Counted();
    m->PushObject(made);
    return 0;
}

// Gone() -> Integer: how many such objects have gone.
int32_t Gone(VirtualMachine* m) {
    m->PushInt(Counted::Gone());
    return 0;
}

TEST_F(Readings, ObjectsRemovedFromAnArrayAreFreedWhenNothingElseHoldsThem) {
    RegisterCommand(&Fresh, "Object Fresh()", false);
    RegisterCommand(&Gone, "Int Gone()", false);
    // Hold keeps the machine after the script has run so that its variables can be read from the
    // stack. They lie in the order declared, from word 1: list, a, b, held, gone, last.
    VirtualMachine* m = Hold(
        "Object[] list\nObject a = Fresh()\nObject b = Fresh()\nlist = list + a\nlist = list + b\n"
        "list = list + Fresh()\nlist = list | b\nInt held = 0\n"
        "a = NULL\nlist = list - list[0]\nInt gone = Gone()\n"
        "list = list - b\nObject last = list[0]\nlist = list - last\nlast = NULL\n"
        "if list & b held = 1");
    ASSERT_NE(m, nullptr);
    // a went as soon as it left the array; the one only the array held went
    // with its variable; b is held by its variable alone.
    EXPECT_EQ(m->StackWord(5), 1u);
    // The second object to go is the unnamed third one. After b has left the array it is list[0],
    // and it goes once it has been taken out and last is cleared.
    EXPECT_EQ(Counted::Gone(), 2);
    EXPECT_EQ(m->StackWord(1), 0u);
    // The script sets held to 1 only if list & b finds something. It stays 0, so b is no longer in
    // the array.
    EXPECT_EQ(m->StackWord(4), 0u);
    EXPECT_EQ(ScriptHandles::GetObject(m->StackWord(3))->GetRefCount(), 1);
    m->Finish();
    // Letting go of the machine ends the variable b, the last holder of the third object, and
    // brings the count to 3.
    machines.clear();
    EXPECT_EQ(Counted::Gone(), 3);
}

}  // namespace
