#pragma once

#include <string>

#include "core/String.h"

struct Resource;

// A file's bytes as they stood before a write that may have to be taken
// back (a step of several writes whose last one failed): whether it
// existed, and its bytes when they could be read.
class FileBefore {
public:
    // Resolves the resource the write goes to and reads what is there.
    void Take(Resource& file);
    // Writes the bytes back at the path, whole or not at all; false when
    // they were not read or cannot be written.
    bool PutBack(const String& path) const;

    bool existed = false;
    bool read = false;
    std::string bytes;
};
