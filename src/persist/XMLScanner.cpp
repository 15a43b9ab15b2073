// Scanning object file text in place: the scanner, the typed reads of values,
// lists and bit sets, and the navigation the object model reads objects with.
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "core/BitField.h"
#include "core/Console.h"
#include "persist/XMLCharacters.h"
#include "persist/XMLObjectStream.h"

using XMLCharacters::IsWhite;
using XMLCharacters::PastWhite;
using XMLCharacters::Shown;
using XMLCharacters::StartsName;

namespace {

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

// The length of the UTF-8 byte order mark the text begins with: 3, or 0
// for none. A text editor may save one before the text; it is no part of it.
int64_t ByteOrderMark(const char* text, int64_t length) {
    return length >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF' ? 3 : 0;
}

// Where the character stands in the text.
int32_t OffsetOf(const char* at, const char* text) {
    return static_cast<int32_t>(at - text);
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
    while (i < length && XMLCharacters::kKinds[text[i]] == XMLCharacters::kPlain) {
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

void XMLObjectStream::PassRestOfValue(const char* operation, const char* what, int32_t count) {
    // Taken for the value's end, an element inside it was read as the next
    // of the object, and the value's own end tag then ended the object, so
    // that the rest of the record was lost; left in the body, the rest of a
    // list was taken for stray text, with the same end. The value's own end
    // tag is the first one no start tag inside the value opened for itself.
    char* at = scan;
    int32_t depth = 0;
    while (*at) {
        if (*at != '<' || IsTakenText(at)) {
            ++at;
            continue;
        }
        if (const char* past = sections.Past(at)) {
            at += past - at;
            continue;
        }
        if (!OpensTag(at)) {
            ++at;
            continue;
        }
        const bool endTag = at[1] == '/';
        if (endTag && depth == 0) {
            break;
        }
        bool quoted = false;
        for (++at; *at && (quoted || *at != '>'); ++at) {
            quoted = *at == '"' ? !quoted : quoted;
        }
        if (!*at) {
            break;
        }
        depth += endTag ? -1 : (at[-1] == '/' ? 0 : 1);
        ++at;
    }
    if (operation) {
        Console& line = Log() << "**ERR** " << "XMLObjectStream::" << operation << " passing \""
                              << Shown(scan, static_cast<int32_t>(at - scan)).c_str() << "\" ";
        if (count >= 0) {
            line << "after the " << count << " " << what << " it takes";
        } else {
            line << what;
        }
        Where(line, scan) << EndLine;
    }
    if (!*at) {
        scan = at;
        state = kEndOfStream;
        return;
    }
    at += 2;
    while (*at && *at != '>') {
        ++at;
    }
    PassedEnd(*at ? at + 1 : at);
}

void XMLObjectStream::EndValueInBody(const char* operation, const char* what, int32_t count) {
    // A hand edit's sections after the last value: a comment is none of the
    // value, a CDATA section's text is.
    if (*scan == '<' && scan[1] == '!') {
        PassWhiteAroundNumber();
    }
    if (AtEndTag()) {
        Advance();
    } else {
        PassRestOfValue(operation, what, count);
    }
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
        while (XMLCharacters::kKinds[scan[length]] == XMLCharacters::kPlain) {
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

void XMLObjectStream::PassQuoteValue() {
    ++scan;
    AdvanceOr(kAttribute);
}

bool XMLObjectStream::TakesSectionsAt(char* at) {
    return *at == '<' && at[1] == '!' && !IsTakenText(at) && TakeValueSections(at);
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
    while (XMLCharacters::kKinds[*end] == XMLCharacters::kPlain) {
        ++end;
    }
    if (XMLCharacters::kKinds[*end] == XMLCharacters::kStructural) {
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
