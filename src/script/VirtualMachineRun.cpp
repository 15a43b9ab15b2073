// The machine's slice: the instruction loop with the common instructions
// inline. Everything that may reach outside the machine (commands, property
// writes, releases) first puts the instruction offset and the stack top back
// into the machine, since a handler may run nested meanwhile, and reloads
// them afterwards.
#include <climits>
#include <cstring>

#include "core/Console.h"
#include "script/ScriptTypes.h"
#include "script/VirtualMachine.h"

namespace {

float AsReal(uint32_t w) {
    float x = 0.0f;
    std::memcpy(&x, &w, sizeof(x));
    return x;
}

uint32_t Bits(float x) {
    uint32_t w = 0;
    std::memcpy(&w, &x, sizeof(w));
    return w;
}

// Angles wrap once into -359 .. 359.
int32_t WrapAngle(int64_t a) {
    if (a >= 360) {
        a -= 360;
    } else if (a <= -360) {
        a += 360;
    }
    return static_cast<int32_t>(a);
}

}  // namespace

#define SAVE() (ip = static_cast<int32_t>(pc), top = t)
#define LOAD()                         \
    do {                               \
        if (ip < 0) {                  \
            return;                    \
        }                              \
        pc = static_cast<uint32_t>(ip); \
        t = top;                       \
    } while (0)
#define FAIL(text)        \
    do {                  \
        SAVE();           \
        Terminate(text);  \
        return;           \
    } while (0)
#define WORD(at) VMCode::ReadWord(codeStart + (at))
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
    const uint8_t* codeStart = code->Code();
    uint32_t codeSize = static_cast<uint32_t>(code->CodeSize());
    uint32_t* const s = stack;
    uint8_t* const tag = tags;
    uint32_t pc = static_cast<uint32_t>(ip);
    int32_t t = top;
    int32_t left = kBudget;
    for (;;) {
        if (pc >= codeSize) {
            FAIL("Script instruction offset out of range");
        }
        const uint32_t op = WORD(pc);
        pc += 4;
        switch (op) {
        case Op::kJump:
            pc = pc + WORD(pc);
            break;
        case Op::kJumpIfFalse:
        case Op::kJumpIfTrue: {
            NEED(1);
            const bool jump = (s[--t] == 0) == (op == Op::kJumpIfFalse);
            pc = jump ? pc + WORD(pc) : pc + 4;
            break;
        }
        case Op::kJumpIfFalseKeep:
        case Op::kJumpIfTrueKeep: {
            NEED(1);
            const bool jump = (s[t - 1] == 0) == (op == Op::kJumpIfFalseKeep);
            if (jump) {
                pc = pc + WORD(pc);
            } else {
                --t;
                pc += 4;
            }
            break;
        }
        case Op::kCallNative: {
            const ScriptNativeFn function = ScriptHandles::GetNative(WORD(pc));
            if (!function) {
                FAIL("Script native command missing");
            }
            pc += 4;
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
                ip = static_cast<int32_t>(pc) - 4;
                Log() << "**ERR** " << "Error executing script function - terminating script execution" << EndLine;
                return;
            }
            LOAD();
            break;
        }
        case Op::kUnlimit:
            left = INT_MAX;
            break;
        case Op::kPushZero:
            ROOM(1);
            tag[t] = 0;
            s[t++] = 0;
            break;
        case Op::kPushInt:
            ROOM(1);
            tag[t] = 0;
            s[t++] = WORD(pc);
            pc += 4;
            break;
        case Op::kPushVar4: {
            const int32_t o = static_cast<int32_t>(WORD(pc));
            pc += 4;
            const int32_t i = o >= 0 ? o / 4 : t + o / 4;
            if ((o & 3) || i < 0 || i >= t) {
                FAIL("Script variable offset out of range");
            }
            ROOM(1);
            tag[t] = 0;
            s[t++] = s[i];
            break;
        }
        case Op::kStoreVar4: {
            NEED(1);
            const uint32_t v = s[--t];
            const int32_t o = static_cast<int32_t>(WORD(pc));
            pc += 4;
            const int32_t i = o >= 0 ? o / 4 : t + o / 4;
            if ((o & 3) || i < 0 || i >= t) {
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
                break;
            }
            s[i] = v;
            break;
        }
        case Op::kNot:
            NEED(1);
            s[t - 1] = s[t - 1] == 0;
            break;
        case Op::kAddInt:
            BINARY(a + b);
            break;
        case Op::kSubInt:
            BINARY(a - b);
            break;
        case Op::kMulInt:
            BINARY(a * b);
            break;
        case Op::kDivInt: {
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
            break;
        }
        case Op::kAddReal:
            BINARY(Bits(AsReal(a) + AsReal(b)));
            break;
        case Op::kSubReal:
            BINARY(Bits(AsReal(a) - AsReal(b)));
            break;
        case Op::kMulReal:
            BINARY(Bits(AsReal(a) * AsReal(b)));
            break;
        case Op::kDivReal:
            BINARY(Bits(AsReal(a) / AsReal(b)));
            break;
        case Op::kAddAngle:
            BINARY(static_cast<uint32_t>(
                WrapAngle(static_cast<int64_t>(static_cast<int32_t>(a)) + static_cast<int32_t>(b))));
            break;
        case Op::kSubAngle:
            BINARY(static_cast<uint32_t>(
                WrapAngle(static_cast<int64_t>(static_cast<int32_t>(a)) - static_cast<int32_t>(b))));
            break;
        case Op::kGreaterInt:
            BINARY(static_cast<int32_t>(a) > static_cast<int32_t>(b));
            break;
        case Op::kRealsDiffer:
            BINARY(AsReal(a) - AsReal(b) > 5e-8f || AsReal(b) - AsReal(a) > 5e-8f);
            break;
        case Op::kGreaterReal:
            BINARY(AsReal(a) > AsReal(b));
            break;
        case Op::kIntToReal:
            NEED(1);
            s[t - 1] = Bits(static_cast<float>(static_cast<int32_t>(s[t - 1])));
            break;
        case Op::kRealToInt: {
            NEED(1);
            const float x = AsReal(s[t - 1]);
            // Out of range (or not a number) truncates to the nearest end.
            s[t - 1] = x != x ? 0u
                       : x >= 2147483647.0f ? static_cast<uint32_t>(INT_MAX)
                       : x <= -2147483648.0f ? static_cast<uint32_t>(INT_MIN)
                                             : static_cast<uint32_t>(static_cast<int32_t>(x));
            break;
        }
        case Op::kNop:
            break;
        default:
            if (op >= Op::kCount) {
                break;
            }
            SAVE();
            if (SlowOp(op)) {
                return;
            }
            LOAD();
            if (op == Op::kReturn) {
                left = kBudget;
            }
            break;
        }
        if (--left <= 0) {
            SAVE();
            Log() << "**ERR** " << "Suspending script after exceeding max unblocked opcodes" << EndLine;
            return;
        }
    }
}
