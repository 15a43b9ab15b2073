#pragma once

#include <string>

#include "core/String.h"

struct Resource;

// A file's bytes as they stood before a write that may have to be taken
// back (a step of several writes whose last one failed): whether it
// existed, and its bytes when they could be read.
class FileBefore {
public:
    // Deletes the file; false when it stays, and a file found that stays is
    // logged under the operation with what that leaves.
    static bool Delete(Resource& file, const char* operation, const String& consequence);

    // Resolves the resource the write goes to and reads what is there.
    void Take(Resource& file);
    // The file Take read, as it stood: its bytes written back, whole or not
    // at all, or, where there was none, the file the write made deleted.
    // False when it cannot be, logged under the operation with what that
    // leaves.
    bool PutBack(const Resource& file, const char* operation, const String& consequence) const;
    // Whether the bytes read hold the text.
    bool Holds(const String& text) const;

    bool existed = false;
    bool read = false;
    std::string bytes;
};
