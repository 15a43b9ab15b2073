#pragma once

#include <cstdint>

#include "animation/AnimationSampler.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "object/Object.h"

class NodeAnimation;
class Node;
class Physics;
struct MotionDelta;

// What the Absolute plays of a frame ask of a node that no body moves: the
// sum of their sampled positions and how many there are, and the sampled
// rotation of the last one with a Rotation channel.
struct SampledPose {
    Vector positions = ZeroVector;
    int32_t positionCount = 0;
    Quaternion rotation = IdentityQuaternion;
    bool turned = false;
};

// The playback state of one playing node animation (the skeletal animation
// plays its bones with the same records).
struct PlayRecord {
    // Starts the animation's keys on the node: a Relative animation takes
    // the node's present transform as its base; a recipient makes the play
    // run once, whatever the curve's loop.
    void Start(NodeAnimation* animation_, float speed, Node* node, Object* recipient_);
    // Adds this frame's motion to the delta; false while the play moves
    // nothing (paused, or still in its blend-in). Translations add up; the
    // rotation of the last record with a Rotation channel wins.
    bool Sample(MotionDelta& delta, Node* node, Physics* body) { return SampleWith(sampler, delta, node, body); }
    // The same with another sampler over keys of the same layout (a skeleton
    // animation's node motion plays on its first bone curve).
    bool SampleWith(AnimationSampler& source, MotionDelta& delta, Node* node, Physics* body);
    // An Absolute play's sample as a pose to place the node at, with no
    // node needed: adds its position, and its rotation replaces the pose's.
    // False as Sample.
    bool SampleAbsolute(SampledPose& pose);
    // Re-bases a Relative play on the node's present transform.
    void CapturePose(Node* node);

    AnimationSampler sampler;
    NodeAnimation* animation = nullptr;
    uint32_t channels = 0;
    int32_t finished = 0;
    // Told when the play ends; held until the message is delivered or the
    // record goes.
    Ref<Object> recipient;
    // Tells the record apart after a handler changed the list.
    int32_t serial = 0;
    Matrix base = IdentityMatrix;
    Vector lastMotionSample = ZeroVector;
    Matrix3 motionBase = IdentityMatrix3;

private:
    // The keys' values at the sampler's place, for the record's channels:
    // the position (a wrapping pair's last key moved on by the loop's
    // translation) and the rotation; a value whose channel the record lacks
    // is left as it is.
    void KeyValues(AnimationSampler& source, Vector& position, Quaternion& rotation);
    // The rotation between two keys, at f (0 at from, 1 at to). A key pair
    // is sampled for many frames running: the arc between the last pair
    // serves until the pair's values differ.
    void TurnBetween(const Quaternion& from, const Quaternion& to, float f, Quaternion& out);

    bool arcKnown = false;
    Quaternion arcFrom = IdentityQuaternion;
    Quaternion arcTo = IdentityQuaternion;
    SlerpArc arc = {1.0f, 0.0f, 0.0f};
};
