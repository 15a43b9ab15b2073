#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "object/Object.h"
#include "persist/ByteStreamBuffer.h"

class Tumblequince;

// A hole's movable objects captured in memory, so that a retry can put them
// back where the attempt found them: the objects to capture, the objects to
// leave out, the object table of the last capture and the captured bytes.
class HoleSnapshot {
public:
    // The stream modes of a capture and of a restore: write or read with the
    // snapshot bit.
    static constexpr uint32_t kCaptureMode = 0x2002;
    static constexpr uint32_t kRestoreMode = 0x2001;

    // One entry of a capture's object table: the object an id stands for and
    // where its block begins in the captured bytes.
    struct Entry {
        Ref<Object> object;
        int32_t position = 0;
    };

    // Nothing captured yet.
    explicit HoleSnapshot(Tumblequince* owner);
    HoleSnapshot(const HoleSnapshot&) = delete;
    HoleSnapshot& operator=(const HoleSnapshot&) = delete;
    ~HoleSnapshot();

    // Not counted: the snapshot lives inside the game.
    Tumblequince* game = nullptr;
    Array<Ref<Object>> objects;
    // Left out of a capture; the game never fills it.
    Array<Ref<Object>> excluded;
    Array<Entry> objectTable;
    ByteStreamBuffer bytes;
};
