/*
 * Keeps one process-wide painter pointer, which Install replaces without deleting the old painter.
 */
#include "geometry/LinePainter.h"

namespace {

LinePainter* installed = nullptr;

}  // namespace

LinePainter* LinePainter::Installed() {
    return installed;
}

void LinePainter::Install(LinePainter* painter) {
    installed = painter;
}
