// The game's course list, built from the course files of every loaded module
// and the archived hole files, and the shuffle bag random holes are drawn
// from.
#include "core/Console.h"
#include "game/GameKinds.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "persist/Module.h"
#include "persist/Resource.h"
#include "persist/StreamTranslator.h"
#include "runtime/System.h"

namespace {

const char* const kArchive = "Archive";

// Every loaded module's folders, once more for the kinds registered now.
void RefreshModuleFolders(ResourceServices& services) {
    for (ModuleIterator it; !it.AtEnd(); it.Next()) {
        services.SetModuleFolders(it.Current());
    }
}

// The listed file's object when it is a course; null otherwise, silently.
// A course read only in part from a file the game may write knows its path.
Ref<WobbleCourse> ReadCourse(Resource& listed) {
    const Ref<StreamTranslator> stream = StreamTranslator::Create(listed);
    if (!stream) {
        return Ref<WobbleCourse>();
    }
    ++LoadingDepth;
    const Ref<Object> read = stream->ReadObject(Property::Empty());
    --LoadingDepth;
    Ref<WobbleCourse> course(ObjectCast<WobbleCourse>(read.Get()));
    if (course && stream->ErrorLinesRead() > 0 && listed.IsWritable()) {
        course->partlyRead = listed.path;
    }
    return course;
}

// The hole files of the modules' "Archive/Holes" folders, as one unlocked
// course; null when there are none. The kind exists only while they are
// listed: its destruction takes it out of the kind list again.
Ref<WobbleCourse> ListArchivedHoles(ResourceServices& services) {
    ResourceKind archive("Archive/Holes");
    ResourceKind::Register(&archive);
    RefreshModuleFolders(services);
    Array<Resource> listed;
    Resource request(&archive, Resource::kRead, String());
    services.ListResources(request, listed, false);
    if (listed.IsEmpty()) {
        return Ref<WobbleCourse>();
    }
    Ref<WobbleCourse> course = new WobbleCourse();
    course->SetFileName(String::Wrap(kArchive));
    course->locked = 0;
    for (Resource& found : listed) {
        if (!found.resolved) {
            found.Resolve();
        }
        Log() << "++LOG++ " << "Found archived hole " << found.path << EndLine;
        HoleInfo* hole = new HoleInfo();
        // An empty name becomes the file name without folder and extension.
        hole->name = found.Name();
        hole->map = found.path;
        hole->locked = 0;
        course->holes.Append(hole);
    }
    return course;
}

Ref<WobbleCourse> ArchivedHoles(ResourceServices& services) {
    const Ref<WobbleCourse> course = ListArchivedHoles(services);
    // The kind is gone: the modules' folder tables must not keep a slot that
    // the next kind registered would take over.
    RefreshModuleFolders(services);
    return course;
}

}  // namespace

void Tumblequince::ScanArchive() {
    ResourceServices* services = ResourceServices::Current();
    if (!services) {
        progressDirty = 1;
        return;
    }
    Array<Resource> listed;
    {
        // A course file of the writable module that shadows a shipped one
        // of the same name (the shipped course as the course maker changed
        // it) stands in its place: each course is listed once.
        Resource request(&GameKinds::Courses(), Resource::kRead, String());
        services->ListResources(request, listed, true);
    }
    for (Resource& found : listed) {
        const Ref<WobbleCourse> read = ReadCourse(found);
        if (!read) {
            continue;
        }
        read->SetFileName(found.Name());
        read->SetReadOnly(found.IsWritable() ? 0 : 1);
        courses.Append(read);
    }

    // Passes of neighbour exchanges from the back: equal courses keep their
    // listed order.
    const int32_t count = courses.Count();
    for (int32_t pass = 0; pass < count; ++pass) {
        for (int32_t i = count - 2; i >= 0; --i) {
            if (WobbleCourse::CompareOrder(courses[i + 1].Get(), courses[i].Get()) > 0) {
                const Ref<WobbleCourse> earlier = courses[i];
                courses[i] = courses[i + 1];
                courses[i + 1] = earlier;
            }
        }
    }

    // A course of its own called "Archive" stands for the archive.
    for (const Ref<WobbleCourse>& listedCourse : courses) {
        if (listedCourse->GetName().Equals(String::Wrap(kArchive))) {
            return;
        }
    }
    if (const Ref<WobbleCourse> archive = ArchivedHoles(*services)) {
        courses.Append(archive);
    }
    progressDirty = 1;
}

Ref<WobbleCourse> Tumblequince::ReadCourseBehind(const WobbleCourse& standIn, const Resource& file, String& path) {
    if (standIn.fileName.IsEmpty() || !file.module) {
        return Ref<WobbleCourse>();
    }
    // The file a search finds once the stand-in's is gone: the first of its
    // name in the modules after the stand-in's own.
    Resource found;
    bool past = false;
    for (ModuleIterator it(&GameKinds::Courses(), Resource::kRead, nullptr); !it.AtEnd() && !found.IsFound();
         it.Next()) {
        if (past) {
            found = Resource(&GameKinds::Courses(), Resource::kRead, standIn.fileName, it.Current());
            found.Resolve();
        }
        past = past || it.Current() == file.module;
    }
    const Ref<WobbleCourse> course = found.IsFound() ? ReadCourse(found) : Ref<WobbleCourse>();
    if (!course) {
        return Ref<WobbleCourse>();
    }
    course->SetFileName(found.Name());
    course->SetReadOnly(found.IsWritable() ? 0 : 1);
    // Listed, it holds the progress the saved game kept under its name too:
    // the kept record is no longer written.
    course->TakeProgressOf({static_cast<const WobbleCourse*>(unmatchedCourses.Find(course->name)), &standIn});
    path = found.path;
    return course;
}

void Tumblequince::BringBackCourseBehind(const Ref<WobbleCourse>& course, const String& path, const char* operation) {
    int32_t at = 0;
    while (at < courses.Count() &&
           (!courses[at] || WobbleCourse::CompareOrder(course.Get(), courses[at].Get()) != 1)) {
        ++at;
    }
    courses.Insert(at, course);
    progressDirty = 1;
    Log() << "++LOG++ " << operation << " brings back the course " << course->GetName() << " of " << path
          << ", which the deleted file stood in for, with the progress played on it" << EndLine;
}

int32_t Tumblequince::PickRandomHole(bool anyHole, int32_t* courseIndex, int32_t* holeIndexOut) {
    if (!anyHole && progressDirty) {
        UpdateProgress(nullptr);
    }
    bool refilled = false;
    for (;;) {
        int32_t left = holeBag.Count();
        if (left == 0) {
            // The bag's size is fixed by its first fill: holes that come
            // later are never drawn.
            if (holeBag.Size() == 0) {
                int32_t holes = 0;
                for (const Ref<WobbleCourse>& listed : courses) {
                    holes += listed ? listed->holes.Count() : 0;
                }
                holeBag.Resize(holes, true);
            }
            for (int32_t b = holeBag.Size() - 1; b >= 0; --b) {
                holeBag.Set(b);
            }
            left = holeBag.Size();
            if (left == 0) {
                holeBagCount = 0;
                return 0;
            }
            refilled = true;
        }
        for (; left > 0; --left) {
            int32_t bit = holeBag.RandomSetBit(left);
            holeBag.Clear(bit);
            holeBagCount = left - 1;
            // Bit 0 is the last course's first hole; the count goes backwards
            // through the courses.
            for (int32_t c = courses.Count() - 1; c >= 0; --c) {
                const WobbleCourse* listed = courses[c].Get();
                const int32_t holes = listed ? listed->holes.Count() : 0;
                if (bit >= holes) {
                    bit -= holes;
                    continue;
                }
                if (anyHole || !listed->holes[bit]->locked) {
                    *courseIndex = c;
                    *holeIndexOut = bit;
                    return 1;
                }
                break;
            }
        }
        if (refilled) {
            return 0;
        }
    }
}

HoleInfo* Tumblequince::RandomHole(bool anyHole) {
    int32_t c = 0;
    int32_t h = 0;
    if (!PickRandomHole(anyHole, &c, &h)) {
        return EmptyHoleRecord();
    }
    return courses[c]->holes[h];
}
