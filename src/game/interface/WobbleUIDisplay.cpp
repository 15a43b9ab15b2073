// What the hole's pop-ups and the heads-up display show: the opening
// pop-up's texts and lines, the results' sounds and buttons, and the bottom
// line of play.
#include <cmath>
#include <cstring>

#include "core/ScreenSize.h"
#include "game/HoleInfo.h"
#include "game/SoundEffects.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/PulseButton.h"
#include "game/interface/WobbleIcon.h"
#include "game/interface/WobbleUI.h"
#include "game/objects/Barrel.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"

namespace {

// Opaque white and pink (red 255, green 34, blue 170), as fonts take them.
constexpr uint32_t kWhiteText = 0xFFFFFFFFu;
constexpr uint32_t kPinkText = 0xFFFF22AAu;
// Pixels between the distance and the screen's right edge.
constexpr int32_t kDistanceInset = 6;
// The least pull that shows the power and aim line.
constexpr float kLeastStretch = 0.075f;
// Times from this many seconds on are written as minutes and seconds.
constexpr float kLongTime = 59.99f;

// Nothing is drawn yet: DrawHUD flushes the font after its last text. A missing font or empty text
// is skipped, so callers pass both unchecked.
void Queue(Font* font, const String& text, int32_t x, int32_t y, uint32_t colour) {
    if (font && !text.IsEmpty()) {
        font->QueueText(text.Text(), x, y, colour);
    }
}

// A missing node counts as standing at the origin, so MeasureDistance can measure without checking
// the tee and the character first.
Vector PositionOf(const Node* node) {
    return node ? node->WorldPosition() : Vector{0.0f, 0.0f, 0.0f};
}

float Between(const Vector& a, const Vector& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The button's image and the caption laid out on it again.
void ChangeImage(TextWidget<Icon>& button, const Icon& image, const char* caption, Font* font) {
    IconAtlas::CopyImage(button, image);
    button.SetText(String::Wrap(caption), font);
}

}  // namespace

String WobbleUI::BestScoreText(const HoleInfo& hole) {
    const float t = hole.score.x;
    if (t == 0.0f) {
        return String::Wrap("???");
    }
    if (hole.type == HoleType::kDistance) {
        return String::FromReal(t, 2) + "m";
    }
    if (hole.type == HoleType::kDemolition) {
        return String::FromDecimal(static_cast<int32_t>(t));
    }
    // The limit lies just under 60, so that a time like 59.996 is not written with two decimals as
    // "60.00 seconds". A time of 75.5 goes on as 75500 milliseconds.
    if (t < kLongTime) {
        return String::FromReal(t, 2) + " seconds";
    }
    // Scores read from files may be anything: the time saturates.
    const float ms = t * 1000.0f;
    // 2147483520 is the largest float below 2^31, so nothing too large for int32_t reaches the
    // cast. A NaN fails the comparison as well and takes the maximum.
    return String::FromTime(ms < 2147483520.0f ? static_cast<int32_t>(ms) : 2147483647);
}

// Prepares what DrawHoleStartPopup draws, once on entry rather than on each frame. Without a game
// the old texts stay and only the line cycle starts over; without a hole record the empty one
// supplies the texts.
void WobbleUI::EnterHoleOpening() {
    if (game) {
        const HoleInfo* hole = game->holeRecord ? game->holeRecord : Tumblequince::EmptyHoleRecord();
        // Both indices count from zero: course 1 and hole 4 give "2-5".
        holeLabel = String::FromDecimal(IndexOfCourse(game->courses, game->course.Get()) + 1) + "-" +
                    String::FromDecimal(game->holeIndex + 1);
        distanceText = DistanceText();
        holeName = hole->GetName();
        ResultSheet& sheet = game->results;
        // The results pop-up draws its lines from this same sheet, so whatever an earlier hole
        // left there has to go first.
        sheet.Clear();
        sheet.Add(String::Wrap("Touch to Start"), String());
        sheet.Add(String::Wrap("Fastest Time: ") + BestScoreText(*hole), String());
        sheet.AddStats(*hole);
    }
    // DrawResultLine counts LineTimer down from kLineTime, so a full timer makes the first line
    // fade in from nothing.
    LineIndex = 0;
    LineTimer = kLineTime;
}

// Shared by both kinds of results. It restarts the line cycle, sets Fade to 0, where
// DrawResultsPopup begins its drop, and refills the menu for the current play mode.
void WobbleUI::PrepareResultButtons() {
    LineIndex = 0;
    Fade = 0.0f;
    LineTimer = kLineTime;
    const Icon& small = IconAtlas::Get(IconAtlas::kSmallButton);
    // The four buttons are made together, so menuButton alone tells whether they exist.
    if (!menuButton) {
        menuButton = MakeButton(String::Wrap("Menu"), small, captionFont.Get(), Bind(kMenu, -1));
        replayButton = MakeButton(String::Wrap("Replay"), small, captionFont.Get(), Bind(kReplay, -1));
        nextButton = new PulseButton(String::Wrap("Next"), IconAtlas::Get(IconAtlas::kLargeButton), largeFont.Get(),
                                     Bind(kNext, -1), 0.05f, 1.0f);
        editButton = MakeButton(String::Wrap("Edit"), small, captionFont.Get(), Bind(kEndPlayTest, -1));
    }
    // The buttons outlive the pop-up and the choice of them depends on the play mode, so those of
    // the last result are taken out first.
    resultsMenu.RemoveAll();
    if (game && game->playMode == Tumblequince::kPlayTest) {
        // One replay button serves both layouts: large beside "Edit" after a play test, small
        // beside "Next" otherwise. Both branches must set the image, since the other may have run
        // last.
        ChangeImage(*replayButton, IconAtlas::Get(IconAtlas::kLargeButton), "Replay", captionFont.Get());
        resultsMenu.AddWidget(editButton.Get());
        resultsMenu.AddWidget(replayButton.Get());
    } else {
        ChangeImage(*replayButton, small, "Replay", captionFont.Get());
        resultsMenu.AddWidget(replayButton.Get());
        resultsMenu.AddWidget(nextButton.Get());
        resultsMenu.AddWidget(menuButton.Get());
    }
    AddWidget(&resultsMenu);
    resultsMenu.Open(true);
    InputBlockedUntil = RawNow() + kInputBlock;
}

void WobbleUI::EnterResults() {
    // The bank's celebrations in turn, one per completed hole.
    SoundEffects::Play(SoundEffects::Get().NextCelebration());
    PrepareResultButtons();
}

// Differs from EnterResults in holding the play camera first and in its one fixed sound; the
// buttons are the same.
void WobbleUI::EnterTargetResults() {
    HoldPlayCamera();
    SoundEffects::Play(SoundEffects::Get().Starburst());
    PrepareResultButtons();
}

// Gives the aim's angle to the horizontal in degrees, from -90 to 90, the same for a pull to
// either side. A pull of (-1, 1) gives -45; (1, 1) first gives -135 and is folded to -45.
float WobbleUI::AimElevation(float x, float y) {
    const float radians = std::atan2(y, -x);
    // The engine's 16-bit angle: the nearest unit, wrapped to a signed value.
    const int32_t units = static_cast<int32_t>(0.5f + radians * kAngleUnitsPerRadian);
    // Masking as unsigned keeps the wrap well defined. A half turn, 32768 units, becomes -32768,
    // which reads as 180 degrees and folds to 0 below.
    const Angle angle = static_cast<Angle>(static_cast<uint16_t>(static_cast<uint32_t>(units) & 0xFFFFu));
    float degrees = -(static_cast<float>(angle) * kDegreesPerAngleUnit);
    if (degrees > 90.0f) {
        degrees = 180.0f - degrees;
    } else if (degrees < -90.0f) {
        degrees = -180.0f - degrees;
    }
    return degrees;
}

// Compares only the number in use. The metres are compared by their bytes, so a NaN equals itself
// and does not make DrawHUD rebuild the text on each frame.
bool WobbleUI::Distance::Same(const Distance& other) const {
    if (whole != other.whole) {
        return false;
    }
    return whole ? wholeMetres == other.wholeMetres : std::memcmp(&metres, &other.metres, sizeof metres) == 0;
}

// What is measured depends on the hole: the run along x on a distance hole, the straight line to
// the first goal where there are goals, and otherwise whole metres between tee and character.
WobbleUI::Distance WobbleUI::MeasureDistance() const {
    Distance distance;
    if (!game) {
        return distance;
    }
    const Tee* tee = game->GetTee();
    const WobbleTot* character = game->Character();
    const Vector teeAt = PositionOf(tee);
    const Vector characterAt = PositionOf(character);
    if (game->holeRecord && game->holeRecord->type == HoleType::kDistance) {
        // Progress counts towards lower x: a tee at 10 and a character at -15 give 25. A character
        // behind the tee gives 0, not a negative distance.
        distance.metres = std::fmax(teeAt.x - characterAt.x, 0.0f);
        return distance;
    }
    if (!game->goals.IsEmpty()) {
        for (int32_t i = game->goals.Count() - 1; i >= 0; --i) {
            const Goal* goal = game->goals[i];
            if (goal && character && goal->Captured() == character) {
                return distance;
            }
        }
        // Until the tee is empty the distance is taken from the tee, so it holds still while the
        // player aims; after that it follows the character.
        const bool flying = !tee || tee->State() == Tee::kEmpty;
        const Vector from = flying ? characterAt : teeAt;
        distance.metres = Between(PositionOf(game->goals[0]), from);
        return distance;
    }
    distance.whole = true;
    distance.wholeMetres = static_cast<int32_t>(Between(teeAt, characterAt) + 0.5f);
    return distance;
}

String WobbleUI::DistanceWords(const Distance& distance) {
    const String number =
        distance.whole ? String::FromDecimal(distance.wholeMetres) : String::FromReal(distance.metres, 1);
    return number + "m";
}

String WobbleUI::DistanceText() const {
    return game ? DistanceWords(MeasureDistance()) : String();
}

// Draws the shot, the hole's name and the distance along the bottom, and the power and aim at the
// top while the tee is loaded and pulled far enough. The small font's texts go out before the
// caption font's.
void WobbleUI::DrawHUD() {
    if (!game) {
        return;
    }
    const int32_t W = ScreenSize.width;
    const int32_t H = ScreenSize.height;
    Font* small = smallFont.Get();
    const int32_t L = small ? small->lineHeight : 0;
    const int32_t y = H - static_cast<int32_t>(0.5f + 1.15f * static_cast<float>(L));

    // The texts are made again only when their numbers change.
    const int32_t shot = game->CurrentRun().shot;
    // The empty text marks the first draw, when shownShot cannot be relied on yet.
    if (shotText.IsEmpty() || shot != shownShot) {
        shotText = String::Wrap("Shot ") + String::FromDecimal(shot);
        shownShot = shot;
    }
    Queue(small, shotText, 10, y, kWhiteText);
    if (mode != kPauseMenu) {
        const Distance distance = MeasureDistance();
        if (distanceLine.Text().IsEmpty() || !distance.Same(shownDistance)) {
            shownDistance = distance;
            distanceLine.Measure(small, DistanceWords(distance));
        }
        const int32_t width = distanceLine.Measure(small, distanceLine.Text());
        Queue(small, distanceLine.Text(), W - kDistanceInset - width, y, kWhiteText);
    }
    const Tee* tee = game->GetTee();
    if (tee && tee->State() == Tee::kLoaded) {
        const Vector2 aim = tee->aimVector;
        const float s = std::sqrt(aim.x * aim.x + aim.y * aim.y);
        // A pull of length 1 is written as 50% and one of length 2 as 100%; the least pull shown,
        // 0.075, comes out as 4%.
        if (s >= kLeastStretch) {
            if (aimLine.Text().IsEmpty() || std::memcmp(&aim, &shownAim, sizeof aim) != 0) {
                shownAim = aim;
                aimLine.Measure(small, String::Wrap("Power: ") +
                                           String::FromDecimal(static_cast<int32_t>(0.5f + 50.0f * s)) + "%  Aim: " +
                                           String::FromReal(AimElevation(aim.x, aim.y), 1));
            }
            const int32_t width = aimLine.Measure(small, aimLine.Text());
            Queue(small, aimLine.Text(), (W - width) >> 1, 4, kWhiteText);
        }
    }
    if (small) {
        small->Flush();
    }

    Font* caption = captionFont.Get();
    const String* line = nullptr;
    uint32_t colour = kWhiteText;
    // Tested before the hole record, so the out of bounds message takes the place of the hole's
    // name.
    if (mode == kOutOfBounds) {
        line = &outOfBounds;
        colour = kPinkText;
    } else if (game->holeRecord) {
        line = &game->holeRecord->name;
    }
    if (line) {
        const int32_t width = captionLine.Measure(caption, *line);
        Queue(caption, captionLine.Text(), (W - width) >> 1, y, colour);
    }
    if (caption) {
        caption->Flush();
    }
}

String WobbleUI::ResultTitle(float rating, int32_t shots, bool exclaim) {
    if (rating == 10.0f) {
        return String::Wrap(exclaim ? "Perfect!" : "Perfect");
    }
    if (shots == 0) {
        return String::Wrap("???");
    }
    if (shots == 1) {
        return String::Wrap(exclaim ? "Hole in One!" : "Hole in One");
    }
    return String::Wrap(exclaim ? "Level Complete" : "Level Complete!");
}
