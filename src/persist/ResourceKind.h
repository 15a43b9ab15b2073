#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

// A kind of resource: the folder its files lie in within a module, and its
// index in the process-wide kind list, by which every per-kind table (a
// module's folders, its writable-kinds mask) is indexed. Entry 0 of the list
// is always the default kind, whose name is empty and which no module has a
// folder for.
//
// Indices follow the order of registration, which is the caller's: nothing
// may assume which index a kind has, and anything indexed by kind is built
// after registration.
class ResourceKind {
public:
    // The engine's kinds; unregistered (index 0) until someone registers them.
    static ResourceKind Default;
    static ResourceKind Objects;
    static ResourceKind Fonts;
    static ResourceKind Textures;
    static ResourceKind Shaders;
    static ResourceKind Scripts;
    static ResourceKind Sounds;
    static ResourceKind Screenshots;
    static ResourceKind Maps;
    static ResourceKind Games;

    // The name is the folder name, without or with its final "/".
    explicit ResourceKind(const char* folderName);
    ResourceKind(const ResourceKind&) = delete;
    ResourceKind& operator=(const ResourceKind&) = delete;
    // Leaves the kind list: the last entry moves into this kind's place,
    // keeping its own index.
    ~ResourceKind();

    // Gives the kind its index and its "/"; a kind of a name registered
    // already shares that entry's index and is not added again.
    static void Register(ResourceKind* kind);

    // The registered kinds, the default kind first; 0 before any registration.
    static int32_t Count();
    static ResourceKind* At(int32_t index);

    const String& GetName() const { return name; }
    int32_t GetIndex() const { return index; }
    bool IsDefault() const { return index == 0; }

private:
    String name;
    int32_t index = 0;
};
