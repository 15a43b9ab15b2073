#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "object/Object.h"

// Counting frees a tree of objects, but not a graph in which an object refers
// back to one that holds it, which an object file may well describe (a kid
// referring to its holder by id). For owners that drop such a graph whole
// (checks of untrusted text, tests): every object reached from the given ones
// through object references, object lists and connection targets has its
// connections destroyed and its references and lists emptied, so that the
// last outside reference frees everything. The array ends up holding every
// object reached.
void UnlinkObjects(Array<Ref<Object>>& objects);
// Unlinks the graph and lets it go newest first, leaving the array empty: an
// object held by value in another (a barrel's sensor) is reached after its
// holder, and must be let go before the holder deletes it.
void DropObjects(Array<Ref<Object>>& objects);
