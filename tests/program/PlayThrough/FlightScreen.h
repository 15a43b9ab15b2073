#pragma once

#include "Screens.h"

// The launcher as the player sees it while the character flies: some passes
// after the character has left it, the window is saved as
// "hole-1-1-flight.png", and the frame is drawn again with the band hidden;
// the pixels that differ are the band's red. Each of them must lie on the
// arm: inside the arm's box as projected onto the screen, widened across
// the arm to the band's length (a band lying across the arm sticks out
// beyond its sides) and grown by a few pixels.
class FlightScreen : public ScreenWatch {
public:
    FlightScreen(ProgramRun& run, Checks& checks);

protected:
    bool Holds() override;
    void Look() override;
};
