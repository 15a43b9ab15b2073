#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "script/ScriptHandles.h"

class Object;
class ParsedScript;
class ScriptElement;
class ScriptProperty;
class VMCode;

// A script variable as the generator addresses it: its type, its slot (the
// complement of the depth at its declaration for a global, the depth itself
// for a local) and, for a declared property, its number.
struct VariablePlace {
    int32_t type = 0;
    int32_t slot = 0;
    int32_t property = -1;

    bool IsGlobal() const { return slot < 0; }
};

// Writes machine code into one fixed buffer while mirroring the machine's
// stack: the depth in bytes and the types on it (values above 20 are markers
// of unwind tails waiting to be linked: the tail's position + 25). From the
// mirror it addresses variables, converts values, builds the unwind lists
// that release references when blocks end, and lays the code out.
//
// Every emitter checks the room left: past the buffer nothing more is
// written, and Layout reports the overflow and makes no code.
class VMCompiler {
public:
    static constexpr int32_t kCapacity = 32678;
    // CreateBranch's condition for an unconditional jump.
    static constexpr int32_t kNoCondition = INT32_MIN;
    // Convert's requested types that name Object and String by themselves.
    static constexpr int32_t kAsObject = -56;
    static constexpr int32_t kAsString = -57;

    VMCompiler();
    VMCompiler(const VMCompiler&) = delete;
    VMCompiler& operator=(const VMCompiler&) = delete;
    ~VMCompiler();

    // Compiles a parsed script whose last property declaration (which ends
    // the initialisation code) is given: the code with one reference, or
    // null when the script does not compile (logged).
    VMCode* Compile(ParsedScript* script, const ScriptProperty* lastProperty);

    // Starts a compilation; a script without property declarations has no
    // initialisation code and starts with EndInit.
    void Begin(bool hasProperties);
    // Ends the main code when no handler did, then lays the event table and
    // the code out: the code with one reference, or null (logged) when the
    // code overflowed the buffer.
    VMCode* Layout();

    // Raw words, for instructions without an emitter of their own.
    void Emit(uint32_t word);
    int32_t Position() const { return position; }
    int32_t Depth() const { return depth; }
    int32_t TypeCount() const { return typeStack.Count(); }
    int32_t TopType() const { return typeStack.Count() ? typeStack[typeStack.Count() - 1] : 0; }
    int32_t TypeAt(int32_t i) const { return typeStack[i]; }
    // The word written at a position (0 past the buffer).
    uint32_t Word(int32_t at) const;
    bool Overflowed() const { return overflow; }
    bool AfterBlocking() const { return afterBlocking; }

    void PushInt(int32_t value);
    void PushReal(float value);
    void PushObject(Object* object);
    // An object named by its handle, looked up when the code runs.
    void PushObjectHandle(uint32_t handle);
    // The text as written: enclosing double or single quotes are dropped; an
    // empty text is a null String.
    void PushString(const String& text);
    bool PushZeroValue(int32_t type);
    // A new variable of the type, pushed as zeros: global in the outermost
    // scope before any blocking call, else local.
    VariablePlace DeclareVariable(int32_t type, bool outermost);
    // The slot of a variable declared now.
    int32_t NewSlot(bool outermost) const;
    bool LoadVariable(const VariablePlace& variable, bool indexed, int32_t requested);
    void StoreVariable(const VariablePlace& variable, bool indexed);
    bool ReadProperty(int32_t requested);
    bool WriteProperty();
    void ResolveProperty(int32_t depthBefore, bool releaseKept);
    bool Length(int32_t type);
    void MakeArray(int32_t arrayType, int32_t count);
    void Retype(int32_t type);
    bool Convert(int32_t actual, int32_t& requested);
    // The position of the jump's offset word, or 0 on failure.
    int32_t CreateBranch(int32_t condition, bool keep);
    void PatchBranch(int32_t at, int32_t target = -1);
    void EmitReturn();
    void Unwind(int32_t target, bool withoutOpcode);
    // Cuts the stack back to the script's globals (to depth 0 when none
    // was noted).
    void UnwindScript();
    // A global declaration of a script ends at the depth: the globals are
    // kept when the main code ends, for the event handlers.
    void NoteGlobal(int32_t end) { globalBytes = end > globalBytes ? end : globalBytes; }
    // Leaves the unwind tails above the first count entries of the type
    // stack unlinked: a handler's Return unwinds the handler alone, never
    // the globals below it.
    void CutLinks(int32_t typeCount);
    void SetDepth(int32_t newDepth);
    void PushType(int32_t type);
    // Declares a variable just pushed as a property of the machine; the last
    // declaration ends the initialisation code.
    // Lines about it show the element's dump when one is given.
    bool DeclareProperty(VariablePlace& variable, const String& name, bool last,
                         const ScriptElement* element = nullptr);
    // The last property declaration while the initialisation code is open.
    const ScriptProperty* InitProperty() const { return initProperty; }

    // The generator's state, kept so that a failed attempt at compiling an
    // element leaves no trace.
    struct Mark {
        int32_t position = 0;
        int32_t depth = 0;
        int32_t literals = 0;
        bool releaseKept = false;
        Array<int32_t> types;
    };
    Mark Save() const;
    void Restore(const Mark& mark);
    // Elements may be compiled again when their callers try alternatives,
    // which nesting multiplies: every compile of an operator or call spends
    // from a budget, and a script that exhausts it fails (logged once).
    static constexpr int32_t kMaxWork = 200000;
    bool Spend();
    // The work spent on this compilation so far.
    int32_t Work() const { return work; }
    // Compile errors are logged once per statement, and not at all while a
    // reading of a call is tried that another may replace: true when the
    // caller is to log its error now.
    bool Reports();
    void BeginStatement() { reported = false; }
    void Hush() { ++hushed; }
    void Unhush() { --hushed; }
    bool Hushed() const { return hushed > 0; }
    // Tells one compilation from the next: what an element noted about its
    // compiling holds for one compilation only.
    int32_t Generation() const { return generation; }
    // ReleaseKeptObjects when a property path resolved on a temporary
    // object since the last one.
    void FlushReleaseKept();
    // One Switch with its table; option(i) compiles option i.
    using OptionEmitter = void (*)(VMCompiler& compiler, int32_t option, void* context);
    bool EmitSwitch(int32_t options, OptionEmitter option, void* context);
    // A call of a native command that finishes at once: the arguments (of
    // argumentBytes) are popped, the result pushed.
    void EmitCall(ScriptNativeHandler handler, int32_t argumentBytes, int32_t resultType);
    void EmitBlockingCall(ScriptNativeHandler handler, int32_t depthBefore, int32_t firstInstruction, int32_t resultType);
    // Ends the main code at the first handler; the handler's offset.
    int32_t AddEventHandler(uint32_t id, const int32_t parameterTypes[5]);

    // The operand that addresses a variable once the instruction's inputs
    // (inputBytes) are popped.
    int32_t Operand(const VariablePlace& variable, int32_t inputBytes) const;

private:
    struct Handler {
        uint32_t id;
        int32_t parameters[5];
        int32_t offset;
    };

    void Put(int32_t at, uint32_t word);
    void PopBytes(int32_t bytes);
    void EndMainCode();
    static void DumpOr(const ScriptElement* element, const String& name);

    int32_t depth = 0;
    Array<int32_t> typeStack;
    int32_t position = 0;
    uint8_t* buffer = nullptr;
    Array<Handler> handlers;
    Array<int32_t> literals;
    bool afterBlocking = false;
    bool releaseKept = false;
    bool initOpen = false;
    bool mainEnded = false;
    bool overflow = false;
    int32_t propertyCount = 0;
    int32_t globalBytes = 0;
    int32_t work = 0;
    bool reported = false;
    int32_t hushed = 0;
    int32_t generation = 0;
    const ScriptProperty* initProperty = nullptr;
};
