// The array properties a script declares. The slot on the stack holds the
// handle of the machine's own buffer (handles for Object[] and String[]),
// which the engine's array fields cannot read, so the machine serves them:
// whole, by count and element by element, from scripts and from outside.
#include <cstring>

#include "core/Console.h"
#include "object/Property.h"
#include "script/ScriptTypes.h"
#include "script/ScriptValues.h"
#include "script/VirtualMachine.h"

namespace {

// The machine's array type for a declared array property's buffer.
int32_t ArrayTypeOf(int32_t propertyType) {
    switch (propertyType) {
    case PropertyType::kObjectList:
        return ScriptType::kObjectArray;
    case PropertyType::kArray | PropertyType::kString:
        return ScriptType::kStringArray;
    case PropertyType::kArray | PropertyType::kQuaternion:
        return ScriptType::kOrientationArray;
    default:
        return ScriptType::kPositionArray;
    }
}

bool IsCountedArray(int32_t arrayType) {
    return arrayType == ScriptType::kObjectArray || arrayType == ScriptType::kStringArray;
}

// Whether a value of the tag may become the buffer of a declared array of
// the property type: handles only where handles are expected, so no plain
// bits are ever released as references, and elements of the size the
// property reads them at.
bool Accepts(int32_t propertyType, uint8_t tag) {
    const int32_t wanted = ArrayTypeOf(propertyType);
    if (IsCountedArray(wanted)) {
        return tag == wanted;
    }
    return ScriptType::IsArray(tag) && !IsCountedArray(tag) &&
           ScriptType::ElementSize(tag) == ScriptType::ElementSize(wanted);
}

uint32_t WordAt(const ByteBuffer* buffer, int32_t offset) {
    uint32_t word = 0;
    std::memcpy(&word, buffer->Data() + offset, sizeof(word));
    return word;
}

}  // namespace

bool VirtualMachine::IsDeclaredArray(const PropertyInfo* info) const {
    return info && info->IsArray() && declared.Find(const_cast<PropertyInfo*>(info)) >= 0;
}

int32_t VirtualMachine::DeclaredSlot(const PropertyInfo* info) const {
    // Once the stack was cut below a global, a handler's values may lie
    // there: they are no property's.
    const int32_t at = StackIndexOf(info->offset);
    const int32_t limit = frameCount > 0 ? frames[0].at : top;
    return at >= 0 && at < top && at < limit ? at : -1;
}

ByteBuffer* VirtualMachine::DeclaredBuffer(const PropertyInfo* array) const {
    const int32_t at = DeclaredSlot(array);
    return at >= 0 ? ScriptHandles::GetBuffer(stack[at]) : nullptr;
}

uint32_t VirtualMachine::DeclaredArray(const PropertyInfo* info, uint8_t& tag) const {
    tag = 0;
    const int32_t at = IsDeclaredArray(info) ? DeclaredSlot(info) : -1;
    if (at < 0 || !ScriptHandles::GetBuffer(stack[at])) {
        return 0;
    }
    tag = static_cast<uint8_t>(ArrayTypeOf(info->type));
    if (!IsCountedArray(tag) && ScriptType::IsArray(tags[at])) {
        tag = tags[at];
    }
    return stack[at];
}

bool VirtualMachine::StoreDeclaredArray(const PropertyInfo* info, uint32_t word, uint8_t tag) {
    const int32_t at = IsDeclaredArray(info) ? DeclaredSlot(info) : -1;
    if (at < 0 || (ScriptHandles::GetBuffer(word) && !Accepts(info->type, tag))) {
        return false;
    }
    const uint32_t old = stack[at];
    const uint8_t oldTag = tags[at];
    stack[at] = ScriptHandles::GetBuffer(word) ? word : 0;
    tags[at] = stack[at] ? tag : 0;
    ReleaseValue(old, oldTag ? oldTag : ArrayTypeOf(info->type));
    return true;
}

ByteBuffer* VirtualMachine::ResizeDeclared(const PropertyInfo* array, int32_t count) {
    const int32_t at = DeclaredSlot(array);
    if (at < 0 || count < 0 || count > kMaxElements) {
        return nullptr;
    }
    const int32_t arrayType = ArrayTypeOf(array->type);
    const int32_t size = ScriptType::ElementSize(arrayType);
    ByteBuffer* buffer = ScriptHandles::GetBuffer(stack[at]);
    const int32_t length = buffer ? buffer->Length() : 0;
    const int32_t needed = count * size;
    if (needed < length) {
        if (IsCountedArray(arrayType)) {
            for (int32_t offset = needed; offset < length; offset += 4) {
                ScriptHandles::Release(WordAt(buffer, offset));
            }
        }
        buffer->SetLength(needed);
    } else if (needed > length) {
        if (!buffer || buffer->Capacity() < needed) {
            // As StoreElem4 grows: the grown array is the slot's own, other
            // holders keep the old buffer (and their references to it).
            ByteBuffer* grown = ScriptValues::GrownArray(length, needed);
            grown->AddRef();
            if (buffer) {
                std::memcpy(grown->Data(), buffer->Data(), static_cast<size_t>(length));
                if (IsCountedArray(arrayType)) {
                    for (int32_t offset = 0; offset < length; offset += 4) {
                        ScriptHandles::AddRef(WordAt(buffer, offset));
                    }
                }
                ReleaseValue(stack[at], tags[at] ? tags[at] : arrayType);
            }
            stack[at] = ScriptHandles::OfBuffer(grown);
            if (!ScriptType::IsArray(tags[at])) {
                tags[at] = static_cast<uint8_t>(arrayType);
            }
            buffer = grown;
        } else {
            std::memset(buffer->Data() + length, 0, static_cast<size_t>(needed - length));
        }
        buffer->SetLength(needed);
    }
    return buffer;
}

intptr_t VirtualMachine::GetArrayProperty(const PropertyInfo* array, int32_t index, intptr_t* word) const {
    const ByteBuffer* buffer = DeclaredBuffer(array);
    const int32_t arrayType = ArrayTypeOf(array->type);
    const int32_t size = ScriptType::ElementSize(arrayType);
    const int32_t count = buffer ? buffer->Length() / size : 0;
    if (index < 0) {
        return count;
    }
    if (index >= count) {
        return 0;
    }
    const int32_t offset = index * size;
    switch (arrayType) {
    case ScriptType::kObjectArray:
        return reinterpret_cast<intptr_t>(ScriptHandles::GetObject(WordAt(buffer, offset)));
    case ScriptType::kStringArray:
        *reinterpret_cast<String*>(*word) = ScriptValues::StringOf(ScriptHandles::GetBuffer(WordAt(buffer, offset)));
        return *word;
    default:
        std::memcpy(reinterpret_cast<void*>(*word), buffer->Data() + offset, static_cast<size_t>(size));
        return *word;
    }
}

void VirtualMachine::SetArrayProperty(const PropertyInfo* array, int32_t index, const void* value) {
    if (!value) {
        return;
    }
    if (index < 0) {
        const int32_t count = *static_cast<const int32_t*>(value);
        if (!ResizeDeclared(array, count) && count > 0) {
            Log() << "**ERR** " << "VirtualMachine::SetProperty count " << count << " out of range for "
                  << array->name << EndLine;
        }
        return;
    }
    const int32_t arrayType = ArrayTypeOf(array->type);
    const int32_t size = ScriptType::ElementSize(arrayType);
    const ByteBuffer* held = DeclaredBuffer(array);
    const int32_t count = held ? held->Length() / size : 0;
    // An element past the end grows the array, as stored arrays grow.
    ByteBuffer* buffer = index < count ? const_cast<ByteBuffer*>(held) : ResizeDeclared(array, index + 1);
    if (!buffer) {
        Log() << "**ERR** " << "VirtualMachine::SetProperty element " << index << " out of range for "
              << array->name << EndLine;
        return;
    }
    const int32_t offset = index * size;
    if (arrayType == ScriptType::kObjectArray || arrayType == ScriptType::kStringArray) {
        uint32_t word = 0;
        if (arrayType == ScriptType::kStringArray) {
            word = ScriptValues::HoldString(*static_cast<const String*>(value));
        } else if (Object* object = *static_cast<Object* const*>(value)) {
            object->AddRef();
            word = ScriptHandles::OfObject(object);
        }
        const uint32_t old = WordAt(buffer, offset);
        std::memcpy(buffer->Data() + offset, &word, sizeof(word));
        ScriptHandles::Release(old);
        return;
    }
    std::memcpy(buffer->Data() + offset, value, static_cast<size_t>(size));
}
