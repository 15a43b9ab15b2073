#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "object/Object.h"
#include "persist/BinaryObjectStream.h"
#include "persist/ByteStreamBuffer.h"
#include "persist/ObjectTable.h"

class Container;
class Node;
class Tumblequince;

// A hole's movable objects captured in memory, so that a retry can put them
// back as the hole was before the first shot: the objects to capture, the
// objects to leave out, the object table of the last capture and the
// captured bytes. The bytes are the binary object stream's snapshot of each
// object, read back into the same live objects through the kept table; the
// byte buffer stays from one capture to the next, so a retry neither touches
// a file nor allocates for the bytes. The restores of one capture share one
// reading stream, so the bytes are checked and their names resolved once.
class HoleSnapshot {
public:
    // The stream modes of a capture and of a restore (write or read, with
    // the snapshot bit), and the mode a stream is left in afterwards.
    static constexpr uint32_t kCaptureMode = 0x2002;
    static constexpr uint32_t kRestoreMode = 0x2001;
    static constexpr uint32_t kDoneMode = 10;

    // Nothing captured yet.
    explicit HoleSnapshot(Tumblequince* owner);
    HoleSnapshot(const HoleSnapshot&) = delete;
    HoleSnapshot& operator=(const HoleSnapshot&) = delete;
    ~HoleSnapshot();

    // Whether a shot can move the kid: a body that is neither immovable nor
    // locked on all six axes (nor a gear, named "Gear..." and locked in x, y
    // and z), or a bubble.
    static bool IsMovable(const Node* kid);
    // Appends the hole's movable kids, in kid order, each once.
    void Collect(Container* hole);

    // Empties the captured bytes and drops the table (and the objects it
    // holds); with release the object lists are emptied too.
    void Clear(bool release);
    // Records the listed objects, replacing the last capture. A non-empty
    // excluded list is reported and excludes nothing.
    void Capture();
    // Puts the recorded state back into the same objects, any number of
    // times. A captured node that has left the place it was captured in goes
    // back there first, keeping its local placement.
    void Restore();
    // True while captured bytes wait to be restored.
    bool HasCapture() const { return bytes.Length() > 0; }

    // Not counted: the snapshot lives inside the game.
    Tumblequince* game = nullptr;
    Array<Ref<Object>> objects;
    // Left out of a capture; the game never fills it.
    Array<Ref<Object>> excluded;
    // The last capture's ids: each object and where its block begins.
    Ref<ObjectTable> objectTable;
    ByteStreamBuffer bytes;

private:
    friend class HoleSnapshotReader;

    // Puts the object of list entry i back under its captured parent.
    void ReturnHome(int32_t i);
    // Drops the table, the parents of the capture and the reader.
    void DropTable();
    // The reader of the captured bytes, at their start, opened on the
    // object table; null when the bytes cannot be opened.
    Ref<BinaryObjectStream> Reader();

    // Where each listed node was when captured (null for objects that are no
    // node or had no parent), side by side with the list.
    Array<Ref<Node>> homes;
    // The stream the restores of the last capture read with.
    Ref<BinaryObjectStream> reader;
};

// Restores one listed object at a time from a snapshot's bytes. Nothing in
// the game uses it.
class HoleSnapshotReader {
public:
    // Opens the snapshot's bytes, when it holds any, with its table.
    explicit HoleSnapshotReader(HoleSnapshot* source);
    HoleSnapshotReader(const HoleSnapshotReader&) = delete;
    HoleSnapshotReader& operator=(const HoleSnapshotReader&) = delete;
    ~HoleSnapshotReader();

    // Reads the block of entry index of the snapshot's object list; nothing
    // for an index out of range or an object the table does not hold.
    void RestoreObject(int32_t index);

private:
    HoleSnapshot* snapshot;
    Ref<BinaryObjectStream> stream;
    bool opened = false;
};
