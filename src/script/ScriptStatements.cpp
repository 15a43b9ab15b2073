// Compiling names, literals, declarations, control statements and blocks.
#include <cstring>

#include "core/Console.h"
#include "core/FloatBits.h"
#include "script/ScriptElement.h"
#include "script/ScriptParser.h"
#include "script/ScriptTypes.h"

namespace {

// The digit value of a byte, unchecked: what lies outside the digits gives
// what it gives.
uint32_t DigitValue(char c) {
    // Hexadecimal letters count in either case: 'B' is 66 - 55 = 11 and 'b' is 98 - 87 = 11. The
    // cast to unsigned char keeps bytes past 127 positive, so they take the last branch.
    const int32_t b = static_cast<unsigned char>(c);
    return static_cast<uint32_t>(b < 'A' ? b - '0' : b < 'a' ? b - 55 : b - 87);
}

// A number literal: an integer (accumulated modulo 2^32) or a real.
struct Number {
    // Set only when the whole text was read as a number; the other fields mean nothing without it.
    bool isNumber = false;
    bool isReal = false;
    // The sign is kept apart: integer and real hold the magnitude, and whoever uses them applies
    // the minus.
    bool negative = false;
    uint32_t integer = 0;
    float real = 0.0f;
};

Number ReadNumber(const TextSpan& text) {
    Number n;
    const char* p = text.begin;
    // The length test sends a bare "0x" to the decimal path, which stops at the 'x' and reports no
    // number. A minus before the prefix ends the same way, since only the first two bytes are
    // looked at here.
    if (text.Length() > 2 && p[0] == '0' && p[1] == 'x') {
        for (p += 2; p < text.end; ++p) {
            n.integer = n.integer * 16u + DigitValue(*p);
        }
        n.isNumber = true;
        return n;
    }
    if (p < text.end && *p == '-') {
        n.negative = true;
        ++p;
    }
    // Empty text has to leave here, or the end test at the bottom would take it for a number.
    if (p == text.end && !n.negative) {
        return n;
    }
    for (; p < text.end && *p >= '0' && *p <= '9'; ++p) {
        n.integer = n.integer * 10u + static_cast<uint32_t>(*p - '0');
    }
    // For "2.75" the sum goes 2, then 2.7, then 2.75, while integer stays 2. Digits are optional
    // on both sides of the point, so ".5" reads as 0.5. Exponents are not read.
    if (p < text.end && *p == '.') {
        n.isReal = true;
        float sum = static_cast<float>(n.integer);
        float scale = 0.1f;
        for (++p; p < text.end && *p >= '0' && *p <= '9'; ++p) {
            sum += static_cast<float>(*p - '0') * scale;
            // The product is taken in double and rounded to float at each digit; other arithmetic
            // here could change the last bits of the literals.
            scale = static_cast<float>(static_cast<double>(scale) * 0.1);
        }
        n.real = sum;
    }
    // Bytes left over mean this is no number: "12abc" stops at the 'a', and ScriptSymbol then goes
    // on to compile it as a string.
    n.isNumber = p == text.end;
    return n;
}

// The requested type as the value pushed for it.
int32_t ValueType(int32_t requested) {
    if (requested == Requested::kObjectOfPath) {
        return ScriptType::kObject;
    }
    if (requested == Requested::kNameOfPath) {
        return ScriptType::kString;
    }
    // Any other request outside the value types becomes 0, the open type.
    return requested < 0 || requested > ScriptType::kLast ? 0 : requested;
}

// A part of an if or a loop. A declaration standing alone there would leave
// its value on the stack on one way through and not on the other, and its
// name in the scope around: refused.
bool CompileStatement(ScriptElement* element, VMCompiler& c, ScriptCodeBlock* scope) {
    // Property declarations are caught too, as ScriptProperty derives from ScriptVariable. A null
    // part passes the cast as null and counts below as compiled, with nothing emitted.
    if (dynamic_cast<const ScriptVariable*>(element)) {
        if (c.Reports()) {
            Log() << "**ERR** " << "Compile error: declaration as a part of a statement: ";
            element->Dump(Log());
            Log() << EndLine;
        }
        return false;
    }
    return !element || element->Compile(c, scope, nullptr);
}

// A part of an if that fails leaves the statement compiled; what it emitted
// before failing is taken back, so that both ways through the if leave the
// stack alike.
void CompilePart(ScriptElement* element, VMCompiler& c, ScriptCodeBlock* scope) {
    // Only the two parts of an if are forgiven this way; the loops call CompileStatement
    // themselves and fail along with their body.
    const VMCompiler::Mark before = c.Save();
    if (!CompileStatement(element, c, scope)) {
        c.Restore(before);
    }
}

// After a load with a requested type word of 0 (or a path's), the word
// names the type now on the stack.
void Settle(const VMCompiler& c, int32_t* requested) {
    if (requested && (*requested == 0 || *requested == Requested::kObjectOfPath ||
                      *requested == Requested::kNameOfPath)) {
        *requested = c.TopType();
    }
}

}  // namespace

// A local function's parameter has no storage: the code would read or
// overwrite whatever lies where its slot points (and release it when it is a
// reference), so using one is refused.
bool ScriptVariable::Unplaced(VMCompiler& c, const VariableDescriptor& place) {
    if (!place.parameter) {
        return false;
    }
    if (c.Reports()) {
        Log() << "**ERR** " << "Compile error: parameter of a local function used: ";
        place.parameter->Dump(Log());
        Log() << EndLine;
    }
    return true;
}

// True means refused, and the caller must then return false. A null requested is how a statement
// is compiled; a non-null one asks for a value of that type.
bool StatementAsValue(VMCompiler& c, const ScriptElement& element, const int32_t* requested) {
    if (!requested) {
        return false;
    }
    // It would leave no value where one is counted on, and the code would
    // then misread the stack: refused.
    if (c.Reports()) {
        Log() << "**ERR** " << "Compile error: statement used in expression: ";
        element.Dump(Log());
        Log() << EndLine;
    }
    return true;
}

// Names and literals.

bool ScriptSymbol::Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    // A lone name or literal as a statement emits nothing and succeeds, even when the name is
    // unknown.
    if (!requested) {
        return true;
    }
    const char first = text.First();
    // Quoted text skips every other reading, so "12" in quotes stays a string. Unquoted text is
    // tried in order as a variable, a handle, NULL and a number; a variable therefore wins over a
    // literal spelled the same.
    if (first != '"' && first != '\'') {
        VariableDescriptor place;
        if (GetVariable(c, scope, place)) {
            return ScriptVariable::Load(place, c, scope, requested);
        }
        const int32_t b = *requested;
        if ((b == 0 || b == ScriptType::kObject || b == Requested::kObjectOfPath) && first == '@') {
            // A handle of the machine's table, looked up when the code runs:
            // never an address.
            uint32_t handle = 0;
            // The digits are hexadecimal, without a prefix: "@1F" gives 1 * 16 + 15 = 31.
            for (const char* p = text.begin + 1; p < text.end; ++p) {
                handle = handle * 16u + DigitValue(*p);
            }
            c.PushObjectHandle(handle);
            if (b == 0) {
                *requested = ScriptType::kObject;
            }
            return true;
        }
        if (text.Length() == 4 && text.IsNoCase("NULL")) {
            c.PushZeroValue(ValueType(b));
            return true;
        }
        const Number n = ReadNumber(text);
        if (n.isNumber) {
            // A real literal is taken here only when the type is open or real. Where an integer is
            // wanted, "2.5" matches none of the number cases and is pushed as a string for Convert
            // to deal with.
            if (n.isReal && (b == 0 || b == ScriptType::kReal)) {
                c.PushReal(n.negative ? -n.real : n.real);
                *requested = ScriptType::kReal;
                return true;
            }
            // Negating as unsigned avoids signed overflow: "-2147483648" comes out as the smallest
            // integer. Larger literals wrap, so "4294967295" becomes -1.
            const int32_t value = static_cast<int32_t>(n.negative ? 0u - n.integer : n.integer);
            if (!n.isReal && (b == 0 || b == ScriptType::kInteger || b == ScriptType::kAngle)) {
                c.PushInt(value);
                return c.Convert(ScriptType::kInteger, *requested);
            }
            if (!n.isReal && b == ScriptType::kReal) {
                c.PushReal(static_cast<float>(value));
                return true;
            }
        }
    }
    // Its own text: a word that names nothing is a string.
    c.PushString(text.Wrap());
    return c.Convert(ScriptType::kString, *requested);
}

// Declarations.

bool ScriptVariable::Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    if (requested) {
        if (c.Reports()) {
            Log() << "**ERR** " << "Compile error: variable used in expression: ";
            Dump(Log());
            Log() << EndLine;
        }
        return false;
    }
    // The name joins the scope before its initialiser is compiled, and it stays there if the
    // initialiser fails.
    if (scope) {
        scope->variables.Append(this);
    }
    // Without a scope, or in one with no enclosing block, the slot is asked for as a global. No
    // store follows: the value pushed below stays on the stack as the variable's own.
    place.slot = c.NewSlot(!scope || !scope->enclosing);
    // A copy, because compiling the initialiser may write a settled type back, and the declared
    // type must not change.
    int32_t type = place.type;
    if (!(initialiser ? initialiser->Compile(c, scope, &type) : c.PushZeroValue(place.type))) {
        return false;
    }
    if (place.IsGlobal()) {
        c.NoteGlobal(c.Depth());
    }
    return true;
}

bool ScriptProperty::Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    // This comes first because it fills in the slot of the place that is declared below.
    if (!ScriptVariable::Compile(c, scope, requested)) {
        return false;
    }
    c.DeclareProperty(place, place.name.Wrap(), c.InitProperty() == this, this);
    return true;
}

// Requested must not be null here. A place is read in one of three ways: through a property
// handle, as an array element, or straight from its slot.
bool ScriptVariable::Load(const VariableDescriptor& place, VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    if (Unplaced(c, place)) {
        return false;
    }
    if (place.target) {
        // With no type asked for, a property is read as a string.
        int32_t type = *requested == 0 ? ScriptType::kString : ValueType(*requested);
        int32_t handle = ScriptType::kProperty;
        if (!const_cast<ScriptElement*>(place.target)->Compile(c, scope, &handle) || !c.ReadProperty(type)) {
            return false;
        }
        Settle(c, requested);
        return true;
    }
    bool loaded = false;
    if (place.index) {
        int32_t integer = ScriptType::kInteger;
        if (!const_cast<ScriptElement*>(place.index)->Compile(c, scope, &integer)) {
            return false;
        }
        // The index is already on the stack. The array's type goes into a copy, so the descriptor
        // keeps its own type for later uses.
        VariablePlace array = place;
        array.type = place.arrayType;
        loaded = c.LoadVariable(array, true, *requested);
    } else {
        loaded = c.LoadVariable(place, false, *requested);
    }
    Settle(c, requested);
    return loaded;
}

// Nothing here emits the value to store: it must already be on the stack, and the property handle
// or the index is pushed after it.
bool ScriptVariable::Store(const VariableDescriptor& place, VMCompiler& c, ScriptCodeBlock* scope) {
    if (Unplaced(c, place)) {
        return false;
    }
    if (place.target) {
        int32_t handle = ScriptType::kProperty;
        return const_cast<ScriptElement*>(place.target)->Compile(c, scope, &handle) && c.WriteProperty();
    }
    if (place.index) {
        int32_t integer = ScriptType::kInteger;
        if (!const_cast<ScriptElement*>(place.index)->Compile(c, scope, &integer)) {
            return false;
        }
        VariablePlace array = place;
        array.type = place.arrayType;
        c.StoreVariable(array, true);
        return true;
    }
    c.StoreVariable(place, false);
    return true;
}

// Control statements.

bool ScriptNot::Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    if (!requested) {
        return true;
    }
    if (*requested != 0) {
        if (c.Reports()) {
            Log() << "**ERR** " << "ScriptNot: Cannot apply the logical result of NOT to an expression (Type = "
                  << *requested << ")" << EndLine;
        }
        return false;
    }
    // NOT emits no instruction of its own. The operand settles the type, which is handed back
    // negated, and CreateBranch reads the sign as an inverted condition. A second NOT turns it
    // positive again.
    if (!operand || !operand->Compile(c, scope, requested)) {
        return false;
    }
    *requested = -*requested;
    return true;
}

bool ScriptIf::Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    if (requested) {
        if (c.Reports()) {
            Log() << "**ERR** " << "Compile error: if statement used in expression: ";
            Dump(Log());
            Log() << EndLine;
        }
        return false;
    }
    // Left open so that the condition settles its own type, negative under a NOT, for
    // CreateBranch.
    int32_t type = 0;
    if (!condition || !condition->Compile(c, scope, &type)) {
        return false;
    }
    const int32_t branch = c.CreateBranch(type, false);
    if (!branch) {
        return false;
    }
    CompilePart(thenPart, c, scope);
    if (elsePart) {
        // The jump over the else part must be emitted before the first branch is patched, so that
        // a false condition lands just past the jump, at the start of the else part.
        const int32_t jump = c.CreateBranch(VMCompiler::kNoCondition, false);
        c.PatchBranch(branch);
        CompilePart(elsePart, c, scope);
        c.PatchBranch(jump);
    } else {
        c.PatchBranch(branch);
    }
    return true;
}

bool ScriptWhile::Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    if (StatementAsValue(c, *this, requested)) {
        return false;
    }
    // Taken before the condition, so that each pass tests it again.
    const int32_t top = c.Position();
    int32_t type = 0;
    if (!condition || !condition->Compile(c, scope, &type)) {
        return false;
    }
    const int32_t branch = c.CreateBranch(type, false);
    if (!branch || !CompileStatement(body, c, scope)) {
        return false;
    }
    // The jump back is emitted before the exit is patched; the other way round, a false condition
    // would land on that jump and never leave the loop.
    c.PatchBranch(c.CreateBranch(VMCompiler::kNoCondition, false), top);
    c.PatchBranch(branch);
    return true;
}

bool ScriptDo::Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    if (StatementAsValue(c, *this, requested)) {
        return false;
    }
    const int32_t top = c.Position();
    if (!CompileStatement(body, c, scope)) {
        return false;
    }
    // Without a condition the loop jumps back unconditionally.
    if (!condition) {
        c.PatchBranch(c.CreateBranch(VMCompiler::kNoCondition, false), top);
        return true;
    }
    int32_t type = 0;
    if (!condition->Compile(c, scope, &type)) {
        return false;
    }
    // A branch is normally taken when its condition fails. The negated type makes this one go back
    // to the top while the condition holds.
    const int32_t branch = c.CreateBranch(-type, false);
    if (!branch) {
        return false;
    }
    c.PatchBranch(branch, top);
    return true;
}

bool ScriptReturn::Compile(VMCompiler& c, ScriptCodeBlock*, int32_t* requested) {
    if (StatementAsValue(c, *this, requested)) {
        return false;
    }
    c.EmitReturn();
    return true;
}

// Blocks.

bool ScriptCodeBlock::Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    // Set before anything is compiled, since declarations inside look at it to tell a global from
    // a local.
    enclosing = scope;
    if (requested) {
        return CompileValue(c, scope, requested);
    }
    return CompileStatements(c, scope);
}

bool ScriptCodeBlock::CompileStatements(VMCompiler& c, ScriptCodeBlock* scope) {
    // Noted before the prologue, so that the unwinding at the end also drops what the prologue
    // pushed.
    const int32_t entry = c.Depth();
    if (!Prologue(c, scope)) {
        return false;
    }
    for (ScriptElement* statement : statements) {
        c.BeginStatement();
        // The block passes itself as the scope, so declarations among its statements join its own
        // variables.
        if (!statement->Compile(c, this, nullptr)) {
            return false;
        }
        c.FlushReleaseKept();
        if (c.Overflowed()) {
            // The code cannot be kept: stop here, and the layout reports it.
            break;
        }
    }
    // The count is tested first because an empty block has no last statement to look at; it gets a
    // return too.
    if (returnAtEnd && (statements.Count() == 0 || statements[statements.Count() - 1]->Kind() != ElementKind::kReturn)) {
        c.EmitReturn();
    }
    c.Unwind(entry, false);
    return true;
}

// The block as a literal, its statements being the elements. They compile in the scope around, not
// in this block, which opens no scope of its own here.
bool ScriptCodeBlock::CompileValue(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    using namespace ScriptType;
    const int32_t count = statements.Count();
    int32_t t = *requested;
    // With the type open, four elements make an orientation. Any other count is tried as a
    // position, which then refuses all but two or three.
    if (t == 0) {
        t = count == 4 ? kOrientation : kPosition;
        *requested = t;
    }
    auto reals = [&]() {
        for (ScriptElement* statement : statements) {
            int32_t real = kReal;
            if (!statement->Compile(c, scope, &real)) {
                return false;
            }
        }
        return true;
    };
    if (t == kPosition || t == kVelocity) {
        if ((count != 2 && count != 3) || !reals()) {
            return false;
        }
        // Two elements leave the third component 0: 4 and 5 become 4, 5, 0.
        if (count == 2) {
            c.PushReal(0.0f);
        }
        c.Retype(t);
        return true;
    }
    if (t == kOrientation || t == kRotation) {
        if (count != 4 || !reals()) {
            return false;
        }
        c.Retype(t);
        c.Emit(Op::kNop);
        return true;
    }
    if (IsArray(t)) {
        int32_t made = 0;
        for (ScriptElement* statement : statements) {
            // An element that fails is taken back and skipped rather than failing the array. Of
            // five elements with one bad, made ends at 4, matching the values on the stack, and
            // the later ones move down one place.
            const VMCompiler::Mark before = c.Save();
            int32_t element = ElementType(t);
            if (statement->Compile(c, scope, &element)) {
                ++made;
            } else {
                c.Restore(before);
            }
        }
        c.MakeArray(t, made);
        return true;
    }
    if (c.Reports()) {
        Log() << "**ERR** " << "Compile error: Unable to assign code block to type: " << t << EndLine;
        Dump(Log());
        Log() << EndLine;
    }
    return false;
}
