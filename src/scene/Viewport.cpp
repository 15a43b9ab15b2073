/*
 * Converts between pixels, clip space and the world for one screen rectangle. SetOrientation
 * builds the two matrices that depend on the display's turn, while ScreenToRay and WorldToScreen
 * work in the unturned frame through the camera's matrices. Both give zeros when there is no
 * camera or no area, which also keeps the division by the size away from zero.
 */
#include "scene/Viewport.h"

#include "core/Console.h"
#include "core/ScreenSize.h"
#include "scene/Camera.h"

Viewport::Viewport() {
    // The size is still 0 here, so the pixel scales come out 0. SetOrientation must be called
    // again after width or height changes, because nothing here recomputes the matrices.
    SetOrientation(0);
}

Viewport::Viewport(const Viewport& other)
    : Object(other),
      PickView(other),
      x(other.x),
      y(other.y),
      width(other.width),
      height(other.height),
      depthNear(other.depthNear),
      depthFar(other.depthFar),
      orientationMatrix(other.orientationMatrix),
      pixelMatrix(other.pixelMatrix),
      camera(other.camera),
      orientation(other.orientation) {}

Viewport::~Viewport() = default;

void Viewport::SetCamera(Camera* newCamera) {
    camera = newCamera;
}

namespace {

// 2 / size, or 0 for a size of 0: a viewport without area maps every pixel
// to the middle rather than to infinity.
float TwoOver(int32_t size) {
    return size != 0 ? 2.0f / static_cast<float>(size) : 0.0f;
}

}  // namespace

void Viewport::SetOrientation(Angle angle) {
    // The factor is 180 / 32767, so 0x7fff is logged as 180 degrees.
    Log() << "--DBG-- " << Log().IndentText() << "Setting viewport orientation to "
          << static_cast<double>(angle) * 0.0054933317 << EndLine;
    orientation = angle;
    const float sx = TwoOver(width);
    const float sy = TwoOver(height);
    orientationMatrix = IdentityMatrix;
    pixelMatrix = {};
    pixelMatrix.m[10] = 1.0f;
    pixelMatrix.m[15] = 1.0f;
    // The cast lets a quarter turn held as the negative value -16384 match 0xc000. For a size of
    // 640 x 480, the unturned pixel matrix takes pixel (0, 0) to (-1, 1) and (640, 480) to (1,
    // -1); at 0x4000 the same pixels go to (1, 1) and (-1, -1).
    switch (static_cast<uint16_t>(angle)) {
        case 0x4000:
            orientationMatrix.m[0] = 0.0f;
            orientationMatrix.m[1] = -1.0f;
            orientationMatrix.m[4] = 1.0f;
            orientationMatrix.m[5] = 0.0f;
            pixelMatrix.m[1] = -sx;
            pixelMatrix.m[4] = -sy;
            pixelMatrix.m[12] = 1.0f;
            pixelMatrix.m[13] = 1.0f;
            break;
        case 0x7fff:
            orientationMatrix.m[0] = -1.0f;
            orientationMatrix.m[5] = -1.0f;
            pixelMatrix.m[0] = -sx;
            pixelMatrix.m[5] = sy;
            pixelMatrix.m[12] = 1.0f;
            pixelMatrix.m[13] = -1.0f;
            break;
        case 0xc000:
            orientationMatrix.m[0] = 0.0f;
            orientationMatrix.m[1] = 1.0f;
            orientationMatrix.m[4] = -1.0f;
            orientationMatrix.m[5] = 0.0f;
            pixelMatrix.m[1] = sx;
            pixelMatrix.m[4] = sy;
            pixelMatrix.m[12] = -1.0f;
            pixelMatrix.m[13] = -1.0f;
            break;
        // Any angle other than the three above is treated as unturned, though the orientation
        // member keeps the given value.
        default:
            pixelMatrix.m[0] = sx;
            pixelMatrix.m[5] = -sy;
            pixelMatrix.m[12] = -1.0f;
            pixelMatrix.m[13] = 1.0f;
            break;
    }
}

void Viewport::ApplyOrientation(const Matrix& matrix, Matrix& out) const {
    if (orientation != 0) {
        matrix.Multiply(orientationMatrix, out);
    } else {
        out = matrix;
    }
}

void Viewport::ScreenToRay(int32_t px, int32_t py, RayQuery& query) {
    Camera* seen = camera.Get();
    if (!seen || !HasArea()) {
        query.origin = ZeroVector;
        query.direction = ZeroVector;
        return;
    }
    // Pixel rows grow downwards and clip space upwards, hence the opposite sign for y. With a
    // width of 640, column 0 gives -1 and column 320 gives 0.
    const float nx = static_cast<float>(2 * px) / static_cast<float>(width) - 1.0f;
    const float ny = 1.0f - static_cast<float>(2 * py) / static_cast<float>(height);
    Vector nearPoint = {nx, ny, depthNear};
    Vector farPoint = {nx, ny, depthNear + (depthFar - depthNear)};
    const Matrix& inverseProjection = seen->InverseProjection();
    const Matrix& inverseView = seen->InverseView();
    // The projection is undone first, which leads back to view space, and only then the view,
    // which leads to the world.
    inverseProjection.ProjectInPlace(nearPoint);
    inverseView.TransformInPlace(nearPoint);
    inverseProjection.ProjectInPlace(farPoint);
    inverseView.TransformInPlace(farPoint);
    query.origin = nearPoint;
    // Not normalised: the origin plus the whole direction is the far point.
    query.direction = farPoint - nearPoint;
}

bool Viewport::RayCast(RayQuery& query) {
    return camera && camera->RayCast(query);
}

void Viewport::WorldToScreen(int32_t pixel[2], const Vector& point) const {
    const Camera* seen = camera.Get();
    if (!seen || !HasArea()) {
        pixel[0] = 0;
        pixel[1] = 0;
        return;
    }
    Vector q;
    seen->view.Transform(point, q);
    seen->projection.ProjectInPlace(q);
    // The product is twice the pixel, and the shift halves it after the conversion to an integer:
    // a q.x of 0 with a width of 640 gives 640, then 320. The rectangle's own x and y are not
    // added.
    pixel[0] = PixelOf((q.x + 1.0f) * static_cast<float>(width)) >> 1;
    pixel[1] = PixelOf((1.0f - q.y) * static_cast<float>(height)) >> 1;
}
