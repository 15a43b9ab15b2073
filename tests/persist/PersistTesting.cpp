/*
 * Supplies persistence tests with registered classes, a stream holding one element per line, and a
 * script runner that records its calls. Static initialisers add the classes and the stream makers.
 * Writing and reading both hand the stream to the object's Serialise. On the read side NextLine
 * moves the cursor and NextElement keeps the text after '=' in value, so a value has to be read
 * before the next element is asked for.
 */
#include "PersistTesting.h"

#include <cstdlib>
#include <ostream>

#include "core/Console.h"
#include "object/ClassOrder.h"
#include "persist/Resource.h"
#include "StringTesting.h"

namespace {

const ClassGetter kClasses[] = {
    &Counter::StaticClass,
    &TestUberShader::StaticClass,
};

const ClassList kList(ClassGroup::kTests, kClasses);

// Initialisers in one file run from top to bottom, so the order of these lines decides which maker
// is registered last.
const bool kTextRegistered = StreamTranslator::RegisterTranslator(&TextStream::MakeText, ".txo");
const bool kNewerRegistered = StreamTranslator::RegisterTranslator(&TextStream::MakeNewer, ".TXO");
const bool kFailingRegistered = StreamTranslator::RegisterTranslator(&TextStream::MakeFailing, ".fail.txo");

}  // namespace

Class* Counter::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Counter", sizeof(Counter), Object::StaticClass(), &CreateInstanceOf<Counter>,
                        &CopyInstanceOf<Counter>);
    // GetClass comes through here on every call, so the properties are made only when
    // BeginRegistration says so; otherwise each call would allocate them again.
    if (record.BeginRegistration()) {
        new PropertyInfo("Name", PropertyType::kString, 0, MemberOffset(&Counter::name), &record);
        new PropertyInfo("Count", PropertyType::kInteger, 0, MemberOffset(&Counter::count), &record);
    }
    return &record;
}

Class* TestUberShader::StaticClass() {
    ClassOrder::Ensure();
    static Class record("UberShader", sizeof(TestUberShader), Object::StaticClass(),
                        &CreateInstanceOf<TestUberShader>, &CopyInstanceOf<TestUberShader>);
    record.BeginRegistration();
    return &record;
}

bool TextStream::Open(const String& filePath) {
    if (std::string(tag) == "failing") {
        return false;
    }
    return StreamTranslator::Open(filePath);
}

bool TextStream::NextLine(std::string& line) {
    // An empty line still returns true: "a\n\nb" gives "a", "", "b" and then false, which leaves
    // line as it was.
    if (!buffer || !cursor) {
        return false;
    }
    const uint8_t* end = buffer->Data() + buffer->Length();
    if (cursor >= end) {
        return false;
    }
    const uint8_t* start = cursor;
    while (cursor < end && *cursor != '\n') {
        ++cursor;
    }
    line.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(cursor - start));
    if (cursor < end) {
        ++cursor;
    }
    return true;
}

void TextStream::WriteLine(const std::string& line) {
    if (output) {
        *output << line << '\n';
    }
}

Ref<Object> TextStream::ReadObject(const Property&) {
    std::string line;
    if (!NextLine(line) || line.rfind("object ", 0) != 0) {
        return Ref<Object>();
    }
    // Seven is the length of "object ", so "object Counter" asks for the class "Counter".
    Ref<Object> object = Class::CreateByName(String::Copy(line.c_str() + 7));
    if (object) {
        object->Serialise(this, nullptr, nullptr);
    }
    return object;
}

void TextStream::BindObject(Object*, bool nameRead) {
    std::string line;
    // Left unread, the object line would reach NextElement, which returns a line without '='
    // whole, so "object Counter" would pass for an element's name.
    if (!nameRead) {
        NextLine(line);
    }
}

String TextStream::NextElement() {
    std::string line;
    if (!NextLine(line) || line == "end") {
        return String();
    }
    const size_t equals = line.find('=');
    // Only the first '=' splits the line: "Name=a=b" gives the name "Name" and the value "a=b".
    value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    return String::Copy(line.substr(0, equals).c_str());
}

void TextStream::WriteObject(Object* object) {
    WriteLine("object " + Text(object->GetClass()->name));
    object->Serialise(this, nullptr, nullptr);
    WriteLine("end");
}

void TextStream::WriteInteger(const String& name, int32_t number, bool force) {
    // Zero is left out unless forced; a new Counter already starts at 0.
    if (number != 0 || force) {
        WriteLine(Text(name) + "=" + std::to_string(number));
    }
}

void TextStream::WriteString(const String& name, const String& text, bool force) {
    if (!text.IsEmpty() || force) {
        WriteLine(Text(name) + "=" + Text(text));
    }
}

Ref<Object> RecordingScriptRunner::RunFile(const String& scriptName, Module* module, Object*, int32_t) {
    Resource script(&ResourceKind::Scripts, Resource::kRead, scriptName, module);
    script.Resolve();
    // Recorded before the size test, so a script that cannot be resolved is kept too.
    runs.push_back(Run{Text(scriptName), module, Text(script.path)});
    if (script.size < 1) {
        Log() << "**ERR** " << "Unable to resolve script " << scriptName << EndLine;
    }
    return Ref<Object>();
}

void ServeObjectFilesAsText() {
    StreamTranslator::RegisterTranslator(&TextStream::MakeText, ".cog");
    StreamTranslator::RegisterTranslator(&TextStream::MakeText, ".jug");
}

void StopServingObjectFilesAsText() {
    StreamTranslator::UnregisterTranslator(&TextStream::MakeText, ".jug");
    StreamTranslator::UnregisterTranslator(&TextStream::MakeText, ".cog");
}
