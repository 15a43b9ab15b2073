#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "editor/Box2dManip.h"
#include "editor/Undoable.h"
#include "geometry/Box.h"

class WobbleEd;
struct ZoneBounds;

// The handles of one of a hole's zones (Volume, Thumbnail, AimZone or
// PlayZone) in the course editor, each zone in a frame colour of its own.
// Until a zone box is bound it shows and changes nothing; the editor gives
// each its frame colour and binds it whenever it is shown.
//
// A whole drag is one undo step: its record is added on the first step and
// kept open until the finger lifts. Every step starts again from the shape
// the drag began with, so the base can apply the whole offset since the
// press.
class PlayAreaManip : public Box2dManip {
public:
    // The record of one drag: the zone box and a copy of it that holds
    // whichever of the two shapes (before and after the drag) the zone box
    // does not. Doing and undoing are the same swap.
    class EditPlayArea : public Undoable {
    public:
        // A copy of the zone box, taken before anything changes; the zone is
        // the editor's zone index of the box.
        EditPlayArea(WobbleEd* owner, int32_t zone, ZoneBounds* bounds, Box* zoneBox);
        ~EditPlayArea() override;

        // The two shapes change places; the game's bounds follow the zone
        // box while it is still the hole's zone.
        void Do() override;
        void Undo() override { Do(); }

        Box* ZoneBox() const { return zoneBox.Get(); }
        Box& Stored() { return stored; }

    private:
        WobbleEd* editor;
        int32_t zoneIndex;
        ZoneBounds* bounds;
        // Counted: a zone toggled off after the drag leaves its box to the
        // history, which may still swap it.
        Ref<Box> zoneBox;
        // Held by value; its count is raised once, so no handle to it ever
        // deletes it.
        Box stored;
    };

    PlayAreaManip() = default;

    // Shows the box (none: the handles ignore every touch) and refreshes the
    // bounds after each change; any drag under way is forgotten.
    void Bind(WobbleEd* owner, int32_t zone, Box* zoneBox, ZoneBounds* zoneBounds);

    // The stored box of the drag's record, made on the first step; the zone
    // box is first put back to the shape the drag began with.
    Box* GetEditBox() override;
    // The record's swap: the zone box takes the new shape.
    void ApplyEdit() override;
    // The record stays in the history; the facade is rebuilt around the new
    // zone.
    void EndEdit() override;

    ZoneBounds* Bounds() const { return bounds; }
    EditPlayArea* OpenEdit() const { return openEdit; }

    // Boxes are the same shape when their centres lie within 5e-8 on every
    // axis and their half extents are equal.
    static bool SameShape(const Box& a, const Box& b);

private:
    // Not counted: the editor holds its manipulators.
    WobbleEd* editor = nullptr;
    int32_t zoneIndex = 0;
    // One of the game's zone bounds; not owned.
    ZoneBounds* bounds = nullptr;
    // Null between drags; the undo queue owns it.
    EditPlayArea* openEdit = nullptr;
};
