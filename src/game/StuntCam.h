#pragma once

#include <cstdint>
#include <limits>

#include "core/Vector.h"
#include "ui/ManualCamera.h"

class Camera;
class Tumblequince;
class WobbleTot;
struct ZoneBounds;

// The play camera: a finger-steered director that frames the tee, the
// character in flight and the whole hole by the control scheme and the
// hole's framing variant, eased and kept inside the hole. It lives inside
// the game object, which holds one extra reference to it for good.
//
// Its distance is the view's half-width at the target's depth over k, where
// k is the camera's current field of view f plus 1: the eye stands at
// distance / f in front of the target point, always looking down z.
class StuntCam : public ManualCamera {
public:
    // Framing states; any but kAutomatic switches the automatic framing off.
    static constexpr int32_t kAutomatic = 0;
    static constexpr int32_t kManual = 1;
    static constexpr int32_t kOverview = 2;
    static constexpr int32_t kFlyThrough = 4;

    // Framing kinds.
    static constexpr int32_t kFollow = 0;
    static constexpr int32_t kLaunchArea = 1;
    static constexpr int32_t kPlayZone = 2;
    static constexpr int32_t kThumbnail = 3;
    static constexpr int32_t kEverythingMoving = 4;

    // Automatic framing in flight, momentum on; no Volume limit yet, the
    // hole zoom the director's own distance.
    explicit StuntCam(Tumblequince* owner);
    StuntCam(const StuntCam&) = delete;
    StuntCam& operator=(const StuntCam&) = delete;

    // "StuntCam": data cannot make one.
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The frame's framing, eased, kept inside the Volume and looked at from
    // straight in front. Nothing (false) when skipped, without a tee, in the
    // pause menu or on a screen of no size.
    bool Direct(Camera* camera, bool skip) override;
    // Clamped to MinZoom first, then to the smaller of MaxZoom and the
    // Volume limit. During a camera gesture the result is the hole's zoom
    // from then on, kept in the hole record.
    float SetDistance(float distance, bool immediate) override;

    // The kinds before and in flight for variant 0 (a, b) and variant 1
    // (c, d). A change, or force, restarts the automatic framing on the hole
    // record's variant. The controls may toggle the variant only when the
    // two differ.
    void SetFramingKinds(int32_t a, int32_t b, int32_t c, int32_t d, bool force);
    // Kept in the hole record as well.
    void SetFramingVariant(int32_t v);
    // Automatic framing on the hole record's variant.
    void ResetFraming();
    // Manual framing, the view kept where it is now.
    void Hold();
    // The overview of the whole Volume: at once unless animate.
    void ZoomOut(bool animate);
    // The overview of the zone, at once; the blend starts again.
    void FrameZone(const ZoneBounds& zone);

    // Not counted: the camera lives inside the game.
    Tumblequince* game = nullptr;
    // Before flight for variants 0 and 1, then in flight for variants 0 and 1.
    int32_t framingKinds[4] = {0, 0, 0, 0};
    int32_t framingState = kAutomatic;
    float MinZoom = 0.1f;
    float MaxZoom = 200.0f;
    // The largest distance of the in-flight framing.
    float FrameZoom = 100.0f;
    // The distance at which the view covers the hole's whole Volume zone:
    // the camera never draws back farther.
    float volumeLimit = std::numeric_limits<float>::infinity();
    // The least distance of framing kind 1 and the one at which its box stops
    // growing.
    float FocusZoom[2] = {4.0f, 6.5f};
    // The zoom the game chose for the current hole.
    float holeZoom = kDefaultDistance;
    float deadZone = 0.0f;
    // Fractions of the view's half-width and half-height.
    float screenOffset[2] = {0.0f, 0.0f};
    float zoneBlend = 1.0f;
    float focusPull = 0.0f;
    float blendProgress = 0.0f;
    float launchHalfSize = 0.0f;
    float blendBoost = 0.0f;
    int32_t inFlight = 1;
    // The current hole record's framing variant, 0 or 1.
    int32_t variant = 0;

    // The previous frame's framed point and distance, shared by every play
    // camera; the first frame fills them with its own.
    static bool framedBefore;
    static Vector lastFramedPoint;
    static float lastFramedDistance;

private:
    struct Framing;
    struct Box;
    struct Screen;

    // The hole record's variant; unchanged without a record.
    void FollowHoleMode();
    // The kind of the frame's phase; a change of phase restarts the blend.
    int32_t ChooseKind();
    void FrameFollowing(Camera* on, Framing& framing);
    void FrameLaunchArea(const Screen& screen, Framing& framing);
    void FrameZoneFlight(const ZoneBounds& zone, const Screen& screen, Framing& framing);
    void FrameMoving(const Screen& screen, Framing& framing);
    // The launch square around the reference point.
    Box LaunchSquare();
    // Eases the zone blend: down while a goal holds something, else up.
    float EaseZoneBlend(bool held);
    bool AnyGoalHolds() const;
    // The reference point and the follow point.
    Vector ReferencePoint() const;
    Vector FollowPoint() const;
    Vector LaunchPoint() const;
    Vector CharacterPoint(const WobbleTot& character) const;
    // Keeps (1 - h) of the last framed rectangle.
    void BlendFromLast(const Screen& screen, float h);
};
