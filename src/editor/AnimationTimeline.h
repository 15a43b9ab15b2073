#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/BitField.h"
#include "editor/Timeline.h"
#include "scene/Signal.h"

class Animation;
class AnimationCurve;
class Animator;

// What an animation timeline edits: the animation (read by its Id, channels
// and modifiers) and the two numbers the timeline writes back, the current
// time and the length, both in ms. The editor binds it to its key request.
class TimelineOwner {
public:
    virtual Signal AnimationId() const = 0;
    virtual int32_t Channels() const = 0;
    virtual int32_t Modifiers() const = 0;
    virtual int32_t Time() const = 0;
    virtual void SetTime(int32_t milliseconds) = 0;
    virtual int32_t Length() const = 0;
    virtual void SetLength(int32_t milliseconds) = 0;

protected:
    ~TimelineOwner() = default;
};

// A timeline over the animation being edited on the animators of the
// selected objects: a marker for every key of that animation, which a tap
// selects; the cursor seeks every animator, and the end marker gives the
// animation its length. The owner fills the animators (after Release) and
// calls Refresh whenever its selection or its animation changes.
class AnimationTimeline : public Timeline {
public:
    // A key of a curve of an animation on an animator, at its time from the
    // curve's first key.
    struct Marker {
        Animator* animator;
        Animation* animation;
        AnimationCurve* curve;
        int32_t time;
    };

    // The owner (not counted) outlives the timeline; its length becomes 3000.
    AnimationTimeline(TimelineOwner& owner, Font* font);
    ~AnimationTimeline() override;

    // The ruler, then a line for every marker in view: the unselected ones,
    // then the selected ones in a colour of their own.
    void Draw(WidgetRenderer* renderer) override;
    // The ruler's labels, then each marker's time over its line.
    void DrawText(Font* textFont) override;
    // A tap flips the selection of the markers at the time nearest it
    // (within 20 pixels) and moves the cursor there; a tap on empty ruler
    // clears the selection. Anything else ends a drag as on any timeline.
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // Also seeks every animator, last first, when the cursor moved from the
    // owner's time.
    void SetTime(int32_t milliseconds, bool snap) override;
    // Also gives the animation on every animator the new length when it
    // differs from the owner's.
    void SetEnd(int32_t milliseconds) override;

    // Rebuilds the markers from the animators' copies of the owner's
    // animation, playing it on each unless it is "Idle"; the end and the
    // owner's length become the longest of them (3000 without one).
    void Refresh();
    // Puts the animators back: the edited animation rewound and stopped,
    // "Idle" playing again; then forgets them.
    void Release();

    // The animators of the selected objects, filled by the owner; not
    // counted.
    Array<Animator*> animators;
    const Array<Marker>& Markers() const { return markers; }
    BitField& Selection() { return selection; }
    // While set, a refresh on "Idle" puts the cursor where "Idle" plays.
    int32_t follow = 1;

private:
    // Whether any marker is selected.
    bool AnySelected() const;
    // Lines for the markers in view whose selection is the one asked.
    void AddMarkerLines(bool selected);
    // The time of the marker nearest the tap within reach, or kNoCandidate.
    int32_t MarkerNear(int32_t tapX) const;

    TimelineOwner& owner;
    Array<Marker> markers;
    BitField selection;
};
