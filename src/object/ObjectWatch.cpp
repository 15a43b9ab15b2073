/*
 * Links watches that point at an object into one list through their own next and previous fields,
 * so Set needs no search while Gone walks the whole list.
 */
#include "object/ObjectWatch.h"

namespace {

ObjectWatch* first = nullptr;

}  // namespace

void ObjectWatch::Set(Object* watched) {
    if (watched == object) {
        return;
    }
    if (object) {
        (previous ? previous->next : first) = next;
        if (next) {
            next->previous = previous;
        }
        next = previous = nullptr;
    }
    object = watched;
    if (object) {
        next = first;
        if (first) {
            first->previous = this;
        }
        first = this;
    }
}

void ObjectWatch::Gone(const Object* gone) {
    for (ObjectWatch* watch = first; watch;) {
        // Fetched first, because Set(nullptr) unlinks the watch and clears its next.
        ObjectWatch* following = watch->next;
        if (watch->object == gone) {
            watch->Set(nullptr);
        }
        watch = following;
    }
}
