/*
 * Draws a scene node inside a square widget: each draw eases the second angle towards rest, clears
 * the depth under the square, scales the node by its radius and submits it with the resulting
 * matrix. Two sizes are kept apart: the constructed size serves extents, hit tests and the
 * off-screen flag, while the half size, which the Size property changes, serves drawing.
 * Orientation is stored as angles and goes through a matrix to and from a quaternion.
 */
#include "ui/Icon3d.h"

#include "core/FloatBits.h"
#include "core/Quaternion.h"
#include "core/ScreenSize.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "render/NodeScreenTransform.h"
#include "render/ScreenPainter.h"
#include "scene/Node.h"
#include "ui/WidgetRenderer.h"

namespace {

PropertyInfo* sizeInfo = nullptr;
PropertyInfo* orientationInfo = nullptr;

// A node of no radius yet is shown as if it had this one.
constexpr float kRadiusWithoutVolume = 0.35f;
constexpr float kLeastRadius = 5e-8f;
// How much of the drawn square the node's bounding sphere fills.
constexpr float kFill = 2.4f;

}  // namespace

Icon3d::Icon3d() = default;

Icon3d::Icon3d(Node* node_, const WidgetAction& binding, int32_t size_)
    : node(node_), size(size_), halfSize(static_cast<float>(size_ >> 1)) {
    action = binding;
}

Icon3d::Icon3d(const Icon3d& other)
    : Widget(other), node(other.node), transform(other.transform), size(other.size), halfSize(other.halfSize) {
    for (int32_t i = 0; i < 3; ++i) {
        angles[i] = other.angles[i];
    }
}

Icon3d::~Icon3d() = default;

Class* Icon3d::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Icon3d", sizeof(Icon3d), Widget::StaticClass(), &CreateInstanceOf<Icon3d>,
                        &CopyInstanceOf<Icon3d>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        new PropertyInfo("Node", T::kObject, 0, MemberOffset(&Icon3d::node), &record, Node::StaticClass());
        sizeInfo = new PropertyInfo("Size", T::kReal, F::kGetter | F::kSetter, 0, &record);
        orientationInfo = new PropertyInfo("Orientation", T::kQuaternion, F::kGetter | F::kSetter, 0, &record);
    }
    return &record;
}

void Icon3d::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(sizeInfo)) {
        // A fraction of the screen's width becomes half a side in pixels: 0.25 on a screen 800
        // wide gives 100.
        halfSize = *static_cast<const float*>(value) * 0.5f * static_cast<float>(ScreenSize.width);
        return;
    }
    if (handle.Is(orientationInfo)) {
        Matrix rotation = IdentityMatrix;
        static_cast<const Quaternion*>(value)->ToMatrix(rotation);
        EulerAngles turned = {0, 0, 0};
        turned.FromMatrix(rotation);
        SetOrientation(turned.x, turned.y, turned.z);
        return;
    }
    Widget::SetProperty(handle, value);
}

intptr_t Icon3d::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(sizeInfo)) {
        const float width = static_cast<float>(ScreenSize.width);
        // A screen of no width answers 0 instead of dividing by it.
        return static_cast<intptr_t>(BitsOfReal(width != 0.0f ? halfSize * 2.0f / width : 0.0f));
    }
    if (handle.Is(orientationInfo)) {
        Matrix rotation = IdentityMatrix;
        const EulerAngles turned = {angles[0], angles[1], angles[2]};
        turned.ToMatrix(rotation);
        // The word must already hold the address of a Quaternion; that one is filled in and its
        // address answered.
        Quaternion q = IdentityQuaternion;
        Quaternion::FromMatrix(q, rotation);
        *reinterpret_cast<Quaternion*>(*word) = q;
        return *word;
    }
    return Widget::GetProperty(handle, word);
}

void Icon3d::GetExtents(int32_t min[2], int32_t max[2]) const {
    min[0] = min[1] = -(size >> 1);
    max[0] = max[1] = size >> 1;
}

void Icon3d::SetPosition(const int32_t point[2]) {
    Widget::SetPosition(point);
    const int32_t h = size >> 1;
    // With a size of 64 on a screen 800 wide, x = 832 and x = -33 are off-screen, while -32 still
    // counts as on.
    SetOffScreen(point[0] - h >= ScreenSize.width || point[0] + h < 0 || point[1] - h >= ScreenSize.height ||
                 point[1] + h < 0);
}

bool Icon3d::HitTest(const int32_t point[2], int32_t margin) const {
    // Near edges count and far ones do not: size 64 at x = 100 without a margin takes 68 to 131.
    const int32_t m = margin + (size >> 1);
    return position[0] - m <= point[0] && point[0] < position[0] + m && position[1] - m <= point[1] &&
           point[1] < position[1] + m;
}

void Icon3d::SetOrientation(Angle x, Angle y, Angle z) {
    angles[0] = x;
    angles[1] = y;
    angles[2] = z;
}

void Icon3d::Draw(WidgetRenderer* renderer) {
    if (!node) {
        return;
    }
    // The step is cut to whole units: from 20036 the gap of 10000 gives 1000, so 21036, and a gap
    // under 10 gives none, so the angle may settle slightly short of rest. It advances per call,
    // not by elapsed time.
    const int32_t second = angles[1];
    angles[1] = static_cast<Angle>(second + static_cast<int32_t>(static_cast<float>(kRestingTurn - second) * 0.1f));
    const int32_t x = position[0];
    const int32_t y = position[1];
    const int32_t h = static_cast<int32_t>(halfSize);
    if (ScreenPainter* painter = ScreenPainter::Current()) {
        painter->ClearDepthStencilRect(x - h, y - h, x + h, y + h);
    }
    float radius = node->radius;
    if (radius < kLeastRadius) {
        radius = kRadiusWithoutVolume;
    }
    const float width = static_cast<float>(ScreenSize.width);
    // Dividing by the radius makes large and small nodes fill the square alike: half size 100,
    // width 800 and radius 0.5 give 2.4 * 100 / 400 = 0.6.
    const float scale = width > 0.0f ? kFill * halfSize / (width * radius) : 0.0f;
    // The third angle turns the node in its own place before the camera's
    // placement pitches and yaws it by the first two.
    Matrix holder = IdentityMatrix;
    const EulerAngles roll = {0, 0, angles[2]};
    roll.ToMatrix(holder);
    transform = IdentityMatrix;
    NodeScreenTransform(holder, x, y, scale, angles[0], angles[1], transform);
    // Without a renderer the angle has still moved and Transform is up to date; only the
    // submission is left out.
    if (!renderer) {
        return;
    }
    // The renderer keeps the matrix's address until it flushes: a pooled
    // copy outlives an icon destroyed before then.
    Matrix* placed = renderer->AllocateMatrix();
    *placed = transform;
    node->DrawTransformed(*renderer, *placed, 1, 0);
}
