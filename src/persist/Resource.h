#pragma once

#include <cstdint>

#include "core/String.h"
#include "persist/ResourceKind.h"

class Module;

// A named file of one kind, and once resolved where it lies: a plain record,
// used by value. A lookup record is {kind, no module, read, name}; resolving
// fills in the path, the size and the module that holds the file (or that
// takes a write). The size is below 1 when no file was found.
//
// Only the name's last path component is matched against file names; a name
// may also carry folders of its own below the kind's folder
// ("Archive/Holes/Hole3").
struct Resource {
    // Mode bits.
    static constexpr uint32_t kRead = 0x1;
    static constexpr uint32_t kWrite = 0x2;
    static constexpr uint32_t kDelete = 0x4;
    // Objects made from library items are written as copies of them.
    static constexpr uint32_t kLibraryCopies = 0x8;

    Resource() = default;
    // A null kind is the default kind.
    Resource(ResourceKind* kind_, uint32_t mode_, const String& name_, Module* module_ = nullptr)
        : kind(kind_ ? kind_ : &ResourceKind::Default), module(module_), mode(mode_), name(name_) {}

    // The name, or when it is empty the file name of the path without its
    // extension, which is then kept as the name.
    const String& Name();
    // Marks the record resolved and, when it has no path yet, asks the
    // resource services to find the file.
    void Resolve();
    // Resolves when not resolved yet; true when a file was found, or when a
    // write has a path to go to.
    bool Exists();
    // Resolves when not resolved yet; true when the record's module may take
    // a write of its kind.
    bool IsWritable();
    // Changes the name to one that no resource of the kind has.
    void MakeUniqueName();
    // Removes the file; true when one was removed.
    bool Delete();

    bool IsFound() const { return size > 0; }

    // The one check of every resource name that comes from outside (course
    // and hole files, saves, scripts): an unsafe name is refused with an
    // "**ERR** " line naming the operation. Refused: the empty name, an
    // absolute path, "." and ".." parts, empty parts, backslashes, NUL and
    // control characters.
    static bool CheckName(const String& name, const char* operation);
    // The text after the last '/' (the whole name without one).
    static String LastComponent(const String& name);
    // The text from a path's last '.' on, when that dot is not the first
    // character and no '/' follows it; empty otherwise.
    static String Extension(const String& path);

    ResourceKind* kind = &ResourceKind::Default;
    Module* module = nullptr;
    uint32_t mode = kRead;
    String name;
    int32_t resolved = 0;
    String path;
    int32_t size = 0;
};
