#pragma once

#include "ui/Label.h"

class Tumblequince;

// The completion percentage, a text in the top-right corner of the screen.
// No screen of the game makes one.
class ScoreHUD : public Label {
public:
    ScoreHUD() = default;
    ~ScoreHUD() override = default;

    // Centred so that its right edge is a quarter line from the screen's
    // right edge and its middle three quarters of a line below the top;
    // nothing without a font.
    void OnResize(Viewport* viewport) override;
    // Stars found and holes completed over stars and holes in all, as a
    // percentage with one decimal (truncated) and "%"; "0.0%" when there is
    // nothing to count. Then placed for the screen.
    virtual void ShowPercent(Tumblequince* game);
};
