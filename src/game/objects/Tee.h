#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "scene/Node.h"
#include "skeleton/Bone.h"
#include "skeleton/BoneConstraints.h"

class Skeleton;
class Tumblequince;
class WobbleTot;

// The launcher the character sits in before each shot. Its content comes
// from the resource "Tee": a skeleton whose "Pivot" bone is the arm, turned
// against the player's pull by the tee's own constraint, with the
// character's seat "Anchor" at the end of the band. On release the arm
// drives the character out until it passes the launch point, where it flies
// free. The game builds one; data cannot make one.
class Tee : public Node {
public:
    // The character sits in it, is being driven out, or has left it.
    static constexpr int32_t kLoaded = 0;
    static constexpr int32_t kLaunched = 1;
    static constexpr int32_t kEmpty = 2;
    // The least pull that launches.
    static constexpr float kMinStretch = 0.075f;
    // Angle units the arm turns at most in one update.
    static constexpr int32_t kArmStep = 6000;
    // Points of the predicted path, which covers this many seconds.
    static constexpr int32_t kPathPoints = 48;
    static constexpr float kPathSeconds = 5.0f;
    // The predicted path starts this far in front of the launch point.
    static constexpr float kPathLift = 0.7f;
    // The launch speed per unit of pull, and how fast the arm reaches it.
    static constexpr float kLaunchSpeed = 10.0f;
    static constexpr float kLaunchRate = 5.0f;

    // The constraint on the "Pivot" bone that poses the arm whenever the
    // bone is posed: by its animation at rest, towards the aim while the
    // player pulls, and along the launch while the character is driven out.
    class IK : public SkeletonConstraint {
    public:
        explicit IK(Tee* owner) : ownerTee(owner) {}
        IK(const IK&) = delete;
        IK& operator=(const IK&) = delete;

        void TransformChanged(Component* source, int32_t kind) override;
        // Leaving the pivot forgets the skeleton's bones.
        void Detach(Compound* owner) override;

        // Finds the arm's bones in the skeleton and rides on the pivot;
        // nothing more for a skeleton without a "Pivot" bone.
        void Bind(Skeleton* skeleton);
        // The arm at once where the aim points it.
        void SnapToAim();
        // The arm posed anew from its angle, which it keeps.
        void Repose();
        // The arm posed anew and its angle read back from the pivot.
        void Resync();
        // Rows 0 and 1 of the pivot's local matrix become a turn about z;
        // nothing else of it changes.
        void TurnPivot(Angle angle);
        // The angle of the pivot's present turn about z.
        Angle PivotAngle() const;

        // Not counted: parts of the tee's own content.
        Skeleton* boundSkeleton = nullptr;
        Bone* pivot = nullptr;
        Bone* ikAnchor = nullptr;
        Tee* ownerTee;
        Angle armAngle = 0;
    };

    // Empty, with the content of the resource "Tee".
    explicit Tee(Tumblequince* owner);
    Tee(const Tee&) = delete;
    Tee& operator=(const Tee&) = delete;
    ~Tee() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Flattens the tee onto the play plane and keeps "GravityOrient" turned
    // as the world is, however the tee is turned.
    void TransformChanged(Component* source, int32_t kind) override;

    // When empty: seats the character on the anchor, immovable and without
    // gravity, and counts a new shot in the game's run.
    virtual void Load(WobbleTot* character);
    // The player's pull, in world units; only while loaded.
    void Aim(const Vector2& pull);
    // Lets go of a loaded character pulled at least kMinStretch; false, and
    // nothing changed, otherwise.
    bool Launch();
    // Aim, then the arm at once where the aim points it, then Launch.
    bool AimAndLaunch(const Vector2& pull);
    // A loaded or launched character leaves without a shot, where it
    // stands, with its weight and collisions back; the tee is empty.
    virtual void Unload();

    // The path the character would fly from the pull, drawn in world space.
    void DrawTrajectory(const Vector2& pull);
    void DrawAim() { DrawTrajectory(aimVector); }

    int32_t State() const { return state; }
    // The bone the character sits on; the tee itself while it has none.
    Node* Anchor() const { return anchor ? static_cast<Node*>(anchor) : const_cast<Tee*>(this); }
    // The character the tee holds or drives out; null while empty.
    WobbleTot* Character() const { return state == kEmpty ? nullptr : character.Get(); }
    const IK& Arm() const { return ik; }

    // Not counted: the game owns the tee.
    Tumblequince* game = nullptr;
    // The launch point, in the tee's own frame.
    Vector pivotRest = {0.0f, 0.0f, 0.0f};
    // Not counted: bones of the tee's own content.
    Bone* anchor = nullptr;
    Bone* gravityOrient = nullptr;
    Vector2 aimVector = {0.0f, 0.0f};
    // How far the player has drawn the tee back: the length of the aim.
    float stretch = 0.0f;
    // The direction of the pull in the tee's frame.
    Angle aimAngle = 0;

protected:
    // The arm's update for each state.
    void PoseLoaded();
    void DriveLaunched();
    void PoseEmpty();
    // The seated character placed where the band holds it now.
    void SeatCharacter();
    // The character flies free: flat on the plane, colliding and falling
    // again, spun by the aim, and the shot under way.
    void ReleaseCharacter();
    // Each body of the character onto the play plane where it stands.
    void FlattenBodies(int32_t kind);
    // The launch point in the world.
    Vector LaunchPoint() const;

    int32_t state = kEmpty;
    IK ik;
    Ref<WobbleTot> character;
};
