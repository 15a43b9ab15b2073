/*
 * Writes object trees to byte strings, reads them back, lists the blocks inside such bytes and
 * builds files by hand, all in memory. Numbers are stored low byte first, and a block opens with a
 * 16-bit tag and a 32-bit length that counts the whole block, head included. The block walkers
 * step by that length, and the builder fills it in when a block ends.
 */
#include "JugTesting.h"

#include <cstdio>
#include <cstring>
#include <sstream>

std::string JugBytes(std::initializer_list<Object*> roots, uint32_t extraMode) {
    std::ostringstream out;
    Ref<BinaryObjectStream> stream = new BinaryObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite | extraMode);
    for (Object* root : roots) {
        stream->WriteObject(root);
    }
    stream->Close();
    stream->SetOutput(nullptr, 0);
    return out.str();
}

Ref<BinaryObjectStream> JugReader(const std::string& bytes, uint32_t mode, bool* opened) {
    // The spare byte keeps the request above zero for empty input; SetLength then states the true
    // size.
    Ref<ByteBuffer> buffer = ByteBuffer::Allocate(static_cast<int32_t>(bytes.size()) + 1, false);
    if (!bytes.empty()) {
        std::memcpy(buffer->Data(), bytes.data(), bytes.size());
    }
    buffer->SetLength(static_cast<int32_t>(bytes.size()));
    Ref<BinaryObjectStream> stream = new BinaryObjectStream();
    const bool took = stream->OpenBuffer(buffer, mode);
    if (opened) {
        *opened = took;
    }
    return stream;
}

std::string Hex(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof(digits), "%02X ", c);
        text += digits;
    }
    return text;
}

uint32_t JugWord(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    }
    return value;
}

// The end must lie within the bytes. A block whose length runs past the end is still listed, and
// then stops the walk.
std::vector<JugBlock> JugBlocks(const std::string& bytes, size_t at, size_t end) {
    std::vector<JugBlock> blocks;
    while (at + 6 <= end) {
        const uint16_t tag = static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                                   (static_cast<unsigned char>(bytes[at + 1]) << 8));
        const uint32_t length = JugWord(bytes, at + 2);
        blocks.push_back(JugBlock{at, tag, length});
        // A length under 6 is shorter than the block's own head, and a length of 0 would repeat
        // the same block for ever.
        if (length < 6) {
            break;
        }
        at += length;
    }
    return blocks;
}

std::string JugShape(const std::vector<JugBlock>& blocks) {
    std::string text;
    for (const JugBlock& block : blocks) {
        char item[24];
        std::snprintf(item, sizeof(item), "%s0x%X:%u", text.empty() ? "" : " ", block.tag, block.length);
        text += item;
    }
    return text;
}

// Strings are only appended, so an index once handed out stays right for the table Finish writes.
uint32_t JugBuilder::S(const char* text) {
    if (!*text) {
        return 0;
    }
    for (size_t i = 0; i < strings.size(); ++i) {
        if (strings[i] == text) {
            return static_cast<uint32_t>(i + 1);
        }
    }
    strings.push_back(text);
    return static_cast<uint32_t>(strings.size());
}

uint32_t JugBuilder::R(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

void JugBuilder::Put16(uint16_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
}

void JugBuilder::Put32(uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Remembers where the block starts and leaves a zero length for End to patch.
JugBuilder& JugBuilder::Begin(uint16_t tag, std::initializer_list<uint32_t> words) {
    open.push_back(bytes.size());
    Put16(tag);
    Put32(0);
    for (uint32_t word : words) {
        Put32(word);
    }
    return *this;
}

// Closes the innermost open block, so it needs a Begin before it. A tag with two words and nothing
// inside gets length 2 + 4 + 8 = 14.
JugBuilder& JugBuilder::End() {
    const size_t start = open.back();
    open.pop_back();
    const uint32_t length = static_cast<uint32_t>(bytes.size() - start);
    for (int i = 0; i < 4; ++i) {
        bytes[start + 2 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    return *this;
}

JugBuilder& JugBuilder::Leaf(uint16_t tag, std::initializer_list<uint32_t> words) {
    Begin(tag, words);
    return End();
}

JugBuilder& JugBuilder::Raw(const std::string& more) {
    bytes += more;
    return *this;
}

// The table is built in a second builder, so this one is unchanged and Finish can be called again.
std::string JugBuilder::Finish() const {
    if (strings.empty()) {
        return bytes;
    }
    JugBuilder table;
    table.Begin(BinaryObjectStream::kStringTable, {static_cast<uint32_t>(strings.size())});
    for (const std::string& text : strings) {
        table.bytes += text;
        table.bytes += '\0';
    }
    table.End();
    return bytes + table.bytes;
}

std::vector<JugBlock> Inside(const std::string& bytes, size_t at, size_t head) {
    return JugBlocks(bytes, at + head, at + JugWord(bytes, at + 2));
}
