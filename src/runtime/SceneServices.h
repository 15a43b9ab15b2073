#pragma once

#include "core/Array.h"

class Class;
class Container;
class Node;

// What the game's tick, load and unload ask of the scene, physics and
// resource layers, each one call, kept together so that the game code reads
// the same whichever layer answers.

// One frame of scene updating, nothing while the game is paused: due delayed messages, due script timers, the
// per-frame update of every container the camera listed, newest context
// first, then the portal crossings of the frame.
void UpdateFrame();
// Drops every update context; the next camera update makes a new one.
void ReleaseUpdateContexts();
// Every node below the container of the class (never the container
// itself), or, for a component class, every node holding such a part.
void FindAllOfClass(Container* container, const Class* base, Array<Node*>& found);
// The container in which started objects are put.
Container* StartRoomOf(Container* container);
// Empties the current physics world, when there is one.
void ResetPhysicsWorld();
// Lets every loaded resource go, so that every file may be loaded again.
void ClearResourceCaches();
