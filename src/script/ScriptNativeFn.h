#pragma once

#include <cstdint>

#include "core/Array.h"
#include "script/ScriptHandles.h"

class ScriptElement;
class VMCompiler;

// Bits of a command's flag word.
namespace CommandFlag {
constexpr int32_t kBlocking = 1;
// The first parameter is an Object, which a call may leave out.
constexpr int32_t kObjectFirst = 2;
}  // namespace CommandFlag

// Something a script can call: it emits the call once the arguments are
// pushed.
class ScriptFunction {
public:
    ScriptFunction() = default;
    ScriptFunction(const ScriptFunction&) = delete;
    ScriptFunction& operator=(const ScriptFunction&) = delete;
    virtual ~ScriptFunction() = default;

    virtual void EmitCall(VMCompiler& c, int32_t depth, int32_t position, bool noWait) const = 0;
};

// An enumeration word of an Enum parameter: a pointer into the signature
// (the word ends at '|', ',', '=' or '>') and its value.
struct ScriptEnumWord {
    const char* word;
    int32_t value;
};

// One parameter of a command, parsed from its signature.
struct ScriptNativeParam {
    ScriptNativeParam() = default;
    ScriptNativeParam(const ScriptNativeParam&) = delete;
    ScriptNativeParam& operator=(const ScriptNativeParam&) = delete;
    ~ScriptNativeParam();

    const char* Name = nullptr;
    int32_t Type = 0;
    ScriptElement* Default = nullptr;
    Array<ScriptEnumWord> Words;
    // The parameter before this one in the signature.
    ScriptNativeParam* Next = nullptr;
};

// A native command: its signature parsed once into what the compiler needs
// to check and compile calls. The names point into the static signature
// text, which is never copied.
//
// The records form one process-wide list, newest first: a lookup tries the
// most recently registered command of a name before older ones.
class ScriptNativeFn : public ScriptFunction {
public:
    ScriptNativeFn() = default;
    ~ScriptNativeFn() override;

    // A blocking command waits for its operation unless the call carries
    // the no-wait mark; a command without a handler is a bare yield.
    void EmitCall(VMCompiler& c, int32_t depth, int32_t position, bool noWait) const override;

    // The head of the command list.
    static const ScriptNativeFn* Commands();
    // Drops the records registered after the one given (null drops them
    // all): for tests and tools that register commands of their own.
    static void UnregisterAfter(const ScriptNativeFn* keep);

    const char* Name = nullptr;
    const char* Signature = nullptr;
    int32_t ReturnType = 0;
    // The last parameter first.
    ScriptNativeParam* Params = nullptr;
    int32_t ParamCount = 0;
    // The unbroken run of parameters with defaults at the end of the list.
    int32_t DefaultCount = 0;
    int32_t Flags = 0;
    const char* Description = nullptr;
    const ScriptNativeFn* Next = nullptr;
    ScriptNativeHandler Handler = nullptr;
};

// Parses the signature ("Real Random( Real Max = 1.0)"), which must be
// static text, and puts the command at the head of the list. A parameter
// type word that is not a script type leaves the command unregistered
// (logged).
void RegisterCommand(ScriptNativeHandler handler, const char* signature, bool blocking,
                     const char* description = nullptr);

// Whether the word (length bytes) names the stored name: bytes equal or 32
// apart, and the stored name ends right after them (at its end, '(', ',',
// '=', '|' or '>').
bool MatchNameNoCase(const char* stored, const char* word, int32_t length);
