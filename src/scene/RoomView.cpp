/*
 * Points a room watch at a room; an equal pointer alone proves nothing, since a new room may reuse
 * a freed one's address.
 */
#include "scene/RoomView.h"

#include "scene/Container.h"

RoomWatch& RoomWatch::operator=(Container* newRoom) {
    if (newRoom == room && watch && watch->Get()) {
        return *this;
    }
    room = newRoom;
    watch = newRoom ? Ref<SharedWatch>(new SharedWatch(newRoom)) : Ref<SharedWatch>();
    return *this;
}
