/*
 * Declares a stream that keeps its elements in memory, for tests that check what an object writes
 * or feed it chosen input. Writing and reading share the public entry list, so the result of one
 * stream can be assigned to another and read there. Numeric reads go through a few helpers that
 * take values from the current entry, and the fixed-size float writes share one helper that drops
 * all-zero groups.
 */
#pragma once

#include <string>
#include <vector>

#include "core/Ref.h"
#include "object/Object.h"
#include "object/Property.h"
#include "StringTesting.h"

// The base: the object model's stream interface, or, for tests that open
// streams through the translators' registry (the runtime's), the
// translators' own base.
#ifdef RECORDING_STREAM_TRANSLATOR
#include "persist/StreamTranslator.h"
using RecordingStreamBase = StreamTranslator;
#else
#include "object/ObjectStream.h"
using RecordingStreamBase = ObjectStream;
#endif

// An object stream without a file form: writing keeps one entry per element
// written, leaving out what the file streams leave out (zeros unless forced,
// empty texts and arrays, transient objects), and nests objects under their
// element name ("Kid[1].Count"); reading offers a list of entries element by
// element. Connections are kept as entries named "Connection" and, as the
// file streams do, never offered to the reader.
class RecordingStream : public RecordingStreamBase {
public:
    // One element in several forms at once: the text is for comparing, the other members let a
    // reader get values back without parsing it. Which of them are filled depends on the write
    // call.
    struct Entry {
        std::string name;
        std::string text;  // how a test reads the value: "1 -0.5 2", "7!" when forced
        // Doubles hold every int32_t, uint32_t and float exactly, so a round trip loses nothing
        // even where the text is rounded.
        std::vector<double> numbers;
        std::vector<std::string> strings;
        std::vector<Property> handles;
        // Set for nested objects and for references to ones already written; reading hands back
        // this same object, not a copy.
        Ref<Object> object;
    };

    // The mode decides whether Serialise reads or writes, and may carry further flags such as the
    // snapshot one.
    explicit RecordingStream(uint32_t streamMode) { SetMode(streamMode); }

    // "Name=text" for every entry.
    std::vector<std::string> Lines() const;
    // Adds an entry to be read.
    Entry& Offer(const char* name, std::vector<double> numbers, const char* text = "");

    // Public so that a test can fill or copy it. Do this before the first NextElement, as the
    // cursor points into it.
    std::vector<Entry> entries;
    // Names the reading object passed over, in order; an empty list after a read shows that
    // nothing was rejected.
    std::vector<std::string> skipped;

    using ObjectStream::Read;

    Ref<Object> ReadObject(const Property& handle) override;
    // Conversion cuts towards zero, so an offered 2.9 reads as 2. An entry without numbers reads
    // as 0.
    int32_t ReadInteger() override { return static_cast<int32_t>(Number(0)); }
    float ReadReal() override { return static_cast<float>(Number(0)); }
    String ReadString() override;
    // Expects a number from 0 to 4294967295, as WriteColour stores it; 0xFF102030 is held as
    // 4279246896.
    uint32_t ReadColour() override { return static_cast<uint32_t>(Number(0)); }
    // Relies on x, y and z lying next to each other in memory; the same goes for the two- and
    // four-component types below.
    void Read(Vector& value) override { Fill(&value.x, 3); }
    void ReadVector2(Vector2& value) override { Fill(&value.x, 2); }
    void Read(Quaternion& value) override { Fill(&value.x, 4); }
    void ReadIntegerPair(int32_t* values) override { FillIntegers(values, 2); }
    void ReadIntegerTriple(int32_t* values) override { FillIntegers(values, 3); }
    void Read(Vector& position, Quaternion& rotation) override;
    void Read(Array<float>& values) override;
    void ReadVectorArray(Array<Vector>& values) override;
    void Read(Array<int32_t>& values) override;
    void Read(Array<Ref<Object>>& objects) override;
    void Read(Array<Property>& values) override;
    void Read(int32_t* destination, int32_t count, int32_t stride) override;
    // This read and the two below leave the destination untouched, so a test cannot use them to
    // check values.
    void ReadIntegerPairs(int32_t*, float*, int32_t, int32_t, int32_t) override {}
    void Read(uint16_t*, int32_t, int32_t) override {}
    void Read(float*, int32_t, int32_t, int32_t) override {}
    void Read(String* destination, int32_t count, int32_t stride) override;
    void Read(BitField& bits) override;
    String NextElement() override;
    void SkipElement() override;
    // Nested elements need no entering here, because nested members are separate entries in one
    // flat list.
    void EnterElement() override {}
    void LeaveElement() override {}
    void BindObject(Object*, bool) override {}
    void DumpState(const String&) override {}

    // Giving the top object an element name puts its members under "Root." and registers it, so a
    // reference back to it is written as "ref".
    void WriteObject(Object* object) override { WriteObjectProperty(String::Wrap("Root"), object, 0, nullptr); }
    void WriteConnection(const Connection* connection) override;
    void WriteInteger(const String& name, int32_t value, bool force) override;
    void WriteReal(const String& name, float value, bool force) override;
    void WriteString(const String& name, const String& value, bool force = false) override;
    void WriteVector(const String& name, const Vector& value, bool force = false) override {
        WriteFloats(name, &value.x, 3, force);
    }
    void WriteVector2(const String& name, const Vector2& value, bool force = false) override {
        WriteFloats(name, &value.x, 2, force);
    }
    void WriteQuaternion(const String& name, const Quaternion& value, bool force = false) override {
        WriteFloats(name, &value.x, 4, force);
    }
    void WriteTransform(const String& name, const Vector& position, const Quaternion& rotation) override;
    void WriteIntegerPair(const String& name, int32_t a, int32_t b, bool force = false) override;
    void WriteIntegerTriple(const String& name, int32_t a, int32_t b, int32_t c, bool force = false) override;
    void WriteColour(const String& name, uint32_t packed, bool force = false) override;
    void WriteObjectProperty(const String& name, Object* object, uint32_t flags, Object* prototype) override;
    void WriteObjectList(const String& name, const Array<Ref<Object>>& objects, uint32_t flags) override;
    void WriteReals(const String& name, const float* data, int32_t count, int32_t stride,
                    int32_t components) override;
    void WriteIntegers(const String& name, const int32_t* data, int32_t count, int32_t stride) override;
    // Recorded in decimal like other integers; the hexadecimal form matters only to streams with a
    // file form.
    void WriteHexIntegers(const String& name, const int32_t* data, int32_t count, int32_t stride) override {
        WriteIntegers(name, data, count, stride);
    }
    // Pairs and words add no entry, so their absence from the lines does not mean that the object
    // had none.
    void WriteIntegerPairs(const String&, const int32_t*, const float*, int32_t, int32_t, int32_t) override {}
    void WriteWords(const String&, const uint16_t*, int32_t, int32_t) override {}
    void WriteStrings(const String& name, const String* data, int32_t count, int32_t stride) override;
    void WritePropertyArray(const String& name, const Property* data, int32_t count, int32_t stride) override;
    void WriteBitField(const String& name, const BitField& bits) override;
    void BeginGroup(const String& name, GroupState& state, int32_t count) override;
    void EndGroup(GroupState& state) override;

private:
    Entry& Add(const String& name, const std::string& text);
    void WriteFloats(const String& name, const float* values, int32_t n, bool force = false);
    double Number(size_t i) const;
    void Fill(float* values, size_t n) const;
    void FillIntegers(int32_t* values, size_t n) const;

    // Empty at the top level, otherwise ending in a dot, such as "Kid[1].".
    std::string prefix;
    // Grows for the life of the stream, so an object written twice through one stream appears in
    // full only the first time.
    std::vector<const Object*> written;
    // Index of the entry to look at next, already one past the current one. It does not go back,
    // so a second read of the same entries needs a new stream.
    size_t next = 0;
    // Null before the first NextElement and after the last entry.
    const Entry* current = nullptr;
};

