#pragma once

// The reference the number_forms target holds the object reader to: the
// number forms of an object file's values, parsed with no help from the
// reader, on the standard library's own conversions (std::from_chars). Each
// parse takes a value's text as its reader is to see it: a body with its
// sections standing for the text they hold, or a count's attribute value.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace NumberReference {

// How one number of a value reads.
enum class Form { kInteger, kReal, kBit };

// The verdict on a value's text, and its value when clean: one word per
// integer, per Real (its bits) or per bit (0 or 1).
struct Verdict {
    bool clean = true;
    // Left open: any read is right but for losing what follows.
    bool open = false;
    std::string why;
    std::vector<uint32_t> words;

    void Refuse(const std::string& reason) {
        if (clean) {
            clean = false;
            why = reason;
        }
    }
};

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// One or more characters, each passing the test.
inline bool AllOf(std::string_view text, bool (*test)(char)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

// Passes the digits at i; how many there were.
inline size_t PassDigits(std::string_view text, size_t& i) {
    const size_t start = i;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    return i - start;
}

inline std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The number within a value's text: white space, one optional double quote
// and white space again are passed at each end.
inline std::string_view Unquoted(std::string_view text) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '"') {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.back() == '"') {
        text.remove_suffix(1);
    }
    return Trimmed(text);
}

// A signed decimal number of 32 bits, or "0x" and the hexadecimal digits of
// 32 bits, taken as a signed 32-bit integer.
inline bool IntegerNumber(std::string_view number, int32_t& value, std::string& why) {
    if (number.size() >= 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X')) {
        const std::string_view digits = number.substr(2);
        if (!AllOf(digits, IsHexDigit)) {
            why = "no hexadecimal digits alone after the \"0x\"";
            return false;
        }
        uint64_t bits = 0;
        const std::from_chars_result r = std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || bits > 0xFFFFFFFFu) {
            why = "hexadecimal past 32 bits";
            return false;
        }
        value = static_cast<int32_t>(static_cast<uint32_t>(bits));
        return true;
    }
    bool negative = false;
    if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    if (!AllOf(number, IsDigit)) {
        why = "not a sign and decimal digits alone";
        return false;
    }
    uint64_t magnitude = 0;
    const std::from_chars_result r = std::from_chars(number.data(), number.data() + number.size(), magnitude, 10);
    const uint64_t most = negative ? 2147483648u : 2147483647u;
    if (r.ec != std::errc() || r.ptr != number.data() + number.size() || magnitude > most) {
        why = "decimal past the 32-bit range";
        return false;
    }
    value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
    return true;
}

// [+|-] (digits [. [digits]] | . digits) [(e|E) [+|-] digits], converted to
// the nearest single-precision value; one that overflows, or is not 0 and
// rounds to 0, is refused.
inline bool RealNumber(std::string_view number, float& value, std::string& why) {
    size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
        ++i;
    }
    const size_t whole = PassDigits(number, i);
    size_t fraction = 0;
    if (i < number.size() && number[i] == '.') {
        ++i;
        fraction = PassDigits(number, i);
    }
    if (whole == 0 && fraction == 0) {
        why = "a Real without digits";
        return false;
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
            ++i;
        }
        if (PassDigits(number, i) == 0) {
            why = "an exponent without digits";
            return false;
        }
    }
    if (i != number.size()) {
        why = "characters no Real holds";
        return false;
    }
    // std::from_chars takes a "-" but no "+".
    const char* first = number.data() + (number[0] == '+' ? 1 : 0);
    const char* end = number.data() + number.size();
    const std::from_chars_result r = std::from_chars(first, end, value);
    if (r.ec == std::errc::result_out_of_range) {
        why = "a Real out of single precision's range";
        return false;
    }
    if (r.ec != std::errc() || r.ptr != end) {
        why = "a Real std::from_chars does not read whole";
        return false;
    }
    return true;
}

inline uint32_t BitsOf(float real) {
    uint32_t bits = 0;
    std::memcpy(&bits, &real, sizeof(bits));
    return bits;
}

// One item of the form into the verdict's words.
inline void OneItem(std::string_view text, Form form, Verdict& verdict) {
    std::string why;
    if (form == Form::kReal) {
        float real = 0.0f;
        if (RealNumber(Unquoted(text), real, why)) {
            verdict.words.push_back(BitsOf(real));
            return;
        }
    } else {
        int32_t integer = 0;
        if (IntegerNumber(Unquoted(text), integer, why)) {
            verdict.words.push_back(static_cast<uint32_t>(integer));
            return;
        }
    }
    verdict.Refuse("item \"" + std::string(text) + "\": " + why);
}

inline std::vector<std::string_view> SplitAtCommas(std::string_view text) {
    std::vector<std::string_view> items;
    for (size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',')) {
        items.push_back(text.substr(0, comma));
        text.remove_prefix(comma + 1);
    }
    items.push_back(text);
    return items;
}

// Exactly n items of the form, separated by commas. A field of one number
// with nothing in it but white space reads 0, as an empty element does.
inline void Several(std::string_view body, size_t n, Form form, Verdict& verdict) {
    if (n == 1 && Trimmed(body).empty()) {
        verdict.words.push_back(0u);
        return;
    }
    const std::vector<std::string_view> items = SplitAtCommas(body);
    if (items.size() != n) {
        verdict.Refuse(std::to_string(items.size()) + " items where " + std::to_string(n) + " stand");
    }
    for (const std::string_view item : items) {
        OneItem(item, form, verdict);
    }
}

// A count's text: white space around an integer of the form, not negative.
inline int32_t Count(std::string_view text, Verdict& verdict) {
    int32_t count = 0;
    std::string why;
    if (!IntegerNumber(Trimmed(text), count, why)) {
        verdict.Refuse("count \"" + std::string(text) + "\": " + why);
        return -1;
    }
    if (count < 0) {
        verdict.Refuse("a negative count");
    }
    return count;
}

// A list: the count's items of the form, a multiple of the record's size.
inline void List(std::string_view countText, std::string_view body, Form form, int32_t record, Verdict& verdict) {
    const int32_t count = Count(countText, verdict);
    const std::vector<std::string_view> items =
        Trimmed(body).empty() ? std::vector<std::string_view>() : SplitAtCommas(body);
    if (count >= 0 && static_cast<size_t>(count) != items.size()) {
        verdict.Refuse(std::to_string(items.size()) + " items under a count of " + std::to_string(count));
    }
    if (count % record != 0) {
        verdict.Refuse("a count no multiple of " + std::to_string(record));
    }
    for (const std::string_view item : items) {
        OneItem(item, form, verdict);
    }
}

// Past this many bits a body shorter than its count is left open: a count
// past eight bits for every byte the text holds after it is refused, and
// the smallest text the target makes holds more than this many bytes' worth.
constexpr int32_t kBitsAlwaysHeld = 256;

// A bit set: the characters once white space at the ends is passed, "1" a
// set bit, any other a clear one; a body may stop short of its count, the
// bits it leaves out clear, but never run past it.
inline void Bits(std::string_view countText, std::string_view body, Verdict& verdict) {
    const int32_t count = Count(countText, verdict);
    const std::string_view bits = Trimmed(body);
    if (count >= 0 && static_cast<size_t>(count) < bits.size()) {
        verdict.Refuse(std::to_string(bits.size()) + " bits under a count of " + std::to_string(count));
    }
    if (verdict.clean && count > kBitsAlwaysHeld && static_cast<size_t>(count) > bits.size()) {
        verdict.open = true;
    }
    for (const char c : bits) {
        verdict.words.push_back(c == '1' ? 1u : 0u);
    }
    for (int32_t i = static_cast<int32_t>(bits.size()); i < count && !verdict.open; ++i) {
        verdict.words.push_back(0u);
    }
}

}  // namespace NumberReference
