// Blocking commands, names of objects and growing arrays.
#include <cstring>

#include "core/Console.h"
#include "scene/Container.h"
#include "scene/Node.h"
#include "script/ScriptTypes.h"
#include "script/ScriptValues.h"
#include "script/VirtualMachine.h"

// The word at the operand names the native function, the next one (call) the result type, and the
// one after that the distance from call to the code behind the call. Returns 0 to go on and 1 to
// end the slice, as the other slow instructions do.
int32_t VirtualMachine::CallBlocking(int32_t at) {
    const int32_t call = at + 4;
    const ScriptNativeHandler function = ScriptHandles::GetNative(Operand(at));
    const int32_t after = call + static_cast<int32_t>(Operand(call + 4));
    if (!function) {
        Terminate("Script native command missing");
        return 1;
    }
    // An event during the command returns to the Yield that ends the call.
    ip = after;
    fault = nullptr;
    const int32_t status = function(this);
    // The command may have ended this script, leaving no instruction to go on from.
    if (ip < 0) {
        return 1;
    }
    if (fault) {
        Terminate(fault);
        return 1;
    }
    // Status 0 means the command is done. ip is set again because a handler run during the command
    // may have moved it.
    if (status == 0) {
        ip = after;
        return 0;
    }
    const uint32_t token = static_cast<uint32_t>(status);
    if (status == -1 || !ScriptHandles::GetObject(token)) {
        ip = at;
        Log() << "**ERR** " << "Error executing script function - terminating script execution" << EndLine;
        return 1;
    }
    const int32_t type = static_cast<int32_t>(Operand(call));
    const int32_t words = ScriptType::Size(type) / 4;
    if (waitCount >= kMaxWaits || !Room(words + 1)) {
        // A failed Room has already ended the script, so this reports only a full wait table.
        if (ip >= 0) {
            Terminate("Script stack overflow");
        }
        return 1;
    }
    // The slot must equal the StackOffset the command read after popping its arguments, as
    // ReceiveReply matches on it. With top 5 and a one-word result, the slot is 20, the type word
    // lies at 5, the token at 6, and top becomes 7.
    waits[waitCount++] = Wait{top * 4, token, call};
    Push(static_cast<uint32_t>(type), 0);
    for (int32_t k = 1; k < words; ++k) {
        Push(0, 0);
    }
    Push(token, 0);
    ip = call;
    suspended = true;
    return 1;
}

// The index is on top, the value below it.
int32_t VirtualMachine::StoreElem4(int32_t at) {
    ip = at + 4;
    if (!Need(2)) {
        return 1;
    }
    const int32_t index = static_cast<int32_t>(stack[--top]);
    const uint32_t value = stack[--top];
    // This bound also keeps (index + 1) * 4 from overflowing.
    if (index < 0 || index >= kMaxElements) {
        Terminate("Script array index " + String::FromInteger(index, 10) + " out of range " +
                  String::FromInteger(kMaxElements, 10));
        return 1;
    }
    uint32_t* array = Variable(static_cast<int32_t>(Operand(at)), 1);
    if (!array) {
        return 1;
    }
    const int32_t slot = static_cast<int32_t>(array - stack);
    ByteBuffer* buffer = ScriptHandles::GetBuffer(*array);
    const int32_t length = buffer ? buffer->Length() : 0;
    const int32_t needed = (index + 1) * 4;
    if (needed > length) {
        if (!buffer || buffer->Capacity() < needed) {
            // The grown array is the variable's own; other holders keep the
            // old buffer.
            ByteBuffer* grown = ScriptValues::GrownArray(length, needed);
            grown->AddRef();
            if (buffer) {
                std::memcpy(grown->Data(), buffer->Data(), static_cast<size_t>(length));
                // An untagged word holds no counted reference, so there is nothing to release.
                if (tags[slot]) {
                    ReleaseValue(*array, tags[slot]);
                }
            }
            buffer = grown;
            *array = ScriptHandles::OfBuffer(grown);
            // A Real[] or Angle[] keeps its kind; a null array had none.
            if (tags[slot] != ScriptType::kRealArray && tags[slot] != ScriptType::kAngleArray) {
                tags[slot] = ScriptType::kIntArray;
            }
        } else {
            // Elements skipped by the store must read as zero: storing at index 5 in an array of 8
            // bytes needs 24, so bytes 8 to 23 are cleared first.
            std::memset(buffer->Data() + length, 0, static_cast<size_t>(needed - length));
        }
        buffer->SetLength(needed);
    }
    std::memcpy(buffer->Data() + index * 4, &value, 4);
    return 0;
}

// Replaces the name on top by the object it finds, or by null. A zero word stays as it is, already
// a null object.
int32_t VirtualMachine::StringToObject() {
    if (!Need(1)) {
        return 1;
    }
    if (stack[top - 1] == 0) {
        return 0;
    }
    const String name = ScriptValues::TakeString(stack[--top]);
    if (name.IsEmpty()) {
        Push(0, 0);
        return 0;
    }
    Object* root = nullptr;
    if (name.Text()[0] != '/') {
        // A relative name is looked up from the nearest container at or above "This", the stack's
        // first word; without one, or with a leading slash, from the current world.
        for (Object* at = ScriptHandles::GetObject(stack[0]); at && at->IsA(Node::StaticClass());
             at = static_cast<Node*>(at)->GetParent()) {
            if (at->IsA(Container::StaticClass())) {
                root = at;
                break;
            }
        }
    }
    if (!root) {
        root = CurrentWorld();
    }
    Object* found = root ? FindByPath(root, name) : nullptr;
    if (!found) {
        found = FindGlobal(name);
    }
    if (!found) {
        Log() << "No Node or Object called \"" << name << "\"" << EndLine;
    }
    PushObject(found);
    return 0;
}
