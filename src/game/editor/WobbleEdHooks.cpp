#include "game/editor/WobbleEd.h"

// The play test and the zone toggles are the play-test's and the zones'
// own; until they are in, their commands do nothing.
void WobbleEd::StartPlayTest() {}

void WobbleEd::ReloadHole() {}

void WobbleEd::ToggleThumbnailZone() {}

void WobbleEd::ToggleAimZone() {}

void WobbleEd::TogglePlayZone() {}
