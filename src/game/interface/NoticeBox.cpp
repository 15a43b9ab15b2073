#include "game/interface/NoticeBox.h"

#include "core/ScreenSize.h"
#include "render/Font.h"
#include "ui/Icon.h"

namespace {

// The dialogs' backdrop in the "UI" texture: a rounded box (its corners of
// 24 pixels) whose corners keep their size while its middle stretches.
constexpr int32_t kOuterTopLeft[2] = {8, 568};
constexpr int32_t kInnerTopLeft[2] = {32, 592};
constexpr int32_t kInnerBottomRight[2] = {448, 992};
constexpr int32_t kOuterBottomRight[2] = {472, 1016};
// The notice's lines, as a fraction of the screen's width: a short sentence
// on one or two lines, wherever it is shown.
constexpr float kWidthOfScreen = 0.5f;
constexpr int32_t kBorders[2] = {(kInnerTopLeft[0] - kOuterTopLeft[0]) + (kOuterBottomRight[0] - kInnerBottomRight[0]),
                                 (kInnerTopLeft[1] - kOuterTopLeft[1]) + (kOuterBottomRight[1] - kInnerBottomRight[1])};

}  // namespace

NoticeBox::NoticeBox()
    : backdrop(new Panel(kOuterTopLeft, kInnerTopLeft, kInnerBottomRight, kOuterBottomRight, false, 0xFFFFFFFFu,
                         static_cast<int32_t>(kUITextureSize))),
      text(new TextBox()) {
    AddWidget(backdrop.Get());
    AddWidget(text.Get());
}

void NoticeBox::Say(const String& said, Font* font, int32_t roomBelow) {
    sentence = said;
    text->SetFont(font);
    text->SetColour(0xFFFFFFFFu);
    const int32_t line = font ? font->lineHeight : 0;
    const int32_t wrapped[2] = {static_cast<int32_t>(kWidthOfScreen * static_cast<float>(ScreenSize.width)), line};
    text->SetText(sentence, wrapped);
    // Half as much again above and below: the backdrop's shading needs
    // room to turn from its top edge to its bottom one.
    const int32_t margin[2] = {line, line + line / 2};
    size[0] = text->TextWidth() + 2 * margin[0];
    size[1] = text->TextHeight() + 2 * margin[1] + roomBelow;
    // Never smaller than the backdrop's corners.
    for (int32_t k = 0; k < 2; ++k) {
        if (size[k] < kBorders[k]) {
            size[k] = kBorders[k];
        }
    }
    backdrop->SetCentreSize(size[0] - kBorders[0], size[1] - kBorders[1]);
    const int32_t middle[2] = {X() + (size[0] >> 1), Y() + (size[1] >> 1)};
    backdrop->SetPosition(middle);
    const int32_t lines[2] = {middle[0], Y() + margin[1] + (text->TextHeight() >> 1)};
    text->SetPosition(lines);
}

void NoticeBox::CentreOn(int32_t x, int32_t y) {
    const int32_t corner[2] = {x - (size[0] >> 1), y - (size[1] >> 1)};
    SetPosition(corner);
}

void NoticeBox::GetExtents(int32_t min[2], int32_t max[2]) const {
    min[0] = min[1] = 0;
    max[0] = size[0];
    max[1] = size[1];
}

bool NoticeBox::HitTest(const int32_t[2], int32_t) const {
    return false;
}

Widget* NoticeBox::FindWidgetAt(const int32_t[2], bool, int32_t) {
    return nullptr;
}

bool NoticeBox::TouchDown(const TouchPoint*, int32_t, InputDevice*) {
    return false;
}

bool NoticeBox::TouchUp(const TouchPoint*, int32_t, InputDevice*) {
    return false;
}

bool NoticeBox::TouchMove(const TouchPoint*, const int32_t[2], int32_t, InputDevice*) {
    return false;
}
