#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/ByteBuffer.h"

struct Colour;
struct Quaternion;
struct Vector;
struct Vector2;

// The engine's text handle: one pointer to a counted ByteBuffer, null for the
// empty text. Copies share the buffer; a literal is wrapped, not copied.
//
// A String is a value: no operation changes the text of another String its
// caller still holds. A buffer is written in place only when it belongs to the
// result alone: an inline (capacity > 0) buffer with a count of at most 1
// whose room still takes the NUL. Shared and wrapped buffers are copied first.
// Operations that join texts take their String operands by value, so a held
// operand arrives as a second reference (never written), while a temporary or
// an operand given up with std::move arrives alone and its buffer may be
// reused for the result.
//
// Every operation works from the length, never by searching for the NUL, so
// a WrapData text without a NUL behind it is safe to read. Text() of such a
// String still has no NUL: hand it only to code that takes the length.
//
// Characters are signed bytes. Comparisons "without case" treat two
// characters as equal when their codes are equal or differ by exactly 32,
// whatever the characters are (so '0' matches 'P').
class String {
public:
    static const String Empty;
    // Single precision has no digits to give beyond this.
    static constexpr int32_t kMaxDecimals = 100;

    String() = default;
    String(const String& other);
    String(String&& other) noexcept : buffer(other.buffer) { other.buffer = nullptr; }
    ~String();
    String& operator=(const String& other) { return Assign(other); }
    String& operator=(String&& other) noexcept;

    // Making.
    // Wraps a C string that must outlive every copy; null or "" give Empty.
    static String Wrap(const char* text);
    // Wraps exactly count outside characters (no NUL needed behind them).
    static String WrapData(const char* data, int32_t count);
    // Its own copy of count characters; a negative count copies up to the NUL.
    static String Copy(const char* text, int32_t count = -1);
    String& Assign(const String& other);

    // Reading.
    // The characters, null for the empty String.
    const char* Text() const {
        return buffer ? reinterpret_cast<const char*>(static_cast<const ByteBuffer*>(buffer)->Data()) : nullptr;
    }
    int32_t Length() const { return buffer ? buffer->Length() : 0; }
    bool IsEmpty() const { return Length() == 0; }
    ByteBuffer* GetBuffer() const { return buffer; }
    // Decimal value with an optional leading "-"; every other character is
    // taken as a digit unchecked ("4a" gives 89).
    int32_t ToInt() const;
    // First index at or after start where needle occurs, or -1.
    int32_t Find(const char* needle, int32_t start = 0) const;

    // Comparing.
    // The same buffer, or the same length and characters; inline, as look-ups
    // by name make it the commonest comparison.
    bool Equals(const String& other) const {
        const ByteBuffer* a = buffer;
        const ByteBuffer* b = other.buffer;
        if (a == b) {
            return true;
        }
        if (!a || !b) {
            return (a ? a->Length() : b->Length()) == 0;
        }
        const int32_t n = a->Length();
        return n == b->Length() && (n == 0 || std::memcmp(a->Data(), b->Data(), static_cast<size_t>(n)) == 0);
    }
    // A null text equals only the String with no buffer.
    bool EqualsText(const char* text) const;
    bool EqualsTextNoCase(const char* text) const;
    bool EqualsNoCase(const String& other) const {
        return buffer == other.buffer || (Length() == other.Length() && SameChars(other, true));
    }
    bool StartsWith(const String& prefix) const;
    bool EndsWith(const String& suffix) const;
    bool StartsWithNoCase(const String& prefix) const;
    bool EndsWithNoCase(const String& suffix) const;
    // "*" and "?" both match any run of characters, the empty run included;
    // once the pattern is used up, text left over fails (no retry).
    bool MatchWildcard(const char* pattern) const;
    // The case-blind rule for one pair of characters.
    static bool SameNoCase(char a, char b);

    // Changing this String.
    // Appends other; when other arrives alone (a temporary, or moved) and
    // this buffer cannot take the text, other's buffer may be taken over.
    String& Append(String other);
    // On the empty String the result wraps text without copying it.
    String& AppendText(const char* text);
    String& AppendChar(char c);
    String& operator+=(String other) { return Append(std::move(other)); }
    String& operator+=(const char* text) { return AppendText(text); }
    String& operator+=(char c) { return AppendChar(c); }
    // A number is not a character: write it with FromDecimal.
    String& operator+=(int) = delete;
    // Puts c at position, moving the characters from there one place right.
    void InsertChar(char c, int32_t position);
    // Removes the last n characters.
    void Chop(int32_t n);
    // Removes count characters at position.
    void Remove(int32_t position, int32_t count);

    // New Strings from others.
    static String Concat(String a, String b);
    static String ConcatText(String a, const char* text);
    static String TextConcat(const char* text, String b);
    static String ConcatChar(String a, char c);
    // Characters from start up to, not including, end; an end above the
    // length or negative means the length; start above end runs to the end.
    String SubString(int32_t start, int32_t end) const;
    String ReplaceChar(char from, char to) const;
    String ToUpper() const;
    String ToLower() const;
    // Letters, and digits once a letter has been kept; nothing else.
    String ToIdentifier() const;
    // "WobbleCourse2" gives "Wobble Course 2".
    String SeparateWords() const;
    // The file name of a path without directory and extension.
    String BaseName() const;
    // A buffer of one length byte, the characters and a NUL; its length
    // field reads 0.
    String LengthPrefixed() const;

    // Number texts, each written straight into one pooled buffer.
    // Base 10 signed; 16 "0x", 2 "0b", 0 "@" with hexadecimal digits, any
    // other base from 3 to 36 the digits alone, all of them unsigned. An
    // unusable base (1, negative, above 36) gives Empty.
    static String FromInteger(int32_t value, int32_t base);
    static String FromDecimal(int32_t value);
    // "@" and the full pointer-wide address in hexadecimal.
    static String FromAddress(const void* address);
    // 7 "Seven", 20 "Twenty Zero", 42 "Fourty Two"; from 100 the digits.
    static String NumberInWords(int32_t n);
    // Truncated decimals, single precision: 1.25 with 1 gives "1.2";
    // 0 decimals end with the point. At most kMaxDecimals are written.
    static String FromReal(float x, int32_t decimals);
    // "1.50s" up to 59.99 seconds, else "m:ss.s" or "h:mm:ss.s".
    static String FromTime(int32_t milliseconds);
    // "{ 3, -4}" and "{ 1, 2, 3}".
    static String FromIntPair(int32_t a, int32_t b);
    static String FromIntTriple(int32_t a, int32_t b, int32_t c);
    // Maths values for object files and the screen, one decimal each:
    // "{ 1.5, -0.2}".
    static String FromVector2(const Vector2& v);
    static String FromVector(const Vector& v);
    static String FromQuaternion(const Quaternion& q);
    static String FromColour(const Colour& colour);
    // A rotation as its axis and its angle in degrees, three decimals each.
    static String FromRotation(const Quaternion& q);
    // "euler( z, x, y)": the rotation as three angles in degrees, one decimal.
    static String FromEuler(const Quaternion& q);

    friend String operator+(String a, String b) { return Concat(std::move(a), std::move(b)); }
    friend String operator+(String a, const char* text) { return ConcatText(std::move(a), text); }
    friend String operator+(const char* text, String b) { return TextConcat(text, std::move(b)); }
    friend String operator+(String a, char c) { return ConcatChar(std::move(a), c); }
    friend String operator+(String a, int) = delete;
    friend bool operator==(const String& a, const String& b) { return a.Equals(b); }
    friend bool operator!=(const String& a, const String& b) { return !a.Equals(b); }
    friend bool operator==(const String& a, const char* text) { return a.EqualsText(text); }
    friend bool operator!=(const String& a, const char* text) { return !a.EqualsText(text); }

private:
    // Holds a fresh buffer (count 0) or shares a held one.
    explicit String(ByteBuffer* held);
    void Hold(ByteBuffer* other);
    // The first Length() characters of both, which must be that long.
    bool SameChars(const String& other, bool ignoreCase) const;
    bool IsWritable() const;
    // Puts n characters at `at` (0 or the length) in this buffer when it is
    // writable and still takes the NUL behind the longer text.
    bool InsertInPlace(int32_t at, const char* chars, int32_t n);
    // Makes this buffer writable, copying a shared or wrapped one.
    void Own();
    // A copy with every character passed through change(c, a, b).
    String Mapped(char (*change)(char c, char a, char b), char a, char b) const;
    static String Joined(const char* a, int32_t na, const char* b, int32_t nb);
    static String Digits(uint64_t magnitude, uint32_t base, const char* prefix, int32_t room);

    ByteBuffer* buffer = nullptr;
};

// Orders two C strings with the sign reversed: 1 when the first sorts before
// the second (smaller signed character, or a prefix of it), -1 when after,
// 0 when equal. A null text counts as empty.
int CompareText(const char* a, const char* b);
