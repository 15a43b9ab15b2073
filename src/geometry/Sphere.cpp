/*
 * Three round solids share a chain of numbers here: a radius about a centre, then a straight half
 * length along y, then a full height, each class adding its own and handing the rest to its base.
 * Construction and property writes set these numbers, and the volume, mass, ray and comparison
 * methods work from them directly. A resize enters through one message handler and reaches the
 * added numbers through a virtual scaling step. The property infos kept at file scope are made
 * when a class record registers, and property access recognises a handle by comparing it with
 * them.
 */
#include "geometry/Sphere.h"

#include <cmath>
#include <cstring>

#include "core/FloatBits.h"
#include "core/RayQuery.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/MassProperties.h"
#include "scene/Message.h"

namespace {

PropertyInfo* radiusInfo = nullptr;
PropertyInfo* subdivisionsInfo = nullptr;
PropertyInfo* segmentInfo = nullptr;
PropertyInfo* heightInfo = nullptr;

// The nearer root of the ray against a sphere of the radius about the
// origin of o's space; false when the ray misses or is not a number.
bool NearerRoot(const Vector& o, const Vector& d, float r, float& t) {
    // Keeping a in the formula means d need not have unit length; t counts in lengths of d. From
    // (0, 0, -3) along (0, 0, 1) with r = 1: a = 1, b = -6, c = 8, discriminant 4, t = 2. A start
    // inside the sphere gives a negative t, still with true.
    const float a = d.Dot(d);
    const float b = 2.0f * o.Dot(d);
    const float c = o.Dot(o) - r * r;
    const float discriminant = b * b - 4.0f * a * c;
    if (!(discriminant >= 0.0f)) {
        return false;
    }
    t = (-b - std::sqrt(discriminant)) / (2.0f * a);
    return true;
}

}  // namespace

// Sphere.

Sphere::Sphere(float radius, bool grounded) : ParametricShape(kKind), sphereRadius(radius) {
    // The parameter hides the inherited bounding radius of the same name, which ComputeVolume
    // sets. Grounded with radius 0.5, the centre sits at y = 0.5 and the lowest point at 0.
    centre = {0.0f, grounded ? radius : 0.0f, 0.0f};
}

Class* Sphere::StaticClass() {
    ClassOrder::Ensure();
    // The parent's StaticClass is called as an argument, so the parent's record exists before this
    // one is built.
    static Class record("Sphere", sizeof(Sphere), ParametricShape::StaticClass(), &Sphere::Create,
                        &Sphere::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        radiusInfo = new PropertyInfo("Radius", T::kReal, PropertyFlag::kSetter, MemberOffset(&Sphere::sphereRadius),
                                      &record);
        subdivisionsInfo = new PropertyInfo("Subdivisions", T::kInteger, PropertyFlag::kSetter,
                                            MemberOffset(&Sphere::subdivisions), &record);
    }
    return &record;
}

Object* Sphere::Create() {
    return new Sphere();
}

Object* Sphere::CreateCopy(const Object* source) {
    return new Sphere(*static_cast<const Sphere*>(source));
}

// Values are copied as raw bytes, so value must point at a float or a 32-bit integer to suit the
// handle. A handle taken by the base returns early and skips the invalidation here.
void Sphere::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(radiusInfo)) {
        std::memcpy(&sphereRadius, value, sizeof(sphereRadius));
    } else if (handle.Is(subdivisionsInfo)) {
        std::memcpy(&subdivisions, value, sizeof(subdivisions));
    } else {
        ParametricShape::SetProperty(handle, value);
        return;
    }
    Invalidate(false);
}

int32_t Sphere::Receive(Message* message) {
    if (message->id == MessageIds::kResize) {
        // Scale is virtual, so this one handler also resizes a capsule's segment and a cylinder's
        // height. It runs before Invalidate so that whatever is rebuilt sees the new numbers.
        Scale(ResizeFactor(message));
        // The radius and mesh follow the new size, as a box's do.
        Invalidate(true);
    }
    return PassOn(message);
}

void Sphere::Scale(float factor) {
    centre = centre * factor;
    sphereRadius *= factor;
}

void Sphere::ComputeVolume() {
    // The farthest point from the node's origin lies straight on past the centre, hence the plain
    // sum.
    radius = std::sqrt(centre.LengthSquared()) + sphereRadius;
}

bool Sphere::ComputeMassProperties(MassProperties& record, Node*) {
    record.SetSphere(sphereRadius, 1.0f);
    record.Offset(centre);
    return true;
}

bool Sphere::RayCast(const RayQuery& localRay, RayQuery& query) {
    float t = 0.0f;
    return NearerRoot(localRay.origin - centre, localRay.direction, sphereRadius, t) && query.Report(t, this);
}

// The cast is unchecked, so the caller must pass the same class. The centre is not compared: two
// spheres differing only there count as equal.
bool Sphere::SameNumbers(const ParametricShape& other) const {
    const Sphere& sphere = static_cast<const Sphere&>(other);
    return sphere.sphereRadius == sphereRadius && sphere.subdivisions == subdivisions;
}

// Capsule.

Capsule::Capsule(float radius, float length, bool grounded) : Sphere(kKind) {
    sphereRadius = radius;
    segment = length * 0.5f;
    // Written as a negation so that a NaN length is caught along with a short one. It must come
    // before the centre is set, which uses the corrected segment: radius 0.5 and length 2,
    // grounded, give segment 1 and centre y 1.5.
    if (!(segment > kMinSegment)) {
        segment = kMinSegment;
        kind = Sphere::kKind;
    }
    centre = {0.0f, grounded ? radius + segment : 0.0f, 0.0f};
}

Class* Capsule::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Capsule", sizeof(Capsule), Sphere::StaticClass(), &Capsule::Create, &Capsule::CreateCopy);
    if (record.BeginRegistration()) {
        segmentInfo = new PropertyInfo("Segment", PropertyType::kReal, PropertyFlag::kSetter,
                                       MemberOffset(&Capsule::segment), &record);
    }
    return &record;
}

Object* Capsule::Create() {
    return new Capsule();
}

Object* Capsule::CreateCopy(const Object* source) {
    return new Capsule(*static_cast<const Capsule*>(source));
}

void Capsule::SetProperty(const Property& handle, const void* value) {
    if (!handle.Is(segmentInfo)) {
        Sphere::SetProperty(handle, value);
        return;
    }
    float given = 0.0f;
    std::memcpy(&given, value, sizeof(given));
    // The kind is set on both branches, so a capsule that shrank to a sphere becomes a capsule
    // again once a longer segment is given. NaN takes the else branch.
    if (given > kMinSegment) {
        segment = given;
        kind = kKind;
    } else {
        segment = kMinSegment;
        kind = Sphere::kKind;
    }
    Invalidate(false);
}

void Capsule::Scale(float factor) {
    Sphere::Scale(factor);
    segment *= factor;
}

void Capsule::ComputeVolume() {
    // With the centre on the y axis this reaches the farther tip: centre y 1.5, segment 1 and
    // radius 0.5 give 3.
    const float y = segment + sphereRadius + std::fabs(centre.y);
    radius = std::sqrt(centre.x * centre.x + y * y + centre.z * centre.z);
}

bool Capsule::ComputeMassProperties(MassProperties& record, Node*) {
    record.SetCapsule(sphereRadius, 2.0f * segment, 1.0f);
    record.Offset(centre);
    return true;
}

bool Capsule::RayCast(const RayQuery& localRay, RayQuery& query) {
    const Vector o = localRay.origin - centre;
    const Vector& d = localRay.direction;
    const Vector up = {0.0f, segment, 0.0f};
    float t = 0.0f;
    // Each cap is tried as a whole sphere about its end of the segment, and a hit counts only
    // beyond that end, since the sphere's other half is buried in the solid. With segment 1 and
    // radius 0.5, a ray straight down from y = 5 gives t = 3.5 and y = 1.5, which passes.
    if (NearerRoot(o - up, d, sphereRadius, t) && t >= 0.0f && t < query.distance && o.y + d.y * t > segment) {
        return query.Report(t, this);
    }
    if (NearerRoot(o + up, d, sphereRadius, t) && t >= 0.0f && t < query.distance && o.y + d.y * t < -segment) {
        return query.Report(t, this);
    }
    // The side is an endless cylinder about y, so the quadratic leaves y out; the height check
    // below cuts it to the segment.
    const float a = d.x * d.x + d.z * d.z;
    const float b = 2.0f * (o.x * d.x + o.z * d.z);
    const float c = o.x * o.x + o.z * o.z - sphereRadius * sphereRadius;
    const float discriminant = b * b - 4.0f * a * c;
    if (!(discriminant >= 0.0f)) {
        return false;
    }
    t = (-b - std::sqrt(discriminant)) / (2.0f * a);
    // A ray parallel to the axis has a = 0 and b = 0, which makes t NaN; the negated range test
    // turns it away.
    if (!(t >= 0.0f && t < query.distance) || !(std::fabs(o.y + d.y * t) < segment)) {
        return false;
    }
    return query.Report(t, this);
}

bool Capsule::SameNumbers(const ParametricShape& other) const {
    return Sphere::SameNumbers(other) && static_cast<const Capsule&>(other).segment == segment;
}

// Cylinder.

Cylinder::Cylinder() : Capsule(kKind, kMinSegment) {
    // Replaces the sphere's default radius of 0.5, so that the radius agrees with a height of 0.
    sphereRadius = 0.0f;
}

Cylinder::Cylinder(float radius, float height_, bool grounded) : Capsule(kKind, kMinSegment), height(height_) {
    sphereRadius = radius;
    // The caps take one radius at each end: height 3 and radius 0.5 leave a segment of 1. A height
    // below twice the radius goes negative here and gets the minimum segment, while height itself
    // stays as given.
    const float half = (height - 2.0f * radius) * 0.5f;
    segment = half > kMinSegment ? half : kMinSegment;
    centre = {0.0f, grounded ? radius + segment : 0.0f, 0.0f};
}

Class* Cylinder::StaticClass() {
    ClassOrder::Ensure();
    // Registered under "Sphere": a cylinder's segment follows its height.
    static Class record("Cylinder", sizeof(Cylinder), Sphere::StaticClass(), &Cylinder::Create,
                        &Cylinder::CreateCopy);
    if (record.BeginRegistration()) {
        namespace F = PropertyFlag;
        // Height has no member offset because its access goes through GetProperty and SetProperty;
        // a write has to move the segment too.
        heightInfo = new PropertyInfo("Height", PropertyType::kReal, F::kGetter | F::kSetter | F::kElementwise, 0,
                                      &record);
    }
    return &record;
}

Object* Cylinder::Create() {
    return new Cylinder();
}

Object* Cylinder::CreateCopy(const Object* source) {
    return new Cylinder(*static_cast<const Cylinder*>(source));
}

void Cylinder::SetProperty(const Property& handle, const void* value) {
    if (!handle.Is(heightInfo)) {
        Capsule::SetProperty(handle, value);
        return;
    }
    std::memcpy(&height, value, sizeof(height));
    // Uses the height just copied: 3 with radius 0.5 gives 1, and 0.5 gives -0.25, with no minimum
    // applied as the constructor does.
    segment = height * 0.5f - sphereRadius;
    // The kind and the mesh stay until the next invalidation; the broad
    // phase needs the ends covered now.
    ComputeVolume();
}

intptr_t Cylinder::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(heightInfo)) {
        return static_cast<intptr_t>(BitsOfReal(height));
    }
    return Capsule::GetProperty(handle, word);
}

void Cylinder::Scale(float factor) {
    Capsule::Scale(factor);
    // Height, radius and segment take the same factor, so segment = height / 2 - radius still
    // holds after a resize if it held before.
    height *= factor;
}

void Cylinder::ComputeVolume() {
    const float x = sphereRadius + std::fabs(centre.x);
    // Measures to the rim of a flat end, not to a rounded tip: radius 0.5 and height 3 about the
    // origin give about 1.58 where a tip would give 1.5.
    const float y = height * 0.5f + std::fabs(centre.y);
    radius = std::sqrt(x * x + y * y);
}

bool Cylinder::ComputeMassProperties(MassProperties& record, Node*) {
    record.SetCylinder(sphereRadius, height, 1.0f);
    record.Offset(centre);
    return true;
}

bool Cylinder::SameNumbers(const ParametricShape& other) const {
    return Capsule::SameNumbers(other) && static_cast<const Cylinder&>(other).height == height;
}
