#pragma once

#include "Screens.h"

// The launcher as the player sees it at full pull, the arm turned to the
// pull, in the sixth hole (whose shot pulls fully): the window is saved as
// "hole-1-6-full-pull.png", and the frame is
// drawn again without the character, then without the launcher too. The
// pixels that change between them are the character's and the launcher's
// (the launcher's also where the character covers it), and together they
// must show as one piece: no pixel of them further than a few pixels from
// the rest.
class PullScreen : public ScreenWatch {
public:
    PullScreen(ProgramRun& run, Checks& checks);

protected:
    bool Holds() override;
    void Look() override;
};
