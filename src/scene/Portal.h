#pragma once

#include "scene/Node.h"

// A doorway node that joins two places of the scene. Only its place among
// the node kinds is declared so far: scene walks hand it to
// Visitor::VisitPortal.
class Portal : public Node {};

// Moves the nodes whose crossings were queued during the frame into the
// rooms beyond; the frame update calls it last. No crossing is queued yet.
void ApplyPortalCrossings();
