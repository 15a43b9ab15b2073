// Numbers in object file text: integers in decimal or "0x" hexadecimal and
// Reals, read as the number written, and what stands around them; and the
// text a Real is written as, which reads back as the same Real.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "core/Console.h"
#include "persist/XMLCharacters.h"
#include "persist/XMLObjectStream.h"

using XMLCharacters::Shown;

namespace {

using Fit = XMLObjectStream::NumberFit;

// The value of a decimal digit; 10 or more for any other character.
uint32_t DecimalDigit(char c) {
    return static_cast<uint32_t>(static_cast<uint8_t>(c)) - '0';
}

// The value of a hexadecimal digit of either case; 16 for any other
// character.
uint32_t HexDigit(char c) {
    const uint32_t decimal = DecimalDigit(c);
    if (decimal < 10) {
        return decimal;
    }
    const uint32_t letter = (static_cast<uint32_t>(static_cast<uint8_t>(c)) | 0x20) - 'a';
    return letter < 6 ? letter + 10 : 16;
}

// Digits beyond this are no value any field holds: the sum stops growing
// here, so that however many follow it never wraps round to one.
constexpr uint64_t kPastEveryValue = uint64_t{1} << 40;

// An integer from the character on, as far as its form goes: an optional
// "+" or "-" and decimal digits, or "0x" (or "0X") and hexadecimal digits,
// the 32 bits of a packed colour or a hexadecimal list. Past its last digit;
// at the character itself when no digit stands there. A number past what 32
// bits hold gives the nearest value they hold, so that a count stays a
// count: a play count far past the range is played as often as a count can
// say, never "never played".
[[gnu::always_inline]] inline char* PastInteger(char* at, int32_t& value, Fit& fit) {
    uint64_t magnitude = 0;
    if (at[0] == '0' && (at[1] | 0x20) == 'x' && HexDigit(at[2]) < 16) {
        at += 2;
        for (uint32_t digit = HexDigit(*at); digit < 16; digit = HexDigit(*++at)) {
            magnitude = magnitude < kPastEveryValue ? magnitude * 16 + digit : magnitude;
        }
        fit = magnitude <= 0xFFFFFFFFu ? Fit::kHeld : Fit::kPastRange;
        value = fit == Fit::kHeld ? static_cast<int32_t>(static_cast<uint32_t>(magnitude)) : INT32_MAX;
        return at;
    }
    char* const start = at;
    const bool negative = *at == '-';
    if (negative || *at == '+') {
        ++at;
    }
    char* const digits = at;
    for (uint32_t digit = DecimalDigit(*at); digit < 10; digit = DecimalDigit(*++at)) {
        magnitude = magnitude < kPastEveryValue ? magnitude * 10 + digit : magnitude;
    }
    if (at == digits) {
        // A sign alone is no number.
        value = 0;
        fit = Fit::kNone;
        return start;
    }
    const uint64_t most = negative ? 0x80000000u : 0x7FFFFFFFu;
    fit = magnitude <= most ? Fit::kHeld : Fit::kPastRange;
    const uint32_t held = static_cast<uint32_t>(magnitude <= most ? magnitude : most);
    value = static_cast<int32_t>(negative ? 0u - held : held);
    return at;
}

// A character that may stand in a number of any form.
bool IsNumberCharacter(char c) {
    return HexDigit(c) < 16 || c == '+' || c == '-' || c == '.' || (c | 0x20) == 'x' || (c | 0x20) == 'e';
}

// The powers of ten a Real holds exactly, and the largest significand it
// holds exactly: their product or quotient is the Real nearest the decimal.
constexpr float kExactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr int32_t kExactPowers = 10;
constexpr uint64_t kExactSignificand = uint64_t{1} << 24;

// An exponent past this makes every Real infinite or 0: its digits stop
// counting here, so that a long one never overflows the sum.
constexpr int32_t kExponentKept = 100000;

// Of a Real's text past what a Real holds: whether it lies beyond the
// largest, rather than nearer 0 than the smallest. The two are tens of
// powers of ten apart, so the power of ten of the first digit that is not
// 0 tells.
bool PastLargestReal(const char* at, const char* end) {
    if (*at == '-' || *at == '+') {
        ++at;
    }
    int64_t power = -1;
    bool significant = false;
    for (; at < end && DecimalDigit(*at) < 10; ++at) {
        significant = significant || *at != '0';
        power += significant ? 1 : 0;
    }
    if (!significant && at < end && *at == '.') {
        for (++at; at < end && *at == '0'; ++at) {
            --power;
        }
    }
    while (at < end && (*at | 0x20) != 'e') {
        ++at;
    }
    if (at < end) {
        ++at;
        const bool below = *at == '-';
        at += *at == '-' || *at == '+' ? 1 : 0;
        int64_t exponent = 0;
        for (; at < end; ++at) {
            exponent = exponent < kExponentKept ? exponent * 10 + DecimalDigit(*at) : exponent;
        }
        power += below ? -exponent : exponent;
    }
    return power > 0;
}

// A Real's text that no exact product gives: read by the standard library,
// rounded once. Past what a Real holds: past the largest, infinite, which
// the reads of placements refuse so that a placement keeps its own (a lone
// Real's read makes the largest of it); nearer 0 than the smallest, 0.
[[gnu::noinline]] Fit RealFromText(const char* start, const char* end, float& value) {
    // The library takes a "-" but no "+".
    const char* const first = *start == '+' ? start + 1 : start;
    if (std::from_chars(first, end, value).ec == std::errc()) {
        return Fit::kHeld;
    }
    value = PastLargestReal(start, end) ? INFINITY : 0.0f;
    value = *start == '-' ? -value : value;
    return Fit::kPastRange;
}

// A Real from the character on, as far as its form goes: an optional "+"
// or "-", digits with an optional "." and fraction (or a fraction alone),
// and an optional exponent, "e" or "E", an optional sign and digits. Past
// it; at the character itself when no digit stands there. Read as the
// decimal it is, rounded once to single precision: each digit changing the
// value by itself, a Real drifted in its last digit at every reading and
// writing.
[[gnu::always_inline]] inline char* PastReal(char* at, float& value, Fit& fit) {
    char* const start = at;
    const bool negative = *at == '-';
    if (negative || *at == '+') {
        ++at;
    }
    char* const mantissa = at;
    uint64_t significand = 0;
    int32_t scale = 0;
    for (uint32_t digit = DecimalDigit(*at); digit < 10; digit = DecimalDigit(*++at)) {
        significand = significand < kPastEveryValue ? significand * 10 + digit : significand;
    }
    bool digits = at != mantissa;
    if (*at == '.') {
        char* const fraction = at + 1;
        for (uint32_t digit = DecimalDigit(*++at); digit < 10; digit = DecimalDigit(*++at)) {
            significand = significand < kPastEveryValue ? significand * 10 + digit : significand;
        }
        scale = -static_cast<int32_t>(at - fraction);
        digits = digits || at != fraction;
    }
    if (!digits) {
        value = 0.0f;
        fit = Fit::kNone;
        return start;
    }
    if ((*at | 0x20) == 'e') {
        char* exponentAt = at + 1;
        const bool below = *exponentAt == '-';
        if (below || *exponentAt == '+') {
            ++exponentAt;
        }
        // An "e" without digits after it is no exponent: the number ends
        // before it.
        if (DecimalDigit(*exponentAt) < 10) {
            int32_t exponent = 0;
            for (uint32_t digit = DecimalDigit(*exponentAt); digit < 10; digit = DecimalDigit(*++exponentAt)) {
                exponent = exponent < kExponentKept ? exponent * 10 + static_cast<int32_t>(digit) : exponent;
            }
            scale += below ? -exponent : exponent;
            at = exponentAt;
        }
    }
    if (significand <= kExactSignificand && scale >= -kExactPowers && scale <= kExactPowers) {
        const float whole = static_cast<float>(significand);
        const float magnitude = scale < 0 ? whole / kExactPowersOfTen[-scale] : whole * kExactPowersOfTen[scale];
        value = negative ? -magnitude : magnitude;
        fit = Fit::kHeld;
        return at;
    }
    fit = RealFromText(start, at, value);
    return at;
}

// The quick reads of the forms the writer writes and nearly every hand
// edit: a sign and at most nine decimal digits, which no field's range
// ends, and a Real of at most seven digits, which an integer of a Real
// holds exactly, divided by a power of ten a Real holds exactly, so rounded
// once. Null where no digit stands or there are more: such a number, and
// one that goes on in another form (hexadecimal, an exponent), which stops
// the quick read where no number ends, is read in full.
struct QuickInteger {
    char* end;
    int32_t value;
};

struct QuickReal {
    char* end;
    float value;
};

constexpr size_t kQuickIntegerDigits = 9;
constexpr size_t kQuickRealDigits = 7;

// Past the decimal digits from the character on, each taken into the value
// as its next digit. Past nine they wrap: the quick reads count them first.
[[gnu::always_inline]] inline char* PastDigits(char* at, uint32_t& value) {
    for (uint32_t digit = DecimalDigit(*at); digit < 10; digit = DecimalDigit(*++at)) {
        value = value * 10 + digit;
    }
    return at;
}

[[gnu::always_inline]] inline QuickInteger QuickIntegerAt(char* at) {
    const bool negative = *at == '-';
    if (negative || *at == '+') {
        ++at;
    }
    char* const digits = at;
    uint32_t magnitude = 0;
    at = PastDigits(at, magnitude);
    if (static_cast<size_t>(at - digits) - 1 >= kQuickIntegerDigits) {
        return QuickInteger{nullptr, 0};
    }
    return QuickInteger{at, static_cast<int32_t>(negative ? 0u - magnitude : magnitude)};
}

[[gnu::always_inline]] inline QuickReal QuickRealAt(char* at) {
    const bool negative = *at == '-';
    if (negative || *at == '+') {
        ++at;
    }
    char* const mantissa = at;
    uint32_t significand = 0;
    at = PastDigits(at, significand);
    size_t digits = static_cast<size_t>(at - mantissa);
    size_t fractionDigits = 0;
    if (*at == '.') {
        char* const fraction = at + 1;
        at = PastDigits(fraction, significand);
        fractionDigits = static_cast<size_t>(at - fraction);
        digits += fractionDigits;
    }
    if (digits - 1 >= kQuickRealDigits) {
        return QuickReal{nullptr, 0.0f};
    }
    const float magnitude = static_cast<float>(significand) / kExactPowersOfTen[fractionDigits];
    return QuickReal{at, negative ? -magnitude : magnitude};
}

}  // namespace

inline bool XMLObjectStream::EndsNumberAt(const char* at) const {
    // Nearly every number ends right at its end tag, a list's "," or a
    // start tag's closing quote; a quote in a body is a hand edit's, and a
    // "," in a start tag no end of its value.
    const char c = *at;
    return c == '<' ? IsPlainLessThan(at) : c == (state == kBody ? ',' : '"');
}

inline void XMLObjectStream::EndNumberAtComma() {
    const char* const comma = scan++;
    SkipWhite();
    if (*scan == '<' && scan[1] == '!') {
        PassWhiteAroundNumber();
    }
    // What follows is the next value's to read or to tell: an element, or a
    // "/", "=" or ">", which taken for a tag's ended the value there. Where
    // the body ends instead, the "," promised a value the body does not
    // hold.
    if (AtEndTag()) {
        Where(Log() << "**ERR** " << "XMLObjectStream::ReadNumber passing a \",\" with no value after it", comma)
            << EndLine;
        Advance();
    }
}

inline void XMLObjectStream::EndNumber() {
    switch (*scan) {
        case '"':
            PassQuoteValue();
            break;
        case ',':
            EndNumberAtComma();
            break;
        default:
            if (*scan == '<' && scan[1] != '/' && state == kBody) {
                // An element, or a "<" that opens no tag, right after the
                // number: no number holds it, and the value's own end tag is
                // further on. Taken for the value's end, the element was
                // read as the next of the object, and the value's end tag
                // ended the object.
                PassRestOfValue("ReadNumber", "after a number");
            } else {
                Advance();
            }
            break;
    }
}

inline bool XMLObjectStream::EndsNumberQuickly(char* end) {
    // Nearly every body's number ends at its end tag or a list's ",", and
    // every start tag's at its closing quote.
    switch (*end) {
        case '<':
            if (end[1] != '/' || end < takenValueEnd) {
                return false;
            }
            scan = end;
            Advance();
            return true;
        case ',':
            if (state != kBody) {
                return false;
            }
            scan = end;
            EndNumberAtComma();
            return true;
        case '"':
            if (state == kBody) {
                return false;
            }
            scan = end;
            PassQuoteValue();
            return true;
        default:
            return false;
    }
}

int32_t XMLObjectStream::ReadNumber() {
    char* const start = scan;
    const QuickInteger quick = QuickIntegerAt(*start == '"' ? start + 1 : start);
    if (quick.end && EndsNumberQuickly(quick.end)) {
        return quick.value;
    }
    return ReadNumberInFull(start);
}

float XMLObjectStream::ReadRealValue() {
    char* const start = scan;
    const QuickReal quick = QuickRealAt(*start == '"' ? start + 1 : start);
    if (quick.end && EndsNumberQuickly(quick.end)) {
        return quick.value;
    }
    return ReadRealValueInFull(start);
}

int32_t XMLObjectStream::ReadNumberInFull(char* const start) {
    int32_t value = 0;
    NumberFit fit = NumberFit::kNone;
    char* end = PastInteger(*start == '"' ? start + 1 : start, value, fit);
    // A value that begins with a section (the writer's CDATA, a hand edit's
    // comment) is read as the text it gives.
    if ((fit != NumberFit::kHeld || !EndsNumberAt(end)) && TakesSectionsAt(start)) {
        end = PastInteger(start, value, fit);
    }
    if (fit != NumberFit::kHeld || !EndsNumberAt(end)) {
        float unused = 0.0f;
        ReadNumberAgain(start, true, value, unused);
        return value;
    }
    scan = end;
    EndNumber();
    return value;
}

float XMLObjectStream::ReadRealValueInFull(char* const start) {
    float value = 0.0f;
    NumberFit fit = NumberFit::kNone;
    char* end = PastReal(*start == '"' ? start + 1 : start, value, fit);
    if ((fit != NumberFit::kHeld || !EndsNumberAt(end)) && TakesSectionsAt(start)) {
        end = PastReal(start, value, fit);
    }
    if (fit != NumberFit::kHeld || !EndsNumberAt(end)) {
        int32_t unused = 0;
        ReadNumberAgain(start, false, unused, value);
        return value;
    }
    scan = end;
    EndNumber();
    return value;
}

void XMLObjectStream::ReadNumberAgain(char* start, bool integer, int32_t& integerValue, float& realValue) {
    const char* const operation = integer ? "ReadNumber" : "ReadRealValue";
    scan = start;
    PassBeforeNumber();
    char* const number = scan;
    // A section inside the number, after a sign, a point or an "e" as after
    // a digit: the rest of the value taken, as the text it holds, before the
    // number is read.
    char* inside = number;
    while (IsNumberCharacter(*inside)) {
        ++inside;
    }
    TakesSectionsAt(inside);
    NumberFit fit = NumberFit::kNone;
    char* const end = integer ? PastInteger(number, integerValue, fit) : PastReal(number, realValue, fit);
    scan = end;
    if (fit == NumberFit::kPastRange) {
        LogNumberPastRange(operation, number, end, integer, integerValue, realValue);
    }
    const bool told = PassAfterNumber(operation);
    if (fit == NumberFit::kNone && !told) {
        Where(Log() << "**ERR** " << "XMLObjectStream::" << operation << " no number where one belongs", number)
            << EndLine;
    }
    EndNumber();
}

bool XMLObjectStream::PassWhiteAroundNumber() {
    // An indenting tool's line ends and tabs around a number, and a hand
    // edit's comments, are no part of it. A section taken leaves its text
    // where the cursor stands.
    const char* const before = scan;
    bool taken = false;
    for (SkipWhite(); TakesSectionsAt(scan); SkipWhite()) {
        taken = true;
    }
    return taken || scan != before;
}

void XMLObjectStream::PassBeforeNumber() {
    // A start tag's value opens with its quote; a body may quote its number
    // too, inside white space or a section.
    const bool quoted = *scan == '"';
    if (quoted) {
        ++scan;
    }
    PassWhiteAroundNumber();
    if (!quoted && state == kBody && *scan == '"') {
        ++scan;
        PassWhiteAroundNumber();
    }
}

bool XMLObjectStream::PassAfterNumber(const char* operation) {
    PassWhiteAroundNumber();
    if (state == kBody && *scan == '"') {
        ++scan;
        PassWhiteAroundNumber();
    }
    if (EndsNumberAt(scan) || EndsText(scan)) {
        return false;
    }
    // Taken for digits, such characters made another number of it, with
    // nothing to tell; the number written is read and the rest told.
    char* const start = scan;
    while (!EndsNumberAt(scan) && !EndsText(scan)) {
        ++scan;
    }
    Where(Log() << "**ERR** " << "XMLObjectStream::" << operation << " passing the text \""
                << Shown(start, static_cast<int32_t>(scan - start)).c_str() << "\" in a number",
          start)
        << EndLine;
    return true;
}

void XMLObjectStream::LogNumberPastRange(const char* operation, const char* number, const char* end, bool integer,
                                         int32_t integerValue, float realValue) {
    Console& line = Log() << "**ERR** " << "XMLObjectStream::" << operation << " the number \""
                          << Shown(number, static_cast<int32_t>(end - number)).c_str() << "\" is ";
    if (integer) {
        line << "past what 32 bits hold; read as " << integerValue;
    } else {
        line << (realValue == 0.0f ? "nearer 0 than the smallest Real; read as 0" : "past the largest Real");
    }
    Where(line, number) << EndLine;
}

int32_t XMLObjectStream::PropertyTextId(const char* text, const char*& path) {
    // Read as every integer is, from a copy of its own: the ":" ends it.
    char* const copy = const_cast<char*>(text);
    int32_t id = 0;
    NumberFit fit = NumberFit::kNone;
    const char* end = PastInteger(copy, id, fit);
    if (fit == NumberFit::kPastRange) {
        LogNumberPastRange("ReadNumber", text, end, true, id, 0.0f);
    }
    const char* colon = end;
    while (*colon && *colon != ':') {
        ++colon;
    }
    if (colon != end || fit == NumberFit::kNone) {
        Log() << "**ERR** " << "XMLObjectStream::ReadNumber passing the text \""
              << Shown(end, static_cast<int32_t>(colon - end)).c_str() << "\" in a number" << EndLine;
    }
    path = *colon == ':' ? colon + 1 : colon;
    return id;
}

int32_t XMLObjectStream::FormatReal(float value, char* text) {
    // No number is infinite: one past the largest Real reads back as past
    // it, with a line.
    if (std::isinf(value)) {
        const char* const form = value < 0.0f ? "-1e+39" : "1e+39";
        std::memcpy(text, form, std::strlen(form));
        return static_cast<int32_t>(std::strlen(form));
    }
    // The stream's own form, six significant digits, wherever it reads back
    // as the same Real, so that files written before read as before; more
    // digits where six name another, nine at most, which name every Real.
    for (int32_t digits = 6;; ++digits) {
        const std::to_chars_result written =
            std::to_chars(text, text + kRealTextSize, value, std::chars_format::general, digits);
        float back = 0.0f;
        const bool same = std::from_chars(text, written.ptr, back).ec == std::errc() &&
                          std::memcmp(&back, &value, sizeof(value)) == 0;
        if (same || digits == 9) {
            return static_cast<int32_t>(written.ptr - text);
        }
    }
}
