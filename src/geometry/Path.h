#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "geometry/Curve.h"
#include "scene/Locator.h"

// A locator that owns a curve: drawn and picked through it, and placed at the
// centre of the curve's points.
class Path : public Locator {
public:
    Path();
    // No curve: the object model's copy, or Setup, gives it one.
    Path(const Path& other);
    ~Path() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // Makes a fresh curve, which adds itself to the path's parts, and
    // centres the path on it.
    void Setup(Object* owner) override;
    // A shape change of the curve is a change of the path's bounds.
    int32_t Receive(Message* message) override;
    // The curve at the matrix, whatever the renderer's masks.
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    // The curve decides, when its flags meet the query's mask.
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    // Moves the path to the centre of the box around the curve's points,
    // the points the other way so that each keeps its place in the scene;
    // the radius reaches the farthest point. Without points the path keeps
    // its place and gets the radius 0.
    void ComputeVolume() override;

    Ref<Curve> curve;

private:
    // Set while the points move: each move is announced, and the notice
    // comes back to the path as a change of its bounds, which must not
    // centre the path again in the middle of it.
    bool centring = false;
};
