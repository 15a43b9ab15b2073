// Event handlers and filters, dialogs, labels and local functions.
#include "CommandTesting.h"

#include "object/Property.h"
#include "scene/DelayedMessage.h"
#include "scene/Message.h"
#include "script/FlowCommands.h"

namespace {

// Checks how event handlers are compiled and run. Compile() leaves the emitted words and the event
// table to be read, while RunText() gives a machine that events reach through Send() or a property
// write, often after its main code has ended. Time passes only when a test ticks the timer or
// delivers the queued messages. Results are read from the log, or from Calls() when a test
// registers its own command.
class Events : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        RegisterLoggingCommands();
        EngineClock()->TimeStep = 100;
        subject = new Object();
    }

    // The code words from the position on, up to the end of the code.
    std::vector<uint32_t> WordsFrom(int32_t from) const {
        std::vector<uint32_t> words;
        for (int32_t at = from; at < c.Position(); at += 4) {
            words.push_back(c.Word(at));
        }
        return words;
    }

    Ref<Object> subject;
};

TEST_F(Events, AStreamOfContactsStartsOnceAndEndsAfterItsPauseLongAfterTheMainCode) {
    LogCapture log;
    Ref<VirtualMachine> machine = VirtualMachine::RunText(
        "Int hits = 0\non +Contact:\nhits += 1\nPrint \"start\"\non -Contact:\nPrint \"end\"", 0, nullptr, 0);
    ASSERT_TRUE(machine);
    for (int tick = 0; tick < 5; ++tick) {
        // Event 6 is Contact. One message before each tick leaves no pause, so the five count as a
        // single contact and print "start" once.
        Send(machine, 6, subject);
        ScriptTimer::Tick();
    }
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"start"});
    // The tick of the last message's own frame is the first after it.
    for (int tick = 2; tick <= 3; ++tick) {
        ScriptTimer::Tick();
        EXPECT_EQ(log.Count("end"), 0) << tick;
    }
    ScriptTimer::Tick();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"start", "end"}));
    machine->Finish();
}

TEST_F(Events, FiltersSwitchHandlersOffAndOn) {
    ASSERT_TRUE(Compile("events ~all"));
    EXPECT_EQ(WordsFrom(4), (std::vector<uint32_t>{Op::kSetEvents, 1, 255, 0}));
    ASSERT_TRUE(Compile("events Contact, ~Below"));
    // After the operation comes the number of filters, then two words for each: the event's
    // number, and 1 for on or 0 for off. Here Contact is 6 and on, and Below is 10 and off. The
    // tests read from position 4 to leave out the code's first word.
    EXPECT_EQ(WordsFrom(4), (std::vector<uint32_t>{Op::kSetEvents, 2, 6, 1, 10, 0}));
    ASSERT_TRUE(Compile("events\n"));
    EXPECT_EQ(WordsFrom(4), (std::vector<uint32_t>{Op::kSetEvents, 0}));
    LogCapture log;
    EXPECT_FALSE(Compile("events Jump"));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"**ERR** Unrecognised event filter: Jump"});

    Ref<VirtualMachine> machine = VirtualMachine::RunText(
        "events ~all\non +Contact:\nPrint \"start\"\non -Contact:\nPrint \"end\"", 0, nullptr, 0);
    ASSERT_TRUE(machine);
    for (int tick = 0; tick < 6; ++tick) {
        Send(machine, 6, subject);
        Send(machine, ~6, subject);
        ScriptTimer::Tick();
    }
    // The filter runs in the main code, before the first message, so neither handler gets to
    // print.
    EXPECT_EQ(log.Count("start") + log.Count("end"), 0);
    machine->Finish();
}

TEST_F(Events, EventNamesMatchWithoutCaseAndWordsShareOneHandler) {
    ASSERT_TRUE(Compile("on contact:\nPrint 1"));
    LogCapture log;
    EXPECT_FALSE(Compile("on Touching:\nPrint 1"));
    EXPECT_EQ(log.Count("**ERR** Unrecognised event: ON Touching"), 1);

    ASSERT_TRUE(Compile("Int x = 1\non +Contact, -Contact, Above:\nPrint 1"));
    VMCode* code = c.Layout();
    ASSERT_NE(code, nullptr);
    ASSERT_EQ(code->EventCount(), 3);
    std::vector<uint32_t> ids;
    for (int32_t e = 0; e < 3; ++e) {
        ids.push_back(code->EventWord(e, 0));
        EXPECT_EQ(code->EventWord(e, 2), uint32_t(ScriptType::kObject));
        // Each name gets its own entry, and the equal word 7 shows that the three lead to one
        // handler.
        EXPECT_EQ(code->EventWord(e, 7), code->EventWord(0, 7));
    }
    // The table does not keep the written order: -Contact comes before +Contact.
    EXPECT_EQ(ids, (std::vector<uint32_t>{6 | EventForm::kEnd, 6 | EventForm::kStart, 9}));
    // This code was never handed to a machine, so the test has to release it.
    code->Release();
}

// Notes the object it is given: 1 for the subject of the test's messages.
Object*& Expected() {
    // A command is given only its machine, so the object to compare with is shared through this
    // static and must be set before the script runs.
    static Object* expected = nullptr;
    return expected;
}

int32_t Seen(VirtualMachine* m) {
    const Ref<Object> o = m->PopObject();
    // The object is tested before the comparison, so a null argument is noted as "null" even while
    // nothing is expected.
    Calls().push_back(o && o == Expected() ? "subject" : o ? "other" : "null");
    return 0;
}

TEST_F(Events, AHandlerSeesItsParameterItsOwnVariablesAndTheGlobalsOnly) {
    // The command must exist before RunText, which compiles the text that names it.
    RegisterCommand(&Seen, "Seen( Object o)", false);
    Expected() = subject;
    LogCapture log;
    Ref<VirtualMachine> machine = VirtualMachine::RunText(
        "Int total = 10\n{\nInt hidden = 5\n}\non Contact:\nInt mine = 2\ntotal += mine\nSeen(obj)\nPrint total\nPrint hidden",
        0, nullptr, 0);
    ASSERT_TRUE(machine);
    Send(machine, 6, subject);
    Send(machine, 6, subject);
    // Each event starts with a new mine of 2, while total keeps its value from one event to the
    // next: 10 + 2 is 12, and 12 + 2 is 14.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"subject", "subject"}));
    // "hidden" names nothing there: it is its own text.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"12", "hidden", "14", "hidden"}));
    machine->Finish();

    EXPECT_FALSE(Compile("on Contact:\nPrint Obj"));
}

TEST_F(Events, AHandlerEndingInReturnGetsNoSecondAndALabelMakesNoCode) {
    ASSERT_TRUE(Compile("on Contact:\nPrint 1"));
    const int32_t plain = c.Position();
    ASSERT_TRUE(Compile("on Contact:\nPrint 1\nreturn\n"));
    // The handler without a return gets one from the compiler. A second one after the written
    // return would make this code longer.
    EXPECT_EQ(c.Position(), plain);
    ASSERT_TRUE(Compile("start:\nPrint 1\nagain:"));
    const int32_t labelled = c.Position();
    ASSERT_TRUE(Compile("Print 1"));
    EXPECT_EQ(c.Position(), labelled);
}

TEST_F(Events, ALocalFunctionRunsWhereItIsWrittenAndItsParametersAreRefused) {
    // The function is never called: its body runs in passing, between the two Prints around it.
    EXPECT_EQ(Run("Print 1\nInt f(Int a) {\nInt b = 2\nPrint b\n}\nPrint 3"),
              (std::vector<std::string>{"1", "2", "3"}));
    // Reading the parameter, writing it and using it in an expression are each refused while
    // compiling, so there is no machine and nothing runs.
    for (const char* use : {"Print a", "a = 1", "Int b = a + 1"}) {
        bool ran = true;
        const std::vector<std::string> lines =
            Run((std::string("Int f(Int a) {\n") + use + "\n}").c_str(), &ran);
        EXPECT_FALSE(ran) << use;
        ASSERT_FALSE(lines.empty()) << use;
        EXPECT_EQ(lines[0], "**ERR** Compile error: parameter of a local function used: VAR: a Type: 3 Init: NULL")
            << use;
    }
}

int32_t Pick(VirtualMachine* m) {
    std::string seen = m->PopString().Text();
    // The question is popped first, then the labels from the last to the first, until one of
    // length 0 ends the list. The loop must take that one too, or it would stay on the stack.
    for (String label = m->PopString(); label.Length(); label = m->PopString()) {
        seen += std::string(" ") + label.Text();
    }
    Calls().push_back(seen);
    // Options count from 0 in the order written, so 1 chooses No and the script prints 2, then
    // goes on after the dialog.
    m->PushInt(1);
    return 0;
}

TEST_F(Events, ADialogSwitchesOnTheOptionItsCommandChose) {
    bool ran = true;
    // The same text fails while the command is unknown, which shows that the dialog depends on the
    // registration below.
    const std::vector<std::string> unknown = Run("QuestionPick(Which) {\noption Yes\nPrint 1\noption No\nPrint 2\n}", &ran);
    EXPECT_FALSE(ran);
    EXPECT_EQ(unknown[0].rfind("Unknown script command ", 0), 0u);
    RegisterCommand(&Pick, "Int QuestionPick( String q)", false);
    EXPECT_EQ(Run("QuestionPick(Which) {\noption Yes\nPrint 1\noption No\nPrint 2\n}\nPrint 3"),
              (std::vector<std::string>{"2", "3"}));
    // The labels lie below the question, last on top, down to the 0.
    EXPECT_EQ(Calls(), std::vector<std::string>{"Which No Yes"});
}

}  // namespace

namespace {

TEST_F(Events, AHandlerAfterAMainCodeThatReturnedEarlyCannotReachTheGoneGlobals) {
    LogCapture log;
    Ref<VirtualMachine> machine =
        VirtualMachine::RunText("Int total = 10\nif 1 {\nreturn\n}\non Contact:\ntotal += 1\nPrint total", 0, nullptr, 0);
    ASSERT_TRUE(machine);
    // The early return released total along with the main code, whereas a main code that runs to
    // its end leaves its globals for the handlers. The range check stops the handler at its first
    // use of total, so the Print is never reached.
    Send(machine, 6, subject);
    // Not its own return word, read as the global.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{
                               "**ERR** Script variable offset out of range - terminating script execution"});
    machine->Finish();
}

}  // namespace

namespace {

// Most scripts are a short main code and then handlers: the machine has
// ended when its events come, and a handler may interrupt another.
TEST_F(Events, AHandlerInterruptingAnotherOnAnEndedMachineReturnsIntoIt) {
    LogCapture log;
    Ref<VirtualMachine> clamp = VirtualMachine::RunText(
        "Int .Speed = 0\non Set:\nif Speed > 10 {Speed = 10} else {}\nPrint Speed", 0, nullptr, 0);
    ASSERT_TRUE(clamp);
    // Being ended is the condition under test: the nested handler must return into the outer one,
    // not into main code.
    ASSERT_TRUE(clamp->IsEnded());
    const Property speed = Property::ForObject(clamp).Find(String::Wrap("Speed"));
    // The write fires the handler with 50, which is above 10, so it writes 10 and fires itself
    // again. The nested run finds 10, writes nothing and prints; then the outer one prints the
    // same 10.
    speed.SetInt(50);
    // The clamp's own write prints first, nested; then the outer handler.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"10", "10"}));
    speed.SetInt(7);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"10", "10", "7"}));
    EXPECT_EQ(speed.GetInt(), 7);

    RegisterFlowCommands(false);
    Ref<VirtualMachine> sleepers = VirtualMachine::RunText(
        "Int n = 0\non Contact:\nn += 1\nInt mine = n\nSleep(100)\nPrint mine", 0, nullptr, 0);
    ASSERT_TRUE(sleepers);
    Send(sleepers, 6, subject);
    // The first handler sleeps with its mine at 1 when this message interrupts it. The second
    // takes n to 2 and keeps its own mine above the first one's.
    Send(sleepers, 6, subject);
    DeliverMessages(100);
    const std::vector<std::string> lines = log.Lines();
    // The log still holds the three lines of the clamp, so they are skipped. The newer handler
    // wakes first and prints 2, then the older prints 1.
    const std::vector<std::string> woke(lines.begin() + 3, lines.end());
    EXPECT_EQ(woke, (std::vector<std::string>{"2", "1"}));
    // Both frames are gone: the machine answers the next event alike.
    Send(sleepers, 6, subject);
    DeliverMessages(100);
    EXPECT_EQ(log.Lines().back(), "3");
    // Only the machine's argument and n remain, so no handler has left a word behind.
    EXPECT_EQ(sleepers->StackWords(), 2);
    EXPECT_EQ(log.Count("**ERR** "), 0);
}

}  // namespace
