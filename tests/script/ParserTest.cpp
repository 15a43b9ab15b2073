// Reading script text: grouping, calls with and without parentheses,
// messages, quotes, declarations, dumps and the parser's messages.
#include "ScriptTextTesting.h"

namespace {

// One row of the grouping table: the text goes to DumpOf together with the mode, and the result
// must equal the dump exactly, blanks and newlines included.
struct DumpCase {
    const char* text;
    int32_t mode;
    // Call arguments appear last first, so Foo(1, 2) is expected as "2", "1"; a new row has to
    // follow that order.
    const char* dump;
};

// Rows in this mode expect the bare expression, without the BLOCK wrapper that the whole-script
// rows have.
constexpr int32_t kExpression = 0;
constexpr int32_t kScript = ScriptParser::kWholeScript;

TEST(ScriptParser, ElementsGroupAndDumpAsTheLanguageReadsThem) {
    // Blanks and position decide what a minus means: "a -5" is a subtraction of two operands,
    // while in "x = -5" the sign belongs to the literal. Equal operators group from the left, even
    // "=", so "a = b = c" becomes (a = b) = c.
    const DumpCase cases[] = {
        {"x + (a - b) * c", kExpression, "+( \"x\", *( -( \"a\", \"b\"), \"c\"))"},
        {"a - b - c", kExpression, "-( -( \"a\", \"b\"), \"c\")"},
        {"a = b = c", kExpression, "=( =( \"a\", \"b\"), \"c\")"},
        {"a -5", kExpression, "-( \"a\", \"5\")"},
        {"x = -5", kExpression, "=( \"x\", \"-5\")"},
        {"-b", kExpression, "\"-b\""},
        // = binds tighter than comparisons and logic.
        {"a = b == c && d", kExpression, "&&( ==( =( \"a\", \"b\"), \"c\"), \"d\")"},
        {"Print x", kScript, "BLOCK {\nCALL Print( \"x\", )\n}"},
        {"Print (x)", kScript, "BLOCK {\nCALL Print( \"x\", )\n}"},
        {"Print(1) Print(2)", kScript, "BLOCK {\nCALL Print( \"1\", )\nCALL Print( \"2\", )\n}"},
        {"x = y\nz", kScript, "BLOCK {\n=( \"x\", CALL y( ))\nCALL z( )\n}"},
        {"Random(5)\n+ 2", kScript, "BLOCK {\n+( CALL Random( \"5\", ), \"2\")\n}"},
        {"obj.Print(1)", kScript, "BLOCK {\nCALL \"obj\".Print( \"1\", )\n}"},
        {"x = obj.Print(1)", kScript, "BLOCK {\n=( \"x\", .( \"obj\", CALL Print( \"1\", )))\n}"},
        {"r << Hit(5)", kScript, "BLOCK {\nCALL \"r\".Msg( \"5\", \"Hit\", )\n}"},
        {"Print \"a;b\", 'c,d'", kScript, "BLOCK {\nCALL Print( \"'c,d'\", \"\"a;b\"\", )\n}"},
        {"Foo(1, 2)", kScript, "BLOCK {\nCALL Foo( \"2\", \"1\", )\n}"},
        {"Go(1)&", kScript, "BLOCK {\nCALL Go( \"1\", )&\n}"},
        // A declaration last in the text yields nothing; a ';' after it declares.
        {"Int x", kScript, "BLOCK {\n}"},
        {"Int x;", kScript, "BLOCK {\nVAR: x Type: 3 Init: NULL\n}"},
        {"INT x = 1\nString names[;", kScript,
         "BLOCK {\nVAR: x Type: 3 Init: \"1\"\nVAR: names Type: 20 Init: NULL\n}"},
        {"If x\nWHILE y", kScript, "BLOCK {\nCALL If( \"x\", )\nCALL WHILE( \"y\", )\n}"},
        {"if x Print 1", kScript, "BLOCK {\nIF \"x\"\n  CALL Print( \"1\", )\nELSE\n  NULL\n}"},
        {"a[2] = 1 # note\n## a\nblock ##b", kScript,
         "BLOCK {\n=( [( LABEL(a), \"2\"), \"1\")\nCALL b( )\n}"},
        // A top-level '}' ends the script.
        {"x = 1 } y = 2", kScript, "BLOCK {\n=( \"x\", \"1\")\n}"},
        // An event block ends at any statement beginning with "on".
        {"on Contact: Go\none: Stop", kScript, "BLOCK {\nON Contact\nCALL Go( )\n\nLABEL(one)\nCALL Stop( )\n}"},
        {"events ~all, Contact\nreturn;", kScript, "BLOCK {\nEVENT FILTER ~all, Contact\n\nRETURN\n\n}"},
        // Keywords as the text's very last bytes.
        {"x = 1\nreturn", kScript, "BLOCK {\n=( \"x\", \"1\")\nRETURN\n\n}"},
        {"on Contact: Go\nevents", kScript, "BLOCK {\nON Contact\nCALL Go( )\nEVENT FILTER \n\n\n}"},
        {"returns", kScript, "BLOCK {\nCALL returns( )\n}"},
    };
    for (const DumpCase& d : cases) {
        // The text is streamed into the failure message to tell which row broke; EXPECT rather
        // than ASSERT lets the remaining rows still run.
        EXPECT_EQ(DumpOf(d.text, d.mode), d.dump) << d.text;
    }
}

TEST(ScriptParser, LogsAMissingParenthesisADoWithoutWhileAndADialogElementOutsideAnOption) {
    LogCapture capture;
    // The parser reports the missing parenthesis but still yields the complete sum.
    EXPECT_EQ(DumpOf("(a + b", kExpression), "+( \"a\", \"b\")");
    EXPECT_EQ(DumpOf("do { x = 1 }", kScript), "BLOCK {\nDO\nBLOCK {\n=( \"x\", \"1\")\n}\nWHILE NULL\n\n}");
    // The dump is dropped here because only the logged message matters.
    DumpOf("QuestionYesNo(Prompt) { Stray option Yes { Print 1 } }", kScript);
    // One capture spans all three parses, so a count of 1 also shows that the other two texts did
    // not raise the same message.
    EXPECT_EQ(capture.Count("**ERR** ScriptParser:: Missing closing ) at "), 1);
    EXPECT_EQ(capture.Count("++LOG++ ScriptParser:: Warning, no while clause following do: "), 1);
    EXPECT_EQ(capture.Count("**ERR** Dialog block contains element outside of option: \"Stray\""), 1);
}

TEST(ScriptParser, DeepNestingStopsTheParseWithOneLine) {
    const std::string parens = std::string(10000, '(') + "x" + std::string(10000, ')');
    // This text has no brackets at all: chained operators nest in the tree, as "a - b - c" does in
    // the table above, so length alone makes it deep.
    std::string sum = "x = 1";
    for (int i = 0; i < 10000; ++i) {
        sum += " + 1";
    }
    std::string blocks;
    for (int i = 0; i < 10000; ++i) {
        // Each round opens a block and an if, and nothing closes them.
        blocks += "{ if x ";
    }
    for (const std::string& text : {parens, sum, blocks}) {
        // A fresh capture for each text keeps the expected count at one per parse.
        LogCapture capture;
        ScriptParser parser;
        EXPECT_EQ(parser.Parse(text.data(), static_cast<int32_t>(text.size()), kScript), nullptr);
        // The count is taken before RunText is given the same text, so anything that call logs
        // stays out of it.
        EXPECT_EQ(capture.Count("**ERR** ScriptParser:: Nesting too deep at "), 1);
        EXPECT_EQ(VirtualMachine::RunText(text.c_str(), 0, nullptr, 0), nullptr);
    }
}

TEST(ScriptParser, NeverReadsPastTheTextItIsGiven) {
    // Cut inside keywords, quotes, comments and declarations: what lies past
    // the length must not be read (the sanitizer sees it).
    const char* texts[] = {"on", "if", "retur", "\"abc", "##abc", "Int", "Int x[", "events", "a &", "x(", "Qu"};
    for (const char* text : texts) {
        const int32_t n = static_cast<int32_t>(std::strlen(text));
        // The buffer holds exactly n bytes with no terminating zero, so reading even one byte too
        // many leaves the allocation.
        std::unique_ptr<char[]> exact(new char[n]);
        std::memcpy(exact.get(), text, static_cast<size_t>(n));
        ScriptParser parser;
        // The caller owns the returned tree, and deleting a null result is harmless. No result is
        // compared, since only the reads matter here.
        delete parser.Parse(exact.get(), n, kScript);
    }
}

}  // namespace
