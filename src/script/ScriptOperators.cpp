// Compiling the operators: logic, comparisons, assignments, arithmetic by
// operand types, indexing and member and property access.
#include "core/Console.h"
#include "script/ScriptElement.h"
#include "script/ScriptParser.h"
#include "script/ScriptTypes.h"

namespace {

// Classes of operand types in the operator tables.
constexpr int32_t kAnyText = -1;      // String or any array
constexpr int32_t kAnyArray = -2;     // any array
constexpr int32_t kAnyVector = -3;    // Position, Vector
constexpr int32_t kAnyRotation = -4;  // Orientation, Rotation

// One row of an operator table: the operand types it takes, the operation to emit and the type it
// leaves. A negative left is a class tested by InClass(), a negative right asks for the same type
// as the left, and a negative result stands for the left's type. A row whose op is 0 ends the
// table.
struct OperatorRow {
    uint32_t op;
    int32_t left;
    int32_t right;
    int32_t result;
};

using namespace ScriptType;

// Row order decides between candidates. With an Object[] on the left, the kAnyText row comes
// first, since that class covers arrays, and asks for another Object[] on the right. Only when the
// right operand will not compile as that is kAppendObject tried with a single Object.
const OperatorRow kAdd[] = {
    {Op::kAddInt, kInteger, kInteger, kInteger},
    {Op::kAddReal, kReal, kReal, kReal},
    {Op::kConcatArray, kStringArray, kStringArray, kStringArray},
    {Op::kConcatString, kAnyText, kAnyText, kAnyText},
    {Op::kAddVector, kAnyVector, kAnyVector, kAnyVector},
    {Op::kComposeRotation, kAnyRotation, kAnyRotation, kAnyRotation},
    {Op::kAddAngle, kAngle, kAngle, kAngle},
    {Op::kAppendObject, kObjectArray, kObject, kObjectArray},
    {0, 0, 0, 0},
};
const OperatorRow kSubtract[] = {
    {Op::kSubInt, kInteger, kInteger, kInteger},
    {Op::kSubReal, kReal, kReal, kReal},
    {Op::kSubVector, kAnyVector, kAnyVector, kAnyVector},
    {Op::kComposeInverseRotation, kAnyRotation, kAnyRotation, kAnyRotation},
    {Op::kSubAngle, kAngle, kAngle, kAngle},
    {Op::kRemoveObject, kObjectArray, kObject, kObjectArray},
    {0, 0, 0, 0},
};
const OperatorRow kMultiply[] = {
    {Op::kMulInt, kInteger, kInteger, kInteger},
    {Op::kMulReal, kReal, kReal, kReal},
    {Op::kScaleVector, kAnyVector, kReal, kAnyVector},
    {Op::kRotateVector, kAnyVector, kOrientation, kAnyVector},
    {0, 0, 0, 0},
};
const OperatorRow kDivide[] = {
    {Op::kDivInt, kInteger, kInteger, kInteger},
    {Op::kDivReal, kReal, kReal, kReal},
    {0, 0, 0, 0},
};
const OperatorRow kContains[] = {
    {Op::kContainsObject, kObjectArray, kObject, kInteger},
    {0, 0, 0, 0},
};
const OperatorRow kUnion[] = {
    {Op::kAddUniqueObject, kObjectArray, kObject, kObjectArray},
    {0, 0, 0, 0},
};

// By operator row, from "+" on.
const OperatorRow* const kTables[] = {kAdd, kSubtract, kMultiply, kDivide, kContains, kUnion};

bool InClass(int32_t typeClass, int32_t type) {
    switch (typeClass) {
    case kAnyText:
        return type > kRotation && type <= kLast;
    case kAnyArray:
        return IsArray(type);
    case kAnyVector:
        return type == kPosition || type == kVelocity;
    case kAnyRotation:
        return type == kOrientation || type == kRotation;
    default:
        return false;
    }
}

int32_t Magnitude(int32_t type) {
    return type < 0 ? -type : type;
}

// A logical operand: four bytes wide, a String or an array counting as its
// length (an Integer).
bool TruthOperand(VMCompiler& c, int32_t& type) {
    const int32_t m = Magnitude(type);
    if (m > kRotation && m <= kLast) {
        if (!c.Length(m)) {
            return false;
        }
        type = type < 0 ? -kInteger : kInteger;
        return true;
    }
    return m <= kLast && Size(m) == 4 && m != kNone && m != kString;
}

// The word a member is named by: a name, or (at the end of a statement,
// where a plain word becomes a call) a call without arguments or subject.
const TextSpan* MemberName(const ScriptElement* element) {
    if (!element) {
        return nullptr;
    }
    if (element->Kind() == ElementKind::kName) {
        return &static_cast<const ScriptSymbol*>(element)->text;
    }
    if (element->Kind() == ElementKind::kCall) {
        const ScriptFnCall* call = static_cast<const ScriptFnCall*>(element);
        return call->arguments.Count() == 0 && !call->subject ? &call->text : nullptr;
    }
    return nullptr;
}

bool CompileOperand(ScriptElement* element, VMCompiler& c, ScriptCodeBlock* scope, int32_t* type) {
    return element && element->Compile(c, scope, type);
}

// A comparison's two operands, compared as a branch compares them whatever
// the truth is kept as: the one compiled first decides the type and the other
// is converted to it. A property read first has no type of its own; where the
// truth is kept as a value, it is read as that value's type.
bool CompileCompared(ScriptElement* first, ScriptElement* second, VMCompiler& c, ScriptCodeBlock* scope,
                     int32_t requested, int32_t& type) {
    const VMCompiler::Mark before = c.Save();
    type = 0;
    if (!CompileOperand(first, c, scope, &type)) {
        return false;
    }
    // The first try only served to learn the type. Its code is dropped before the operand is
    // compiled again, or the value would be on the stack twice.
    if ((type == kNone || type == kProperty) && requested != 0) {
        c.Restore(before);
        type = requested;
        if (!CompileOperand(first, c, scope, &type)) {
            return false;
        }
    }
    return CompileOperand(second, c, scope, &type);
}

// A comparison's Integer truth on the stack, inverted (zero when it holds)
// or not, as its caller takes it. A branch, a logical operator or a loop's
// test reads the polarity written back. A truth kept as a value is made
// plain and converted to the type asked for.
bool SettleTruth(VMCompiler& c, bool inverted, int32_t* requested) {
    // A request of 0 means that the caller accepts either polarity, so no kNot is spent: an
    // inverted truth is reported as -kInteger and the caller tests it the other way round.
    if (*requested == 0) {
        *requested = inverted ? -kInteger : kInteger;
        return true;
    }
    if (inverted) {
        c.Emit(Op::kNot);
    }
    return c.Convert(kInteger, *requested);
}

}  // namespace

void ScriptOperation::Ignored() const {
    Log() << "**ERR** " << "Expression ignored: ";
    Dump(Log());
    Log() << "; value not used" << EndLine;
}

bool ScriptOperation::Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    if (!c.Spend()) {
        return false;
    }
    // The parser folds receiver << Name(args) into a call, so an operation that still has this row
    // is one whose right side was no call, such as a << 5.
    if (row == ScriptOperator::kMessage) {
        Log() << "++LOG++ " << "MESSAGE OPERATOR!!!!" << EndLine;
        return false;
    }
    // Assignments come before the null test below because they are valid as statements, where
    // requested is null. The range test relies on "=" to "|=" being neighbouring rows of
    // ScriptOperatorTable.
    if (row >= ScriptOperator::kAssign && row <= ScriptOperator::kOrAssign) {
        return !StatementAsValue(c, *this, requested) && CompileAssignment(c, scope);
    }
    // A null request marks a statement: nobody takes the value, so the expression is logged, no
    // code is emitted and compiling goes on.
    if (!requested) {
        Ignored();
        return true;
    }
    switch (row) {
    case ScriptOperator::kAnd:
    case ScriptOperator::kOr:
        return CompileLogical(c, scope, requested);
    case ScriptOperator::kNotEqual:
    case ScriptOperator::kEqual:
        return CompileEquality(c, scope, requested);
    case ScriptOperator::kIndex:
        return CompileIndex(c, scope, requested);
    case ScriptOperator::kDot:
        return CompileMember(c, scope, requested);
    default:
        break;
    }
    if (row >= ScriptOperator::kGreaterEqual && row <= ScriptOperator::kLess) {
        return CompileOrdering(c, scope, requested);
    }
    return CompileTable(row, c, scope, requested);
}

bool ScriptOperation::CompileLogical(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    // Short circuit: the branch jumps over the right operand and leaves the left value as the
    // result. Both paths meet at one point with a single type, so the right value has to end up in
    // the same polarity as the left.
    int32_t left_ = *requested;
    if (!CompileOperand(left, c, scope, &left_) || !TruthOperand(c, left_)) {
        return false;
    }
    if (row == ScriptOperator::kOr) {
        // Taken, keeping the value, when the left is true.
        left_ = -left_;
    }
    const int32_t branch = c.CreateBranch(left_, true);
    if (!branch) {
        return false;
    }
    int32_t right_ = *requested;
    if (!CompileOperand(right, c, scope, &right_) || !TruthOperand(c, right_)) {
        return false;
    }
    // Tells whether the two polarities differ. For || the left sign was negated for the branch, so
    // equal signs now mean a difference: a plain Integer left has become -3, an inverted right is
    // -3 too, the product is 9, and the right is flipped to 3. A plain right gives -9 and stays as
    // it is. The 64-bit product cannot overflow.
    const bool flip = row == ScriptOperator::kAnd ? left_ != 0 && (left_ < 0) != (right_ < 0)
                                                  : static_cast<int64_t>(left_) * right_ > 0;
    if (flip) {
        c.Emit(Op::kNot);
        right_ = -right_;
    }
    *requested = right_;
    // Patched after the kNot, so that the jump from the left operand skips it: the left value
    // already has the polarity that is reported.
    c.PatchBranch(branch);
    return true;
}

bool ScriptOperation::CompileEquality(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    int32_t type = 0;
    if (!CompileCompared(left, right, c, scope, *requested, type)) {
        return false;
    }
    uint32_t op = 0;
    // Equality is built from a difference: 7 and 5 give 2, which holds for "!=" as it is, while 5
    // and 5 give 0, which "==" reports as an inverted truth.
    if (type == kInteger) {
        op = Op::kSubInt;
    } else if (type == kReal) {
        op = Op::kRealsDiffer;
    } else if (type == kString) {
        op = Op::kStringsDifferNoCase;
    } else if (type > kString && type <= kLast) {
        op = Op::kStringsDiffer;
    } else {
        if (c.Reports()) {
            Log() << "**ERR** " << "Expression: ";
            Dump(Log());
            Log() << "; cannot be applied to type " << type << EndLine;
        }
        return false;
    }
    c.Emit(op);
    c.SetDepth(c.Depth() - 2 * Size(type));
    c.PushType(kInteger);
    // Non-zero when the values differ: "!=" keeps the difference itself.
    return SettleTruth(c, row == ScriptOperator::kEqual, requested);
}

bool ScriptOperation::CompileOrdering(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    // a > b as it stands, a < b as b > a; <= and >= are the inverted truths.
    const bool rightFirst = row == ScriptOperator::kGreaterEqual || row == ScriptOperator::kLess;
    ScriptElement* first = rightFirst ? right : left;
    ScriptElement* second = rightFirst ? left : right;
    int32_t type = 0;
    if (!CompileCompared(first, second, c, scope, *requested, type)) {
        return false;
    }
    if (type != kInteger && type != kReal) {
        if (c.Reports()) {
            Log() << "**ERR** " << "Expression: ";
            Dump(Log());
            Log() << "; cannot be applied to type " << type << EndLine;
        }
        return false;
    }
    c.Emit(type == kInteger ? Op::kGreaterInt : Op::kGreaterReal);
    c.SetDepth(c.Depth() - 2 * Size(type));
    c.PushType(kInteger);
    return SettleTruth(c, row == ScriptOperator::kGreaterEqual || row == ScriptOperator::kLessEqual, requested);
}

bool ScriptOperation::CompileAssignment(VMCompiler& c, ScriptCodeBlock* scope) {
    VariableDescriptor place;
    if (!left || !left->GetVariable(c, scope, place)) {
        if (c.Reports()) {
            Log() << "**ERR** " << "LHS of assignment must be a variable! Found: ";
            DumpOrNull(Log(), left);
            Log() << EndLine;
        }
        return false;
    }
    if (ScriptVariable::Unplaced(c, place)) {
        return false;
    }
    const VariableDescriptor copy = place;
    int32_t type = place.type;
    // A compound row is moved to its plain one, from 10 for += to 16 for +, and compiled as left +
    // right. The left side is thus read as a value as well as stored to, and the result is
    // converted to its type before the store.
    if (row != ScriptOperator::kAssign) {
        return CompileTable(row + ScriptOperator::kCompoundToPlain, c, scope, &type) &&
               ScriptVariable::Store(copy, c, scope);
    }
    if (!CompileOperand(right, c, scope, &type)) {
        return false;
    }
    if (!ScriptVariable::Store(copy, c, scope) && c.Reports()) {
        Log() << "**ERR** " << "Unable to assign value to ";
        DumpOrNull(Log(), left);
        Log() << EndLine;
    }
    return true;
}

bool ScriptOperation::CompileTable(int32_t tableRow, VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    const OperatorRow* table = kTables[tableRow - ScriptOperator::kAdd];
    const VMCompiler::Mark before = c.Save();
    int32_t leftType = 0;
    if (!CompileOperand(left, c, scope, &leftType)) {
        c.Restore(before);
        return false;
    }
    if (leftType == kNone || leftType == kProperty) {
        // No type of its own: the right operand decides it.
        int32_t rightType = 0;
        // Compiled only to learn its type; success is not checked and the code is dropped again. A
        // Real on the right makes a property on the left read as Real. Two typeless operands take
        // the type asked for, and with no request the table's first row decides, Integer for "+".
        CompileOperand(right, c, scope, &rightType);
        c.Restore(before);
        leftType = rightType != kNone && rightType != kProperty ? rightType
                   : *requested != 0                           ? *requested
                                                               : table[0].left;
        if (!CompileOperand(left, c, scope, &leftType)) {
            c.Restore(before);
            return false;
        }
    }
    // Each row that fits the left type compiles the right operand from this point, so the left
    // code is kept and only a failed right operand is discarded.
    const VMCompiler::Mark afterLeft = c.Save();
    for (const OperatorRow* r = table; r->op; ++r) {
        int32_t wanted = 0;
        if (r->left == leftType) {
            wanted = r->right;
        } else if (r->left < 0 && InClass(r->left, leftType)) {
            wanted = r->right < 0 ? leftType : r->right;
        } else {
            continue;
        }
        int32_t rightType = wanted;
        if (CompileOperand(right, c, scope, &rightType)) {
            c.Emit(r->op);
            // Both operands are consumed: the depth goes back to where the left one began and the
            // result is pushed. From here on the row is final, and a failed conversion does not
            // try the next one.
            c.SetDepth(before.depth);
            const int32_t result = r->result < 0 ? leftType : r->result;
            c.PushType(result);
            return c.Convert(result, *requested);
        }
        c.Restore(afterLeft);
    }
    c.Restore(before);
    return false;
}

bool ScriptOperation::CompileIndex(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    if (*requested == Requested::kObjectOfPath || *requested == Requested::kNameOfPath) {
        int32_t name = Requested::kNameOfPath;
        int32_t object = *requested;
        return CompileOperand(right, c, scope, &name) && CompileOperand(left, c, scope, &object);
    }
    VariableDescriptor place;
    if (!GetVariable(c, scope, place)) {
        return false;
    }
    if (place.target) {
        return CompileMember(c, scope, requested);
    }
    return ScriptVariable::Load(place, c, scope, requested);
}

bool ScriptOperation::CompileMember(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    if (*requested == Requested::kObjectOfPath) {
        // A path is compiled from its end: for a.b.c the outer operation compiles c, then the
        // inner one compiles b and at last a. The property read below puts the name before the
        // object in the same way.
        int32_t name = Requested::kNameOfPath;
        int32_t object = Requested::kObjectOfPath;
        return CompileOperand(right, c, scope, &name) && CompileOperand(left, c, scope, &object);
    }
    const TextSpan* member = MemberName(right);
    if (member && member->IsNoCase("Length")) {
        if (*requested == kProperty) {
            return CompileOperand(left, c, scope, requested);
        }
        int32_t type = 0;
        if (!CompileOperand(left, c, scope, &type) || !c.Length(type)) {
            return false;
        }
        return c.Convert(kInteger, *requested);
    }
    // A property path is tried first and a component of a vector second. Restore() drops the
    // half-built path, so the second try starts from the same stack.
    const VMCompiler::Mark before = c.Save();
    int32_t name = Requested::kNameOfPath;
    int32_t object = Requested::kObjectOfPath;
    if (CompileOperand(right, c, scope, &name) && CompileOperand(left, c, scope, &object)) {
        c.ResolveProperty(before.depth, left->Kind() == ElementKind::kCall);
        if (c.Convert(kProperty, *requested)) {
            return true;
        }
    }
    c.Restore(before);
    return CompileVectorMember(c, scope, requested);
}

bool ScriptOperation::CompileVectorMember(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    VariableDescriptor place;
    const TextSpan* name = MemberName(right);
    // A component is read at a fixed offset from the variable's own slot, so an indexed place or
    // one with a target is refused.
    if (!left || !name || !left->GetVariable(c, scope, place) || place.index || place.target) {
        return false;
    }
    const TextSpan& member = *name;
    const bool vector = place.type == kPosition || place.type == kVelocity;
    const bool rotation = place.type == kOrientation || place.type == kRotation;
    int32_t offset = -1;
    if ((vector || rotation) && member.IsNoCase("x")) {
        offset = 0;
    } else if ((vector || rotation) && member.IsNoCase("y")) {
        offset = 4;
    } else if ((vector || rotation) && member.IsNoCase("z")) {
        offset = 8;
    } else if (rotation && member.IsNoCase("w")) {
        offset = 12;
    } else {
        return false;
    }
    // Offsets count bytes, four to a Real. A local at 8 has its y at 12. A global at 8 has the
    // slot ~8 = -9, and its y is at -9 - 4 = -13, which is ~12.
    VariableDescriptor component = place;
    component.type = kReal;
    // A global's slot is a complement: it moves the other way.
    component.slot = place.IsGlobal() ? place.slot - offset : place.slot + offset;
    return ScriptVariable::Load(component, c, scope, requested);
}
