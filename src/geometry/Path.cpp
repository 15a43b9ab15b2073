/*
 * Lets a curve stand in the scene as a locator whose origin is the centre of the curve's points.
 * Setup makes the curve, drawing and ray casts are handed to it, and its shape changes come back
 * through Receive as changes of the path. ComputeVolume then shifts path and points against each
 * other and measures the radius. The centring flag keeps the notices sent during that shift from
 * starting another one.
 */
#include "geometry/Path.h"

#include <cmath>

#include "core/RayQuery.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Message.h"

Path::Path() = default;

Path::Path(const Path& other) : Locator(other) {}

Path::~Path() {
    // Releases the curve while the path's other members and its base are still whole.
    curve = nullptr;
}

Class* Path::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Path", sizeof(Path), Locator::StaticClass(), &Path::Create, &Path::CreateCopy);
    if (record.BeginRegistration()) {
        new PropertyInfo("Curve", PropertyType::kObject, 0, MemberOffset(&Path::curve), &record,
                         Curve::StaticClass());
    }
    return &record;
}

Object* Path::Create() {
    return new Path();
}

Object* Path::CreateCopy(const Object* source) {
    return new Path(*static_cast<const Path*>(source));
}

void Path::Setup(Object*) {
    Object* made = Curve::StaticClass()->CreateInstance();
    // Held at once, so that a made object of another class goes again.
    const Ref<Object> held(made);
    // If the cast fails the curve is null, and ComputeVolume below just sets the radius to 0.
    curve = ObjectCast<Curve>(made);
    if (curve) {
        curve->Setup(this);
    }
    ComputeVolume();
}

int32_t Path::Receive(Message* message) {
    // Only the path's own curve counts; shape changes of other subjects go straight on to Node.
    if (message->id == MessageIds::kShapeShift && curve && message->subject == static_cast<Object*>(curve.Get())) {
        ComponentChanged(this, ChangeReason::kBodyMoved);
    }
    return Node::Receive(message);
}

void Path::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) {
    if (curve) {
        curve->DrawTransformed(renderer, matrix, mode, extra);
    }
}

bool Path::RayCast(const RayQuery&, RayQuery& query) {
    if (!curve || !(curve->flags & query.mask)) {
        return false;
    }
    RayQuery local;
    LocalRay(query, local);
    if (!curve->RayCast(local, query)) {
        return false;
    }
    // Set after the curve has answered, so that the pick names the path and not the curve.
    query.hit = this;
    return true;
}

// With points (2, 0, 0) and (6, 2, 0) the centre is (4, 1, 0): the path moves there, the points
// become (-2, -1, 0) and (2, 1, 0), and the radius is the square root of 5, about 2.24.
void Path::ComputeVolume() {
    const int32_t n = curve ? curve->PointCount() : 0;
    if (n == 0) {
        radius = 0.0f;
        return;
    }
    Vector centre = ZeroVector;
    // During a shift the centre stays zero, so a nested call skips the move and only measures the
    // radius.
    if (!centring) {
        Vector min = {INFINITY, INFINITY, INFINITY};
        Vector max = {-INFINITY, -INFINITY, -INFINITY};
        for (int32_t i = 0; i < n; ++i) {
            const Vector p = curve->Point(i);
            min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
            max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
        }
        centre = (min + max) * 0.5f;
    }
    if (centre.x != 0.0f || centre.y != 0.0f || centre.z != 0.0f) {
        // The centre is in the path's own space: the path moves there in the
        // scene and every point moves back by it, so nothing drawn moves.
        Vector placed = ZeroVector;
        // The centre goes through the matrix while that still holds the old position; row 3 is
        // replaced only afterwards.
        world.matrix.Transform(centre, placed);
        world.matrix.SetRow(3, placed);
        local.m[15] = 0.0f;
        world.inverse.m[15] = 0.0f;
        const int32_t reason =
            curve->HasFlags(ComponentFlag::kSolid) ? ChangeReason::kBodyMoved : ChangeReason::kKidMoved;
        // The announcements below run other code, which could drop the path's curve; this
        // reference keeps it alive until the loop ends.
        const Ref<Curve> held(curve);
        centring = true;
        for (int32_t i = n - 1; i >= 0; --i) {
            held->SetPoint(i, held->Point(i) - centre);
            ShapeShift::Send(held, reason);
        }
        centring = false;
    }
    float reach = 0.0f;
    // Curve and count are read again, since the announcements may have changed either.
    const int32_t left = curve ? curve->PointCount() : 0;
    for (int32_t i = 0; i < left; ++i) {
        reach = std::fmax(reach, std::sqrt(curve->Point(i).LengthSquared()));
    }
    radius = reach;
}
