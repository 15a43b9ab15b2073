/*
 * Resets tutorials and modes, then marks the totals stale so UpdateProgress recomputes them.
 */
#include "game/Tumblequince.h"

void Tumblequince::ResetProgress() {
    tutorials.Clear();
    SetBuild(0);
    SetScreenshotMode(0);
    progressDirty = 1;
}
