#include "game/HoleSnapshot.h"

#include <ostream>

#include "core/Console.h"
#include "game/objects/Bubble.h"
#include "physics/L2dRigidBody.h"
#include "scene/Container.h"
#include "scene/Node.h"
#include "scene/Physics.h"

namespace {

constexpr uint32_t kGearLocks = PhysicsFlag::kLockX | PhysicsFlag::kLockY | PhysicsFlag::kLockZ;

bool IsBodyMovable(const Node* kid) {
    const Physics* body = kid->physics;
    // A body shared from above (the world the hole sits in) is not the kid's.
    if (!body || body->owner != kid) {
        return false;
    }
    const uint32_t locks = body->physicsFlags & PhysicsFlag::kLocks;
    if (locks == PhysicsFlag::kLocks || body->mass.mass == MassProperties::kImmovable) {
        return false;
    }
    return !(kid->GetName().StartsWith(String::Wrap("Gear")) && (locks & kGearLocks) == kGearLocks);
}

// A restore sets only the values that differ from what they must be, so a
// body it leaves where it stands is not woken by a placement: every restored
// body starts the retry as one just placed, awake and rested for no time.
void StartAfresh(Object* object) {
    const Node* node = ObjectCast<Node>(object);
    if (!node || !node->IsBodyRoot()) {
        return;
    }
    node->physics->Wake();
    if (L2dRigidBody* body = ObjectCast<L2dRigidBody>(node->physics)) {
        body->restTime = 0.0f;
    }
}

}  // namespace

HoleSnapshot::HoleSnapshot(Tumblequince* owner) : game(owner) {}

HoleSnapshot::~HoleSnapshot() = default;

bool HoleSnapshot::IsMovable(const Node* kid) {
    return kid && (IsBodyMovable(kid) || kid->IsA(Bubble::StaticClass()));
}

void HoleSnapshot::Collect(Container* hole) {
    if (!hole) {
        return;
    }
    const Array<Ref<Node>> kids = hole->GetKids();
    for (const Ref<Node>& kid : kids) {
        if (IsMovable(kid) && objects.Find(Ref<Object>(kid.Get())) < 0) {
            objects.Append(Ref<Object>(kid.Get()));
        }
    }
}

void HoleSnapshot::DropTable() {
    // Every restore leaves the reader with no output and the mode 10.
    reader = nullptr;
    objectTable = nullptr;
    homes.Clear();
}

Ref<BinaryObjectStream> HoleSnapshot::Reader() {
    // The bytes are the capture's own and stay as they are until the next
    // capture or clear, which drops the reader: they are checked once, by
    // the first restore, and read again from the start by every later one.
    // A restore started while another reads (from within a read) gets a
    // stream of its own.
    if (reader && reader->GetRefCount() == 1) {
        reader->Rewind(kRestoreMode);
        return reader;
    }
    const Ref<BinaryObjectStream> stream = new BinaryObjectStream();
    if (!stream->OpenBuffer(bytes.Data(), kRestoreMode)) {
        return nullptr;
    }
    stream->SetObjectTable(objectTable);
    if (!reader) {
        reader = stream;
    }
    return stream;
}

void HoleSnapshot::Clear(bool release) {
    if (ByteBuffer* data = bytes.Data()) {
        data->SetLength(0);
    }
    if (release) {
        for (int32_t i = objects.Count() - 1; i >= 0; --i) {
            objects[i] = nullptr;
        }
        objects.SetCount(0);
        for (int32_t i = excluded.Count() - 1; i >= 0; --i) {
            excluded[i] = nullptr;
        }
        excluded.SetCount(0);
    }
    DropTable();
}

void HoleSnapshot::Capture() {
    Clear(false);
    if (objects.IsEmpty()) {
        return;
    }
    const Ref<BinaryObjectStream> stream = new BinaryObjectStream();
    std::ostream output(&bytes);
    stream->SetOutput(&output, kCaptureMode);
    if (!excluded.IsEmpty()) {
        Log() << "**ERR** " << "EXCLUDE SUPPORT NEEDS TO BE UPDATED!" << EndLine;
    }
    for (int32_t i = objects.Count() - 1; i >= 0; --i) {
        stream->WriteObject(objects[i]);
    }
    stream->Close();
    stream->SetOutput(nullptr, kDoneMode);
    stream->GetObjectTable(objectTable);
    homes.SetCount(objects.Count());
    for (int32_t i = 0; i < objects.Count(); ++i) {
        Node* node = ObjectCast<Node>(objects[i].Get());
        homes[i] = node ? node->GetParent() : nullptr;
    }
}

void HoleSnapshot::ReturnHome(int32_t i) {
    Node* home = i < homes.Count() ? homes[i].Get() : nullptr;
    Node* node = ObjectCast<Node>(objects[i].Get());
    if (home && node && node->GetParent() != home) {
        node->SetParent(home, ParentMode::kKeepLocal, nullptr);
    }
}

void HoleSnapshot::Restore() {
    if (!HasCapture()) {
        return;
    }
    // Held here, as a read may clear the snapshot.
    const Ref<BinaryObjectStream> stream = Reader();
    if (!stream) {
        return;
    }
    for (int32_t i = 0; i < objects.Count(); ++i) {
        ReturnHome(i);
    }
    // Each object read is first put where its library item places it, then
    // where it was: its home's bounds are brought up to date once, after the
    // last. The held homes are kept here, as a read may clear the snapshot.
    constexpr int32_t kHeldHomes = 8;
    Ref<Container> held[kHeldHomes];
    int32_t heldCount = 0;
    for (int32_t i = 0; i < homes.Count() && heldCount < kHeldHomes; ++i) {
        Node* home = homes[i];
        if (!home || !home->HasFlags(ComponentFlag::kContainer)) {
            continue;
        }
        Container* container = static_cast<Container*>(home);
        bool listed = false;
        for (int32_t k = 0; k < heldCount && !listed; ++k) {
            listed = held[k] == container;
        }
        if (!listed) {
            container->HoldBounds();
            held[heldCount++] = container;
        }
    }
    while (stream->ReadObject(Property::Empty())) {
    }
    stream->SetOutput(nullptr, kDoneMode);
    for (int32_t i = 0; i < objects.Count(); ++i) {
        StartAfresh(objects[i]);
    }
    // A restore sets only what differs, and moving a kid does not tell its
    // place to rebuild its bounds: each place is told once that its kids
    // moved, so its sphere is the one they give where they were put back.
    for (int32_t k = heldCount - 1; k >= 0; --k) {
        held[k]->ComponentChanged(held[k], ChangeReason::kKidMoved);
        held[k]->ReleaseBounds();
    }
}

HoleSnapshotReader::HoleSnapshotReader(HoleSnapshot* source) : snapshot(source), stream(new BinaryObjectStream()) {
    if (snapshot && snapshot->HasCapture()) {
        opened = stream->OpenBuffer(snapshot->bytes.Data(), HoleSnapshot::kRestoreMode);
        if (opened) {
            stream->SetObjectTable(snapshot->objectTable);
        }
    }
}

HoleSnapshotReader::~HoleSnapshotReader() {
    stream->SetOutput(nullptr, HoleSnapshot::kDoneMode);
}

void HoleSnapshotReader::RestoreObject(int32_t index) {
    if (!opened || !snapshot->objectTable || index < 0 || index >= snapshot->objects.Count()) {
        return;
    }
    const int32_t id = snapshot->objectTable->Find(snapshot->objects[index]);
    const int64_t position = id >= 0 ? snapshot->objectTable->GetOffset(id) : -1;
    if (position < 0) {
        return;
    }
    snapshot->ReturnHome(index);
    stream->Seek(position);
    stream->ReadObject(Property::Empty());
    if (index < snapshot->objects.Count()) {
        StartAfresh(snapshot->objects[index]);
    }
}
