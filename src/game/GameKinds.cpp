/*
 * Keeps four resource kinds as function-local statics, each built at its first call, so later
 * callers and RegisterAll get the same object.
 */
#include "game/GameKinds.h"

namespace GameKinds {

ResourceKind& Holes() {
    static ResourceKind kind("Holes");
    return kind;
}

ResourceKind& Courses() {
    static ResourceKind kind("Courses");
    return kind;
}

ResourceKind& Templates() {
    static ResourceKind kind("Templates");
    return kind;
}

ResourceKind& Snapshots() {
    static ResourceKind kind("Snapshots");
    return kind;
}

void RegisterAll() {
    for (ResourceKind* kind : {&Holes(), &Courses(), &Templates(), &Snapshots()}) {
        ResourceKind::Register(kind);
    }
}

}  // namespace GameKinds
