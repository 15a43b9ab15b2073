#pragma once

#include <cstdint>

#include "script/ScriptElement.h"

// The operators, by row: a row's position is the operator's identity, and a
// compound assignment's row plus six is its plain operator. A smaller
// precedence binds tighter.
struct ScriptOperatorRow {
    const char* text;
    int32_t precedence;
};
extern const ScriptOperatorRow ScriptOperatorTable[25];

namespace ScriptOperator {
constexpr int32_t kMessage = 0;  // <<
constexpr int32_t kAnd = 1;
constexpr int32_t kOr = 2;
constexpr int32_t kNotEqual = 3;
constexpr int32_t kEqual = 4;
constexpr int32_t kGreaterEqual = 5;
constexpr int32_t kLessEqual = 6;
constexpr int32_t kGreater = 7;
constexpr int32_t kLess = 8;
constexpr int32_t kAssign = 9;
constexpr int32_t kOrAssign = 15;  // the last compound assignment
constexpr int32_t kAdd = 16;
constexpr int32_t kIndex = 22;
constexpr int32_t kDot = 23;
// From a compound assignment to its plain operator.
constexpr int32_t kCompoundToPlain = 6;
}  // namespace ScriptOperator

// The type names declarations and command signatures use.
struct ScriptTypeName {
    const char* name;
    int32_t type;
};
extern const ScriptTypeName ScriptTypeNames[26];

// Reads script text into an element tree, in place: elements point into the
// text, which must outlive the tree. Never reads outside the text it is
// given; what lies past its end reads as a 0 byte.
//
// Nesting (blocks, parentheses, operator chains, keyword forms) is bounded:
// past kMaxNesting elements the parse stops with a logged line and gives
// nothing, so no text can overflow the stack of the parse, the compile or a
// dump.
class ScriptParser {
public:
    static constexpr int32_t kMaxNesting = 256;
    // Parse modes and element flags.
    static constexpr int32_t kStatement = 1;
    static constexpr int32_t kLineMode = 2;
    static constexpr int32_t kWholeScript = 4;

    ScriptParser() = default;
    ScriptParser(const ScriptParser&) = delete;
    ScriptParser& operator=(const ScriptParser&) = delete;

    // The process-wide parser that running text uses.
    static ScriptParser& Shared();

    // A whole script (a ParsedScript) in whole-script mode; else one element
    // parsed with the mode as its flags. Null when the nesting was too deep.
    ScriptElement* Parse(const char* text, int32_t length, int32_t mode);
    // The last property declaration of the last parse, or null.
    const ScriptProperty* LastProperty() const { return lastProperty; }

    // The type row a type name at the text starts with (followed by a
    // whitespace byte), moving past both; null for none.
    static const ScriptTypeName* MatchScriptType(const char*& at, const char* end);

private:
    static constexpr uint16_t kEnded = 255;

    char At(const char* p) const { return p < end ? *p : 0; }
    char Peek(int32_t ahead = 0) const { return At(cursor + ahead); }
    // The word at the cursor, exactly, followed by one of the bytes.
    bool Keyword(const char* word, const char* followers) const;
    // The same, or the word as the text's last bytes.
    bool LastKeyword(const char* word, const char* followers) const;
    void Skip(int32_t n);

    ScriptElement* ParseElement(int32_t flags, ScriptOperation* pending);
    ScriptElement* ScanTerm(int32_t flags, ScriptOperation*& pending, int32_t& operatorRow);
    ScriptElement* AfterComplete(int32_t flags, ScriptElement* element, int32_t& operatorRow);
    ScriptElement* Finish(ScriptElement* element, bool negated, ScriptOperation* pending);
    ScriptElement* Operator(int32_t flags, ScriptElement* left, bool negated, int32_t row, ScriptOperation* pending);
    ScriptElement* ParseParenthesised();
    ScriptCodeBlock* ParseBlock(int32_t flags);
    void ParseStatements(ScriptCodeBlock* block, int32_t flags);
    void ParseArguments(ScriptFnCall* call, int32_t flags);
    ScriptElement* ParseCall(TextSpan name, ScriptOperation*& pending, int32_t flags);
    ScriptElement* ParseDialog(TextSpan name);
    ScriptElement* ParseDeclaration(const ScriptTypeName& type);
    void ParseParameters(ScriptLocalFn* function);
    ScriptElement* ParseIf();
    ScriptElement* ParseWhile();
    ScriptElement* ParseDo();
    ScriptElement* ParseEventBlock();
    ScriptElement* ParseEventFilter();
    void SkipSpace();
    void SkipSpaceInLine(int32_t lineMode);
    bool SkipComment();
    int32_t MatchOperator() const;
    bool IsTerminator(char c, int32_t flags) const;
    bool NoWaitMark() const;
    // " >>> ", the byte at the cursor, " <<< ", up to 19 bytes after it.
    void LogContext() const;

    const char* start = nullptr;
    const char* cursor = nullptr;
    const char* end = nullptr;
    uint16_t terminator = 0;
    const ScriptProperty* lastProperty = nullptr;
    int32_t nesting = 0;
    bool tooDeep = false;
};
