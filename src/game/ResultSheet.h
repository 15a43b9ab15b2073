#pragma once

#include <cstdint>

#include "core/Map.h"
#include "core/String.h"

// The lines of the result pop-up, label and value in display order, and the
// two flags by which the interface picks the pop-up's presentation: a course
// just unlocked first, then a course just completed, else the plain one.
struct ResultSheet {
    Map<String, String> lines;
    int32_t celebrate = 0;
    int32_t courseUnlocked = 0;
};
