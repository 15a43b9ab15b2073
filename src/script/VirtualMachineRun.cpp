// The machine's slice: the instruction loop with the common instructions
// inline. Everything that may reach outside the machine (commands, property
// writes, releases) first puts the instruction offset and the stack top back
// into the machine, since a handler may run nested meanwhile, and reloads
// them afterwards.
#include <climits>
#include <cstring>

#include "core/ByteBuffer.h"
#include "core/FloatBits.h"
#include "core/Console.h"
#include "script/ScriptTypes.h"
#include "script/VirtualMachine.h"

namespace {

// Angles wrap once into -359 .. 359.
int32_t WrapAngle(int64_t a) {
    if (a >= 360) {
        a -= 360;
    } else if (a <= -360) {
        a += 360;
    }
    return static_cast<int32_t>(a);
}

// The stack slot an element operation's operand names: a global (operand 0
// or more, below the globals' limit) or a local counted back from the
// operation's first value u; false for an operand naming no slot below u.
bool ArraySlot(int32_t o, intptr_t u, intptr_t g, intptr_t& i) {
    i = o >= 0 ? o >> 2 : u + (o >> 2);
    return !(o & 3) && static_cast<uintptr_t>(i) < static_cast<uintptr_t>(o >= 0 && g < u ? g : u);
}

}  // namespace

#define SAVE() (ip = static_cast<int32_t>((pc - words) * 4), top = static_cast<int32_t>(t))
// Everything may have changed meanwhile, the code included.
#define LOAD()                                                   \
    do {                                                         \
        if (ip < 0) {                                            \
            return;                                              \
        }                                                        \
        if (ip & 3) {                                            \
            FAIL("Script instruction offset out of range");      \
        }                                                        \
        words = reinterpret_cast<const uint32_t*>(code->Code()); \
        codeWords = code->CodeSize() / 4;                        \
        pc = words + ip / 4;                                     \
        t = top;                                                 \
        g = GlobalLimit();                                       \
    } while (0)
#define FAIL(text)        \
    do {                  \
        SAVE();           \
        Terminate(text);  \
        return;           \
    } while (0)
#define NEED(n)                                \
    do {                                       \
        if (t < (n)) {                         \
            FAIL("Script stack underflow");    \
        }                                      \
    } while (0)
#define ROOM(n)                                          \
    do {                                                 \
        if (t + (n) > kStackWords) {                     \
            FAIL("Script stack overflow");               \
        }                                                \
    } while (0)
#define BINARY(expr)                 \
    do {                             \
        NEED(2);                     \
        const uint32_t b = s[--t];   \
        const uint32_t a = s[t - 1]; \
        s[t - 1] = (expr);           \
    } while (0)

void VirtualMachine::RunSlice() {
    // The code starts on a word boundary, and every jump is checked to land
    // on one.
    if (ip & 3) {
        Terminate("Script instruction offset out of range");
        return;
    }
    const uint32_t* words = reinterpret_cast<const uint32_t*>(code->Code());
    intptr_t codeWords = code->CodeSize() / 4;
    uint32_t* const s = stack;
    uint8_t* const tag = tags;
    // The next instruction word, and the stack top as an index.
    const uint32_t* pc = words + ip / 4;
    intptr_t t = top;
    // Where the globals end (a running handler's frame).
    intptr_t g = GlobalLimit();
    int32_t left = kBudget;
    // Set by Unlimit: the budget then only paces the looks for a quit.
    bool unlimited = false;
    uint32_t op = 0;

    // One dispatch per instruction: a table of the instructions' labels.
    static const void* const labels[Op::kCount] = {
#define SLOW(name) &&slow
#define FAST(name) &&name
        SLOW(kReturn), FAST(kJump), FAST(kJumpIfFalse), FAST(kJumpIfTrue), FAST(kJumpIfFalseKeep),
        FAST(kJumpIfTrueKeep), SLOW(kSwitch), FAST(kCallNative), SLOW(kCallBlocking), SLOW(kYield),
        SLOW(kEndInit), FAST(kUnwind), FAST(kUnlimit), FAST(kPushZero), SLOW(kPushObject),
        FAST(kPushInt), SLOW(kPushString), FAST(kPushVar4), FAST(kPushElem4), SLOW(kPushVarRef),
        SLOW(kPushElemRef), SLOW(kPropertyToObject), SLOW(kPropertyToString), SLOW(kPushVar12), SLOW(kPushElem12),
        SLOW(kPropertyToVector), SLOW(kPropertyToReal), SLOW(kPropertyToInt), SLOW(kPushVar16), SLOW(kPushElem16),
        FAST(kStoreVar4), FAST(kStoreElem4), SLOW(kStoreVarRef), SLOW(kStoreVarStringArray), SLOW(kStoreElemRef),
        SLOW(kSetPropertyObject), SLOW(kSetPropertyString), SLOW(kStoreVar12), SLOW(kStoreElem12),
        SLOW(kSetPropertyVector), SLOW(kSetPropertyReal), SLOW(kSetPropertyInt), SLOW(kStoreVar16),
        SLOW(kStoreElem16), SLOW(kSetPropertyQuaternion), SLOW(kAssignProperty), SLOW(kDeclareProperty),
        SLOW(kNotifyProperty), FAST(kNot), FAST(kAddInt), FAST(kSubInt), FAST(kMulInt), FAST(kDivInt),
        FAST(kAddReal), FAST(kSubReal), FAST(kMulReal), FAST(kDivReal), SLOW(kAddVector), SLOW(kSubVector),
        SLOW(kScaleVector), SLOW(kRotateVector), SLOW(kConcatString), SLOW(kConcatArray), SLOW(kArrayLength),
        SLOW(kStringArrayLength), SLOW(kComposeRotation), SLOW(kComposeInverseRotation), FAST(kAddAngle),
        FAST(kSubAngle), SLOW(kAddUniqueObject), SLOW(kAppendObject), SLOW(kRemoveObject), SLOW(kContainsObject),
        SLOW(kPropertyCount), FAST(kGreaterInt), FAST(kRealsDiffer), FAST(kGreaterReal), SLOW(kStringsDiffer),
        SLOW(kStringsDifferNoCase), SLOW(kMakeArray), SLOW(kResolveProperty), FAST(kIntToReal), SLOW(kIntToString),
        SLOW(kIntArrayToString), FAST(kRealToInt), SLOW(kRealToString), SLOW(kRealArrayToString),
        SLOW(kStringToObject), SLOW(kStringArrayToString), SLOW(kObjectArrayToString), SLOW(kPositionToVelocity),
        SLOW(kVelocityToPosition), SLOW(kVectorToString), SLOW(kVectorArrayToString), FAST(kNop),
        SLOW(kQuaternionToString), SLOW(kQuaternionArrayToString), SLOW(kPrintString), SLOW(kReleaseKeptObjects),
        SLOW(kSetEvents),
#undef SLOW
#undef FAST
    };

// Fetches the instruction at pc; words above 99 do nothing. Only the places
// that move pc elsewhere (jumps, the slow instructions, the start) check that
// it lands inside the code: straight on, the zero words after the code read
// as a Return, which ends the script or goes back to a checked offset.
#define FETCH()                                        \
    do {                                               \
        op = *pc++;                                    \
        goto* (op < Op::kCount ? labels[op] : &&kNop); \
    } while (0)
// After each instruction that does not end the slice.
#define NEXT()                \
    do {                      \
        if (--left <= 0) {    \
            goto outOfBudget; \
        }                     \
        FETCH();              \
    } while (0)
#define LANDED() (static_cast<uintptr_t>(pc - words) < static_cast<uintptr_t>(codeWords))
// Jumps to the operand's address plus its offset in bytes.
#define JUMP()                                                    \
    do {                                                          \
        const int32_t off = static_cast<int32_t>(*pc);            \
        if (off & 3) {                                            \
            goto badOffset;                                       \
        }                                                         \
        pc += off / 4;                                            \
        if (!LANDED()) {                                          \
            goto badOffset;                                       \
        }                                                         \
    } while (0)

    if (!LANDED()) {
        goto badOffset;
    }
    FETCH();

kJump:
    JUMP();
    NEXT();
kJumpIfFalse:
    NEED(1);
    if (s[--t] == 0) {
        JUMP();
    } else {
        ++pc;
    }
    NEXT();
kJumpIfTrue:
    NEED(1);
    if (s[--t] != 0) {
        JUMP();
    } else {
        ++pc;
    }
    NEXT();
kJumpIfFalseKeep:
    NEED(1);
    if (s[t - 1] == 0) {
        JUMP();
    } else {
        --t;
        ++pc;
    }
    NEXT();
kJumpIfTrueKeep:
    NEED(1);
    if (s[t - 1] != 0) {
        JUMP();
    } else {
        --t;
        ++pc;
    }
    NEXT();
kCallNative: {
    const ScriptNativeHandler function = ScriptHandles::GetNative(*pc);
    if (!function) {
        FAIL("Script native command missing");
    }
    ++pc;
    SAVE();
    fault = nullptr;
    const int32_t status = function(this);
    if (ip < 0) {
        return;
    }
    if (fault) {
        Terminate(fault);
        return;
    }
    if (status == -1) {
        ip = static_cast<int32_t>((pc - words) * 4) - 4;
        Log() << "**ERR** " << "Error executing script function - terminating script execution" << EndLine;
        return;
    }
    if (status != 0) {
        // A call the script chose not to wait for: its reply is dropped.
        Decline(static_cast<uint32_t>(status));
    }
    LOAD();
    if (!LANDED()) {
        goto badOffset;
    }
    NEXT();
}
kUnwind: {
    // A block of plain values ends: the list is its byte count and at once
    // its terminator. Lists that release references go the slow way.
    const int32_t bytes = static_cast<int32_t>(pc[0]);
    if (pc[1] == 0 && pc + 4 <= words + codeWords && bytes >= 0 && !(bytes & 3) && bytes / 4 <= t) {
        t -= bytes / 4;
        pc += 4;
        NEXT();
    }
    goto slow;
}
kUnlimit:
    // A "sane" inside the loop must not put the next look off for ever.
    if (!unlimited) {
        unlimited = true;
        left = kQuitLookInterval;
    }
    NEXT();
kPushZero:
    ROOM(1);
    tag[t] = 0;
    s[t++] = 0;
    NEXT();
kPushInt:
    ROOM(1);
    // "x < c" and the branch on it, as a loop's test is written: the four
    // instructions at once, when nothing in them can fail and the budget
    // outlasts them (it is spent as if each ran).
    if (pc[1] == Op::kPushVar4 && pc[3] == Op::kGreaterInt && pc[4] == Op::kJumpIfFalse && left > 4 &&
        t + 2 <= kStackWords) {
        const int32_t o = static_cast<int32_t>(pc[2]);
        const intptr_t i = o >= 0 ? o >> 2 : t + 1 + (o >> 2);
        if (!(o & 3) && static_cast<uintptr_t>(i) < static_cast<uintptr_t>(o >= 0 && g < t + 1 ? g : t + 1)) {
            const bool greater = static_cast<int32_t>(pc[0]) > static_cast<int32_t>(s[i]);
            left -= 3;
            pc += 5;
            if (greater) {
                ++pc;
            } else {
                JUMP();
            }
            NEXT();
        }
    }
    tag[t] = 0;
    s[t++] = *pc;
    ++pc;
    NEXT();
kPushVar4: {
    const int32_t o = static_cast<int32_t>(*pc);
    ++pc;
    const intptr_t i = o >= 0 ? o >> 2 : t + (o >> 2);
    if ((o & 3) || static_cast<uintptr_t>(i) >= static_cast<uintptr_t>(o >= 0 && g < t ? g : t)) {
        FAIL("Script variable offset out of range");
    }
    ROOM(1);
    const uint32_t v = s[i];
    // "y = x" and "y = x + c" store at once into a plain variable, and
    // "x + y" pushes its sum at once, as their instructions would, when
    // nothing in them can fail and the budget outlasts them.
    if (pc[0] == Op::kStoreVar4 && left > 2) {
        const int32_t to = static_cast<int32_t>(pc[1]);
        const intptr_t j = to >= 0 ? to >> 2 : t + (to >> 2);
        if (!(to & 3) && static_cast<uintptr_t>(j) < static_cast<uintptr_t>(to >= 0 && g < t ? g : t) && !tag[j]) {
            s[j] = v;
            left -= 1;
            pc += 2;
            NEXT();
        }
    } else if (pc[0] == Op::kPushInt && pc[2] == Op::kAddInt && pc[3] == Op::kStoreVar4 && left > 4 &&
               t + 2 <= kStackWords) {
        const int32_t to = static_cast<int32_t>(pc[4]);
        const intptr_t j = to >= 0 ? to >> 2 : t + (to >> 2);
        if (!(to & 3) && static_cast<uintptr_t>(j) < static_cast<uintptr_t>(to >= 0 && g < t ? g : t) && !tag[j]) {
            s[j] = v + pc[1];
            left -= 3;
            pc += 5;
            NEXT();
        }
    } else if (pc[0] == Op::kPushVar4 && pc[2] == Op::kAddInt && left > 3 && t + 2 <= kStackWords) {
        const int32_t from = static_cast<int32_t>(pc[1]);
        const intptr_t j = from >= 0 ? from >> 2 : t + 1 + (from >> 2);
        if (!(from & 3) && static_cast<uintptr_t>(j) < static_cast<uintptr_t>(from >= 0 && g < t + 1 ? g : t + 1)) {
            // The second variable is read with the first already pushed.
            const uint32_t w = j == t ? v : s[j];
            tag[t] = 0;
            s[t++] = v + w;
            left -= 2;
            pc += 3;
            NEXT();
        }
    } else if (pc[0] == Op::kPushVar4 && pc[2] == Op::kGreaterInt &&
               (pc[3] == Op::kJumpIfFalse || pc[3] == Op::kJumpIfTrue) && left > 4 && t + 2 <= kStackWords) {
        // "x <= y" and the branch on it, as a loop's test over two
        // variables is written.
        const int32_t from = static_cast<int32_t>(pc[1]);
        const intptr_t j = from >= 0 ? from >> 2 : t + 1 + (from >> 2);
        if (!(from & 3) && static_cast<uintptr_t>(j) < static_cast<uintptr_t>(from >= 0 && g < t + 1 ? g : t + 1)) {
            const uint32_t w = j == t ? v : s[j];
            const bool jumpIfTrue = pc[3] == Op::kJumpIfTrue;
            left -= 3;
            pc += 4;
            if ((static_cast<int32_t>(v) > static_cast<int32_t>(w)) == jumpIfTrue) {
                JUMP();
            } else {
                ++pc;
            }
            NEXT();
        }
    }
    tag[t] = 0;
    s[t++] = v;
    NEXT();
}
kStoreVar4: {
    NEED(1);
    const uint32_t v = s[--t];
    const int32_t o = static_cast<int32_t>(*pc);
    ++pc;
    const intptr_t i = o >= 0 ? o >> 2 : t + (o >> 2);
    if ((o & 3) || static_cast<uintptr_t>(i) >= static_cast<uintptr_t>(o >= 0 && g < t ? g : t)) {
        FAIL("Script variable offset out of range");
    }
    if (tag[i]) {
        // A plain value over a reference: the reference goes.
        const uint32_t old = s[i];
        const uint8_t oldTag = tag[i];
        tag[i] = 0;
        s[i] = v;
        SAVE();
        ReleaseValue(old, oldTag);
        LOAD();
        NEXT();
    }
    s[i] = v;
    NEXT();
}
kPushElem4: {
    // An element inside its array, read at once; the rest (a null array, an
    // index outside it) goes the slow way, which ends the script.
    NEED(1);
    const intptr_t u = t - 1;
    const int32_t o = static_cast<int32_t>(*pc);
    intptr_t i = 0;
    if (ArraySlot(o, u, g, i)) {
        if (const ByteBuffer* b = ScriptHandles::GetBuffer(s[i])) {
            const uint32_t index = s[u];
            if (index < static_cast<uint32_t>(b->Length()) / 4) {
                std::memcpy(&s[u], b->Data() + index * 4, 4);
                ++pc;
                NEXT();
            }
        }
    }
    goto slow;
}
kStoreElem4: {
    // An element inside its array's room, written at once (the array
    // lengthened to it, as StoreElem4 does); a new room goes the slow way.
    NEED(2);
    const intptr_t u = t - 2;
    const int32_t o = static_cast<int32_t>(*pc);
    intptr_t i = 0;
    if (ArraySlot(o, u, g, i)) {
        if (ByteBuffer* b = ScriptHandles::GetBuffer(s[i])) {
            const uint32_t index = s[u + 1];
            const uint32_t length = static_cast<uint32_t>(b->Length());
            if (index < length / 4 ||
                (index < static_cast<uint32_t>(kMaxElements) && b->Capacity() > 0 &&
                 (index + 1) * 4 <= static_cast<uint32_t>(b->Capacity()))) {
                if (index * 4 >= length) {
                    std::memset(b->Data() + length, 0, index * 4 - length);
                    b->SetLength(static_cast<int32_t>(index + 1) * 4);
                }
                std::memcpy(b->Data() + index * 4, &s[u], 4);
                t = u;
                ++pc;
                NEXT();
            }
        }
    }
    goto slow;
}
kNot:
    NEED(1);
    s[t - 1] = s[t - 1] == 0;
    NEXT();
kAddInt:
    BINARY(a + b);
    NEXT();
kSubInt:
    BINARY(a - b);
    NEXT();
kMulInt:
    BINARY(a * b);
    NEXT();
kDivInt: {
    NEED(2);
    const int32_t b = static_cast<int32_t>(s[--t]);
    const int32_t a = static_cast<int32_t>(s[t - 1]);
    if (b == 0) {
        Log() << "**ERR** " << "Script integer division by zero" << EndLine;
        s[t - 1] = 0;
    } else if (b == -1) {
        // The most negative integer divided by -1 stays itself.
        s[t - 1] = 0u - static_cast<uint32_t>(a);
    } else {
        s[t - 1] = static_cast<uint32_t>(a / b);
    }
    NEXT();
}
kAddReal:
    BINARY(BitsOfReal(RealOfBits(a) + RealOfBits(b)));
    NEXT();
kSubReal:
    BINARY(BitsOfReal(RealOfBits(a) - RealOfBits(b)));
    NEXT();
kMulReal:
    BINARY(BitsOfReal(RealOfBits(a) * RealOfBits(b)));
    NEXT();
kDivReal:
    BINARY(BitsOfReal(RealOfBits(a) / RealOfBits(b)));
    NEXT();
kAddAngle:
    BINARY(static_cast<uint32_t>(WrapAngle(static_cast<int64_t>(static_cast<int32_t>(a)) + static_cast<int32_t>(b))));
    NEXT();
kSubAngle:
    BINARY(static_cast<uint32_t>(WrapAngle(static_cast<int64_t>(static_cast<int32_t>(a)) - static_cast<int32_t>(b))));
    NEXT();
kGreaterInt:
    BINARY(static_cast<int32_t>(a) > static_cast<int32_t>(b));
    NEXT();
kRealsDiffer:
    BINARY(RealOfBits(a) - RealOfBits(b) > 5e-8f || RealOfBits(b) - RealOfBits(a) > 5e-8f);
    NEXT();
kGreaterReal:
    BINARY(RealOfBits(a) > RealOfBits(b));
    NEXT();
kIntToReal:
    NEED(1);
    s[t - 1] = BitsOfReal(static_cast<float>(static_cast<int32_t>(s[t - 1])));
    NEXT();
kRealToInt: {
    NEED(1);
    const float x = RealOfBits(s[t - 1]);
    // Out of range (or not a number) truncates to the nearest end.
    s[t - 1] = x != x                  ? 0u
               : x >= 2147483647.0f    ? static_cast<uint32_t>(INT_MAX)
               : x <= -2147483648.0f   ? static_cast<uint32_t>(INT_MIN)
                                       : static_cast<uint32_t>(static_cast<int32_t>(x));
    NEXT();
}
kNop:
    NEXT();
slow:
    SAVE();
    if (SlowOp(op)) {
        return;
    }
    LOAD();
    if (!LANDED()) {
        goto badOffset;
    }
    if (op == Op::kReturn) {
        unlimited = false;
        left = kBudget;
    }
    NEXT();

outOfBudget:
    SAVE();
    if (unlimited) {
        // Nothing else runs while this loop does: a quit must reach it here.
        if (EndForQuit()) {
            return;
        }
        LOAD();
        left = kQuitLookInterval;
        FETCH();
    }
    Log() << "**ERR** " << "Suspending script after exceeding max unblocked opcodes" << EndLine;
    return;
badOffset:
    FAIL("Script instruction offset out of range");
}
