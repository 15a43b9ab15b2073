#pragma once

#include "scene/Node.h"

// A marker node (start and end points, regions, paths). Only its place among
// the node kinds is declared so far: scene walks hand it to
// Visitor::VisitLocator.
class Locator : public Node {};
