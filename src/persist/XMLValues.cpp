// The typed reads of object file text: values, lists and bit sets, each
// read as far as its form goes and ended at its own end tag.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "core/BitField.h"
#include "core/Console.h"
#include "persist/XMLCharacters.h"
#include "persist/XMLObjectStream.h"

using XMLCharacters::IsWhite;
using XMLCharacters::Shown;

void XMLObjectStream::LogMissingValues(const char* operation, int32_t taken) {
    Log() << "**ERR** " << "XMLObjectStream::" << operation << " the body ends " << missingValues
          << " values short of the " << taken << " it takes" << EndLine;
    missingValues = 0;
}

// Typed reads.

inline void XMLObjectStream::PassWordsWithoutValues(const char* operation) {
    if (state != kAttribute) {
        return;
    }
    // Nearly every start tag's attribute is a name and its "=".
    char* at = scan;
    while (XMLCharacters::kKinds[*at] == XMLCharacters::kPlain) {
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
    if (state == kEndOfElement) {
        // An empty element was passed with its name: 0, as an empty body
        // reads, and on to what follows, once. An empty group may be
        // entered next, so where it ended is kept.
        char* const ended = scan;
        Advance();
        KeepEmptyElementEnd(ended);
        return 0;
    }
    if (state == kBody) {
        // A second number after the first is no part of the value: left in
        // the body, it was taken for stray text, and the value's end tag
        // for the end of the object.
        const int32_t value = BodyHoldsNothing() ? 0 : ReadNumber();
        EndValues("ReadInteger", 1);
        return value;
    }
    // A count in a start tag can end its element ("/>", or an end tag right
    // after the ">"); the element may be entered next, so where it ended is
    // kept.
    if (*scan == '=') {
        // The words before the attribute's value, and its name, were passed.
        ++scan;
    }
    countAt = scan;
    const int32_t value = ReadNumber();
    char* const ended = state == kEndOfElement ? scan : nullptr;
    // At a body, the count's read stands at its text already: a ">", "="
    // or "/" that begins it is text, not the tag's.
    if (state != kBody) {
        Advance();
    }
    if (ended) {
        KeepEmptyElementEnd(ended);
    }
    return value;
}

uint32_t XMLObjectStream::ReadColour() {
    return static_cast<uint32_t>(ReadInteger());
}

float XMLObjectStream::ReadReal() {
    if (state == kEndOfElement) {
        // An empty element, as above.
        Advance();
        return 0.0f;
    }
    const float value = state == kBody && BodyHoldsNothing() ? 0.0f : ReadRealValue();
    EndValues("ReadReal", 1);
    // Past the largest Real, a lone Real is the largest: an infinite one
    // was written back as no number reads.
    return std::isinf(value) ? std::copysign(FLT_MAX, value) : value;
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
    if (state == kElement) {
        // The value's first content is an element (a section before it was
        // passed as stray text): no text, and the element is the value's,
        // not the object's next.
        --scan;
        state = kBody;
        PassRestOfValue("ReadString", "where its text belongs");
        Advance();
        return String();
    }
    if (state != kAttribute && state != kValue) {
        const char* start = scan;
        PassText();
        String text = String::Copy(start, static_cast<int32_t>(scan - start));
        EndValue("ReadString", "after its text");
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
    ReadItems(destination, count, stride, "Read");
}

void XMLObjectStream::ReadItems(String* destination, int32_t count, int32_t stride, const char* operation) {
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
    EndValue(operation, "values", count);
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
    const bool ended = CountEndedElement();
    if (state == kElement && !ended) {
        // An element where the items belong is the list's, not the object's
        // next: the read of the items tells it.
        --scan;
        state = kBody;
    }
    if (count < 0) {
        LogCount("ReadStringArray", "list length", "is out of range");
        count = 0;
        PassListBody();
    }
    // Every text after the first needs its ",", as in the other lists: a
    // damaged length would otherwise make millions of empty texts out of a
    // short file. The texts the body holds are read.
    const int32_t held = ended ? 1 : state == kBody ? ValuesInBody(true) : 0;
    if (count > held) {
        LogCount("ReadStringArray", "list length", "is more than the " + std::to_string(held) + " values its body holds");
        count = held;
    }
    values.SetCount(count);
    ReadItems(values.Data(), count, static_cast<int32_t>(sizeof(String)), "ReadStringArray");
}

int32_t XMLObjectStream::ReadListAttributes() {
    int32_t count = 0;
    while (state == kAttribute) {
        const Token name = ScanToken();
        if (name.Is("length") && state == kValue) {
            countAt = scan;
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
        LogCount(operation, "list length", "is out of range");
        return 0;
    }
    return count;
}

int32_t XMLObjectStream::ListLength(int32_t valuesEach, int32_t elementSize, const char* operation) {
    const int32_t length = ReadListAttributes();
    if (length < 0) {
        // No list has such a length: the list is refused, its body with it.
        CheckedCount(length, elementSize, operation);
        PassListBody();
        return 0;
    }
    // Every value after the first needs its ",": a length that the body
    // cannot hold is damaged (a value whose closing quote is missing reads
    // to the end of the text as digits), and its elements would only be
    // walked, never filled. The values the body holds are read.
    const int32_t values = state == kBody ? ValuesInBody(false) : 0;
    if (length > values) {
        LogCount(operation, "list length", "is more than the " + std::to_string(values) + " values its body holds");
        return CheckedCount(values / valuesEach, elementSize, operation);
    }
    return CheckedCount(length / valuesEach, elementSize, operation);
}

void XMLObjectStream::PassListBody() {
    if (state == kBody) {
        PassRestOfValue(nullptr, nullptr);
    }
}

int64_t XMLObjectStream::InputLeft() const {
    if (!scan || !buffer) {
        return 0;
    }
    return buffer->Length() - (scan - reinterpret_cast<const char*>(buffer->Data()));
}

int32_t XMLObjectStream::ValuesInBody(bool sectionsAreItems) {
    int32_t values = 1;
    // A body of numbers that holds nothing but white space and sections
    // holds no value; a text list's always holds one, maybe empty.
    bool held = sectionsAreItems;
    for (const char* c = scan; *c; ++c) {
        if (*c == ',') {
            ++values;
            held = true;
        } else if (*c == '<' && !IsTakenText(c)) {
            const char* const past = sections.Past(c);
            if (!past) {
                break;
            }
            // A number's read takes the text a section holds, a text list's
            // the section as the text of one item.
            if (!sectionsAreItems && !XMLSections::IsComment(c)) {
                for (const char* h = XMLSections::HeldFrom(c); h < XMLSections::HeldUpTo(past); ++h) {
                    values += *h == ',' ? 1 : 0;
                    held = held || !XMLCharacters::IsWhite(*h);
                }
            }
            c = past - 1;
        } else {
            held = held || !XMLCharacters::IsWhite(*c);
        }
    }
    return held ? values : 0;
}

void XMLObjectStream::Read(Array<int32_t>& values) {
    const int32_t count = ListLength(1, static_cast<int32_t>(sizeof(int32_t)), "Read");
    values.Resize(count * static_cast<int32_t>(sizeof(int32_t)));
    for (int32_t i = 0; i < count; ++i) {
        values[i] = 0;
        TakeNumber(values[i]);
    }
    EndValues("Read", count);
}

void XMLObjectStream::Read(Array<float>& values) {
    const int32_t count = ListLength(1, static_cast<int32_t>(sizeof(float)), "Read");
    values.Resize(count * static_cast<int32_t>(sizeof(float)));
    for (int32_t i = 0; i < count; ++i) {
        values[i] = 0.0f;
        TakeReal(values[i]);
    }
    EndValues("Read", count);
}

void XMLObjectStream::ReadVectorArray(Array<Vector>& values) {
    const int32_t count = ListLength(3, static_cast<int32_t>(sizeof(Vector)), "ReadVectorArray");
    values.Resize(count * static_cast<int32_t>(sizeof(Vector)));
    for (int32_t i = 0; i < count; ++i) {
        Vector& entry = values[i];
        entry = Vector{0.0f, 0.0f, 0.0f};
        TakeReal(entry.x);
        TakeReal(entry.y);
        TakeReal(entry.z);
    }
    EndValues("ReadVectorArray", count * 3);
}

void XMLObjectStream::Read(BitField& bits) {
    int32_t count = ReadInteger();
    PassRestOfStartTag("Read");
    if (count < 0) {
        // No set has such a length: it is refused, its body with it.
        LogCount("Read", "bit set length", "is out of range");
        bits.SetSize(0);
        if (state == kBody) {
            PassListBody();
            Advance();
        }
        return;
    }
    // A body may stop short of its length, a hand-edited one above all: the
    // bits it leaves out are clear. A length past eight bits for every byte
    // left in the text is no set any file could mean (a written body holds a
    // character a bit; packed as the binary form packs them, eight), and
    // would make a set larger than the file from a few bytes: the bits the
    // body holds are read.
    const bool held = static_cast<int64_t>(count) <= 8 * InputLeft() &&
                      (static_cast<int64_t>(count) + 31) / 32 * 4 < ByteBuffer::kMaxSize;
    if (state != kBody) {
        bits.SetSize(held ? count : 0);
        bits.ClearAll();
        return;
    }
    // White space before the bits is no bit, in a CDATA section too.
    PassWhiteAroundNumber();
    if (!held) {
        const int32_t inBody = PassBits(nullptr, INT32_MAX);
        LogCount("Read", "bit set length", "is more than the " + std::to_string(inBody) + " bits its body holds");
        count = inBody;
    }
    bits.SetSize(count);
    bits.ClearAll();
    PassBits(&bits, count);
    EndValue("Read", "bits", count);
}

int32_t XMLObjectStream::PassBits(BitField* bits, int32_t count) {
    // Each character is a bit: "1" sets it, any other leaves it clear. White
    // space after the last is none.
    char* at = scan;
    char* extra = nullptr;
    int32_t i = 0;
    int32_t white = 0;
    for (; !EndsText(at); ++at) {
        if (IsWhite(*at)) {
            ++white;
            continue;
        }
        i += white;
        white = 0;
        if (i >= count) {
            extra = extra ? extra : at;
        } else if (*at == '1' && bits) {
            bits->Set(i);
        }
        ++i;
    }
    if (!bits) {
        return i;
    }
    scan = at;
    if (extra) {
        // More bits than the length, the likeliest hand edit of a set.
        Where(Log() << "**ERR** " << "XMLObjectStream::Read passing \""
                    << Shown(extra, static_cast<int32_t>(at - extra)).c_str() << "\" after the " << count
                    << " bits it takes",
              extra)
            << EndLine;
    }
    return i;
}

void XMLObjectStream::PassRestOfStartTag(const char* operation) {
    PassWordsWithoutValues(operation);
    PassAttributes();
}

bool XMLObjectStream::BodyHoldsNothing() {
    if (*scan != '<') {
        return false;
    }
    PassWhiteAroundNumber();
    return AtEndTag();
}

void XMLObjectStream::KeepEmptyElementEnd(char* ended) {
    emptyElementEnd = ended;
    emptyElementNext = scan;
    emptyElementNextState = state;
}

void XMLObjectStream::LogCount(const char* operation, const char* what, const std::string& problem) const {
    // The count as written, up to its closing quote, and where it stands.
    const char* start = countAt ? countAt + (*countAt == '"' ? 1 : 0) : "";
    const char* end = start;
    while (*end && *end != '"' && *end != '<' && *end != '>') {
        ++end;
    }
    Where(Log() << "**ERR** " << "XMLObjectStream::" << operation << " " << what << " \""
                << Shown(start, static_cast<int32_t>(end - start)).c_str() << "\" " << problem.c_str(),
          start)
        << EndLine;
}
