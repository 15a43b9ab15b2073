/*
 * Keeps the running state of a compiled script: the position in its code, a stack of 32-bit words
 * and a parallel array of tags marking the words that own a reference. Start takes a reference on
 * the machine itself, Run executes slices of code, and Finish gives that reference back. A failure
 * passes through Terminate, Abandon, EndScript and Finish, so the stack is emptied before the
 * caller is told. Native commands exchange arguments and results with the script through the Pop
 * and Push helpers, which must keep words, tags and reference counts in step.
 */
#include "script/VirtualMachine.h"

#include <cstddef>
#include <cstring>

#include "core/Console.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/DelayedMessage.h"
#include "script/ScriptHost.h"
#include "script/ScriptTimer.h"
#include "script/ScriptTypes.h"
#include "script/ScriptValues.h"
#include "script/StateMessage.h"

VirtualMachine::VirtualMachine() = default;

// The zero word pushed here is the stack's base. Abandon releases down to it, and Run takes a top
// of 1 to mean that nothing is left on the stack.
VirtualMachine::VirtualMachine(VMCode* code_, Object* caller_, int32_t replySlot_)
    : caller(caller_), replySlot(replySlot_) {
    InstallCode(code_);
    Push(0, 0);
}

// A copy uses the same code but starts from its beginning with a fresh stack. The running flag is
// masked out because it stands for a reference that the copy has not taken; Start must set it.
VirtualMachine::VirtualMachine(const VirtualMachine& other)
    : Component(other), flags(other.flags & ~(MachineFlag::kRunning | MachineFlag::kPaused)) {
    InstallCode(other.code);
    Push(0, 0);
}

VirtualMachine::~VirtualMachine() {
    ReleaseStack(0);
    caller = nullptr;
    keptObjects.Clear();
    code = nullptr;
}

Class* VirtualMachine::StaticClass() {
    return ClassRecordOf<VirtualMachine>("VirtualMachine", Component::StaticClass(), nullptr, nullptr);
}

// An ip of -1 means there is nothing to execute, which Run and Resume both test for. The stack is
// left alone, so the constructors push the base word themselves.
void VirtualMachine::InstallCode(VMCode* newCode) {
    code = newCode;
    ip = newCode ? 0 : -1;
    eventCount = newCode ? newCode->EventCount() : 0;
    eventsDisabled.SetSize(eventCount);
    eventsDisabled.ClearAll();
    ended = false;
    suspended = false;
    waitCount = 0;
    frameCount = 0;
    declined.Clear();
}

Object* VirtualMachine::Copy(CopyMap& map, int32_t copyFlags, Object* copy) {
    if (!copy) {
        const CopyFunction function = GetClass()->GetCopy();
        copy = function ? function(this) : new VirtualMachine(*this);
    }
    Log() << "**ERR** " << "TODO: Implement Virtual copy + code sharing" << EndLine;
    return Component::Copy(map, copyFlags | CopyFlag::kReal, copy);
}

// A waiting script rests on its yield or end-of-initialisation word, so ip moves 4 bytes, one
// word, past it before running. At other instructions only the pause is lifted.
void VirtualMachine::Resume() {
    flags &= ~MachineFlag::kPaused;
    if (ip < 0) {
        return;
    }
    const uint32_t op = code->Word(ip);
    if (op == Op::kYield || op == Op::kEndInit) {
        ip += 4;
        Run();
    }
}

// The flag guards the reference: a second Start runs the code again without another AddRef,
// matching the single Release in Finish.
void VirtualMachine::Start() {
    if (!(flags & MachineFlag::kRunning)) {
        flags |= MachineFlag::kRunning;
        AddRef();
    }
    Run();
}

void VirtualMachine::Run() {
    // An ended script may still run while words remain above the base, such as globals kept for
    // its event handlers.
    if (ip < 0 || (ended && top <= 1)) {
        return;
    }
    // The slice may reach Finish, whose Release could otherwise destroy the machine while it is
    // still executing.
    KeepAlive hold(this);
    ++slices;
    RunSlice();
    --slices;
}

void VirtualMachine::Finish() {
    if (!(flags & MachineFlag::kRunning)) {
        return;
    }
    FlushMessages(this);
    ScriptTimer::RemoveAll(this);
    flags &= ~MachineFlag::kRunning;
    // This stays last, since it may drop the final reference to the machine.
    Release();
}

void VirtualMachine::EndScript() {
    ended = true;
    if (caller) {
        // The local reference keeps the caller alive through Receive, while clearing the member
        // first means that a nested end cannot report completion twice.
        const Ref<Object> told = caller;
        StateMessage end(MessageIds::kOperationComplete, this, told, replySlot, 0);
        caller = nullptr;
        told->Receive(&end);
    }
    Finish();
}

void VirtualMachine::Terminate(const char* what) {
    Terminate(String::Wrap(what));
}

void VirtualMachine::Terminate(const String& what) {
    Log() << "**ERR** " << what << " - terminating script execution" << EndLine;
    Abandon();
}

bool VirtualMachine::EndForQuit() {
    ScriptHost* host = ScriptHost::Installed();
    if (!host || !host->QuitRequested()) {
        return false;
    }
    Log() << "++LOG++ " << "Quit requested - ending a script running without limit" << EndLine;
    Abandon();
    return true;
}

// Stops at the base word, and resets the waiting and fault state before EndScript, which can run
// the caller's code.
void VirtualMachine::Abandon() {
    ReleaseStack(1);
    keptObjects.Clear();
    ip = -1;
    waitCount = 0;
    frameCount = 0;
    suspended = false;
    fault = nullptr;
    EndScript();
}


uint8_t VirtualMachine::TagOf(uint32_t word) {
    switch (ScriptHandles::KindOf(word)) {
    case HandleKind::kObject:
        return ScriptType::kObject;
    case HandleKind::kBuffer:
        return ScriptType::kString;
    default:
        return 0;
    }
}

void VirtualMachine::ReleaseValue(uint32_t word, int32_t type) {
    if (!word) {
        return;
    }
    if (type == ScriptType::kObject) {
        if (Object* object = ScriptHandles::GetObject(word)) {
            object->Release();
        }
        return;
    }
    ByteBuffer* buffer = ScriptHandles::GetBuffer(word);
    if (!buffer) {
        return;
    }
    // Elements are released only with the array's last reference, because other holders still use
    // them. A 12-byte buffer, for example, gives up 3 handles and is then emptied.
    if ((type == ScriptType::kStringArray || type == ScriptType::kObjectArray) && buffer->GetRefCount() == 1) {
        const int32_t n = buffer->Length() / 4;
        for (int32_t i = 0; i < n; ++i) {
            uint32_t element = 0;
            std::memcpy(&element, buffer->Data() + i * 4, 4);
            ScriptHandles::Release(element);
        }
        buffer->SetLength(0);
    }
    buffer->Release();
}

void VirtualMachine::ReleaseStack(int32_t downTo) {
    while (top > downTo) {
        // The word leaves the stack and loses its tag before its release, so code run by a
        // destructor cannot release it a second time.
        --top;
        const uint8_t tag = tags[top];
        tags[top] = 0;
        if (tag) {
            ReleaseValue(stack[top], tag);
        }
    }
}

// On false the script has already been terminated and its stack released, so the caller must stop
// at once.
bool VirtualMachine::Need(int32_t words) {
    if (top - words < 0) {
        Terminate("Script stack underflow");
        return false;
    }
    return true;
}

bool VirtualMachine::Room(int32_t words) {
    if (top + words > kStackWords) {
        Terminate("Script stack overflow");
        return false;
    }
    return true;
}

// Native command helpers: a fault is noted and acted on once the command has
// returned, since the command itself goes on with its pops and pushes.
int32_t VirtualMachine::PopInt() {
    if (top <= 0) {
        fault = "Script stack underflow";
        return 0;
    }
    --top;
    return static_cast<int32_t>(stack[top]);
}

float VirtualMachine::PopReal() {
    const int32_t bits = PopInt();
    float x = 0.0f;
    std::memcpy(&x, &bits, sizeof(x));
    return x;
}

Ref<Object> VirtualMachine::PopObject() {
    if (top <= 0) {
        fault = "Script stack underflow";
        return nullptr;
    }
    --top;
    tags[top] = 0;
    Object* object = ScriptHandles::GetObject(stack[top]);
    // The result takes its own reference before the stack's is dropped; otherwise an object held
    // only by the stack would die here.
    Ref<Object> result(object);
    if (object) {
        object->Release();
    }
    return result;
}

String VirtualMachine::PopString() {
    if (top <= 0) {
        fault = "Script stack underflow";
        return String();
    }
    --top;
    tags[top] = 0;
    return ScriptValues::TakeString(stack[top]);
}

void VirtualMachine::PushInt(int32_t value) {
    if (top >= kStackWords) {
        fault = "Script stack overflow";
        return;
    }
    Push(static_cast<uint32_t>(value), 0);
}

void VirtualMachine::PushReal(float value) {
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PushInt(bits);
}

void VirtualMachine::PushObject(Object* object) {
    if (top >= kStackWords) {
        fault = "Script stack overflow";
        return;
    }
    if (object) {
        object->AddRef();
    }
    // Null goes in with tag 0, so releasing the stack skips it.
    Push(ScriptHandles::OfObject(object), object ? ScriptType::kObject : 0);
}

void VirtualMachine::PushString(const String& text) {
    if (top >= kStackWords) {
        fault = "Script stack overflow";
        return;
    }
    const uint32_t h = ScriptValues::HoldString(text);
    Push(h, h ? ScriptType::kString : 0);
}

Vector VirtualMachine::PopVector() {
    Vector v;
    // Components come off in reverse, since PushVector leaves z on top.
    v.z = PopReal();
    v.y = PopReal();
    v.x = PopReal();
    return v;
}

bool VirtualMachine::PopProperty(Property& out) {
    if (top < 3) {
        fault = "Script stack underflow";
        out = Property();
        return false;
    }
    top -= 3;
    tags[top] = tags[top + 1] = tags[top + 2] = 0;
    // The three words now lie just above top, so they must be read before another push overwrites
    // them.
    return ReadProperty(&stack[top], out);
}

void VirtualMachine::PushVector(const Vector& value) {
    PushReal(value.x);
    PushReal(value.y);
    PushReal(value.z);
}

void VirtualMachine::PushQuaternion(const Quaternion& value) {
    PushReal(value.x);
    PushReal(value.y);
    PushReal(value.z);
    PushReal(value.w);
}

// Takes one stack word whatever the count: 3 texts make a 12-byte buffer of handles, and an empty
// list is a plain zero. The array tag makes ReleaseValue free the elements too.
void VirtualMachine::PushStrings(const Array<String>& texts) {
    if (top >= kStackWords) {
        fault = "Script stack overflow";
        return;
    }
    if (texts.IsEmpty()) {
        Push(0, 0);
        return;
    }
    ByteBuffer* buffer = ByteBuffer::Allocate(texts.Count() * 4, true);
    buffer->AddRef();
    for (int32_t i = 0; i < texts.Count(); ++i) {
        const uint32_t word = ScriptValues::HoldString(texts[i]);
        std::memcpy(buffer->Data() + i * 4, &word, 4);
    }
    buffer->SetLength(texts.Count() * 4);
    Push(ScriptHandles::OfBuffer(buffer), ScriptType::kStringArray);
}
