/*
 * Threads the shown overlays through their own next pointers, from a head kept in this file. Show
 * keeps that chain sorted as it inserts, Hide unlinks by address, and the two broadcasts walk it
 * from the head. Priorities are compared while inserting, so changing one on a shown overlay does
 * not move it.
 */
#include "render/Overlay.h"

namespace {

Overlay* shown = nullptr;

}  // namespace

Overlay::~Overlay() {
    Hide(this);
}

void Overlay::Layout() {}

void Overlay::WorldUnloaded() {}

Overlay* Overlay::First() {
    return shown;
}

bool Overlay::IsShown(const Overlay* overlay) {
    for (const Overlay* o = shown; o; o = o->next) {
        if (o == overlay) {
            return true;
        }
    }
    return false;
}

void Overlay::Show(Overlay* overlay) {
    if (!overlay || IsShown(overlay)) {
        return;
    }
    overlay->Layout();
    // Strictly greater, so an equal head stays in front: with 5 and 10 shown, a new 5 fails this
    // test and is linked between them.
    if (!shown || shown->priority > overlay->priority) {
        overlay->next = shown;
        shown = overlay;
        return;
    }
    Overlay* after = shown;
    while (after->next && after->next->priority <= overlay->priority) {
        after = after->next;
    }
    overlay->next = after->next;
    after->next = overlay;
}

void Overlay::Hide(Overlay* overlay) {
    for (Overlay** link = &shown; *link; link = &(*link)->next) {
        if (*link == overlay) {
            *link = overlay->next;
            overlay->next = nullptr;
            return;
        }
    }
}

// Each walk reads the successor first: an overlay may hide itself when told.
void Overlay::LayoutAll() {
    for (Overlay* o = shown; o;) {
        Overlay* following = o->next;
        o->Layout();
        o = following;
    }
}

void Overlay::WorldUnloadedAll() {
    for (Overlay* o = shown; o;) {
        Overlay* following = o->next;
        o->WorldUnloaded();
        o = following;
    }
}
