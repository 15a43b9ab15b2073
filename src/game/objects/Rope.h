#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "geometry/Sphere.h"
#include "physics/Joints.h"
#include "scene/Node.h"
#include "skeleton/Skeleton.h"

// A chain of spherical segments hanging from the node's position, each a
// rigid body on a bone of the rope's own skeleton, joined by ball joints. A
// character that touches it is glued on and keeps its swing; releasing it is
// the player's next tap. While the rider hangs near full length and swings
// fast the rope keeps the swing going.
class Rope : public Node {
public:
    // A sphere that is never shared with another holder.
    class UnsharableSphere : public Sphere {
    public:
        UnsharableSphere() { sphereRadius = 0.5f; }
        UnsharableSphere(const UnsharableSphere& other) = default;
        bool IsSharable() const override { return false; }
    };

    // The most segments a rope builds: hole files are user data.
    static constexpr int32_t kMostSegments = 1024;
    // Milliseconds after a release before the rope grabs again, and after a
    // retry during which two ropes pass through each other.
    static constexpr int32_t kGrabDelay = 2000;
    static constexpr int32_t kRopeContactsDelay = 1500;

    Rope();
    // The settings but Friction; no rider and no chain.
    Rope(const Rope& other);
    ~Rope() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The rope of the node (through its owner), when that is exactly a rope.
    static Rope* FromNode(Node* node);

    // An editor's new rope: 5 long at (0, 5, 0).
    void Setup(Object* owner) override;
    // 1 builds the chain; 2 and 20 let the rider go (20 also keeps other ropes
    // off for a while); 8 from the character aims the chain at it and grabs.
    int32_t Receive(Message* message) override;
    // Written without the generated chain and the spare sphere.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    // The rider is let go first.
    void CopyProperties(Object* source, const MemberSet& kept) override;
    // Keeps a fast rider near full length swinging.
    bool Update() override;
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;

    // Builds the chain once; a rope too thin, too short or too long builds
    // nothing.
    void Build();
    // The character touched a node of the rope: it hangs on unless the grab
    // delay runs. Non-zero when the rope carries a rider afterwards.
    int32_t Grab(Node* character, Node* touched);
    // The tap action while a rider hangs on; the argument is not used. Not
    // named Release, which would hide the count's own Release from every
    // holder of a Ref<Rope>.
    void ReleaseRider(intptr_t argument);

    Skeleton& Segments() { return segments; }
    const Sphere& SpareSphere() const { return spare; }

    float length = 0.0f;
    float width = 0.0f;
    float mass = 0.0f;
    float elasticity = 0.0f;
    float stiffness = 0.0f;
    float friction = 0.0f;
    // Not counted: the rider is the game's character.
    Node* rider = nullptr;
    // Made on the first grab and reused.
    Ref<Glue> riderGlue;
    // Game-clock milliseconds.
    int32_t grabAllowedAt = 0;
    int32_t ropeContactsBlockedUntil = 0;
    bool swinging = false;

private:
    // The glue expires, AntiGrav is cleared, the rope stops being the tap's
    // action; the grab delay is left as it is.
    void LetGo();
    // Turns the chain towards the character, then grabs it.
    int32_t AimAndGrab(Node* character);

    Skeleton segments;
    UnsharableSphere spare;
};
