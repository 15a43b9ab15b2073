#pragma once

// One process-wide observer of counted things going away (objects and byte
// buffers), for code that keeps plain ids of them and must forget an id
// before its address can name something else. Nothing is told until a
// watcher is installed; the watcher must not touch the dying thing.
namespace DestructionWatch {

using Watcher = void (*)(const void* thing);

// Replaces the watcher (null removes it).
void Install(Watcher watcher);

extern Watcher installed;

inline void Tell(const void* thing) {
    if (installed) {
        installed(thing);
    }
}

}  // namespace DestructionWatch
