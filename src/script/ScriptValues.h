#pragma once

#include <cstdint>

#include "core/ByteBuffer.h"
#include "core/String.h"

// Moving Strings and arrays between the engine's handles and script words.
namespace ScriptValues {

// A String holding the buffer with a reference of its own.
inline String StringOf(ByteBuffer* buffer) {
    String text;
    if (buffer) {
        buffer->AddRef();
        *reinterpret_cast<ByteBuffer**>(&text) = buffer;
    }
    return text;
}

// The handle of a String's buffer with a reference added for the word that
// will hold it.
uint32_t HoldString(const String& text);
// A String taken from a word that owned a reference (the word gives it up).
String TakeString(uint32_t word);

// A new buffer (no reference taken) for an array of length bytes that
// grows to needed: room for at least twice the length, so that an array
// filled in order is copied a bounded number of times per element. The
// caller copies the old bytes; those from the length up to needed read 0.
ByteBuffer* GrownArray(int32_t length, int32_t needed);

// The texts of the machine's arrays: "{ " then every element's text and ", ",
// then "}"; Empty for a null array.
String ArrayText(ByteBuffer* buffer, int32_t arrayType);

// A new machine buffer of handles from an engine Object[] or String[]
// property's buffer (a reference for every element), and back. Null for an
// empty one.
ByteBuffer* HandlesFromObjects(const ByteBuffer* objects);
ByteBuffer* HandlesFromStrings(const ByteBuffer* strings);
ByteBuffer* ObjectsFromHandles(const ByteBuffer* handles);
ByteBuffer* StringsFromHandles(const ByteBuffer* handles);

// Drops an engine array's buffer (the address of its one pointer) and holds
// the given one there instead; elements of a last reference are released
// first when they are counted.
void ReplaceArrayBuffer(void* arrayAddress, ByteBuffer* buffer, bool countedElements);

}  // namespace ScriptValues
