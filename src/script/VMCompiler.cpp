/*
 * Translates a parsed script into machine code by emitting 32-bit words into a fixed buffer.
 * Meanwhile typeStack and depth mirror what the machine's stack will hold at that point; emitting
 * methods pop the types of their inputs and push that of their result, and variable offsets are
 * computed from the depth. Compile calls Begin, lets the script emit itself through these methods
 * and ends with Layout, which hands the code, handlers and literal positions to VMCode::Create.
 * Jumps, switch tables and unwind tails are written as zeros first and patched once their targets
 * are known.
 */
#include "script/VMCompiler.h"

#include <cstring>

#include "core/FloatBits.h"
#include "core/Console.h"
#include "object/Object.h"
#include "object/PropertyInfo.h"
#include "script/ScriptElement.h"
#include "script/ScriptTypes.h"
#include "script/VMCode.h"

namespace {

// Markers on the type stack: a pending tail's position + 25.
constexpr int32_t kMarkerBase = 25;

bool IsMarker(int32_t type) {
    return type > ScriptType::kLast;
}

// The property type of a declared variable, or 0 for none.
int32_t PropertyTypeOf(int32_t type) {
    // Enum and Integer share one property type, as do Position and Velocity. Angle, Integer[],
    // Real[] and Angle[] have none, so DeclareProperty refuses variables of those types.
    switch (type) {
    case ScriptType::kEnum:
    case ScriptType::kInteger:
        return PropertyType::kInteger;
    case ScriptType::kObject:
        return PropertyType::kObject;
    case ScriptType::kReal:
        return PropertyType::kReal;
    case ScriptType::kPosition:
    case ScriptType::kVelocity:
        return PropertyType::kVector;
    case ScriptType::kOrientation:
    case ScriptType::kRotation:
        return PropertyType::kQuaternion;
    case ScriptType::kString:
        return PropertyType::kString;
    case ScriptType::kObjectArray:
        return PropertyType::kObjectList;
    case ScriptType::kPositionArray:
    case ScriptType::kVelocityArray:
        return PropertyType::kArray | PropertyType::kVector;
    case ScriptType::kOrientationArray:
    case ScriptType::kRotationArray:
        return PropertyType::kArray | PropertyType::kQuaternion;
    case ScriptType::kStringArray:
        return PropertyType::kArray | PropertyType::kString;
    default:
        return 0;
    }
}

// The conversion instruction from one type to another, or -1 for none.
int32_t Conversion(int32_t from, int32_t to) {
    using namespace ScriptType;
    const bool toString = to == kString;
    switch (from) {
    case kInteger:
        return to == kReal ? int32_t(Op::kIntToReal) : toString ? int32_t(Op::kIntToString) : -1;
    case kAngle:
        return toString ? int32_t(Op::kIntToString) : -1;
    case kReal:
        return to == kInteger || to == kAngle ? int32_t(Op::kRealToInt) : toString ? int32_t(Op::kRealToString) : -1;
    case kPosition:
        return toString ? int32_t(Op::kVectorToString) : to == kVelocity ? int32_t(Op::kPositionToVelocity) : -1;
    case kVelocity:
        return toString ? int32_t(Op::kVectorToString) : to == kPosition ? int32_t(Op::kVelocityToPosition) : -1;
    case kOrientation:
    case kRotation:
        return toString ? int32_t(Op::kQuaternionToString) : -1;
    case kIntArray:
        return toString ? int32_t(Op::kIntArrayToString) : -1;
    case kStringArray:
        return toString ? int32_t(Op::kStringArrayToString) : -1;
    case kObjectArray:
        return toString ? int32_t(Op::kObjectArrayToString) : -1;
    case kPositionArray:
    case kVelocityArray:
        return toString ? int32_t(Op::kVectorArrayToString) : -1;
    case kOrientationArray:
    case kRotationArray:
        return toString ? int32_t(Op::kQuaternionArrayToString) : -1;
    case kString:
        return to == kObject ? int32_t(Op::kStringToObject) : -1;
    case kProperty:
        if (toString || IsArray(to)) {
            return int32_t(Op::kPropertyToString);
        }
        if (to == kPosition || to == kVelocity) {
            return int32_t(Op::kPropertyToVector);
        }
        return to == kObject    ? int32_t(Op::kPropertyToObject)
               : to == kInteger ? int32_t(Op::kPropertyToInt)
               : to == kReal    ? int32_t(Op::kPropertyToReal)
                                : -1;
    default:
        return -1;
    }
}

}  // namespace

VMCompiler::VMCompiler() : buffer(new uint8_t[kCapacity]) {}

VMCompiler::~VMCompiler() {
    delete[] buffer;
}

void VMCompiler::Begin(bool hasProperties) {
    position = 0;
    depth = 0;
    typeStack.Clear();
    handlers.Clear();
    literals.Clear();
    afterBlocking = false;
    releaseKept = false;
    mainEnded = false;
    overflow = false;
    propertyCount = 0;
    globalBytes = 0;
    work = 0;
    reported = false;
    hushed = 0;
    static int32_t compilations = 0;
    generation = ++compilations;
    initProperty = nullptr;
    initOpen = hasProperties;
    if (!hasProperties) {
        Emit(Op::kEndInit);
    }
}

void VMCompiler::Emit(uint32_t word) {
    // position moves on even when the word no longer fits, so later offsets stay consistent and
    // Layout can report the full size. The overflow flag then makes Layout return null.
    if (position > kCapacity - 4) {
        overflow = true;
    } else {
        std::memcpy(buffer + position, &word, 4);
    }
    position += 4;
}

void VMCompiler::Put(int32_t at, uint32_t word) {
    if (at >= 0 && at <= kCapacity - 4 && at < position) {
        std::memcpy(buffer + at, &word, 4);
    }
}

uint32_t VMCompiler::Word(int32_t at) const {
    uint32_t word = 0;
    if (at >= 0 && at <= kCapacity - 4 && at < position) {
        std::memcpy(&word, buffer + at, 4);
    }
    return word;
}

void VMCompiler::PushType(int32_t type) {
    typeStack.Append(type);
    if (!IsMarker(type)) {
        depth += ScriptType::Size(type);
    }
}

void VMCompiler::PopBytes(int32_t bytes) {
    while (bytes > 0) {
        const int32_t n = typeStack.Count();
        if (n == 0) {
            bytes -= 4;
            depth -= 4;
            continue;
        }
        // Entries come off whole and markers met on the way are dropped: 12 bytes remove one
        // Position or three Integers.
        const int32_t type = typeStack[n - 1];
        typeStack.SetCount(n - 1);
        if (!IsMarker(type)) {
            bytes -= ScriptType::Size(type);
            depth -= ScriptType::Size(type);
        }
    }
}

void VMCompiler::SetDepth(int32_t newDepth) {
    while (depth > newDepth) {
        const int32_t n = typeStack.Count();
        if (n == 0) {
            depth -= 4;
            continue;
        }
        const int32_t type = typeStack[n - 1];
        typeStack.SetCount(n - 1);
        if (!IsMarker(type)) {
            depth -= ScriptType::Size(type);
        }
    }
    // When newDepth is above depth, the loop does nothing and only the number rises, without type
    // entries. The assignment also corrects an entry that reached below newDepth.
    depth = newDepth;
}

void VMCompiler::PushInt(int32_t value) {
    Emit(Op::kPushInt);
    Emit(static_cast<uint32_t>(value));
    PushType(ScriptType::kInteger);
}

void VMCompiler::PushReal(float value) {
    Emit(Op::kPushInt);
    Emit(BitsOfReal(value));
    PushType(ScriptType::kReal);
}

void VMCompiler::PushObject(Object* object) {
    PushObjectHandle(ScriptHandles::OfObject(object));
}

void VMCompiler::PushObjectHandle(uint32_t handle) {
    Emit(Op::kPushObject);
    Emit(handle);
    PushType(ScriptType::kObject);
}

// The complement makes a global's slot negative, apart from the depths used for locals: at depth 0
// the slot is ~4 = -5, and Operand turns it back into 4. After a blocking call, outermost
// variables get plain depths too.
int32_t VMCompiler::NewSlot(bool outermost) const {
    // A global is addressed from the stack base, whose first word (below
    // depth 0) holds the machine's argument.
    return outermost && !afterBlocking ? ~(depth + 4) : depth;
}

// A mark lets a caller emit code and take it back. Handlers, property numbers and the state of the
// initialisation part are not in it, so changes to them outlast a Restore.
VMCompiler::Mark VMCompiler::Save() const {
    Mark mark;
    mark.position = position;
    mark.depth = depth;
    mark.literals = literals.Count();
    mark.releaseKept = releaseKept;
    mark.types.SetCount(typeStack.Count());
    for (int32_t i = 0; i < typeStack.Count(); ++i) {
        mark.types[i] = typeStack[i];
    }
    return mark;
}

void VMCompiler::Restore(const Mark& mark) {
    position = mark.position;
    depth = mark.depth;
    // Literals added since the mark must go, or Create would write their handles over whatever
    // code comes to lie there.
    literals.SetCount(mark.literals);
    releaseKept = mark.releaseKept;
    typeStack.SetCount(mark.types.Count());
    for (int32_t i = 0; i < mark.types.Count(); ++i) {
        typeStack[i] = mark.types[i];
    }
}

bool VMCompiler::Spend() {
    if (work >= kMaxWork) {
        // The increment takes work past the limit on the first refusal, so the message comes once
        // and later calls just return false.
        if (work++ == kMaxWork) {
            Log() << "**ERR** " << "VMCompiler::Compile: script too costly to compile" << EndLine;
        }
        return false;
    }
    ++work;
    return true;
}

bool VMCompiler::Reports() {
    if (hushed > 0 || reported) {
        return false;
    }
    reported = true;
    return true;
}

// ResolveProperty only notes that kept objects are due for release. The instruction comes here or
// before a Return, one for all lookups since the last.
void VMCompiler::FlushReleaseKept() {
    if (releaseKept) {
        Emit(Op::kReleaseKeptObjects);
        releaseKept = false;
    }
}

void VMCompiler::PushString(const String& text) {
    const char* chars = text.Text();
    int32_t length = text.Length();
    // Quotes come off only as a matching pair: "ab" with its quotes goes from four characters to
    // two, while a lone quote stays as text.
    if (length >= 2 && (chars[0] == '"' || chars[0] == '\'') && chars[length - 1] == chars[0]) {
        ++chars;
        length -= 2;
    }
    if (length == 0) {
        Emit(Op::kPushZero);
        PushType(ScriptType::kString);
        return;
    }
    Emit(Op::kPushString);
    // position is now at the handle word, the first of four header words. The length goes into the
    // last of them, 12 bytes on, where Create reads it.
    literals.Append(position);
    Emit(0);  // the String's handle, filled in when the code is laid out
    Emit(1);
    Emit(0xFFFFFFFFu);
    Emit(static_cast<uint32_t>(length));
    // The characters and at least one zero, to a word boundary.
    const int32_t padded = (length + 4) & ~3;
    // Three characters pad to 4 bytes and four to 8; in the latter case the last word copies
    // nothing and stays 0.
    for (int32_t i = 0; i < padded; i += 4) {
        uint32_t word = 0;
        const int32_t n = length - i < 4 ? (length - i > 0 ? length - i : 0) : 4;
        std::memcpy(&word, chars + i, static_cast<size_t>(n));
        Emit(word);
    }
    PushType(ScriptType::kString);
}

bool VMCompiler::PushZeroValue(int32_t type) {
    for (int32_t i = 0; i < ScriptType::Size(type); i += 4) {
        Emit(Op::kPushZero);
    }
    PushType(type);
    return true;
}

VariablePlace VMCompiler::DeclareVariable(int32_t type, bool outermost) {
    VariablePlace variable;
    variable.type = type;
    // The slot must be taken before the zeros are pushed, since it is the depth at which the value
    // starts.
    variable.slot = NewSlot(outermost);
    PushZeroValue(type);
    return variable;
}

int32_t VMCompiler::Operand(const VariablePlace& variable, int32_t inputBytes) const {
    // A local is addressed from the stack top as it will be once the instruction's inputs are
    // gone: slot 8 at depth 20 with 4 input bytes gives 8 - 16 = -8. This is why callers ask for
    // the operand before they pop the inputs.
    return variable.IsGlobal() ? ~variable.slot : variable.slot - (depth - inputBytes);
}

bool VMCompiler::LoadVariable(const VariablePlace& variable, bool indexed, int32_t requested) {
    const int32_t type = indexed ? ScriptType::ElementType(variable.type) : variable.type;
    uint32_t op = indexed ? Op::kPushElem4 : Op::kPushVar4;
    if (ScriptType::IsReference(type)) {
        op = indexed ? Op::kPushElemRef : Op::kPushVarRef;
    } else if (type == ScriptType::kPosition || type == ScriptType::kVelocity) {
        op = indexed ? Op::kPushElem12 : Op::kPushVar12;
    } else if (type == ScriptType::kOrientation || type == ScriptType::kRotation) {
        op = indexed ? Op::kPushElem16 : Op::kPushVar16;
    }
    const int32_t inputs = indexed ? 4 : 0;
    Emit(op);
    Emit(static_cast<uint32_t>(Operand(variable, inputs)));
    PopBytes(inputs);
    PushType(type);
    return Convert(type, requested);
}

void VMCompiler::StoreVariable(const VariablePlace& variable, bool indexed) {
    const int32_t type = indexed ? ScriptType::ElementType(variable.type) : variable.type;
    uint32_t op = indexed ? Op::kStoreElem4 : Op::kStoreVar4;
    if (ScriptType::IsReference(type)) {
        op = indexed                                     ? Op::kStoreElemRef
             : variable.type == ScriptType::kStringArray ? Op::kStoreVarStringArray
                                                         : Op::kStoreVarRef;
    } else if (type == ScriptType::kPosition || type == ScriptType::kVelocity) {
        op = indexed ? Op::kStoreElem12 : Op::kStoreVar12;
    } else if (type == ScriptType::kOrientation || type == ScriptType::kRotation) {
        op = indexed ? Op::kStoreElem16 : Op::kStoreVar16;
    }
    const int32_t inputs = ScriptType::Size(type) + (indexed ? 4 : 0);
    Emit(op);
    Emit(static_cast<uint32_t>(Operand(variable, inputs)));
    PopBytes(inputs);
    if (variable.property >= 0) {
        Emit(Op::kNotifyProperty);
        Emit(static_cast<uint32_t>(variable.property));
    }
}

bool VMCompiler::ReadProperty(int32_t requested) {
    using namespace ScriptType;
    uint32_t op = 0;
    if (requested == kString || IsArray(requested)) {
        op = Op::kPropertyToString;
    } else if (requested == kObject) {
        op = Op::kPropertyToObject;
    } else if (requested == kPosition || requested == kVelocity) {
        op = Op::kPropertyToVector;
    } else if (requested == kReal) {
        op = Op::kPropertyToReal;
    } else if (requested == kInteger) {
        op = Op::kPropertyToInt;
    } else {
        return false;
    }
    Emit(op);
    PopBytes(Size(kProperty));
    PushType(requested);
    return true;
}

bool VMCompiler::WriteProperty() {
    using namespace ScriptType;
    // The value lies below the handle.
    int32_t value = 0;
    // The search starts below the top entry, which is the property handle, and passes over
    // markers. If no value is found, 0 leads to the refusal below, with nothing emitted or popped.
    for (int32_t i = typeStack.Count() - 2; i >= 0; --i) {
        if (!IsMarker(typeStack[i])) {
            value = typeStack[i];
            break;
        }
    }
    uint32_t op = 0;
    switch (value) {
    case kProperty:
        op = Op::kAssignProperty;
        break;
    case kInteger:
        op = Op::kSetPropertyInt;
        break;
    case kObject:
        op = Op::kSetPropertyObject;
        break;
    case kReal:
        op = Op::kSetPropertyReal;
        break;
    case kPosition:
    case kVelocity:
        op = Op::kSetPropertyVector;
        break;
    case kOrientation:
        op = Op::kSetPropertyQuaternion;
        break;
    default:
        if (value == kString || (IsArray(value) && value != kStringArray)) {
            op = Op::kSetPropertyString;
            break;
        }
        return false;
    }
    Emit(op);
    PopBytes(Size(kProperty) + Size(value));
    return true;
}

void VMCompiler::ResolveProperty(int32_t depthBefore, bool release) {
    Emit(Op::kResolveProperty);
    // The operand counts the words pushed since depthBefore less one: 12 bytes give (12 - 4) / 4 =
    // 2. On the type stack, one 12-byte property handle then replaces them all.
    Emit(static_cast<uint32_t>((depth - depthBefore - 4) / 4));
    // The call site's cache of its last lookup, empty to begin with.
    for (int32_t i = 0; i < VMCode::kLookupCacheWords; ++i) {
        Emit(0);
    }
    SetDepth(depthBefore);
    PushType(ScriptType::kProperty);
    if (release) {
        releaseKept = true;
    }
}

bool VMCompiler::Length(int32_t type) {
    using namespace ScriptType;
    // The operand of the length instructions is one element's size in bytes: 1 for a String's
    // characters, 4 for the handles of a String[], 12 for a Position[].
    if (type == kProperty) {
        Emit(Op::kPropertyCount);
    } else if (type == kString) {
        Emit(Op::kArrayLength);
        Emit(1);
    } else if (type == kStringArray) {
        Emit(Op::kStringArrayLength);
        Emit(4);
    } else if (IsArray(type)) {
        Emit(Op::kArrayLength);
        Emit(static_cast<uint32_t>(ElementSize(type)));
    } else {
        return false;
    }
    PopBytes(Size(type));
    PushType(kInteger);
    return true;
}

void VMCompiler::MakeArray(int32_t arrayType, int32_t count) {
    const int32_t bytes = count * ScriptType::ElementSize(arrayType);
    // An empty array is the null handle 0, typed as an array. Otherwise the elements are taken off
    // the stack: three Positions make 36 bytes.
    if (count == 0) {
        Emit(Op::kPushInt);
        Emit(0);
    } else {
        Emit(Op::kMakeArray);
        Emit(static_cast<uint32_t>(bytes));
        Emit(static_cast<uint32_t>(arrayType));
        PopBytes(bytes);
    }
    PushType(arrayType);
}

void VMCompiler::Retype(int32_t type) {
    // No code is emitted, so the old and new types must have the same size, or depth would no
    // longer match the machine's stack.
    PopBytes(ScriptType::Size(type));
    PushType(type);
}

bool VMCompiler::Convert(int32_t actual, int32_t& requested) {
    // requested is also a result: kAsObject and kAsString become real types, and 0, which accepts
    // anything, becomes the actual type. On false it may have changed already, but code and type
    // stack have not.
    if (requested == kAsObject) {
        requested = ScriptType::kObject;
    } else if (requested == kAsString) {
        requested = ScriptType::kString;
    }
    if (requested == 0) {
        requested = actual;
    }
    if (requested == actual) {
        return true;
    }
    if (actual == ScriptType::kInteger && requested == ScriptType::kAngle) {
        Retype(requested);
        return true;
    }
    const int32_t op = Conversion(actual, requested);
    if (op < 0) {
        return false;
    }
    Emit(static_cast<uint32_t>(op));
    PopBytes(ScriptType::Size(actual));
    PushType(requested);
    return true;
}

int32_t VMCompiler::CreateBranch(int32_t condition, bool keep) {
    if (condition == kNoCondition) {
        Emit(Op::kJump);
        const int32_t at = position;
        Emit(0);
        return at;
    }
    // The sign carries the sense of the test: Integer, 3, jumps when false, and -3 jumps when
    // true.
    const bool inverted = condition < 0;
    int32_t type = inverted ? -condition : condition;
    if (type > ScriptType::kRotation) {
        // A String or an array is true when it is not empty.
        Length(type);
        type = ScriptType::kInteger;
    }
    const int32_t size = ScriptType::Size(type);
    // Only a single word can be tested, so a Position with its 12 bytes is refused. The 0 returned
    // cannot be a real branch's place, because an opcode comes before each operand.
    if (size != 4) {
        if (Reports()) {
            Log() << "**ERR** " << "VMCompiler::CreateBranch: Unsupported branch test operand size " << size << EndLine;
        }
        return 0;
    }
    Emit(keep ? (inverted ? Op::kJumpIfTrueKeep : Op::kJumpIfFalseKeep) : (inverted ? Op::kJumpIfTrue : Op::kJumpIfFalse));
    PopBytes(4);
    const int32_t at = position;
    Emit(0);
    return at;
}

void VMCompiler::PatchBranch(int32_t at, int32_t target) {
    // The distance counts from the operand word itself: an operand at 40 with target 100 stores
    // 60, and a backward jump stores a negative number in two's complement. A target below 0 means
    // the current position.
    Put(at, static_cast<uint32_t>((target < 0 ? position : target) - at));
}

// The marker left on the type stack keeps this Return open. A later Unwind that passes it fills in
// x and links y to its own records, so one list can serve several exits.
void VMCompiler::EmitReturn() {
    if (releaseKept) {
        Emit(Op::kReleaseKeptObjects);
        releaseKept = false;
    }
    Emit(Op::kReturn);
    // The Return's operands are a tail: x, then the link y.
    PushType(position + kMarkerBase - 4);
    Emit(0);
    Emit(0);
}

// Emits pairs of a byte count and a type, one for each reference on the way down to target. The
// count covers the plain values above the reference and the reference itself: an Integer above a
// String gives 8 and 11. A last count with type 0 ends the list, and an open x and y follow,
// marked so that a later Unwind can carry on from there. Without the opcode, the list belongs to
// the caller's instruction and is written even when nothing is popped.
void VMCompiler::Unwind(int32_t target, bool withoutOpcode) {
    if (!withoutOpcode) {
        if (depth == target) {
            return;
        }
        Emit(Op::kUnwind);
    }
    int32_t sum = 0;
    Array<int32_t> pending;
    while (depth > target) {
        const int32_t n = typeStack.Count();
        if (n == 0) {
            depth -= 4;
            sum += 4;
            continue;
        }
        const int32_t type = typeStack[n - 1];
        typeStack.SetCount(n - 1);
        if (IsMarker(type)) {
            // Offsets 21 and 17 lead from the marker to the tail's x and y. Subtracting the bytes
            // counted so far and adding the full sum later leaves only those below the marker:
            // with 4 counted here and 8 at the next reference, x grows by 4.
            const int32_t x = type - 21;
            Put(x, Word(x) - static_cast<uint32_t>(sum));
            pending.Append(type);
            continue;
        }
        const int32_t size = ScriptType::Size(type);
        depth -= size;
        sum += size;
        if (ScriptType::IsReference(type)) {
            Emit(static_cast<uint32_t>(sum));
            for (int32_t i = pending.Count() - 1; i >= 0; --i) {
                const int32_t x = pending[i] - 21;
                const int32_t y = pending[i] - 17;
                Put(x, Word(x) + static_cast<uint32_t>(sum));
                // y becomes the distance from itself to the type word emitted next, which joins
                // the earlier tail to this list right after the reference's count.
                Put(y, static_cast<uint32_t>(position - y));
            }
            pending.Clear();
            Emit(static_cast<uint32_t>(type));
            sum = 0;
        }
    }
    // Tails that met no further reference stay open: x takes in the plain bytes, and the marker
    // returns to the type stack for an outer Unwind. Their order may be reversed, which is
    // harmless as they now lie at the same depth.
    for (int32_t i = 0; i < pending.Count(); ++i) {
        const int32_t x = pending[i] - 21;
        Put(x, Word(x) + static_cast<uint32_t>(sum));
        typeStack.Append(pending[i]);
    }
    Emit(static_cast<uint32_t>(sum));
    const int32_t tail = position;
    Emit(0);
    Emit(0);
    Emit(0);
    typeStack.Append(tail + kMarkerBase);
}

// Takes markers off the top, so that no later Unwind links onto their tails. It stops at the first
// real type or at typeCount entries.
void VMCompiler::CutLinks(int32_t typeCount) {
    int32_t n = typeStack.Count();
    while (n > typeCount && IsMarker(typeStack[n - 1])) {
        --n;
    }
    typeStack.SetCount(n);
}

void VMCompiler::UnwindScript() {
    if (depth > globalBytes) {
        Unwind(globalBytes, false);
    }
}

bool VMCompiler::DeclareProperty(VariablePlace& variable, const String& name, bool last, const ScriptElement* element) {
    if (!initOpen) {
        Log() << "**ERR** " << "Property ";
        DumpOr(element, name);
        Log() << " occurs after a blocking call or inside an event - ignoring!" << EndLine;
        return false;
    }
    const int32_t type = PropertyTypeOf(variable.type);
    if (!type) {
        Log() << "**ERR** " << "Unsupported Property type: ";
        DumpOr(element, name);
        Log() << EndLine;
        return false;
    }
    // A refused variable uses up no number, so the numbers follow the order of the declare
    // instructions.
    variable.property = propertyCount++;
    PushInt(type);
    PushString(name);
    Emit(Op::kDeclareProperty);
    PopBytes(8);
    if (last) {
        Emit(Op::kEndInit);
        initOpen = false;
        initProperty = nullptr;
    }
    return true;
}

bool VMCompiler::EmitSwitch(int32_t options, OptionEmitter option, void* context) {
    Emit(Op::kSwitch);
    PopBytes(4);
    const int32_t table = position;
    for (int32_t i = 0; i < options; ++i) {
        Emit(0);
    }
    Array<int32_t> ends;
    for (int32_t i = 0; i < options; ++i) {
        // Table entries count from the table's start: with three options, the first one's code
        // lies at 12. The type stack is not reset between options, so whatever one leaves there is
        // still present for the next.
        Put(table + 4 * i, static_cast<uint32_t>(position - table));
        option(*this, i, context);
        if (i < options - 1) {
            ends.Append(CreateBranch(kNoCondition, false));
        }
    }
    for (const int32_t at : ends) {
        PatchBranch(at);
    }
    return true;
}

void VMCompiler::EmitCall(ScriptNativeHandler handler, int32_t argumentBytes, int32_t resultType) {
    Emit(Op::kCallNative);
    Emit(ScriptHandles::OfNative(handler));
    PopBytes(argumentBytes);
    if (resultType) {
        PushType(resultType);
    }
}

void VMCompiler::EmitBlockingCall(ScriptNativeHandler handler, int32_t depthBefore, int32_t firstInstruction,
                                  int32_t resultType) {
    if (initOpen) {
        Log() << "**ERR** " << "Marking end of intialisation code before call to blocking function!" << EndLine;
        Emit(Op::kEndInit);
        initOpen = false;
        initProperty = nullptr;
    }
    if (handler) {
        Emit(Op::kCallBlocking);
        Emit(ScriptHandles::OfNative(handler));
        const int32_t typeWord = position;
        Emit(static_cast<uint32_t>(resultType));
        const int32_t skip = position;
        Emit(0);
        // Like skip, this counts from the type word, but back to the call's first instruction, so
        // it is negative.
        Emit(static_cast<uint32_t>(firstInstruction - typeWord));
        Unwind(depthBefore, true);
        // The number of unwind records depends on what is on the stack, so the way past them is
        // patched in once they are written.
        Put(skip, static_cast<uint32_t>(position - typeWord));
    }
    Emit(Op::kYield);
    // From here on NewSlot addresses outermost variables like locals. The result's type has not
    // been pushed, which leaves that to the caller.
    afterBlocking = true;
}

void VMCompiler::EndMainCode() {
    if (releaseKept) {
        Emit(Op::kReleaseKeptObjects);
        releaseKept = false;
    }
    EmitReturn();
    mainEnded = true;
}

int32_t VMCompiler::AddEventHandler(uint32_t id, const int32_t parameterTypes[5]) {
    if (!mainEnded) {
        UnwindScript();
        // The handlers run after the main code has ended and see its
        // globals: its Return leaves them on the stack, and they go with
        // the machine.
        const int32_t types = typeStack.Count();
        EndMainCode();
        // The Return just emitted left a marker; with it gone, no handler's Unwind links onto the
        // main code's end.
        CutLinks(types);
    }
    Handler handler;
    handler.id = id;
    std::memcpy(handler.parameters, parameterTypes, sizeof(handler.parameters));
    handler.offset = position;
    // By the id's low byte, then the whole word; a later handler goes before
    // an earlier one of the same word.
    int32_t at = 0;
    while (at < handlers.Count()) {
        const uint32_t other = handlers[at].id;
        // Ids 0x8005, 0x0006 and 0x4005 end up as 0x4005, 0x8005, 0x0006, so the start and end
        // forms of one message stay together.
        if ((other & 0xFF) > (id & 0xFF) || ((other & 0xFF) == (id & 0xFF) && other >= id)) {
            break;
        }
        ++at;
    }
    handlers.Insert(at, handler);
    // The handler's code has to be emitted next, since its entry already points at this position.
    return position;
}

VMCode* VMCompiler::Layout() {
    if (!mainEnded) {
        EndMainCode();
    }
    if (overflow || position > kCapacity - 1) {
        Log() << "**ERR** " << "VMCompiler Code buffer overflow: " << position << " / " << kCapacity << " bytes"
              << EndLine;
        handlers.Clear();
        typeStack.Clear();
        return nullptr;
    }
    const int32_t n = handlers.Count();
    Array<uint32_t> entries;
    for (int32_t i = 0; i < n; ++i) {
        const Handler& h = handlers[i];
        entries.Append(h.id);
        entries.Append(1);
        for (const int32_t type : h.parameters) {
            entries.Append(static_cast<uint32_t>(type));
        }
        entries.Append(static_cast<uint32_t>(h.offset));
    }
    // Create copies the entries and the code, so the buffer is free for the next script. If it
    // returns null for a bad literal, that is passed on.
    VMCode* code = VMCode::Create(entries.Data(), n, buffer, position, literals.Data(), literals.Count());
    handlers.Clear();
    typeStack.Clear();
    return code;
}

void VMCompiler::DumpOr(const ScriptElement* element, const String& name) {
    if (element) {
        element->Dump(Log());
    } else {
        Log() << name;
    }
}

VMCode* VMCompiler::Compile(ParsedScript* script, const ScriptProperty* lastProperty) {
    Begin(lastProperty != nullptr);
    initProperty = lastProperty;
    // A script that fails part way leaves its words in the buffer; the next Begin starts over at
    // position 0 and they are overwritten.
    if (!script || !script->Compile(*this, nullptr, nullptr)) {
        Log() << "**ERR** " << "Unable to compile script" << EndLine;
        handlers.Clear();
        typeStack.Clear();
        return nullptr;
    }
    return Layout();
}
