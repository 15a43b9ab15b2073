#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/BitField.h"
#include "core/Quaternion.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector.h"
#include "scene/Component.h"
#include "script/ScriptHandles.h"
#include "script/VMCode.h"

class Message;
class Module;
class Property;

// Bits of a machine's flag word.
namespace MachineFlag {
constexpr int32_t kRunning = 0x1;  // the machine holds a reference to itself
constexpr int32_t kYieldAtYieldPoints = 0x2;
constexpr int32_t kPaused = 0x4;  // waiting at a yield point to be resumed
}  // namespace MachineFlag

// Runs a compiled script in slices: a slice goes on until the script ends, a
// blocking command suspends it, it reaches a yield point (for machines that
// yield) or 100000 instructions have run. Between slices it answers messages:
// replies that wake a blocked call, and events the script has handlers for.
// A handler that starts during a slice runs nested on the same stack.
//
// The stack is 2048 bytes of 32-bit words, each with a tag byte: the type of
// the reference value it holds, 0 for plain bits. Every push, pop, variable,
// element and table access is checked; a violation ends the script with a
// logged line ("... - terminating script execution").
class VirtualMachine : public Component {
public:
    static constexpr int32_t kStackBytes = 2048;
    static constexpr int32_t kStackWords = kStackBytes / 4;
    static constexpr int32_t kBudget = 100000;
    // Instructions a script without limit ("sane") runs between looks for a
    // quit request: about a millisecond of a tight loop.
    static constexpr int32_t kQuitLookInterval = 1 << 20;
    static constexpr int32_t kMaxHandlers = 8;
    static constexpr int32_t kMaxWaits = kMaxHandlers + 1;
    // Elements StoreElem4 may grow an array to.
    static constexpr int32_t kMaxElements = 1048576;
    // The return offset of a handler run by a machine whose script ended.
    static constexpr uint32_t kEndedReturn = 0xFFFFFFFF;

    // No code.
    VirtualMachine();
    // A machine on the code for a caller that is told (with the reply slot)
    // when the script ends; the stack holds one zero word.
    VirtualMachine(VMCode* code, Object* caller, int32_t replySlot);
    // The same code, a fresh stack, no caller; keeps the yield flag.
    VirtualMachine(const VirtualMachine& other);
    ~VirtualMachine() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;
    int32_t Receive(Message* message) override;
    // Raises the script's Set event (24); for a declared String, Object or
    // array property (whole for its count, or an element), stores the value
    // first.
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    // Called at a yield point when the machine yields there and is not
    // paused: a plain machine steps past it and runs on.
    virtual void Resume();

    // Holds itself while running, then runs a slice.
    void Start();
    // One slice from the current instruction.
    void Run();
    // Drops the machine's delayed messages, its timers and the reference it
    // holds on itself (which may destroy it).
    void Finish();

    // Compiles the text (length characters, or up to the NUL for 0) as a
    // whole script and starts a machine on it that tells the caller, with
    // the reply slot, when the script ends. Errors of parsing and compiling
    // go to the log; the result is null when nothing runs.
    static Ref<VirtualMachine> RunText(const char* text, int32_t length, Object* caller, int32_t replySlot);
    // The same for a "Scripts" resource found in the module (or, with none,
    // in the loaded modules); null, logged, when there is no such file.
    static Ref<VirtualMachine> RunFile(const String& name, Module* module, Object* caller, int32_t replySlot);
    // Whether one more script may start inside the ones running: text,
    // files and Execute nest at most 32 deep, and a run that would go
    // deeper is refused with a logged line naming the script.
    static bool CanNest();
    // Compiles and runs a script on this machine: a name ending in ".cs"
    // is a "Scripts" resource, any other text the source itself. The
    // argument is the stack's first word ("This"), held unless the
    // argument owns the machine (a controller's node).
    void Execute(const String& text, Object* argument, bool holdArgument = true);
    // The caller told, with the reply slot, when the script ends.
    void SetCaller(Object* newCaller, int32_t slot) {
        caller = newCaller;
        replySlot = slot;
    }
    // Makes the machine the runner of the modules' "init" scripts.
    static void InstallModuleRunner();

    // Ends the script at once: "**ERR** ", what, " - terminating script
    // execution"; the stack's values are released, the caller told.
    void Terminate(const char* what);
    void Terminate(const String& what);

    // For native commands: arguments are popped (the first parameter on
    // top), results pushed. Popped references pass to the command; pushes
    // add their own. A pop or push past the stack's ends marks a fault that
    // ends the script once the command returns.
    int32_t PopInt();
    float PopReal();
    Ref<Object> PopObject();
    String PopString();
    // Three words: x deepest, z on top.
    Vector PopVector();
    // The three words of a property handle; false (and an empty handle) when
    // the object or its description is gone.
    bool PopProperty(Property& out);
    void PushInt(int32_t value);
    void PushReal(float value);
    void PushObject(Object* object);
    void PushString(const String& text);
    void PushVector(const Vector& value);
    // x, y, z, then w on top.
    void PushQuaternion(const Quaternion& value);
    // A String[] of the texts; null for none.
    void PushStrings(const Array<String>& texts);
    // Byte offset of the stack top from the stack base: the result slot of a
    // blocking call once its arguments are popped.
    int32_t StackOffset() const { return top * 4; }

    // State, for tests and tools.
    int32_t Flags() const { return flags; }
    void SetFlags(int32_t set, int32_t clear) { flags = (flags | set) & ~clear; }
    bool HasCode() const { return ip >= 0; }
    bool IsEnded() const { return ended; }
    bool IsSuspended() const { return suspended; }
    int32_t InstructionOffset() const { return ip; }
    uint32_t StackWord(int32_t index) const { return index >= 0 && index < top ? stack[index] : 0; }
    int32_t StackWords() const { return top; }
    VMCode* Code() const { return code; }
    Object* Caller() const { return caller; }
    int32_t KeptCount() const { return keptObjects.Count(); }

    // Declared array properties, served from their slots. The buffer handle
    // a declared array holds (no reference added) with the machine's array
    // type for it, or 0.
    uint32_t DeclaredArray(const PropertyInfo* info, uint8_t& tag) const;
    bool IsDeclaredArray(const PropertyInfo* info) const;
    // Moves the word's reference into a declared array's slot, releasing
    // what it held; false (the word left to the caller) when the property
    // is no declared array or the value's type is not its own.
    bool StoreDeclaredArray(const PropertyInfo* info, uint32_t word, uint8_t tag);
    bool EventDisabled(int32_t entry) const { return entry < eventCount && eventsDisabled.Get(entry); }

protected:
    // A wait the machine is suspended on: the result slot's byte offset, the
    // token that replies and the code offset of the call's result-type word.
    struct Wait {
        int32_t slot;
        uint32_t token;
        int32_t call;
    };
    // A running handler: the stack word of its return offset, whether it
    // started inside a slice (its Return ends that nested slice) and whether
    // the machine was suspended on a call when it started.
    struct HandlerFrame {
        int32_t at;
        bool nested;
        bool resumesCall;
    };

    void InstallCode(VMCode* newCode);
    // The slice itself; Run guards it.
    void RunSlice();
    // The instructions away from the hot path: 0 to go on, 1 to end the slice.
    int32_t SlowOp(uint32_t op);
    int32_t PropertyOp(uint32_t op);

    int32_t CallBlocking(int32_t at);
    int32_t StoreElem4(int32_t at);
    int32_t StringToObject();
    int32_t DeclareProperty();
    int32_t ResolveProperty(int32_t at);
    // The lookup of one name that finds what the call site found last
    // (popping the name and the object, pushing the handle); false, with
    // nothing changed, when it does not.
    bool CachedLookup(int32_t at);
    void CacheLookup(int32_t at, uint32_t name, Object* object, const Property& handle);
    void SetPropertyString(const Property& p, uint32_t word, uint8_t tag);
    // The stack word of a declared property's value, or -1 once the stack
    // no longer reaches it.
    int32_t DeclaredSlot(const PropertyInfo* info) const;
    ByteBuffer* DeclaredBuffer(const PropertyInfo* array) const;
    // Sets a declared array's element count (within kMaxElements): dropped
    // elements are released, new ones zero. Its buffer, or null.
    ByteBuffer* ResizeDeclared(const PropertyInfo* array, int32_t count);
    // A declared array's count (index -1) or element, as GetProperty and
    // SetProperty pass them.
    intptr_t GetArrayProperty(const PropertyInfo* array, int32_t index, intptr_t* word) const;
    void SetArrayProperty(const PropertyInfo* array, int32_t index, const void* value);
    // Drops bytes from the stack (checked); the words dropped last lie from
    // the new top up to floor.
    bool Drop(int32_t bytes);
    // An unwind list from its first count (the Unwind instruction, which
    // stops at the list's end), or the chain of lists from a link word (a
    // Return). False when the script was terminated.
    bool FollowUnwind(int32_t at, bool chained);
    int32_t ReceiveReply(Message* message);
    // Notes the token of a call that was not waited for (the no-wait mark),
    // so that its reply goes unanswered and unlogged.
    void Decline(uint32_t token);
    // Whether the reply is to a declined call; its end (id 25) forgets it.
    bool Declined(const Message* message);
    int32_t ReceiveEvent(Message* message);
    bool RunHandler(int32_t entry, Message* message);
    void SetEvents(uint32_t at);
    void EndScript();
    // Ends the script without a word: the stack's values are released, the
    // caller told.
    void Abandon();
    // Whether the application has been asked to quit; a script running
    // without limit then ends (logged), so that the main loop gets back.
    bool EndForQuit();

    // Stack access for the slow instructions: each checks and terminates.
    bool Need(int32_t words);
    bool Room(int32_t words);
    // The first word of a variable of n words, or null (terminated).
    uint32_t* Variable(int32_t operand, int32_t words);
    // The element's first word in the array a variable holds, or null.
    uint32_t* Element(int32_t operand, int32_t index, int32_t elementWords);
    uint32_t Operand(int32_t at) const { return code->Word(at); }
    // Globals lie below the frame of the handler that runs: at the frame and
    // above are the handler's return word and values.
    int32_t GlobalLimit() const { return frameCount > 0 ? frames[frameCount - 1].at : kStackWords; }
    // Releases the value a word of the type holds.
    static void ReleaseValue(uint32_t word, int32_t type);
    // The tag of a reference word found without one.
    static uint8_t TagOf(uint32_t word);
    void Push(uint32_t word, uint8_t tag) {
        tags[top] = tag;
        stack[top++] = word;
    }
    void ReleaseStack(int32_t downTo);
    // The stack word at a byte offset from the machine, or -1.
    int32_t StackIndexOf(intptr_t offset) const {
        const intptr_t fromStack = offset - (reinterpret_cast<const char*>(stack) - reinterpret_cast<const char*>(this));
        return fromStack >= 0 && fromStack < kStackBytes ? static_cast<int32_t>(fromStack / 4) : -1;
    }

    // Translation of property handles to and from their three words.
    static bool ReadProperty(const uint32_t* words, Property& out);
    static void WriteProperty(uint32_t* words, const Property& handle);

    int32_t ip = -1;  // byte offset of the next instruction, -1 for none
    int32_t top = 0;  // words in use
    Ref<VMCode> code;
    uint32_t stack[kStackWords] = {};
    uint8_t tags[kStackWords] = {};
    BitField eventsDisabled;
    int32_t eventCount = 0;
    Array<Ref<Object>> keptObjects;
    Ref<Object> caller;
    int32_t replySlot = 0;
    int32_t flags = 0;

    bool ended = false;
    bool suspended = false;
    int32_t slices = 0;
    const char* fault = nullptr;
    int32_t floor = 0;
    Wait waits[kMaxWaits] = {};
    int32_t waitCount = 0;
    HandlerFrame frames[kMaxHandlers] = {};
    int32_t frameCount = 0;
    Array<uint32_t> declined;
    // The properties the script declared, in order.
    Array<PropertyInfo*> declared;
};
