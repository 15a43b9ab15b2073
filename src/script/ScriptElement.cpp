/*
 * Holds the parts of the script tree that generate no code: freeing it, writing it to the log and
 * finding the storage a name stands for. Destructors free the children an element owns, and dumps
 * walk the same children, writing "NULL" for a missing one. A lookup starts at GetVariable of a
 * symbol or an operation, climbs from the innermost block outwards through FindVariable, and fills
 * a VariableDescriptor. That descriptor borrows pointers into the tree and the script text, so it
 * must not outlive them.
 */
#include "script/ScriptElement.h"

#include <cstring>

#include "core/Console.h"
#include "script/ScriptParser.h"
#include "script/ScriptTypes.h"

// Both texts are walked together. A word that ends first fails inside the loop, and one that is
// longer fails at the last test: the span "thi" against "This" stops with 's' left over and gives
// false.
bool TextSpan::IsNoCase(const char* word) const {
    const char* p = begin;
    for (; p < end; ++p, ++word) {
        if (!*word || !String::SameNoCase(*p, *word)) {
            return false;
        }
    }
    return *word == 0;
}

Console& operator<<(Console& log, const TextSpan& text) {
    // A span need not be followed by a 0 byte, so it is written one character at a time up to its
    // end.
    for (const char* p = text.begin; p < text.end; ++p) {
        log.AppendChar(*p ? *p : '?');
    }
    return log;
}

namespace {

void DumpList(Console& log, const Array<ScriptElement*>& list) {
    for (const ScriptElement* element : list) {
        ScriptElement::DumpOrNull(log, element);
        log << EndLine;
    }
}

// Null entries do no harm, as deleting null does nothing. The list is emptied so that no dangling
// pointers stay in it.
void DeleteAll(Array<ScriptElement*>& list) {
    for (ScriptElement* element : list) {
        delete element;
    }
    list.Clear();
}

}  // namespace

// Ownership and dumps.

void ScriptElement::DumpOrNull(Console& log, const ScriptElement* element) {
    if (element) {
        element->Dump(log);
    } else {
        log << "NULL";
    }
}

// By default an element is no storage place, and the descriptor is left untouched.
bool ScriptElement::GetVariable(VMCompiler&, ScriptCodeBlock*, VariableDescriptor&) const {
    return false;
}

void ScriptSymbol::Dump(Console& log) const {
    log << '"' << text << '"';
}

void ScriptLabel::Dump(Console& log) const {
    log << "LABEL(" << text << ")";
}

ScriptFnCall::~ScriptFnCall() {
    DeleteAll(arguments);
    delete subject;
}

void ScriptFnCall::Dump(Console& log) const {
    log << "CALL " << static_cast<const void*>(this) << ": ";
    if (subject) {
        subject->Dump(log);
        log << '.';
    }
    log << text << "( ";
    // Last argument first, as the calls read them.
    for (int32_t i = arguments.Count() - 1; i >= 0; --i) {
        // A comma follows each argument, the final one too: the arguments 1 and 2 are logged as
        // "2", "1", before the closing parenthesis.
        DumpOrNull(log, arguments[i]);
        log << ", ";
    }
    log << (noWait ? ")&" : ")");
}

// Only the options are freed here; the base destructor runs afterwards and frees the arguments and
// the subject.
ScriptDialog::~ScriptDialog() {
    for (ScriptDialogOption* option : options) {
        delete option;
    }
}

void ScriptDialog::Dump(Console& log) const {
    ScriptFnCall::Dump(log);
    for (const ScriptDialogOption* option : options) {
        option->Dump(log);
    }
}

ScriptOperation::~ScriptOperation() {
    delete left;
    delete right;
}

void ScriptOperation::Dump(Console& log) const {
    // The row is used as an index without a check, so it has to be a valid row of the operator
    // table.
    log << ScriptOperatorTable[row].text << "( ";
    DumpOrNull(log, left);
    log << ", ";
    DumpOrNull(log, right);
    log << ")";
}

void ScriptNot::Dump(Console& log) const {
    log << "NOT ";
    DumpOrNull(log, operand);
    log << EndLine;
}

ScriptIf::~ScriptIf() {
    delete condition;
    delete thenPart;
    delete elsePart;
}

void ScriptIf::Dump(Console& log) const {
    log << "IF ";
    DumpOrNull(log, condition);
    log << EndLine << "  ";
    DumpOrNull(log, thenPart);
    log << EndLine << "ELSE" << EndLine << "  ";
    DumpOrNull(log, elsePart);
}

ScriptDo::~ScriptDo() {
    delete condition;
    delete body;
}

void ScriptDo::Dump(Console& log) const {
    log << "DO" << EndLine;
    DumpOrNull(log, body);
    log << EndLine << "WHILE ";
    DumpOrNull(log, condition);
    log << EndLine;
}

ScriptWhile::~ScriptWhile() {
    delete condition;
    delete body;
}

void ScriptWhile::Dump(Console& log) const {
    log << "WHILE ";
    DumpOrNull(log, condition);
    log << EndLine;
    DumpOrNull(log, body);
    log << EndLine;
}

void ScriptReturn::Dump(Console& log) const {
    log << "RETURN" << EndLine;
}

void ScriptEventFilter::Dump(Console& log) const {
    log << "EVENT FILTER " << text << EndLine;
}

void ScriptVariable::Dump(Console& log) const {
    log << "VAR: " << place.name << " Type: " << place.type << " Init: ";
    DumpOrNull(log, initialiser);
}

ScriptCodeBlock::~ScriptCodeBlock() {
    // The variables are statements (a local function's parameters aside).
    variables.Clear();
    DeleteAll(statements);
}

void ScriptCodeBlock::DumpStatements(Console& log) const {
    log << "BLOCK {" << EndLine;
    DumpList(log, statements);
    log << "}";
}

void ScriptCodeBlock::Dump(Console& log) const {
    DumpStatements(log);
}

ScriptLocalFn::~ScriptLocalFn() {
    // The body's own declarations follow the parameters and are statements.
    for (int32_t i = 0; i < parameterCount && i < variables.Count(); ++i) {
        // With two parameters and one variable declared in the body, the list has three entries.
        // The first two are deleted here, the third by the base destructor as a statement;
        // deleting all three here would free that one twice.
        delete variables[i];
    }
    variables.Clear();
}

void ScriptLocalFn::Dump(Console& log) const {
    log << "FN: " << name << "(";
    for (int32_t i = 0; i < parameterCount && i < variables.Count(); ++i) {
        log << " ";
        variables[i]->Dump(log);
    }
    log << ")" << EndLine;
    DumpStatements(log);
}

// Writes this block alone; handlers chained through next are not followed.
void ScriptEventBlock::Dump(Console& log) const {
    log << "ON " << eventWords << EndLine;
    DumpList(log, statements);
}

void ScriptDialogOption::Dump(Console& log) const {
    log << "OPTION: ";
    DumpOrNull(log, label);
    log << EndLine;
    DumpStatements(log);
}

// Lookups.

bool ScriptSymbol::GetVariable(VMCompiler&, ScriptCodeBlock* scope, VariableDescriptor& out) const {
    // Numbers and quoted strings are symbols too, and this test keeps them out of the search.
    // Empty text gives 0 and is refused as well, as is a name that starts with an underscore.
    const char first = text.First();
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    return letter && scope && scope->FindVariable(*this, true, out);
}

bool ScriptOperation::GetVariable(VMCompiler& c, ScriptCodeBlock* scope, VariableDescriptor& out) const {
    // A property path is not resolved here. The descriptor just points back at this operation, and
    // succeeds whatever the operands are.
    if (row == ScriptOperator::kDot) {
        out = VariableDescriptor();
        out.target = this;
        return true;
    }
    if (row != ScriptOperator::kIndex) {
        return false;
    }
    VariableDescriptor array;
    if (!left || !left->GetVariable(c, scope, array)) {
        return false;
    }
    // Indexing a path gives a path again, so for a.b[2] the whole operation, index included,
    // becomes the target.
    if (array.target) {
        out = VariableDescriptor();
        out.target = this;
        return true;
    }
    // One index is the limit for a declared array: in x[1][2] the inner lookup has already set an
    // index, so the outer one is refused.
    if (!ScriptType::IsArray(array.type) || array.index) {
        return false;
    }
    // The element keeps the array's slot and name. Its type becomes that of one element, while
    // arrayType remembers the array's own.
    out = array;
    out.arrayType = array.type;
    out.type = ScriptType::ElementType(array.type);
    out.index = right;
    return true;
}

bool ScriptCodeBlock::FindOwn(const ScriptSymbol& name, VariableDescriptor& out) const {
    const int32_t length = name.text.Length();
    // Searches from the newest declaration back, so the later of two equal names wins.
    for (int32_t i = variables.Count() - 1; i >= 0; --i) {
        const VariableDescriptor& place = variables[i]->place;
        // Names are compared byte for byte, so case matters here. The lengths are compared first,
        // which keeps memcmp within both spans.
        if (place.name.Length() == length && std::memcmp(place.name.begin, name.text.begin, static_cast<size_t>(length)) == 0) {
            out = place;
            return true;
        }
    }
    return false;
}

bool ScriptCodeBlock::FindVariable(const ScriptSymbol& name, bool searchEnclosing, VariableDescriptor& out) const {
    if (FindOwn(name, out)) {
        return true;
    }
    // The call is virtual, so each enclosing scope applies its own rules as the search climbs. It
    // passes true, so the climb goes on to the outermost block.
    return searchEnclosing && enclosing && enclosing->FindVariable(name, true, out);
}

bool ParsedScript::FindVariable(const ScriptSymbol& name, bool searchEnclosing, VariableDescriptor& out) const {
    // Declared variables come first, so a script variable named This hides the owner object. The
    // built-in name itself matches in upper or lower case.
    if (ScriptCodeBlock::FindVariable(name, searchEnclosing, out)) {
        return true;
    }
    if (!name.text.IsNoCase("This")) {
        return false;
    }
    // The owner object: the first word of the machine's stack.
    out = VariableDescriptor();
    out.type = ScriptType::kObject;
    // The complement of stack index 0 is -1, which keeps this place distinct from slot 0.
    out.slot = ~0;
    return true;
}

// A plain block needs nothing set up on entry, so this only reports success; ScriptEventBlock
// overrides it for its parameters.
bool ScriptCodeBlock::Prologue(VMCompiler&, ScriptCodeBlock*) {
    return true;
}
