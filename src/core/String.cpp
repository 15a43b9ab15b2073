/*
 * Builds, compares and edits texts held in counted byte buffers. Appending first tries
 * InsertInPlace, which succeeds only on an unshared buffer with spare capacity; otherwise Joined
 * makes a fresh buffer, and move assignment swaps it in and releases the old one. The joining
 * functions reach the same code through by-value operands, so the reference count decides between
 * reuse and copy. Number texts start in Digits, and FromReal, FromTime and the pair and triple
 * forms extend what it returns. Code that changes a text's size writes the NUL and sets the
 * buffer's length together, because readers go by the length.
 */
#include "core/String.h"

#include <climits>
#include <cmath>
#include <cstring>

const String String::Empty;

namespace {

// Gives write access without a check: callers pass a fresh buffer or one that this String alone
// holds.
char* CharsOf(ByteBuffer* buffer) {
    return reinterpret_cast<char*>(buffer->Data());
}

// A null text counts as empty, so callers can use the result in length arithmetic without a test
// of their own.
int32_t TextLength(const char* text) {
    return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool CharsMatch(const char* a, const char* b, int32_t n, bool ignoreCase) {
    if (!ignoreCase) {
        // Empty Strings hand in null pointers, and memcmp must not be given those even for 0
        // bytes, so n is tested first.
        return n == 0 || std::memcmp(a, b, static_cast<size_t>(n)) == 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!String::SameNoCase(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

// A C string against exactly n characters: equal when neither ends first.
bool SameAsText(const char* chars, int32_t n, const char* text, bool ignoreCase) {
    // The end of text is tested before each comparison, so nothing behind its NUL is read. "ab"
    // against "abc" matches both characters and then fails because text[2] is 'c'.
    for (int32_t i = 0; i < n; ++i) {
        if (text[i] == '\0') {
            return false;
        }
        if (ignoreCase ? !String::SameNoCase(chars[i], text[i]) : chars[i] != text[i]) {
            return false;
        }
    }
    return text[n] == '\0';
}

// Truncation toward zero that stays defined for values outside the int range
// and for NaN.
int32_t Truncate(float x) {
    if (!(x == x)) {
        return 0;
    }
    // Both limits are powers of two, which a float holds exactly. INT32_MAX itself has no float
    // form: it would round up to this same 2147483648.
    if (x >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (x <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(x);
}

// The negation is done unsigned, because -INT32_MIN does not fit an int32_t; here it gives
// 2147483648 as it should.
uint32_t Magnitude(int32_t value) {
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Holding buffers

String::String(ByteBuffer* held) : buffer(held) {
    // A fresh buffer goes from count 0 to 1 here, the count at which IsWritable still accepts it.
    // A second String on the same buffer raises it to 2 and ends in-place writing.
    if (buffer) {
        buffer->AddRef();
    }
}

String::String(const String& other) : String(other.buffer) {}

String::~String() {
    if (buffer) {
        buffer->Release();
    }
}

String& String::operator=(String&& other) noexcept {
    // Without this test a self-move would null the only pointer and then release the buffer,
    // losing the text.
    if (this != &other) {
        ByteBuffer* old = buffer;
        buffer = other.buffer;
        other.buffer = nullptr;
        if (old) {
            old->Release();
        }
    }
    return *this;
}

// The new buffer is taken before the old one is dropped: the old one may be
// the only thing keeping the new one alive.
void String::Hold(ByteBuffer* other) {
    if (other) {
        other->AddRef();
    }
    ByteBuffer* old = buffer;
    buffer = other;
    if (old) {
        old->Release();
    }
}

String& String::Assign(const String& other) {
    // Covers self-assignment as well: with the same buffer on both sides the count need not move.
    if (buffer != other.buffer) {
        Hold(other.buffer);
    }
    return *this;
}

// Capacity 0 marks a wrapped text, whose bytes lie outside the buffer and may be a literal, so it
// is refused even when only one String holds it.
bool String::IsWritable() const {
    return buffer && buffer->Capacity() > 0 && buffer->GetRefCount() <= 1;
}

String String::Wrap(const char* text) {
    return WrapData(text, TextLength(text));
}

String String::WrapData(const char* data, int32_t count) {
    // Nothing to wrap gives a String without a buffer, so no ByteBuffer is made for an empty text.
    if (!data || count <= 0) {
        return String();
    }
    return String(ByteBuffer::Wrap(data, count));
}

String String::Copy(const char* text, int32_t count) {
    if (!text) {
        return String();
    }
    if (count < 0) {
        count = TextLength(text);
    }
    // Joined with an empty second part serves as the plain copy throughout; it reads exactly count
    // characters and adds its own NUL.
    return Joined(text, count, nullptr, 0);
}

// Every new text buffer is asked for one byte more than its characters, so the
// NUL always lies inside the capacity.
String String::Joined(const char* a, int32_t na, const char* b, int32_t nb) {
    const int32_t total = na + nb;
    // An empty result has no buffer at all, so a caller that goes on to write into the result must
    // allow for null.
    if (total <= 0) {
        return String();
    }
    ByteBuffer* fresh = ByteBuffer::Allocate(total + 1, false);
    char* chars = CharsOf(fresh);
    if (na > 0) {
        std::memcpy(chars, a, static_cast<size_t>(na));
    }
    if (nb > 0) {
        std::memcpy(chars + na, b, static_cast<size_t>(nb));
    }
    chars[total] = '\0';
    fresh->SetLength(total);
    return String(fresh);
}

bool String::InsertInPlace(int32_t at, const char* chars, int32_t n) {
    const int32_t length = Length();
    // Equality is refused too, as the NUL needs the last byte: 5 characters plus 3 need a capacity
    // of at least 9. On false nothing has been changed, so the caller can still fall back to
    // Joined.
    if (!IsWritable() || length + n >= buffer->Capacity()) {
        return false;
    }
    char* own = CharsOf(buffer);
    // Opens a gap of n bytes. For an append, at equals the length and nothing moves; for an insert
    // at 0 the whole text shifts right.
    std::memmove(own + at + n, own + at, static_cast<size_t>(length - at));
    // Appended characters may come from this very buffer, ahead of `at`.
    std::memmove(own + at, chars, static_cast<size_t>(n));
    own[length + n] = '\0';
    buffer->SetLength(length + n);
    return true;
}

// Call this before editing characters in place. A buffer that is already writable is kept;
// otherwise the other holders keep the old text and this String goes on with its own copy.
void String::Own() {
    if (buffer && !IsWritable()) {
        *this = Joined(Text(), Length(), nullptr, 0);
    }
}

// ---------------------------------------------------------------------------
// Reading

int32_t String::ToInt() const {
    const char* chars = Text();
    const int32_t length = Length();
    int32_t i = 0;
    bool negative = false;
    if (length > 0 && chars[0] == '-') {
        negative = true;
        i = 1;
    }
    // Unsigned arithmetic: an overlong text wraps instead of overflowing.
    uint32_t value = 0;
    // Each step shifts the value one decimal place: "-12" gives 1, then 12, and the sign is
    // applied at the end.
    for (; i < length; ++i) {
        value = value * 10u + static_cast<uint32_t>(chars[i] - '0');
    }
    // Negating while still unsigned lets "-2147483648" come out exactly, although its digits alone
    // exceed INT32_MAX.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

int32_t String::Find(const char* needle, int32_t start) const {
    const int32_t n = TextLength(needle);
    // The last index at which the needle still fits. A needle longer than the text makes it
    // negative, so the test below returns -1 before any character is read; an empty needle is
    // found at start itself.
    const int32_t last = Length() - n;
    if (start < 0) {
        start = 0;
    }
    if (start > last) {
        return -1;
    }
    const char* chars = Text();
    for (int32_t i = start; i <= last; ++i) {
        if (CharsMatch(chars + i, needle, n, false)) {
            return i;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Comparing

bool String::SameNoCase(char a, char b) {
    // Plain char is unsigned on some platforms; the casts make the difference the same everywhere.
    // 'a' (97) and 'A' (65) differ by 32.
    const int d = static_cast<signed char>(a) - static_cast<signed char>(b);
    return d == 0 || d == 32 || d == -32;
}

bool String::SameChars(const String& other, bool ignoreCase) const {
    return CharsMatch(Text(), other.Text(), Length(), ignoreCase);
}

bool String::EqualsText(const char* text) const {
    if (!text) {
        return buffer == nullptr;
    }
    return SameAsText(Text(), Length(), text, false);
}

bool String::EqualsTextNoCase(const char* text) const {
    if (!text) {
        return buffer == nullptr;
    }
    return SameAsText(Text(), Length(), text, true);
}

bool String::StartsWith(const String& prefix) const {
    return prefix.Length() <= Length() && CharsMatch(Text(), prefix.Text(), prefix.Length(), false);
}

bool String::StartsWithNoCase(const String& prefix) const {
    return prefix.Length() <= Length() && CharsMatch(Text(), prefix.Text(), prefix.Length(), true);
}

bool String::EndsWith(const String& suffix) const {
    const int32_t from = Length() - suffix.Length();
    // A suffix longer than the text makes from negative, and this test keeps that from becoming a
    // pointer before the text. For "wobble.png" and ".png" the comparison starts at 10 - 4 = 6.
    return from >= 0 && CharsMatch(Text() + from, suffix.Text(), suffix.Length(), false);
}

bool String::EndsWithNoCase(const String& suffix) const {
    const int32_t from = Length() - suffix.Length();
    return from >= 0 && CharsMatch(Text() + from, suffix.Text(), suffix.Length(), true);
}

// Walks text and pattern together and goes back only to the latest wildcard, so it needs no
// recursion. Ordinary characters are compared by SameNoCase, hence without case.
bool String::MatchWildcard(const char* pattern) const {
    const int32_t length = Length();
    if (length == 0) {
        return !pattern || pattern[0] == '\0' || pattern[0] == '*';
    }
    if (!pattern) {
        return false;
    }
    const char* text = Text();
    int32_t t = 0;
    int32_t p = 0;
    int32_t rememberedText = -1;
    int32_t rememberedPattern = 0;
    for (;;) {
        if (pattern[p] == '*' || pattern[p] == '?') {
            ++p;
            // A wildcard at the very end takes whatever text is left, so the rest need not be
            // looked at.
            if (pattern[p] == '\0') {
                return true;
            }
            // The wildcard first stands for the empty run; these two positions are where a later
            // mismatch resumes.
            rememberedText = t;
            rememberedPattern = p;
        }
        if (t == length) {
            return pattern[p] == '\0';
        }
        if (pattern[p] == '\0') {
            return false;
        }
        if (SameNoCase(text[t], pattern[p])) {
            ++t;
            ++p;
            continue;
        }
        // No wildcard has been passed yet, so there is nothing to stretch and the mismatch is
        // final.
        if (rememberedText < 0) {
            return false;
        }
        // Lets the wildcard take one more character and restarts the pattern behind it. "*ab" on
        // "aab" matches 'a', fails on the second 'a' against 'b', restarts at text index 1 and
        // then matches "ab" to the end.
        t = ++rememberedText;
        p = rememberedPattern;
    }
}

int CompareText(const char* a, const char* b) {
    if (!a) {
        a = "";
    }
    if (!b) {
        b = "";
    }
    for (;; ++a, ++b) {
        const signed char x = static_cast<signed char>(*a);
        const signed char y = static_cast<signed char>(*b);
        if (x != y) {
            // The end of a is tested by itself because characters are signed: a byte above 127 is
            // negative, and 0 would not compare as smaller than it.
            return (x == 0 || x < y) ? 1 : -1;
        }
        if (x == 0) {
            return 0;
        }
    }
}

// ---------------------------------------------------------------------------
// Changing

String& String::Append(String other) {
    // Tries the cheapest way first: take other whole, extend this buffer, put this text in front
    // of other's, and only then allocate.
    if (IsEmpty()) {
        if (!other.IsEmpty()) {
            *this = std::move(other);
        }
        return *this;
    }
    // Appending a String to itself brings its buffer in with a count of at least 2, so neither
    // in-place attempt succeeds and Joined reads the old text undisturbed.
    if (other.IsEmpty() || InsertInPlace(Length(), other.Text(), other.Length())) {
        return *this;
    }
    // other arrived alone: its buffer belongs to this result.
    if (other.InsertInPlace(0, Text(), Length())) {
        *this = std::move(other);
        return *this;
    }
    *this = Joined(Text(), Length(), other.Text(), other.Length());
    return *this;
}

// Since the empty case may keep a pointer to text, that text must outlive this String and its
// copies, as with Wrap.
String& String::AppendText(const char* text) {
    const int32_t n = TextLength(text);
    if (n == 0) {
        return *this;
    }
    if (IsEmpty()) {
        *this = WrapData(text, n);
    } else if (!InsertInPlace(Length(), text, n)) {
        *this = Joined(Text(), Length(), text, n);
    }
    return *this;
}

String& String::AppendChar(char c) {
    // On the empty String there is no buffer to write, so this falls through to Joined, which
    // copies c; the address of the local is not kept.
    if (!InsertInPlace(Length(), &c, 1)) {
        *this = Joined(Text(), Length(), &c, 1);
    }
    return *this;
}

void String::InsertChar(char c, int32_t position) {
    const int32_t length = Length();
    if (position < 0) {
        position = 0;
    }
    if (position > length) {
        position = length;
    }
    // Appending first grows the text and leaves a buffer that this String alone holds, so the move
    // below may write. 'x' at 1 in "ab" gives "abx", then 'b' moves over the 'x', and 'x' goes to
    // index 1: "axb".
    AppendChar(c);
    char* chars = CharsOf(buffer);
    std::memmove(chars + position + 1, chars + position, static_cast<size_t>(length - position));
    chars[position] = c;
}

void String::Chop(int32_t n) {
    const int32_t length = Length();
    if (n <= 0) {
        return;
    }
    if (n >= length) {
        *this = String();
        return;
    }
    // At least one character stays from here on. A buffer held alone is just cut shorter, keeping
    // its capacity for later appends; a shared or wrapped one is copied without its tail.
    if (IsWritable()) {
        CharsOf(buffer)[length - n] = '\0';
        buffer->SetLength(length - n);
    } else {
        *this = Joined(Text(), length - n, nullptr, 0);
    }
}

void String::Remove(int32_t position, int32_t count) {
    const int32_t length = Length();
    if (count >= length) {
        *this = String();
        return;
    }
    if (count <= 0 || position < 0 || position >= length) {
        return;
    }
    // A count reaching past the end removes just the tail. Comparing with length - position avoids
    // the sum position + count, which could overflow.
    if (count > length - position) {
        count = length - position;
    }
    // Must come before CharsOf, since it may replace the buffer. Removing 2 at 1 from "abcde" then
    // moves "de" to index 1 and leaves "ade".
    Own();
    char* chars = CharsOf(buffer);
    std::memmove(chars + position, chars + position + count, static_cast<size_t>(length - position - count));
    chars[length - count] = '\0';
    buffer->SetLength(length - count);
}

// ---------------------------------------------------------------------------
// New Strings from others. The operands are values: a held operand arrives as
// a shared reference and is never written; one given up may hold the result.

String String::Concat(String a, String b) {
    // In a chain such as x + y + z the first sum arrives here as a temporary held by nobody else,
    // so the next text can go into its spare room.
    a.Append(std::move(b));
    return a;
}

String String::ConcatText(String a, const char* text) {
    a.AppendText(text);
    return a;
}

String String::ConcatChar(String a, char c) {
    a.AppendChar(c);
    return a;
}

String String::TextConcat(const char* text, String b) {
    const int32_t n = TextLength(text);
    if (b.IsEmpty()) {
        return WrapData(text, n);
    }
    // An empty text hands b back unchanged, sharing its buffer; otherwise the text goes in front
    // of b's characters if b arrived alone with room to spare.
    if (n == 0 || b.InsertInPlace(0, text, n)) {
        return b;
    }
    return Joined(text, n, b.Text(), b.Length());
}

String String::SubString(int32_t start, int32_t end) const {
    const int32_t length = Length();
    if (end < 0 || end > length) {
        end = length;
    }
    if (start < 0) {
        start = 0;
    }
    // Tested before the reversed case below, so equal bounds give an empty text and not the rest
    // of it.
    if (start >= length || start == end) {
        return String();
    }
    // With "abcdef", 2 to 4 gives "cd", while 4 to 2 gives "ef".
    if (start > end) {
        end = length;
    }
    return Joined(Text() + start, end - start, nullptr, 0);
}

namespace {

char Replaced(char c, char from, char to) {
    return c == from ? to : c;
}

// Lower-case letters (first "a") go up to capitals, capitals (first "A") down.
char Shifted(char c, char first, char last) {
    if (c < first || c > last) {
        return c;
    }
    // The two ASCII alphabets lie 32 apart: 'b' (98) becomes 'B' (66). The range test above leaves
    // digits, signs and non-ASCII bytes as they are.
    return static_cast<char>(first == 'a' ? c - 32 : c + 32);
}

}  // namespace

String String::Mapped(char (*change)(char c, char a, char b), char a, char b) const {
    // Always a private copy, so the characters can be changed directly while this String and its
    // sharers keep theirs. For an empty text the copy has no buffer, and the loop does not run.
    String copy = Joined(Text(), Length(), nullptr, 0);
    char* chars = copy.buffer ? CharsOf(copy.buffer) : nullptr;
    for (int32_t i = 0; i < copy.Length(); ++i) {
        chars[i] = change(chars[i], a, b);
    }
    return copy;
}

String String::ReplaceChar(char from, char to) const {
    return Mapped(Replaced, from, to);
}

String String::ToUpper() const {
    return Mapped(Shifted, 'a', 'z');
}

String String::ToLower() const {
    return Mapped(Shifted, 'A', 'Z');
}

// A title with nothing usable in it still gives a buffer, of length 0: it
// reads as the empty text.
String String::ToIdentifier() const {
    const int32_t length = Length();
    if (length == 0) {
        return String();
    }
    ByteBuffer* fresh = ByteBuffer::Allocate(length + 1, false);
    const char* from = Text();
    char* to = CharsOf(fresh);
    int32_t kept = 0;
    for (int32_t i = 0; i < length; ++i) {
        const char c = from[i];
        // "3 Wobble 2!" gives "Wobble2": the 3 comes before any kept letter and is dropped, while
        // the 2 follows one.
        if (IsLetter(c) || (kept > 0 && IsDigit(c))) {
            to[kept++] = c;
        }
    }
    to[kept] = '\0';
    fresh->SetLength(kept);
    return String(fresh);
}

String String::SeparateWords() const {
    const int32_t length = Length();
    if (length == 0) {
        return String();
    }
    // In the worst case every character after the first gets a space, 2 * length - 1 in all, so
    // this size also takes the NUL.
    ByteBuffer* fresh = ByteBuffer::Allocate(2 * length + 1, false);
    const char* from = Text();
    char* to = CharsOf(fresh);
    int32_t n = 0;
    to[n++] = from[0];
    for (int32_t i = 1; i < length; ++i) {
        const char c = from[i];
        // A digit gets a space only after a letter, which keeps a number together: "Level12" gives
        // "Level 12". Capitals are split one by one, so "ABC" gives "A B C".
        if ((c >= 'A' && c <= 'Z') || (IsDigit(c) && IsLetter(from[i - 1]))) {
            to[n++] = ' ';
        }
        to[n++] = c;
    }
    to[n] = '\0';
    fresh->SetLength(n);
    return String(fresh);
}

String String::BaseName() const {
    const char* chars = Text();
    const int32_t length = Length();
    int32_t start = length;
    while (start > 0 && chars[start - 1] != '/') {
        --start;
    }
    // Searches the whole path, so the dot may turn up in a directory name or at the start of the
    // file name; in both cases the name is kept whole. "a/b.tar.gz" gives "b.tar", and "a/.cfg"
    // gives ".cfg".
    int32_t end = length;
    while (end > 0 && chars[end - 1] != '.') {
        --end;
    }
    // The dot found is at end - 1; it ends the name only after the name's start.
    end = (end > 0 && end - 1 > start) ? end - 1 : length;
    return Joined(chars + start, end - start, nullptr, 0);
}

String String::LengthPrefixed() const {
    const int32_t length = Length();
    // Two bytes more than the text, one in front and one behind: "abc" is stored as 3, 'a', 'b',
    // 'c', 0.
    ByteBuffer* fresh = ByteBuffer::Allocate(length + 2, false);
    char* chars = CharsOf(fresh);
    chars[0] = static_cast<char>(length & 0xFF);
    if (length > 0) {
        std::memcpy(chars + 1, Text(), static_cast<size_t>(length));
    }
    chars[length + 1] = '\0';
    return String(fresh);
}

// ---------------------------------------------------------------------------
// Numbers

// Prefix and digits, most significant first, written into one pooled buffer
// with room for `room` more characters behind them.
String String::Digits(uint64_t magnitude, uint32_t base, const char* prefix, int32_t room) {
    // Starts at 1 so that 0 is still written as "0". The digits are counted first because they
    // come out last one first and must be placed from the right.
    int32_t digits = 1;
    for (uint64_t rest = magnitude / base; rest > 0; rest /= base) {
        ++digits;
    }
    const int32_t prefixLength = TextLength(prefix);
    const int32_t length = prefixLength + digits;
    ByteBuffer* fresh = ByteBuffer::Allocate(32 + room, false);
    char* chars = CharsOf(fresh);
    std::memcpy(chars, prefix, static_cast<size_t>(prefixLength));
    // For 255 in base 16 the count is 2; each remainder is 15, written as 'F', giving "FF" behind
    // the prefix.
    for (int32_t i = length - 1; i >= prefixLength; --i) {
        const uint32_t d = static_cast<uint32_t>(magnitude % base);
        chars[i] = static_cast<char>(d <= 9 ? '0' + d : 'A' + d - 10);
        magnitude /= base;
    }
    chars[length] = '\0';
    fresh->SetLength(length);
    return String(fresh);
}

String String::FromInteger(int32_t value, int32_t base) {
    // Every base but 10 shows the bit pattern and not the sign: -1 in base 16 is "0xFFFFFFFF".
    const uint32_t bits = static_cast<uint32_t>(value);
    switch (base) {
        case 10:
            return Digits(Magnitude(value), 10, value < 0 ? "-" : "", 0);
        case 16:
            return Digits(bits, 16, "0x", 0);
        case 2:
            return Digits(bits, 2, "0b", 0);
        case 0:
            return Digits(bits, 16, "@", 0);
        default:
            // Base 1 would never end; a base past 36 has no digit characters.
            if (base < 2 || base > 36) {
                return String();
            }
            return Digits(bits, static_cast<uint32_t>(base), "", 0);
    }
}

String String::FromDecimal(int32_t value) {
    return FromInteger(value, 10);
}

String String::FromAddress(const void* address) {
    return Digits(reinterpret_cast<uintptr_t>(address), 16, "@", 0);
}

namespace {

const String* NumberWords() {
    // Made on the first call and kept. Callers get Strings that share these wrapped buffers; as
    // wrapped text is never writable, appending to one cannot alter the table.
    static const String words[20] = {
        String::Wrap("Zero"),     String::Wrap("One"),       String::Wrap("Two"),      String::Wrap("Three"),
        String::Wrap("Four"),     String::Wrap("Five"),      String::Wrap("Six"),      String::Wrap("Seven"),
        String::Wrap("Eight"),    String::Wrap("Nine"),      String::Wrap("Ten"),      String::Wrap("Eleven"),
        String::Wrap("Twelve"),   String::Wrap("Thirteen"),  String::Wrap("Fourteen"), String::Wrap("Fifteen"),
        String::Wrap("Sixteen"),  String::Wrap("Seventeen"), String::Wrap("Eighteen"), String::Wrap("Nineteen"),
    };
    return words;
}

// "Fourty" is the spelling the game shows.
const String* TensWords() {
    static const String words[8] = {
        String::Wrap("Twenty"), String::Wrap("Thirty"),  String::Wrap("Fourty"), String::Wrap("Fifty"),
        String::Wrap("Sixty"),  String::Wrap("Seventy"), String::Wrap("Eighty"), String::Wrap("Ninety"),
    };
    return words;
}

}  // namespace

String String::NumberInWords(int32_t n) {
    if (n >= 0 && n <= 19) {
        return NumberWords()[n];
    }
    if (n >= 20 && n <= 99) {
        // For 42 the indices are 42 / 10 - 2 = 2 and 42 % 10 = 2. A round ten also gets its unit
        // word, "Zero".
        return ConcatText(TensWords()[n / 10 - 2], " ") + NumberWords()[n % 10];
    }
    return FromDecimal(n);
}

String String::FromReal(float x, int32_t decimals) {
    if (decimals < 0) {
        decimals = 0;
    } else if (decimals > kMaxDecimals) {
        decimals = kMaxDecimals;
    }
    // Outside the int range the whole part is pinned to the nearest end, and NaN counts as 0.
    const int32_t whole = Truncate(x);
    // -0.25 keeps its sign although its whole part is 0.
    String text = Digits(Magnitude(whole), 10, x < 0 ? "-" : "", decimals + 1);
    char* chars = CharsOf(text.buffer);
    int32_t length = text.Length();
    chars[length++] = '.';
    float f = std::fabs(x);
    float previous = static_cast<float>(Magnitude(whole));
    for (int32_t i = 0; i < decimals; ++i) {
        // Takes off the digit just written and brings the next one before the point: 3.75 gives
        // 7.5, writes 7, then gives 5.0 and writes 5.
        f = (f - previous) * 10.0f;
        int32_t digit = Truncate(f);
        // Keeps each step to one character. When the whole part was pinned, the difference can be
        // huge and writes 9; for NaN it writes 0.
        digit = digit > 9 ? 9 : (digit < 0 ? 0 : digit);
        chars[length++] = static_cast<char>('0' + digit);
        previous = static_cast<float>(digit);
    }
    chars[length] = '\0';
    text.buffer->SetLength(length);
    return text;
}

String String::FromTime(int32_t milliseconds) {
    const float x = static_cast<float>(milliseconds) * 0.001f;
    // The limit is the largest value that two decimals can show below a full minute.
    if (x <= 59.99f) {
        return FromReal(x, 2) + "s";
    }
    int32_t minutes = Truncate(x) / 60;
    // Between 59.99 and 60 seconds the whole minutes are still 0. Counting 1 makes the seconds
    // slightly negative, and they are then raised to 0: 59995 ms reads "1:00.0".
    if (minutes == 0) {
        minutes = 1;
    }
    // The seconds are pinned to 0 through 59.9, so float error cannot show 60 seconds or a minus
    // sign.
    float seconds = x - 60.0f * static_cast<float>(minutes);
    if (seconds < 0.0f) {
        seconds = 0.0f;
    } else if (seconds > 59.9f) {
        seconds = 59.9f;
    }
    const int32_t whole = Truncate(seconds);
    int32_t tenth = Truncate((seconds - static_cast<float>(whole)) * 10.0f);
    if (tenth > 9) {
        tenth = 9;
    }
    const String secondsText = FromDecimal(whole) + '.' + static_cast<char>('0' + tenth);
    // A point at index 1 means a single digit of seconds, which needs a leading zero: 3723500 ms
    // gives 62 minutes and "3.5", hence "1:02:03.5".
    const char* separator = secondsText.Text()[1] == '.' ? ":0" : ":";
    if (minutes <= 59) {
        return FromDecimal(minutes) + separator + secondsText;
    }
    const int32_t m = minutes % 60;
    return FromDecimal(minutes / 60) + (m < 10 ? ":0" : ":") + FromDecimal(m) + separator + secondsText;
}

String String::FromIntPair(int32_t a, int32_t b) {
    String text = Wrap("{ ");
    // The opening is a wrapped literal and cannot grow, so Append can put it in front of the
    // number's own buffer and take that over; later pieces then use its spare room.
    text.Append(FromDecimal(a));
    text.AppendText(", ");
    text.Append(FromDecimal(b));
    // AppendText returns a reference to the local, but the result is a String by value: it takes
    // its own reference before the local lets go.
    return text.AppendText("}");
}

String String::FromIntTriple(int32_t a, int32_t b, int32_t c) {
    String text = Wrap("{ ");
    text.Append(FromDecimal(a));
    text.AppendText(", ");
    text.Append(FromDecimal(b));
    text.AppendText(", ");
    text.Append(FromDecimal(c));
    return text.AppendText("}");
}
