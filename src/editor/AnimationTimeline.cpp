/*
 * Keeps a ruler, its owner's time and length, and a set of animators in step. Refresh reads the
 * keys of the animators' curves into markers, whose indices the selection shares; drawing and
 * tapping work from those. SetTime and SetEnd let the base class settle the value first, then pass
 * it on only if the owner holds a different one. Release belongs before the animator list is
 * refilled and Refresh after it, because markers hold pointers to the animators and their curves.
 */
#include "editor/AnimationTimeline.h"

#include <cstdlib>

#include "animation/Animation.h"
#include "animation/Animator.h"
#include "geometry/AnimationCurve.h"
#include "render/Font.h"

namespace {

// The first names of the signal list: index 2 is "Idle".
const Signal kIdle(2);
// The length of an animation that has none yet.
constexpr int32_t kDefaultLength = 3000;
// Stands for "no marker near"; a marker at exactly this time cannot be
// tapped.
constexpr int32_t kNoCandidate = 134217728;
// A tap lifts within this many ms of the press, and moves at most this many
// pixels (|dx| + |dy|).
constexpr int32_t kTapTime = 199;
constexpr int32_t kTapSlop = 7;
constexpr int32_t kReach = 20;

// Marker lines 0xRRGGBBAA; marker labels 0xAARRGGBB.
constexpr uint32_t kMarkerColour = 0xFFFF00FFu;
constexpr uint32_t kSelectedColour = 0x0000EEFFu;
constexpr uint32_t kMarkerLabelColour = 0xFFFFFF88u;

}  // namespace

AnimationTimeline::AnimationTimeline(TimelineOwner& owner_, Font* font_) : Timeline(font_), owner(owner_) {
    owner.SetLength(kDefaultLength);
}

AnimationTimeline::~AnimationTimeline() = default;

bool AnimationTimeline::AnySelected() const {
    return selection.Count() > 0;
}

void AnimationTimeline::AddMarkerLines(bool selected) {
    const int32_t top = Y();
    const int32_t bottom = top + static_cast<int32_t>(0.75f * static_cast<float>(height));
    for (int32_t i = markers.Count() - 1; i >= 0; --i) {
        const int32_t time = markers[i].time;
        if (time >= viewStart && time <= viewEnd && selection.Get(i) == selected) {
            AddLine(time, top, bottom);
        }
    }
}

void AnimationTimeline::Draw(WidgetRenderer* renderer) {
    Timeline::Draw(renderer);
    AddMarkerLines(false);
    // Lines queued so far are flushed in one colour, so this must come before the selected ones
    // are added.
    FlushLines(kMarkerColour);
    if (AnySelected()) {
        AddMarkerLines(true);
        FlushLines(kSelectedColour);
    }
}

void AnimationTimeline::DrawText(Font* textFont) {
    Timeline::DrawText(textFont);
    if (!textFont || textFont != font) {
        return;
    }
    const int32_t y = Y() + (textFont->lineHeight >> 2);
    for (int32_t i = markers.Count() - 1; i >= 0; --i) {
        const int32_t time = markers[i].time;
        if (time >= viewStart && time <= viewEnd) {
            QueueLabel(textFont, time, OffsetOf(time), y, kMarkerLabelColour);
        }
    }
}

// Converts the tap to a time and the pixel reach to milliseconds, then keeps the closest marker.
// With a view of 0 to 3000 over 600 pixels starting at X 0, a tap at 100 means 500 ms and the
// reach is 100 ms, so a marker at 590 is found and one at 600 is not. The width must not be zero,
// which TouchUp checks beforehand.
int32_t AnimationTimeline::MarkerNear(int32_t tapX) const {
    // 64 bits, since a long span times a pixel offset can exceed 32 bits.
    const int64_t span = int64_t(viewEnd) - viewStart;
    const int64_t t = viewStart + span * (int64_t(tapX) - X()) / width;
    int64_t best = span * kReach / width;
    int32_t candidate = kNoCandidate;
    for (int32_t i = 0; i < markers.Count(); ++i) {
        const int64_t distance = std::llabs(markers[i].time - t);
        if (distance < best) {
            best = distance;
            candidate = markers[i].time;
        }
    }
    return candidate;
}

bool AnimationTimeline::TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) {
    const int32_t moved = std::abs(touch->x - touch->startX) + std::abs(touch->y - touch->startY);
    const bool tap = index == 0 && Now() - touch->pressTime <= kTapTime && moved <= kTapSlop &&
                     StartsOnRuler(touch) && width > 0;
    if (!tap) {
        return Timeline::TouchUp(touch, index, device);
    }
    const int32_t candidate = markers.Count() > 0 ? MarkerNear(touch->startX) : kNoCandidate;
    if (candidate == kNoCandidate) {
        selection.ClearAll();
        // A tap does not reach the base TouchUp, so the drag mode has to be reset here.
        dragMode = kNoDrag;
        return true;
    }
    // Keys of several curves or animators can share one time, and their lines coincide, so all of
    // them flip together.
    for (int32_t i = 0; i < markers.Count(); ++i) {
        if (markers[i].time == candidate) {
            selection.Put(i, !selection.Get(i));
        }
    }
    SetTime(candidate, true);
    dragMode = kNoDrag;
    return true;
}

void AnimationTimeline::SetTime(int32_t milliseconds, bool snap) {
    Timeline::SetTime(milliseconds, snap);
    // Compares the settled cursor, not the argument, which the base class may have adjusted.
    if (cursor == owner.Time()) {
        return;
    }
    owner.SetTime(cursor);
    const Signal id = owner.AnimationId();
    for (int32_t i = animators.Count() - 1; i >= 0; --i) {
        animators[i]->SetTime(id, cursor, false);
    }
}

void AnimationTimeline::SetEnd(int32_t milliseconds) {
    Timeline::SetEnd(milliseconds);
    // As in SetTime, an unchanged length leaves the animations alone.
    if (end == owner.Length()) {
        return;
    }
    owner.SetLength(end);
    for (int32_t i = animators.Count() - 1; i >= 0; --i) {
        if (Animation* a = animators[i]->FindAnimation(owner.AnimationId(), owner.Channels(), owner.Modifiers())) {
            a->SetDuration(end);
        }
    }
}

void AnimationTimeline::Refresh() {
    markers.Resize(0);
    end = 0;
    const Signal id = owner.AnimationId();
    for (int32_t i = 0; i < animators.Count(); ++i) {
        Animator* animator = animators[i];
        // "Idle" is rewound and stopped before the edited animation starts; Release does the
        // reverse.
        if (id != kIdle) {
            animator->SetTime(kIdle, 0, false);
            animator->Stop(kIdle);
            animator->Play(id, 1.0f, nullptr);
        }
        Animation* a = animator->FindAnimation(id, owner.Channels(), owner.Modifiers());
        if (!a) {
            continue;
        }
        const int32_t duration = a->Duration();
        end = duration > end ? duration : end;
        for (int32_t c = a->CurveCount() - 1; c >= 0; --c) {
            AnimationCurve* curve = a->GetCurve(c);
            if (!curve) {
                continue;
            }
            // A key's time is the sum of the durations of the keys after the
            // first, up to its own.
            int64_t time = 0;
            // With durations 700, 200 and 300 the keys land at 0, 200 and 500: the first key's own
            // duration is not counted.
            for (int32_t j = 0; j < curve->KeyCount(); ++j) {
                if (j > 0) {
                    time += curve->Duration(j);
                }
                markers.Append({animator, a, curve, static_cast<int32_t>(time)});
            }
        }
    }
    // One selection bit per marker, so the size follows the rebuilt list.
    selection.Resize(markers.Count(), false);
    if (end == 0) {
        end = kDefaultLength;
    }
    // Written straight to the owner: SetEnd could stretch every shorter animation to the longest
    // one's duration.
    owner.SetLength(end);
    if (follow && animators.Count() > 0 && id == kIdle) {
        SetTime(animators[0]->GetTime(kIdle), true);
    } else {
        SetTime(0, true);
    }
}

void AnimationTimeline::Release() {
    const Signal id = owner.AnimationId();
    for (int32_t i = animators.Count() - 1; i >= 0; --i) {
        Animator* animator = animators[i];
        // While following, "Idle" keeps its position, so it carries on from where the cursor left
        // it.
        if (id != kIdle || !follow) {
            animator->SetTime(id, 0, false);
        }
        if (id != kIdle) {
            animator->Stop(id);
            animator->Play(kIdle, 1.0f, nullptr);
        }
    }
    animators.Resize(0);
}
