#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/String.h"
#include "ui/Label.h"
#include "ui/Panel.h"
#include "ui/WidgetContainer.h"

class Font;

// One short sentence on the dialogs' backdrop: what a command of the course
// editor could not do, and why. Shown as a dialog is (the interface's pop-up
// with its button under it) or in the stunt editor's menu above its
// buttons. Like a dialog, its position is its top left corner. It takes no
// touch: what is under it, or the button beside it, does.
class NoticeBox : public WidgetContainer {
public:
    NoticeBox();
    ~NoticeBox() override = default;

    // The sentence in the font, white, wrapped to half the screen's width;
    // the backdrop around it with a line's height to spare at either side
    // and one and a half above and below, and the pixels asked for below
    // that (room for a button). The box keeps its top left corner.
    void Say(const String& sentence, Font* font, int32_t roomBelow);
    // The box placed with its middle on the point.
    void CentreOn(int32_t x, int32_t y);

    // The backdrop's rectangle, from the top left corner.
    void GetExtents(int32_t min[2], int32_t max[2]) const override;
    using WidgetContainer::TouchDown;
    using WidgetContainer::TouchMove;
    using WidgetContainer::TouchUp;
    bool HitTest(const int32_t point[2], int32_t margin) const override;
    Widget* FindWidgetAt(const int32_t point[2], bool deep, int32_t margin) override;
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    bool TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device) override;

    const String& Sentence() const { return sentence; }

private:
    Ref<Panel> backdrop;
    Ref<TextBox> text;
    String sentence;
    int32_t size[2] = {0, 0};
};
