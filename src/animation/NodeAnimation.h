#pragma once

#include <cstdint>

#include "animation/AnimationWithEvents.h"
#include "geometry/AnimationCurve.h"

class Node;
struct Matrix;

// Animates the transform of one node: one key curve whose keys hold a
// position (12 bytes), a rotation (16 bytes) or both, after the duration.
// Animators hold these by value in their lists; a copy shares the keys until
// one of them writes (MakeOwnKeys).
class NodeAnimation : public AnimationWithEvents {
public:
    // Bits of the channel word: what each key holds. Scale has a name and
    // is kept, but no key holds a value for it.
    static constexpr int32_t kPosition = 0x1;
    static constexpr int32_t kRotation = 0x2;
    static constexpr int32_t kScale = 0x4;

    NodeAnimation() = default;
    NodeAnimation(const NodeAnimation& other) = default;
    NodeAnimation& operator=(const NodeAnimation&) = delete;
    ~NodeAnimation() override = default;

    static Class* StaticClass();
    static Object* Create();
    static Object* CreateCopy(const Object* source);
    Class* GetClass() const override { return StaticClass(); }
    // The registered properties, then the keys as an "AnimCurves" group.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    void Read(const String& name, ObjectStream* stream) override;

    int32_t CurveCount() const override { return 1; }
    AnimationCurve* GetCurve(int32_t) override { return &keys; }

    static int32_t ValueSize(int32_t channelWord) {
        return ((channelWord & kPosition) ? 12 : 0) + ((channelWord & kRotation) ? 16 : 0);
    }
    int32_t ValueSize() const { return ValueSize(keyChannels); }
    int32_t KeyChannels() const { return keyChannels; }
    // Re-lays the keys out for a key count and a channel word: values kept
    // where both layouts have them; a channel new to the layout takes the
    // source's translation or rotation when a source is given.
    void SetChannels(int32_t keyCount, int32_t channelWord, const Matrix* source);
    // Gives the curve keys of its own; true when it had to copy them (the
    // samplers playing it are then re-pointed by their owner).
    bool MakeOwnKeys();

    // Key values; the position and rotation are read as zero and identity
    // where the key holds none.
    Vector PositionAt(int32_t key) const;
    Quaternion RotationAt(int32_t key) const;
    void SetPosition(int32_t key, const Vector& position);
    void SetRotation(int32_t key, const Quaternion& q);
    // Offsets of the values inside a key's value bytes.
    int32_t RotationOffset() const { return (keyChannels & kPosition) ? 12 : 0; }

    // The point of the key path nearest the node: the node's world matrix
    // moved there and the play time of that point. False without the
    // Position channel or with fewer than two keys (one key: no segment).
    bool FindClosestPoint(Node* node, Matrix& result, int32_t& time) const;
    // True when any stored field differs (reals within 5e-8 are equal).
    bool Differs(const NodeAnimation& other) const;
    // The keys, to the log.
    void Dump() const;

    // The "KeyFrames" group of a curve: every key's value floats. Reading
    // fills only the keys the curve has, and no more floats than a key holds.
    static void WriteKeyFrames(const AnimationCurve& keys, ObjectStream* stream);
    static void ReadKeyFrames(AnimationCurve& keys, ObjectStream* stream);

    static const char* const kChannelNames[];
    static constexpr int32_t kChannelCount = 3;

    AnimationCurve keys;

private:
    void ReadCurve(ObjectStream* stream);

    int32_t keyChannels = 0;
};
