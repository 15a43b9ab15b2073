// How a machine answers messages: replies that wake blocked calls, events
// that run the script's handlers, and its declared properties.
#include <cstring>

#include "core/Console.h"
#include "object/Property.h"
#include "scene/Message.h"
#include "script/ScriptTimer.h"
#include "script/ScriptTypes.h"
#include "script/ScriptValues.h"
#include "script/VirtualMachine.h"

namespace {

// Also the highest event id: Receive takes larger ids for replies.
constexpr int32_t kSetEvent = 24;
// How long a "+" handler's stream may pause before its end is delivered.
constexpr int32_t kStreamPause = 300;

}  // namespace

// A machine without an instruction to run answers nothing. The hold is needed because a handler or
// a resumed script may finish the machine and drop its last reference while these methods still
// use its members.
int32_t VirtualMachine::Receive(Message* message) {
    if (ip < 0 || !message) {
        return 0;
    }
    KeepAlive hold(this);
    if (message->id > kSetEvent) {
        return ReceiveReply(message);
    }
    return ReceiveEvent(message);
}

// args[0] of the reply is the result slot's byte offset and args[1] the result. A wait matches
// only if both the slot and the object behind its token agree, since one object may serve several
// calls. Returns 1 for a reply that was used or declined, 0 for one that is ignored.
int32_t VirtualMachine::ReceiveReply(Message* message) {
    const UberMessage* uber = dynamic_cast<const UberMessage*>(message);
    const int32_t slot = uber ? uber->args[0] : 0;
    int32_t found = -1;
    for (int32_t i = waitCount - 1; i >= 0 && found < 0 && uber; --i) {
        if (waits[i].slot == slot && message->subject &&
            ScriptHandles::GetObject(waits[i].token) == message->subject) {
            found = i;
        }
    }
    const int32_t at = slot / 4;
    const int32_t type = found >= 0 ? static_cast<int32_t>(code->Word(waits[found].call)) : 0;
    if (found < 0 && Declined(message)) {
        return 1;
    }
    // The result and the token above it must both lie in the used stack, and only results of one
    // word can be delivered this way.
    if (found < 0 || slot < 0 || (slot & 3) || at + 1 >= top || (type && ScriptType::Size(type) != 4)) {
        Log() << "**ERR** " << "VirtualMachine::Receive ignoring reply " << message->id << EndLine;
        return 0;
    }
    // Copied because removing the wait overwrites its entry with the last one.
    const Wait wait = waits[found];
    if (type) {
        const uint32_t result = static_cast<uint32_t>(uber->args[1]);
        const uint8_t oldTag = tags[at];
        const uint32_t old = stack[at];
        // A reference result whose handle names nothing is stored as a plain 0, so that no tag
        // ever leads to releasing a bad handle. The new reference is added before the old one is
        // released, as both may be the same value.
        const bool counted = ScriptType::IsReference(type) && ScriptHandles::KindOf(result);
        if (counted) {
            ScriptHandles::AddRef(result);
        }
        stack[at] = counted || !ScriptType::IsReference(type) ? result : 0;
        tags[at] = counted ? static_cast<uint8_t>(type) : 0;
        if (oldTag) {
            ReleaseValue(old, oldTag);
        }
    }
    // Other replies only update the result; the call goes on waiting until its completion arrives.
    if (message->id != MessageIds::kOperationComplete) {
        return 1;
    }
    waits[found] = waits[--waitCount];
    // The script resumes only if the call is the topmost thing on the stack. With slot 20, at is 5
    // and top must be 7; top then becomes 6 to keep a result, or 5 when the call has none.
    if (top == at + 2 && stack[at + 1] == wait.token && suspended) {
        top = type ? at + 1 : at;
        ip = wait.call + static_cast<int32_t>(code->Word(wait.call + 4));
        suspended = false;
        Run();
    } else {
        // A handler runs above the call: its Return resumes it.
        stack[at + 1] = 0;
    }
    return 1;
}

void VirtualMachine::Decline(uint32_t token) {
    // Tokens whose objects are gone will never reply.
    for (int32_t i = declined.Count() - 1; i >= 0; --i) {
        // Walking backwards keeps the remaining indices valid after a removal.
        if (!ScriptHandles::GetObject(declined[i])) {
            declined.RemoveAt(i);
        }
    }
    declined.Append(token);
}

// A message without a subject must match nothing, or it would equal a token whose object is gone.
// A completion removes one entry, so an object declined twice stays listed until its second
// completion.
bool VirtualMachine::Declined(const Message* message) {
    for (int32_t i = 0; i < declined.Count() && message->subject; ++i) {
        if (ScriptHandles::GetObject(declined[i]) == message->subject) {
            if (message->id == MessageIds::kOperationComplete) {
                declined.RemoveAt(i);
            }
            return true;
        }
    }
    return false;
}

// Relies on the event entries being sorted by their low byte, which lets the search stop at the
// first larger one. An id of -6 is the end of event 5, because ~(-6) is 5.
int32_t VirtualMachine::ReceiveEvent(Message* message) {
    const int32_t id = message->id;
    // An end message (the complement of an id) looks for "-" entries.
    const uint32_t m = id < 0 ? EventForm::kEnd | static_cast<uint32_t>(~id) : static_cast<uint32_t>(id);
    const uint32_t low = m & 0xFF;
    for (int32_t e = 0; e < eventCount; ++e) {
        const uint32_t word = code->EventWord(e, 0);
        if ((word & 0xFF) > low) {
            break;
        }
        if ((word & 0xFF) != low || eventsDisabled.Get(e)) {
            continue;
        }
        if (word != m) {
            // An end message needs an exact match. A plain message may also start a "+" entry of
            // the same id, but only when setting the stream's timer succeeds.
            if ((m & EventForm::kEnd) || !(word & EventForm::kStart)) {
                continue;
            }
            if (!ScriptTimer::Set(this, message->subject, static_cast<int32_t>(m), kStreamPause)) {
                continue;
            }
        }
        // The handler may have ended the script, so ip is checked before the next entry is read.
        if (!RunHandler(e, message) || ip < 0) {
            return 0;
        }
        // A start or end entry uses up the message; after a plain one, further entries with the
        // same id still run.
        if (word & (EventForm::kStart | EventForm::kEnd)) {
            return 1;
        }
    }
    return 0;
}

// Builds the handler's frame: the return offset, then one word for each parameter the entry
// declares. With top 10 and two parameters, the return offset lies at 10, the parameters at 11 and
// 12, and top is 13. True means the handler was started, not that the script is still alive.
bool VirtualMachine::RunHandler(int32_t entry, Message* message) {
    if (frameCount >= kMaxHandlers) {
        Log() << "**ERR** " << "VirtualMachine::Receive dropping event " << message->id << ": " << kMaxHandlers
              << " handlers running" << EndLine;
        return false;
    }
    // One return word and at most three parameters.
    if (!Room(4)) {
        return false;
    }
    const uint32_t offset = code->EventWord(entry, 7);
    if (offset >= static_cast<uint32_t>(code->CodeSize())) {
        Terminate("Script handler offset out of range");
        return false;
    }
    // Taken before the push, so that it records the return word's index, and before suspended is
    // cleared, so that the handler's Return knows a call is still waiting.
    const HandlerFrame frame{top, slices > 0, suspended};
    // A machine whose script ended, with no handler running, has no place
    // to return to: its handler returns to a mark that ends the slice. A
    // handler that interrupts another returns into it.
    Push(ended && frameCount == 0 ? kEndedReturn : static_cast<uint32_t>(ip), 0);
    const UberMessage* uber = dynamic_cast<const UberMessage*>(message);
    for (int32_t p = 0; p < 3; ++p) {
        const int32_t type = static_cast<int32_t>(code->EventWord(entry, 2 + p));
        // A type of 0 declares no parameter and takes no stack word. The first parameter is the
        // message's subject, the other two are args[0] and args[1], or zero when the message
        // carries none.
        if (!type) {
            continue;
        }
        uint32_t word = 0;
        if (p == 0) {
            word = ScriptHandles::OfObject(message->subject);
        } else if (uber) {
            word = static_cast<uint32_t>(uber->args[p - 1]);
        }
        uint8_t tag = 0;
        if (ScriptType::IsReference(type)) {
            // The stack owns a reference of its own to each live handle. The tag follows what the
            // handle really is, not the declared type.
            if (ScriptHandles::KindOf(word)) {
                ScriptHandles::AddRef(word);
                tag = TagOf(word);
            } else {
                word = 0;
            }
        }
        Push(word, tag);
    }
    frames[frameCount++] = frame;
    // The handler must be able to run although the call below it still waits; its frame remembers
    // that.
    suspended = false;
    ip = static_cast<int32_t>(offset);
    Run();
    return true;
}

// Reads pairs of a mode and an id, 8 bytes each, up to a mode of 0, and leaves ip behind that zero
// word. Mode 1 disables, any other mode enables.
void VirtualMachine::SetEvents(uint32_t at) {
    for (;;) {
        if (at + 8 > static_cast<uint32_t>(code->CodeSize())) {
            Terminate("Script event switch list runs past the code");
            return;
        }
        const uint32_t mode = code->Word(static_cast<int32_t>(at));
        if (!mode) {
            ip = static_cast<int32_t>(at) + 4;
            return;
        }
        const uint32_t id = code->Word(static_cast<int32_t>(at) + 4);
        const bool disable = mode == 1;
        for (int32_t e = 0; e < eventCount; ++e) {
            const uint32_t word = code->EventWord(e, 0);
            // Id 255 switches every entry.
            if (id == 255) {
                eventsDisabled.Put(e, disable);
                continue;
            }
            if ((word & 0xFF) > (id & 0xFF)) {
                break;
            }
            // A bare id such as 5 switches the plain, start and end entries of event 5; an id with
            // form bits switches only the identical entry.
            if (word == id || (word & 0xFF) == id) {
                eventsDisabled.Put(e, disable);
            }
        }
        at += 8;
    }
}

namespace {

// Slots of these types hold handles, so storing to them has to add and release references.
bool IsCounted(int32_t propertyType) {
    return propertyType == PropertyType::kString || propertyType == PropertyType::kObject;
}

}  // namespace

void VirtualMachine::SetProperty(const Property& handle, const void* value) {
    // An element's info points to its array through owner, while location -1 on the array itself
    // stands for its count.
    if (handle.info && handle.info->owner && IsDeclaredArray(handle.info->owner)) {
        SetArrayProperty(handle.info->owner, handle.ElementIndex(), value);
    } else if (IsDeclaredArray(handle.info) && handle.location == -1) {
        SetArrayProperty(handle.info, -1, value);
    }
    if (handle.info && IsCounted(handle.info->type) && (handle.info->flags & PropertyFlag::kSetter) && value &&
        declared.Find(handle.info) >= 0) {
        const int32_t at = DeclaredSlot(handle.info);
        // When the stack no longer reaches the property nothing is stored, but the Set event below
        // is still raised.
        if (at >= 0) {
            uint32_t word = 0;
            uint8_t tag = 0;
            if (handle.info->type == PropertyType::kString) {
                word = ScriptValues::HoldString(*static_cast<const String*>(value));
                tag = word ? ScriptType::kString : 0;
            } else {
                Object* object = *static_cast<Object* const*>(value);
                if (object) {
                    object->AddRef();
                }
                word = ScriptHandles::OfObject(object);
                tag = word ? ScriptType::kObject : 0;
            }
            // The new value is held and in place before the old one is released: they may be the
            // same object, and a release can destroy one.
            const uint32_t old = stack[at];
            const uint8_t oldTag = tags[at];
            stack[at] = word;
            tags[at] = tag;
            if (oldTag) {
                ReleaseValue(old, oldTag);
            }
        }
    }
    Message set(kSetEvent, this, this);
    Receive(&set);
}

// Strings are copied into the String whose address word holds; objects are returned as plain
// pointers without an added reference. A declared property whose slot is gone reads as a zero
// handle.
intptr_t VirtualMachine::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.info && handle.info->owner && IsDeclaredArray(handle.info->owner)) {
        return GetArrayProperty(handle.info->owner, handle.ElementIndex(), word);
    }
    if (IsDeclaredArray(handle.info)) {
        // A declared array as a whole can be read here only as its count.
        return handle.location == -1 ? GetArrayProperty(handle.info, -1, word) : 0;
    }
    if (handle.info && IsCounted(handle.info->type) && declared.Find(handle.info) >= 0) {
        const int32_t at = DeclaredSlot(handle.info);
        const uint32_t held = at >= 0 ? stack[at] : 0;
        if (handle.info->type == PropertyType::kString) {
            *reinterpret_cast<String*>(*word) = ScriptValues::StringOf(ScriptHandles::GetBuffer(held));
            return *word;
        }
        return reinterpret_cast<intptr_t>(ScriptHandles::GetObject(held));
    }
    return Component::GetProperty(handle, word);
}
