/*
 * Lays a compiled script out in one allocation: the object, then the header size, the event
 * entries with their terminator, the code and zero padding. Create then makes a String from each
 * literal block and writes its handle into the copied code. Destroy ends the object and frees the
 * allocation.
 */
#include "script/VMCode.h"

#include <new>

#include "core/Console.h"
#include "script/ScriptHandles.h"

VMCode* VMCode::Create(const uint32_t* entries, int32_t entryCount, const uint8_t* code, int32_t codeSize,
                       const int32_t* literalOffsets, int32_t literalCount) {
    const int32_t headerSize = kEntryBytes * (entryCount + 1);
    const size_t blockSize = 2 + static_cast<size_t>(headerSize) + static_cast<size_t>(codeSize);
    // Three spare bytes put the code on a word boundary; the zero words after
    // the code let the machine read an instruction's fixed operands after
    // checking only where the instruction starts.
    void* memory = ::operator new(sizeof(VMCode) + blockSize + 3 + kPadding);
    VMCode* result = new (memory) VMCode();
    uint8_t* data = reinterpret_cast<uint8_t*>(result + 1);
    // If data is a multiple of 4, misalign is 2, as the header size is a multiple of 32, and the
    // block moves on by 2 bytes.
    const uintptr_t misalign = (reinterpret_cast<uintptr_t>(data) + 2 + headerSize) & 3;
    result->block = data + (misalign ? 4 - misalign : 0);
    result->codeSize = codeSize;
    uint8_t* b = result->block;
    const int16_t h = static_cast<int16_t>(headerSize);
    std::memcpy(b, &h, sizeof(h));
    if (entryCount > 0) {
        std::memcpy(b + 2, entries, static_cast<size_t>(entryCount) * kEntryBytes);
    }
    uint8_t* terminator = b + 2 + headerSize - kEntryBytes;
    std::memset(terminator, 0, kEntryBytes);
    const uint32_t end = EventForm::kTerminator;
    std::memcpy(terminator, &end, sizeof(end));
    uint8_t* codeStart = b + 2 + headerSize;
    std::memcpy(codeStart, code, static_cast<size_t>(codeSize));
    std::memset(codeStart + codeSize, 0, kPadding);
    result->AddRef();
    for (int32_t i = 0; i < literalCount; ++i) {
        const int32_t at = literalOffsets[i];
        int32_t length = -1;
        if (at >= 0 && at <= codeSize - kLiteralHeader) {
            std::memcpy(&length, codeStart + at + 12, sizeof(length));
        }
        // Subtracting from codeSize avoids an overflow that adding a huge length could cause. The
        // preset -1 fails here when the header did not fit.
        if (length < 0 || length > codeSize - kLiteralHeader - at) {
            Log() << "**ERR** " << "VMCode::Create: literal at " << at << " runs past the code" << EndLine;
            result->Release();
            return nullptr;
        }
        String text = String::Copy(reinterpret_cast<const char*>(codeStart + at + kLiteralHeader), length);
        const uint32_t handle = ScriptHandles::OfBuffer(text.GetBuffer());
        std::memcpy(codeStart + at, &handle, sizeof(handle));
        // The handle word takes no reference of its own; this list holds the String while the code
        // lives.
        result->literals.Append(text);
    }
    return result;
}

void VMCode::Destroy() {
    // Create placed the object in raw memory larger than the class, so destroying and freeing are
    // separate steps.
    this->~VMCode();
    ::operator delete(static_cast<void*>(this));
}
