#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A rectangle of the frame in pixels: the columns from left up to right and
// the rows from top up to bottom, neither end included.
struct Area {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
};

// What the window shows, read back from the program's GL context: rows from
// the top, four bytes (red, green, blue, alpha) a pixel.
struct Screen {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;

    // Reads the frame last drawn (the back buffer keeps it after the swap
    // on the platform's X11 surfaces); false without a current context.
    bool Grab();
    // As a PNG file.
    bool Save(const std::string& path) const;

    // The pixel's four bytes.
    const uint8_t* Pixel(int32_t x, int32_t y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    // The pixel differs from the other frame's beyond the blend's rounding
    // (the frames are the same size).
    bool Differs(const Screen& other, int32_t x, int32_t y) const;
    // A pixel no brighter than a scene's darkest shade (the outlines and
    // shadows stay above it).
    bool Black(int32_t x, int32_t y) const;
    // The rows (nearly) all black across the area at its top and at its
    // bottom.
    int32_t BlackRowsAtTop(const Area& area) const;
    int32_t BlackRowsAtBottom(const Area& area) const;
    // The side of the largest square of black pixels in the area.
    int32_t LargestBlackSquare(const Area& area) const;
};

class Component;
class ProgramRun;
struct Checks;

// Where the run's screenshots go: a folder ending in '/', made when missing
// (empty: none are taken).
void SetScreenFolder(const std::string& folder);
// A few passes for the frame to settle (or the passes given: none for the
// frame of the pass just run), then the window as drawn, saved as
// "<name>.png" in the screenshots' folder. False, checked, when it could
// not be read.
bool TakeScreen(ProgramRun& run, Checks& checks, const std::string& name, Screen& screen, int32_t settle = -1);

// A hole in play as a player sees it: the tee on screen, and inside the
// Volume the scene reaches every edge (no black rows at its top or bottom,
// where the view went past what the hole draws) and nothing of it is a
// solid black block (the front outline drawn without its colour, or a
// sprite without its texture). Outside the Volume the black is the
// interface's own.
void CheckHoleFrame(ProgramRun& run, const Screen& screen, Checks& checks, const std::string& what);

// The same frame drawn again with the component hidden, read into the
// screen; then the component shows again and the frame is drawn as it was.
// The clock has not moved, so nothing else changes. False when the frame
// could not be read.
bool GrabWithout(ProgramRun& run, Component& hidden, Screen& screen);
// The same with every component of the list hidden at once.
bool GrabWithout(ProgramRun& run, const std::vector<Component*>& hidden, Screen& screen);

// A look at the window taken once while a hole plays: after each pass it
// asks whether what it waits for holds, and once that has held for its
// passes in a row, it looks. Watching costs no passes: the hole's touches
// keep their timing.
class ScreenWatch {
public:
    // What Finish says when it never looked.
    ScreenWatch(ProgramRun& run, Checks& checks, int32_t passes, const std::string& missed)
        : run(run), checks(checks), passes(passes), missed(missed) {}
    virtual ~ScreenWatch() = default;

    // After each pass of the hole.
    void AfterPass();
    // A failure when it never looked.
    void Finish();

protected:
    // What it waits for holds after this pass.
    virtual bool Holds() = 0;
    virtual void Look() = 0;

    ProgramRun& run;
    Checks& checks;

private:
    const int32_t passes;
    const std::string missed;
    int32_t held = 0;
    bool taken = false;
};
