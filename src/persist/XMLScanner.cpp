// Scanning object file text in place: the scanner, the typed reads of values,
// lists and bit sets, and the navigation the object model reads objects with.
#include <cstring>
#include <ostream>

#include "core/BitField.h"
#include "core/Console.h"
#include "persist/XMLObjectStream.h"

namespace {

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The characters that end an integer; the 0 byte ends everything.
bool EndsInteger(char c) {
    return c == 0 || c == '"' || c == '<' || c == ',' || c == ':';
}

bool EndsRealPart(char c) {
    return c == 0 || c == '"' || c == '<' || c == ',';
}

// Digits are taken unchecked: a character that is no digit changes the value
// rather than ending the number.
uint32_t HexDigit(char c) {
    if (c >= 'a') {
        return static_cast<uint32_t>(c - 'a' + 10);
    }
    if (c >= 'A') {
        return static_cast<uint32_t>(c - 'A' + 10);
    }
    return static_cast<uint32_t>(c - '0');
}

// Beyond this many steps of 10 or 0.1 every single-precision value has
// become infinite or 0: a longer exponent only costs time.
constexpr int32_t kExponentSteps = 200;

const char* const kStateNames[] = {"ATTRIBUTE", "VALUE", "BODY", "ELEMENT", "END_OF_ELEMENT", "END_OF_STREAM"};

template <class T>
T* At(T* data, int32_t i, int32_t stride) {
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(data) +
                                static_cast<uintptr_t>(static_cast<intptr_t>(i) * stride));
}

}  // namespace

XMLObjectStream::XMLObjectStream() = default;

XMLObjectStream::~XMLObjectStream() = default;

bool XMLObjectStream::OpenBuffer(ByteBuffer* given, uint32_t newMode) {
    mode = newMode;
    cursor = nullptr;
    if (!given) {
        buffer = nullptr;
        return false;
    }
    // The scanner writes into the text and relies on a 0 byte after it.
    ByteBuffer* text = given;
    if (given->IsWrapper() || given->Length() >= given->Capacity()) {
        text = ByteBuffer::Allocate(given->Length() + 1, false);
        std::memcpy(text->Data(), given->Data(), static_cast<size_t>(given->Length()));
        text->SetLength(given->Length());
    }
    text->Data()[text->Length()] = 0;
    buffer = text;
    cursor = reinterpret_cast<char*>(buffer->Data());
    state = kElement;
    if (cursor[0] == '<' && cursor[1] == '?') {
        while (*cursor && *cursor != '\n') {
            ++cursor;
        }
        if (*cursor) {
            ++cursor;
        }
    }
    Advance();
    return true;
}

int64_t XMLObjectStream::Tell() const {
    if (output) {
        return static_cast<int64_t>(output->tellp());
    }
    if (!buffer || !cursor) {
        return 0;
    }
    return cursor - reinterpret_cast<const char*>(buffer->Data());
}

// The scanner.

void XMLObjectStream::SkipWhite() {
    while (IsWhite(*cursor)) {
        ++cursor;
    }
}

bool XMLObjectStream::Advance() {
    switch (*cursor) {
        case 0:
            state = kEndOfStream;
            return true;
        case '/':
            ++cursor;
            if (*cursor == '>') {
                ++cursor;
            }
            SkipWhite();
            state = kEndOfElement;
            return true;
        case '=':
            ++cursor;
            state = kValue;
            return true;
        case '>':
            ++cursor;
            SkipWhite();
            if (*cursor != '<') {
                state = kBody;
                return true;
            }
            break;
        case '<':
            break;
        default:
            return false;
    }
    ++cursor;
    if (*cursor != '/') {
        state = kElement;
        return true;
    }
    while (*cursor && *cursor != '>') {
        ++cursor;
    }
    if (*cursor) {
        ++cursor;
    }
    SkipWhite();
    state = kEndOfElement;
    return true;
}

void XMLObjectStream::PassQuoteValue() {
    ++cursor;
    if (!Advance()) {
        state = kAttribute;
    }
}

int32_t XMLObjectStream::ReadNumber() {
    if (*cursor == '"') {
        ++cursor;
    }
    uint32_t value = 0;
    if (cursor[0] == '0' && cursor[1] == 'x') {
        cursor += 2;
        for (; !EndsInteger(*cursor); ++cursor) {
            value = value * 16 + HexDigit(*cursor);
        }
    } else {
        const bool negative = *cursor == '-';
        if (negative) {
            ++cursor;
        }
        for (; !EndsInteger(*cursor); ++cursor) {
            value = value * 10 + static_cast<uint32_t>(*cursor - '0');
        }
        if (negative) {
            value = 0 - value;
        }
    }
    switch (*cursor) {
        case '"':
            PassQuoteValue();
            break;
        case ':':
            break;
        case ',':
            ++cursor;
            SkipWhite();
            Advance();
            break;
        default:
            Advance();
            break;
    }
    return static_cast<int32_t>(value);
}

float XMLObjectStream::ReadRealValue() {
    if (*cursor == '"') {
        ++cursor;
    }
    float sign = 1.0f;
    if (*cursor == '-') {
        sign = -1.0f;
        ++cursor;
    }
    float value = 0.0f;
    for (; *cursor != '.' && *cursor != 'e' && !EndsRealPart(*cursor); ++cursor) {
        value = value * 10.0f + static_cast<float>(*cursor - '0');
    }
    if (*cursor == '.') {
        ++cursor;
        float weight = 0.1f;
        for (; *cursor != 'e' && !EndsRealPart(*cursor); ++cursor) {
            value += static_cast<float>(*cursor - '0') * weight;
            weight *= 0.1f;
        }
    }
    if (*cursor == 'e') {
        ++cursor;
        // The writer puts a sign before every exponent: "1.23457e+06".
        if (*cursor == '+') {
            ++cursor;
        }
        const int32_t exponent = ReadNumber();
        if (exponent > 0) {
            for (int32_t i = 0; i < exponent && i < kExponentSteps; ++i) {
                value *= 10.0f;
            }
        } else {
            for (int32_t i = 0; i > exponent && i > -kExponentSteps; --i) {
                value *= 0.1f;
            }
        }
        return value * sign;
    }
    switch (*cursor) {
        case '"':
            PassQuoteValue();
            break;
        case ',':
            ++cursor;
            SkipWhite();
            Advance();
            break;
        default:
            Advance();
            break;
    }
    return value * sign;
}

String XMLObjectStream::ReadToken() {
    char* start = cursor;
    if (*start == '"') {
        ++start;
        char* end = start;
        while (*end && *end != '"') {
            ++end;
        }
        cursor = end;
        if (*end) {
            ++cursor;
            *end = 0;
        }
        SkipWhite();
        if (!Advance()) {
            state = kAttribute;
        }
        return String::WrapData(start, static_cast<int32_t>(end - start));
    }
    char* end = start;
    while (!IsWhite(*end)) {
        cursor = end;
        if (Advance()) {
            // The structural character is passed; it becomes the token's end.
            *end = 0;
            return String::WrapData(start, static_cast<int32_t>(end - start));
        }
        ++end;
    }
    cursor = end;
    SkipWhite();
    if (!Advance()) {
        state = kAttribute;
    }
    *end = 0;
    return String::WrapData(start, static_cast<int32_t>(end - start));
}

String XMLObjectStream::ReadListItem() {
    const char* start = cursor;
    while (*cursor && *cursor != ',' && *cursor != '<') {
        ++cursor;
    }
    const String item = String::Copy(start, static_cast<int32_t>(cursor - start));
    if (*cursor == ',') {
        ++cursor;
        SkipWhite();
    }
    return item;
}

String XMLObjectStream::ReadAttributeName() {
    if (state != kAttribute) {
        return String();
    }
    SkipWhite();
    if (*cursor == '>' || *cursor == '/' || *cursor == 0) {
        Advance();
        return String();
    }
    const char* start = cursor;
    while (*cursor && *cursor != '=') {
        ++cursor;
    }
    return String::Copy(start, static_cast<int32_t>(cursor - start));
}

// Typed reads.

int32_t XMLObjectStream::ReadInteger() {
    if (state == kAttribute) {
        while (*cursor && *cursor != '=') {
            ++cursor;
        }
        if (*cursor) {
            ++cursor;
        }
    }
    const int32_t value = ReadNumber();
    Advance();
    return value;
}

uint32_t XMLObjectStream::ReadColour() {
    return static_cast<uint32_t>(ReadInteger());
}

float XMLObjectStream::ReadReal() {
    const float value = ReadRealValue();
    Advance();
    return value;
}

String XMLObjectStream::ReadString() {
    if (state != kAttribute) {
        const char* start = cursor;
        while (*cursor && *cursor != '<') {
            ++cursor;
        }
        const String text = String::Copy(start, static_cast<int32_t>(cursor - start));
        Advance();
        Advance();
        return text;
    }
    while (*cursor && *cursor != '=') {
        ++cursor;
    }
    if (*cursor) {
        ++cursor;
    }
    String text;
    if (*cursor == '"') {
        const char* start = ++cursor;
        while (*cursor && *cursor != '"') {
            ++cursor;
        }
        text = String::Copy(start, static_cast<int32_t>(cursor - start));
        if (*cursor) {
            ++cursor;
        }
    } else {
        const char* start = cursor;
        while (*cursor && *cursor != ' ' && *cursor != '>') {
            ++cursor;
        }
        text = String::Copy(start, static_cast<int32_t>(cursor - start));
    }
    SkipWhite();
    Advance();
    return text;
}

void XMLObjectStream::Read(Vector& value) {
    value.x = ReadRealValue();
    value.y = ReadRealValue();
    value.z = ReadRealValue();
    Advance();
}

void XMLObjectStream::ReadVector2(Vector2& value) {
    value.x = ReadRealValue();
    value.y = ReadRealValue();
    Advance();
}

void XMLObjectStream::Read(Quaternion& value) {
    value.x = ReadRealValue();
    value.y = ReadRealValue();
    value.z = ReadRealValue();
    value.w = ReadRealValue();
    Advance();
}

void XMLObjectStream::Read(Vector& position, Quaternion& rotation) {
    position.x = ReadRealValue();
    position.y = ReadRealValue();
    position.z = ReadRealValue();
    Read(rotation);
}

void XMLObjectStream::ReadIntegerPair(int32_t* values) {
    values[0] = ReadNumber();
    values[1] = ReadNumber();
    Advance();
}

void XMLObjectStream::ReadIntegerTriple(int32_t* values) {
    values[0] = ReadNumber();
    values[1] = ReadNumber();
    values[2] = ReadNumber();
    Advance();
}

void XMLObjectStream::Read(int32_t* destination, int32_t count, int32_t stride) {
    for (int32_t i = 0; i < count; ++i) {
        *At(destination, i, stride) = ReadNumber();
    }
    Advance();
}

void XMLObjectStream::Read(uint16_t* destination, int32_t count, int32_t stride) {
    for (int32_t i = 0; i < count; ++i) {
        *At(destination, i, stride) = static_cast<uint16_t>(ReadNumber());
    }
    Advance();
}

void XMLObjectStream::ReadIntegerPairs(int32_t* integers, float* reals, int32_t count, int32_t integerStride,
                                       int32_t realStride) {
    for (int32_t i = 0; i < count; ++i) {
        *At(integers, i, integerStride) = ReadNumber();
        *At(reals, i, realStride) = ReadRealValue();
    }
    Advance();
}

void XMLObjectStream::Read(float* destination, int32_t count, int32_t stride, int32_t components) {
    for (int32_t i = 0; i < count; ++i) {
        float* record = At(destination, i, stride);
        for (int32_t j = 0; j < components; ++j) {
            record[j] = ReadRealValue();
        }
    }
    Advance();
}

void XMLObjectStream::Read(String* destination, int32_t count, int32_t stride) {
    for (int32_t i = 0; i < count; ++i) {
        // Once the body is used up every further item is empty.
        *At(destination, i, stride) = (*cursor == '<' || *cursor == 0) ? String() : ReadListItem();
    }
    Advance();
    Advance();
}

int32_t XMLObjectStream::ReadListAttributes() {
    int32_t count = 0;
    while (state == kAttribute) {
        const String name = ReadToken();
        if (name.EqualsText("length") && state == kValue) {
            count = ReadNumber();
        } else {
            ReadToken();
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

void XMLObjectStream::ReadListInteger(int32_t* slot) {
    const char* before = cursor;
    const State was = state;
    const int32_t value = ReadNumber();
    if (slot) {
        *slot = value;
    }
    // A ":" ends an integer without being passed.
    if (cursor == before && state == was) {
        ++cursor;
    }
}

void XMLObjectStream::ReadListReal(float* slot) {
    const float value = ReadRealValue();
    if (slot) {
        *slot = value;
    }
}

void XMLObjectStream::Read(Array<int32_t>& values) {
    const int32_t count = CheckedCount(ReadListAttributes(), static_cast<int32_t>(sizeof(int32_t)), "Read");
    values.Resize(count * static_cast<int32_t>(sizeof(int32_t)));
    for (int32_t i = 0; state != kEndOfElement && state != kEndOfStream; ++i) {
        ReadListInteger(i < count ? &values[i] : nullptr);
    }
    Advance();
}

void XMLObjectStream::Read(Array<float>& values) {
    const int32_t count = CheckedCount(ReadListAttributes(), static_cast<int32_t>(sizeof(float)), "Read");
    values.Resize(count * static_cast<int32_t>(sizeof(float)));
    for (int32_t i = 0; state != kEndOfElement && state != kEndOfStream; ++i) {
        ReadListReal(i < count ? &values[i] : nullptr);
    }
    Advance();
}

void XMLObjectStream::ReadVectorArray(Array<Vector>& values) {
    const int32_t count =
        CheckedCount(ReadListAttributes() / 3, static_cast<int32_t>(sizeof(Vector)), "ReadVectorArray");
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
    if (count < 0 || count / 8 >= ByteBuffer::kMaxSize) {
        Log() << "**ERR** " << "XMLObjectStream::Read bit set length " << count << " is out of range" << EndLine;
        count = 0;
    }
    bits.SetSize(count);
    bits.ClearAll();
    if (state != kBody) {
        return;
    }
    for (int32_t i = 0; *cursor && *cursor != '<'; ++cursor, ++i) {
        if (*cursor == '1' && i < count) {
            bits.Set(i);
        }
    }
    Advance();
    Advance();
}

// Navigation.

String XMLObjectStream::NextElement() {
    while (state == kElement) {
        String name = ReadToken();
        if (!name.EqualsText("Connection")) {
            return name;
        }
        ReadConnection();
    }
    return String();
}

void XMLObjectStream::PassAttributes() {
    while (state == kAttribute) {
        SkipWhite();
        if (*cursor == '>' || *cursor == '/' || *cursor == 0) {
            Advance();
            continue;
        }
        while (*cursor && *cursor != '=') {
            ++cursor;
        }
        // The value goes, named or not: the cursor always moves on.
        ReadString();
    }
}

void XMLObjectStream::EnterElement() {
    PassAttributes();
}

void XMLObjectStream::SkipElement() {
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
            ReadToken();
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
    for (int32_t i = 0; cursor && i < 12 && cursor[i]; ++i) {
        next[i] = cursor[i];
    }
    Log() << "--DBG-- " << Log().IndentText() << "Stream in state " << kStateNames[state] << " " << label
          << ", next: " << static_cast<const char*>(next) << EndLine;
}
