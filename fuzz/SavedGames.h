#pragma once

// What the saved-game fuzz targets share: the game on the headless System,
// made once, with a course list of two courses as the scan makes them, made
// again for every read; the read of a save as start-up reads it, and the
// write of one by the game's own save, into memory.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "FuzzStreams.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "persist/ObjectGraph.h"
#include "runtime/HeadlessSystem.h"

// A course of the file name and Name holding hole records of the Maps.
inline Ref<WobbleCourse> FuzzCourse(const char* fileName, int32_t level, std::initializer_list<const char*> maps) {
    Ref<WobbleCourse> course = new WobbleCourse();
    course->level = level;
    for (const char* map : maps) {
        HoleInfo* hole = new HoleInfo();
        hole->map = String::Wrap(map);
        hole->DefaultName();
        hole->tokens.Resize(3, false);
        course->holes.Append(hole);
    }
    course->SetFileName(String::Wrap(fileName));
    course->SetReadOnly(1);
    return course;
}

// The headless System whose saves stay in memory, as the text the save's
// file would hold: the game's own save writes through it, and no file is
// touched.
class MemorySaves : public HeadlessSystem {
public:
    bool SaveObject(const String&, Object* object) override { return SaveText(object, text); }
    std::string text;
};

inline MemorySaves& TheSystem() {
    static MemorySaves* const system = [] {
        MemorySaves* made = new MemorySaves();
        made->AddRef();
        return made;
    }();
    return *system;
}

inline Tumblequince& TheGame() {
    TheSystem();
    static Tumblequince* const game = [] {
        Tumblequince* made = static_cast<Tumblequince*>(Tumblequince::Create());
        made->AddRef();
        return made;
    }();
    return *game;
}

// The course list as the scan makes it, and nothing a save read before.
inline void ScannedCourses(Tumblequince& game) {
    game.courses.Clear();
    game.courses.Append(FuzzCourse("FirstFlight", 1, {"FirstHop", "BarrelRoll"}));
    game.courses.Append(FuzzCourse("StarTrail", -3, {"StarHop"}));
    game.unmatchedCourses.Clear();
    game.tutorials.Clear();
    game.resume = Tumblequince::ResumeRecord();
}

// Reads the bytes into the game as start-up does, in the text form when
// they begin as text and the binary form otherwise: a text that is not
// whole, or a root of another class, is refused, as start-up refuses it.
// The objects the read made, the courses among them, go into the list; false
// when nothing was read.
inline bool ReadSave(Tumblequince& game, const uint8_t* data, size_t size, Array<Ref<Object>>& objects) {
    const bool text = IsText(data, size);
    if (text) {
        const Ref<ByteBuffer> bytes = ByteBuffer::Wrap(data, static_cast<int32_t>(size));
        const Ref<XMLObjectStream> checker = new XMLObjectStream();
        if (!bytes || !checker->Damage(*bytes).IsEmpty()) {
            return false;
        }
    }
    const Ref<StreamTranslator> stream = OpenStream(data, size, text);
    if (!stream) {
        return false;
    }
    const String root = stream->RootName();
    if (!root.IsEmpty() && !root.Equals(game.GetClass()->name)) {
        return false;
    }
    stream->ReadInto(&game);
    stream->GetObjects(objects);
    for (const Ref<WobbleCourse>& course : game.courses) {
        if (course) {
            objects.Append(Ref<Object>(course.Get()));
        }
    }
    for (int32_t i = 0; i < game.unmatchedCourses.Count(); ++i) {
        objects.Append(Ref<Object>(game.unmatchedCourses[i]));
    }
    game.progressDirty = 1;
    game.UpdateProgress(nullptr);
    return true;
}

// The game's text as its own save writes it: the course list with the
// saved holes its courses do not list, then the kept records of courses it
// lacks.
inline std::string WrittenSave(Tumblequince& game) {
    MemorySaves& system = TheSystem();
    system.text.clear();
    game.saveNeeded = 1;
    game.SaveProgress();
    return system.text;
}

// A file may close reference cycles: undone, the drop frees all.
inline void DropSave(Tumblequince& game, Array<Ref<Object>>& objects) {
    game.courses.Clear();
    game.unmatchedCourses.Clear();
    DropObjects(objects);
}
