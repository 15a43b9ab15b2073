// The camera's rooms: the room views it rebuilds through portals, and casts
// into what they show.
#include "core/Console.h"
#include "scene/Camera.h"
#include "scene/Container.h"
#include "scene/Portal.h"
#include "scene/Room.h"

namespace {

// Two views of one room whose placements lie closer than this (squared) show
// the same thing.
constexpr float kSamePlacement = 0.5f;

// The nearest container above the node, starting with its parent.
Container* EnclosingContainer(const Node* node) {
    for (Node* above = node->GetParent(); above; above = above->GetParent()) {
        if (Container* container = ObjectCast<Container>(above)) {
            return container;
        }
    }
    return nullptr;
}

// The portal's inverse link (other side to this side), fresh.
Matrix InverseLink(const Portal& portal) {
    const ScaledTransform& link = portal.Transfer();
    // A nonzero last element is taken as the sign that the stored inverse is filled in; otherwise
    // it is worked out into a local matrix and the portal's link stays as it is.
    if (link.inverse.m[15] != 0.0f) {
        return link.inverse;
    }
    Matrix inverse;
    link.matrix.Inverse(inverse);
    return inverse;
}

// Only the translation rows are compared, not the turn. Placements 0.6 apart give 0.36 and count
// as the same; 0.8 apart give 0.64 and count as two. Without this test two rooms joined both ways
// could lead back to each other until the walk hit its limit.
bool ShowsAlready(const Array<RoomView>& views, const Container* room, const Matrix& transform) {
    const Vector t = transform.Row(3);
    for (int32_t j = views.Count() - 1; j >= 0; --j) {
        if (views[j].room == room && (views[j].transform.Row(3) - t).LengthSquared() < kSamePlacement) {
            return true;
        }
    }
    return false;
}

}  // namespace

Container* Camera::GetRoom() const {
    return static_cast<Container*>(room.Get());
}

void Camera::SetRoom(Container* newRoom) {
    room.Set(newRoom);
}

void Camera::Prepare() {
    Container* start = GetRoom();
    if (!start) {
        if (Container* world = CurrentWorld()) {
            start = world->StartRoom();
            SetRoom(start);
        }
    }
    if (!start) {
        views.SetCount(0);
        return;
    }
    // Views appended by an earlier walk are dropped, so the next walk starts from the camera's own
    // room alone.
    if (views.Count() != 1) {
        views.SetCount(1);
        views[0] = RoomView();
    }
    RoomView& first = views[0];
    first.room = start;
    // transform takes a room's space into that of the camera's own room, so the first view has the
    // identity and each later one chains onto the view it was reached from.
    first.transform = IdentityMatrix;
    first.view = view;
    first.inverseView = InverseView();
    first.frustum = worldFrustum;
    first.flags = RoomView::kDraw;
    first.scale = 1.0f;
    if (Portals() != PortalMode::kOff) {
        WalkPortals();
    }
}

void Camera::WalkPortals() {
    // The count is read again on each turn, so views appended below are walked too, rooms fewer
    // portals away first. Views are indexed afresh because Append may move their storage.
    for (int32_t i = 0; i < views.Count(); ++i) {
        const Room* here = ObjectCast<Room>(views[i].room);
        if (!here) {
            continue;
        }
        const Array<Ref<Node>>& doors = here->Portals();
        for (int32_t p = doors.Count() - 1; p >= 0; --p) {
            const Portal* portal = ObjectCast<Portal>(doors[p].Get());
            const Portal* other = portal ? portal->OtherSide() : nullptr;
            Container* beyond = other ? EnclosingContainer(other) : nullptr;
            if (!beyond) {
                continue;
            }
            const Matrix back = InverseLink(*portal);
            // The bounding sphere of the room beyond is brought into this room's space, where this
            // view's frustum lies.
            Vector centre;
            back.Transform(beyond->boundsCentre, centre);
            if (!views[i].Contains(centre, beyond->radius)) {
                continue;
            }
            RoomView next;
            back.MultiplyAffine(views[i].transform, next.transform);
            if (ShowsAlready(views, beyond, next.transform)) {
                continue;
            }
            const Matrix& link = portal->Transfer().matrix;
            if (Portals() == PortalMode::kMultiRoom && !portal->HasFlags(Portal::kWindow)) {
                next.frustum.Transform(views[i].frustum, link);
            } else {
                // Only the camera's own room looks through portals, and only
                // through their fronts.
                if (i != 0) {
                    continue;
                }
                Vector eye;
                views[i].transform.Transform(current.eye, eye);
                // With the portal at the origin and its third axis along +z, an eye at z = -5
                // gives 5 and looks through; an eye at z = 5 gives -5 and is skipped.
                if ((portal->WorldPosition() - eye).Dot(portal->WorldMatrix().Row(2)) < 0.0f) {
                    continue;
                }
                portal->GetCorners(next.frustum);
                // Each odd corner is set on the ray from the eye through the even corner before
                // it, five times as far out: eye (0,0,0) and corner (1,1,2) give (5,5,10).
                for (int32_t k = 0; k < 4; ++k) {
                    next.frustum.corner[2 * k + 1] = eye + (next.frustum.corner[2 * k] - eye) * 5.0f;
                }
                next.frustum.Transform(next.frustum, link);
            }
            next.transform.MultiplyAffine(view, next.view);
            next.view.Inverse(next.inverseView);
            // Tested before Append, so the walk never takes the list past the limit. The flag
            // keeps later stops out of the log.
            if (views.Count() >= kMaxRoomViews) {
                if (!walkStopLogged) {
                    walkStopLogged = true;
                    Log() << "**ERR** " << "Camera::Prepare stopping the portal walk at " << kMaxRoomViews
                          << " room views" << EndLine;
                }
                return;
            }
            // Watched only once it is kept.
            next.room = beyond;
            views.Append(next);
        }
    }
}

bool Camera::RayCast(RayQuery& query) {
    // The room went without the world's unloading: what the views name may
    // be gone with it.
    if (!GetRoom()) {
        views.SetCount(0);
        return false;
    }
    bool hit = false;
    for (int32_t i = views.Count() - 1; i >= 0; --i) {
        if (Container* seen = views[i].room) {
            // The cast stands before the ||, so an earlier hit does not keep the remaining rooms
            // from being tried.
            hit = seen->RayCast(query, query) || hit;
        }
    }
    return hit;
}
