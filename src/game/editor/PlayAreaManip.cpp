/*
 * Lets the maker drag the edges of a zone box and records each drag as one undo step. GetEditBox
 * opens a record at the first change and hands out its stored box to be altered, ApplyEdit swaps
 * that box with the zone's, and EndEdit lets go of the record so that the next drag opens another.
 * The record has to stay at the head of the undo list for the drag to go on using it.
 */
#include "game/editor/PlayAreaManip.h"

#include <cmath>

#include "game/ZoneBounds.h"
#include "game/editor/WobbleEd.h"

namespace {

constexpr double kCentreTolerance = 5e-8;

bool Near(float a, float b) {
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= kCentreTolerance;
}

bool SameNumbers(const Vector& centreA, const Vector& halfA, const Vector& centreB, const Vector& halfB) {
    return Near(centreA.x, centreB.x) && Near(centreA.y, centreB.y) && Near(centreA.z, centreB.z) &&
           halfA.x == halfB.x && halfA.y == halfB.y && halfA.z == halfB.z;
}

}  // namespace

PlayAreaManip::EditPlayArea::EditPlayArea(WobbleEd* owner, int32_t zone, ZoneBounds* bounds_, Box* zoneBox_)
    : editor(owner), zoneIndex(zone), bounds(bounds_), zoneBox(zoneBox_), stored(*zoneBox_) {
    // The box is a member of the record, so this extra reference keeps a handle's release from
    // deleting it.
    stored.AddRef();
}

PlayAreaManip::EditPlayArea::~EditPlayArea() = default;

void PlayAreaManip::EditPlayArea::Do() {
    // The zone and the stored box trade numbers, so the same call applies, undoes and redoes. The
    // old numbers are taken first because the zone is overwritten before they are stored.
    const Vector centre = zoneBox->centre;
    const Vector half = zoneBox->half;
    if (!SameShape(*zoneBox, stored)) {
        zoneBox->centre = stored.centre;
        zoneBox->half = stored.half;
        zoneBox->Invalidate(true);
    }
    if (!SameNumbers(stored.centre, stored.half, centre, half)) {
        stored.centre = centre;
        stored.half = half;
        stored.Invalidate(true);
    }
    // A zone toggled off since keeps the bounds of the game's last start.
    if (bounds && editor && editor->ZoneBox(zoneIndex) == zoneBox.Get()) {
        bounds->Set(zoneBox.Get());
    }
}

bool PlayAreaManip::SameShape(const Box& a, const Box& b) {
    return SameNumbers(a.centre, a.half, b.centre, b.half);
}

void PlayAreaManip::Bind(WobbleEd* owner, int32_t zone, Box* zoneBox, ZoneBounds* zoneBounds) {
    editor = owner;
    zoneIndex = zone;
    SetBox(zoneBox);
    DropHandle();
    bounds = zoneBounds;
    openEdit = nullptr;
}

Box* PlayAreaManip::GetEditBox() {
    Box* zoneBox = GetBox();
    if (!zoneBox || !editor) {
        return nullptr;
    }
    // Undo, redo or a cleared history in the middle of a drag took the
    // record away: the rest of the drag is a step of its own.
    if (openEdit && (editor->Undos().UndoHead() != openEdit || openEdit->ZoneBox() != zoneBox)) {
        openEdit = nullptr;
    }
    if (!openEdit) {
        openEdit = new EditPlayArea(editor, zoneIndex, bounds, zoneBox);
        openEdit->flags = Undoable::kAlone;
        editor->Undos().Add(openEdit);
        return &openEdit->Stored();
    }
    Box& stored = openEdit->Stored();
    // Puts the zone back to its size before the drag, so that the swap stores that size again.
    // With a half-width of 5 dragged to 6 and then 7, the zone returns to 5 in between, and one
    // undo leads from 7 to 5.
    if (!SameShape(*zoneBox, stored)) {
        zoneBox->centre = stored.centre;
        zoneBox->half = stored.half;
        zoneBox->Invalidate(true);
    }
    return &stored;
}

void PlayAreaManip::ApplyEdit() {
    if (openEdit && editor && editor->Undos().UndoHead() == openEdit) {
        openEdit->Do();
    }
}

void PlayAreaManip::EndEdit() {
    openEdit = nullptr;
    if (editor) {
        editor->InvalidateFacade();
    }
}
