#pragma once

#include <cstdint>
#include <string>

// What the characters of object file text are to its reader, shared by the
// scanner and the reads of numbers.
namespace XMLCharacters {

// What each character is to the scanner: white space, a character the
// scanner stops at ("<", "/", "=", ">" and the 0 byte that ends the text),
// or part of a name or value.
enum Kind : uint8_t { kPlain = 0, kWhite = 1, kStructural = 2 };

struct Kinds {
    uint8_t kinds[256] = {};
    constexpr Kinds() {
        kinds[static_cast<uint8_t>(' ')] = kWhite;
        kinds[static_cast<uint8_t>('\t')] = kWhite;
        kinds[static_cast<uint8_t>('\r')] = kWhite;
        kinds[static_cast<uint8_t>('\n')] = kWhite;
        kinds[0] = kStructural;
        kinds[static_cast<uint8_t>('<')] = kStructural;
        kinds[static_cast<uint8_t>('/')] = kStructural;
        kinds[static_cast<uint8_t>('=')] = kStructural;
        kinds[static_cast<uint8_t>('>')] = kStructural;
    }
    uint8_t operator[](char c) const { return kinds[static_cast<uint8_t>(c)]; }
};

constexpr Kinds kKinds;

inline bool IsWhite(char c) {
    return kKinds[c] == kWhite;
}

// Past the white space at the character. The scanning loops run on a local
// cursor: the stream's own would be written back at every character, since
// a character read may be a byte of the stream itself.
template <class C>
C* PastWhite(C* at) {
    while (IsWhite(*at)) {
        ++at;
    }
    return at;
}

// The characters an element name may begin with: a letter, "_", or a byte
// of a character outside ASCII. Class and property names begin with a
// letter; a digit or a sign begins none.
struct NameStarts {
    bool starts[256] = {};
    constexpr NameStarts() {
        for (int c = 'A'; c <= 'Z'; ++c) {
            starts[c] = true;
            starts[c + 'a' - 'A'] = true;
        }
        starts[static_cast<uint8_t>('_')] = true;
        for (int c = 0x80; c < 256; ++c) {
            starts[c] = true;
        }
    }
};

constexpr NameStarts kNameStarts;

inline bool StartsName(char c) {
    return kNameStarts.starts[static_cast<uint8_t>(c)];
}

// Text a line of the log quotes is named by its first characters at most.
constexpr int32_t kTextShown = 32;

// Text as a line of the log quotes it: on one line, white space as spaces,
// none at the end, and only its first characters.
inline std::string Shown(const char* start, int32_t length) {
    while (length > 0 && IsWhite(start[length - 1])) {
        --length;
    }
    std::string shown(start, static_cast<size_t>(length < kTextShown ? length : kTextShown));
    for (char& c : shown) {
        c = IsWhite(c) ? ' ' : c;
    }
    if (length > kTextShown) {
        shown += "...";
    }
    return shown;
}

}  // namespace XMLCharacters
