#pragma once

#include "persist/ResourceKind.h"

// The game's own kinds of resource, made on first use and unregistered (index
// 0) until the game registers them when it activates: hole scenes, course
// files, hole templates and hole snapshots.
namespace GameKinds {

ResourceKind& Holes();
ResourceKind& Courses();
ResourceKind& Templates();
ResourceKind& Snapshots();

// Registers the four; a kind registered already keeps its index.
void RegisterAll();

}  // namespace GameKinds
