/*
 * Stores a run of points as rows of floats in a key buffer and joins neighbours by cubic Bezier
 * segments. The channel bits decide what a row holds, so changing them resizes the rows. Evaluate
 * turns t into a segment and a fraction and builds four control points from the points and
 * handles; ClosestPoint samples it. SmoothTangents works the handles out from the points, so it
 * has to follow any change to them that should shape the curve. Drawing and ray casting place one
 * shared waypoint icon, looked up on first need, at the points.
 */
#include "geometry/Curve.h"

#include <cmath>
#include <cstring>

#include "core/ByteBuffer.h"
#include "core/Console.h"
#include "core/FlagNames.h"
#include "core/Random.h"
#include "core/RayQuery.h"
#include "geometry/LinePainter.h"
#include "object/ClassOrder.h"
#include "object/ObjectStream.h"
#include "object/Property.h"
#include "persist/ResourceManager.h"
#include "scene/Renderer.h"

namespace {

// Set when StaticClass registers the property; SetProperty and GetProperty compare handles with it
// to recognise "Channels".
PropertyInfo* channelsInfo = nullptr;

const char* const kChannelNames[] = {"Position", "Tangents", "Orientation", "Camera"};
constexpr int32_t kChannelCount = 4;

// The waypoint icon and its shader, looked up once.
struct WaypointIcon {
    bool looked = false;
    Ref<Object> icon;
    Object* shader = nullptr;
};

WaypointIcon& TheWaypoint() {
    static WaypointIcon waypoint;
    return waypoint;
}

// Marks the look-up as done even for a null icon, so a failed load is not tried again at each
// draw. The shader is a plain pointer taken from the icon's material, so it is replaced together
// with the icon.
void TakeIcon(WaypointIcon& waypoint, Object* icon) {
    waypoint.looked = true;
    waypoint.icon = icon;
    waypoint.shader = nullptr;
    if (!icon) {
        return;
    }
    const Property material = Property::ForObject(icon).Find(String::Wrap("Material"));
    if (!material.IsEmpty()) {
        // A material that is not a single element is treated as a list, and its first child gives
        // the shader.
        waypoint.shader = material.IsElement() ? material.GetObject() : material.Child(0).GetObject();
    }
}

Component* IconComponent() {
    WaypointIcon& waypoint = TheWaypoint();
    if (!waypoint.looked) {
        TakeIcon(waypoint, ResourceManager::CreateNode(String::Wrap("Icons#Waypoint"), 0, true, false));
    }
    return ObjectCast<Component>(waypoint.icon.Get());
}

Vector Bezier(const Vector c[4], float f) {
    const float g = 1.0f - f;
    return c[0] * (g * g * g) + c[1] * (3.0f * g * g * f) + c[2] * (3.0f * g * f * f) + c[3] * (f * f * f);
}

// The derivative taken from the segment's end at the same fraction,
// negated: at f 0 it is 3 (P2 - P3), at f 1 3 (P0 - P1).
Vector EndTangent(const Vector c[4], float f) {
    const float g = 1.0f - f;
    return c[0] * (3.0f * f * f) + c[1] * (6.0f * f - 9.0f * f * f) + c[2] * (3.0f - 12.0f * f + 9.0f * f * f) -
           c[3] * (3.0f * g * g);
}

// d / |d|^2, or nothing for two coincident points.
void AddInverse(Vector& sum, const Vector& d) {
    // Dividing by the square makes near neighbours count for more: a step of length 2 adds a
    // vector of length 0.5, a step of length 1 adds one of length 1.
    const float squared = d.LengthSquared();
    if (squared > 0.0f) {
        sum = sum + d * (1.0f / squared);
    }
}

Vector ScaledTo(const Vector& v, float length) {
    const float now = std::sqrt(v.LengthSquared());
    // A zero vector has no direction to stretch and comes back unchanged.
    return now > 0.0f ? v * (length / now) : v;
}

}  // namespace

Class* Curve::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Curve", sizeof(Curve), Shape::StaticClass(), &Curve::Create, &Curve::CreateCopy);
    if (record.BeginRegistration()) {
        namespace F = PropertyFlag;
        channelsInfo = new PropertyInfo("Channels", PropertyType::kString, F::kGetter | F::kSetter | F::kElementwise,
                                        0, &record);
    }
    return &record;
}

Object* Curve::Create() {
    return new Curve();
}

Object* Curve::CreateCopy(const Object* source) {
    return new Curve(*static_cast<const Curve*>(source));
}

Curve::Curve(const Curve& other) : Shape(other), channels(other.channels), keys(other.keys) {}

void Curve::Setup(Object* owner) {
    Shape::Setup(owner);
    channels = kPosition | kTangents;
    flags = (flags & ~ComponentFlag::kVisible) | ComponentFlag::kLocator;
    Resize(7, ValueSize(channels));
    for (int32_t i = 0; i < 7; ++i) {
        const float r1 = RandomReal();
        const float r2 = RandomReal();
        const float r3 = RandomReal();
        SetPoint(i, {5.0f * r1 - 5.0f, 2.0f + r2, 5.0f * r3});
        SendShift();
    }
    // Has to wait until all seven points stand, since each tangent depends on the neighbours on
    // both sides.
    SmoothTangents();
}

void Curve::SendShift() {
    ShapeShift::Send(this, HasFlags(ComponentFlag::kSolid) ? ChangeReason::kBodyMoved : ChangeReason::kKidMoved);
}

void Curve::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(channelsInfo)) {
        const String& text = *static_cast<const String*>(value);
        SetChannels(static_cast<int32_t>(NamesToMask(text, kChannelCount, kChannelNames)));
        return;
    }
    Shape::SetProperty(handle, value);
}

intptr_t Curve::GetProperty(const Property& handle, intptr_t* word) {
    // The word comes in holding the address of an existing String; the names are assigned to that
    // string and the same address is returned.
    if (handle.Is(channelsInfo)) {
        *reinterpret_cast<String*>(*word) =
            MaskToNames(static_cast<uint32_t>(channels), kChannelNames, kChannelCount);
        return *word;
    }
    return Shape::GetProperty(handle, word);
}

int32_t Curve::ValueSize(int32_t channelBits) {
    // The two low bits count as a number: 1 gives 12 bytes for a position, 2 gives 24 for two
    // handles and 3 gives 36. The third bit adds 16. So bits 7 give 52 bytes, or 13 floats, and
    // the fourth bit adds nothing.
    return (channelBits & 3) * 12 + ((channelBits >> 2) & 1) * 16;
}

void Curve::SetChannels(int32_t channelBits) {
    channels = channelBits;
    Resize(PointCount(), ValueSize(channels));
}

bool Curve::Resize(int32_t count, int32_t valueBytes) {
    keys.MakeOwn();
    return keys.Resize(count, valueBytes);
}

float* Curve::Value(int32_t i, int32_t index) {
    // MakeOwn comes before the key's address is taken, so the pointer handed out belongs to the
    // storage that the caller will write to.
    keys.MakeOwn();
    if (i < 0 || i >= PointCount() || index < 0 || index >= ValueFloats()) {
        return nullptr;
    }
    return reinterpret_cast<float*>(keys.Key(i) + 4) + index;
}

const float* Curve::Value(int32_t i, int32_t index) const {
    if (i < 0 || i >= PointCount() || index < 0 || index >= ValueFloats()) {
        return nullptr;
    }
    return reinterpret_cast<const float*>(keys.Key(i) + 4) + index;
}

Vector Curve::VectorAt(int32_t i, int32_t index) const {
    // Asks for the last of the three floats first, so a vector that would run over the end of the
    // row is refused whole. In a row of 9 floats index 6 passes and index 7 gives the zero vector.
    const float* v = Value(i, index + 2) ? Value(i, index) : nullptr;
    return v ? Vector{v[0], v[1], v[2]} : ZeroVector;
}

void Curve::SetVectorAt(int32_t i, int32_t index, const Vector& v) {
    float* to = Value(i, index + 2) ? Value(i, index) : nullptr;
    if (to) {
        to[0] = v.x;
        to[1] = v.y;
        to[2] = v.z;
    }
}

Vector Curve::Point(int32_t i) const {
    return VectorAt(i, 0);
}

void Curve::SetPoint(int32_t i, const Vector& p) {
    SetVectorAt(i, 0, p);
}

// A handle is an offset from its point, not a position. The in handle takes three floats from
// HandleIndex() and the out handle the three after it; without the tangents channel both read as
// zero.
Vector Curve::InHandle(int32_t i) const {
    return (channels & kTangents) ? VectorAt(i, HandleIndex()) : ZeroVector;
}

Vector Curve::OutHandle(int32_t i) const {
    return (channels & kTangents) ? VectorAt(i, HandleIndex() + 3) : ZeroVector;
}

void Curve::SetHandles(int32_t i, const Vector& in, const Vector& out) {
    if (channels & kTangents) {
        SetVectorAt(i, HandleIndex(), in);
        SetVectorAt(i, HandleIndex() + 3, out);
    }
}

// Adds up the straight distances between points, not the length along the curve. Fewer than two
// points give 0.
float Curve::Length() const {
    float length = 0.0f;
    for (int32_t i = 1; i < PointCount(); ++i) {
        length += std::sqrt((Point(i) - Point(i - 1)).LengthSquared());
    }
    return length;
}

// k runs from 0 to PointCount() - 2. Without handles c[1] equals c[0] and c[2] equals c[3], so the
// segment becomes a straight line.
void Curve::Segment(int32_t k, Vector c[4]) const {
    c[0] = Point(k);
    c[1] = c[0] + OutHandle(k);
    c[3] = Point(k + 1);
    c[2] = c[3] + InHandle(k + 1);
}

void Curve::Evaluate(float t, Vector& point, Vector* tangent) const {
    const int32_t n = PointCount();
    if (n < 2) {
        point = n == 1 ? Point(0) : ZeroVector;
        if (tangent) {
            *tangent = ZeroVector;
        }
        return;
    }
    // Each segment gets an equal share of t, however long it is. With seven points t 0.25 gives s
    // 1.5: segment 1 at fraction 0.5.
    const float s = static_cast<float>(n - 1) * t;
    // Truncation of a value out of range is undefined: clamp first.
    const int32_t k = s >= static_cast<float>(n) ? n : (s <= -1.0f || std::isnan(s) ? -1 : static_cast<int32_t>(s));
    int32_t segment = 0;
    float f = 0.0f;
    if (k < 0) {
        segment = 0;
        f = 0.0f;
    } else if (k < n - 1) {
        segment = k;
        f = s - static_cast<float>(k);
    } else {
        // There is no segment starting at the last point, so the end is the last segment at
        // fraction 1: with seven points t 1 gives k 6, and segment 5 is used.
        segment = n - 2;
        f = 1.0f;
    }
    Vector c[4];
    Segment(segment, c);
    point = Bezier(c, f);
    if (tangent) {
        *tangent = EndTangent(c, f);
    }
}

void Curve::ClosestPoint(const Vector& target, Vector& point, Vector& tangent, float& t) const {
    point = PointCount() == 1 ? Point(0) : ZeroVector;
    tangent = ZeroVector;
    t = 0.0f;
    if (PointCount() < 2) {
        return;
    }
    float best = INFINITY;
    // Tries about 2000 evenly spaced values of t, so the answer is the nearest sample and not an
    // exact foot point, and each call costs that many evaluations. On a tie the smaller t stays.
    for (float at = 0.0f; at < 1.0f; at += 0.0005f) {
        Vector p;
        Vector d;
        Evaluate(at, p, &d);
        const float distance = (p - target).LengthSquared();
        if (distance < best) {
            best = distance;
            point = p;
            tangent = d;
            t = at;
        }
    }
}

void Curve::RescaleHandles() {
    if (!(channels & kTangents)) {
        return;
    }
    for (int32_t k = PointCount() - 2; k >= 0; --k) {
        // Gives the two handles inside segment k a length of 0.33 of its chord: 0.99 for points 3
        // apart. SetHandles writes both handles of a point, so the one that belongs to the next
        // segment is passed back as it was.
        const float c = 0.33f * std::sqrt((Point(k + 1) - Point(k)).LengthSquared());
        SetHandles(k, InHandle(k), ScaledTo(OutHandle(k), c));
        SetHandles(k + 1, ScaledTo(InHandle(k + 1), c), OutHandle(k + 1));
    }
}

void Curve::SmoothTangents() {
    if (!(channels & kTangents)) {
        return;
    }
    const int32_t n = PointCount();
    for (int32_t i = 0; i < n; ++i) {
        Vector sum = ZeroVector;
        if (i > 0) {
            AddInverse(sum, Point(i) - Point(i - 1));
        }
        if (i < n - 1) {
            AddInverse(sum, Point(i + 1) - Point(i));
        }
        // Opposite handles make the curve pass through the point without a kink; RescaleHandles
        // then sets each length by its own side. For points at x 0, 1 and 3 the middle sum is 1 +
        // 0.5 = 1.5, and the handles end as -0.33 and 0.66.
        SetHandles(i, sum * -1.0f, sum);
    }
    RescaleHandles();
    // Repeats the same sum, but aims at the ends of the neighbours' handles instead of the
    // neighbours. It works in place: point i already sees the handle just set for i - 1, before it
    // is rescaled, so the order of the loop affects the result.
    for (int32_t pass = 0; pass < 3; ++pass) {
        for (int32_t i = 0; i < n; ++i) {
            Vector sum = ZeroVector;
            if (i > 0) {
                AddInverse(sum, Point(i) - (Point(i - 1) + OutHandle(i - 1)));
            }
            if (i < n - 1) {
                AddInverse(sum, (Point(i + 1) + InHandle(i + 1)) - Point(i));
            }
            SetHandles(i, sum * -1.0f, sum);
        }
        RescaleHandles();
    }
}

void Curve::Read(const String& name, ObjectStream* stream) {
    if (name.EqualsTextNoCase("Sampler")) {
        keys.MakeOwn();
        keys.ReadSampler(*stream);
    } else if (name.EqualsTextNoCase("Points")) {
        ReadPoints(*stream);
    } else {
        Shape::Read(name, stream);
    }
}

// Changes the number of points but keeps the size of a row, so the channels must be set before the
// points are read, or the reals are cut to the old size.
void Curve::ReadPoints(ObjectStream& stream) {
    int32_t count = 0;
    if (!stream.TakeListCount(count, ByteBuffer::kMaxSize, "Curve::Read Points")) {
        Resize(0, keys.ValueBytes());
        return;
    }
    // Each point takes a byte of the input at least: room for the points
    // the input can hold, the count checked against those read below.
    const int64_t left = stream.InputLeft();
    // A claimed count of 1000000 with 200 bytes left makes room for only 200 points.
    const int32_t room = count < left ? count : static_cast<int32_t>(left);
    if (!Resize(room, keys.ValueBytes())) {
        Log() << "**ERR** " << "Curve::Read cannot hold " << count << " points" << EndLine;
        Resize(0, keys.ValueBytes());
        // Steps over the whole list, so that the reader goes on at the element after it.
        stream.SkipElement();
        return;
    }
    const int32_t n = PointCount();
    const int32_t floats = ValueFloats();
    bool tooMany = false;
    bool tooLong = false;
    int32_t i = 0;
    stream.EnterElement();
    for (String name = stream.NextElement(); name.EqualsTextNoCase("Point"); name = stream.NextElement()) {
        const int32_t given = stream.ReadInteger();
        if (i >= n) {
            tooMany = true;
            stream.SkipElement();
            continue;
        }
        if (given > floats) {
            tooLong = true;
        }
        // A point with fewer reals than the row fills only the front of it; with more, the surplus
        // is not stored and is logged after the loop.
        const int32_t taken = given < floats ? given : floats;
        if (taken > 0) {
            stream.ReadFiniteReals(Value(i, 0), taken, 4, 1, "Curve::Read");
        } else {
            stream.SkipElement();
        }
        ++i;
    }
    stream.LeaveElement();
    // The writer leaves "Point" out only for a curve whose channels carry no
    // values; for any other the count is worth no more than the points
    // given, or a few bytes could claim a curve of millions of points.
    const int32_t written = (channels & 3) * 3 + (channels & 4);
    if (i < count && written > 0) {
        Log() << "**ERR** " << "Curve::Read " << i << " \"Point\" elements for the count " << count << EndLine;
        Resize(i, keys.ValueBytes());
    }
    if (tooMany) {
        Log() << "**ERR** " << "Curve::Read more \"Point\" elements than the count " << count << EndLine;
    }
    if (tooLong) {
        Log() << "**ERR** " << "Curve::Read a \"Point\" holds more than " << floats << " reals" << EndLine;
    }
}

void Curve::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    Shape::Serialise(stream, prototype, description);
    const int32_t n = PointCount();
    if (!stream || !stream->IsWriting() || n == 0) {
        return;
    }
    const int32_t floats = (channels & 3) * 3 + (channels & 4);
    // The smaller of what the channels call for and what a row really holds, so the writer does
    // not read past the end of a key.
    const int32_t written = floats < ValueFloats() ? floats : ValueFloats();
    ObjectStream::GroupState group(*stream, String::Wrap("Points"), n);
    for (int32_t i = 0; i < n; ++i) {
        stream->WriteReals(String::Wrap("Point"), reinterpret_cast<const float*>(keys.Key(i) + 4), written, 4, 1);
    }
    stream->EndGroup(group);
}

void Curve::Render(DrawRecord&) {
    LinePainter* painter = LinePainter::Installed();
    if (!painter) {
        return;
    }
    for (int32_t i = 1; i < PointCount(); ++i) {
        painter->DrawArrow(Point(i - 1), Point(i), kLineColour, kLineColour, 1, kLineWidth, 0);
    }
}

void Curve::Draw(Renderer& renderer, const Matrix& world) {
    DrawTransformed(renderer, world, 1, 0);
}

void Curve::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t, intptr_t extra) {
    // extra carries a shader pointer as an integer; 0 means none was given.
    Object* shader = reinterpret_cast<Object*>(extra);
    // This look-up has to come before Submit, because it also fills in the waypoint shader used
    // there as the fallback.
    if (Component* icon = IconComponent()) {
        for (int32_t i = 0; i < PointCount(); ++i) {
            Matrix* at = renderer.AllocateMatrix();
            *at = matrix;
            at->SetRow(3, matrix.Row(3) + Point(i));
            icon->DrawTransformed(renderer, *at, 1, extra);
        }
    }
    renderer.Submit(this, shader ? shader : TheWaypoint().shader, matrix, -1);
}

bool Curve::RayCast(const RayQuery& localRay, RayQuery& query) {
    Component* icon = IconComponent();
    if (!icon) {
        return false;
    }
    for (int32_t i = 0; i < PointCount(); ++i) {
        // Moves the ray back by the point instead of moving the icon. The copy starts with the
        // caller's limits, and query itself is written only on a hit. The first point hit in order
        // ends the search.
        RayQuery moved = query;
        moved.origin = localRay.origin - Point(i);
        moved.direction = localRay.direction;
        if (icon->RayCast(moved, moved)) {
            query.distance = moved.distance;
            query.hitShape = this;
            query.hit = nullptr;
            return true;
        }
    }
    return false;
}

void Curve::ComputeVolume() {
    float reach = 0.0f;
    for (int32_t i = 0; i < PointCount(); ++i) {
        reach = std::fmax(reach, std::sqrt(Point(i).LengthSquared()));
    }
    radius = reach;
}

// Counts as the look-up, so the stock icon is not loaded afterwards, even when icon is null, until
// ForgetWaypoint is called.
void Curve::InstallWaypoint(Object* icon) {
    TakeIcon(TheWaypoint(), icon);
}

// Drops the reference to the icon and lets the next use look it up afresh.
void Curve::ForgetWaypoint() {
    WaypointIcon& waypoint = TheWaypoint();
    waypoint.looked = false;
    waypoint.icon = nullptr;
    waypoint.shader = nullptr;
}

Object* Curve::Waypoint() {
    // Called only so that the icon gets loaded. The object itself is returned, whether or not it
    // is a Component.
    IconComponent();
    return TheWaypoint().icon.Get();
}
