/*
 * Describes a box by its half extents and a centre, and derives the rest from these: the bounding
 * radius, the mass properties and the ray hits. The public properties are full edge lengths, so
 * the accessors halve on the way in and double on the way out. A change of size through a property
 * or a resize message ends in Invalidate, so the values derived from the old size are not kept.
 */
#include "geometry/Box.h"

#include <cmath>
#include <cstring>

#include "core/FloatBits.h"
#include "core/RayQuery.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/MassProperties.h"
#include "scene/Message.h"

namespace {

// Filled in when the class registers; the accessors recognise a property by comparing its handle
// with these pointers.
PropertyInfo* widthInfo = nullptr;
PropertyInfo* heightInfo = nullptr;
PropertyInfo* depthInfo = nullptr;
PropertyInfo* bevelInfo = nullptr;

float Axis(const Vector& v, int32_t axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

}  // namespace

Box::Box(float width, float height, float depth, bool grounded) : ParametricShape(kKind) {
    half = {width * 0.5f, height * 0.5f, depth * 0.5f};
    // A grounded box stands on y = 0: a height of 2 puts the centre at y = 1, and the box reaches
    // from 0 to 2.
    centre = {0.0f, grounded ? height * 0.5f : 0.0f, 0.0f};
}

Class* Box::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Box", sizeof(Box), ParametricShape::StaticClass(), &Box::Create, &Box::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        // The three lengths go through the accessors because only their halves are stored, so they
        // have no member offset to give. The bevel is stored as it is and names its member.
        const uint32_t accessor = F::kGetter | F::kSetter | F::kElementwise;
        widthInfo = new PropertyInfo("Width", T::kReal, accessor, 0, &record);
        heightInfo = new PropertyInfo("Height", T::kReal, accessor, 0, &record);
        depthInfo = new PropertyInfo("Depth", T::kReal, accessor, 0, &record);
        bevelInfo = new PropertyInfo("Bevel", T::kReal, F::kNotify, MemberOffset(&Box::bevel), &record);
    }
    return &record;
}

Object* Box::Create() {
    return new Box();
}

Object* Box::CreateCopy(const Object* source) {
    return new Box(*static_cast<const Box*>(source));
}

void Box::SetProperty(const Property& handle, const void* value) {
    float given = 0.0f;
    std::memcpy(&given, value, sizeof(given));
    if (handle.Is(widthInfo)) {
        half.x = given * 0.5f;
    } else if (handle.Is(heightInfo)) {
        half.y = given * 0.5f;
    } else if (handle.Is(depthInfo)) {
        // The bevel has no store here, as its property refers to the member itself; it only has to
        // reach the Invalidate below. A handle that matches none of the four goes to the base
        // class and returns before that.
        half.z = given * 0.5f;
    } else if (!handle.Is(bevelInfo)) {
        ParametricShape::SetProperty(handle, value);
        return;
    }
    Invalidate(false);
}

intptr_t Box::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(widthInfo)) {
        return static_cast<intptr_t>(BitsOfReal(2.0f * half.x));
    }
    if (handle.Is(heightInfo)) {
        return static_cast<intptr_t>(BitsOfReal(2.0f * half.y));
    }
    if (handle.Is(depthInfo)) {
        return static_cast<intptr_t>(BitsOfReal(2.0f * half.z));
    }
    return ParametricShape::GetProperty(handle, word);
}

int32_t Box::Receive(Message* message) {
    if (message->id == MessageIds::kResize) {
        const float factor = ResizeFactor(message);
        centre = centre * factor;
        half = half * factor;
        Invalidate(true);
    }
    return PassOn(message);
}

void Box::ComputeVolume() {
    // The sphere is centred on the local origin, not on the box, so the offset is added to reach
    // the farthest corner. Half extents of 1 with the centre at y = 1 give the root of 1 + 4 + 1,
    // about 2.45.
    const float x = half.x + std::fabs(centre.x);
    const float y = half.y + std::fabs(centre.y);
    const float z = half.z + std::fabs(centre.z);
    radius = std::sqrt(x * x + y * y + z * z);
}

bool Box::ComputeMassProperties(MassProperties& record, Node*) {
    record.SetBox(2.0f * half.x, 2.0f * half.y, 2.0f * half.z, 1.0f);
    record.Offset(centre);
    return true;
}

bool Box::RayCast(const RayQuery& localRay, RayQuery& query) {
    const Vector o = localRay.origin - centre;
    const Vector& d = localRay.direction;
    // A ray that starts strictly inside hits at distance 0. With kSkipInside set it goes on to the
    // faces, but those tested below then lie behind the start, so the box is not hit at all.
    if (!(query.options & RayQuery::kSkipInside) && std::fabs(o.x) < half.x && std::fabs(o.y) < half.y &&
        std::fabs(o.z) < half.z) {
        query.distance = 0.0f;
        query.hitShape = this;
        query.hit = nullptr;
        return true;
    }
    const int32_t order[3] = {1, 0, 2};
    for (const int32_t axis : order) {
        // On each axis only the face turned towards the ray can be the way in. A direction
        // component of 0 runs parallel to that pair of faces and would divide by zero.
        const float component = Axis(d, axis);
        if (component == 0.0f) {
            continue;
        }
        const float h = Axis(half, axis);
        const float face = component > 0.0f ? -h : h;
        // From o = (0, 5, 0) along (0, -1, 0) with half extents of 1, the face is y = 1 and t = (1
        // - 5) / -1 = 4. The hit point (0, 1, 0) lies within the other two extents, so 4 is
        // reported.
        const float t = (face - Axis(o, axis)) / component;
        // Written as a negation so that a NaN is rejected together with faces at or behind the
        // start.
        if (!(t > 0.0f)) {
            continue;
        }
        const Vector p = o + d * t;
        const int32_t a = (axis + 1) % 3;
        const int32_t b = (axis + 2) % 3;
        if (std::fabs(Axis(p, a)) <= Axis(half, a) && std::fabs(Axis(p, b)) <= Axis(half, b)) {
            return query.Report(t, this);
        }
    }
    return false;
}

bool Box::SameNumbers(const ParametricShape& other) const {
    // The cast is unchecked, so the caller must pass another Box. The comparison is exact, without
    // a tolerance.
    const Box& box = static_cast<const Box&>(other);
    return box.half.x == half.x && box.half.y == half.y && box.half.z == half.z && box.bevel == bevel;
}
