#pragma once

#include <cstdint>

class ByteStreamBuffer;
class Game;
class Object;

// A world held in memory as a text object file (".cog"), library objects
// written as copies: how the course editor makes the independent copy of a
// hole that a play test plays.

// Writes the current game (with wholeGame) or its world into the buffer,
// emptied first. False, the buffer left empty, when there is nothing to
// write or the writing failed.
bool SaveWorldToBuffer(ByteStreamBuffer& buffer, bool wholeGame);
// The current game loads the buffer's object (its world unloaded first; a
// container becomes the world, its players bound when bind is non-zero).
// Nothing happens for an empty buffer. True when a world was read.
bool LoadWorldFromBuffer(ByteStreamBuffer& buffer, int32_t bind);

// The same for an explicit object and game.
bool WriteObjectToBuffer(ByteStreamBuffer& buffer, Object* object);
bool ReadWorldFromBuffer(ByteStreamBuffer& buffer, Game* game, bool bind);
