#pragma once

#include <cstdint>

#include "geometry/Sphere.h"
#include "scene/Node.h"
#include "scene/NodeWatch.h"

// A barrel takes in the character that drifts into its small sensor: the
// character sits still at the barrel's origin, immovable, while the barrel
// plays "Activate" and a "Splat". A bubble that drifts in bursts. The goal
// is the barrel that ends a hole.
class Barrel : public Node {
public:
    // The sensor, in the barrel's frame.
    static constexpr float kSensorRadius = 0.25f;
    static constexpr float kSensorHeight = -0.3f;

    // Its own sensor, holding nothing.
    Barrel();
    // Its own sensor, holding nothing; the capture flag copied.
    Barrel(const Barrel& other);
    Barrel& operator=(const Barrel&) = delete;
    // The sensor goes with the barrel; the held node is not let go.
    ~Barrel() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The copy carries its own sensor, not the source's.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;
    // Sensor entries and exits only. Every other message is dropped, even
    // Delete; the answer is always 0.
    int32_t Receive(Message* message) override;
    // Written and read without its sensor, which it keeps.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    // A held node taken away leaves the barrel where it stands.
    void RemoveKid(Node* kid) override;

    // The character came in: captured (while the barrel captures), and the
    // barrel opens.
    virtual void Enter(Node* node);
    // The character went out: the barrel closes.
    virtual void Leave(Node* node);
    // Back to its starting state for a new play: closed at once, nothing
    // entered.
    virtual void Rewind();
    // With reset the sensor is set up anew (and counted once more); with or
    // without, it is among the barrel's parts.
    virtual void BuildSensor(bool reset);

    // Holds the node at the barrel's origin, motionless and immovable; a
    // node held before is pushed out.
    void Capture(Node* node);
    // The count's own release stays reachable beside the one below.
    using Node::Release;
    // Lets the held node go: with reparent out to the barrel's parent where
    // it stands, on the play plane; its weight and collisions come back.
    void Release(bool reparent);

    // The node it holds; null when none.
    Node* Captured() const { return held.Get(); }
    const Sphere& Sensor() const { return sensorSphere; }

    // 1 after the character entered, 0 after it left or a rewind.
    int32_t entered = 0;
    // Enter captures only while it is set.
    int32_t canCapture = 1;

protected:
    // Radius, centre and flags of the sensor.
    void SetUpSensor();

    Sphere sensorSphere;
    // Not counted: the barrel's part list holds the node while it sits in it.
    NodeWatch held;
};

// The barrel the game judges a shot by: reached while Entered is set. Once
// the hole is finished its exit no longer counts.
class Goal : public Barrel {
public:
    Goal() = default;
    Goal(const Goal& other) : Barrel(other) {}

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void Leave(Node* node) override;
};
