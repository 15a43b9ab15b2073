#pragma once

#include <cstdint>

#include "core/String.h"

class Object;

// Turns resource names into objects. A name is a file (document) name,
// optionally followed by '#' and the name of an item in it.
namespace ResourceManager {

// The object of the name: the shared object for mode 4, else a copy made
// with the mode as copy flags. The caller takes its own reference. With the
// class flag a registered class of the name gives a new instance first.
Object* CreateNode(const String& name, int32_t mode, bool quiet, bool classStep);

}  // namespace ResourceManager
