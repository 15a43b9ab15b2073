#pragma once

#include "Screens.h"

// The bubble of a hole as the player sees it while it carries the
// character: once it has carried it for a while, the window is saved as
// "hole-1-9-bubble.png", and the frame is drawn again with the bubble's
// sphere hidden; around the character's screen point the two frames must
// differ, the bubble's pixels lying between the hole behind it and the
// bubble's pale blue.
class BubbleScreen : public ScreenWatch {
public:
    BubbleScreen(ProgramRun& run, Checks& checks);

protected:
    bool Holds() override;
    void Look() override;
};
