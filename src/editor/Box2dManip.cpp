#include "editor/Box2dManip.h"

#include <cmath>

#include "core/Matrix.h"
#include "core/RayQuery.h"
#include "geometry/Box.h"
#include "render/ScreenPainter.h"
#include "scene/Picking.h"
#include "ui/ScreenView.h"

namespace {

// Lengths of the drawn segments in world units: each bracket arm, and half
// an edge mark.
constexpr float kBracket = 1.2f;
constexpr float kMark = 0.84f;
constexpr float kLineWidth = 3.0f;
// DrawLines with the current transforms.
constexpr int32_t kWorldSpace = 1;
// Below this |direction z| a ray runs along the plane z = 0.
constexpr float kAlongPlane = 5e-8f;

// Where each handle's segments start among the drawn points, and how many
// points they take: the corners' brackets first (top-left, top-right,
// bottom-right, bottom-left), then the marks of the right, left, top and
// bottom edges.
struct Segments {
    int32_t first;
    int32_t count;
};
const Segments kHandleSegments[9] = {
    {0, 0}, {20, 2}, {22, 2}, {18, 2}, {16, 2}, {0, 4}, {4, 4}, {12, 4}, {8, 4},
};

int64_t SquaredDistance(const int32_t a[2], int32_t x, int32_t y) {
    const int64_t dx = int64_t(a[0]) - x;
    const int64_t dy = int64_t(a[1]) - y;
    return dx * dx + dy * dy;
}

void Midpoint(const int32_t a[2], const int32_t b[2], int32_t out[2]) {
    out[0] = static_cast<int32_t>((int64_t(a[0]) + b[0]) / 2);
    out[1] = static_cast<int32_t>((int64_t(a[1]) + b[1]) / 2);
}

// Where the ray meets the plane z = 0; false for a ray along the plane.
bool OnGround(const RayQuery& ray, float& x, float& y) {
    if (std::fabs(ray.direction.z) < kAlongPlane) {
        return false;
    }
    const float t = ray.origin.z / ray.direction.z;
    x = ray.origin.x - t * ray.direction.x;
    y = ray.origin.y - t * ray.direction.y;
    return true;
}

}  // namespace

Box2dManip::Box2dManip() = default;

Box2dManip::~Box2dManip() = default;

void Box2dManip::BuildPoints() {
    const float cx = box->centre.x;
    const float cy = box->centre.y;
    const float z = box->centre.z;
    const float left = cx - box->half.x;
    const float right = cx + box->half.x;
    const float top = cy + box->half.y;
    const float bottom = cy - box->half.y;
    const Vector corners[4] = {{left, top, z}, {right, top, z}, {right, bottom, z}, {left, bottom, z}};
    // Each bracket's arms point along its edges toward the box's inside.
    const float inX[4] = {kBracket, -kBracket, -kBracket, kBracket};
    const float inY[4] = {-kBracket, -kBracket, kBracket, kBracket};
    Vector* p = points;
    for (int32_t i = 0; i < 4; ++i) {
        const Vector& c = corners[i];
        *p++ = c;
        *p++ = {c.x + inX[i], c.y, z};
        *p++ = c;
        *p++ = {c.x, c.y + inY[i], z};
    }
    *p++ = {right, cy + kMark, z};
    *p++ = {right, cy - kMark, z};
    *p++ = {left, cy + kMark, z};
    *p++ = {left, cy - kMark, z};
    *p++ = {cx + kMark, top, z};
    *p++ = {cx - kMark, top, z};
    *p++ = {cx + kMark, bottom, z};
    *p = {cx - kMark, bottom, z};
}

void Box2dManip::Draw(WidgetRenderer*) {
    ScreenPainter* painter = ScreenPainter::Current();
    if (!box || !painter) {
        return;
    }
    // The points are world coordinates.
    painter->SetModelViewMatrix(IdentityMatrix);
    BuildPoints();
    painter->DrawLines(points, 24, frameColour, kWorldSpace, kLineWidth);
    if (handle > kNoHandle && handle <= kBottomRight) {
        const Segments& own = kHandleSegments[handle];
        painter->DrawLines(points + own.first, own.count, activeColour, kWorldSpace, kLineWidth);
    }
}

bool Box2dManip::TouchDown(const TouchPoint* touch, int32_t index, InputDevice*) {
    PickView* view = ScreenView();
    if (IsDimmed() || index != 0 || !box || !view) {
        return false;
    }
    const float cx = box->centre.x;
    const float cy = box->centre.y;
    const float z = box->centre.z;
    const float hx = box->half.x;
    const float hy = box->half.y;
    int32_t tl[2];
    int32_t tr[2];
    int32_t br[2];
    int32_t bl[2];
    view->WorldToScreen(tl, {cx - hx, cy + hy, z});
    view->WorldToScreen(tr, {cx + hx, cy + hy, z});
    view->WorldToScreen(br, {cx + hx, cy - hy, z});
    view->WorldToScreen(bl, {cx - hx, cy - hy, z});
    int32_t top[2];
    int32_t bottom[2];
    int32_t right[2];
    int32_t left[2];
    Midpoint(tl, tr, top);
    Midpoint(br, bl, bottom);
    Midpoint(tr, br, right);
    Midpoint(tl, bl, left);
    // Corners first, so that a tie goes to the corner. A handle of an
    // earlier drag is forgotten: only what is near this touch is taken.
    const int32_t* candidates[8] = {tl, tr, br, bl, top, bottom, right, left};
    const int32_t handles[8] = {kTopLeft, kTopRight, kBottomRight, kBottomLeft, kTop, kBottom, kRight, kLeft};
    handle = kNoHandle;
    float best = handleSize * handleSize;
    for (int32_t i = 0; i < 8; ++i) {
        const float distance = static_cast<float>(SquaredDistance(candidates[i], touch->x, touch->y));
        if (distance < best) {
            best = distance;
            handle = handles[i];
        }
    }
    return handle != kNoHandle;
}

bool Box2dManip::TouchMove(const TouchPoint* old, const int32_t point[2], int32_t, InputDevice*) {
    PickView* view = ScreenView();
    if (IsDimmed() || handle == kNoHandle || !view) {
        return false;
    }
    RayQuery from;
    RayQuery to;
    view->ScreenToRay(old->startX, old->startY, from);
    view->ScreenToRay(point[0], point[1], to);
    float x0;
    float y0;
    float x1;
    float y1;
    if (!OnGround(from, x0, y0) || !OnGround(to, x1, y1)) {
        // Looking along the plane: no point of it lies under the finger.
        return true;
    }
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    Box* e = GetEditBox();
    if (!e) {
        return false;
    }
    float cx = e->centre.x;
    float cy = e->centre.y;
    if (handle == kTop || handle == kTopLeft || handle == kTopRight) {
        e->half.y = (dy + 2.0f * e->half.y) / 2.0f;
        e->Invalidate(false);
        cy += dy / 2.0f;
    }
    if (handle == kBottom || handle == kBottomLeft || handle == kBottomRight) {
        e->half.y = (2.0f * e->half.y - dy) / 2.0f;
        e->Invalidate(false);
        cy += dy / 2.0f;
    }
    if (handle == kLeft || handle == kTopLeft || handle == kBottomLeft) {
        e->half.x = (2.0f * e->half.x - dx) / 2.0f;
        e->Invalidate(false);
        cx += dx / 2.0f;
    }
    if (handle == kRight || handle == kTopRight || handle == kBottomRight) {
        e->half.x = (dx + 2.0f * e->half.x) / 2.0f;
        e->Invalidate(false);
        cx += dx / 2.0f;
    }
    e->centre.x = cx;
    e->centre.y = cy;
    e->Invalidate(true);
    ApplyEdit();
    return true;
}

bool Box2dManip::TouchUp(const TouchPoint*, int32_t index, InputDevice*) {
    if (IsDimmed() || handle == kNoHandle) {
        return false;
    }
    if (index == 0) {
        EndEdit();
        handle = kNoHandle;
    }
    return true;
}

void Box2dManip::CancelHeld(InputDevice*) {
    if (handle != kNoHandle) {
        EndEdit();
        handle = kNoHandle;
    }
}
