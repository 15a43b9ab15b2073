#pragma once

#include <cstdint>

#include "scene/NodeWatch.h"
#include "ui/TargetBasedCamera.h"

// The director that follows a node: the target point eases toward the node
// (a little ahead of it), the camera's room is the node's, and with ChaseCam
// the eye swings behind it. The director is also a part of the node it
// follows, so that the node carries it through portals.
class ThirdPersonCamera : public TargetBasedCamera {
public:
    // Follow flags: the target point was set explicitly (the Target no longer
    // moves it), and the eye stays behind the Target.
    static constexpr uint32_t kPointSet = 0x1;
    static constexpr uint32_t kChaseCam = 0x2;

    ThirdPersonCamera() = default;
    ThirdPersonCamera(const ThirdPersonCamera& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // A write of "Target" follows the node.
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    bool Direct(Camera* camera, bool superseded) override;
    // Through a portal the points and the yaw turn with the node.
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;
    Node* GetTarget() override;
    // Leaves the old Target's parts and joins the new one's.
    bool SetTarget(Node* node, bool keep) override;
    // One step of directing first, when on a camera.
    void Snap() override;
    // An explicit point stops the following for good.
    void SetTargetPoint(const Vector& point, bool immediate) override;

    Vector LookAhead = {0.225f, 0.225f, 0.225f};
    uint32_t followFlags = 0;

protected:
    // The following part of Direct, after the rates and the pan.
    bool Follow(Camera* camera, float u);

private:
    NodeWatch target;
};
