/*
 * Manages the storage of a bit array and counts, compares and picks among its bits. count alone
 * tells whether the union holds inline bits or a buffer pointer, so old storage is released or
 * handed over before count changes. SetSize leaves the bits unspecified; the constructor follows
 * it with ClearAll, and Resize with a Put for each bit.
 */
#include "core/BitField.h"

#include <cstring>

#include "core/Console.h"
#include "core/Random.h"

namespace {

int32_t PopCount(uint32_t word) {
    return __builtin_popcount(word);
}

}  // namespace

BitField::BitField(int32_t newCount) {
    SetSize(newCount);
    ClearAll();
}

// The member initialisers have already made count 0, so the assignment finds no buffer to release.
BitField::BitField(const BitField& other) {
    *this = other;
}

BitField& BitField::operator=(const BitField& other) {
    if (this == &other) {
        return *this;
    }
    if (other.count > kInlineBits) {
        const int32_t bytes = 4 * WordCount(other.count);
        ByteBuffer* own = (count > kInlineBits && buffer->Capacity() >= bytes) ? buffer : nullptr;
        if (!own) {
            if (count > kInlineBits) {
                buffer->Release();
            }
            own = ByteBuffer::Allocate(bytes, false);
            own->AddRef();
        }
        std::memcpy(own->Data(), other.buffer->Data(), static_cast<size_t>(bytes));
        buffer = own;
    } else {
        if (count > kInlineBits) {
            buffer->Release();
        }
        bits = other.bits;
    }
    count = other.count;
    return *this;
}

BitField::~BitField() {
    if (count > kInlineBits) {
        buffer->Release();
    }
}

void BitField::SetSize(int32_t newCount) {
    if (newCount == count) {
        return;
    }
    if (newCount < 0) {
        newCount = 0;
    }
    const int32_t bytes = 4 * WordCount(newCount);
    if (newCount > kInlineBits) {
        if (count > kInlineBits) {
            if (buffer->Capacity() >= bytes) {
                count = newCount;
                return;
            }
            buffer->Release();
        }
        buffer = ByteBuffer::Allocate(bytes, false);
        buffer->AddRef();
    } else if (count > kInlineBits) {
        buffer->Release();
        bits = 0;
    }
    count = newCount;
}

void BitField::Resize(int32_t newCount, bool set) {
    if (newCount < 0) {
        newCount = 0;
    }
    const int32_t oldCount = count;
    if (newCount == oldCount) {
        return;
    }
    // Keep the old storage alive while the bits move across.
    BitField old;
    // The move leaves count at 0, so SetSize picks storage as for an empty field, and old's
    // destructor releases any buffer it took over. Growing 40 bits to 50 copies bits 0 to 39 and
    // puts 40 to 49.
    old.MoveFrom(*this);
    SetSize(newCount);
    const int32_t kept = oldCount < newCount ? oldCount : newCount;
    for (int32_t i = 0; i < kept; ++i) {
        Put(i, old.Get(i));
    }
    for (int32_t i = kept; i < newCount; ++i) {
        Put(i, set);
    }
}

void BitField::MoveFrom(BitField& other) {
    if (other.count > kInlineBits) {
        buffer = other.buffer;
    } else {
        bits = other.bits;
    }
    count = other.count;
    // With count at 0, the other's destructor won't release the buffer that now belongs to this
    // field.
    other.count = 0;
    other.bits = 0;
}

void BitField::ClearAll() {
    std::memset(Bytes(), 0, static_cast<size_t>(count > kInlineBits ? 4 * WordCount(count) : 4));
}

uint32_t BitField::Word(int32_t w) const {
    uint32_t word;
    std::memcpy(&word, Bytes() + 4 * w, 4);
    return word;
}

int32_t BitField::Count() const {
    const int32_t whole = count / 32;
    int32_t n = 0;
    for (int32_t w = 0; w < whole; ++w) {
        n += PopCount(Word(w));
    }
    // Bits past count in the last word may hold anything, so the tail is read singly: of 40 bits,
    // one word is counted whole and bits 32 to 39 one by one.
    for (int32_t i = whole * 32; i < count; ++i) {
        n += Get(i);
    }
    return n;
}

int32_t BitField::CountCommon(const BitField& other) const {
    // The range comes from this field, so other must have at least as many bits.
    const int32_t whole = count / 32;
    int32_t n = 0;
    for (int32_t w = 0; w < whole; ++w) {
        n += PopCount(Word(w) & other.Word(w));
    }
    for (int32_t i = whole * 32; i < count; ++i) {
        n += Get(i) && other.Get(i);
    }
    return n;
}

int32_t BitField::RandomSetBit(int32_t setBits) const {
    if (setBits <= 0) {
        return 0;
    }
    // k is the number of set bits to pass over. With k = 4 and 3 bits set in word 0, k drops to 1
    // and the walk from bit 32 returns the second set bit it meets.
    int32_t k = static_cast<int32_t>(RandomNext() % static_cast<uint32_t>(setBits));
    // Skip whole words first, then walk bits; never past the field's count,
    // so a caller that overstates the set bits gets 0 rather than a read
    // beyond the storage.
    const int32_t whole = count / 32;
    int32_t i = 0;
    for (int32_t w = 0; w < whole; ++w) {
        const int32_t inWord = PopCount(Word(w));
        if (inWord > k) {
            break;
        }
        k -= inWord;
        i += 32;
    }
    for (; i < count; ++i) {
        if (Get(i)) {
            if (k == 0) {
                return i;
            }
            --k;
        }
    }
    return 0;
}

void BitField::Print(Console& log) const {
    for (int32_t i = 0; i < count; ++i) {
        log.AppendChar(Get(i) ? '1' : '0');
    }
}

bool BitField::operator==(const BitField& other) const {
    if (count != other.count) {
        return false;
    }
    // Going bit by bit leaves out the unspecified bits past count, which comparing whole words
    // would include.
    for (int32_t i = 0; i < count; ++i) {
        if (Get(i) != other.Get(i)) {
            return false;
        }
    }
    return true;
}
