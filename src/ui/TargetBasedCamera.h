#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "core/Vector.h"
#include "scene/Cinematographer.h"
#include "scene/NodeWatch.h"
#include "ui/DirectorCamera.h"
#include "ui/InputHandler.h"

class Container;

// The director that orbits a target point: yaw about the vertical, pitch from
// it, and a distance that is the half-width of the view at the point. Each
// has a current value and a desired one; the arrow keys turn and zoom at a
// rate, the pointer turns, pans and zooms directly. It steers the camera only
// through its descendants, which place the eye; on its own it integrates.
//
// While the camera key is held the director is the input handler of every
// device; the camera key's release lets them go.
class TargetBasedCamera : public Cinematographer, public InputHandler {
public:
    // The defaults of a new director's view.
    static constexpr Angle kDefaultYaw = static_cast<Angle>(0xE0C0);
    static constexpr Angle kDefaultPitch = 0x1FFF;
    static constexpr float kDefaultDistance = 6.75f;

    TargetBasedCamera() = default;
    // Every field but the camera, which a copy learns when a camera takes it;
    // it is on no device.
    TargetBasedCamera(const TargetBasedCamera& other);
    TargetBasedCamera& operator=(const TargetBasedCamera&) = delete;
    ~TargetBasedCamera() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // The world going (kind 20) forgets the room.
    int32_t Receive(Message* message) override;
    bool Attach(Compound* owner) override;
    void Detach(Compound* owner) override;
    // The handler part's joining and leaving of devices stay reachable.
    using InputHandler::Attach;
    using InputHandler::Detach;
    bool Direct(Camera* camera, bool superseded) override;
    // Joins every input device with the mode.
    bool HandleInput(int32_t mode) override;
    void Snap() override;
    void MatchCamera(Camera* camera) override;

    // The input handler's events, forwarded to the director's own.
    int32_t KeyDown(int32_t key, int32_t value) override;
    int32_t KeyUp(int32_t key, int32_t value) override;
    int32_t MouseMove(int32_t x, int32_t y) override;
    // The keys' rates and the glide a drag set going stop: the view stays
    // where it is.
    void CancelHeld(InputDevice* device) override;

    // The arrow keys set the rates; the mouse buttons are taken.
    virtual bool KeyDown(int32_t key);
    // The camera key lets every device go; the arrows stop their rates.
    virtual bool KeyUp(int32_t key);
    // Reads the pointer device: button 0 turns, else 2 pans, else 1 zooms;
    // the current view jumps to the desired one.
    virtual bool MouseMove();
    virtual void SetTargetPoint(const Vector& point, bool immediate);
    // Answers the distance set.
    virtual float SetDistance(float distance, bool immediate);

    // The rates and the pan step on their own; true when anything moved.
    bool Integrate();
    // Leaves the camera and forgets it.
    void DetachFromCamera();

    Camera* GetCamera() const { return camera.Get(); }
    // The room handed to the camera (null when none, or gone).
    Node* GetRoom() const { return room.Get(); }
    void SetRoom(Node* newRoom) { room.Set(newRoom); }

    Angle currentYaw = kDefaultYaw;
    Angle currentPitch = kDefaultPitch;
    float currentDistance = kDefaultDistance;
    Vector currentTarget = ZeroVector;
    Angle desiredYaw = kDefaultYaw;
    Angle desiredPitch = kDefaultPitch;
    float desiredDistance = kDefaultDistance;
    Vector desiredTarget = ZeroVector;
    // Angle units per second.
    float yawRate = 0.0f;
    // Relative distance change per second.
    float zoomRate = 0.0f;
    // World units per second.
    Vector panVelocity = ZeroVector;
    // Fraction of the pan velocity lost per second.
    float panDamping = 0.0f;

protected:
    // A float as whole angle units, truncated toward zero; what is not a
    // number counts as 0 and what lies beyond an integer is pinned.
    static int32_t Units(float value);
    // The per-frame easing step u: the clock's step in milliseconds x 0.00675.
    static float EaseStep();
    // The signed shortest turn from one angle to another.
    static int32_t Turn(Angle from, Angle to) { return static_cast<Angle>(static_cast<uint16_t>(to - from)); }
    // Eases the current pitch toward the desired one without wrapping,
    // holding it 16 units off the vertical; the camera turns upside down
    // when the pitch goes negative.
    void EasePitch(Camera* on, float u);
    // Puts the camera's look-at on the current target point and its eye
    // where yaw, pitch and distance say.
    void PlaceEye(Camera* on) const;
    // The node itself when it is a container, else its nearest container
    // above; null when there is none.
    static Container* NearestContainer(Node* from);
    // The camera's room from the director's, or its nearest container above.
    void HandRoomTo(Camera* on) const;

private:
    DirectorCamera camera;
    NodeWatch room;
};
