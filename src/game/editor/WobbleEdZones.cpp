/*
 * Links each zone number to its shape in the hole, its bounds in the game and its drag handles in
 * zones. BindZones joins all three for the loaded hole; ToggleZone then removes a zone or makes
 * one from the Volume box, and rebinds the handles to match. A missing game, hole or shape comes
 * through the lookups as null.
 */
#include "core/Console.h"
#include "game/Hole.h"
#include "game/Tumblequince.h"
#include "game/ZoneBounds.h"
#include "game/editor/WobbleEd.h"
#include "geometry/Box.h"

namespace {

// The hole's reference to the zone of the index.
Ref<Shape>* ZoneSlot(Hole& hole, int32_t zone) {
    switch (zone) {
        case WobbleEd::kVolume:
            return &hole.Volume;
        case WobbleEd::kThumbnail:
            return &hole.Thumbnail;
        case WobbleEd::kAimZone:
            return &hole.AimZone;
        case WobbleEd::kPlayZone:
            return &hole.PlayZone;
        default:
            return nullptr;
    }
}

}  // namespace

Box* WobbleEd::ZoneBox(int32_t zone) const {
    Hole* hole = game ? ObjectCast<Hole>(game->hole.Get()) : nullptr;
    Ref<Shape>* slot = hole ? ZoneSlot(*hole, zone) : nullptr;
    // A shape that is no Box also gives null: it gets no handles, though ToggleZone can still
    // remove it.
    return slot ? ObjectCast<Box>(slot->Get()) : nullptr;
}

ZoneBounds* WobbleEd::GameZoneBounds(int32_t zone) const {
    if (!game) {
        return nullptr;
    }
    switch (zone) {
        case kVolume:
            return &game->volumeZone;
        case kThumbnail:
            return &game->thumbnailZone;
        case kAimZone:
            return &game->aimZone;
        case kPlayZone:
            return &game->playZone;
        default:
            return nullptr;
    }
}

void WobbleEd::BindZones() {
    for (int32_t zone = 0; zone < kZoneCount; ++zone) {
        zones[zone].Bind(this, zone, ZoneBox(zone), GameZoneBounds(zone));
    }
}

void WobbleEd::ToggleThumbnailZone() {
    ToggleZone(kThumbnail, "WobbleEd::ToggleThumbnailZone");
}

void WobbleEd::ToggleAimZone() {
    ToggleZone(kAimZone, "WobbleEd::ToggleAimZone");
}

void WobbleEd::TogglePlayZone() {
    ToggleZone(kPlayZone, "WobbleEd::TogglePlayZone");
}

void WobbleEd::ToggleZone(int32_t zone, const char* command) {
    Hole* hole = game ? ObjectCast<Hole>(game->hole.Get()) : nullptr;
    Ref<Shape>* slot = hole ? ZoneSlot(*hole, zone) : nullptr;
    // Volume itself cannot be toggled, as the other zones are made from it.
    if (!slot || zone == kVolume) {
        return;
    }
    PlayAreaManip& handles = zones[zone];
    // The handles are unbound first, so they hold no box when the slot drops its reference.
    if (*slot) {
        // The game's bounds keep their values until the hole starts again;
        // a drag's record still holds the box.
        handles.Bind(this, zone, nullptr, nullptr);
        *slot = nullptr;
        return;
    }
    const Box* volume = ObjectCast<Box>(hole->Volume.Get());
    if (!volume) {
        Log() << "**ERR** " << command << " needs a Volume box" << EndLine;
        return;
    }
    Ref<Box> made = new Box(*volume);
    // The rest of the copy stays as in Volume: a half of (8, 4, 2) becomes (4, 2, 1).
    made->half = made->half * 0.5f;
    made->Invalidate(false);
    *slot = made.Get();
    handles.Bind(this, zone, made.Get(), GameZoneBounds(zone));
}
