#pragma once

#include <cstdint>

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
// an image of its state, its place ("3." for a course, "3-5" for a hole),
// its stars or progress ("2/3", "4/9"), a star image on a complete record
// with stars, and the editor lists' badge. A locked record shows the locked
// image, the stars found over the stars it needs when it needs any, and
// cannot be clicked. The record outlives its icons (the menus that hold them
// are emptied before a record goes) and is not counted; nor are the fonts.
class WobbleIcon : public TextWidget<Icon> {
public:
    // The degrees of the count text on a locked record: 17.5.
    static constexpr int32_t kLockedCountAngle = 3186;
    // The alpha of the texts of a locked record that needs stars.
    static constexpr uint32_t kLockedTextAlpha = 102;

    // A copy of the atlas's record icon with a centred caption, the texts
    // in the caption font, then Refresh.
    WobbleIcon(WobbleData* record_, Font* captionFont, const WidgetAction& binding);
    ~WobbleIcon() override = default;

    // Image, caption, texts and action from the record and the game's
    // course list and totals.
    virtual void Refresh(Font* captionFont, const WidgetAction& binding);
    // An item of the editor lists: the image taken, the badge kept in its
    // font half its width left of the icon's position and 28 pixels below
    // it, the record's name as the caption, the action taken.
    void SetEditorLook(const Icon& image, const String& badgeText, Font* badgeFont, Font* captionFont,
                       const WidgetAction& binding);

    // The captioned icon, and its texts under the text font too.
    void Draw(WidgetRenderer* renderer) override;
    // The image, then on a complete record with stars the star image (the
    // empty one while none was found): 17 pixels left of the centre, or
    // centred on a hole of one star.
    void DrawImages(Texture* texture) override;
    // In the text font the number, the count (turned by the count angle
    // about the icon's position) and the badge, in the icon's colour (alpha
    // halved while dimmed, 102 on a locked record that needs stars); then
    // the caption.
    void DrawText(Font* font) override;
    // As a pulse button's: every byte of the colour (0.5 + 0.5 x amount) of
    // 255.
    void SetHighlight(float amount) override;

    WobbleData* Record() const { return record; }
    const String& NumberText() const { return numberText; }
    const int32_t* NumberOffset() const { return numberOffset; }
    const String& CountText() const { return countText; }
    const int32_t* CountOffset() const { return countOffset; }
    int32_t CountAngle() const { return countAngle; }
    const String& Badge() const { return badge; }
    const int32_t* BadgeOffset() const { return badgeOffset; }
    Font* TextFont() const { return textFont; }
    // The caption font Refresh was last given.
    Font* CaptionFont() const { return captionFont; }

private:
    void RefreshLocked(Font* captionFont_);
    void RefreshUnlocked(Font* captionFont_, const WidgetAction& binding);
    // Whether the record is complete with stars, so that a star is drawn.
    bool ShowsStar() const;
    // The text's width in the text font; 0 without one.
    int32_t TextWidth(const String& text) const;

    WobbleData* record;
    String numberText;
    int32_t numberOffset[2] = {0, 0};
    String countText;
    int32_t countOffset[2] = {0, 0};
    // 16-bit angle units; 0 upright.
    int32_t countAngle = 0;
    String badge;
    int32_t badgeOffset[2] = {0, 0};
    Font* textFont;
    Font* captionFont;
};
