#pragma once

#include <cstdint>

#include "core/Vector.h"

// Lines drawn straight through the display, for shapes drawn as lines (a
// curve's segments). The runtime's system installs itself; without one
// nothing is drawn.
class LinePainter {
public:
    virtual ~LinePainter() = default;

    // A line from "from" to "to" in the first colour (0xAARRGGBB), the second
    // deciding blending; space 1 draws with the current transforms; option
    // bit 1 adds an arrow head at "to".
    virtual void DrawArrow(const Vector& from, const Vector& to, uint32_t colour, uint32_t secondColour,
                           int32_t space, float width, int32_t options) = 0;

    // The installed painter, or null. Not owned.
    static LinePainter* Installed();
    // Null uninstalls.
    static void Install(LinePainter* painter);
};
