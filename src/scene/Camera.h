#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "core/Frustum.h"
#include "core/Matrix.h"
#include "core/RayQuery.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "scene/Compound.h"
#include "scene/Context.h"
#include "scene/NodeWatch.h"
#include "scene/Viewport.h"

class Cinematographer;
class Container;
class Message;
class Node;

// What a camera's view is built from. The camera keeps two: the current one,
// which the view and projection follow, and the desired one, which
// directors and properties ask for and the current one eases toward.
struct CameraState {
    Vector lookAt;
    Vector eye;
    // Stored and copied only.
    Vector2 offset;
    // Non-zero: the view's right vector is negated.
    int32_t upsideDown;
    // The fraction of the screen height the viewport covers.
    float letterbox;
    // The half-width of the view at unit distance in front of the eye.
    float fieldOfView;
    // The vertical stretch of the projection.
    float squash;
    // Read by the following directors when they place the eye.
    float dolly;
};

// The viewer of the scene: an eye and a look-at point, a field of view and
// the view and projection matrices that follow from them (with their
// inverses, stale while element 15 is 0), and the rooms it sees through
// portals, as the room views it rebuilds once per tick. Its components of
// the director class steer it; the last director that is not an overlay
// controls it, and those before it are told they are superseded.
//
// The camera hands its matrices and viewport to the drawing through three
// hand-offs that do nothing here; the render layer's camera class passes them
// to the screen painter.
class Camera : public Compound, public Client {
public:
    enum class PortalMode : int32_t { kOff = 0, kOn = 1, kMultiRoom = 2 };

    // Camera flag: "FocalLength" was written, so it is no longer derived.
    static constexpr uint32_t kFocalLengthWritten = 0x8;
    // The portal walk stops at this many room views.
    static constexpr int32_t kMaxRoomViews = 64;
    // The smallest desired field of view a write of "FOV" leaves.
    static constexpr float kMinFieldOfView = 0.001f;

    // The defaults, then Snap, then the identity projection.
    Camera();
    // Every field; the viewports are copies, the room views shared values.
    Camera(const Camera& other);
    Camera& operator=(const Camera&) = delete;
    ~Camera() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // "FOV" keeps the desired field of view at least kMinFieldOfView;
    // "FocalLength" written from outside freezes it.
    void SetProperty(const Property& handle, const void* value) override;
    // Only the world's unloading (kind 20): the room is forgotten, the
    // directors lose their targets, the next update is a full one, and the
    // components hear of it. Answers 0.
    int32_t Receive(Message* message) override;
    // The controlling director is worked out again after a change.
    bool AddComponent(Component* component, bool put) override;
    void RemoveComponent(Component* component) override;

    // The per-frame update: at most once per tick the directors run, the
    // state eases, the view and room views are rebuilt and the rooms listed
    // for the next frame update (answers true); otherwise the matrices are
    // only handed over again (answers false).
    bool Update() override;
    // Recomputes the projection, the eye frustum and the outputs.
    virtual const Matrix& UpdateProjection();
    // Makes the drawing use this camera and enters the client list (once).
    virtual void Activate();
    // Every director snaps, then the current state becomes the desired one,
    // its field of view a hair below so that the next update projects anew.
    virtual void Snap();
    // Offers the node to the directors, last first: unless keep, the first
    // that takes a node ends the offer. A camera without a room takes the
    // node's room.
    virtual void SetTarget(Node* node, bool keep);
    // Offers the input to the directors, last first, until one takes it.
    virtual bool HandleInput(int32_t mode);
    // Casts the query into the room of every room view, last first.
    virtual bool RayCast(RayQuery& query);
    // A component's cast into its own parts stays reachable.
    using Compound::RayCast;
    // The placement that shows an object at a screen point (fractions of the
    // screen, 0 left or top) on the near plane, turned toward the ray through
    // it and by the two angles, scaled by scale.
    virtual Matrix ScreenTransform(float fx, float fy, float scale, Angle pitch, Angle yaw);
    // Rebuilds the room views from the camera's room through its portals.
    void Prepare() override;

    // The first target a director follows, last first; none when none does.
    Node* GetTarget();
    // The viewport with its rectangle worked out from the letterbox.
    Viewport* GetViewport();
    // Works out the controlling index again and answers it.
    int32_t FindControllingDirector();
    void SetWidescreen();
    void SetFullScreen();
    void SetBlackout();

    // The room the camera is in (null when none, or gone).
    Container* GetRoom() const;
    void SetRoom(Container* room);

    const Matrix& InverseView();
    const Matrix& InverseProjection();
    // After a change of either matrix.
    void MarkInversesStale() {
        inverseView.m[15] = 0.0f;
        inverseProjection.m[15] = 0.0f;
    }

    // The index of the controlling director minus one: the components up to
    // it are superseded. -1 when none controls (or the first does), -2
    // without components.
    int32_t ControllingIndex() const { return controllingIndex; }
    PortalMode Portals() const { return static_cast<PortalMode>(portals); }
    void SetPortals(PortalMode mode) { portals = static_cast<int32_t>(mode); }
    float NearPlane() const { return nearPlane; }
    float FarPlane() const { return farPlane; }
    float FocalLength() const { return focalLength; }
    float FocusDistance() const { return focusDistance; }
    const Vector2& AntiAlias() const { return antiAlias; }
    const Vector2& CircleOfConfusion() const { return circleOfConfusion; }
    const Frustum& EyeFrustum() const { return eyeFrustum; }
    const Frustum& WorldFrustum() const { return worldFrustum; }
    Viewport& OverlayViewport() { return overlayViewport; }

    Matrix view = IdentityMatrix;
    Matrix projection = IdentityMatrix;
    Matrix inverseView = {};
    Matrix inverseProjection = {};
    // The factor applied to projected y by the scene's screen projections.
    float verticalFactor = 1.0f;
    uint32_t cameraFlags = 0;
    CameraState current = {};
    CameraState desired = {};
    float fStop = 32.0f;

protected:
    // The drawing's hand-offs: the projection, the view, the viewport.
    virtual void HandOverProjection(const Matrix& matrix);
    virtual void HandOverView(const Matrix& matrix);
    virtual void HandOverViewport(Viewport& viewport);

private:
    friend class CameraProperties;

    // The viewport rectangle from the letterbox and the screen size.
    void LayOutViewport();
    // The current state eases toward the desired one; true when the
    // projection must be made again.
    bool Ease(float u);
    void DeriveFocalLength();
    void BuildView();
    // Writes an output and fires its connections, only when it changes.
    void WriteOutput(PropertyInfo* info, float& field, float value);
    // The records after the first, through the portals of each room seen.
    void WalkPortals();
    bool IsDirector(const Component* component) const;
    // The component at the index when it is a director, else null.
    Cinematographer* DirectorAt(int32_t i) const;

    int32_t controllingIndex = -2;
    int32_t updateStamp = 0;
    NodeWatch room;
    int32_t portals = 0;
    float focalLength = 0.0f;
    float focusDistance = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    Vector2 antiAlias = {0.0f, 0.0f};
    Vector2 circleOfConfusion = {0.0f, 0.0f};
    float nearHalfWidth = 0.0f;
    float nearHalfHeight = 0.0f;
    Frustum eyeFrustum = {};
    float aspect = 0.0f;
    Frustum worldFrustum = {};
    Viewport viewport;
    Viewport overlayViewport;
    // Set while the camera writes its own outputs, so that its own write of
    // "FocalLength" does not freeze it.
    bool writingOutputs = false;
    // The portal walk's stop was logged in this full update.
    bool walkStopLogged = false;
};

// The camera made by the class that creates by "Camera", on the first
// request, and kept for the run.
Camera* DefaultCamera();
// The camera that draws the scene: the default camera until another is made
// current.
Ref<Camera>& CurrentCamera();
