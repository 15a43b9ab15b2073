#pragma once

#include <cstdint>

#include "core/Frustum.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "object/ObjectWatch.h"

class Container;

// The room a room view shows: it does not keep the room alive, and reads null
// once the room is destroyed, so that views kept between two rebuilds never
// name a freed room. It is used as the plain pointer it stands for. Its bytes
// may be moved, and all-zero bytes are no room, as arrays ask of their
// elements; copies share one watch.
class RoomWatch {
public:
    RoomWatch() = default;
    // Watches the room; the same room, still there, keeps its watch.
    RoomWatch& operator=(Container* room);

    operator Container*() const { return watch && watch->Get() ? room : nullptr; }
    Container* operator->() const { return *this; }

private:
    Ref<SharedWatch> watch;
    Container* room = nullptr;
};

// What a camera sees of one room: the placement of the room in the frame of
// the camera's own room, the view volume in the room's coordinates (corner
// 2k is near corner k, 2k + 1 far corner k), the room's view matrix and its
// inverse (stale while element 15 is 0), and the room itself.
struct RoomView {
    // Bit 0 of the flags: the record is drawn. Every record a camera makes
    // has it.
    static constexpr uint32_t kDraw = 0x1;

    Matrix transform = IdentityMatrix;
    Frustum frustum = {};
    uint32_t flags = kDraw;
    Matrix view = IdentityMatrix;
    Matrix inverseView = {};
    float scale = 1.0f;
    // Not counted: null once the room is gone.
    RoomWatch room;

    // True when the sphere lies outside none of the frustum's planes (a point
    // p with radius r lies outside a plane when normal·p − distance < −r).
    bool Contains(const Vector& centre, float radius) const {
        for (int i = 0; i < 6; ++i) {
            if (frustum.normal[i].Dot(centre) - frustum.distance[i] < -radius) {
                return false;
            }
        }
        return true;
    }
};
