#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/Vector.h"
#include "geometry/Sphere.h"
#include "scene/Node.h"

class Physics;

// A bubble catches the game's character when it floats into its sensor: the
// character becomes its child and the character's body becomes the bubble's,
// so the two rise together at a steady speed without gravity while their
// sideways drift dies away. It bursts, letting the character go with a sound
// and a spray of little bubbles, when the player taps during the shot, when
// it rises above the play zone, when a barrel swallows it, or when it is an
// empty bubble touching a full one (which then rises faster). A burst bubble
// is parked far below the hole, where the hole's snapshot finds it again.
class Bubble : public Node {
public:
    // The collision sphere every bubble carries inside it: never shared, so
    // a copied bubble gets a sphere of its own, which its AddComponent takes
    // as its own sphere.
    class UnsharableSphere : public Sphere {
    public:
        UnsharableSphere() = default;
        UnsharableSphere(const UnsharableSphere& other) = default;
        ~UnsharableSphere() override = default;

        bool IsSharable() const override { return false; }
    };

    // The sphere data names to configure the bubble's own sphere.
    static constexpr const char* kCollisionName = "Collision";
    // The particle type of the burst.
    static constexpr const char* kBurstEffect = "Effects#Bubbles";
    // A barrel meets the bubble with a sphere of this radius, whatever the
    // bubble's own: big enough for the barrel's small sensor to catch it.
    static constexpr float kBarrelReach = 0.675f;
    // The bubble sits this far in front of (in z) the character it catches.
    static constexpr float kCaptiveDepth = 0.5f;
    // Each merge with an empty bubble speeds the full one up by this share.
    static constexpr float kMergeBoost = 0.5f;

    // The own sphere has Radius 0.5, Centre 0 and 2 subdivisions until data
    // configures it; it is not among the parts until then.
    Bubble();
    // The tunings and the own sphere are copied; the copy carries nothing.
    Bubble(const Bubble& other);
    // Takes the own sphere out of the parts before it goes with the bubble.
    ~Bubble() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // A sensor entered by the game's current character (with a body, while
    // the bubble is empty) catches it; any sensor message ends here. An
    // empty bubble touching a full one bursts and speeds the full one up.
    // The game clearing the hole lets the captive go.
    int32_t Receive(Message* message) override;
    // Lets the captive go before the properties are copied.
    void CopyProperties(Object* source, const MemberSet& kept) override;
    // While it carries: bursts above the play zone, else steers the body
    // toward its rising speed and damps its drift. Always true.
    bool Update() override;
    // The bubble's rules around the node's collision: the carried body
    // never meets the bubble, a barrel meets a larger sphere, the character
    // only the sensor.
    void Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                 int32_t count) override;
    void CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                       int32_t count) override;
    // A sphere named "Collision" configures the own sphere (its flags,
    // numbers and material), which is added in its place; every other part
    // is added as it is.
    bool AddComponent(Component* component, bool put) override;
    // A kid with a body of its own becomes the captive (refused while there
    // is one); other kids are added as they are.
    bool AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) override;
    // Taking out the captive gives it its body back, and puts it under the
    // bubble's parent unless it went somewhere already.
    void RemoveKid(Node* kid) override;
    // Moves, then sweeps the stars over the move for a carried character.
    bool Move(const float motion[6], float dt, Physics* mover) override;
    // The update registration of a carrying bubble follows it.
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;

    // Catches the character, letting any captive go first, with the
    // "Bubble" sound.
    void Capture(Node* character);
    // The tap action; the argument is not used. Bursts: the "Pop" sound,
    // the captive let go, the spray, and the bubble parked out of sight.
    void Pop(intptr_t argument);

    // The node carried; null when empty.
    Node* Captive() const { return captive; }
    // The bubble's own body, set aside while it carries; null otherwise.
    Physics* SavedBody() const { return savedBody.Get(); }
    const Sphere& OwnSphere() const { return ownSphere; }

    // Horizontal speed limit while carrying.
    float maxDrift = 0.75f;
    // Upward target speed while carrying, times riseFactor.
    float riseSpeed = 5.0f;
    // Largest change of the upward speed per second.
    float riseAccel = 15.0f;
    float riseFactor = 1.0f;
    // The radius data gave the collision sphere; 0 before it did.
    float collisionRadius = 0.0f;

private:
    // The captive, when there is one, goes under the bubble's parent where
    // it stands; the bubble rises at its plain speed again and stops
    // waiting to be burst.
    void LetGo();
    // The new captive's body, with the motion it had, becomes the bubble's.
    void TakeCaptive(Physics* body, const Vector& velocity, const Vector& spin);
    // Gives the captive its body back and takes the bubble's own again.
    void ReleaseCaptive();
    // Takes itself out of the play controls' pending tap action.
    void StopWaiting();
    // Sends the spray of the burst from where the bubble is.
    void Burst();
    // Puts the bubble at the world position, the parts following.
    void PlaceAt(const Vector& position);
    // Sets the own sphere's radius, its volume and mesh following.
    void SetSphereRadius(float radius);
    // Node's Collide, or with shapes its CollideShapes, under the bubble's
    // rules for the other node.
    void CollideByRules(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                        int32_t count, bool shapes);

    // Not counted: the bubble's part list holds it.
    Node* captive = nullptr;
    Ref<Physics> savedBody;
    // Declared last, so it goes first: it is never in the parts by then.
    UnsharableSphere ownSphere;
};
