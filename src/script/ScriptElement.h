#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "script/VMCompiler.h"

class Console;
class ScriptCodeBlock;
struct ScriptNativeParam;
struct ScriptEventRow;

// What an element is, for the parser and the compiler.
namespace ElementKind {
constexpr int32_t kOther = 0;
constexpr int32_t kName = 1;
constexpr int32_t kOperation = 2;
constexpr int32_t kReturn = 3;
constexpr int32_t kCall = 4;
}  // namespace ElementKind

// Requested type words beyond the value types: a statement has none (a null
// word); a condition's value written back negated has its truth inverted.
namespace Requested {
constexpr int32_t kObjectOfPath = VMCompiler::kAsObject;  // -56
constexpr int32_t kNameOfPath = VMCompiler::kAsString;    // -57
}  // namespace Requested

// A run of the script's text: elements point into it, so the text outlives
// the tree.
struct TextSpan {
    const char* begin = nullptr;
    const char* end = nullptr;

    int32_t Length() const { return static_cast<int32_t>(end - begin); }
    char First() const { return begin < end ? *begin : 0; }
    String Wrap() const { return String::WrapData(begin, Length()); }
    // Bytes that match case-free, the whole word.
    bool IsNoCase(const char* word) const;
};

// The text for the log; a 0 byte in it is written as '?'.
Console& operator<<(Console& log, const TextSpan& text);

class ScriptElement;

// Logs and answers true when a statement (an assignment, a loop, a return)
// is asked for a value.
bool StatementAsValue(VMCompiler& c, const ScriptElement& element, const int32_t* requested);

// A storage place a lookup found: a declared variable, an array element
// (index), a property path (target), an event parameter, "This" or a vector
// member. A value, dropped after use.
struct VariableDescriptor : VariablePlace {
    TextSpan name;
    const ScriptElement* index = nullptr;
    const ScriptElement* target = nullptr;
    // For an element: the array variable's own type.
    int32_t arrayType = 0;
    // A local function's parameter: it has no storage, so it is never read
    // or written.
    const ScriptElement* parameter = nullptr;
};

// A node of a parsed script. Each compiles itself into the generator: with
// a null requested type word as a statement (leaving nothing), with a word
// of 0 as a value of its own type (written back), or as a value of the
// requested type.
class ScriptElement {
public:
    ScriptElement() = default;
    ScriptElement(const ScriptElement&) = delete;
    ScriptElement& operator=(const ScriptElement&) = delete;
    virtual ~ScriptElement() = default;

    virtual void Dump(Console& log) const = 0;
    virtual bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) = 0;
    // The storage place the element stands for, if any.
    virtual bool GetVariable(VMCompiler& c, ScriptCodeBlock* scope, VariableDescriptor& out) const;
    virtual int32_t Kind() const { return ElementKind::kOther; }

    // The element's dump, or "NULL" for none.
    static void DumpOrNull(Console& log, const ScriptElement* element);
};

// A name, number or quoted string (its quotes kept).
class ScriptSymbol : public ScriptElement {
public:
    explicit ScriptSymbol(TextSpan text_) : text(text_) {}
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;
    bool GetVariable(VMCompiler& c, ScriptCodeBlock* scope, VariableDescriptor& out) const override;
    int32_t Kind() const override { return ElementKind::kName; }

    TextSpan text;
};

// A name followed by ':' (a label), or the array name before '['.
class ScriptLabel : public ScriptSymbol {
public:
    using ScriptSymbol::ScriptSymbol;
    void Dump(Console& log) const override;
};

// A call of a native command; the arguments are kept in source order and
// read last first where the language says so.
class ScriptFnCall : public ScriptSymbol {
public:
    explicit ScriptFnCall(TextSpan name) : ScriptSymbol(name) {}
    ~ScriptFnCall() override;
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;
    int32_t Kind() const override { return ElementKind::kCall; }

    // The report of a call no command accepts, with the signatures of the
    // commands of its name.
    void Report() const;
    // Compiles argument i for a parameter of the type. A call is tried as
    // each command of its name and in two readings, and its arguments are
    // calls in turn: an argument that failed for a type fails again without
    // being compiled again, so the work stays in proportion to the text.
    bool CompileArgument(VMCompiler& c, ScriptCodeBlock* scope, int32_t i, const ScriptNativeParam& param);

    Array<ScriptElement*> arguments;
    ScriptElement* subject = nullptr;
    int32_t noWait = 0;
    int32_t extraBytes = 0;

private:
    // An argument that did not compile for a type, and whether its errors
    // were reported then.
    struct Failure {
        int32_t argument;
        int32_t type;
        bool reported;
    };
    Array<Failure> failures;
    int32_t failuresOf = 0;  // the compilation they belong to
};

class ScriptDialogOption;

// A call whose name begins with "Question", followed by option blocks.
class ScriptDialog : public ScriptFnCall {
public:
    using ScriptFnCall::ScriptFnCall;
    ~ScriptDialog() override;
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;

    Array<ScriptDialogOption*> options;
};

// Every operator, and indexing; the operator is its row in the table.
class ScriptOperation : public ScriptElement {
public:
    ScriptOperation(int32_t row_, ScriptElement* left_) : row(row_), left(left_) {}
    ~ScriptOperation() override;
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;
    bool GetVariable(VMCompiler& c, ScriptCodeBlock* scope, VariableDescriptor& out) const override;
    int32_t Kind() const override { return ElementKind::kOperation; }

    int32_t row;
    ScriptElement* left = nullptr;
    ScriptElement* right = nullptr;
    // Written in parentheses: a single operand that later operators never
    // reach into.
    bool grouped = false;

private:
    bool CompileLogical(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested);
    bool CompileEquality(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested);
    bool CompileOrdering(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested);
    bool CompileAssignment(VMCompiler& c, ScriptCodeBlock* scope);
    bool CompileTable(int32_t tableRow, VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested);
    bool CompileIndex(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested);
    bool CompileMember(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested);
    bool CompileVectorMember(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested);
    void Ignored() const;
};

class ScriptNot : public ScriptElement {
public:
    explicit ScriptNot(ScriptElement* operand_) : operand(operand_) {}
    ~ScriptNot() override { delete operand; }
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;

    ScriptElement* operand;
};

class ScriptIf : public ScriptElement {
public:
    ~ScriptIf() override;
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;

    ScriptElement* condition = nullptr;
    ScriptElement* thenPart = nullptr;
    ScriptElement* elsePart = nullptr;
};

class ScriptDo : public ScriptElement {
public:
    ~ScriptDo() override;
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;

    ScriptElement* condition = nullptr;
    ScriptElement* body = nullptr;
};

class ScriptWhile : public ScriptElement {
public:
    ~ScriptWhile() override;
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;

    ScriptElement* condition = nullptr;
    ScriptElement* body = nullptr;
};

class ScriptReturn : public ScriptElement {
public:
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;
    int32_t Kind() const override { return ElementKind::kReturn; }
};

// "events" and its list.
class ScriptEventFilter : public ScriptElement {
public:
    explicit ScriptEventFilter(TextSpan text_) : text(text_) {}
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;

    TextSpan text;
};

// A declaration (or a local function's parameter): the variable's place is
// fixed when it is compiled.
class ScriptVariable : public ScriptElement {
public:
    ScriptVariable(TextSpan name, int32_t type) {
        place.name = name;
        place.type = type;
    }
    ~ScriptVariable() override { delete initialiser; }
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;

    // Pushes the value of a place, converted to the requested type.
    static bool Load(const VariableDescriptor& place, VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested);
    // Pops the value on top of the stack into a place.
    static bool Store(const VariableDescriptor& place, VMCompiler& c, ScriptCodeBlock* scope);
    // Logs and answers true for a place that has no storage (a local
    // function's parameter).
    static bool Unplaced(VMCompiler& c, const VariableDescriptor& place);

    ScriptElement* initialiser = nullptr;
    VariableDescriptor place;
};

// A declaration with a leading '.': a property of the running machine.
class ScriptProperty : public ScriptVariable {
public:
    using ScriptVariable::ScriptVariable;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;
};

// A block in braces, and every scope.
class ScriptCodeBlock : public ScriptElement {
public:
    ~ScriptCodeBlock() override;
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;
    virtual bool FindVariable(const ScriptSymbol& name, bool searchEnclosing, VariableDescriptor& out) const;
    virtual bool Prologue(VMCompiler& c, ScriptCodeBlock* enclosing);

    Array<ScriptElement*> statements;
    Array<ScriptVariable*> variables;
    ScriptCodeBlock* enclosing = nullptr;
    int32_t returnAtEnd = 0;

protected:
    void DumpStatements(Console& log) const;
    bool FindOwn(const ScriptSymbol& name, VariableDescriptor& out) const;
    bool CompileStatements(VMCompiler& c, ScriptCodeBlock* scope);
    bool CompileValue(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested);
};

// A whole script; "This" names the machine's argument.
class ParsedScript : public ScriptCodeBlock {
public:
    bool FindVariable(const ScriptSymbol& name, bool searchEnclosing, VariableDescriptor& out) const override;
};

// A declaration followed by '(': its parameters belong to it alone.
class ScriptLocalFn : public ScriptCodeBlock {
public:
    ScriptLocalFn(TextSpan name_, int32_t resultType_) : name(name_), resultType(resultType_) {}
    ~ScriptLocalFn() override;
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;
    bool FindVariable(const ScriptSymbol& name, bool searchEnclosing, VariableDescriptor& out) const override;

    TextSpan name;
    int32_t parameterCount = 0;
    int32_t resultType = 0;
};

// An "on" block: its statements run when the machine receives the event.
class ScriptEventBlock : public ScriptCodeBlock {
public:
    explicit ScriptEventBlock(TextSpan eventWords_) : eventWords(eventWords_) { returnAtEnd = 1; }
    ~ScriptEventBlock() override { delete next; }
    void Dump(Console& log) const override;
    bool Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) override;
    // Own variables, the event's parameters, then the script's globals.
    bool FindVariable(const ScriptSymbol& name, bool searchEnclosing, VariableDescriptor& out) const override;
    // The parameters the machine pushes when it enters the handler.
    bool Prologue(VMCompiler& c, ScriptCodeBlock* enclosing) override;

    TextSpan eventWords;
    const ScriptEventRow* row = nullptr;
    uint32_t entryWord = 0;
    int32_t codeEntry = 0;
    // The depth the handler starts at, below its parameters.
    int32_t parameterBase = 0;
    ScriptEventBlock* next = nullptr;
};

class ScriptDialogOption : public ScriptCodeBlock {
public:
    explicit ScriptDialogOption(ScriptElement* label_) : label(label_) {}
    ~ScriptDialogOption() override { delete label; }
    void Dump(Console& log) const override;

    ScriptElement* label;
};
