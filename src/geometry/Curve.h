#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/Vector.h"
#include "geometry/AnimationCurve.h"
#include "scene/Shape.h"

// A path through a list of points joined by cubic Bezier segments whose
// inner control points come from tangent handles stored with the points. The
// points are the keys of an animation curve: a duration word, then the
// values of the channels the curve carries, in channel order. Drawn as
// lines between the points and the waypoint icon at each point; a ray that
// hits an icon picks the curve.
//
// Copies share the key buffer; a curve takes keys of its own before it
// writes any point, so a copy never moves its source.
class Curve : public Shape {
public:
    static constexpr int32_t kKind = 8;

    // Channel bits.
    static constexpr int32_t kPosition = 1;
    static constexpr int32_t kTangents = 2;
    static constexpr int32_t kOrientation = 4;
    static constexpr int32_t kCamera = 8;

    // The segments' colour (0xAARRGGBB) and width.
    static constexpr uint32_t kLineColour = 0x880000FFu;
    static constexpr float kLineWidth = 2.0f;

    Curve() : Shape(kKind) {}
    Curve(const Curve& other);
    ~Curve() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // Attaches to the owner; then an invisible editor marker of seven random
    // points with position and tangents, smoothed.
    void Setup(Object* owner) override;
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // "Sampler" and "Points"; the rest as any object reads it.
    void Read(const String& name, ObjectStream* stream) override;
    // The properties, then, when writing, the "Points" group.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;

    // The lines between successive points, through the installed painter.
    void Render(DrawRecord& record) override;
    void Draw(Renderer& renderer, const Matrix& world) override;
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    // The first point in order whose icon the ray hits nearer than the
    // query's nearest; never without the icon.
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    // The farthest point from the origin.
    void ComputeVolume() override;

    // Bytes of values per point for a channel set.
    static int32_t ValueSize(int32_t channelBits);
    // Sets the channels and resizes the keys to their value size, keeping
    // the points' count and bytes as they are.
    void SetChannels(int32_t channelBits);
    int32_t Channels() const { return channels; }
    const AnimationCurve& Keys() const { return keys; }
    AnimationCurve& Keys() { return keys; }

    // count points of valueBytes bytes of values, the bytes kept; false for
    // a count the buffer pool cannot hold (no points then).
    bool Resize(int32_t count, int32_t valueBytes);
    int32_t PointCount() const { return keys.KeyCount(); }
    // The first three values; the origin when a point holds fewer.
    Vector Point(int32_t i) const;
    void SetPoint(int32_t i, const Vector& p);
    // The handles relative to their point; zero when the point holds none.
    Vector InHandle(int32_t i) const;
    Vector OutHandle(int32_t i) const;
    void SetHandles(int32_t i, const Vector& in, const Vector& out);

    // The sum of the straight distances between successive points.
    float Length() const;
    // The point at parameter t (0 the first point, 1 the last) and the
    // negated derivative of the segment taken from its end, which curve
    // cameras and constraints follow. No points: the origin and a zero
    // tangent; one point: that point.
    void Evaluate(float t, Vector& point, Vector* tangent) const;
    // The sample nearest the target, in steps of 0.0005 below t = 1.
    void ClosestPoint(const Vector& target, Vector& point, Vector& tangent, float& t) const;
    // Handles from the positions; only with tangents.
    void SmoothTangents();
    // Each segment's inner handles to 0.33 of its chord; a handle of length
    // 0 stays 0. Only with tangents.
    void RescaleHandles();

    // The waypoint icon: looked up as "Icons#Waypoint" on first need and
    // kept. Install gives one (none: there is none); Forget makes the next
    // need look it up again.
    static void InstallWaypoint(Object* icon);
    static void ForgetWaypoint();
    static Object* Waypoint();

private:
    // Floats per point the keys hold.
    int32_t ValueFloats() const { return keys.ValueBytes() / 4; }
    // The address of float index of point i, or null past the point.
    float* Value(int32_t i, int32_t index);
    const float* Value(int32_t i, int32_t index) const;
    Vector VectorAt(int32_t i, int32_t index) const;
    void SetVectorAt(int32_t i, int32_t index, const Vector& v);
    int32_t HandleIndex() const { return (channels & kPosition) ? 3 : 0; }
    // The control points of segment k.
    void Segment(int32_t k, Vector c[4]) const;
    void ReadPoints(ObjectStream& stream);
    void SendShift();

    int32_t channels = 0;
    AnimationCurve keys;
};
