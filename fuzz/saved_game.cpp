// Reads the input into the game object as start-up reads the saved game, in
// the text form when it begins as text and the binary form otherwise, over a
// course list of two courses as the scan makes them, on the headless System;
// text start-up refuses (not whole, another root class) is refused here too.
// Then the game is written as a save writes it, into memory, with the saved
// holes its courses do not list. The game is made once; the courses are made
// again for every input.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "FuzzStreams.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "persist/ObjectGraph.h"
#include "runtime/HeadlessSystem.h"

namespace {

// A course of the file name and Name holding hole records of the Maps.
Ref<WobbleCourse> Course(const char* fileName, int32_t level, std::initializer_list<const char*> maps) {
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

Tumblequince& TheGame() {
    static HeadlessSystem* const system = [] {
        HeadlessSystem* made = new HeadlessSystem();
        made->AddRef();
        return made;
    }();
    static Tumblequince* const game = [] {
        Tumblequince* made = static_cast<Tumblequince*>(Tumblequince::Create());
        made->AddRef();
        return made;
    }();
    (void)system;
    return *game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= static_cast<size_t>(ByteBuffer::kMaxSize) - 1) {
        return 0;
    }
    Tumblequince& game = TheGame();
    game.courses.Clear();
    game.courses.Append(Course("FirstFlight", 1, {"FirstHop", "BarrelRoll"}));
    game.courses.Append(Course("StarTrail", -3, {"StarHop"}));
    game.unmatchedCourses.Clear();
    game.tutorials.Clear();
    game.resume = Tumblequince::ResumeRecord();

    // As start-up refuses them: a text that is not whole, or a root of
    // another class, is never read into the game.
    const bool text = IsText(data, size);
    if (text) {
        const Ref<ByteBuffer> bytes = ByteBuffer::Wrap(data, static_cast<int32_t>(size));
        const Ref<XMLObjectStream> checker = new XMLObjectStream();
        if (!bytes || !checker->Damage(*bytes).IsEmpty()) {
            return 0;
        }
    }
    const Ref<StreamTranslator> stream = OpenStream(data, size, text);
    if (!stream) {
        return 0;
    }
    const String root = stream->RootName();
    if (!root.IsEmpty() && !root.Equals(game.GetClass()->name)) {
        return 0;
    }
    stream->ReadInto(&game);
    Array<Ref<Object>> objects;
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
    {
        std::ostringstream text;
        const Ref<XMLObjectStream> saved = new XMLObjectStream();
        saved->SetOutput(&text, ObjectStream::kWrite | ObjectStream::kLibraryCopies);
        saved->WriteObject(&game);
        saved->Close();
        saved->SetOutput(nullptr, 0);
    }
    // A file may close reference cycles: undo them so the drop frees all.
    game.courses.Clear();
    game.unmatchedCourses.Clear();
    DropObjects(objects);
    return 0;
}
