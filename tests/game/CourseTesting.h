#pragma once

#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "core/ByteBuffer.h"
#include "core/Ref.h"
#include "game/GameKinds.h"
#include "game/HoleInfo.h"
#include "game/ProgressHost.h"
#include "game/WobbleCourse.h"
#include "object/ObjectStream.h"
#include "persist/BinaryObjectStream.h"
#include "persist/XMLObjectStream.h"
#include "ModuleTree.h"

// The files of a folder, by name; none when it does not exist.
inline std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

// The text an XML stream in the mode writes for the object.
inline std::string WrittenText(Object* object, uint32_t extraMode = 0) {
    std::ostringstream out;
    const Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite | extraMode);
    stream->WriteObject(object);
    stream->Close();
    stream->SetOutput(nullptr, 0);
    std::string text = out.str();
    // The closing 0 byte.
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

// A stream reading a copy of the text.
inline Ref<XMLObjectStream> ReadingText(const std::string& text) {
    ByteBuffer* buffer = ByteBuffer::Allocate(static_cast<int32_t>(text.size()) + 1, false);
    std::memcpy(buffer->Data(), text.data(), text.size());
    buffer->SetLength(static_cast<int32_t>(text.size()));
    const Ref<ByteBuffer> held = buffer;
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->OpenBuffer(buffer, ObjectStream::kRead);
    return stream;
}

// The root object of the text, read as a file is loaded.
template <class T>
Ref<T> ReadText(const std::string& text) {
    const Ref<XMLObjectStream> stream = ReadingText(text);
    ++LoadingDepth;
    const Ref<Object> object = stream->ReadObject(Property::Empty());
    --LoadingDepth;
    return Ref<T>(ObjectCast<T>(object.Get()));
}

// The bytes a binary stream in the mode writes for the object.
inline std::string WrittenBinary(Object* object, uint32_t extraMode) {
    std::stringstream out;
    const Ref<BinaryObjectStream> stream = new BinaryObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite | extraMode);
    stream->WriteObject(object);
    stream->Close();
    stream->SetOutput(nullptr, 0);
    return out.str();
}

inline Ref<BinaryObjectStream> ReadingBinary(const std::string& bytes) {
    ByteBuffer* buffer = ByteBuffer::Allocate(static_cast<int32_t>(bytes.size()), false);
    std::memcpy(buffer->Data(), bytes.data(), bytes.size());
    buffer->SetLength(static_cast<int32_t>(bytes.size()));
    const Ref<ByteBuffer> held = buffer;
    Ref<BinaryObjectStream> stream = new BinaryObjectStream();
    stream->OpenBuffer(buffer, ObjectStream::kRead);
    return stream;
}

template <class T>
Ref<T> ReadBinary(const std::string& bytes) {
    const Ref<BinaryObjectStream> stream = ReadingBinary(bytes);
    ++LoadingDepth;
    const Ref<Object> object = stream->ReadObject(Property::Empty());
    --LoadingDepth;
    return Ref<T>(ObjectCast<T>(object.Get()));
}

// The saved course element read into the course, as the saved game merges
// progress into the courses the course files made.
inline void MergeText(WobbleCourse* course, const std::string& text) {
    ReadingText(text)->ReadInto(course);
}

// A hole record of the Map, with its own name when one is given.
inline HoleInfo* NewHole(const char* map, const char* name = nullptr) {
    HoleInfo* hole = new HoleInfo();
    hole->map = String::Copy(map);
    hole->name = name ? String::Copy(name) : hole->map.SeparateWords();
    return hole;
}

// The game's stand-in: counts what commits tell it and names the course
// that holds the edited hole.
class StandInHost : public ProgressHost {
public:
    StandInHost() { ProgressHost::SetCurrent(this); }
    WobbleCourse* CurrentCourse() override { return course.Get(); }
    void CourseCommitted() override { ++coursesCommitted; }
    void HoleCommitted() override { ++holesCommitted; }

    Ref<WobbleCourse> course;
    int coursesCommitted = 0;
    int holesCommitted = 0;
};

// A module tree with the game's kinds: the read-only root and the writable
// "User", both loaded with folders for holes and courses (a module knows the
// folders that exist when it loads).
class CourseFiles : public ModuleTree {
protected:
    void SetUp() override {
        ModuleTree::SetUp();
        GameKinds::RegisterAll();
        for (const char* path : {kRootHoles, kRootCourses, kUserHoles, kUserCourses}) {
            std::filesystem::create_directories(folder + path);
        }
        LoadRootAndUser();
    }

    static constexpr const char* kRootHoles = "app/native/Resources/Holes/";
    static constexpr const char* kRootCourses = "app/native/Resources/Courses/";
    static constexpr const char* kUserHoles = "data/User/Holes/";
    static constexpr const char* kUserCourses = "data/User/Courses/";
};
