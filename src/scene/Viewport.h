#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "object/Object.h"
#include "scene/Picking.h"

class Camera;

// A rectangle of the screen in pixels with a depth range, the camera that
// draws into it and the display orientation of the device. It turns pixels
// into picking rays and world points into pixels through its camera's
// matrices, so it is what picking looks through. It answers with Object's
// class.
class Viewport : public Object, public PickView {
public:
    // The defaults, then SetOrientation(0) on the zero size.
    Viewport();
    Viewport(const Viewport& other);
    Viewport& operator=(const Viewport&) = delete;
    // Lets the camera go.
    ~Viewport() override;

    // None allowed.
    void SetCamera(Camera* newCamera);
    Camera* GetCamera() const { return camera.Get(); }
    // Logs the angle in degrees and builds the orientation and pixel matrices
    // for it from the current size. The half turn is 0x7fff only.
    void SetOrientation(Angle angle);
    // out = matrix x the orientation matrix, a copy when the orientation is 0.
    void ApplyOrientation(const Matrix& matrix, Matrix& out) const;
    // The ray under the pixel, from the near end of the depth range to the
    // far end, in the unturned frame. Without a camera or a size the ray is
    // empty, so a cast with it hits nothing.
    void ScreenToRay(int32_t px, int32_t py, RayQuery& query) override;
    // The camera's cast; nothing without a camera.
    bool RayCast(RayQuery& query) override;
    // The pixel (relative to the rectangle) where the point is seen; a point
    // behind the eye comes out mirrored. (0, 0) without a camera or a size.
    void WorldToScreen(int32_t pixel[2], const Vector& point) const override;

    const Matrix& OrientationMatrix() const { return orientationMatrix; }
    const Matrix& PixelMatrix() const { return pixelMatrix; }
    Angle Orientation() const { return orientation; }

    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    float depthNear = 0.0f;
    float depthFar = 1.0f;

private:
    bool HasArea() const { return width != 0 && height != 0; }

    Matrix orientationMatrix = IdentityMatrix;
    Matrix pixelMatrix = IdentityMatrix;
    Ref<Camera> camera;
    Angle orientation = 0;
};
