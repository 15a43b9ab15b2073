#pragma once

#include "core/Array.h"
#include "runtime/HeadlessSystem.h"

// A frame's images, fills and texts as the headless System recorded them,
// issued again one by one: what any interface must at least do to draw the
// same frame.
void ReplayCalls(HeadlessSystem& system, const Array<HeadlessSystem::DrawCall>& calls);
