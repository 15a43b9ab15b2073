#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "object/Object.h"
#include "persist/BinaryObjectStream.h"

// The bytes a binary stream in the mode writes for the objects, closed (the
// string table included).
std::string JugBytes(std::initializer_list<Object*> roots, uint32_t extraMode = 0);
// A stream reading the bytes from a buffer of their own; whether the stream
// took them goes to opened when given.
Ref<BinaryObjectStream> JugReader(const std::string& bytes, uint32_t mode = ObjectStream::kRead,
                                  bool* opened = nullptr);
// The bytes as "01 00 1C ..." for messages.
std::string Hex(const std::string& bytes);

// The u32 at the offset.
uint32_t JugWord(const std::string& bytes, size_t at);
// The blocks from one offset to another (a file's top level, or the
// contents of a container), as "tag:length" texts such as "0x1007:24".
struct JugBlock {
    size_t at;
    uint16_t tag;
    uint32_t length;
};
std::vector<JugBlock> JugBlocks(const std::string& bytes, size_t at, size_t end);
// The blocks inside the container that begins at the offset.
std::vector<JugBlock> Inside(const std::string& bytes, size_t at, size_t head = 14);
std::string JugShape(const std::vector<JugBlock>& blocks);

// Builds files by hand, block by block: heads are written with the words
// given and their lengths patched when the block ends; strings are interned
// as the writer does and the table appended by Finish.
class JugBuilder {
public:
    // The string's index (1 for the first string used, 0 for "").
    uint32_t S(const char* text);
    static uint32_t R(float value);
    // Opens a container: its tag, then the words of its head.
    JugBuilder& Begin(uint16_t tag, std::initializer_list<uint32_t> words);
    JugBuilder& End();
    // A whole block of the tag and the words.
    JugBuilder& Leaf(uint16_t tag, std::initializer_list<uint32_t> words);
    JugBuilder& Raw(const std::string& bytes);
    // The bytes so far, then the string table when a string was used.
    std::string Finish() const;
    const std::string& Bytes() const { return bytes; }

private:
    void Put16(uint16_t value);
    void Put32(uint32_t value);

    std::string bytes;
    std::vector<size_t> open;
    std::vector<std::string> strings;
};
