/*
 * Turns the game's star and hole totals into a percentage text and keeps it in the screen's
 * corner. The text is set before it is placed, because the position depends on the text's width.
 */
#include "game/interface/ScoreHUD.h"

#include "game/Tumblequince.h"
#include "render/Font.h"
#include "runtime/System.h"
#include "scene/Viewport.h"

void ScoreHUD::OnResize(Viewport* viewport) {
    Font* font = GetFont();
    if (!font || !viewport) {
        return;
    }
    const int32_t line = font->lineHeight;
    const int32_t w = Width();
    // On a viewport 800 wide, a text 100 wide with line height 20 is centred at 745, 15, its right
    // edge at 795.
    const int32_t point[2] = {viewport->width - w / 2 - line / 4, line / 4 + line / 2};
    SetPosition(point);
}

void ScoreHUD::ShowPercent(Tumblequince* game) {
    if (!game) {
        return;
    }
    const WobbleData& totals = game->Totals();
    const float found = static_cast<float>(totals.starsFound) + static_cast<float>(totals.completedCount);
    const float all = static_cast<float>(totals.starsTotal) + static_cast<float>(totals.holeCount);
    // Nothing to count is nothing done, not 0 / 0.
    const float percent = all != 0.0f ? found * 100.0f / all : 0.0f;
    SetText(String::FromReal(percent, 1) + "%");
    System* system = CurrentSystem().Get();
    if (system) {
        OnResize(&system->ScreenViewport());
    }
}
