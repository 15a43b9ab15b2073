#pragma once

#include <cstdint>

class ProgramRun;
struct Checks;

// The bubble of a hole as the player sees it while it carries the
// character: once it has carried it for a while, the window is saved as
// "hole-1-9-bubble.png", and the frame is drawn again with the bubble's
// sphere hidden; around the character's screen point the two frames must
// differ, the bubble's pixels lying between the hole behind it and the
// bubble's pale blue. Watching costs no passes: the hole's touches keep
// their timing.
class BubbleScreen {
public:
    BubbleScreen(ProgramRun& run, Checks& checks) : run(run), checks(checks) {}

    // After each pass of the hole's touches.
    void AfterPass();
    // A failure when the bubble never carried the character long enough.
    void Finish();

private:
    void Check();

    ProgramRun& run;
    Checks& checks;
    // The passes the bubble has carried the character so far.
    int32_t carried = 0;
    bool taken = false;
};
