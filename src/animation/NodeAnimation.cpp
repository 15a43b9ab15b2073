/*
 * Holds one keyed curve that moves a node, each key being a 4-byte duration followed by the values
 * of the channels switched on in keyChannels, position before rotation. The accessors, the change
 * of channels, the stored form and the search along the path all depend on that layout, so
 * keyChannels and the key buffer have to change together. Copies of a curve can share a buffer,
 * which is why writers take their own before touching a key. Reading relies on the order used in
 * writing: channels, then sampler, then key frames.
 */
#include "animation/NodeAnimation.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/Console.h"
#include "core/FlagNames.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/ObjectStream.h"
#include "scene/Node.h"

// Writing and reading both map channel bits through this table, so the order ties each name to its
// bit, and a renamed entry would no longer match channels already stored.
const char* const NodeAnimation::kChannelNames[] = {"Position", "Rotation", "Scale"};

namespace {

// The tolerance is absolute. From 0.5 upwards neighbouring floats lie at least 5.96e-8 apart, so
// there only equal values pass; the slack matters for small values. A NaN is near nothing, not
// even itself.
bool Near(float a, float b) {
    return std::fabs(a - b) < 5e-8f;
}

bool NearVector(const Vector& a, const Vector& b) {
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

// Equal when they are the same buffer or hold the same bytes.
bool SameKeys(const AnimationCurve& a, const AnimationCurve& b) {
    // Curves still sharing a buffer are settled here without comparing bytes, as are two curves
    // that both have none.
    if (a.keys.GetBuffer() == b.keys.GetBuffer()) {
        return true;
    }
    if (a.keys.Length() != b.keys.Length()) {
        return false;
    }
    return a.keys.Length() == 0 ||
           std::memcmp(a.keys.Data(), b.keys.Data(), static_cast<size_t>(a.keys.Length())) == 0;
}

}  // namespace

Class* NodeAnimation::StaticClass() {
    return ClassRecordOf<NodeAnimation>("NodeAnimation", AnimationWithEvents::StaticClass(), &NodeAnimation::Create,
                                        &NodeAnimation::CreateCopy);
}

Object* NodeAnimation::Create() {
    return new NodeAnimation();
}

Object* NodeAnimation::CreateCopy(const Object* source) {
    // The cast is unchecked, so source has to be a NodeAnimation.
    return new NodeAnimation(*static_cast<const NodeAnimation*>(source));
}

// Returns true when the keys moved to another buffer, which makes pointers obtained earlier from
// Key() stale.
bool NodeAnimation::MakeOwnKeys() {
    const ByteBuffer* before = keys.keys.GetBuffer();
    keys.MakeOwn();
    return keys.keys.GetBuffer() != before;
}

// A missing channel or a key out of range gives the zero vector, so a caller cannot tell that from
// a stored zero.
Vector NodeAnimation::PositionAt(int32_t key) const {
    Vector p = ZeroVector;
    if ((keyChannels & kPosition) && key >= 0 && key < keys.KeyCount()) {
        std::memcpy(&p, keys.Key(key) + 4, sizeof(p));
    }
    return p;
}

Quaternion NodeAnimation::RotationAt(int32_t key) const {
    Quaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
    if ((keyChannels & kRotation) && key >= 0 && key < keys.KeyCount()) {
        std::memcpy(&q, keys.Key(key) + 4 + RotationOffset(), sizeof(q));
    }
    return q;
}

void NodeAnimation::SetPosition(int32_t key, const Vector& position) {
    if ((keyChannels & kPosition) && key >= 0 && key < keys.KeyCount()) {
        // This has to come before Key(), since the pointer must lead into the buffer that is ours
        // and not into one shared with another curve.
        MakeOwnKeys();
        std::memcpy(keys.Key(key) + 4, &position, sizeof(position));
    }
}

void NodeAnimation::SetRotation(int32_t key, const Quaternion& q) {
    if ((keyChannels & kRotation) && key >= 0 && key < keys.KeyCount()) {
        MakeOwnKeys();
        std::memcpy(keys.Key(key) + 4 + RotationOffset(), &q, sizeof(q));
    }
}

// Sets the key count and the channels, carrying over durations and the position and rotation
// values of the keys that remain. A channel the old keys lacked is filled from source, or with
// zero and the identity rotation when source is null. With unchanged channels Resize does all the
// work.
void NodeAnimation::SetChannels(int32_t keyCount, int32_t channelWord, const Matrix* source) {
    const int32_t oldChannels = keyChannels;
    const AnimationCurve old = keys;
    const int32_t carried = keyCount < old.KeyCount() ? keyCount : old.KeyCount();
    if (channelWord != oldChannels) {
        // The old keys stay readable in `old` while the new layout is built.
        keys.keys.Clear();
    } else {
        keys.MakeOwn();
    }
    keyChannels = channelWord;
    keys.Resize(keyCount, ValueSize(channelWord));
    if (channelWord == oldChannels) {
        return;
    }
    // Worked out from oldChannels because keyChannels already describes the new layout. Going from
    // rotation only to position and rotation, the quaternion is read at value offset 0 and written
    // at 12.
    const int32_t oldRotation = (oldChannels & kPosition) ? 12 : 0;
    for (int32_t i = 0; i < carried; ++i) {
        keys.SetDuration(i, old.Duration(i));
        uint8_t* to = keys.Key(i) + 4;
        const uint8_t* from = old.Key(i) + 4;
        if (channelWord & kPosition) {
            Vector p = ZeroVector;
            if (oldChannels & kPosition) {
                std::memcpy(&p, from, sizeof(p));
            } else if (source) {
                // Row 3 of the matrix holds the translation.
                p = source->Row(3);
            }
            std::memcpy(to, &p, sizeof(p));
        }
        if (channelWord & kRotation) {
            Quaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
            if (oldChannels & kRotation) {
                std::memcpy(&q, from + oldRotation, sizeof(q));
            } else if (source) {
                Quaternion::FromMatrix(q, *source);
            }
            std::memcpy(to + RotationOffset(), &q, sizeof(q));
        }
    }
}

void NodeAnimation::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    AnimationWithEvents::Serialise(stream, prototype, description);
    // Without keys no curve group is written at all.
    if (!stream || !stream->IsWriting() || keys.KeyCount() < 1) {
        return;
    }
    ObjectStream::GroupState curves(*stream, String::Wrap("AnimCurves"), 1);
    ObjectStream::GroupState curve(*stream, String::Wrap("AnimCurve"), 0);
    ObjectStream::GroupState target(*stream, String::Wrap("Target"), 0);
    stream->WriteString(String::Wrap("Channels"), MaskToNames(static_cast<uint32_t>(keyChannels), kChannelNames,
                                                              kChannelCount));
    stream->EndGroup(target);
    keys.WriteSampler(*stream);
    WriteKeyFrames(keys, stream);
    stream->EndGroup(curve);
    stream->EndGroup(curves);
}

void NodeAnimation::Read(const String& name, ObjectStream* stream) {
    if (!name.EqualsTextNoCase("AnimCurves")) {
        AnimationWithEvents::Read(name, stream);
        return;
    }
    stream->ReadInteger();
    stream->EnterElement();
    for (String element = stream->NextElement(); element.EqualsTextNoCase("AnimCurve");
         element = stream->NextElement()) {
        // Every AnimCurve element is read into the same keys, so a later sampler replaces the keys
        // of an earlier one.
        ReadCurve(stream);
    }
    stream->LeaveElement();
}

void NodeAnimation::ReadCurve(ObjectStream* stream) {
    stream->EnterElement();
    for (String name = stream->NextElement(); !name.IsEmpty(); name = stream->NextElement()) {
        if (name.EqualsTextNoCase("Target")) {
            stream->EnterElement();
            for (String inner = stream->NextElement(); !inner.IsEmpty(); inner = stream->NextElement()) {
                if (inner.EqualsTextNoCase("Channels")) {
                    keyChannels = static_cast<int32_t>(NamesToMask(stream->ReadString(), kChannelCount, kChannelNames));
                } else {
                    stream->SkipElement();
                }
            }
            stream->LeaveElement();
        } else if (name.EqualsTextNoCase("Sampler")) {
            keys.MakeOwn();
            // The key size comes from keyChannels, so Target has to be read first. Dropping to
            // zero keys lets the sampler build them anew in that size.
            keys.Resize(0, ValueSize());
            keys.ReadSampler(*stream);
        } else if (name.EqualsTextNoCase("KeyFrames")) {
            ReadKeyFrames(keys, stream);
        } else {
            stream->SkipElement();
        }
    }
    stream->LeaveElement();
}

// Works on the curve passed in, not the member of the same name. Values are read in place as
// floats, so they need 4-byte alignment; a position and rotation key takes 4 + 12 + 16 = 32 bytes.
void NodeAnimation::WriteKeyFrames(const AnimationCurve& keys, ObjectStream* stream) {
    const int32_t n = keys.KeyCount();
    const int32_t floats = keys.ValueBytes() / 4;
    ObjectStream::GroupState frames(*stream, String::Wrap("KeyFrames"), n);
    for (int32_t i = 0; i < n; ++i) {
        stream->WriteReals(String::Wrap("KeyFrame"), reinterpret_cast<const float*>(keys.Key(i) + 4), floats, 4, 1);
    }
    stream->EndGroup(frames);
}

void NodeAnimation::ReadKeyFrames(AnimationCurve& keys, ObjectStream* stream) {
    stream->ReadInteger();
    keys.MakeOwn();
    const int32_t n = keys.KeyCount();
    // The stride includes the duration, which is not part of a frame. Position and rotation give
    // (32 - 4) / 4 = 7 reals, so of a frame announcing 9 only 7 are taken.
    const int32_t floats = (keys.Stride() - 4) / 4;
    int32_t i = 0;
    stream->EnterElement();
    for (String frame = stream->NextElement(); frame.EqualsTextNoCase("KeyFrame"); frame = stream->NextElement()) {
        const int32_t given = stream->ReadInteger();
        // Frames past the key count and reals past a key's values are
        // dropped.
        const int32_t taken = given < floats ? given : floats;
        if (i < n && taken > 0) {
            stream->ReadFiniteReals(reinterpret_cast<float*>(keys.Key(i) + 4), taken, 4, 1, "NodeAnimation::Read");
        } else {
            stream->SkipElement();
        }
        // Skipped frames count too, so that later frames still meet their own keys.
        ++i;
    }
    stream->LeaveElement();
}

// Finds the point on the straight segments between keys that lies nearest to the node, and the
// play time at which it is reached. Key positions are compared directly with the node's world
// position, so both must be in the same space.
bool NodeAnimation::FindClosestPoint(Node* node, Matrix& result, int32_t& time) const {
    if (!(keyChannels & kPosition)) {
        return false;
    }
    const int32_t n = keys.KeyCount();
    // With no keys the node counts as being on the path where it stands.
    if (n == 0) {
        result = node->WorldMatrix();
        time = 0;
        return true;
    }
    float best = std::numeric_limits<float>::infinity();
    int64_t elapsed = 0;
    const Vector p = node->WorldMatrix().Row(3);
    for (int32_t i = 1; i < n; ++i) {
        const Vector a = PositionAt(i - 1);
        const Vector b = PositionAt(i);
        const Vector ab = b - a;
        const float h = ab.Dot(p - a);
        const float span = ab.LengthSquared();
        Vector c = a;
        float f = 0.0f;
        // Also catches two keys at the same place: h and span are both 0, so the division below is
        // never reached with a zero span.
        if (h >= span) {
            c = b;
            f = 1.0f;
        } else if (h > 0.0f) {
            // For a = (0,0,0), b = (10,0,0) and p = (4,3,0), h is 40 and span 100, so f is 0.4, c
            // is (4,0,0) and the squared distance 9.
            f = h / span;
            c = a + ab * f;
        }
        const float d = (c - p).LengthSquared();
        // On a tie the earlier segment stays.
        if (best > d) {
            best = d;
            Log() << "++LOG++ " << "Closest point on " << a << ":" << b << " to " << p << ", is " << c << " @ " << f
                  << EndLine;
            // The result keeps the node's own orientation and scale; only the translation moves
            // onto the path.
            result = node->WorldMatrix();
            result.SetRow(3, c);
            // A key's duration is the time taken to reach it from the key before, so that of key 0
            // is not counted. With f at 0.4, 1000 elapsed and a duration of 500, the time is 1200.
            time = static_cast<int32_t>(static_cast<float>(elapsed) + f * static_cast<float>(keys.Duration(i)));
        }
        elapsed += keys.Duration(i);
    }
    // A single key forms no segment: the answer is false, and result and time stay untouched.
    return best != std::numeric_limits<float>::infinity();
}

// Compares settings, keys and events. Translation, rotation and scale get the small tolerance,
// while key bytes must match exactly, so even 0.0 against -0.0 in a key counts as a difference.
bool NodeAnimation::Differs(const NodeAnimation& other) const {
    if (&other == this) {
        return false;
    }
    const EventStream& mine = Events();
    const EventStream& theirs = other.Events();
    const bool same =
        keyChannels == other.keyChannels && keys.stride == other.keys.stride && keys.loop == other.keys.loop &&
        SameKeys(keys, other.keys) && mine.keys.stride == theirs.keys.stride &&
        mine.keys.loop == theirs.keys.loop && SameKeys(mine.keys, theirs.keys) && mine.duration == theirs.duration &&
        id == other.id && channels == other.channels && modifiers == other.modifiers &&
        priority == other.priority && type == other.type && NearVector(translation, other.translation) &&
        Near(rotation.x, other.rotation.x) && Near(rotation.y, other.rotation.y) &&
        Near(rotation.z, other.rotation.z) && Near(rotation.w, other.rotation.w) && NearVector(scale, other.scale) &&
        blendTime == other.blendTime && flags == other.flags;
    return !same;
}

void NodeAnimation::Dump() const {
    Log() << "--DBG-- " << "NodeAnimation " << GetName() << " { " << EndLine;
    for (int32_t i = 0; i < keys.KeyCount(); ++i) {
        // The time shown is the key's own duration, not the running time since the start.
        Log() << "--DBG-- " << "   Key " << i << " @ time " << keys.Duration(i) << " @"
              << static_cast<const void*>(keys.Key(i)) << " {" << EndLine;
        if (keyChannels & kPosition) {
            Log() << "--DBG-- " << "      Position " << PositionAt(i) << EndLine;
        }
        if (keyChannels & kRotation) {
            Log() << "--DBG-- " << "      Rotation " << RotationAt(i) << EndLine;
        }
        Log() << "--DBG-- " << "   }" << EndLine;
    }
    Log() << "--DBG-- " << "}" << EndLine;
}
