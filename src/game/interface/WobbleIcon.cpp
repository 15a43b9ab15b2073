#include "game/interface/WobbleIcon.h"

#include "core/CosineTable.h"
#include "core/Matrix.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/WobbleData.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/PulseButton.h"
#include "game/interface/WobbleUI.h"
#include "render/RenderCaches.h"
#include "render/Font.h"
#include "ui/Label.h"

namespace {

// Where the badge sits on a record icon, and how far the star moves left.
constexpr int32_t kBadgeX = 12;
constexpr int32_t kBadgeY = 9;
constexpr int32_t kNumberY = 12;
constexpr int32_t kStarShift = 17;
constexpr int32_t kStarRise = 13;
// Where the badge of the editor lists sits below the icon's position.
constexpr int32_t kEditorBadgeY = 28;
// Of the star image's width, where a star count starts.
constexpr float kCountAfterStar = 0.108f;

// The interface's game, whose course list and totals the icons show.
Tumblequince* ShownGame() {
    WobbleUI* overlay = WobbleUI::Current();
    return overlay ? overlay->game : nullptr;
}

// "Arial20": the interface's small font, else the cached one.
Font* SmallFont() {
    WobbleUI* overlay = WobbleUI::Current();
    if (overlay && overlay->smallFont) {
        return overlay->smallFont.Get();
    }
    return ResourceManager::GetFont(String::Wrap("Arial20"), 0, 0).Get();
}

String Fraction(int32_t a, int32_t b) {
    return String::FromDecimal(a) + "/" + String::FromDecimal(b);
}

bool IsCourse(const WobbleData* record) {
    return ObjectCast<WobbleCourse>(record) != nullptr;
}

bool IsHole(const WobbleData* record) {
    return ObjectCast<HoleInfo>(record) != nullptr;
}

// The hole record's place among the current course's, 1-based; 0 when it is
// not one of them.
int32_t HolePlace(const WobbleCourse* course, const WobbleData* record) {
    if (!course) {
        return 0;
    }
    for (int32_t h = 0; h < course->holes.Count(); ++h) {
        if (course->holes[h] == record) {
            return h + 1;
        }
    }
    return 0;
}

}  // namespace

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

WobbleIcon::WobbleIcon(WobbleData* record_, Font* captionFont_, const WidgetAction& binding)
    : TextWidget<Icon>(String(), IconAtlas::Get(IconAtlas::kRecordIcon), captionFont_, binding),
      record(record_),
      textFont(captionFont_),
      captionFont(captionFont_) {
    Refresh(captionFont_, binding);
}

int32_t WobbleIcon::TextWidth(const String& text) const {
    return textFont && !text.IsEmpty() ? Label::TextWidth(*textFont, text.Text(), text.Length()) : 0;
}

void WobbleIcon::Refresh(Font* captionFont_, const WidgetAction& binding) {
    captionFont = captionFont_;
    countText = String();
    if (!record) {
        return;
    }
    if (record->locked) {
        RefreshLocked(captionFont_);
    } else {
        RefreshUnlocked(captionFont_, binding);
    }
}

void WobbleIcon::RefreshLocked(Font* captionFont_) {
    badge = String();
    SetText(String(), captionFont_);
    badgeOffset[0] = kBadgeX;
    badgeOffset[1] = kBadgeY;
    // A locked record cannot be clicked.
    action.target = nullptr;
    numberText = String();
    IconAtlas::CopyImage(*this, IconAtlas::Get(IconAtlas::kLockedRecord));
    const int32_t needed = record->StarsToUnlock();
    if (needed == 0) {
        return;
    }
    textFont = SmallFont();
    const Tumblequince* game = ShownGame();
    countText = Fraction(game ? game->totals.starsFound : 0, needed);
    IconAtlas::CopyImage(*this, IconAtlas::Get(IconAtlas::kLockedStarsRecord));
    const int32_t lineHeight = textFont ? textFont->lineHeight : 0;
    countOffset[0] = 2 - (TextWidth(countText) >> 1);
    countOffset[1] = (Height() >> 1) - lineHeight - 1;
    countAngle = kLockedCountAngle;
}

void WobbleIcon::RefreshUnlocked(Font* captionFont_, const WidgetAction& binding) {
    const bool course = IsCourse(record);
    const bool complete = record->holeCount == record->completedCount;
    IconAtlas::CopyImage(*this, IconAtlas::Get(complete ? IconAtlas::kCompletedRecord : IconAtlas::kLargeButton));
    badge = String();
    textFont = SmallFont();

    const Tumblequince* game = ShownGame();
    if (course) {
        const int32_t place = game ? IndexOfCourse(game->courses, static_cast<const WobbleCourse*>(record)) : -1;
        numberText = String::Wrap(" ") + String::FromDecimal(place + 1) + ".";
    } else if (IsHole(record)) {
        const WobbleCourse* current = game ? game->course.Get() : nullptr;
        const int32_t coursePlace = game ? IndexOfCourse(game->courses, current) + 1 : 0;
        numberText = String::FromDecimal(coursePlace) + "-" + String::FromDecimal(HolePlace(current, record));
    }
    const int32_t H = Height();
    const int32_t lineHeight = textFont ? textFont->lineHeight : 0;
    numberOffset[0] = -(TextWidth(numberText) >> 1);
    numberOffset[1] = kNumberY - (H >> 1);

    countAngle = 0;
    if (!record->incomplete && record->starsTotal != 0) {
        if (course || record->starsTotal > 1) {
            countText = Fraction(record->starsFound, record->starsTotal);
            const float starWidth = static_cast<float>(IconAtlas::Get(IconAtlas::kStar).Width());
            countOffset[0] = static_cast<int32_t>(kCountAfterStar * starWidth);
            countOffset[1] = (H >> 1) - lineHeight - 4;
        }
    } else if (course && record->playCount > 0) {
        countText = Fraction(record->completedCount, static_cast<const WobbleCourse*>(record)->holes.Count());
        countOffset[0] = (-TextWidth(countText)) >> 1;
        countOffset[1] = (H >> 1) - lineHeight - 4;
    }

    SetText(record->name, captionFont_);
    badgeOffset[0] = kBadgeX - (TextWidth(badge) >> 1);
    badgeOffset[1] = kBadgeY;
    SetAction(binding);
}

void WobbleIcon::SetEditorLook(const Icon& image, const String& badgeText, Font* badgeFont, Font* captionFont_,
                               const WidgetAction& binding) {
    IconAtlas::CopyImage(*this, image);
    badge = badgeText;
    textFont = badgeFont;
    SetAction(binding);
    captionFont = captionFont_;
    SetText(record ? record->name : String(), captionFont_);
    badgeOffset[0] = -(TextWidth(badge) >> 1);
    badgeOffset[1] = kEditorBadgeY;
}

void WobbleIcon::Draw(WidgetRenderer* renderer) {
    TextWidget<Icon>::Draw(renderer);
    if (textFont && renderer) {
        renderer->QueueText(textFont, this);
    }
}

bool WobbleIcon::ShowsStar() const {
    return record && !record->incomplete && record->starsTotal != 0;
}

void WobbleIcon::DrawImages(Texture* texture) {
    Icon::DrawImages(texture);
    if (!texture || texture != DefaultUITexture().Get() || !ShowsStar()) {
        return;
    }
    Icon& star = IconAtlas::Get(record->starsFound != 0 ? IconAtlas::kStar : IconAtlas::kEmptyStar);
    const bool centred = IsHole(record) && record->starsTotal == 1;
    const int32_t at[2] = {centred ? X() : X() - kStarShift, Y() - kStarRise + (Height() >> 1)};
    star.SetPosition(at);
    star.DrawImages(texture);
}

void WobbleIcon::DrawText(Font* font) {
    if (font && font == textFont) {
        uint32_t colour = DrawnColour(GetColour());
        if (record && record->locked && record->StarsToUnlock() > 0) {
            colour = (colour & 0x00FFFFFFu) | (kLockedTextAlpha << 24);
        }
        const int32_t x = X();
        const int32_t y = Y();
        if (!numberText.IsEmpty()) {
            font->QueueText(numberText.Text(), x + numberOffset[0], y + numberOffset[1], colour);
        }
        if (!countText.IsEmpty()) {
            if (countAngle == 0) {
                font->QueueText(countText.Text(), x + countOffset[0], y + countOffset[1], colour);
            } else {
                const float c = TableCos(countAngle);
                const float s = TableSin(countAngle);
                const float ox = static_cast<float>(countOffset[0]);
                const float oy = static_cast<float>(countOffset[1]);
                const Matrix3 turn = {{c, s, 0.0f, -s, c, 0.0f, static_cast<float>(x) + ox * c - oy * s,
                                       static_cast<float>(y) + oy * c + ox * s, 1.0f}};
                font->QueueTextTransformed(countText.Text(), turn, colour);
            }
        }
        if (!badge.IsEmpty()) {
            font->QueueText(badge.Text(), x + badgeOffset[0], y + badgeOffset[1], colour);
        }
    }
    TextWidget<Icon>::DrawText(font);
}

void WobbleIcon::SetHighlight(float amount) {
    SetColour(HighlightColour(amount));
}
