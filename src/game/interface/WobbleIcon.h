#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "ui/TextWidget.h"

class Font;
class WobbleCourse;
class WobbleData;

// The 0-based place of the course in the list; -1 when it is not there.
int32_t IndexOfCourse(const Array<Ref<WobbleCourse>>& courses, const WobbleCourse* course);

// One course or hole record in a list of the interface: the record's name on
// an image of its state, and the editor lists' badge below it. The record
// outlives its icons (the menus that hold them are emptied before a record
// goes) and is not counted; nor are the fonts.
class WobbleIcon : public TextWidget<Icon> {
public:
    // A copy of the atlas's record icon with a centred caption, then
    // Refresh.
    WobbleIcon(WobbleData* record_, Font* captionFont, const WidgetAction& binding);
    ~WobbleIcon() override = default;

    // Image, caption and action from the record: a locked record shows the
    // locked image and cannot be clicked; an unlocked one shows its name on
    // the completed image when every hole of it is completed, else on the
    // large button.
    virtual void Refresh(Font* captionFont, const WidgetAction& binding);
    // An item of the editor lists: the image taken, the badge kept in its
    // font half its width left of the icon's position and 28 pixels below
    // it, the record's name as the caption, the action taken.
    void SetEditorLook(const Icon& image, const String& badgeText, Font* badgeFont, Font* captionFont,
                       const WidgetAction& binding);

    // The captioned icon, and its texts under the text font too.
    void Draw(WidgetRenderer* renderer) override;
    // The badge in the text font (alpha halved while dimmed), then the
    // caption.
    void DrawText(Font* font) override;

    WobbleData* Record() const { return record; }
    const String& Badge() const { return badge; }
    const int32_t* BadgeOffset() const { return badgeOffset; }
    Font* TextFont() const { return textFont; }

private:
    WobbleData* record;
    String badge;
    int32_t badgeOffset[2] = {0, 0};
    Font* textFont;
};
