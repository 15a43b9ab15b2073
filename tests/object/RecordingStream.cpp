/*
 * Turns an object's serialised state into a flat list of named entries that a test can compare,
 * and plays such a list back as the input of a read. Write calls that record something end in Add,
 * which puts the current prefix before the name; nested objects extend that prefix while they
 * serialise themselves. On the read side NextElement moves a cursor to an entry and the read
 * methods take their values from it, so it has to be called first. Without a current entry they
 * yield zeros or empty values, or leave the destination alone.
 */
#include "RecordingStream.h"

#include <algorithm>
#include <sstream>

#include "core/BitField.h"
#include "object/Connection.h"
#include "StringTesting.h"

namespace {

std::string Number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string Joined(const std::vector<double>& numbers) {
    std::string text;
    for (double n : numbers) {
        text += (text.empty() ? "" : " ") + Number(n);
    }
    return text;
}

// The stride is in bytes, not elements, so values embedded in larger records can be reached.
// Widening before the multiplication keeps the product from overflowing 32 bits.
const uint8_t* At(const void* data, int32_t i, int32_t stride) {
    return static_cast<const uint8_t*>(data) + static_cast<size_t>(i) * static_cast<size_t>(stride);
}

}  // namespace

std::vector<std::string> RecordingStream::Lines() const {
    std::vector<std::string> lines;
    for (const Entry& entry : entries) {
        lines.push_back(entry.name + "=" + entry.text);
    }
    return lines;
}

// The name is taken as it stands, without the prefix. The returned reference points into the
// vector, so finish filling in the entry before the next Offer.
RecordingStream::Entry& RecordingStream::Offer(const char* name, std::vector<double> numbers, const char* text) {
    Entry entry;
    entry.name = name;
    entry.numbers = std::move(numbers);
    entry.text = text;
    // An empty text adds no string, which lets a caller assign the strings afterwards or leave the
    // entry purely numeric.
    if (*text) {
        entry.strings.push_back(text);
    }
    entries.push_back(entry);
    return entries.back();
}

// The reference holds until the next entry is added, because the vector may then move its storage.
// Callers therefore set the raw values straight away.
RecordingStream::Entry& RecordingStream::Add(const String& name, const std::string& text) {
    Entry entry;
    entry.name = prefix + Text(name);
    entry.text = text;
    entries.push_back(entry);
    return entries.back();
}

// A number the entry lacks reads as zero, so a short entry needs no check by the caller.
double RecordingStream::Number(size_t i) const {
    return current && i < current->numbers.size() ? current->numbers[i] : 0.0;
}

// Copies no more than the entry has and leaves the remaining values as they were: two numbers read
// into a vector change x and y and keep z.
void RecordingStream::Fill(float* values, size_t n) const {
    for (size_t i = 0; current && i < n && i < current->numbers.size(); ++i) {
        values[i] = static_cast<float>(current->numbers[i]);
    }
}

void RecordingStream::FillIntegers(int32_t* values, size_t n) const {
    for (size_t i = 0; current && i < n && i < current->numbers.size(); ++i) {
        values[i] = static_cast<int32_t>(current->numbers[i]);
    }
}

// Storing through the handle is optional: an empty handle or a null object skips it, and the
// caller still gets the result.
Ref<Object> RecordingStream::ReadObject(const Property& handle) {
    Ref<Object> object = current ? current->object : nullptr;
    if (object && !handle.IsEmpty()) {
        handle.SetObject(object);
    }
    return object;
}

String RecordingStream::ReadString() {
    if (!current) {
        return String();
    }
    // The raw string wins over the display text, which serves only when the entry has no strings.
    return String::Copy(current->strings.empty() ? current->text.c_str() : current->strings[0].c_str());
}

void RecordingStream::Read(Vector& position, Quaternion& rotation) {
    Fill(&position.x, 3);
    // The rotation needs all seven numbers, three for the position and then x, y, z, w, the order
    // WriteTransform uses. With fewer, it keeps its old value.
    if (current && current->numbers.size() >= 7) {
        rotation = {static_cast<float>(current->numbers[3]), static_cast<float>(current->numbers[4]),
                    static_cast<float>(current->numbers[5]), static_cast<float>(current->numbers[6])};
    }
}

void RecordingStream::Read(Array<float>& values) {
    const size_t n = current ? current->numbers.size() : 0;
    values.SetCount(static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        values[static_cast<int32_t>(i)] = static_cast<float>(current->numbers[i]);
    }
}

void RecordingStream::ReadVectorArray(Array<Vector>& values) {
    // Whole triples only: seven numbers give two vectors and the last number is dropped.
    const size_t n = current ? current->numbers.size() / 3 : 0;
    values.SetCount(static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        values[static_cast<int32_t>(i)] = {static_cast<float>(current->numbers[3 * i]),
                                           static_cast<float>(current->numbers[3 * i + 1]),
                                           static_cast<float>(current->numbers[3 * i + 2])};
    }
}

void RecordingStream::Read(Array<int32_t>& values) {
    const size_t n = current ? current->numbers.size() : 0;
    values.SetCount(static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        values[static_cast<int32_t>(i)] = static_cast<int32_t>(current->numbers[i]);
    }
}

void RecordingStream::Read(Array<Ref<Object>>& objects) {
    // Appends one element per call and keeps those already there, since a list arrives as separate
    // entries. A missing object still adds a null element.
    objects.Append(current ? current->object : nullptr);
}

void RecordingStream::Read(Array<Property>& values) {
    for (size_t i = 0; current && i < current->handles.size(); ++i) {
        values.Append(current->handles[i]);
    }
}

// Unlike FillIntegers, this sets every one of the count slots; those beyond the entry's numbers
// become zero.
void RecordingStream::Read(int32_t* destination, int32_t count, int32_t stride) {
    for (int32_t i = 0; i < count; ++i) {
        *reinterpret_cast<int32_t*>(const_cast<uint8_t*>(At(destination, i, stride))) =
            static_cast<int32_t>(Number(static_cast<size_t>(i)));
    }
}

// Slots past the last recorded string are emptied, so no old text survives in them.
void RecordingStream::Read(String* destination, int32_t count, int32_t stride) {
    for (int32_t i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        String* slot = reinterpret_cast<String*>(const_cast<uint8_t*>(At(destination, i, stride)));
        *slot = current && k < current->strings.size() ? String::Copy(current->strings[k].c_str()) : String();
    }
}

void RecordingStream::Read(BitField& bits) {
    // The text itself is the data here, one character per bit from index 0. "0101" gives size 4
    // with bits 1 and 3 set; a character other than '1' reads as clear.
    const std::string text = current ? current->text : std::string();
    bits.SetSize(static_cast<int32_t>(text.size()));
    bits.ClearAll();
    for (size_t i = 0; i < text.size(); ++i) {
        bits.Put(static_cast<int32_t>(i), text[i] == '1');
    }
}

String RecordingStream::NextElement() {
    while (next < entries.size() && entries[next].name == "Connection") {
        ++next;
    }
    if (next >= entries.size()) {
        // Dropping the entry at the end makes later reads fall back to their defaults instead of
        // repeating the last element. The empty name tells the caller that the list is used up.
        current = nullptr;
        return String();
    }
    // The cursor points into the entries vector, so the vector must not grow or be replaced while
    // the element is being read.
    current = &entries[next++];
    return String::Copy(current->name.c_str());
}

void RecordingStream::SkipElement() {
    skipped.push_back(current ? current->name : std::string());
}

void RecordingStream::WriteConnection(const Connection* connection) {
    Add(String::Wrap("Connection"), Text(connection->Source().Path()) + " -> " + Text(connection->Target().Path()));
}

void RecordingStream::WriteInteger(const String& name, int32_t value, bool force) {
    if (value != 0 || force) {
        // The qualified call reaches the free function, which the member of the same name would
        // otherwise hide. The mark goes into the text alone: a forced 7 has the text "7!" and the
        // number 7.
        Add(name, ::Number(value) + (force ? "!" : "")).numbers = {static_cast<double>(value)};
    }
}

void RecordingStream::WriteReal(const String& name, float value, bool force) {
    if (value != 0.0f || force) {
        Add(name, ::Number(value) + (force ? "!" : "")).numbers = {static_cast<double>(value)};
    }
}

void RecordingStream::WriteString(const String& name, const String& value, bool force) {
    // A forced empty string is recorded without a mark, since adding one would change the text
    // being compared.
    if (!value.IsEmpty() || force) {
        Add(name, Text(value)).strings = {Text(value)};
    }
}

void RecordingStream::WriteFloats(const String& name, const float* values, int32_t n, bool force) {
    std::vector<double> numbers(values, values + n);
    // One component other than zero keeps the whole group, so {0, 2, 0} is written as "0 2 0".
    // Force adds no mark here.
    if (force || std::any_of(numbers.begin(), numbers.end(), [](double v) { return v != 0.0; })) {
        Add(name, Joined(numbers)).numbers = numbers;
    }
}

void RecordingStream::WriteTransform(const String& name, const Vector& position, const Quaternion& rotation) {
    // An identity rotation has w = 1, so a transform at the origin is still written as "0 0 0 0 0
    // 0 1".
    const float values[7] = {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w};
    WriteFloats(name, values, 7);
}

void RecordingStream::WriteIntegerPair(const String& name, int32_t a, int32_t b, bool force) {
    if (a || b || force) {
        std::vector<double> numbers = {static_cast<double>(a), static_cast<double>(b)};
        Add(name, Joined(numbers)).numbers = numbers;
    }
}

void RecordingStream::WriteIntegerTriple(const String& name, int32_t a, int32_t b, int32_t c, bool force) {
    if (a || b || c || force) {
        std::vector<double> numbers = {static_cast<double>(a), static_cast<double>(b), static_cast<double>(c)};
        Add(name, Joined(numbers)).numbers = numbers;
    }
}

void RecordingStream::WriteColour(const String& name, uint32_t packed, bool force) {
    if (packed || force) {
        std::ostringstream out;
        // Hexadecimal without padding: 0xFF102030 gives "ff102030", but 0x0A gives just "a".
        out << std::hex << packed;
        Add(name, out.str()).numbers = {static_cast<double>(packed)};
    }
}

void RecordingStream::WriteObjectProperty(const String& name, Object* object, uint32_t, Object* prototype) {
    if (!object) {
        return;
    }
    const std::string className = Text(object->GetClass()->name);
    // Objects are matched by address. A second meeting records a reference and does not descend
    // again.
    if (std::find(written.begin(), written.end(), object) != written.end()) {
        Add(name, "ref " + className).object = object;
        return;
    }
    // Must come before Serialise: an object that leads back to itself then ends in a "ref" entry
    // instead of endless recursion.
    written.push_back(object);
    Add(name, "<" + className + ">").object = object;
    // Members written by the nested call get this element's name in front, "Kid[1]." plus "Count"
    // for example. Restoring the saved prefix returns the object's later properties to their own
    // level.
    const std::string outer = prefix;
    prefix += Text(name) + ".";
    object->Serialise(this, prototype, nullptr);
    prefix = outer;
}

void RecordingStream::WriteObjectList(const String& name, const Array<Ref<Object>>& objects, uint32_t flags) {
    for (int32_t i = 0; i < objects.Count(); ++i) {
        Object* object = objects[i];
        // Skipped elements still use up their index, so with a transient second element the third
        // is written as "[2]".
        if (object && !object->IsTransient()) {
            String element = name;
            element.AppendChar('[');
            element.Append(String::FromDecimal(i));
            element.AppendChar(']');
            WriteObjectProperty(element, object, flags, nullptr);
        }
    }
}

void RecordingStream::WriteReals(const String& name, const float* data, int32_t count, int32_t stride,
                                 int32_t components) {
    if (!data || count <= 0) {
        return;
    }
    std::vector<double> numbers;
    for (int32_t i = 0; i < count; ++i) {
        const float* record = reinterpret_cast<const float*>(At(data, i, stride));
        // Records are flattened into one run: two records of three components give six numbers,
        // the form ReadVectorArray splits again. Zeros are kept, as dropping them would shift the
        // rest.
        numbers.insert(numbers.end(), record, record + components);
    }
    Add(name, Joined(numbers)).numbers = numbers;
}

void RecordingStream::WriteIntegers(const String& name, const int32_t* data, int32_t count, int32_t stride) {
    if (!data || count <= 0) {
        return;
    }
    std::vector<double> numbers;
    for (int32_t i = 0; i < count; ++i) {
        numbers.push_back(*reinterpret_cast<const int32_t*>(At(data, i, stride)));
    }
    Add(name, Joined(numbers)).numbers = numbers;
}

void RecordingStream::WriteStrings(const String& name, const String* data, int32_t count, int32_t stride) {
    if (!data || count <= 0) {
        return;
    }
    Entry& entry = Add(name, "");
    // The count is stored as the entry's number so that a reader can fetch it with ReadInteger
    // before asking for the strings.
    entry.numbers = {static_cast<double>(count)};
    for (int32_t i = 0; i < count; ++i) {
        const std::string text = Text(*reinterpret_cast<const String*>(At(data, i, stride)));
        // The commas are for display. The strings are kept separately, so one that contains a
        // comma still reads back whole.
        entry.text += (i ? "," : "") + text;
        entry.strings.push_back(text);
    }
}

void RecordingStream::WritePropertyArray(const String& name, const Property* data, int32_t count, int32_t stride) {
    if (!data || count <= 0) {
        return;
    }
    Entry& entry = Add(name, "");
    for (int32_t i = 0; i < count; ++i) {
        const Property& handle = *reinterpret_cast<const Property*>(At(data, i, stride));
        entry.text += (i ? "," : "") + Text(handle.Path());
        entry.handles.push_back(handle);
    }
}

void RecordingStream::WriteBitField(const String& name, const BitField& bits) {
    // Only a field of size zero is left out; four clear bits are written as "0000", which
    // preserves the size.
    if (bits.Size() == 0) {
        return;
    }
    std::string text;
    for (int32_t i = 0; i < bits.Size(); ++i) {
        text += bits.Get(i) ? '1' : '0';
    }
    Add(name, text);
}

void RecordingStream::BeginGroup(const String& name, GroupState& state, int32_t) {
    state.name = name;
    // The caller's state holds the outer prefix, so groups can nest if each is closed with its own
    // state. Clearing the prefix gives entries inside the group bare names until EndGroup puts it
    // back.
    state.previousPrefix = String::Copy(prefix.c_str());
    prefix.clear();
}

void RecordingStream::EndGroup(GroupState& state) {
    prefix = Text(state.previousPrefix);
}
