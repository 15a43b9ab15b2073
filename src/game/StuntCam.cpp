/*
 * Directs the camera over a hole: each frame it finds a point and a distance to frame, eases
 * towards them, limits the result to the Volume zone and places the eye. Direct runs this path. It
 * fills a Framing with defaults, lets the method for the kind that ChooseKind picks change it,
 * applies it to the current target and distance, and blends from the last view. Only the automatic
 * state uses a kind; otherwise the view eases to the desired values that Hold, ZoomOut or
 * FrameZone set. The framing methods rely on Direct having checked for a game and a tee.
 */
#include "game/StuntCam.h"

#include <algorithm>
#include <cmath>

#include "core/Angle.h"
#include "core/CosineTable.h"
#include "core/Matrix.h"
#include "core/ScreenSize.h"
#include "game/GameCategory.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/ZoneBounds.h"
#include "game/objects/Barrel.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/PropertyInfo.h"
#include "physics/PhysicsWorld.h"
#include "scene/Camera.h"
#include "scene/Container.h"

namespace {

// The interface's pause menu, during which the camera stands still.
constexpr int32_t kPauseMenu = 6;
// The framing's easing per second, and the point's share of it.
constexpr float kEasing = 6.75f * 0.25f;
constexpr float kPointShare = 0.275f;
// Offsets of the point beyond this part of the view's reach speed up the target's easing in
// Direct.
constexpr float kDeadZone = 0.25f;
constexpr float kMaxPointRate = 0.45f;
// Per second.
constexpr float kBlendSpeed = 0.5f;
// The full range takes 0.8 s, against 2 s for the blend between views.
constexpr float kZoneBlendSpeed = 1.25f;
constexpr float kLaunchShrink = 2.0f;
// Behind the character: half a turn as the angles count it.
constexpr int32_t kHalfTurn = 0x7FFF;
// Demolition frames every body moving faster than this.
constexpr float kMoving = 0.5f;
// The kinds that frame a box around the play come closer no slower than this.
constexpr float kCatchUp = 0.4f;
constexpr float kLeastBoxPointRate = 0.333f;

}  // namespace

// The view's measures this frame.
struct StuntCam::Screen {
    // The camera's current field of view plus 1.
    float k;
    float w;
    float h;

    // The distance whose view covers the half-width and half-height.
    float Need(float halfWidth, float halfHeight) const {
        // A distance times k is the half-width it shows. With k 1.5 on a 1600 by 900 screen, a
        // half-width of 6 needs 4 and a half-height of 4.5 needs 5.33, so the height decides.
        return std::max(halfWidth / k, halfHeight * w / (k * h));
    }
};

// What a framing kind asks of the view this frame.
struct StuntCam::Framing {
    Vector point;
    float distance;
    // The share of the remaining distance covered this frame.
    float rate;
    // The same share for the target, before Direct raises it towards maxPointRate for a point far
    // off.
    float pointRate;
    // What the camera's own dead zone eases towards; it is not applied directly.
    float deadZone;
    float maxPointRate;
};

// Edges in world x and y. Take and Reach only widen the box, so what is already inside stays
// inside.
struct StuntCam::Box {
    float left;
    float right;
    float bottom;
    float top;

    float Width() const { return right - left; }
    float Height() const { return top - bottom; }
    float CentreX() const { return (left + right) * 0.5f; }
    float CentreY() const { return (bottom + top) * 0.5f; }
    void Take(const Vector& p) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    // Each edge outward only, by q, towards the zone's.
    void Reach(const ZoneBounds& zone, float q) {
        // With left at 2 and the zone's left at -4, a q of 0.5 moves the edge to -1; a zone's left
        // of 5 leaves it at 2.
        left += (std::min(left, zone.left) - left) * q;
        right += (std::max(right, zone.right) - right) * q;
        bottom += (std::min(bottom, zone.bottom) - bottom) * q;
        top += (std::max(top, zone.top) - top) * q;
    }
};

// The last view is shared by every StuntCam, so a new one can blend on from what the previous one
// showed.
bool StuntCam::framedBefore = false;
Vector StuntCam::lastFramedPoint = {0.0f, 0.0f, 0.0f};
float StuntCam::lastFramedDistance = 0.0f;

StuntCam::StuntCam(Tumblequince* owner) : game(owner) {
    // A one-finger drag leaves the camera gliding.
    momentum = 1;
}

Class* StuntCam::StaticClass() {
    ClassOrder::Ensure();
    // Listed under the third-person director, which is what scripts and
    // the editor take it for.
    static Class record("StuntCam", sizeof(StuntCam), ThirdPersonCamera::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        record.SetPluralName("Tumblequince");
        record.SetCategory(kGameCategory);
        new PropertyInfo("MinZoom", T::kReal, 0, MemberOffset(&StuntCam::MinZoom), &record);
        new PropertyInfo("MaxZoom", T::kReal, 0, MemberOffset(&StuntCam::MaxZoom), &record);
        new PropertyInfo("FrameZoom", T::kReal, 0, MemberOffset(&StuntCam::FrameZoom), &record);
        new PropertyInfo("FocusZoom", T::kVector2, 0, MemberOffset(&StuntCam::FocusZoom), &record);
    }
    return &record;
}

// Settings.

float StuntCam::SetDistance(float distance, bool immediate) {
    // Written so that a distance that is not a number takes the least.
    if (!(distance >= MinZoom)) {
        distance = MinZoom;
    }
    // The upper limits are applied last and so win over MinZoom: with MinZoom 5 and a volumeLimit
    // of 4, the result is 4.
    distance = std::min(distance, std::min(MaxZoom, volumeLimit));
    TargetBasedCamera::SetDistance(distance, immediate);
    // Only a distance set during the player's camera gesture is remembered for the hole; one set
    // by other means leaves holeZoom and the record alone.
    if (game && game->controls.state == StuntControls::kCameraGesture) {
        holeZoom = distance;
        if (game->holeRecord) {
            game->holeRecord->zoom = distance;
        }
    }
    return distance;
}

void StuntCam::FollowHoleMode() {
    if (game && game->holeRecord) {
        variant = game->holeRecord->mode;
    }
}

void StuntCam::SetFramingKinds(int32_t a, int32_t b, int32_t c, int32_t d, bool force) {
    // Stored in pairs as ChooseKind reads them: a and c are the two variants while the tee is not
    // empty, b and d the two once it is.
    const int32_t kinds[4] = {a, c, b, d};
    // The same kinds given again leave a held or overview camera as it is, unless forced.
    if (force || !std::equal(kinds, kinds + 4, framingKinds)) {
        std::copy(kinds, kinds + 4, framingKinds);
        framingState = kAutomatic;
        zoneBlend = 1.0f;
        FollowHoleMode();
    }
    if (game) {
        // The toggle makes a difference only when the variants differ in at least one of the
        // pairs.
        game->controls.framingToggleAllowed = (a != c || b != d) ? 1 : 0;
    }
}

void StuntCam::SetFramingVariant(int32_t v) {
    variant = v;
    if (game && game->holeRecord) {
        // The record has to change too, because FollowHoleMode reads the variant back from it at
        // the next reset.
        game->holeRecord->mode = v;
    }
}

void StuntCam::ResetFraming() {
    framingState = kAutomatic;
    FollowHoleMode();
}

void StuntCam::Hold() {
    framingState = kManual;
    // With the desired values equal to the current ones there is nothing left to ease towards, so
    // the view stays where it is.
    desiredYaw = currentYaw;
    desiredPitch = currentPitch;
    desiredDistance = currentDistance;
    desiredTarget = currentTarget;
}

void StuntCam::ZoomOut(bool animate) {
    framingState = kOverview;
    desiredDistance = std::min(0.8f * MaxZoom, volumeLimit);
    if (!animate) {
        // Only the distance jumps here; the target still eases.
        currentDistance = desiredDistance;
    }
}

void StuntCam::FrameZone(const ZoneBounds& zone) {
    desiredTarget.x = (zone.left + zone.right) * 0.5f;
    desiredTarget.y = (zone.top + zone.bottom) * 0.5f;
    const Camera* on = GetCamera();
    if (on && ScreenSize.width > 0 && ScreenSize.height > 0) {
        const float f = on->current.fieldOfView;
        const Screen screen = {f + 1.0f, static_cast<float>(ScreenSize.width),
                               static_cast<float>(ScreenSize.height)};
        // Leaves 1.5 units free on each side and an eighth more distance: a zone 20 by 10 asks for
        // half sizes of 11.5 and 6.5. Without a camera or a screen size the desired distance stays
        // as it was.
        desiredDistance = 1.125f * screen.Need(1.5f + (zone.right - zone.left) * 0.5f,
                                               1.5f + (zone.top - zone.bottom) * 0.5f);
    }
    TargetBasedCamera::Snap();
    // The blend advances only under automatic framing, so the return to that starts with a full
    // one.
    blendProgress = 0.0f;
    framingState = kOverview;
}

// The points framed.

Vector StuntCam::LaunchPoint() const {
    const Tee* tee = game ? game->GetTee() : nullptr;
    if (!tee) {
        return ZeroVector;
    }
    Vector point = ZeroVector;
    tee->WorldMatrix().Transform(tee->pivotRest, point);
    return point;
}

Vector StuntCam::CharacterPoint(const WobbleTot& character) const {
    // Once the hole is finished, the goal that holds the character.
    const Node* holder = character.GetParent();
    if (game->shotState == Tumblequince::kHoleFinished && holder) {
        return holder->WorldPosition();
    }
    return character.WorldPosition();
}

// Goes by whether the tee is empty, where FollowPoint goes by the state of the shot. The launch
// square is centred on this point.
Vector StuntCam::ReferencePoint() const {
    const WobbleTot* character = game->Character();
    if (game->GetTee()->State() != Tee::kEmpty || !character) {
        return LaunchPoint();
    }
    return CharacterPoint(*character);
}

Vector StuntCam::FollowPoint() const {
    const WobbleTot* character = game->Character();
    if (game->shotState == Tumblequince::kBeforeLaunch || !character) {
        return LaunchPoint();
    }
    return CharacterPoint(*character);
}

bool StuntCam::AnyGoalHolds() const {
    for (const Goal* goal : game->goals) {
        if (goal && goal->Captured()) {
            return true;
        }
    }
    return false;
}

// Advances its own size by the frame's step, so a framing may call it only once a frame.
StuntCam::Box StuntCam::LaunchSquare() {
    const float dt = EngineClock()->stepSeconds;
    // Held also while the arm drives a launched character out.
    if (game->GetTee()->Character()) {
        launchHalfSize = game->fullExtension;
    } else {
        // The square opens at once but closes at 2 units a second: a half size of 3 shrinks to a
        // bare point in 1.5 s.
        launchHalfSize = std::max(0.0f, launchHalfSize - dt * kLaunchShrink);
    }
    const Vector r = ReferencePoint();
    return {r.x - launchHalfSize, r.x + launchHalfSize, r.y - launchHalfSize, r.y + launchHalfSize};
}

// Falls towards 0 while a goal holds the character, which lets go of the zone, and climbs back to
// 1 otherwise. It moves a step at each call, so it too belongs once in a frame.
float StuntCam::EaseZoneBlend(bool held) {
    const float step = EngineClock()->stepSeconds * kZoneBlendSpeed;
    zoneBlend = held ? std::max(0.0f, zoneBlend - step) : std::min(1.0f, zoneBlend + step);
    return zoneBlend;
}

// The framing kinds.

void StuntCam::FrameFollowing(Camera* on, Framing& framing) {
    framing.point = FollowPoint();
    const WobbleTot* character = game->Character();
    if (character) {
        const Matrix& m = character->WorldMatrix();
        const float s = on->desired.letterbox;
        const float n = character->world.scale;
        // A character shrunk to nothing (or turned inside out) looks nowhere
        // ahead.
        if (n > 0.0f) {
            // The look-ahead grows with the camera's distance and with the sine of its pitch, so a
            // level view has next to none.
            const float l = currentDistance * TableSin(currentPitch) * s * s / n;
            framing.point.x += l * m(2, 0) * LookAhead.z;
            framing.point.z += l * m(0, 0) * LookAhead.x;
        }
        if (followFlags & kChaseCam) {
            desiredYaw = static_cast<Angle>(RadiansToAngle(std::atan2(-m(2, 0), m(2, 2))) + kHalfTurn);
        }
        on->SetRoom(NearestContainer(character->GetParent()));
    } else {
        on->SetRoom(nullptr);
    }
    framing.distance = holeZoom;
    framing.deadZone = 0.0f;
}

// Builds the box from the launch square, then the aim zone, the play zone and the goals. The play
// zone and the goals may widen it only up to mx by my, so a goal far away is left outside rather
// than driving the camera out without limit.
void StuntCam::FrameLaunchArea(const Screen& screen, Framing& framing) {
    const ZoneBounds& aim = game->aimZone.valid ? game->aimZone : game->playZone;
    const ZoneBounds& play = game->playZone;
    // Turns the distance formula at the end of this method round, to find the box that fits at
    // FocusZoom[1]. With k 1.5 and FocusZoom[1] 12, a is 15 and mx 29; on a 1600 by 900 screen my
    // is 15.875.
    const float a = screen.k * FocusZoom[1] / 1.2f;
    const float mx = 2.0f * (a - 0.5f);
    const float my = 2.0f * (a * screen.h / screen.w - 0.5f);

    Box box = LaunchSquare();
    const float q = EaseZoneBlend(AnyGoalHolds());
    if (aim.valid) {
        box.Reach(aim, q);
    }
    if (play.valid) {
        if (box.left >= play.left && box.left <= play.right && box.Width() < mx) {
            // Goes to the zone's edge or as far as mx allows, whichever is nearer. A box from 4 to
            // 10 with the zone's left at -30 and mx 29 stops at -19 when q is 1.
            box.left += (std::max(std::min(box.left, play.left), box.right - mx) - box.left) * q;
        }
        if (box.right >= play.left && box.right <= play.right && box.Width() < mx) {
            box.right += (std::min(std::max(box.right, play.right), box.left + mx) - box.right) * q;
        }
        if (box.bottom >= play.bottom && box.bottom <= play.top && box.Height() < my) {
            box.bottom += (std::max(std::min(box.bottom, play.bottom), box.top - my) - box.bottom) * q;
        }
        if (box.top >= play.bottom && box.top <= play.top && box.Height() < my) {
            box.top += (std::min(std::max(box.top, play.top), box.bottom + my) - box.top) * q;
        }
    }
    // Each goal taken in uses up some of the allowed size, so the order matters: the last goal in
    // the list has the first claim.
    for (int32_t i = game->goals.Count() - 1; i >= 0; --i) {
        if (!game->goals[i]) {
            continue;
        }
        const Vector g = game->goals[i]->WorldPosition();
        if (g.x < box.left && box.Width() < mx) {
            box.left = std::max(g.x, box.right - mx);
        }
        if (g.x > box.right && box.Width() < mx) {
            box.right = std::min(g.x, box.left + mx);
        }
        if (g.y < box.bottom && box.Height() < my) {
            box.bottom = std::max(g.y, box.top - my);
        }
        if (g.y > box.top && box.Height() < my) {
            box.top = std::min(g.y, box.bottom + my);
        }
    }
    framing.point.x = box.CentreX();
    framing.point.y = box.CentreY();
    framing.distance =
        std::max(FocusZoom[0], 1.2f * screen.Need(0.5f + box.Width() * 0.5f, 0.5f + box.Height() * 0.5f));
    if (currentDistance < framing.distance) {
        // Applies while the camera is nearer than asked, so drawing back covers an extra 0.4 of
        // the gap each frame and coming closer keeps the base rate.
        framing.rate += kCatchUp;
    }
    framing.deadZone = 0.0f;
    framing.maxPointRate = 1.0f;
    // At a step of 1/60 s three times the base rate is only about 0.023, so the floor of 0.333
    // decides until a step reaches about 0.24 s.
    framing.pointRate = std::max(3.0f * framing.pointRate, kLeastBoxPointRate);
    // Left full for FrameZoneFlight, which never lowers a full pull: a zone framed after the
    // launch area is then centred on the follow point.
    focusPull = 1.0f;
}

void StuntCam::FrameZoneFlight(const ZoneBounds& zone, const Screen& screen, Framing& framing) {
    const float dt = EngineClock()->stepSeconds;
    Box box = LaunchSquare();
    const bool held = AnyGoalHolds();
    // The goals count only once one of them holds the character, or when there is no zone to show
    // instead.
    if (held || !zone.valid) {
        for (const Goal* goal : game->goals) {
            if (goal) {
                box.Take(goal->WorldPosition());
            }
        }
    }
    if (zone.valid) {
        box.Reach(zone, EaseZoneBlend(held));
    }
    const float needed = 1.125f * screen.Need(1.5f + box.Width() * 0.5f, 1.5f + box.Height() * 0.5f);
    const float zmax = std::min(FrameZoom, volumeLimit);
    float distance = needed;
    // The box needs more distance than FrameZoom or the Volume allows, so it cannot be shown
    // whole. The distance stops at the limit, and the view slides from the box's centre to the
    // follow point instead.
    if (zmax < needed) {
        distance = zmax;
        focusPull = std::min(1.0f, focusPull + dt * kZoneBlendSpeed);
    } else if (focusPull > 0.0f && focusPull < 1.0f) {
        // A full pull stays full.
        focusPull = std::max(0.0f, focusPull - dt * kZoneBlendSpeed);
    }
    // MinZoom is applied after the limit, so it wins here; Direct cuts the eased distance to
    // volumeLimit afterwards.
    framing.distance = std::max(MinZoom, distance);
    framing.point.x = box.CentreX();
    framing.point.y = box.CentreY();
    if (focusPull != 0.0f) {
        const Vector r = FollowPoint();
        // A pull of 0.25 puts the point a quarter of the way from the box's centre to the follow
        // point.
        framing.point = framing.point - (framing.point - r) * focusPull;
    }
    if (currentDistance < framing.distance) {
        framing.rate += kCatchUp;
    }
    framing.deadZone = 0.0f;
    framing.maxPointRate = 1.0f;
    framing.pointRate = std::max(3.0f * framing.pointRate, kLeastBoxPointRate);
}

void StuntCam::FrameMoving(const Screen& screen, Framing& framing) {
    Box box = LaunchSquare();
    const WobbleSolver* solver = ObjectCast<WobbleSolver>(PhysicsWorld::Current());
    if (solver) {
        for (const Physics* body : solver->HoleBodies()) {
            if (!body || !body->owner) {
                continue;
            }
            // Motion in depth is not looked at: a body counts by its speed in x or y or by its
            // spin about z.
            if (std::fabs(body->velocity.x) > kMoving || std::fabs(body->velocity.y) > kMoving ||
                std::fabs(body->spin.z) > kMoving) {
                box.Take(body->owner->WorldPosition());
            }
        }
    }
    framing.point.x = box.CentreX();
    framing.point.y = box.CentreY();
    // The margin of 8.5 keeps the view from closing in: even a box shrunk to a point is framed as
    // 17 by 17, with a fifth more distance.
    framing.distance = 1.2f * screen.Need(8.5f + box.Width() * 0.5f, 8.5f + box.Height() * 0.5f);
    // Per frame, whatever the frame rate.
    framing.rate = 0.02f;
    framing.maxPointRate = 0.1f;
}

// Directing.

int32_t StuntCam::ChooseKind() {
    // A variant from a file other than 0 counts as the second.
    const int32_t v = variant != 0 ? 1 : 0;
    if (game->GetTee()->State() == Tee::kEmpty) {
        // The flag lets each change between a loaded and an empty tee restart the blend once, not
        // on every frame after it.
        if (!inFlight) {
            inFlight = 1;
            blendProgress = 0.0f;
        }
        return framingKinds[2 + v];
    }
    if (inFlight) {
        inFlight = 0;
        blendProgress = 0.0f;
    }
    return framingKinds[v];
}

// Blends the edges of the two views rather than their centres and distances. With h at 0.25, a
// last half-width of 8 and a new one of 16 about the same centre give 16 + 0.75 x (8 - 16) = 10.
// Both views have the screen's shape, so the result has it too and Need turns it back into a
// distance.
void StuntCam::BlendFromLast(const Screen& screen, float h) {
    const float ratio = screen.h / screen.w;
    const float newHalfWidth = screen.k * currentDistance;
    const float lastHalfWidth = screen.k * lastFramedDistance;
    const float keep = 1.0f - h;
    const auto blend = [keep](float now, float last) { return now + keep * (last - now); };
    const float left = blend(currentTarget.x - newHalfWidth, lastFramedPoint.x - lastHalfWidth);
    const float right = blend(currentTarget.x + newHalfWidth, lastFramedPoint.x + lastHalfWidth);
    const float bottom = blend(currentTarget.y - newHalfWidth * ratio, lastFramedPoint.y - lastHalfWidth * ratio);
    const float top = blend(currentTarget.y + newHalfWidth * ratio, lastFramedPoint.y + lastHalfWidth * ratio);
    currentTarget.x = (left + right) * 0.5f;
    currentTarget.y = (bottom + top) * 0.5f;
    currentDistance = screen.Need((right - left) * 0.5f, (top - bottom) * 0.5f);
}

bool StuntCam::Direct(Camera* on, bool skip) {
    // Leaves before anything is advanced, so after a pause the easing and the blends go on from
    // where they stood.
    if (skip || !on || !game || !game->GetTee() || game->Interface().Mode() == kPauseMenu) {
        return false;
    }
    // A screen of no size has no shape to frame.
    if (ScreenSize.width <= 0 || ScreenSize.height <= 0) {
        return false;
    }
    Integrate();
    const float dt = EngineClock()->stepSeconds;
    const float f = on->current.fieldOfView;
    const Screen screen = {f + 1.0f, static_cast<float>(ScreenSize.width), static_cast<float>(ScreenSize.height)};

    Framing framing;
    // These defaults serve the held and overview states as they stand; a framing kind overwrites
    // only what it needs to.
    framing.point = desiredTarget;
    framing.distance = desiredDistance;
    // A step of 0.02 s gives a rate of 0.03375, about 3 percent of the gap in a frame.
    framing.rate = dt * kEasing;
    framing.pointRate = framing.rate * kPointShare;
    framing.deadZone = kDeadZone;
    framing.maxPointRate = kMaxPointRate;

    // Stays 1 outside automatic framing, which turns off the blend from the last view.
    float h = 1.0f;
    if (framingState == kAutomatic) {
        const int32_t kind = ChooseKind();
        blendProgress = std::min(1.0f, blendProgress + dt * kBlendSpeed);
        h = blendProgress;
        switch (kind) {
            case kFollow:
                FrameFollowing(on, framing);
                break;
            case kLaunchArea:
                FrameLaunchArea(screen, framing);
                break;
            case kPlayZone:
                FrameZoneFlight(game->playZone, screen, framing);
                break;
            case kThumbnail:
                if (game->thumbnailZone.valid) {
                    FrameZoneFlight(game->thumbnailZone, screen, framing);
                } else {
                    // A hole without a Volume zone has no limit to show:
                    // an endless distance would leave the camera nowhere.
                    if (std::isfinite(volumeLimit)) {
                        framing.distance = volumeLimit;
                    }
                    framing.rate = 1.0f;
                    framing.maxPointRate = 0.1f;
                }
                break;
            case kEverythingMoving:
                FrameMoving(screen, framing);
                break;
            default:
                break;
        }
    }

    if (blendBoost > 0.0f) {
        const float before = blendBoost;
        blendBoost -= dt * kBlendSpeed;
        // A boost sets a least rate: one of 1 closes the whole distance gap in its first frame and
        // runs out within 2 s.
        framing.rate = std::max(framing.rate, before);
    }
    // Eased rather than set, so a change of kind does not switch the dead zone abruptly.
    deadZone += (framing.deadZone - deadZone) * framing.rate;
    currentDistance += (framing.distance - currentDistance) * framing.rate;
    // Some framings (the launch area's, the zone overview's) ask for more
    // than the Volume holds: the view draws back no farther than the whole
    // Volume.
    currentDistance = std::min(currentDistance, volumeLimit);

    const Vector d = framing.point - currentTarget;
    const float reach = (1.0f - f) * currentDistance;
    // Without a reach at the point (or with one beyond measure) the point
    // eases at the framing's own rate.
    if (reach > 0.0f) {
        // The offset as a part of the reach: 3 units at a reach of 6 give 0.5. With a dead zone of
        // 0.25, a rate of 0.01 and a ceiling of 0.45, the rate becomes 0.01 + 0.44 x 0.25 = 0.12.
        const float e = std::sqrt(d.LengthSquared()) / reach;
        if (std::isfinite(e) && deadZone < e) {
            framing.pointRate += (framing.maxPointRate - framing.pointRate) * (e - deadZone);
        }
    }
    // The ceiling is needed again because an offset more than 1 beyond the dead zone carries the
    // rate past it.
    currentTarget = currentTarget + d * std::min(framing.pointRate, framing.maxPointRate);
    game->volumeZone.ClampView(*on, currentDistance, currentTarget);

    // The very first frame has nothing before it to blend from.
    if (framedBefore && h < 1.0f) {
        BlendFromLast(screen, h);
        // The last view may have been made under a larger limit, so the blend can exceed this one.
        currentDistance = std::min(currentDistance, volumeLimit);
    }
    framedBefore = true;
    // Stores the view with its blend, from which the next frame blends on, but without the screen
    // offset added below.
    lastFramedPoint = currentTarget;
    lastFramedDistance = currentDistance;

    if (screenOffset[0] != 0.0f || screenOffset[1] != 0.0f) {
        // An offset of 1 moves the target by half the view's width, since k times the distance is
        // the half-width.
        currentTarget.x += screenOffset[0] * screen.k * currentDistance;
        currentTarget.y += screenOffset[1] * screen.k * currentDistance * screen.h / screen.w;
        // The offset moved the target after the first clamping, so it is clamped once more.
        game->volumeZone.ClampView(*on, currentDistance, currentTarget);
    }

    on->desired.lookAt = on->current.lookAt = currentTarget;
    // With no field of view the eye would stand at infinity.
    if (f > 0.0f) {
        // The eye looks along z from in front of the target: a distance of 10 at a field of view
        // of 0.5 puts it 20 units away.
        const Vector eye = {currentTarget.x, currentTarget.y, currentTarget.z + currentDistance / f};
        on->desired.eye = on->current.eye = eye;
    }
    return true;
}
