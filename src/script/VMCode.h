#pragma once

#include <cstdint>
#include <cstring>

#include "core/Array.h"
#include "core/String.h"
#include "core/RefCounter.h"

// Bits of an event entry's id word.
namespace EventForm {
constexpr uint32_t kStart = 0x8000;  // "+": once when a stream of the messages starts
constexpr uint32_t kEnd = 0x4000;    // "-": when the stream ends
constexpr uint32_t kTerminator = 255;
}  // namespace EventForm

// A compiled script: one counted piece holding a 16-bit header size H, H / 32
// - 1 event entries of eight words (id, 1, five parameter types, handler
// offset), a terminator entry whose first word is 255, then the code words.
// The code never leaves memory. Its String literals are made when the code is
// laid out and held by it: each literal block's first word holds its
// String's handle.
class VMCode : public RefCounter {
public:
    static constexpr int32_t kEntryWords = 8;
    static constexpr int32_t kEntryBytes = 32;
    static constexpr int32_t kMaxCode = 32678;
    // Bytes of a literal block before its characters.
    static constexpr int32_t kLiteralHeader = 16;
    // Zero bytes after the code.
    static constexpr int32_t kPadding = 32;
    // Words a property lookup keeps after its count: what it found last
    // (the machine's to read and write).
    static constexpr int32_t kLookupCacheWords = 4;

    // Lays the entries (entryCount x 8 words) and the code out in one piece,
    // with one reference for the caller. literals lists the code offsets of
    // the literal blocks (the word after each PushString). Null when a
    // literal block runs past the code.
    static VMCode* Create(const uint32_t* entries, int32_t entryCount, const uint8_t* code, int32_t codeSize,
                          const int32_t* literals, int32_t literalCount);

    void Destroy() override;

    // The whole block: the size field, the entries, the code.
    const uint8_t* Block() const { return block; }
    int32_t BlockSize() const { return 2 + HeaderSize() + codeSize; }
    int32_t HeaderSize() const {
        int16_t h = 0;
        std::memcpy(&h, block, sizeof(h));
        return h;
    }
    int32_t EventCount() const { return HeaderSize() / kEntryBytes - 1; }
    uint32_t EventWord(int32_t entry, int32_t word) const {
        return ReadWord(block + 2 + entry * kEntryBytes + word * 4);
    }
    // The code starts on a word boundary.
    const uint8_t* Code() const { return block + 2 + HeaderSize(); }
    int32_t CodeSize() const { return codeSize; }
    uint32_t Word(int32_t offset) const { return ReadWord(Code() + offset); }
    // Whether the buffer is one of the code's String literals, which no
    // one changes while the code holds them.
    bool HoldsLiteral(const ByteBuffer* buffer) const {
        for (const String& literal : literals) {
            if (buffer && literal.GetBuffer() == buffer) {
                return true;
            }
        }
        return false;
    }
    // Writes a word of the code: only a lookup's cache words are written.
    void PutWord(int32_t offset, uint32_t word) { std::memcpy(block + 2 + HeaderSize() + offset, &word, sizeof(word)); }

    static uint32_t ReadWord(const uint8_t* p) {
        uint32_t w = 0;
        std::memcpy(&w, p, sizeof(w));
        return w;
    }

private:
    VMCode() = default;
    ~VMCode() override = default;

    Array<String> literals;
    int32_t codeSize = 0;
    uint8_t* block = nullptr;
};
