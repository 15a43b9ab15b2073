// Writing binary object files: blocks with their lengths patched in once
// they are complete, strings interned into the table that Close appends,
// and the typed values, each left out when it holds nothing.
#include <cstring>
#include <ostream>

#include "core/FloatBits.h"
#include "core/BitField.h"
#include "persist/BinaryObjectStream.h"

namespace {

// Little-endian bytes gathered before one write to the output.
class Bytes {
public:
    // U16, U32 and Real do not test for room, so a caller either writes a short head or asks Full
    // first. 512 divides by 2, 4 and 8, so the list writers fill the buffer exactly before it goes
    // out.
    static constexpr int32_t kRoom = 512;

    void U16(uint16_t value) {
        data[count++] = static_cast<uint8_t>(value);
        data[count++] = static_cast<uint8_t>(value >> 8);
    }
    void U32(uint32_t value) {
        for (int32_t i = 0; i < 4; ++i) {
            data[count++] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
    // memcpy reads the bits without breaking the aliasing rules; 1.0f is 0x3F800000 and goes out
    // as bytes 00 00 80 3F.
    void Real(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        U32(bits);
    }
    // True when n more bytes no longer fit.
    bool Full(int32_t n) const { return count + n > kRoom; }

    // Left unset at first: just the first count bytes hold something to write.
    uint8_t data[kRoom];
    int32_t count = 0;
};

}  // namespace

// Blocks and strings.

void BinaryObjectStream::WriteRaw(const void* bytes, int32_t count) {
    // With no output, or after an earlier failure, the bytes are dropped and the caller is not
    // told.
    if (output && output->good() && count > 0) {
        output->write(static_cast<const char*>(bytes), count);
    }
}

// The length field first holds headSize, and EndBlock replaces it with the full length. headSize
// counts the tag and the length field too: 2 + 4 + 4 = 10 with one word, 14 with both. Blocks
// nest, so each BeginBlock needs its own EndBlock, innermost first.
void BinaryObjectStream::BeginBlock(uint16_t tag, int32_t headSize, uint32_t first, uint32_t second) {
    if (blockStarts.Count() >= kMaxBlockDepth) {
        RefuseDepth("BinaryObjectStream::WriteObject");
    }
    // Taken before the head goes out, so that the length counted from here includes the head.
    blockStarts.Append(Tell());
    Bytes head;
    head.U16(tag);
    head.U32(static_cast<uint32_t>(headSize));
    head.U32(first);
    if (headSize > 10) {
        head.U32(second);
    }
    WriteRaw(head.data, head.count);
}

void BinaryObjectStream::EndBlock() {
    const int32_t n = blockStarts.Count();
    if (n == 0) {
        return;
    }
    const int64_t start = blockStarts[n - 1];
    blockStarts.Resize((n - 1) * static_cast<int32_t>(sizeof(int64_t)));
    const int64_t current = Tell();
    if (!output || start < 0 || current < 0) {
        return;
    }
    Bytes length;
    // For a block begun at 100 and ended at 130, the length 30 goes over bytes 102 to 105, just
    // past the tag.
    length.U32(static_cast<uint32_t>(current - start));
    // A failed move leaves the output failed, and later writes are lost.
    output->seekp(start + 2);
    WriteRaw(length.data, length.count);
    // Without the return to the old end, the next block would overwrite this one's content.
    output->seekp(current);
}

namespace {

// FNV-1a over the characters; 0 is kept for the empty slot.
uint32_t TextHash(const String& text) {
    uint32_t hash = 2166136261u;
    const char* chars = text.Text();
    for (int32_t i = 0; i < text.Length(); ++i) {
        // The unsigned cast keeps characters above 127 from sign-extending over the upper bits of
        // the hash; the product wraps modulo 2^32.
        hash = (hash ^ static_cast<uint8_t>(chars[i])) * 16777619u;
    }
    return hash ? hash : 1;
}

}  // namespace

// Answers the slot that holds the text, or else the empty slot where it belongs, so one probe
// serves both lookup and insertion. The mask needs a table size that is a power of two and not 0,
// and a search for a new text ends only because some slot is empty; IndexString keeps both true.
BinaryObjectStream::StringSlot& BinaryObjectStream::FindSlot(const String& text, uint32_t hash) {
    const size_t mask = stringIndex.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        StringSlot& slot = stringIndex[i];
        if (slot.index == 0 ||
            (slot.hash == hash && strings[static_cast<int32_t>(slot.index - 1)].Equals(text))) {
            return slot;
        }
    }
}

// index counts from 1, as 0 marks an empty slot, and its text must already be in strings.
void BinaryObjectStream::IndexString(uint32_t index) {
    // At most half full, so that every probe ends soon.
    if (static_cast<size_t>(index) * 2 > stringIndex.size()) {
        std::vector<StringSlot> old;
        old.swap(stringIndex);
        // Index 1 finds no table and makes 256 slots; index 129 is the first to pass half of them
        // and makes 512.
        stringIndex.assign(old.empty() ? 256 : old.size() * 2, StringSlot{0, 0});
        for (const StringSlot& slot : old) {
            if (slot.index != 0) {
                // A slot's place depends on the mask, so each one is placed afresh; the stored
                // hash saves hashing its text again.
                FindSlot(strings[static_cast<int32_t>(slot.index - 1)], slot.hash) = slot;
            }
        }
    }
    const String& text = strings[static_cast<int32_t>(index - 1)];
    const uint32_t hash = TextHash(text);
    // Looked up after the table has grown, since growth would leave an earlier reference dangling.
    StringSlot& slot = FindSlot(text, hash);
    // Of equal texts in a table read from a file, the first keeps its index.
    if (slot.index == 0) {
        slot = StringSlot{hash, index};
    }
}

// Gives equal texts one index, counted from 1: in a new table the texts a, b, a get 1, 2, 1. The
// empty text is 0 and adds nothing to the table.
uint32_t BinaryObjectStream::Intern(const String& text) {
    if (text.IsEmpty()) {
        return 0;
    }
    // Strings read from a file join the index the first time one is looked
    // up.
    const int32_t n = strings.Count();
    for (; stringsIndexed < n; ++stringsIndexed) {
        IndexString(static_cast<uint32_t>(stringsIndexed + 1));
    }
    // Until a first string is indexed there are no slots, and FindSlot cannot run.
    if (!stringIndex.empty()) {
        const StringSlot& slot = FindSlot(text, TextHash(text));
        if (slot.index != 0) {
            return slot.index;
        }
    }
    strings.Append(text);
    IndexString(static_cast<uint32_t>(n + 1));
    // The new string has just been indexed, so the loop above must not take it again.
    stringsIndexed = n + 1;
    return static_cast<uint32_t>(n + 1);
}

// Serves heads whose length is known at once, so nothing goes on blockStarts and no EndBlock
// follows. The word is left out when length is no more than kHeadSize.
void BinaryObjectStream::WriteHead(uint16_t tag, int32_t length, uint32_t word) {
    Bytes head;
    head.U16(tag);
    head.U32(static_cast<uint32_t>(length));
    if (length > kHeadSize) {
        head.U32(word);
    }
    WriteRaw(head.data, head.count);
}

void BinaryObjectStream::WriteBackReference(int32_t id) {
    // 10 bytes are the tag's 2, the length's 4 and the id's 4.
    WriteHead(kBackReference, 10, static_cast<uint32_t>(id));
}

// Texts go out in index order, the first being index 1, each ended by a 0 byte. With no strings
// there is no block at all.
void BinaryObjectStream::WriteStringTable() {
    const int32_t n = strings.Count();
    if (n == 0) {
        return;
    }
    BeginBlock(kStringTable, 10, static_cast<uint32_t>(n), 0);
    const char zero = 0;
    for (const String& text : strings) {
        WriteRaw(text.Text(), text.Length());
        WriteRaw(&zero, 1);
    }
    EndBlock();
}

// The table has to come after the last Intern, since an index given later would have no text in
// the file, and before the base class closes the stream.
void BinaryObjectStream::Close() {
    WriteStringTable();
    StreamTranslator::Close();
}

// Builds the whole block in one buffer, its length known beforehand: three words make 10 + 4 * 3 =
// 22 bytes. At most 125 words fit in kRoom (10 + 4 * 125 = 510); the calls here pass 1 to 7.
void BinaryObjectStream::WriteWordsBlock(uint16_t tag, const String& name, const uint32_t* words, int32_t count) {
    Bytes block;
    block.U16(tag);
    block.U32(static_cast<uint32_t>(10 + 4 * count));
    block.U32(Intern(ElementName(name)));
    for (int32_t i = 0; i < count; ++i) {
        block.U32(words[i]);
    }
    WriteRaw(block.data, block.count);
}

// The length is final here, so the caller must follow with exactly valueBytes bytes: three
// integers give 14 + 12 = 26. The unit of count is the caller's, such as bits for a bit field.
void BinaryObjectStream::WriteListHead(uint16_t tag, const String& name, int32_t count, int64_t valueBytes) {
    Bytes head;
    head.U16(tag);
    head.U32(static_cast<uint32_t>(14 + valueBytes));
    head.U32(Intern(ElementName(name)));
    head.U32(static_cast<uint32_t>(count));
    WriteRaw(head.data, head.count);
}

// Typed values.

void BinaryObjectStream::WriteInteger(const String& name, int32_t value, bool force) {
    if (value == 0 && !force) {
        return;
    }
    const uint32_t word = static_cast<uint32_t>(value);
    WriteWordsBlock(kInteger, name, &word, 1);
}

// Shares the kInteger tag, so a colour and an integer look alike in the file.
void BinaryObjectStream::WriteColour(const String& name, uint32_t packed, bool force) {
    if (packed != 0 || force) {
        WriteWordsBlock(kInteger, name, &packed, 1);
    }
}

void BinaryObjectStream::WriteReal(const String& name, float value, bool force) {
    // Negative zero equals 0.0f and is left out too, while a NaN compares unequal and is written.
    if (value == 0.0f && !force) {
        return;
    }
    const uint32_t word = BitsOfReal(value);
    WriteWordsBlock(kReal, name, &word, 1);
}

// WriteWordsBlock would intern the name only after its words are ready, and so after the value;
// that is why the block is built here. A forced empty value goes out as index 0.
void BinaryObjectStream::WriteString(const String& name, const String& value, bool force) {
    if (value.IsEmpty() && !force) {
        return;
    }
    // The element's name takes its index before the value.
    const uint32_t nameIndex = Intern(ElementName(name));
    Bytes block;
    block.U16(kString);
    block.U32(14);
    block.U32(nameIndex);
    block.U32(Intern(value));
    WriteRaw(block.data, block.count);
}

// One nonzero component is enough for the whole vector to go out: 0, 5, 0 takes 10 + 12 = 22
// bytes.
void BinaryObjectStream::WriteVector(const String& name, const Vector& value, bool force) {
    const float values[3] = {value.x, value.y, value.z};
    if (!AllZero(values, 3) || force) {
        const uint32_t words[3] = {BitsOfReal(value.x), BitsOfReal(value.y), BitsOfReal(value.z)};
        WriteWordsBlock(kVector, name, words, 3);
    }
}

void BinaryObjectStream::WriteVector2(const String& name, const Vector2& value, bool force) {
    const float values[2] = {value.x, value.y};
    if (!AllZero(values, 2) || force) {
        const uint32_t words[2] = {BitsOfReal(value.x), BitsOfReal(value.y)};
        WriteWordsBlock(kTwoReals, name, words, 2);
    }
}

void BinaryObjectStream::WriteQuaternion(const String& name, const Quaternion& value, bool force) {
    const float values[4] = {value.x, value.y, value.z, value.w};
    if (!AllZero(values, 4) || force) {
        const uint32_t words[4] = {BitsOfReal(value.x), BitsOfReal(value.y), BitsOfReal(value.z), BitsOfReal(value.w)};
        WriteWordsBlock(kFourReals, name, words, 4);
    }
}

// There is no force here: a zero position with a rotation of 0, 0, 0 and a w of 1 (the identity)
// or 0 is left out. A w of -1 is written, in 10 + 28 = 38 bytes.
void BinaryObjectStream::WriteTransform(const String& name, const Vector& position, const Quaternion& rotation) {
    const float values[6] = {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z};
    if (AllZero(values, 6) && (rotation.w == 1.0f || rotation.w == 0.0f)) {
        return;
    }
    const uint32_t words[7] = {BitsOfReal(position.x), BitsOfReal(position.y), BitsOfReal(position.z), BitsOfReal(rotation.x),
                               BitsOfReal(rotation.y), BitsOfReal(rotation.z), BitsOfReal(rotation.w)};
    WriteWordsBlock(kTransform, name, words, 7);
}

void BinaryObjectStream::WriteIntegerPair(const String& name, int32_t a, int32_t b, bool force) {
    if (a != 0 || b != 0 || force) {
        const uint32_t words[2] = {static_cast<uint32_t>(a), static_cast<uint32_t>(b)};
        WriteWordsBlock(kIntegerPair, name, words, 2);
    }
}

void BinaryObjectStream::WriteIntegerTriple(const String& name, int32_t a, int32_t b, int32_t c, bool force) {
    if (a != 0 || b != 0 || c != 0 || force) {
        const uint32_t words[3] = {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)};
        WriteWordsBlock(kIntegerTriple, name, words, 3);
    }
}

// The head counts bits, not bytes. Ten bits take 2 bytes: one whole, and a last one masked with (1
// << 2) - 1 = 3. With 16 bits, whole equals bytes and no partial byte follows.
void BinaryObjectStream::WriteBitField(const String& name, const BitField& bits) {
    const int32_t n = bits.Size();
    if (n <= 0) {
        return;
    }
    const int32_t bytes = (n + 7) / 8;
    WriteListHead(kBitSet, name, n, bytes);
    // The set keeps bit k in bit k mod 8 of byte k div 8, as the file does;
    // the last byte's bits past the set are written as 0.
    const int32_t whole = n / 8;
    WriteRaw(bits.Bytes(), whole);
    if (whole < bytes) {
        const uint8_t last = static_cast<uint8_t>(bits.Bytes()[whole] & ((1u << (n % 8)) - 1));
        WriteRaw(&last, 1);
    }
}

// Lists: the values go out through a small buffer.

void BinaryObjectStream::WriteIntegers(const String& name, const int32_t* data, int32_t count, int32_t stride) {
    if (count <= 0 || !data) {
        return;
    }
    WriteListHead(kIntegerList, name, count, 4 * static_cast<int64_t>(count));
    Bytes values;
    for (int32_t i = 0; i < count; ++i) {
        // The buffer is full at 128 integers. It is emptied before a value is added, not after, so
        // the write behind the loop still has at least one value to send.
        if (values.Full(4)) {
            WriteRaw(values.data, values.count);
            values.count = 0;
        }
        values.U32(static_cast<uint32_t>(*Strided(data, i, stride)));
    }
    WriteRaw(values.data, values.count);
}

void BinaryObjectStream::WriteHexIntegers(const String& name, const int32_t* data, int32_t count, int32_t stride) {
    // The block has no place for a number base, so these are stored like other integers.
    WriteIntegers(name, data, count, stride);
}

void BinaryObjectStream::WriteWords(const String& name, const uint16_t* data, int32_t count, int32_t stride) {
    if (count <= 0 || !data) {
        return;
    }
    WriteListHead(kWordList, name, count, 2 * static_cast<int64_t>(count));
    Bytes values;
    for (int32_t i = 0; i < count; ++i) {
        if (values.Full(2)) {
            WriteRaw(values.data, values.count);
            values.count = 0;
        }
        values.U16(*Strided(data, i, stride));
    }
    WriteRaw(values.data, values.count);
}

// The head counts reals, not records: 4 records of 3 components give 12 reals and a block of 14 +
// 48 = 62 bytes. The components of a record lie side by side, and the stride leads to the next
// record.
void BinaryObjectStream::WriteReals(const String& name, const float* data, int32_t count, int32_t stride,
                                    int32_t components) {
    if (count <= 0 || !data || components <= 0) {
        return;
    }
    const int64_t n = static_cast<int64_t>(count) * components;
    WriteListHead(kRealList, name, static_cast<int32_t>(n), 4 * n);
    Bytes values;
    for (int32_t i = 0; i < count; ++i) {
        const float* record = Strided(data, i, stride);
        for (int32_t j = 0; j < components; ++j) {
            if (values.Full(4)) {
                WriteRaw(values.data, values.count);
                values.count = 0;
            }
            values.Real(record[j]);
        }
    }
    WriteRaw(values.data, values.count);
}

void BinaryObjectStream::WriteIntegerPairs(const String& name, const int32_t* integers, const float* reals,
                                           int32_t count, int32_t integerStride, int32_t realStride) {
    if (count <= 0 || !integers || !reals) {
        return;
    }
    WriteListHead(kIntegerPairList, name, count, 8 * static_cast<int64_t>(count));
    Bytes values;
    for (int32_t i = 0; i < count; ++i) {
        // Room is asked for the pair as a whole, 4 bytes of integer and then 4 of real, so 64
        // pairs fill the buffer.
        if (values.Full(8)) {
            WriteRaw(values.data, values.count);
            values.count = 0;
        }
        values.U32(static_cast<uint32_t>(*Strided(integers, i, integerStride)));
        values.Real(*Strided(reals, i, realStride));
    }
    WriteRaw(values.data, values.count);
}

void BinaryObjectStream::WriteStrings(const String& name, const String* data, int32_t count, int32_t stride) {
    if (count <= 0 || !data) {
        return;
    }
    WriteListHead(kStringList, name, count, 4 * static_cast<int64_t>(count));
    Bytes values;
    for (int32_t i = 0; i < count; ++i) {
        if (values.Full(4)) {
            WriteRaw(values.data, values.count);
            values.count = 0;
        }
        // Intern writes nothing to the output, so new strings can join the table in the middle of
        // this list; empty ones go out as 0.
        values.U32(Intern(*Strided(data, i, stride)));
    }
    WriteRaw(values.data, values.count);
}

// Groups.

void BinaryObjectStream::BeginGroup(const String& name, GroupState& group, int32_t count) {
    group.name = ElementName(name);
    BeginBlock(kGroup, 14, Intern(group.name), static_cast<uint32_t>(count));
    group.previousPrefix = prefix;
    prefix = String();
}

// Nested groups must end in the reverse of the order they began, since EndBlock closes the
// innermost block.
void BinaryObjectStream::EndGroup(GroupState& group) {
    EndBlock();
    prefix = group.previousPrefix;
}
