/*
 * Carries Strings and arrays between the engine, which holds pointers, and the script machine,
 * which holds 32-bit handle words. A word naming a String or an object owns one reference, so the
 * functions that fill words add references and TakeString gives one up. The array converters build
 * a new buffer and leave their source unchanged, and ReplaceArrayBuffer can put such a buffer in
 * place of an engine array's old one.
 */
#include "script/ScriptValues.h"

#include <cstring>

#include "core/Quaternion.h"
#include "core/Vector.h"
#include "object/Object.h"
#include "script/ScriptHandles.h"
#include "script/ScriptTypes.h"

namespace ScriptValues {

uint32_t HoldString(const String& text) {
    ByteBuffer* buffer = text.GetBuffer();
    // A String without a buffer becomes the word 0, and no reference is counted for it.
    if (!buffer) {
        return 0;
    }
    buffer->AddRef();
    return ScriptHandles::OfBuffer(buffer);
}

String TakeString(uint32_t word) {
    ByteBuffer* buffer = ScriptHandles::GetBuffer(word);
    // StringOf adds its reference before the word's is released, so a buffer held by nothing but
    // the word survives the handover.
    String text = StringOf(buffer);
    if (buffer) {
        buffer->Release();
    }
    return text;
}

ByteBuffer* GrownArray(int32_t length, int32_t needed) {
    // The callers keep needed within kMaxElements of the widest element,
    // far below the buffers' bound; the doubling gives way near it.
    const int64_t doubled = static_cast<int64_t>(length) * 2;
    // Growing 100 bytes to 104 gives room for 200; from 0 to 4 the doubling yields 0, so needed
    // itself is taken.
    const int32_t capacity = doubled > needed && doubled < ByteBuffer::kMaxSize ? static_cast<int32_t>(doubled) : needed;
    ByteBuffer* grown = ByteBuffer::Allocate(capacity, false);
    // needed must not be below length, because the difference becomes an unsigned size.
    std::memset(grown->Data() + length, 0, static_cast<size_t>(needed - length));
    return grown;
}

namespace {

float RealAt(const uint8_t* p) {
    float x = 0.0f;
    std::memcpy(&x, p, sizeof(x));
    return x;
}

int32_t IntAt(const uint8_t* p) {
    int32_t x = 0;
    std::memcpy(&x, p, sizeof(x));
    return x;
}

void AppendVector3(String& text, const uint8_t* p) {
    text += "{ ";
    text += String::FromReal(RealAt(p), 3);
    text += ", ";
    text += String::FromReal(RealAt(p + 4), 3);
    text += ", ";
    text += String::FromReal(RealAt(p + 8), 3);
    text += "}";
}

}  // namespace

String ArrayText(ByteBuffer* buffer, int32_t arrayType) {
    if (!buffer) {
        return String();
    }
    const int32_t size = ScriptType::ElementSize(arrayType);
    const int32_t n = buffer->Length() / size;
    const uint8_t* data = buffer->Data();
    // A separator follows the last element too: an Integer[] of 1 and 2 gives "{ 1, 2, }".
    String text = String::Copy("{ ");
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = data + i * size;
        switch (arrayType) {
        case ScriptType::kRealArray:
            text += String::FromReal(RealAt(p), 3);
            break;
        case ScriptType::kStringArray:
            text += StringOf(ScriptHandles::GetBuffer(static_cast<uint32_t>(IntAt(p))));
            break;
        case ScriptType::kObjectArray:
            AppendObjectName(text, ScriptHandles::GetObject(static_cast<uint32_t>(IntAt(p))));
            break;
        case ScriptType::kPositionArray:
        case ScriptType::kVelocityArray:
            AppendVector3(text, p);
            break;
        case ScriptType::kOrientationArray:
        case ScriptType::kRotationArray: {
            Quaternion q;
            std::memcpy(&q, p, sizeof(q));
            text += String::FromQuaternion(q);
            break;
        }
        default:
            text += String::FromInteger(IntAt(p), 10);
            break;
        }
        text += ", ";
    }
    text += "}";
    return text;
}

ByteBuffer* HandlesFromObjects(const ByteBuffer* objects) {
    // With 8-byte pointers, 24 bytes of engine elements are 3 objects and become 12 bytes of
    // handles.
    const int32_t n = objects ? objects->Length() / static_cast<int32_t>(sizeof(Object*)) : 0;
    if (n == 0) {
        return nullptr;
    }
    ByteBuffer* result = ByteBuffer::Allocate(n * 4, true);
    result->SetLength(n * 4);
    for (int32_t i = 0; i < n; ++i) {
        Object* object = nullptr;
        std::memcpy(&object, objects->Data() + i * sizeof(Object*), sizeof(object));
        // A null element adds no reference but keeps its place, so indexes match on both sides.
        if (object) {
            object->AddRef();
        }
        const uint32_t h = ScriptHandles::OfObject(object);
        std::memcpy(result->Data() + i * 4, &h, 4);
    }
    return result;
}

ByteBuffer* HandlesFromStrings(const ByteBuffer* strings) {
    const int32_t n = strings ? strings->Length() / static_cast<int32_t>(sizeof(String)) : 0;
    if (n == 0) {
        return nullptr;
    }
    ByteBuffer* result = ByteBuffer::Allocate(n * 4, true);
    result->SetLength(n * 4);
    for (int32_t i = 0; i < n; ++i) {
        const String& text = reinterpret_cast<const String*>(strings->Data())[i];
        const uint32_t h = HoldString(text);
        std::memcpy(result->Data() + i * 4, &h, 4);
    }
    return result;
}

ByteBuffer* ObjectsFromHandles(const ByteBuffer* handles) {
    const int32_t n = handles ? handles->Length() / 4 : 0;
    if (n == 0) {
        return nullptr;
    }
    const int32_t bytes = n * static_cast<int32_t>(sizeof(Object*));
    ByteBuffer* result = ByteBuffer::Allocate(bytes, true);
    result->SetLength(bytes);
    for (int32_t i = 0; i < n; ++i) {
        // A handle that yields no object is stored as a null pointer, which keeps the later
        // elements at their indexes.
        Object* object = ScriptHandles::GetObject(static_cast<uint32_t>(IntAt(handles->Data() + i * 4)));
        if (object) {
            object->AddRef();
        }
        std::memcpy(result->Data() + i * sizeof(Object*), &object, sizeof(object));
    }
    return result;
}

ByteBuffer* StringsFromHandles(const ByteBuffer* handles) {
    const int32_t n = handles ? handles->Length() / 4 : 0;
    if (n == 0) {
        return nullptr;
    }
    const int32_t bytes = n * static_cast<int32_t>(sizeof(String));
    ByteBuffer* result = ByteBuffer::Allocate(bytes, true);
    result->SetLength(bytes);
    for (int32_t i = 0; i < n; ++i) {
        ByteBuffer* text = ScriptHandles::GetBuffer(static_cast<uint32_t>(IntAt(handles->Data() + i * 4)));
        if (text) {
            text->AddRef();
        }
        // The raw pointer stands for a String, which is one buffer pointer, as StringOf relies on
        // too. The reference added above belongs to this element.
        std::memcpy(result->Data() + i * sizeof(ByteBuffer*), &text, sizeof(text));
    }
    return result;
}

void ReplaceArrayBuffer(void* arrayAddress, ByteBuffer* buffer, bool countedElements) {
    ByteBuffer** slot = static_cast<ByteBuffer**>(arrayAddress);
    ByteBuffer* old = *slot;
    // The new buffer is counted before the old one is released, so passing the buffer already in
    // the slot is harmless: its count goes from 1 to 2 and back to 1.
    if (buffer) {
        buffer->AddRef();
    }
    *slot = buffer;
    if (old) {
        // Other holders still need the elements, so their references go only with the last holder.
        // The length then drops to 0, so the buffer no longer lists elements it has given up.
        if (countedElements && old->GetRefCount() == 1) {
            ByteBuffer::ReleaseReferences(old);
            old->SetLength(0);
        }
        old->Release();
    }
}

}  // namespace ScriptValues
