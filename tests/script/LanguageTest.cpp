// Compiling and running script text: scopes, literals, declarations, value
// blocks, operators, and running text, files and Execute.
#include "ScriptTextTesting.h"

#include "object/PropertyInfo.h"
#include "script/ScriptNativeFn.h"

namespace {

class Language : public ScriptText {};

// The first statement of a block, as a declaration.
const ScriptVariable* DeclarationAt(const ScriptCodeBlock* block, int32_t i) {
    // Null when statement i is of another kind, and i is not checked against the count. The tests
    // use the result unchecked, so they ask only for statements they wrote as declarations.
    return dynamic_cast<const ScriptVariable*>(block->statements[i]);
}

TEST_F(Language, ScopesFindInnerNamesInsideOnlyAndTheLaterOfTwo) {
    // The statements are numbered from 0, the block counting as one: count is 0, Count is 1, the
    // braces are 2 and the second count is 3.
    ASSERT_TRUE(Compile("Int count = 1\nInt Count = 2\n{ Int inner = 3\n count = inner }\nInt count = 4\ncount = Count"));
    VariableDescriptor found;
    // The spans point into this array instead of copying it: "inner", for example, is characters 6
    // up to 11. Moving a word means changing the offsets below.
    static const char names[] = "count inner tHIS _x";
    ScriptSymbol count(TextSpan{names, names + 5});
    ScriptSymbol inner(TextSpan{names + 6, names + 11});
    ScriptSymbol owner(TextSpan{names + 12, names + 16});
    ScriptSymbol underscore(TextSpan{names + 17, names + 19});
    ASSERT_TRUE(count.GetVariable(c, tree.get(), found));
    // The later declaration, not Count.
    EXPECT_EQ(found.slot, DeclarationAt(tree.get(), 3)->place.slot);
    EXPECT_NE(found.slot, DeclarationAt(tree.get(), 1)->place.slot);
    // The name was declared, but only within the braces, so a lookup from the script's top level
    // must not reach it.
    EXPECT_FALSE(inner.GetVariable(c, tree.get(), found));
    // Found in any mix of cases and without a declaration: it is the object the script was given,
    // kept in the machine's first word.
    ASSERT_TRUE(owner.GetVariable(c, tree.get(), found));
    EXPECT_EQ(found.type, ScriptType::kObject);
    EXPECT_EQ(c.Operand(found, 0), 0);
    EXPECT_FALSE(underscore.GetVariable(c, tree.get(), found));
    // Top-level declarations before any blocking call are global; inside
    // braces, local.
    EXPECT_TRUE(DeclarationAt(tree.get(), 0)->place.IsGlobal());
    const ScriptCodeBlock* block = static_cast<const ScriptCodeBlock*>(tree->statements[2]);
    EXPECT_FALSE(DeclarationAt(block, 0)->place.IsGlobal());
}

TEST_F(Language, NumbersQuotesAndNamesAreNeverVariables) {
    // The Strings are given the very names declared just before, so a lookup that did find them
    // would have to emit a load of a variable, and neither kind of load may appear.
    ASSERT_TRUE(Compile("Int 1x = 5\nInt _y = 6\nInt -z = 7\nString s = 1x\nString t = _y\nString u = -z\n"
                        "String v = \"s\""));
    // Declared, but never looked up: each is its own text.
    EXPECT_FALSE(Emitted(Op::kPushVar4));
    EXPECT_FALSE(Emitted(Op::kPushVarRef));
}

TEST_F(Language, DeclarationsHoldTheirValues) {
    VirtualMachine* m = Hold("Real r = 2\nAngle a = 90\nInt h = 0x1F\nInt n = -12\nReal f = -1.25\nString s\ns = Foo");
    ASSERT_NE(m, nullptr);
    // Word 0 of the stack is the argument, so the first declaration is word 1 and each one-word
    // value after it takes the next.
    EXPECT_EQ(RealAt(m, 1), 2.0f);
    EXPECT_EQ(m->StackWord(2), 90u);
    // 0x1F is 1 * 16 + 15, that is 31.
    EXPECT_EQ(m->StackWord(3), 31u);
    EXPECT_EQ(static_cast<int32_t>(m->StackWord(4)), -12);
    EXPECT_EQ(RealAt(m, 5), -1.25f);
    // An unquoted word that names no variable is its own text, so the String gets "Foo".
    EXPECT_EQ(TextAt(m, 6), "Foo");
}

TEST_F(Language, NullIsTheZeroOfAnyType) {
    VirtualMachine* m = Hold("Int i = 5\ni = NULL\nString s = null\nPosition p = {1, 2, 3}\np = NULL");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->StackWord(1), 0u);
    EXPECT_EQ(m->StackWord(2), 0u);
    // The Position fills three words, 3 to 5. Had the assignment of NULL done nothing, they would
    // add up to 6.
    EXPECT_EQ(RealAt(m, 3) + RealAt(m, 4) + RealAt(m, 5), 0.0f);
}

TEST_F(Language, ValueBlocksMakeVectorsQuaternionsAndArrays) {
    VirtualMachine* m = Hold("Position p\np = {1, 2}\nInt[] a = {1, 2, 3}");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(RealAt(m, 1), 1.0f);
    EXPECT_EQ(RealAt(m, 2), 2.0f);
    // Two values are enough for a Position, and the third becomes 0. One value is not, as the
    // failing scripts further down show.
    EXPECT_EQ(RealAt(m, 3), 0.0f);
    // An array takes one word of the stack, a handle to its buffer, which follows the three words
    // of the Position. Its length is in bytes: 3 elements of 4 make 12.
    const ByteBuffer* array = ScriptHandles::GetBuffer(m->StackWord(4));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->Length(), 12);

    // With no type asked for, four values are an Orientation.
    const std::string text = "{1, 2, 3, 4}";
    std::unique_ptr<ScriptElement> block(parser.Parse(text.data(), static_cast<int32_t>(text.size()), 0));
    ParsedScript scope;
    // The type goes in as the one asked for and comes out as the one made; 0 asks for none, which
    // leaves the choice to the block.
    int32_t type = 0;
    c.Begin(false);
    ASSERT_TRUE(block->Compile(c, &scope, &type));
    EXPECT_EQ(type, ScriptType::kOrientation);
}

TEST_F(Language, StatementsThatDoNotCompileStopTheScript) {
    // Each text breaks one rule: a fraction for an Int, a word that is no number, too few values
    // for a Position, a command without parentheses, "==" between two Objects, and a part a
    // Position does not have.
    const char* failing[] = {"Int x = 1.5", "Int b = TRUE", "Position p = {1}", "Print 1",
                             "Object a\nObject b\nif a == b Print(1)", "Position p\nReal r\nr = p.w"};
    for (const char* text : failing) {
        LogCapture capture;
        // The length 0 means up to the zero byte. A script that does not compile gives no machine
        // at all, not one that has ended.
        EXPECT_EQ(VirtualMachine::RunText(text, 0, nullptr, 0), nullptr) << text;
        EXPECT_EQ(capture.Count("**ERR** Unable to compile script"), 1) << text;
    }
    // The general line does not say why a script failed, so two of the texts run again for their
    // own messages. These differ, so one capture can count both.
    LogCapture capture;
    VirtualMachine::RunText("Object a\nObject b\nif a == b Print(1)", 0, nullptr, 0);
    EXPECT_EQ(capture.Count("; cannot be applied to type 4"), 1);
    VirtualMachine::RunText("Print 1", 0, nullptr, 0);
    EXPECT_EQ(capture.Count("Unknown script command CALL @"), 1);
}

TEST_F(Language, ComparisonsCompileTheSameEachTime) {
    ASSERT_TRUE(Compile("Int a = 1\nInt b = 2\nInt c = 3"));
    const std::string text = "a < b";
    // The same parsed element is compiled twice. Compiling "a < b" turns it into "b > a", and if
    // that changed the element for good, the second pass would turn it back and give other code.
    std::unique_ptr<ScriptElement> less(parser.Parse(text.data(), static_cast<int32_t>(text.size()), 0));
    std::vector<uint32_t> first;
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t from = c.Position();
        int32_t type = 0;
        ASSERT_TRUE(less->Compile(c, tree.get(), &type));
        EXPECT_EQ(type, ScriptType::kInteger);
        std::vector<uint32_t> words;
        // Positions are in bytes and a word is 4 of them, so this reads the words of the latest
        // pass only.
        for (int32_t at = from; at < c.Position(); at += 4) {
            words.push_back(c.Word(at));
        }
        // b > a: b is loaded first.
        EXPECT_EQ(words.size(), 5u);
        // The second word is the operand of the first load, the byte offset 8 of b. Two loads of
        // two words each and the comparing instruction make the five.
        EXPECT_EQ(words[1], 8u);
        EXPECT_EQ(words.back(), Op::kGreaterInt);
        if (pass == 0) {
            first = words;
        } else {
            EXPECT_EQ(words, first);
        }
    }
    const std::string logic = "a && b <= c";
    std::unique_ptr<ScriptElement> both(parser.Parse(logic.data(), static_cast<int32_t>(logic.size()), 0));
    const int32_t from = c.Position();
    int32_t type = 0;
    ASSERT_TRUE(both->Compile(c, tree.get(), &type));
    EXPECT_EQ(type, ScriptType::kInteger);
    // Searched only from where this expression began, so that code compiled earlier cannot satisfy
    // it.
    EXPECT_TRUE(Emitted(Op::kNot, from));
}

TEST_F(Language, OperatorsRunOnTheirValues) {
    // A declaration takes as many words as its type: s is 1, same is 2, p is 3 to 5, q is 6 to 9,
    // and from r at 10 on each takes one. Adding a variable in the middle moves all the numbers
    // after it.
    VirtualMachine* m = Hold(
        "String s = ABC\nInt same = 0\nif s == \"abc\" same = 1\n"
        "Position p = {1, 2, 3}\nOrientation q = {5, 6, 7, 8}\nReal r\nr = p.y\nReal w\nw = q.w\n"
        "Int n\nn = s.Length\nInt x = 1\nx += 2\nInt y = 7\ny = y / 2 - 1\nReal z = 1\nz = z / 4\n"
        "Int both = 0\nif x > 2 && n >= 3 both = 1\nInt either = 0\nif x < 1 || !(n != 3) either = 1");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->StackWord(2), 1u);       // same
    EXPECT_EQ(RealAt(m, 10), 2.0f);       // r
    EXPECT_EQ(RealAt(m, 11), 8.0f);       // w
    EXPECT_EQ(m->StackWord(12), 3u);      // n
    EXPECT_EQ(m->StackWord(13), 3u);      // x
    // Whole division comes first: 7 / 2 is 3, less 1 is 2. Subtracting first would give 7 / 1,
    // which is 7.
    EXPECT_EQ(m->StackWord(14), 2u);      // y
    EXPECT_EQ(RealAt(m, 15), 0.25f);      // z
    EXPECT_EQ(m->StackWord(16), 1u);      // both
    // x is 3, so "x < 1" fails, and n is 3, so "n != 3" fails too; the "!" before it makes the
    // right side true.
    EXPECT_EQ(m->StackWord(17), 1u);      // either
}

TEST_F(Language, ComparisonsHoldForNegativeZeroAndPositiveValues) {
    struct Kind {
        const char* type;
        std::vector<std::string> texts;
        std::vector<double> values;
    };
    // Both kinds have two negative values because Reals need them: the bits of -2.5, read as an
    // integer, are greater than those of -0.25, so comparing Reals as integers would get that pair
    // the wrong way round.
    const Kind kinds[] = {
        {"Int", {"-7", "-1", "0", "3"}, {-7, -1, 0, 3}},
        {"Real", {"-2.5", "-0.25", "0", "1.5"}, {-2.5, -0.25, 0, 1.5}},
    };
    const char* const ops[] = {"<", "<=", ">", ">=", "==", "!="};
    for (const Kind& kind : kinds) {
        std::string text;
        for (size_t i = 0; i < kind.texts.size(); ++i) {
            // Declares v0 to v3, which take words 1 to 4.
            text += std::string(kind.type) + " v" + std::to_string(i) + " = " + kind.texts[i] + "\n";
        }
        std::vector<bool> expected;
        for (size_t a = 0; a < kind.values.size(); ++a) {
            for (size_t b = 0; b < kind.values.size(); ++b) {
                for (const char* op : ops) {
                    const double x = kind.values[a];
                    const double y = kind.values[b];
                    const std::string o = op;
                    // The expected truth is worked out here in C++, so that no table of 96 results
                    // (16 pairs by 6 operators) has to be kept by hand.
                    expected.push_back(o == "<" ? x < y : o == "<=" ? x <= y : o == ">" ? x > y : o == ">=" ? x >= y
                                                      : o == "==" ? x == y : x != y);
                    // Named after the entry was added, so the names run from r1 while expected is
                    // indexed from 0.
                    const std::string r = "r" + std::to_string(expected.size());
                    text += "Int " + r + " = 0\nif v" + std::to_string(a) + " " + o + " v" + std::to_string(b) + " " +
                            r + " = 1\n";
                }
            }
        }
        VirtualMachine* m = Hold(text);
        ASSERT_NE(m, nullptr) << kind.type;
        const int32_t first = 1 + static_cast<int32_t>(kind.values.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            // Turns a result's number back into its operands for the message. Result 20 is pair 3
            // and operator 2: 3 / 4 is 0 and 3 % 4 is 3, so it is "-7 > 3".
            const size_t pair = k / 6;
            EXPECT_EQ(m->StackWord(first + static_cast<int32_t>(k)), expected[k] ? 1u : 0u)
                << kind.type << " " << kind.texts[pair / kind.values.size()] << " " << ops[k % 6] << " "
                << kind.texts[pair % kind.values.size()];
        }
    }
}

// A comparison whose result is kept runs its comparing instruction, which a
// loop's test and the branch on it may pass by: kept in a declaration,
// stored by an assignment, passed to a command and kept as text, it gives
// the plain truth (1 when it holds, 0 when not; "!=" a value that is not 0)
// for negative, zero and positive values alike, comparing Reals as Reals
// whatever type the truth is kept as.
TEST_F(Language, KeptComparisonsGiveThePlainTruthForNegativeZeroAndPositiveValues) {
    // Note(Integer) for this test alone.
    struct Registered {
        // Remembers the list of commands as it was, so it has to be made before the command is
        // registered. The destructor drops what came later, also when a failing ASSERT leaves the
        // test early.
        const ScriptNativeFn* kept = ScriptNativeFn::Commands();
        ~Registered() { ScriptNativeFn::UnregisterAfter(kept); }
    } registered;
    RegisterCommand(&Note, "Note( Integer n)", false);
    struct Operand {
        const char* name;
        double value;
    };
    const Operand integers[] = {{"v0", -7}, {"v1", -1}, {"v2", 0}, {"v3", 3}};
    const Operand reals[] = {{"r0", -0.25}, {"r1", 0}};
    std::vector<std::pair<Operand, Operand>> pairs;
    for (const Operand& a : integers) {
        for (const Operand& b : integers) {
            pairs.emplace_back(a, b);
        }
    }
    // One pair of Reals in both orders joins the 16 of Ints: 18 pairs by 6 operators are 108
    // comparisons.
    pairs.emplace_back(reals[0], reals[1]);
    pairs.emplace_back(reals[1], reals[0]);
    const char* const ops[] = {"<", "<=", ">", ">=", "==", "!="};
    const char* const uses[] = {"kept", "stored", "passed to a command", "kept as text"};
    const std::string values = "Int v0 = -7\nInt v1 = -1\nInt v2 = 0\nInt v3 = 3\nReal r0 = -0.25\nReal r1 = 0\n";
    // Kept as text in a script of its own: should one of the two not
    // compile, the other's uses are still seen.
    std::string text = values;
    std::string asText = values;
    std::vector<bool> holds;
    std::vector<std::string> tests;
    for (const auto& pair : pairs) {
        for (const char* op : ops) {
            const double x = pair.first.value;
            const double y = pair.second.value;
            const std::string o = op;
            holds.push_back(o == "<" ? x < y : o == "<=" ? x <= y : o == ">" ? x > y : o == ">=" ? x >= y
                                               : o == "==" ? x == y : x != y);
            const std::string k = std::to_string(holds.size());
            const std::string test = std::string(pair.first.name) + " " + o + " " + pair.second.name;
            tests.push_back(test);
            // A comparison binds more loosely than an assignment.
            text += "Int k" + k + " = " + test + "\nInt s" + k + "\ns" + k + " = (" + test + ")\nNote(" + test + ")\n";
            asText += "String t" + k + " = " + test + "\n";
        }
    }
    VirtualMachine* m = Hold(text);
    VirtualMachine* t = Hold(asText);
    // Only an expectation, since the other three uses can be checked without this script. Its
    // absence is then shown as "(no script)".
    EXPECT_NE(t, nullptr);
    ASSERT_NE(m, nullptr);
    // The notes are indexed by comparison below, so a call that was dropped must stop the test
    // here, before it shifts the rest or is read past the end.
    ASSERT_EQ(Notes().size(), holds.size());
    // The argument and the six values, then k and s of each comparison (or
    // its t).
    const int32_t first = 7;
    for (size_t k = 0; k < holds.size(); ++k) {
        // Each comparison leaves two words in this script, k and s, but one in the text script.
        // The third comparison has k = 2: words 11 and 12 here, word 9 there.
        const int32_t at = first + 2 * static_cast<int32_t>(k);
        const std::string got[] = {std::to_string(static_cast<int32_t>(m->StackWord(at))),
                                   std::to_string(static_cast<int32_t>(m->StackWord(at + 1))),
                                   std::to_string(Notes()[k]),
                                   t ? TextAt(t, first + static_cast<int32_t>(k)) : "(no script)"};
        for (size_t use = 0; use < 4; ++use) {
            // The operators repeat every six comparisons and "!=" is the last of them, so
            // remainder 5 picks it out.
            if (k % 6 == 5) {
                // "!=" may keep how far apart the values are.
                EXPECT_EQ(got[use] != "0", holds[k]) << tests[k] << " " << uses[use] << ": " << got[use];
            } else {
                EXPECT_EQ(got[use], holds[k] ? "1" : "0") << tests[k] << " " << uses[use];
            }
        }
    }
}

// A loop's test and its counter's step run at once where they can: the
// values and the instructions spent are those of one instruction at a time.
TEST_F(Language, LoopsSpendTheirBudgetAlikeHoweverTheirStepsAreWritten) {
    // The second text writes the same steps another way: "<=" with a bound one lower, the addends
    // swapped, and a product in place of the last sum. Both bounds are far beyond what the budget
    // allows.
    const char* const loops[] = {
        "Int i = 0\nInt j = 0\nInt k = 0\nwhile i < 1000000 {\ni = i + 1\nj = i\nk = i + j\n}",
        "Int i = 0\nInt j = 0\nInt k = 0\nwhile i <= 999999 {\ni = 1 + i\nj = i\nk = i * j\n}",
    };
    std::vector<uint32_t> reached;
    for (const char* text : loops) {
        LogCapture log;
        Ref<VirtualMachine> machine = VirtualMachine::RunText(text, 0, nullptr, 0);
        ASSERT_TRUE(machine) << text;
        EXPECT_EQ(log.Count("**ERR** Suspending script after exceeding max unblocked opcodes"), 1) << text;
        reached.push_back(machine->StackWord(1));
        // Holds only if the script was suspended outside the gap between the steps of i and j, so
        // it checks where the budget ran out as well as the copy.
        EXPECT_EQ(machine->StackWord(2), machine->StackWord(1)) << text;
        // Only the first text adds, so only there is k twice i: i + j with j equal to i.
        if (reached.size() == 1) {
            EXPECT_EQ(machine->StackWord(3), 2 * machine->StackWord(1));
        }
        // A suspended script has not ended, so it is finished here before the next text runs.
        machine->Finish();
    }
    // Guards the comparison after it, which two loops that hardly ran would pass as well.
    EXPECT_GT(reached[0], 6000u);
    EXPECT_EQ(reached[0], reached[1]);
}

TEST_F(Language, OperandTypesPickTheInstruction) {
    struct Case {
        const char* text;
        uint32_t op;
    };
    // Nothing is run here. A text that needs two instructions is listed twice, once for each,
    // because a case looks for a single one.
    const Case cases[] = {
        {"String s\nInt same\nif s == \"abc\" same = 1", Op::kStringsDifferNoCase},
        {"Object obj\nobj.Speed = 5", Op::kSetPropertyInt},
        {"Object obj\nReal r\nr = obj.Speed + 1.5", Op::kPropertyToReal},
        {"Object obj\nReal r\nr = obj.Speed + 1.5", Op::kAddReal},
        // A kept comparison reads a property as the type its truth is kept as.
        {"Object obj\nInt k = obj.Speed == 3", Op::kPropertyToInt},
        {"Object obj\nInt k = obj.Speed > 3", Op::kPropertyToInt},
        {"Object obj\nReal r = obj.Speed <= 1.5", Op::kPropertyToReal},
        {"String[] names\nnames = names + names", Op::kConcatArray},
        {"Object[] list\nObject obj\nlist = list + obj", Op::kAppendObject},
        {"Object[] list\nObject obj\nInt in\nin = list & obj", Op::kContainsObject},
        {"Object[] list\nObject obj\nlist = list | obj", Op::kAddUniqueObject},
        {"Position p\np = p * 2.0", Op::kScaleVector},
        {"String s\ns = s + 5", Op::kConcatString},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(Compile(k.text)) << k.text;
        EXPECT_TRUE(Emitted(k.op)) << k.text;
    }
}

TEST_F(Language, AssignmentsNeedAPlaceOnTheLeft) {
    // The first has a number on the left. In the second, assignments group from the left, so "a =
    // b" stands to the left of the second "=".
    for (const char* text : {"Int x\n5 = x", "Int a\nInt b\nInt c\na = b = c"}) {
        LogCapture capture;
        EXPECT_FALSE(Compile(text)) << text;
        EXPECT_EQ(capture.Count("**ERR** LHS of assignment must be a variable! Found: "), 1) << text;
    }
    LogCapture capture;
    // Expressions that nothing uses are no error that stops the script: each is left out with a
    // line in the log, and the rest compiles.
    ASSERT_TRUE(Compile("Int x\nx + 1\nx <= 1"));
    EXPECT_EQ(capture.Count("**ERR** Expression ignored: "), 2);
}

TEST_F(Language, AtSignsNameHandlesThatAreLookedUpWhenTheCodeRuns) {
    // This reference keeps the object alive, so that the handle written into the text still names
    // it when the script runs.
    Ref<Object> thing = new Object();
    const uint32_t handle = ScriptHandles::OfObject(thing);
    char text[64];
    std::snprintf(text, sizeof(text), "Object o = @%X\nObject gone = @7FFFFFF", handle);
    LogCapture capture;
    VirtualMachine* m = Hold(text);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ScriptHandles::GetObject(m->StackWord(1)), thing.Get());
    // A handle that names nothing does not stop the script. The variable gets 0 and the log one
    // line.
    EXPECT_EQ(m->StackWord(2), 0u);
    EXPECT_EQ(capture.Count("No Node or Object called"), 1);
}

TEST_F(Language, RunTextRunsToTheZeroByteOrTheLength) {
    VirtualMachine* whole = Hold("Int x = 7");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->StackWord(1), 7u);

    // Only the first nine bytes: the rest would not compile.
    const char text[] = "Int x = 7 = = =";
    // "Int x = 7" is nine characters, so the cut falls right before the part that is no valid
    // script.
    Ref<VirtualMachine> cut = VirtualMachine::RunText(text, 9, nullptr, 0);
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->IsEnded());
}

TEST_F(Language, RunFileAndExecuteReportMissingScripts) {
    LogCapture capture;
    EXPECT_EQ(VirtualMachine::RunFile(String::Wrap("Missing"), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(capture.Count("**ERR** Unable to resolve script Missing"), 1);
    Ref<VirtualMachine> machine = new VirtualMachine();
    // This text is taken as the name of a script to find, whereas the texts of the next test are
    // run as source.
    machine->Execute(String::Wrap("a.CS"), nullptr);
    EXPECT_EQ(capture.Count("**ERR** Unable to resolve Script a.CS with 0 bytes"), 1);
    EXPECT_FALSE(machine->HasCode());
}

TEST_F(Language, ExecuteRunsSourceOnTheMachineWithItsArgument) {
    Ref<Object> owner = new Counted();
    Ref<VirtualMachine> machine = new VirtualMachine();
    // The loop never ends, so the machine is still holding its values when Execute comes back, and
    // they can be read.
    machine->Execute(String::Wrap("Object o = This\nwhile 1 { }"), owner);
    EXPECT_EQ(ScriptHandles::GetObject(machine->StackWord(0)), owner.Get());
    EXPECT_EQ(ScriptHandles::GetObject(machine->StackWord(1)), owner.Get());
    // A second Execute stops the first run and releases its values.
    machine->Execute(String::Wrap("Int i = 1"), nullptr);
    EXPECT_TRUE(machine->IsEnded());
    // With the test's reference gone, the object can only be destroyed if the second Execute
    // released both the argument and the variable of the first run.
    owner = nullptr;
    EXPECT_EQ(Counted::Gone(), 1);
}

TEST_F(Language, CostlyScriptsFailInsteadOfTakingForever) {
    // Each level compiles the one inside it several times over.
    std::string text = "Object o\nReal r\nr = ";
    // If each level compiled its inside just twice, 60 levels would already take 2 to the power of
    // 60 compilations, so only a limit on the cost can end this.
    for (int i = 0; i < 60; ++i) {
        text += "o.p + (";
    }
    text += "o.p" + std::string(60, ')');
    LogCapture capture;
    EXPECT_EQ(VirtualMachine::RunText(text.c_str(), 0, nullptr, 0), nullptr);
    EXPECT_EQ(capture.Count("**ERR** VMCompiler::Compile: script too costly to compile"), 1);
}

}  // namespace

namespace {

TEST_F(Language, CodeTooLongForTheBufferIsReportedAndNotRun) {
    std::string text;
    // Declaring a name again is allowed, so every line adds code of its own and the script fails
    // by its size alone.
    for (int i = 0; i < 9000; ++i) {
        text += "Int x;\n";
    }
    LogCapture capture;
    EXPECT_EQ(VirtualMachine::RunText(text.c_str(), 0, nullptr, 0), nullptr);
    // Once for the whole script, however many declarations come after the one that no longer
    // fitted.
    EXPECT_EQ(capture.Count("**ERR** VMCompiler Code buffer overflow: "), 1);
}

}  // namespace

namespace {

TEST_F(Language, StatementsAskedForValuesAreLeftOut) {
    LogCapture capture;
    VirtualMachine* m = Hold("Int x\nInt[] a = {1, x = 2, 3}\nInt z = 9");
    ASSERT_NE(m, nullptr);
    const ByteBuffer* array = ScriptHandles::GetBuffer(m->StackWord(2));
    ASSERT_NE(array, nullptr);
    // Two elements of 4 bytes: the 1 and the 3. The assignment between them gives no value and
    // leaves no gap.
    EXPECT_EQ(array->Length(), 8);
    // z is where it belongs, at word 3 after x and the array, so the part left out did not
    // unbalance the stack.
    EXPECT_EQ(m->StackWord(3), 9u);
    EXPECT_EQ(capture.Count("**ERR** Compile error: statement used in expression: "), 1);
}

// A declaration alone as a part would leave its value on one way through
// the if only: it fails like any other part.
TEST_F(Language, AnIfWhosePartFailsStillCompilesAndKeepsTheStackAlike) {
    const char* const cases[][2] = {
        {"Int x = 0\nif x { Int y = 5\n Frob 1 }\nInt z = 7", "Unknown script command "},
        {"Int x = 0\nif x Int y = 5\nInt z = 7", "**ERR** Compile error: declaration as a part of a statement: VAR: y"},
    };
    for (const auto& k : cases) {
        LogCapture capture;
        VirtualMachine* m = Hold(k[0]);
        ASSERT_NE(m, nullptr) << k[0];
        // x is word 1 and z must be word 2. A y still counted by the compiler, though x is 0 and
        // the part is passed over, would put z elsewhere.
        EXPECT_EQ(m->StackWord(2), 7u) << k[0];
        EXPECT_EQ(capture.Count(k[1]), 1) << k[0];
    }
    LogCapture capture;
    // A while whose part fails is stricter than an if: here the whole script does not compile.
    EXPECT_EQ(VirtualMachine::RunText("Int n = 0\nwhile n < 3 String s = \"a\"", 0, nullptr, 0), nullptr);
    EXPECT_EQ(capture.Count("**ERR** Compile error: declaration as a part of a statement: VAR: s"), 1);
}

}  // namespace

// Arrays filled in order grow their room in steps: every element written
// survives each step, and an Object[] holds one reference per element
// across them. 3,000 elements pass four steps of room.
TEST_F(Language, ArraysFilledInOrderKeepEveryElementAcrossTheirGrowth) {
    Ref<Counted> thing = new Counted();
    RegisterGlobal(thing, String::Wrap("FillThing"));
    struct Case {
        const char* fill;
        int32_t type;
    };
    const Case cases[] = {
        {"Int[] a\nInt i = 0\nwhile i < 3000 {\na[i] = i * 3\ni = i + 1\n}", ScriptType::kIntArray},
        {"Real[] a\nInt i = 0\nwhile i < 3000 {\na[i] = i\ni = i + 1\n}", ScriptType::kRealArray},
        {"Object[] a\nObject o = \"FillThing\"\nInt i = 0\nwhile i < 3000 {\na = a + o\ni = i + 1\n}",
         ScriptType::kObjectArray},
    };
    for (const Case& k : cases) {
        // Taken anew for each case, so that references leaked by one fill are not blamed on the
        // next.
        const int before = thing->GetRefCount();
        LogCapture log;
        VirtualMachine* m = Hold(k.fill);
        ASSERT_NE(m, nullptr) << k.fill;
        const ByteBuffer* array = ScriptHandles::GetBuffer(m->StackWord(1));
        ASSERT_NE(array, nullptr) << k.fill;
        ASSERT_EQ(array->Length(), 3000 * 4) << k.fill;
        // Counted, not expected one by one, so that a broken growth gives one failure instead of
        // thousands.
        int32_t wrong = 0;
        for (int32_t i = 0; i < 3000; ++i) {
            uint32_t word = 0;
            // The element is copied out as a plain word and read as the type the case asks for: a
            // whole number, a Real's bits or an object's handle.
            std::memcpy(&word, array->Data() + i * 4, 4);
            float real = 0.0f;
            std::memcpy(&real, &word, 4);
            const bool right = k.type == ScriptType::kIntArray    ? word == static_cast<uint32_t>(i * 3)
                               : k.type == ScriptType::kRealArray ? real == static_cast<float>(i)
                                                                  : ScriptHandles::GetObject(word) == thing.Get();
            wrong += right ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0) << k.fill;
        if (k.type == ScriptType::kObjectArray) {
            // The array's 3,000 and the variable's one.
            EXPECT_EQ(thing->GetRefCount(), before + 3001);
        }
        EXPECT_EQ(log.Count("**ERR** "), 1) << k.fill << ::testing::PrintToString(log.Lines());
        m->Finish();
        // The fixture's list keeps the machine alive, so m must not be used after this. Finish
        // comes first for that reason, and only then is the count compared.
        machines.clear();
        EXPECT_EQ(thing->GetRefCount(), before) << k.fill;
    }
    UnregisterGlobal(thing, String());

    // A store past the end within the room leaves zeros between, though the
    // room is a block the fills above gave back with their values in it.
    VirtualMachine* m = Hold("Int[] a\na[1] = 5\na[40] = 7");
    ASSERT_NE(m, nullptr);
    const ByteBuffer* array = ScriptHandles::GetBuffer(m->StackWord(1));
    ASSERT_NE(array, nullptr);
    // The length follows the highest index written, 40, and not the number of stores.
    ASSERT_EQ(array->Length(), 41 * 4);
    std::vector<int32_t> elements(41);
    std::memcpy(elements.data(), array->Data(), 41 * 4);
    // Zeros everywhere but at the two stores. Element 0 counts too: it lies before the first store
    // and was never written.
    std::vector<int32_t> expected(41, 0);
    expected[1] = 5;
    expected[40] = 7;
    EXPECT_EQ(elements, expected);
}

// A store at the element just past the array's room grows the array, and
// nothing is written past its buffer.
TEST_F(Language, AStoreJustPastTheRoomGrowsTheArray) {
    // The first store makes room for exactly 2,048 elements: 8 KB, past the
    // pooled sizes, is allocated as asked.
    VirtualMachine* first = Hold("Int[] a\na[2047] = 1");
    ASSERT_NE(first, nullptr);
    const ByteBuffer* made = ScriptHandles::GetBuffer(first->StackWord(1));
    ASSERT_NE(made, nullptr);
    // The rest of the test stands on this: with more room than 2,048 elements, index 2048 would
    // not be at the edge and no growth would be tried.
    ASSERT_EQ(made->Capacity(), 2048 * 4);

    // Element 2048 starts at byte 8192, exactly the capacity. A check that let an index equal to
    // the room through would write its four bytes behind the buffer.
    VirtualMachine* m = Hold("Int[] a\na[2047] = 1\na[2048] = 7\nInt x = a[2048]");
    ASSERT_NE(m, nullptr);
    const ByteBuffer* array = ScriptHandles::GetBuffer(m->StackWord(1));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->Length(), 2049 * 4);
    EXPECT_GE(array->Capacity(), array->Length());
    // Read back by the script itself, so loading also has to use the buffer as it is after the
    // growth.
    EXPECT_EQ(m->StackWord(2), 7u);
}
