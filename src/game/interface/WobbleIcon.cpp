/*
 * Turns a course or hole record into a clickable icon, and finds a course's place in a list.
 * Refresh derives image, caption and action from the record's lock and completion counts, while
 * SetEditorLook takes image, badge and action from its caller. The badge may use another font than
 * the caption, so Draw queues the icon under that font as well and DrawText draws the badge only
 * when called with it.
 */
#include "game/interface/WobbleIcon.h"

#include "game/WobbleCourse.h"
#include "game/WobbleData.h"
#include "game/interface/IconAtlas.h"
#include "render/Font.h"
#include "ui/Label.h"

int32_t IndexOfCourse(const Array<Ref<WobbleCourse>>& courses, const WobbleCourse* course) {
    if (!course) {
        return -1;
    }
    for (int32_t i = 0; i < courses.Count(); ++i) {
        if (courses[i].Get() == course) {
            return i;
        }
    }
    return -1;
}

WobbleIcon::WobbleIcon(WobbleData* record_, Font* captionFont, const WidgetAction& binding)
    : TextWidget<Icon>(String(), IconAtlas::Get(IconAtlas::kRecordIcon), captionFont, binding),
      record(record_),
      textFont(captionFont) {
    Refresh(captionFont, binding);
}

// Drops an editor badge but leaves textFont as it was. The equality test below also holds for 0 of
// 0 holes, so an unlocked record without holes gets the completed image.
void WobbleIcon::Refresh(Font* captionFont, const WidgetAction& binding) {
    badge = String();
    if (!record) {
        return;
    }
    if (record->locked) {
        IconAtlas::CopyImage(*this, IconAtlas::Get(IconAtlas::kLockedRecord));
        SetText(String(), captionFont);
        WidgetAction none = binding;
        none.target = nullptr;
        SetAction(none);
        return;
    }
    const bool complete = record->holeCount == record->completedCount;
    IconAtlas::CopyImage(*this, IconAtlas::Get(complete ? IconAtlas::kCompletedRecord : IconAtlas::kLargeButton));
    SetText(record->name, captionFont);
    SetAction(binding);
}

void WobbleIcon::SetEditorLook(const Icon& image, const String& badgeText, Font* badgeFont, Font* captionFont,
                               const WidgetAction& binding) {
    IconAtlas::CopyImage(*this, image);
    badge = badgeText;
    textFont = badgeFont;
    SetAction(binding);
    SetText(record ? record->name : String(), captionFont);
    const int32_t width = badgeFont ? Label::TextWidth(*badgeFont, badge.Text(), badge.Length()) : 0;
    // A badge 51 pixels wide starts 25 left of the position.
    badgeOffset[0] = -(width >> 1);
    badgeOffset[1] = 28;
}

void WobbleIcon::Draw(WidgetRenderer* renderer) {
    TextWidget<Icon>::Draw(renderer);
    // Skipped when both texts share a font: a second entry would draw them twice.
    if (textFont && renderer && textFont != GetCaption().GetFont()) {
        renderer->QueueText(textFont, this);
    }
}

void WobbleIcon::DrawText(Font* font) {
    if (font && font == textFont && !badge.IsEmpty()) {
        font->QueueText(badge.Text(), X() + badgeOffset[0], Y() + badgeOffset[1], DrawnColour(GetColour()));
    }
    TextWidget<Icon>::DrawText(font);
}
