#include "game/PartlyReadFiles.h"

#include "core/Console.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "object/ObjectStream.h"
#include "persist/Module.h"
#include "persist/Resource.h"
#include "persist/StreamTranslator.h"
#include "physics/PhysicsWorld.h"
#include "runtime/DamagedCopies.h"

namespace {

// Whether the path lies in the hole folder of a module that may write and
// delete holes there: the player's own file, which a save writes over.
bool InPlayersHoleFolder(const String& path) {
    const ResourceKind* kind = &GameKinds::Holes();
    for (ModuleIterator it(kind, Resource::kDelete, nullptr); !it.AtEnd(); it.Next()) {
        const String& folder = it.Current()->Folder(kind);
        if (!folder.IsEmpty() && path.Length() > folder.Length() && path.StartsWith(folder)) {
            return true;
        }
    }
    return false;
}

// Whether the found file reads only in part, or gives nothing at all. A
// hole's solver makes itself the current world as it is read, and what is
// built while a world is current joins it: the current world is set aside
// over the read, and back once what was read is gone.
bool ReadsInPart(Resource& file) {
    const Ref<PhysicsWorld> current(PhysicsWorld::Current());
    PhysicsWorld::ReleaseCurrent();
    bool inPart = true;
    {
        const Ref<StreamTranslator> stream = StreamTranslator::Create(file);
        if (stream) {
            ++LoadingDepth;
            const Ref<Object> read = stream->ReadObject(Property::Empty());
            --LoadingDepth;
            inPart = !read || stream->ErrorLinesRead() > 0;
        }
    }
    PhysicsWorld::ReleaseCurrent();
    if (current) {
        current->MakeCurrent();
    }
    return inPart;
}

}  // namespace

bool PartlyReadFiles::Keep(const String& path, const char* operation) {
    String trouble;
    const String kept = DamagedCopies::Keep(path, path.BaseName(), false, trouble);
    if (kept.IsEmpty()) {
        Log() << "**ERR** " << operation << " leaves " << path
              << " as it is: it was read only in part, and no copy of it could be kept (" << trouble << ")"
              << EndLine;
        return false;
    }
    Log() << "++LOG++ " << operation << " keeps a copy of " << path << ", read only in part, as " << kept
          << (trouble.IsEmpty() ? String() : " (" + trouble + ")") << EndLine;
    return true;
}

bool PartlyReadFiles::KeepLoadedHole(const Hole* hole, const char* operation) {
    if (!hole || hole->partlyRead.IsEmpty() || !InPlayersHoleFolder(hole->partlyRead)) {
        return true;
    }
    return Keep(hole->partlyRead, operation);
}

bool PartlyReadFiles::KeepHoleFile(Resource& file, const char* operation) {
    if (!file.resolved) {
        file.Resolve();
    }
    if (!file.IsFound() || !ReadsInPart(file)) {
        return true;
    }
    return Keep(file.path, operation);
}
