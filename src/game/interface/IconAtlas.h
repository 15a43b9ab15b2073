#pragma once

#include <cstdint>

#include "ui/Icon.h"
#include "ui/Panel.h"

// The interface's images: 31 icons cut from the "UI" texture (which the
// overlay makes the default UI texture, so they have none of their own) and
// one nine-patch panel. Screens draw them directly or copy them into their
// own widgets. They are numbered as the interface and the course editor
// name them; the table is made on first use and lives until the process
// exits, destroyed last icon first.
namespace IconAtlas {

enum Number : int32_t {
    kLargeButton = 1,
    kPagerSource = 2,
    kCompletedRecord = 3,
    kSpare4 = 4,
    kSpare5 = 5,
    kBack = 6,
    kOptions = 7,
    kPopupBackground = 8,
    kEditorButton = 9,
    kLogo = 10,
    kResultBanner = 11,
    kCelebrationBanner = 12,
    kUnlockBanner = 13,
    kTargetBanner = 14,
    kPausedScreen = 15,
    kSmallButton = 16,
    kMediumButton = 17,
    kPagerButton = 18,
    kCamera = 19,
    kSpare20 = 20,
    kSpare21 = 21,
    kResumeButton = 22,
    kPauseButton = 23,
    kLockedRecord = 24,
    kLockedStarsRecord = 25,
    kReadOnlyCourse = 26,
    kReadOnlyStunt = 27,
    kSpare28 = 28,
    kStar = 29,
    kEmptyStar = 30,
    kRecordIcon = 31,
};
constexpr int32_t kCount = 31;

// The icon of the number (1 to 31); the table holds one reference to each,
// so a container's release never destroys one.
Icon& Get(int32_t number);
// The nine-patch panel, which no screen uses.
Panel& FramePanel();

// The icon's image as the table cuts it: its rectangle, margins, colour and
// hit margin, whatever scaling it had since. The overlay cuts afresh what it
// scales, so a second overlay in the same process does not scale the shared
// images twice.
void Recut(int32_t number);

// Gives the icon another's image: its rectangle, margins, hit margin, colour
// and texture; the widget's own fields stay.
void CopyImage(Icon& to, const Icon& from);

// The image of a source pixel rectangle with its anchor (for the centred
// form the anchor is the middle: the left and top margins take the smaller
// half). Icons made from it draw with the default UI texture.
struct Cut {
    int32_t min[2];
    int32_t max[2];
    int32_t anchor[2];
    uint32_t colour;
    int32_t hitMargin;
};
// The cut of the number's image; copies answer their source's.
Cut CutOf(int32_t number);

}  // namespace IconAtlas
