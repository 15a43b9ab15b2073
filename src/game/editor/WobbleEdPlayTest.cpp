/*
 * Plays a copy of the edited hole, so that play changes the copy and not the original.
 * StartPlayTest turns the Tee's placement into a Start node, keeps the edited world in savedWorld,
 * writes it to memory as text and lets the game read that back as its world. StopPlayTest discards
 * the copy and puts savedWorld back, and a failed copy goes back the same way. The playTest flag
 * keeps a stop without a start from doing anything.
 */
#include <ostream>

#include "core/Console.h"
#include "game/Hole.h"
#include "game/Tumblequince.h"
#include "game/editor/WobbleEd.h"
#include "game/editor/WorldBuffer.h"
#include "game/objects/Tee.h"
#include "persist/ByteStreamBuffer.h"
#include "persist/XMLObjectStream.h"
#include "runtime/Start.h"
#include "scene/Container.h"

namespace {

// Writing, library objects as copies of their items.
constexpr uint32_t kCopyMode = ObjectStream::kWrite | ObjectStream::kLibraryCopies;

// The start point takes the Tee's placement: its world matrix, the inverse
// only where the Tee's is current.
void PlaceAtTee(Start& start, const Node& tee) {
    start.world.matrix = tee.world.matrix;
    if (tee.world.inverse.m[15] != 0.0f) {
        start.world.inverse = tee.world.inverse;
    } else {
        start.world.inverse.m[15] = 0.0f;
    }
    // The two nodes' parents may differ, so the local matrix is not copied but marked out of date.
    start.local.m[15] = 0.0f;
    start.TransformChanged(&start, 0);
}

}  // namespace

bool WriteObjectToBuffer(ByteStreamBuffer& buffer, Object* object) {
    if (buffer.Length() > 0) {
        buffer.Data()->SetLength(0);
    }
    if (!object) {
        return false;
    }
    const Ref<XMLObjectStream> stream = new XMLObjectStream();
    std::ostream output(&buffer);
    stream->SetOutput(&output, kCopyMode);
    stream->WriteObject(object);
    stream->Close();
    const bool written = !stream->WriteFailed() && buffer.Length() > 0;
    // output is destroyed before stream, which must not keep a pointer to it.
    stream->SetOutput(nullptr, kCopyMode);
    // Half-written text is thrown away; an empty buffer is what ReadWorldFromBuffer refuses.
    if (!written && buffer.Length() > 0) {
        buffer.Data()->SetLength(0);
    }
    return written;
}

bool ReadWorldFromBuffer(ByteStreamBuffer& buffer, Game* game, bool bind) {
    if (buffer.Length() == 0 || !game) {
        return false;
    }
    const Ref<XMLObjectStream> stream = new XMLObjectStream();
    if (!stream->OpenBuffer(buffer.Data(), ObjectStream::kRead)) {
        return false;
    }
    const Ref<Object> read = game->LoadFromStream(stream.Get(), bind, nullptr);
    // An object that was read but did not become the game's world counts as failure.
    return read && game->world && static_cast<Object*>(game->world.Get()) == read.Get();
}

bool SaveWorldToBuffer(ByteStreamBuffer& buffer, bool wholeGame) {
    Game* game = CurrentGame();
    Object* object = wholeGame ? static_cast<Object*>(game) : (game ? game->world.Get() : nullptr);
    return WriteObjectToBuffer(buffer, object);
}

bool LoadWorldFromBuffer(ByteStreamBuffer& buffer, int32_t bind) {
    return ReadWorldFromBuffer(buffer, CurrentGame(), bind != 0);
}

void WobbleEd::StoreStartPoint() {
    if (!game) {
        return;
    }
    Tee* tee = game->GetTee();
    Container* hole = game->hole.Get();
    game->ClearHole();
    if (!hole || !tee) {
        return;
    }
    Array<Node*> starts;
    hole->FindAll(Start::StaticClass(), starts);
    if (!starts.IsEmpty()) {
        PlaceAtTee(*static_cast<Start*>(starts[0]), *tee);
    } else {
        const Ref<Start> start = new Start();
        start->SetParent(hole, ParentMode::kKeepLocal, nullptr);
        // Placed after the parenting, which keeps the local matrix and so not the world one.
        PlaceAtTee(*start, *tee);
    }
    // Out of the tree before the hole is written, so the copy carries the start point and not this
    // Tee.
    tee->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
}

void WobbleEd::StartPlayTest() {
    if (!game) {
        return;
    }
    // The held world is the only reference to the edited one: a second
    // start must not put the copy in its place.
    if (playTest) {
        StopPlayTest();
    }
    playTest = 1;
    StoreStartPoint();
    HideEditor();
    savedWorld = game->world;
    bool copied = false;
    {
        ByteStreamBuffer buffer;
        const bool written = WriteObjectToBuffer(buffer, savedWorld.Get());
        // savedWorld keeps the edited world alive through this.
        game->Unload();
        copied = written && ReadWorldFromBuffer(buffer, game, true);
    }
    if (!copied) {
        Log() << "**ERR** " << "WobbleEd::StartPlayTest unable to copy the hole" << EndLine;
        ReturnToEditedWorld();
        ShowEditor(false);
        SetMode(kMenu);
        playTest = 0;
        return;
    }
    game->hole = game->world;
    game->StartHole(false);
    game->CurrentRun().Reset();
    game->playMode = Tumblequince::kPlayTest;
    game->BeginHole(true);
}

void WobbleEd::StopPlayTest() {
    if (!game || !playTest) {
        return;
    }
    game->CurrentRun().Reset();
    game->playMode = Tumblequince::kNormalPlay;
    // The game's hole is still the copy here, so the start point moved is the copy's and the
    // edited one stays.
    StoreStartPoint();
    game->Interface().SetMode(WobbleUI::kTitle);
    // Held past the switch of worlds: a count of 1 afterwards means this is the last reference and
    // the copy dies below.
    Ref<Container> copy = game->hole;
    ReturnToEditedWorld();
    // Dropped whole: its bounds need not follow each kid out.
    if (copy && copy->GetRefCount() == 1) {
        copy->HoldBounds();
    }
    copy = nullptr;
    ShowEditor(false);
    SetMode(kMenu);
    playTest = 0;
}

void WobbleEd::RestartPlayTest() {
    // Does nothing when no test runs, so a restart also serves as a first start.
    StopPlayTest();
    StartPlayTest();
}

void WobbleEd::ReturnToEditedWorld() {
    game->Unload();
    // Handed back before savedWorld lets go, since that may be the last reference. The callers
    // have checked game.
    game->SetWorld(savedWorld.Get(), String());
    savedWorld = nullptr;
    game->hole = game->world;
    RestartForEditing();
}

void WobbleEd::ReloadHole() {
    WorldUnloaded();
    HideEditor();
    if (game) {
        game->LoadHole(holeRecord);
        game->StartHole(false);
        // The hole is shown, not played: leaving it later records no play
        // of the editing, the play tests or the Save As before.
        game->CurrentRun().Reset();
    }
    exitAction.Fire(false);
}
