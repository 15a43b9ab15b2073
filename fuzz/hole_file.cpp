// Reads the input as a hole file, in the text form when it begins as text and
// the binary form otherwise, as a hole is loaded (its zones, tokens and a
// template named in it, looked for in an empty module tree); then sets the
// four zone bounds from it, lays out its grid, and captures and restores its
// movable kids twice, as a hole start and two retries do; last it builds
// the hole's facade from its "Facade" curves, by both roads a frame takes,
// and checks the mesh it makes.
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "FuzzStreams.h"
#include "core/Matrix.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/HoleSnapshot.h"
#include "game/ZoneBounds.h"
#include "game/objects/Facade.h"
#include "geometry/Mesh.h"
#include "geometry/VertexFormat.h"
#include "object/Property.h"
#include "persist/ObjectGraph.h"
#include "persist/ResourceManager.h"
#include "scene/Renderer.h"

namespace {

// A facade's mesh holds finite points on its plane, and indices naming them.
void CheckFacade(const Facade& facade) {
    const Mesh* mesh = facade.OutlineMesh.Get();
    if (!mesh) {
        return;
    }
    const int32_t count = mesh->VertexCount(Format::kPositionElement);
    if (count < 0 || count > 65536) {
        __builtin_trap();
    }
    int32_t stride = 0;
    const uint8_t* at = mesh->GetElement(Format::kPositionElement, stride);
    for (int32_t i = 0; at && i < count; ++i) {
        float point[3];
        std::memcpy(point, at + static_cast<size_t>(i) * static_cast<size_t>(stride), sizeof(point));
        if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || point[2] != Facade::kDepth) {
            __builtin_trap();
        }
    }
    const uint16_t* indices = mesh->GetIndexData(Format::kIndex16);
    const int32_t indexCount = mesh->IndexDataCount(Format::kIndex16);
    for (int32_t i = 0; indices && i < indexCount; ++i) {
        if (indices[i] >= count) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= static_cast<size_t>(ByteBuffer::kMaxSize) - 1) {
        return 0;
    }
    GameKinds::RegisterAll();
    Array<Ref<Object>> objects;
    const Ref<StreamTranslator> stream = ReadBytesAsLoad(data, size, objects);
    if (!stream) {
        return 0;
    }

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

        Facade facade(hole, nullptr);
        facade.Build();
        CheckFacade(facade);
        facade.OutlineBuilt = false;
        DrawRecord record = {&IdentityMatrix, nullptr, 0, Format::kPosition, &facade};
        facade.Render(record);
        CheckFacade(facade);
        Facade::ReleaseMaterial();
    }
    // A file may close reference cycles: undo them so the drop frees all.
    DropObjects(objects);
    // The templates tried stay tried only for this input.
    ResourceManager::Clear();
    return 0;
}
