/*
 * Holds the scene viewer's state and turns it into view and projection matrices, frustums, a
 * viewport and lens outputs. Property writes and the letterbox presets change the desired state; a
 * full Update lets the components direct the camera, eases the current state and rebuilds from
 * that. The order in Update matters: projection and viewport come before the view, which needs
 * both for its jitter and its world frustum. Equal clock time and updateStamp mean the tick is
 * done, so code that needs another full pass decrements the stamp. The camera's own output writes
 * run under writingOutputs, which tells them from outside ones.
 */
#include "scene/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/CosineTable.h"
#include "core/ScreenSize.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"
#include "scene/Cinematographer.h"
#include "scene/Container.h"
#include "scene/Message.h"

namespace {

// Null until StaticClass registers the class. SetProperty compares handles with some of these, and
// the output writes name their property by them.
PropertyInfo* fovInfo = nullptr;
PropertyInfo* focusDistanceInfo = nullptr;
PropertyInfo* focalLengthInfo = nullptr;
PropertyInfo* nearPlaneInfo = nullptr;
PropertyInfo* farPlaneInfo = nullptr;
PropertyInfo* cocInfo = nullptr;

// The values go by field order: offset (0, 0.5), not upside down, letterbox 1, field of view 0.25,
// squash 1, dolly 0. Eye and look-at point coincide at the origin, so the projection counts their
// distance as kMinDistance until one of them moves.
constexpr CameraState kDefaultState = {
    ZeroVector, ZeroVector, {0.0f, 0.5f}, 0, 1.0f, 0.25f, 1.0f, 0.0f,
};

// Snap leaves the current field of view this far below the desired one, so
// that the next update projects anew.
constexpr float kSnapNudge = 5e-8f;

// An eye on its look-at point has no distance to project with: it counts
// as this far from it.
constexpr float kMinDistance = 1e-3f;

// The handler behind the "Sync" method: it calls the virtual Snap, so a derived camera's own
// version runs.
int32_t SyncCamera(const Property& handle, intptr_t) {
    static_cast<Camera*>(handle.object)->Snap();
    return 1;
}

// The screen's aspect; a screen without a size yet counts as square.
float ScreenAspect() {
    if (ScreenSize.width <= 0 || ScreenSize.height <= 0) {
        return 1.0f;
    }
    return static_cast<float>(ScreenSize.width) / static_cast<float>(ScreenSize.height);
}

}  // namespace

Class* Camera::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Camera", sizeof(Camera), Compound::StaticClass(), &Camera::Create, &Camera::CreateCopy);
    // The properties are made only on the pass that begins registration; later calls just return
    // the record.
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        // LookAt, FOV, Offset and Squash are registered at offsets inside the desired state, so
        // writing them leaves the current state alone until an update or a Snap.
        const intptr_t wanted = MemberOffset(&Camera::desired);
        new PropertyInfo("LookAt", T::kVector, 0, wanted + offsetof(CameraState, lookAt), &record);
        fovInfo = new PropertyInfo("FOV", T::kReal, F::kNotify, wanted + offsetof(CameraState, fieldOfView), &record);
        focusDistanceInfo =
            new PropertyInfo("FocusDistance", T::kReal, F::kNotify, MemberOffset(&Camera::focusDistance), &record);
        focalLengthInfo =
            new PropertyInfo("FocalLength", T::kReal, F::kNotify, MemberOffset(&Camera::focalLength), &record);
        new PropertyInfo("fStop", T::kReal, 0, MemberOffset(&Camera::fStop), &record);
        nearPlaneInfo = new PropertyInfo("NearPlane", T::kReal, 0, MemberOffset(&Camera::nearPlane), &record);
        farPlaneInfo = new PropertyInfo("FarPlane", T::kReal, 0, MemberOffset(&Camera::farPlane), &record);
        new PropertyInfo("AntiAlias", T::kVector2, 0, MemberOffset(&Camera::antiAlias), &record);
        cocInfo = new PropertyInfo("CoC", T::kVector2, 0, MemberOffset(&Camera::circleOfConfusion), &record);
        new PropertyInfo("Offset", T::kVector2, 0, wanted + offsetof(CameraState, offset), &record);
        new PropertyInfo("Squash", T::kReal, 0, wanted + offsetof(CameraState, squash), &record);
        PropertyInfo* mode = new PropertyInfo("Portals", T::kEnum, 0, MemberOffset(&Camera::portals), &record);
        mode->AddEnumerator("Off", static_cast<int32_t>(PortalMode::kOff));
        mode->AddEnumerator("On", static_cast<int32_t>(PortalMode::kOn));
        mode->AddEnumerator("MultiRoom", static_cast<int32_t>(PortalMode::kMultiRoom));
        PropertyInfo::DeclareMethod("Sync", 0, &SyncCamera, &record);
    }
    return &record;
}

Object* Camera::Create() {
    return new Camera();
}

Object* Camera::CreateCopy(const Object* source) {
    return new Camera(*static_cast<const Camera*>(source));
}

// The stamp starts at the present time, so an Update in the same tick only hands over the identity
// projection and the initial view. The full work begins with the next tick.
Camera::Camera() : updateStamp(EngineClock()->realTime) {
    desired = kDefaultState;
    current = desired;
    // Held for good: a reference dropped elsewhere never frees them.
    viewport.AddRef();
    overlayViewport.AddRef();
    // There are no components yet and the call resolves to Camera's own Snap, so it only copies
    // desired and lowers the current field of view by the nudge.
    Snap();
    projection = IdentityMatrix;
}

// The stamp is copied too, so a copy of a camera already updated this tick does not update again
// in it. writingOutputs and walkStopLogged are left out and start false.
Camera::Camera(const Camera& other)
    : Compound(other),
      view(other.view),
      projection(other.projection),
      inverseView(other.inverseView),
      inverseProjection(other.inverseProjection),
      verticalFactor(other.verticalFactor),
      cameraFlags(other.cameraFlags),
      current(other.current),
      desired(other.desired),
      fStop(other.fStop),
      controllingIndex(other.controllingIndex),
      updateStamp(other.updateStamp),
      portals(other.portals),
      focalLength(other.focalLength),
      focusDistance(other.focusDistance),
      nearPlane(other.nearPlane),
      farPlane(other.farPlane),
      antiAlias(other.antiAlias),
      circleOfConfusion(other.circleOfConfusion),
      nearHalfWidth(other.nearHalfWidth),
      nearHalfHeight(other.nearHalfHeight),
      eyeFrustum(other.eyeFrustum),
      aspect(other.aspect),
      worldFrustum(other.worldFrustum),
      viewport(other.viewport),
      overlayViewport(other.overlayViewport) {
    views = other.views;
    room.Set(other.room.Get());
    viewport.AddRef();
    overlayViewport.AddRef();
}

Camera::~Camera() = default;

bool Camera::IsDirector(const Component* component) const {
    return component && component->IsA(Cinematographer::StaticClass());
}

// Checks the upper bound only, so the index must not be negative. That check lets the loops that
// count down go on when a call to a director has shortened the list: an index past the end gives
// null.
Cinematographer* Camera::DirectorAt(int32_t i) const {
    if (i >= components.Count() || !IsDirector(components[i])) {
        return nullptr;
    }
    return static_cast<Cinematographer*>(components[i].Get());
}

// Properties and messages.

void Camera::SetProperty(const Property& handle, const void* value) {
    // The value argument is not read here; the limit is applied to the field itself. A desired
    // field of view of 0 becomes 0.001, which keeps the projection from dividing by a zero
    // half-width.
    if (handle.Is(fovInfo)) {
        if (desired.fieldOfView < kMinFieldOfView) {
            desired.fieldOfView = kMinFieldOfView;
        }
        return;
    }
    if (handle.Is(focalLengthInfo)) {
        // Only a write from outside sets the flag, and nothing in these methods clears it, so from
        // then on Update leaves the focal length as written.
        if (!writingOutputs) {
            cameraFlags |= kFocalLengthWritten;
        }
        return;
    }
    // Taken without effect: the next projection works the focus distance out again from eye and
    // look-at point.
    if (handle.Is(focusDistanceInfo)) {
        return;
    }
    Compound::SetProperty(handle, value);
}

// An unchanged value returns early, so connections do not fire on each update. The field is stored
// before Propagate, so that whatever the connections reach reads the new value.
void Camera::WriteOutput(PropertyInfo* info, float& field, float value) {
    if (field == value) {
        return;
    }
    field = value;
    writingOutputs = true;
    Property::ForInfo(this, info).Propagate(0);
    writingOutputs = false;
}

int32_t Camera::Receive(Message* message) {
    if (!message || message->id != MessageIds::kWorldGone) {
        return 0;
    }
    // Held: a component's answer may drop the last other reference.
    const Ref<Camera> self(this);
    // Room and targets are dropped before the components hear the message, so none of them finds
    // the camera still holding on to the old world.
    room.Set(nullptr);
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (const Ref<Cinematographer> director = DirectorAt(i)) {
            director->SetTarget(nullptr, false);
        }
    }
    // The stamp no longer equals the clock, so even a second Update in this tick is a full one.
    --updateStamp;
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        // A component's answer may remove others, so the index is checked against the count again
        // on each pass.
        if (i < components.Count()) {
            const Ref<Component> part = components[i];
            part->Receive(message);
        }
    }
    return 0;
}

// Directors.

bool Camera::AddComponent(Component* component, bool put) {
    const bool added = Compound::AddComponent(component, put);
    if (added) {
        FindControllingDirector();
    }
    return added;
}

void Camera::RemoveComponent(Component* component) {
    Compound::RemoveComponent(component);
    FindControllingDirector();
}

// Searches from the end for the last director that is not an overlay. With director, other part,
// director, overlay, the match is index 2 and the result 1: Update then calls Direct with true for
// components 0 and 1 and false for 2 and 3. A match at index 0 gives -1, the same as no match,
// since nothing stands before it.
int32_t Camera::FindControllingDirector() {
    if (components.IsEmpty()) {
        controllingIndex = -2;
        return controllingIndex;
    }
    controllingIndex = -1;
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        const Cinematographer* director = DirectorAt(i);
        if (director && !director->IsOverlay()) {
            controllingIndex = i - 1;
            break;
        }
    }
    return controllingIndex;
}

void Camera::Snap() {
    // Directors snap before the copy, so that whatever they change in the desired state reaches
    // the current one at once.
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (const Ref<Cinematographer> director = DirectorAt(i)) {
            director->Snap();
        }
    }
    current = desired;
    current.fieldOfView -= kSnapNudge;
}

void Camera::SetTarget(Node* node, bool keep) {
    // A null node, or keep, goes to every director; otherwise the first to accept ends the loop.
    const bool stopEarly = node && !keep;
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        const Ref<Cinematographer> director = DirectorAt(i);
        if (director && director->SetTarget(node, keep) && stopEarly) {
            break;
        }
    }
    // The room is the nearest Container going up from the node, the node itself included. A room
    // already set is left as it is, and a node outside any container leaves the camera without
    // one.
    if (!GetRoom() && node) {
        Node* place = node;
        while (place && !place->IsA(Container::StaticClass())) {
            place = place->GetParent();
        }
        SetRoom(static_cast<Container*>(place));
    }
    --updateStamp;
}

// Each director is held by a reference during its call, since handling input may remove it from
// the components.
bool Camera::HandleInput(int32_t mode) {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        const Ref<Cinematographer> director = DirectorAt(i);
        if (director && director->HandleInput(mode)) {
            return true;
        }
    }
    return false;
}

Node* Camera::GetTarget() {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        Cinematographer* director = DirectorAt(i);
        if (Node* target = director ? director->GetTarget() : nullptr) {
            return target;
        }
    }
    return nullptr;
}

// The update.

bool Camera::Update() {
    const Clock* clock = EngineClock();
    // The state was already worked out this tick, so the stored matrices are handed over again and
    // nothing eases twice.
    if (clock->realTime == updateStamp) {
        HandOverProjection(projection);
        HandOverView(view);
        return false;
    }
    // Held: a director may drop the last other reference.
    const Ref<Camera> self(this);
    updateStamp = clock->realTime;
    walkStopLogged = false;
    // The count is read anew on each pass and the part is held, because a director may change the
    // component list while it runs.
    for (int32_t i = 0; i < components.Count(); ++i) {
        const Ref<Component> part = components[i];
        part->Direct(this, i <= controllingIndex);
    }
    // The share of the gap closed grows with the time step. A step of 16 gives u = 0.108, so
    // dolly, letterbox and squash close 5.4% of their gaps and the field of view about 2.2%.
    const float u = static_cast<float>(clock->TimeStep) * 0.00675f;
    current.dolly += (desired.dolly - current.dolly) * u * 0.5f;
    if (Ease(u)) {
        HandOverProjection(UpdateProjection());
        LayOutViewport();
        HandOverViewport(viewport);
    }
    // This comes after the projection, so the circle of confusion worked out there uses the focal
    // length of an earlier update.
    if (!(cameraFlags & kFocalLengthWritten)) {
        DeriveFocalLength();
    }
    BuildView();
    UpdateContext();
    return true;
}

// Answers true for a pass that started with a difference, even if this step closes it, so that the
// last step is projected too.
bool Camera::Ease(float u) {
    if (current.letterbox == desired.letterbox && current.fieldOfView == desired.fieldOfView &&
        current.squash == desired.squash) {
        return false;
    }
    const float letterbox = desired.letterbox - current.letterbox;
    const float fieldOfView = desired.fieldOfView - current.fieldOfView;
    const float squash = desired.squash - current.squash;
    current.fieldOfView += fieldOfView * u * 0.2f;
    current.letterbox += letterbox * u * 0.5f;
    current.squash += squash * u * 0.5f;
    return true;
}

void Camera::DeriveFocalLength() {
    const int32_t a = AngleFromUnits(desired.fieldOfView * 0.5f * kAngleUnitsPerRadian);
    const float sine = TableSin(a);
    // A field of view too narrow for the table has no cotangent: the last
    // focal length stays.
    if (sine == 0.0f) {
        return;
    }
    WriteOutput(focalLengthInfo, focalLength, TableCos(a) / sine);
}

void Camera::BuildView() {
    Vector forward = current.lookAt - current.eye;
    forward.Normalise();
    Vector right;
    UpVector.Cross(forward, right);
    // Looking straight up or down leaves no right vector: x stands in, so
    // that the view stays invertible.
    if (static_cast<double>(right.LengthSquared()) < 5e-8) {
        right = {1.0f, 0.0f, 0.0f};
    }
    // Negating right before up is derived from it flips both, which rolls the picture half a turn
    // without mirroring it.
    if (current.upsideDown) {
        right = right * -1.0f;
    }
    right.Normalise();
    Vector up;
    forward.Cross(right, up);
    Vector eye = current.eye;
    // The jitter is a fraction of the viewport in projected units, which span 2 across it: 1 at a
    // width of 800 is 0.00125, half a pixel. The inverse projection takes it to the near plane,
    // and the eye shifts by that much along right and up. The sign flips after each use, so
    // successive views fall on opposite sides.
    if (antiAlias.x != 0.0f || antiAlias.y != 0.0f) {
        Vector jitter = {viewport.width ? antiAlias.x / static_cast<float>(viewport.width) : 0.0f,
                         viewport.height ? antiAlias.y / static_cast<float>(viewport.height) : 0.0f, 0.0f};
        InverseProjection().ProjectInPlace(jitter);
        antiAlias = {-antiAlias.x, -antiAlias.y};
        eye = eye + right * jitter.x + up * jitter.y;
    }
    // Right, up and forward form the columns and the last row moves the eye to the origin, so a
    // point ahead of the eye gets a positive z.
    view = {{right.x, up.x, forward.x, 0.0f,  //
             right.y, up.y, forward.y, 0.0f,  //
             right.z, up.z, forward.z, 0.0f,  //
             -eye.Dot(right), -eye.Dot(up), -eye.Dot(forward), 1.0f}};
    // Inverted at once, not on demand, because the world frustum needs it in the next step.
    view.Inverse(inverseView);
    worldFrustum.Transform(eyeFrustum, inverseView);
    HandOverView(view);
}

const Matrix& Camera::UpdateProjection() {
    float d = std::sqrt((current.eye - current.lookAt).LengthSquared());
    // Written as a negated test so that a distance that is not a number is replaced as well.
    if (!(d >= kMinDistance)) {
        d = kMinDistance;
    }
    aspect = ScreenAspect();
    projection.m[15] = 0.0f;
    // Marks the inverse stale, so that InverseProjection works it out from the new matrix on its
    // next call.
    inverseProjection.m[15] = 0.0f;
    // The near distance is the larger of d - 500 and a quarter of d: 1000 gives 500, 400 gives
    // 100. The far distance is at most d + 500 and 50 times the nearPlane held from before this
    // call, so d = 8 with nearPlane at 2 gives 2 and 100, not 508.
    const float nearDistance = std::fmax(d - 500.0f, d * 0.25f);
    const float hw = nearDistance * current.fieldOfView;
    // The height shrinks with the letterbox just as the viewport does, so shapes keep their
    // proportions. On an 800 by 600 screen a half-width of 25 gives 18.75 at letterbox 1 and about
    // 12.19 at 0.65.
    const float hh = hw * current.squash * current.letterbox / aspect;
    // A near plane never set (or set to nothing) bounds nothing.
    const float farDistance = nearPlane > 0.0f ? std::fmin(d + 500.0f, 50.0f * nearPlane) : d + 500.0f;
    const float depth = farDistance / (farDistance - nearDistance);
    projection.m[0] = nearDistance / hw;
    projection.m[5] = nearDistance / hh;
    // With element 11 putting eye z into w, these terms map the near distance to depth 0 and the
    // far distance to 1.
    projection.m[10] = depth;
    projection.m[11] = 1.0f;
    projection.m[14] = -depth * nearDistance;
    projection.m[15] = 0.0f;
    nearHalfWidth = hw;
    nearHalfHeight = hh;
    const float fw = hw * farDistance / nearDistance;
    const float fh = hh * farDistance / nearDistance;
    // Even corners lie on the near plane and the odd one after each is the same corner on the far
    // plane, in the order top left, top right, bottom left, bottom right.
    eyeFrustum.corner[0] = {-hw, hh, nearDistance};
    eyeFrustum.corner[1] = {-fw, fh, farDistance};
    eyeFrustum.corner[2] = {hw, hh, nearDistance};
    eyeFrustum.corner[3] = {fw, fh, farDistance};
    eyeFrustum.corner[4] = {-hw, -hh, nearDistance};
    eyeFrustum.corner[5] = {-fw, -fh, farDistance};
    eyeFrustum.corner[6] = {hw, -hh, nearDistance};
    eyeFrustum.corner[7] = {fw, -fh, farDistance};

    // Outputs are written after matrix and frustum are complete, since their connections may run
    // code that reads this camera.
    WriteOutput(focusDistanceInfo, focusDistance, d * 1.85175f);
    WriteOutput(nearPlaneInfo, nearPlane, nearDistance);
    WriteOutput(farPlaneInfo, farPlane, farDistance);
    const float f = focalLength;
    // Uses the focus distance just written. A focal length of 2 focused at 4 gives v = 4; with
    // fStop 32, a field of view of 0.25 and a screen 800 wide, c is 12.5. Equal lengths would
    // divide by zero, so they give an empty circle.
    const float apart = focusDistance - f;
    const float v = apart != 0.0f ? f * focusDistance / apart : 0.0f;
    const float spread = fStop * hw * v;
    Vector2 coc = {0.0f, 0.0f};
    if (apart != 0.0f && spread != 0.0f) {
        const float c = f * (0.25f * static_cast<float>(ScreenSize.width) * nearDistance) / spread;
        // A degenerate lens gives no circle rather than an infinite one.
        if (std::isfinite(v) && std::isfinite(c)) {
            coc = {v, c};
        }
    }
    // WriteOutput takes a single float, so the pair does the same steps here: compare, store, then
    // propagate under the flag.
    if (coc.x != circleOfConfusion.x || coc.y != circleOfConfusion.y) {
        circleOfConfusion = coc;
        writingOutputs = true;
        Property::ForInfo(this, cocInfo).Propagate(0);
        writingOutputs = false;
    }
    return projection;
}

void Camera::LayOutViewport() {
    const float letterbox = current.letterbox;
    const int32_t half = ScreenSize.height / 2;
    viewport.x = 0;
    // Half of the uncovered height goes above the picture: 600 lines at letterbox 0.65 leave about
    // 105 above 390. The limits at 0 hold when the letterbox goes above 1 or below 0.
    viewport.y = std::max(0, PixelOf((1.0f - letterbox) * static_cast<float>(half)));
    viewport.width = ScreenSize.width;
    viewport.height = std::max(0, PixelOf(static_cast<float>(ScreenSize.height) * letterbox));
}

Viewport* Camera::GetViewport() {
    LayOutViewport();
    return &viewport;
}

// Projection and viewport are handed over here without waiting for Update, which does so only
// while the state still eases.
void Camera::Activate() {
    HandOverProjection(UpdateProjection());
    LayOutViewport();
    HandOverViewport(viewport);
    Client::Activate();
}

// Only the desired state changes, so the bars move in over the following updates; Snap would bring
// them at once.
void Camera::SetWidescreen() {
    desired.letterbox = 0.65f;
    desired.dolly = 0.0f;
}

void Camera::SetFullScreen() {
    desired.letterbox = 1.0f;
    desired.dolly = 0.0f;
}

void Camera::SetBlackout() {
    desired.letterbox = 0.0f;
    desired.dolly = 0.0f;
}

// An inverted view has 1 in element 15, so a fresh inverse is not taken for a stale one.
const Matrix& Camera::InverseView() {
    if (inverseView.m[15] == 0.0f) {
        view.Inverse(inverseView);
    }
    return inverseView;
}

// For a projection from UpdateProjection, element 15 of the inverse is 1 over the near distance,
// and for the identity it is 1, so zero can stand for stale.
const Matrix& Camera::InverseProjection() {
    if (inverseProjection.m[15] == 0.0f) {
        projection.Inverse(inverseProjection);
    }
    return inverseProjection;
}

void Camera::HandOverProjection(const Matrix&) {}

void Camera::HandOverView(const Matrix&) {}

void Camera::HandOverViewport(Viewport&) {}

Matrix Camera::ScreenTransform(float fx, float fy, float scale, Angle pitch, Angle yaw) {
    const float n = nearPlane;
    // Before the first projection there is no near plane to place on.
    if (!(n > 0.0f)) {
        return IdentityMatrix;
    }
    // Screen fractions become a point on the near plane: (0.5, 0.5) is its centre and (0, 0) its
    // top left corner.
    const float x = (2.0f * fx - 1.0f) * nearHalfWidth;
    const float y = (1.0f - 2.0f * fy) * nearHalfHeight;
    const float length = std::sqrt(x * x + y * y + n * n);
    // In the centre length equals n, so k is the near half-width times scale: 25 and 0.5 give
    // 12.5. Further out length grows and k shrinks.
    const float k = nearHalfWidth * n * scale / length;
    const float lxz = std::sqrt(x * x + n * n);
    const float lyz = std::sqrt(y * y + n * n);
    const float c0 = TableCos(pitch);
    const float s0 = TableSin(pitch);
    const float c1 = TableCos(yaw);
    const float s1 = TableSin(yaw);
    // Adds the sideways angle of the ray through the point to yaw: a and b are the cosine and sine
    // of the sum, times k. They carry the scale already, so in the matrix only the middle column
    // multiplies by k.
    const float a = (n * c1 - x * s1) * k / lxz;
    const float b = (n * s1 + x * c1) * k / lxz;
    const float c = (n * c0 - y * s0) / lyz;
    const float d = (y * c0 / aspect + n * s0) / lyz;
    return {{a, 0.0f, -b, 0.0f,  //
             -d * b, c * k, -a * d, 0.0f,  //
             c * b, d * k, a * c, 0.0f,  //
             x, y, n, 1.0f}};
}

Camera* DefaultCamera() {
    // Never released: the default camera lives for the run, whatever becomes
    // current later.
    static Camera* made = nullptr;
    if (!made) {
        // Creating through the class record lets the class registered under that name supply the
        // camera. A missing record, a failed creation or an object that is not a Camera falls back
        // to a plain one.
        Class* record = Class::Find(String::Wrap("Camera"), false);
        Object* object = record ? record->CreateInstance() : nullptr;
        made = object && object->IsA(Camera::StaticClass()) ? static_cast<Camera*>(object) : new Camera();
        made->AddRef();
    }
    return made;
}

Ref<Camera>& CurrentCamera() {
    static Ref<Camera> camera;
    static bool first = true;
    if (first) {
        // Cleared before the default camera is made, so a request during its creation gets the
        // still empty reference and does not start over. A camera set to null later is not
        // replaced either.
        first = false;
        camera = DefaultCamera();
    }
    return camera;
}
