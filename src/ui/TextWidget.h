#pragma once

#include <cstdint>

#include "core/ScreenSize.h"
#include "core/String.h"
#include "ui/Caption.h"
#include "ui/Icon.h"
#include "ui/Icon3d.h"
#include "ui/WidgetRenderer.h"

// What differs between the pictures a caption can be put on.
inline CaptionPlacement DefaultCaptionPlacement(const Icon*) {
    return CaptionPlacement::kCentre;
}
inline CaptionPlacement DefaultCaptionPlacement(const Icon3d*) {
    return CaptionPlacement::kBottom;
}
// An icon's text takes its colour, dimmed with it.
inline uint32_t CaptionColour(const Icon& icon) {
    return icon.DrawnColour(icon.GetColour());
}
inline uint32_t CaptionColour(const Icon3d& icon) {
    return icon.IsDimmed() ? 0x7FFFFFFFu : 0xFFFFFFFFu;
}

// A picture widget (Icon or Icon3d) with a caption of one or two lines over
// it. A caption wider than the picture widens the widget's extents, not its
// hit area. Built by code; it reports the picture's class.
template <typename T>
class TextWidget : public T {
public:
    using Picture = T;

    // A copy of the prototype's picture with the action copied whole.
    TextWidget(const String& text, const T& prototype, Font* font, const WidgetAction& binding) : T(prototype) {
        this->SetAction(binding);
        caption.SetPlacement(DefaultCaptionPlacement(static_cast<const T*>(this)));
        SetText(text, font);
    }
    ~TextWidget() override = default;

    // Lays the text out for the picture; the font must be set for anything
    // to show.
    void SetText(const String& text, Font* font) { caption.Set(text, font, T::Width(), T::Height()); }
    // Takes effect at the next SetText.
    void SetPlacement(CaptionPlacement placement) { caption.SetPlacement(placement); }
    const Caption& GetCaption() const { return caption; }

    int32_t Width() const override {
        const int32_t picture = T::Width();
        return picture > caption.Width() ? picture : caption.Width();
    }
    void GetExtents(int32_t min[2], int32_t max[2]) const override {
        T::GetExtents(min, max);
        const int32_t half = caption.Width() >> 1;
        if (-half < min[0]) {
            min[0] = -half;
        }
        if (half > max[0]) {
            max[0] = half;
        }
    }
    // Off-screen only when both the picture and the caption are.
    void SetPosition(const int32_t point[2]) override {
        T::SetPosition(point);
        if (this->Flags() & WidgetFlag::kOffScreen) {
            this->SetOffScreen(!caption.Visible(point[0], point[1], ScreenSize.width, ScreenSize.height));
        }
    }
    void Draw(WidgetRenderer* renderer) override {
        T::Draw(renderer);
        if (caption.GetFont() && renderer) {
            renderer->QueueText(caption.GetFont(), this);
        }
    }
    void DrawText(Font* font) override { caption.Queue(font, this->X(), this->Y(), CaptionColour(*this)); }

private:
    Caption caption;
};

// A widget with two more actions: a release on its upper half fires the
// upper one, on its lower half the lower one. The widget's own action is
// not fired by a release. Built by code.
template <typename T>
class UpDownWidget : public T {
public:
    UpDownWidget(const String& text, const typename T::Picture& prototype, Font* font, const WidgetAction& binding,
                 const WidgetAction& up, const WidgetAction& down)
        : T(text, prototype, font, binding), upper(up), lower(down) {}
    ~UpDownWidget() override = default;

    using T::TouchUp;
    // Any finger whose touch began and ends on the picture, widened by the
    // hit margin.
    bool TouchUp(const TouchPoint* touch, int32_t, InputDevice*) override {
        if (!touch || !OnPicture(touch->x, touch->y) || !OnPicture(touch->startX, touch->startY)) {
            return false;
        }
        if (touch->y < this->Y()) {
            upper.Fire(false);
        } else {
            lower.Fire(false);
        }
        return true;
    }

    WidgetAction& Upper() { return upper; }
    WidgetAction& Lower() { return lower; }

private:
    bool OnPicture(int32_t x, int32_t y) const {
        int32_t margins[4];
        this->GetMargins(margins);
        const int32_t hm = this->HitMargin();
        return x + hm >= this->X() - margins[0] && x - hm < this->X() + margins[2] && y + hm >= this->Y() - margins[1] &&
               y - hm < this->Y() + margins[3];
    }

    WidgetAction upper;
    WidgetAction lower;
};
