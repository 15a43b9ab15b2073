#pragma once

#include <cstdint>

#include "ui/ManualCamera.h"

class Tumblequince;

// The play camera: a finger-steered director that frames the tee, the
// character in flight and the whole hole by the control scheme and the
// hole's framing variant, eased and kept inside the hole. It lives inside
// the game object, which holds one extra reference to it for good.
class StuntCam : public ManualCamera {
public:
    // Framing states; any but kAutomatic switches the automatic framing off.
    static constexpr int32_t kAutomatic = 0;
    static constexpr int32_t kManual = 1;
    static constexpr int32_t kOverview = 2;
    static constexpr int32_t kFlyThrough = 4;

    // Automatic framing in flight, momentum on.
    explicit StuntCam(Tumblequince* owner);
    StuntCam(const StuntCam&) = delete;
    StuntCam& operator=(const StuntCam&) = delete;

    // "StuntCam": data cannot make one.
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Not counted: the camera lives inside the game.
    Tumblequince* game = nullptr;
    // Before flight for variants 0 and 1, then in flight for variants 0 and 1.
    int32_t framingKinds[4] = {0, 0, 0, 0};
    int32_t framingState = kAutomatic;
    float MinZoom = 0.1f;
    float MaxZoom = 200.0f;
    // The largest distance of the in-flight framing.
    float FrameZoom = 100.0f;
    // The distance at which the view covers the hole's Volume zone.
    float volumeLimit = 0.0f;
    // The least distance of framing kind 1 and the one at which its box stops
    // growing.
    float FocusZoom[2] = {4.0f, 6.5f};
    // The zoom the game chose for the current hole.
    float holeZoom = 0.0f;
    float deadZone = 0.0f;
    // Fractions of the view's half-width and half-height.
    float screenOffset[2] = {0.0f, 0.0f};
    float zoneBlend = 0.0f;
    float focusPull = 0.0f;
    float blendProgress = 0.0f;
    float launchHalfSize = 0.0f;
    float blendBoost = 0.0f;
    int32_t inFlight = 1;
    // The current hole record's framing variant, 0 or 1.
    int32_t variant = 0;
};
