// Reads the input as a hole file, in the text form when it begins as text and
// the binary form otherwise, as a hole is loaded (its zones, tokens and a
// template named in it, looked for in an empty module tree); then sets the
// four zone bounds from it, lays out its grid, and captures and restores its
// movable kids twice, as a hole start and two retries do.
#include <cstddef>
#include <cstdint>

#include "FuzzStreams.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/HoleSnapshot.h"
#include "game/ZoneBounds.h"
#include "object/Property.h"
#include "persist/ObjectGraph.h"
#include "persist/ResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= static_cast<size_t>(ByteBuffer::kMaxSize) - 1) {
        return 0;
    }
    GameKinds::RegisterAll();
    const Ref<StreamTranslator> stream = OpenStream(data, size, IsText(data, size));
    if (!stream) {
        return 0;
    }
    Array<Ref<Object>> objects;
    ++LoadingDepth;
    objects.Append(stream->ReadObject(Property::Empty()));
    --LoadingDepth;
    stream->GetObjects(objects);

    if (Hole* hole = ObjectCast<Hole>(objects[0].Get())) {
        ZoneBounds zones[4];
        zones[0].Set(hole->Volume);
        zones[1].Set(hole->Thumbnail);
        zones[2].Set(hole->AimZone);
        zones[3].Set(hole->PlayZone);
        hole->BuildGrid();
        HoleSnapshot snapshot(nullptr);
        snapshot.Collect(hole);
        snapshot.Capture();
        snapshot.Restore();
        snapshot.Restore();
        snapshot.Clear(true);
        hole->ClearGrid();
    }
    // A file may close reference cycles: undo them so the drop frees all.
    UnlinkObjects(objects);
    // The templates tried stay tried only for this input.
    ResourceManager::Clear();
    return 0;
}
