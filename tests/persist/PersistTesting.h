#pragma once

#include <string>
#include <vector>

#include "core/Ref.h"
#include "object/Object.h"
#include "object/Property.h"
#include "persist/StreamTranslator.h"
#include "persist/ModuleScripts.h"
#include "StringTesting.h"

// A plain object with one integer, for streams to write and read.
class Counter : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    String GetName() const override { return name.IsEmpty() ? Object::GetName() : name; }

    String name;
    int32_t count = 0;
};

// Stands in for the shader class that material names are bound to.
class TestUberShader : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};

// A translator of the simplest file form, one line per element:
// "object <class>", then "<name>=<value>" per value written, then "end".
// Three registrations, oldest first: "text" for ".txo", "newer" for ".TXO"
// (chosen for every ".txo" file, in any case), and "failing" for
// ".fail.txo", whose Open always fails.
class TextStream : public StreamTranslator {
public:
    explicit TextStream(const char* tag_ = "text") : tag(tag_) {}

    static StreamTranslator* MakeText() { return new TextStream("text"); }
    static StreamTranslator* MakeNewer() { return new TextStream("newer"); }
    static StreamTranslator* MakeFailing() { return new TextStream("failing"); }

    bool Open(const String& filePath) override;

    using ObjectStream::Read;

    Ref<Object> ReadObject(const Property& handle) override;
    int32_t ReadInteger() override { return std::atoi(value.c_str()); }
    float ReadReal() override { return static_cast<float>(std::atof(value.c_str())); }
    String ReadString() override { return String::Copy(value.c_str()); }
    uint32_t ReadColour() override { return 0; }
    void Read(Vector&) override {}
    void ReadVector2(Vector2&) override {}
    void Read(Quaternion&) override {}
    void ReadIntegerPair(int32_t*) override {}
    void ReadIntegerTriple(int32_t*) override {}
    void Read(Vector&, Quaternion&) override {}
    void Read(Array<float>&) override {}
    void ReadVectorArray(Array<Vector>&) override {}
    void Read(Array<int32_t>&) override {}
    void Read(Array<Ref<Object>>&) override {}
    void Read(Array<Property>&) override {}
    void Read(int32_t*, int32_t, int32_t) override {}
    void ReadIntegerPairs(int32_t*, float*, int32_t, int32_t, int32_t) override {}
    void Read(uint16_t*, int32_t, int32_t) override {}
    void Read(float*, int32_t, int32_t, int32_t) override {}
    void Read(String*, int32_t, int32_t) override {}
    void Read(BitField&) override {}
    String NextElement() override;
    void SkipElement() override {}
    void EnterElement() override {}
    void LeaveElement() override {}
    // Passes the object line.
    void BindObject(Object* object, bool nameRead) override;
    void DumpState(const String&) override {}

    void WriteObject(Object* object) override;
    void WriteConnection(const Connection*) override {}
    void WriteInteger(const String& name, int32_t number, bool force) override;
    void WriteReal(const String&, float, bool) override {}
    void WriteString(const String& name, const String& text, bool force = false) override;
    void WriteVector(const String&, const Vector&, bool) override {}
    void WriteVector2(const String&, const Vector2&, bool) override {}
    void WriteQuaternion(const String&, const Quaternion&, bool) override {}
    void WriteTransform(const String&, const Vector&, const Quaternion&) override {}
    void WriteIntegerPair(const String&, int32_t, int32_t, bool) override {}
    void WriteIntegerTriple(const String&, int32_t, int32_t, int32_t, bool) override {}
    void WriteColour(const String&, uint32_t, bool) override {}
    void WriteObjectProperty(const String&, Object*, uint32_t, Object*) override {}
    void WriteObjectList(const String&, const Array<Ref<Object>>&, uint32_t) override {}
    void WriteReals(const String&, const float*, int32_t, int32_t, int32_t) override {}
    void WriteIntegers(const String&, const int32_t*, int32_t, int32_t) override {}
    void WriteHexIntegers(const String&, const int32_t*, int32_t, int32_t) override {}
    void WriteIntegerPairs(const String&, const int32_t*, const float*, int32_t, int32_t, int32_t) override {}
    void WriteWords(const String&, const uint16_t*, int32_t, int32_t) override {}
    void WriteStrings(const String&, const String*, int32_t, int32_t) override {}
    void WritePropertyArray(const String&, const Property*, int32_t, int32_t) override {}
    void WriteBitField(const String&, const BitField&) override {}
    void BeginGroup(const String&, GroupState&, int32_t) override {}
    void EndGroup(GroupState&) override {}

    // Which registration made the stream.
    const char* tag;

private:
    // The next line of the buffer (without its end), or false at the end.
    bool NextLine(std::string& line);
    void WriteLine(const std::string& line);

    std::string value;
};

// Stands in for the script machine: finds a module's script the way the
// machine does (kind "Scripts", in that module alone) and keeps what it was
// asked and what it found.
class RecordingScriptRunner : public ModuleScriptRunner {
public:
    RecordingScriptRunner() { Install(this); }

    Ref<Object> RunFile(const String& scriptName, Module* module, Object* object, int32_t flags) override;

    struct Run {
        std::string name;
        Module* module;
        std::string found;  // the script's path, empty when missing
    };
    std::vector<Run> runs;
};


// Registers TextStream, newest, for the object file forms (".cog", ".jug");
// StopServingObjectFilesAsText takes the registrations back.
void ServeObjectFilesAsText();
void StopServingObjectFilesAsText();
