// Scanning object file text in place: the scanner, the typed reads of values,
// lists and bit sets, and the navigation the object model reads objects with.
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "core/BitField.h"
#include "core/Console.h"
#include "persist/XMLObjectStream.h"

namespace {

// What each character is to the scanner: white space, a character the
// scanner stops at ("<", "/", "=", ">" and the 0 byte that ends the text),
// or part of a name or value.
enum CharacterKind : uint8_t { kPlain = 0, kWhite = 1, kStructural = 2 };

struct CharacterKinds {
    uint8_t kinds[256] = {};
    constexpr CharacterKinds() {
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
    uint8_t operator[](uint8_t c) const { return kinds[c]; }
};

constexpr CharacterKinds kCharacterKinds;

bool IsWhite(char c) {
    return kCharacterKinds[static_cast<uint8_t>(c)] == kWhite;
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

bool StartsName(char c) {
    return kNameStarts.starts[static_cast<uint8_t>(c)];
}

// A "<" opens a tag only before a name or the "/" of an end tag; any other
// "<" (alone on a line, before a space, a digit, a "<", an "=" or other
// punctuation) is text.
bool OpensTag(const char* at) {
    return at[0] == '<' && (at[1] == '/' || StartsName(at[1]));
}

bool OpensStartTag(const char* at) {
    return at[0] == '<' && StartsName(at[1]);
}

// The next "<" that opens a tag, or the end of the text; comments and CDATA
// sections are passed whole.
const char* NextTag(const char* at, XMLSections& sections) {
    while (*at && !OpensTag(at)) {
        const char* const past = *at == '<' ? sections.Past(at) : nullptr;
        at = past ? past : at + 1;
    }
    return at;
}

// From the "<" of a start tag: just past the element when it holds no
// element ("<N .../>", or "<N ...>" and its end tag with only white space or
// text between, a "<" that opens no tag among it); null when it holds an
// element or the text ends first. Text is passed as the reader passes it,
// up to the next "<" that opens a tag; heldText tells whether any stood
// there.
const char* EndOfElementWithoutElements(const char* at, XMLSections& sections, bool* heldText = nullptr) {
    bool quoted = false;
    for (++at; *at && (quoted || *at != '>'); ++at) {
        quoted = *at == '"' ? !quoted : quoted;
    }
    if (!*at) {
        return nullptr;
    }
    bool text = false;
    if (at[-1] != '/') {
        const char* const body = PastWhite(at + 1);
        at = NextTag(body, sections);
        if (at[0] != '<' || at[1] != '/') {
            return nullptr;
        }
        text = at != body;
        while (*at && *at != '>') {
            ++at;
        }
        if (!*at) {
            return nullptr;
        }
    }
    if (heldText) {
        *heldText = text;
    }
    return at + 1;
}

// From the "<" of a start tag: the start tag of the root element that
// follows, when the element is a root that holds no element and another
// root follows. Null otherwise.
const char* RootAfterRootWithoutElements(const char* at, XMLSections& sections) {
    const char* end = OpensStartTag(at) ? EndOfElementWithoutElements(at, sections) : nullptr;
    const char* next = end ? NextTag(end, sections) : nullptr;
    return next && OpensStartTag(next) ? next : nullptr;
}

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

// The characters after a number that end it: what follows a value in a
// quoted attribute, a list or a property text ("12:Path"; a Real takes no
// ":"). A "<" and the 0 byte end the text, which EndsText tells.
bool EndsNumber(char c, bool integer) {
    return c == '"' || c == ',' || (integer && c == ':');
}

// Beyond this many steps of 10 or 0.1 every single-precision value has
// become infinite or 0: a longer exponent only costs time.
constexpr int32_t kExponentSteps = 200;

// An integer from the character on (decimal, with an optional "-", or "0x"
// hexadecimal), as far as its digits go; past them. The digits are read
// from a cursor of the caller's own: the stream's would be written back at
// every one, since a character read may be a byte of the stream itself.
inline char* PastInteger(char* at, uint32_t& value) {
    value = 0;
    if (at[0] == '0' && at[1] == 'x') {
        at += 2;
        for (uint32_t digit = HexDigit(*at); digit < 16; digit = HexDigit(*++at)) {
            value = value * 16 + digit;
        }
        return at;
    }
    const bool negative = *at == '-';
    if (negative) {
        ++at;
    }
    for (uint32_t digit = DecimalDigit(*at); digit < 10; digit = DecimalDigit(*++at)) {
        value = value * 10 + digit;
    }
    if (negative) {
        value = 0 - value;
    }
    return at;
}

// A Real from the character on, with an optional "-", fraction and
// exponent, as far as it goes; past it. In single precision: each digit of
// the integer part as value x 10 + digit, fraction digits weighted 0.1,
// 0.01 and on, the exponent as that many steps of 10 or 0.1, the sign last.
inline char* PastReal(char* at, float& value) {
    value = 0.0f;
    const float sign = *at == '-' ? -1.0f : 1.0f;
    if (*at == '-') {
        ++at;
    }
    for (uint32_t digit = DecimalDigit(*at); digit < 10; digit = DecimalDigit(*++at)) {
        value = value * 10.0f + static_cast<float>(digit);
    }
    if (*at == '.') {
        float weight = 0.1f;
        for (uint32_t digit = DecimalDigit(*++at); digit < 10; digit = DecimalDigit(*++at)) {
            value += static_cast<float>(digit) * weight;
            weight *= 0.1f;
        }
    }
    if (*at == 'e') {
        ++at;
        // The writer puts a sign before every exponent: "1.23457e+06".
        const bool negative = *at == '-';
        if (negative || *at == '+') {
            ++at;
        }
        int32_t exponent = 0;
        for (uint32_t digit = DecimalDigit(*at); digit < 10; digit = DecimalDigit(*++at)) {
            exponent = exponent < kExponentSteps ? exponent * 10 + static_cast<int32_t>(digit) : exponent;
        }
        for (int32_t i = 0; i < exponent && i < kExponentSteps; ++i) {
            value = negative ? value * 0.1f : value * 10.0f;
        }
    }
    value *= sign;
    return at;
}

// The length of the UTF-8 byte order mark the text begins with: 3, or 0
// for none. A text editor may save one before the text; it is no part of it.
int64_t ByteOrderMark(const char* text, int64_t length) {
    return length >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF' ? 3 : 0;
}

// Where the character stands in the text.
int32_t OffsetOf(const char* at, const char* text) {
    return static_cast<int32_t>(at - text);
}

// Stray text is named in its line by its first characters at most.
constexpr int32_t kStrayTextShown = 32;

// Text as a line of the log quotes it: on one line, white space as spaces,
// none at the end, and only its first characters.
std::string Shown(const char* start, int32_t length) {
    while (length > 0 && IsWhite(start[length - 1])) {
        --length;
    }
    std::string shown(start, static_cast<size_t>(length < kStrayTextShown ? length : kStrayTextShown));
    for (char& c : shown) {
        c = IsWhite(c) ? ' ' : c;
    }
    if (length > kStrayTextShown) {
        shown += "...";
    }
    return shown;
}

StreamTranslator* MakeXMLObjectStream() {
    return new XMLObjectStream();
}

// The text form is the first translator: ".cog".
[[maybe_unused]] const bool kRegistered = StreamTranslator::RegisterTranslator(&MakeXMLObjectStream, ".cog");

const char* const kStateNames[] = {"ATTRIBUTE", "VALUE", "BODY", "ELEMENT", "END_OF_ELEMENT", "END_OF_STREAM"};

}  // namespace

XMLObjectStream::XMLObjectStream() {
    objects = new ObjectTable;
}

XMLObjectStream::~XMLObjectStream() = default;

bool XMLObjectStream::OpenBuffer(ByteBuffer* data, uint32_t newMode) {
    scan = nullptr;
    emptyElementEnd = nullptr;
    takenValueStart = nullptr;
    takenValueEnd = nullptr;
    if (!StreamTranslator::OpenBuffer(data, newMode)) {
        return false;
    }
    // The scanner writes into the text and relies on a 0 byte after it.
    if (data->IsWrapper() || data->Length() >= data->Capacity()) {
        ByteBuffer* text = ByteBuffer::Allocate(data->Length() + 1, false);
        std::memcpy(text->Data(), data->Data(), static_cast<size_t>(data->Length()));
        text->SetLength(data->Length());
        buffer = text;
    }
    buffer->Data()[buffer->Length()] = 0;
    scan = reinterpret_cast<char*>(buffer->Data());
    sections = XMLSections(scan + buffer->Length());
    state = kElement;
    scan += ByteOrderMark(scan, buffer->Length());
    if (scan[0] == '<' && scan[1] == '?') {
        while (*scan && *scan != '\n') {
            ++scan;
        }
    }
    // White space before the root is allowed; taken for its name, it cost
    // the whole root.
    SkipWhite();
    if (*scan && !OpensTag(scan)) {
        // Text before the root: the first read passes it with its line, so
        // that the line counts against that read.
        state = kBody;
    } else {
        Advance();
    }
    cursor = reinterpret_cast<const uint8_t*>(scan);
    return true;
}

namespace {

// Past an optional "<?...>" first line and white space, and the byte order
// mark a text editor may put before both.
int64_t TextStart(const char* text, int64_t length) {
    int64_t i = ByteOrderMark(text, length);
    if (length - i >= 2 && text[i] == '<' && text[i + 1] == '?') {
        while (i < length && text[i] != '\n') {
            ++i;
        }
    }
    while (i < length && IsWhite(text[i])) {
        ++i;
    }
    return i;
}

}  // namespace

String XMLObjectStream::Damage(const ByteBuffer& data) const {
    const char* const text = reinterpret_cast<const char*>(data.Data());
    int64_t length = text ? data.Length() : 0;
    while (length > 0 && (text[length - 1] == 0 || IsWhite(text[length - 1]))) {
        --length;
    }
    // The scanner ends the text at a 0 byte: one inside would silently drop
    // everything after it.
    if (const void* zero = length > 0 ? std::memchr(text, 0, static_cast<size_t>(length)) : nullptr) {
        return "it holds a 0 byte at offset " +
               String::FromDecimal(static_cast<int32_t>(static_cast<const char*>(zero) - text));
    }
    int64_t i = TextStart(text, length);
    // Text before the root, among elements and after the root, a "<" that
    // opens no tag with it, is passed by the reader with a line; so are
    // comments and CDATA sections, whatever they hold.
    XMLSections sections(text + length);
    bool rooted = false;
    int64_t open = 0;
    while (i < length) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (const char* past = sections.Past(text + i)) {
            i = past - text;
            continue;
        }
        if (i + 1 >= length || !OpensTag(text + i)) {
            ++i;
            continue;
        }
        rooted = true;
        const bool endTag = i + 1 < length && text[i + 1] == '/';
        bool quoted = false;
        int64_t j = i + 1;
        while (j < length && (quoted || text[j] != '>')) {
            quoted = text[j] == '"' ? !quoted : quoted;
            ++j;
        }
        if (j >= length) {
            return String::Wrap("it stops inside a tag");
        }
        if (endTag) {
            if (--open < 0) {
                return "it closes an element it never opened, at offset " + String::FromDecimal(static_cast<int32_t>(i));
            }
        } else if (text[j - 1] != '/') {
            ++open;
        }
        i = j + 1;
    }
    if (!rooted) {
        return String::Wrap("it holds no element");
    }
    if (open > 0) {
        return String::Wrap("it stops before its root element closes");
    }
    return String();
}

String XMLObjectStream::RootName() const {
    if (!buffer) {
        return String();
    }
    const char* const text = reinterpret_cast<const char*>(buffer->Data());
    const int64_t length = buffer->Length();
    XMLSections sections(text + length);
    // As the reader does, past text before the root, and past roots that
    // hold no element and another root follows.
    int64_t i = NextTag(text + TextStart(text, length), sections) - text;
    if (i + 1 >= length || text[i + 1] == '/') {
        return String();
    }
    for (const char* next = RootAfterRootWithoutElements(text + i, sections); next;
         next = RootAfterRootWithoutElements(next, sections)) {
        i = next - text;
    }
    const int64_t start = ++i;
    while (i < length && kCharacterKinds[static_cast<uint8_t>(text[i])] == kPlain) {
        ++i;
    }
    return String::Copy(text + start, static_cast<int32_t>(i - start));
}

void XMLObjectStream::Seek(int64_t position) {
    StreamTranslator::Seek(position);
    if (cursor) {
        scan = reinterpret_cast<char*>(buffer->Data()) + (cursor - buffer->Data());
    }
}

// The scanner.

void XMLObjectStream::SkipWhite() {
    scan = PastWhite(scan);
}

bool XMLObjectStream::PassTag(char* at) {
    if (StartsName(at[1])) {
        scan = at + 1;
        state = kElement;
        return true;
    }
    if (at[1] != '/') {
        return PassLoneLessThan(at);
    }
    at += 2;
    while (*at && *at != '>') {
        ++at;
    }
    if (*at) {
        ++at;
    }
    return PassedEnd(at);
}

bool XMLObjectStream::AdvanceOr(State unmoved) {
    char* at = scan;
    switch (*at) {
        case 0:
            state = kEndOfStream;
            return true;
        case '/':
            ++at;
            if (*at == '>') {
                ++at;
            }
            return PassedEnd(at);
        case '=':
            scan = at + 1;
            state = kValue;
            return true;
        case '>':
            at = PastWhite(at + 1);
            if (*at != '<') {
                scan = at;
                state = kBody;
                return true;
            }
            // A value's comments and CDATA sections are taken by its read,
            // which meets them: a start tag pays one character's test.
            return IsPlainLessThan(at) ? PassTag(at) : AdvanceIntoSections(at);
        case '<':
            return IsPlainLessThan(at) ? PassTag(at) : AdvanceAtSection(at, unmoved);
        default:
            state = unmoved;
            return false;
    }
}

bool XMLObjectStream::AdvanceIntoSections(char* at) {
    if (IsTakenText(at) || (at[1] == '!' && HoldsValueSections(at))) {
        scan = at;
        state = kBody;
        return true;
    }
    return PassTag(at);
}

bool XMLObjectStream::AdvanceAtSection(char* at, State unmoved) {
    if (IsTakenText(at)) {
        // A "<" that a CDATA section gave a value is text: what a read left
        // of the value goes with it.
        return PassTag(at + (takenValueEnd - at));
    }
    // A comment or CDATA section inside a value, met by its read's advance
    // (after a count, between numbers), is the value's: its read takes it,
    // a text list's item by item.
    if (at[1] == '!' && state == kBody && ValueEnd(at)) {
        state = unmoved;
        return false;
    }
    return PassTag(at);
}

bool XMLObjectStream::PassLoneLessThan(char* at) {
    // A "<" that opens no tag, taken for an element of no name, ended every
    // object around it.
    scan = at;
    PassStrayText();
    return Advance();
}

bool XMLObjectStream::PassedEnd(char* at) {
    scan = PastWhite(at);
    state = kEndOfElement;
    // Tested here, not in the call: past nearly every end tag the next
    // element follows at once.
    if (*scan != '<' && *scan) {
        PassStrayText();
    }
    return true;
}

void XMLObjectStream::PassStrayText() {
    // After an element only another element, or the end of the one around
    // it, may follow. Taking text there for the end of the object cost
    // every element after it, silently, the objects around it too.
    if (*scan == 0 || OpensTag(scan)) {
        return;
    }
    char* const start = scan;
    scan += NextTag(scan, sections) - scan;
    const int64_t offset = start - reinterpret_cast<const char*>(buffer->Data());
    Log() << "**ERR** " << "XMLObjectStream::NextElement passing the text \""
          << Shown(start, static_cast<int32_t>(scan - start)).c_str() << "\" where an element belongs, at offset "
          << offset << (path.IsEmpty() ? String() : " of " + path) << EndLine;
}

const char* XMLObjectStream::ValueEnd(const char* at) {
    // Text that stands before an element is no value: it is passed as
    // stray text, sections and all.
    if (!sections.Past(at)) {
        return nullptr;
    }
    const char* const end = NextTag(at, sections);
    return !*end || end[1] == '/' ? end : nullptr;
}

bool XMLObjectStream::HoldsValueSections(const char* at) {
    if (!ValueEnd(at)) {
        return false;
    }
    sectionsBodyStart = at;
    return true;
}

bool XMLObjectStream::TakeValueSections(char* at) {
    const char* const valueEnd = ValueEnd(at);
    if (!valueEnd) {
        return false;
    }
    char* const end = at + (valueEnd - at);
    // White space at the start of a body is no part of its text, as in a
    // body without sections; after the first characters it is.
    const bool atStart = at == sectionsBodyStart;
    sectionsBodyStart = nullptr;
    // Where each character of the text stood, for the lines about it.
    const char* const base = reinterpret_cast<const char*>(buffer->Data());
    std::string text;
    takenOffsets.clear();
    for (const char* c = at; c < end;) {
        const char* const past = *c == '<' ? sections.Past(c) : nullptr;
        if (!past) {
            if (!atStart || !text.empty() || !IsWhite(*c)) {
                text += *c;
                takenOffsets.push_back(OffsetOf(c, base));
            }
            ++c;
            continue;
        }
        if (XMLSections::IsComment(c)) {
            LogComment(c, past);
        } else {
            for (const char* held = XMLSections::HeldFrom(c); held < XMLSections::HeldUpTo(past); ++held) {
                text += *held;
                takenOffsets.push_back(OffsetOf(held, base));
            }
        }
        c = past;
    }
    // Never longer than what it was made from: the text moves to where the
    // first section began, its end tag after it and blanks after that, so
    // that what the read has passed, and everything after the end tag,
    // stays where it was.
    char* tagEnd = end;
    while (*tagEnd && *tagEnd != '>') {
        ++tagEnd;
    }
    if (*tagEnd) {
        ++tagEnd;
    }
    const size_t tagLength = static_cast<size_t>(tagEnd - end);
    std::memcpy(at, text.data(), text.size());
    std::memmove(at + text.size(), end, tagLength);
    char* const blanks = at + text.size() + tagLength;
    std::memset(blanks, ' ', static_cast<size_t>(tagEnd - blanks));
    takenValueStart = at;
    takenValueEnd = at + text.size();
    return !text.empty();
}

void XMLObjectStream::LogComment(const char* at, const char* past) {
    Where(Log() << "**ERR** " << "XMLObjectStream::NextElement passing the comment \""
                << Shown(at, static_cast<int32_t>(past - at)).c_str() << "\" in a value",
          at)
        << EndLine;
}

Console& XMLObjectStream::Where(Console& line, const char* at) const {
    // A property text is read from a copy of its own.
    const char* const text = reinterpret_cast<const char*>(buffer->Data());
    if (at < text || at > text + buffer->Length()) {
        return line;
    }
    // Taken text stands where its value's sections stood, not where it was
    // written.
    line << ", at offset "
         << (IsTakenText(at) ? takenOffsets[static_cast<size_t>(at - takenValueStart)] : OffsetOf(at, text));
    return path.IsEmpty() ? line : line << " of " << path;
}

void XMLObjectStream::PassText() {
    char* at = scan;
    for (;;) {
        while (*at && *at != '<') {
            ++at;
        }
        // Nearly every text ends at the "<" of its end tag.
        if (*at == 0 || IsPlainLessThan(at) || EndsText(at)) {
            break;
        }
        ++at;
    }
    scan = at;
}

void XMLObjectStream::PassRootsWithoutElements(const char* operation) {
    while (state == kElement) {
        char* const start = scan - 1;
        bool heldText = false;
        const char* const end = RootAfterRootWithoutElements(start, sections)
                                    ? EndOfElementWithoutElements(start, sections, &heldText)
                                    : nullptr;
        if (!end) {
            return;
        }
        int32_t length = 0;
        while (kCharacterKinds[static_cast<uint8_t>(scan[length])] == kPlain) {
            ++length;
        }
        Log() << "**ERR** " << operation << " passing the " << (heldText ? "element " : "empty element ")
              << String::Copy(scan, length) << (heldText ? " holding only text" : "")
              << " before the root element, at offset " << (start - reinterpret_cast<const char*>(buffer->Data()))
              << (path.IsEmpty() ? String() : " of " + path) << EndLine;
        // Any text between the two is told too.
        scan += end - scan;
        SkipWhite();
        PassStrayText();
        Advance();
    }
}

void XMLObjectStream::PassTextBeforeElements() {
    // Text right after the start tag: a body where the content is elements.
    if (state != kBody) {
        return;
    }
    PassStrayText();
    Advance();
}

void XMLObjectStream::EndValues(const char* operation, int32_t taken) {
    if (missingValues > 0) {
        Log() << "**ERR** " << "XMLObjectStream::" << operation << " the body ends " << missingValues
              << " values short of the " << taken << " it takes" << EndLine;
        missingValues = 0;
    }
    // Only a "," followed by more leaves the cursor inside the body: left
    // there, the rest of the body would be taken for the end of the
    // element, and every element after it in the object would be lost.
    if (state == kBody && !EndsText(scan)) {
        Log() << "**ERR** " << "XMLObjectStream::" << operation << " more values than the " << taken
              << " it takes; the rest are passed" << EndLine;
        PassText();
        Advance();
    }
    Advance();
}

void XMLObjectStream::PassQuoteValue() {
    ++scan;
    AdvanceOr(kAttribute);
}

bool XMLObjectStream::TakesSectionsAt(char* at) {
    return *at == '<' && at[1] == '!' && !IsTakenText(at) && TakeValueSections(at);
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

bool XMLObjectStream::TidyNumber(char* at) {
    if (at == scan) {
        // Nothing of a number read: white space or sections stand before it.
        return PassWhiteAroundNumber();
    }
    // A section inside the number: the rest of the value taken.
    return TakesSectionsAt(at);
}

void XMLObjectStream::PassRestOfNumber(const char* operation, bool integer) {
    PassWhiteAroundNumber();
    if (!EndsNumber(*scan, integer) && !EndsText(scan)) {
        // Taken for digits, such characters made another number of it, with
        // nothing to tell; the number written is read and the rest told.
        char* const start = scan;
        while (!EndsNumber(*scan, integer) && !EndsText(scan)) {
            ++scan;
        }
        Where(Log() << "**ERR** " << "XMLObjectStream::" << operation << " passing the text \""
                    << Shown(start, static_cast<int32_t>(scan - start)).c_str() << "\" in a number",
              start)
            << EndLine;
    }
}

inline bool XMLObjectStream::EndsNumberAt(const char* at, bool integer) const {
    // Nearly every number ends right at its end tag, a list's "," or its
    // closing quote.
    const char c = *at;
    return c == '<' ? IsPlainLessThan(at) : EndsNumber(c, integer);
}

inline void XMLObjectStream::EndNumber() {
    switch (*scan) {
        case '"':
            PassQuoteValue();
            break;
        case ':':
            break;
        case ',':
            ++scan;
            SkipWhite();
            Advance();
            break;
        default:
            Advance();
            break;
    }
}

int32_t XMLObjectStream::ReadNumber() {
    if (*scan == '"') {
        ++scan;
    }
    uint32_t value = 0;
    char* const at = PastInteger(scan, value);
    if (EndsNumberAt(at, true)) {
        scan = at;
    } else {
        // White space, sections or text that no number holds about it.
        scan = TidyNumber(at) ? PastInteger(scan, value) : at;
        PassRestOfNumber("ReadNumber", true);
    }
    EndNumber();
    return static_cast<int32_t>(value);
}

float XMLObjectStream::ReadRealValue() {
    if (*scan == '"') {
        ++scan;
    }
    float value = 0.0f;
    char* const at = PastReal(scan, value);
    if (EndsNumberAt(at, false)) {
        scan = at;
    } else {
        // White space, sections or text that no number holds about it.
        scan = TidyNumber(at) ? PastReal(scan, value) : at;
        PassRestOfNumber("ReadRealValue", false);
    }
    EndNumber();
    return value;
}

bool XMLObjectStream::Token::Is(const char* word) const {
    const size_t n = std::strlen(word);
    return static_cast<size_t>(length) == n && std::memcmp(text, word, n) == 0;
}

// Inside a tag the scan moves on through AdvanceOr, which sets the state
// itself: only the token's ends are kept across the call, in fewer saved
// registers on every token.
XMLObjectStream::Token XMLObjectStream::ScanToken() {
    char* start = scan;
    if (*start == '"') {
        ++start;
        char* end = start;
        while (*end && *end != '"') {
            ++end;
        }
        scan = end;
        if (*end) {
            ++scan;
            *end = 0;
        }
        SkipWhite();
        AdvanceOr(kAttribute);
        return Token{start, static_cast<int32_t>(end - start)};
    }
    // One pass to the first white space or structural character.
    char* end = start;
    while (kCharacterKinds[static_cast<uint8_t>(*end)] == kPlain) {
        ++end;
    }
    if (kCharacterKinds[static_cast<uint8_t>(*end)] == kStructural) {
        // The structural character is passed; it becomes the token's end.
        scan = end;
        Advance();
    } else {
        scan = PastWhite(end);
        AdvanceOr(kAttribute);
    }
    *end = 0;
    return Token{start, static_cast<int32_t>(end - start)};
}

// A copy: the names read this way (a library item's document) are kept by
// the resource manager long after the text is gone.
String XMLObjectStream::ReadToken() {
    const Token token = ScanToken();
    return String::Copy(token.text, token.length);
}

String XMLObjectStream::ReadListItem() {
    const char* start = scan;
    while (*scan != ',' && *scan != '<' && *scan) {
        ++scan;
    }
    String item;
    if (*scan == '<' && !EndsItems()) {
        item = ReadListItemWithSections(start);
    } else {
        item = String::Copy(start, static_cast<int32_t>(scan - start));
    }
    if (*scan == ',') {
        ++scan;
        SkipWhite();
    }
    return item;
}

String XMLObjectStream::ReadListItemWithSections(const char* start) {
    // An item's CDATA section is how the writer keeps an item that holds a
    // "," or a "<" or begins with a blank: what it holds is the item's,
    // its commas too. A comment is left out, as in a value.
    std::string item(start, static_cast<size_t>(scan - start));
    while (*scan != ',' && !EndsItems()) {
        const char* const past = *scan == '<' && !IsTakenText(scan) ? sections.Past(scan) : nullptr;
        if (!past) {
            item += *scan++;
        } else if (XMLSections::IsComment(scan)) {
            LogComment(scan, past);
            scan += past - scan;
        } else {
            const char* const held = XMLSections::HeldFrom(scan);
            item.append(held, static_cast<size_t>(XMLSections::HeldUpTo(past) - held));
            scan += past - scan;
        }
    }
    return String::Copy(item.data(), static_cast<int32_t>(item.size()));
}

String XMLObjectStream::ReadAttributeName() {
    if (state != kAttribute) {
        return String();
    }
    SkipWhite();
    if (*scan == '>' || *scan == '/' || *scan == 0) {
        Advance();
        return String();
    }
    const char* start = scan;
    while (*scan && *scan != '=') {
        ++scan;
    }
    return String::Copy(start, static_cast<int32_t>(scan - start));
}

// Typed reads.

inline void XMLObjectStream::PassWordsWithoutValues(const char* operation) {
    if (state != kAttribute) {
        return;
    }
    // Nearly every start tag's attribute is a name and its "=".
    char* at = scan;
    while (kCharacterKinds[static_cast<uint8_t>(*at)] == kPlain) {
        ++at;
    }
    if (*at == '=') {
        scan = at;
        return;
    }
    PassWordsBeforeValue(operation);
}

int32_t XMLObjectStream::ReadInteger() {
    emptyElementEnd = nullptr;
    PassWordsWithoutValues("ReadInteger");
    countOfList = state == kElement || state == kAttribute;
    // An element whose first content is an element (a group written with no
    // count) holds no number: one further on belongs to something else.
    if (state == kElement) {
        return 0;
    }
    // A count in a start tag can end its element ("/>", or an end tag right
    // after the ">"); the element may be entered next, so where it ended is
    // kept.
    const bool inStartTag = state == kAttribute;
    char* ended = state == kEndOfElement ? scan : nullptr;
    if (state == kAttribute && *scan == '=') {
        // The words before the attribute's value, and its name, were passed.
        ++scan;
    }
    const int32_t value = ReadNumber();
    if (inStartTag && state == kEndOfElement) {
        ended = scan;
    }
    // At a body, the count's read stands at its text already: a ">", "="
    // or "/" that begins it is text, not the tag's.
    if (state != kBody) {
        Advance();
    }
    if (ended) {
        emptyElementEnd = ended;
        emptyElementNext = scan;
        emptyElementNextState = state;
    }
    return value;
}

uint32_t XMLObjectStream::ReadColour() {
    return static_cast<uint32_t>(ReadInteger());
}

float XMLObjectStream::ReadReal() {
    const float value = ReadRealValue();
    EndValues("ReadReal", 1);
    return value;
}

String XMLObjectStream::ReadString() {
    PassWordsWithoutValues("ReadString");
    if (state == kEndOfElement) {
        // An empty body ("<Name></Name>", "<Name/>") was passed with the
        // element's name: only the advance every value read makes is left,
        // or the end of the object around it would be passed too.
        Advance();
        return String();
    }
    if (state != kAttribute) {
        const char* start = scan;
        PassText();
        const String text = String::Copy(start, static_cast<int32_t>(scan - start));
        Advance();
        Advance();
        return text;
    }
    if (*scan == '=') {
        ++scan;
    }
    String text;
    if (*scan == '"') {
        const char* start = ++scan;
        while (*scan && *scan != '"') {
            ++scan;
        }
        text = String::Copy(start, static_cast<int32_t>(scan - start));
        if (*scan) {
            ++scan;
        }
    } else {
        const char* start = scan;
        while (*scan && *scan != ' ' && *scan != '>') {
            ++scan;
        }
        text = String::Copy(start, static_cast<int32_t>(scan - start));
    }
    SkipWhite();
    Advance();
    return text;
}

bool XMLObjectStream::ValueHeld() {
    if (state == kAttribute) {
        PassAttributes();
    }
    if (state != kBody) {
        ++missingValues;
        return false;
    }
    return true;
}

void XMLObjectStream::Read(Vector& value) {
    TakeReal(value.x);
    TakeReal(value.y);
    TakeReal(value.z);
    EndValues("Read", 3);
}

void XMLObjectStream::ReadVector2(Vector2& value) {
    TakeReal(value.x);
    TakeReal(value.y);
    EndValues("ReadVector2", 2);
}

void XMLObjectStream::Read(Quaternion& value) {
    TakeReal(value.x);
    TakeReal(value.y);
    TakeReal(value.z);
    TakeReal(value.w);
    EndValues("Read", 4);
}

void XMLObjectStream::Read(Vector& position, Quaternion& rotation) {
    TakeReal(position.x);
    TakeReal(position.y);
    TakeReal(position.z);
    Read(rotation);
}

void XMLObjectStream::ReadIntegerPair(int32_t* values) {
    TakeNumber(values[0]);
    TakeNumber(values[1]);
    EndValues("ReadIntegerPair", 2);
}

void XMLObjectStream::ReadIntegerTriple(int32_t* values) {
    TakeNumber(values[0]);
    TakeNumber(values[1]);
    TakeNumber(values[2]);
    EndValues("ReadIntegerTriple", 3);
}

void XMLObjectStream::Read(int32_t* destination, int32_t count, int32_t stride) {
    for (int32_t i = 0; i < count; ++i) {
        TakeNumber(*Strided(destination, i, stride));
    }
    EndValues("Read", count);
}

void XMLObjectStream::Read(uint16_t* destination, int32_t count, int32_t stride) {
    for (int32_t i = 0; i < count; ++i) {
        if (ValueHeld()) {
            *Strided(destination, i, stride) = static_cast<uint16_t>(ReadNumber());
        }
    }
    EndValues("Read", count);
}

void XMLObjectStream::ReadIntegerPairs(int32_t* integers, float* reals, int32_t count, int32_t integerStride,
                                       int32_t realStride) {
    for (int32_t i = 0; i < count; ++i) {
        TakeNumber(*Strided(integers, i, integerStride));
        TakeReal(*Strided(reals, i, realStride));
    }
    EndValues("ReadIntegerPairs", count * 2);
}

void XMLObjectStream::Read(float* destination, int32_t count, int32_t stride, int32_t components) {
    for (int32_t i = 0; i < count; ++i) {
        float* record = Strided(destination, i, stride);
        for (int32_t j = 0; j < components; ++j) {
            TakeReal(record[j]);
        }
    }
    if (missingValues > 0) {
        Log() << "**ERR** " << "XMLObjectStream::Read the body ends " << missingValues << " values short of the "
              << count * components << " it takes" << EndLine;
        missingValues = 0;
    }
    // Values the caller did not ask for are passed, and the end tag with
    // them, as after the last value of a whole read.
    if (!EndsText(scan)) {
        PassText();
        Advance();
    }
    Advance();
}

void XMLObjectStream::Read(String* destination, int32_t count, int32_t stride) {
    if (CountEndedElement()) {
        // Its count's read passed the end of an element with no body, and
        // on to what follows, as every value read ends: passed again, the
        // end of the object around it went too.
        for (int32_t i = 0; i < count; ++i) {
            *Strided(destination, i, stride) = String();
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Once the body is used up every further item is empty.
        *Strided(destination, i, stride) = EndsItems() ? String() : ReadListItem();
    }
    Advance();
    Advance();
}

void XMLObjectStream::ReadStringArray(Array<String>& values) {
    int32_t count = ReadInteger();
    PassRestOfStartTag("ReadStringArray");
    if (!countOfList) {
        // A plain integer where the list belongs: reading it passed the
        // element, so the texts' end is not there to pass.
        if (count != 0) {
            Log() << "**ERR** " << "XMLObjectStream::ReadStringArray a single integer " << count
                  << " where a list belongs" << EndLine;
        }
        values.SetCount(0);
        return;
    }
    if (count < 0) {
        Log() << "**ERR** " << "ObjectStream::ReadStringArray count " << count << " is out of range" << EndLine;
        count = 0;
    }
    // Every text after the first needs its ",", as in the other lists: a
    // damaged length would otherwise make millions of empty texts out of a
    // short file.
    if (count > (CountEndedElement() ? 1 : ValuesInBody(true))) {
        Log() << "**ERR** " << "XMLObjectStream::ReadStringArray list length " << count
              << " is more than its body holds" << EndLine;
        count = 0;
        // The body is passed whole, as reading its texts would.
        PassText();
    }
    values.SetCount(count);
    Read(values.Data(), count, static_cast<int32_t>(sizeof(String)));
}

int32_t XMLObjectStream::ReadListAttributes() {
    int32_t count = 0;
    while (state == kAttribute) {
        const Token name = ScanToken();
        if (name.Is("length") && state == kValue) {
            count = ReadNumber();
        } else if (state == kValue) {
            ScanToken();
        } else if (name.length > 0) {
            // A word without a value: the token after it is the next
            // attribute's name, or the body's first value.
            LogWordWithoutValue("ReadListAttributes", name.text, name.length);
        }
    }
    return count;
}

int32_t XMLObjectStream::CheckedCount(int32_t count, int32_t elementSize, const char* operation) {
    if (count < 0 || static_cast<int64_t>(count) * elementSize >= ByteBuffer::kMaxSize) {
        Log() << "**ERR** " << "XMLObjectStream::" << operation << " list length " << count << " is out of range"
              << EndLine;
        return 0;
    }
    return count;
}

int32_t XMLObjectStream::ListLength(int32_t valuesEach, int32_t elementSize, const char* operation) {
    const int32_t length = ReadListAttributes();
    const int32_t count = CheckedCount(length / valuesEach, elementSize, operation);
    // Every value after the first needs its ",": a length that the body
    // cannot hold is damaged (a value whose closing quote is missing reads
    // to the end of the text as digits), and its elements would only be
    // walked, never filled.
    const int32_t values = state == kBody ? ValuesInBody(false) : 0;
    if (static_cast<int64_t>(count) * valuesEach > values) {
        Log() << "**ERR** " << "XMLObjectStream::" << operation << " list length " << length
              << " is more than its body holds" << EndLine;
        return 0;
    }
    return count;
}

int64_t XMLObjectStream::InputLeft() const {
    if (!scan || !buffer) {
        return 0;
    }
    return buffer->Length() - (scan - reinterpret_cast<const char*>(buffer->Data()));
}

int32_t XMLObjectStream::ValuesInBody(bool sectionsAreItems) {
    int32_t values = 1;
    for (const char* c = scan; *c; ++c) {
        if (*c == ',') {
            ++values;
        } else if (*c == '<' && !IsTakenText(c)) {
            const char* const past = sections.Past(c);
            if (!past) {
                break;
            }
            // A number's read takes the text a section holds, a text list's
            // the section as the text of one item.
            if (!sectionsAreItems && !XMLSections::IsComment(c)) {
                values += static_cast<int32_t>(std::count(XMLSections::HeldFrom(c), XMLSections::HeldUpTo(past), ','));
            }
            c = past - 1;
        }
    }
    return values;
}

void XMLObjectStream::ReadListInteger(int32_t* slot) {
    const char* before = scan;
    const State was = state;
    const int32_t value = ReadNumber();
    if (slot) {
        *slot = value;
    }
    // A ":" ends an integer without being passed.
    if (scan == before && state == was) {
        ++scan;
    }
}

void XMLObjectStream::ReadListReal(float* slot) {
    const float value = ReadRealValue();
    if (slot) {
        *slot = value;
    }
}

void XMLObjectStream::Read(Array<int32_t>& values) {
    const int32_t count = ListLength(1, static_cast<int32_t>(sizeof(int32_t)), "Read");
    values.Resize(count * static_cast<int32_t>(sizeof(int32_t)));
    for (int32_t i = 0; state != kEndOfElement && state != kEndOfStream; ++i) {
        ReadListInteger(i < count ? &values[i] : nullptr);
    }
    Advance();
}

void XMLObjectStream::Read(Array<float>& values) {
    const int32_t count = ListLength(1, static_cast<int32_t>(sizeof(float)), "Read");
    values.Resize(count * static_cast<int32_t>(sizeof(float)));
    for (int32_t i = 0; state != kEndOfElement && state != kEndOfStream; ++i) {
        ReadListReal(i < count ? &values[i] : nullptr);
    }
    Advance();
}

void XMLObjectStream::ReadVectorArray(Array<Vector>& values) {
    const int32_t count = ListLength(3, static_cast<int32_t>(sizeof(Vector)), "ReadVectorArray");
    values.Resize(count * static_cast<int32_t>(sizeof(Vector)));
    for (int32_t i = 0; state != kEndOfElement && state != kEndOfStream; ++i) {
        Vector* entry = i < count ? &values[i] : nullptr;
        ReadListReal(entry ? &entry->x : nullptr);
        ReadListReal(entry ? &entry->y : nullptr);
        ReadListReal(entry ? &entry->z : nullptr);
    }
    Advance();
}

void XMLObjectStream::Read(BitField& bits) {
    int32_t count = ReadInteger();
    PassRestOfStartTag("Read");
    // A body may stop short of its length, a hand-edited one above all: the
    // bits it leaves out are clear. A length past eight bits for every byte
    // left in the text is no set any file could mean (a written body holds a
    // character a bit; packed as the binary form packs them, eight), and
    // would make a set larger than the file from a few bytes.
    if (count < 0 || static_cast<int64_t>(count) > 8 * InputLeft() ||
        (static_cast<int64_t>(count) + 31) / 32 * 4 >= ByteBuffer::kMaxSize) {
        Log() << "**ERR** " << "XMLObjectStream::Read bit set length " << count << " is out of range" << EndLine;
        count = 0;
    }
    bits.SetSize(count);
    bits.ClearAll();
    if (state != kBody) {
        return;
    }
    for (int32_t i = 0; !EndsText(scan); ++scan, ++i) {
        if (*scan == '1' && i < count) {
            bits.Set(i);
        }
    }
    Advance();
    Advance();
}

// Navigation.

String XMLObjectStream::NextElement() {
    emptyElementEnd = nullptr;
    PassTextBeforeElements();
    while (state == kElement) {
        const Token name = ScanToken();
        if (!name.Is("Connection")) {
            return String::WrapData(name.text, name.length);
        }
        ReadConnection();
    }
    return String();
}

void XMLObjectStream::PassAttributes() {
    while (state == kAttribute) {
        SkipWhite();
        if (*scan == '>' || *scan == '/' || *scan == 0) {
            Advance();
            continue;
        }
        PassAttributeName();
        // The value goes, named or not: the scan always moves on.
        if (*scan == '=') {
            ReadString();
        }
    }
}

void XMLObjectStream::PassWordsBeforeValue(const char* operation) {
    // Looked for, a value's "=" lay in another element, and everything up
    // to it went.
    while (state == kAttribute) {
        SkipWhite();
        char* const start = scan;
        PassAttributeName();
        char* const after = PastWhite(scan);
        if (*after == '=') {
            // The value's read goes on from its "=": the name is passed once.
            scan = after;
            return;
        }
        if (scan > start) {
            LogWordWithoutValue(operation, start, static_cast<int32_t>(scan - start));
        }
        scan = after;
        if (*scan == '>' || *scan == '/' || *scan == 0) {
            Advance();
        }
    }
}

void XMLObjectStream::PassRestOfStartTag(const char* operation) {
    PassWordsWithoutValues(operation);
    PassAttributes();
}

void XMLObjectStream::LogWordWithoutValue(const char* operation, const char* word, int32_t length) {
    Log() << "**ERR** " << "XMLObjectStream::" << operation << " passing the word \"" << Shown(word, length).c_str()
          << "\" without a value in a start tag, at offset " << (word - reinterpret_cast<const char*>(buffer->Data()))
          << (path.IsEmpty() ? String() : " of " + path) << EndLine;
}

void XMLObjectStream::PassAttributeName() {
    // A word without a value (a blank a hand edit put inside an element's
    // name) ends at the white space or the tag's end after it: looked for,
    // the next "=" lay in another element, and everything up to it went.
    while (*scan && *scan != '=' && *scan != '>' && !IsWhite(*scan) && !(scan[0] == '/' && scan[1] == '>')) {
        ++scan;
    }
}

void XMLObjectStream::EnterElement() {
    // Reading the count of an element that ended in its start tag passed on
    // to what follows it, as a value read does; entered, it is an element
    // with nothing inside, whose end the following LeaveElement passes.
    if (CountEndedElement()) {
        scan = emptyElementEnd;
        state = kEndOfElement;
    }
    emptyElementEnd = nullptr;
    PassAttributes();
}

void XMLObjectStream::SkipElement() {
    // After a count that ended its element in the start tag, the element
    // is passed already: only its end is left, not the element after it.
    if (CountEndedElement()) {
        scan = emptyElementEnd;
        state = kEndOfElement;
    }
    emptyElementEnd = nullptr;
    PassAttributes();
    if (state != kEndOfElement) {
        int32_t depth = 1;
        while (state != kEndOfStream) {
            if (state == kElement) {
                ++depth;
            } else if (state == kEndOfElement) {
                if (depth == 1) {
                    break;
                }
                --depth;
            }
            if (state == kBody) {
                // A text is passed whole: a "/", "=" or ">" inside it is no
                // tag's, and taken for one it ended the skip in the text.
                PassText();
                Advance();
            } else {
                ScanToken();
            }
        }
        if (state == kEndOfStream) {
            return;
        }
    }
    Advance();
}

void XMLObjectStream::LeaveElement() {
    SkipElement();
}

void XMLObjectStream::DumpState(const String& label) {
    char next[13] = {};
    for (int32_t i = 0; scan && i < 12 && scan[i]; ++i) {
        next[i] = scan[i];
    }
    Log() << "--DBG-- " << Log().IndentText() << "Stream in state " << kStateNames[state] << " " << label
          << ", next: " << static_cast<const char*>(next) << EndLine;
}
