#pragma once

#include <cstdint>

#include "ui/ThirdPersonCamera.h"

// The director steered by fingers: one finger drags the ground under it, two
// pinch the distance toward the point between them. Optionally the pointer
// scrolls near the screen's edges, and drags keep gliding (momentum). It
// never follows its Target; the play-mode and editor cameras build on it.
class ManualCamera : public ThirdPersonCamera {
public:
    // The screen edges' scrolling margin, as a fraction of the screen.
    static constexpr float kEdgeMargin = 0.085f;

    ManualCamera();
    ManualCamera(const ManualCamera& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    bool Direct(Camera* camera, bool superseded) override;
    // Only moves the desired target point to the node, unless keep.
    bool SetTarget(Node* node, bool keep) override;

    // The second finger going down starts a pinch.
    int32_t TouchDown(TouchPoint* touch, int32_t index, InputDevice* device) override;
    // The record holds the old position, (x, y) is the new one.
    int32_t TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t index, InputDevice* device) override;
    int32_t TouchUp(TouchPoint* touch, int32_t index, InputDevice* device) override;

    // The ground point (z = 0) seen at a pixel of the System's screen view;
    // false without a view or when the ray runs along the ground.
    static bool GroundPoint(int32_t x, int32_t y, Vector& point);

    int32_t edgeScroll = 0;
    int32_t momentum = 0;
    // The clock's real time when the pan velocity was last set.
    int32_t momentumStamp;
    // The desired distance and the fingers' separation when the second
    // finger went down.
    float pinchDistance = 0.0f;
    float pinchSeparation = 0.0f;

private:
    void Pinch(int32_t x, int32_t y, int32_t index, const TouchPoint& other);
    void Drag(const TouchPoint& from, int32_t x, int32_t y, int32_t touches);
    // The pointer near an edge scrolls the desired target point.
    void ScrollAtEdges();
};
