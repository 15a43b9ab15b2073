#pragma once

#include <cstdint>

class Object;
class VirtualMachine;

// Timers that turn a stream of repeated event messages into one start and
// one end: a machine sets one per (machine, subject, key) when a "+" handler
// runs, every further message renews it, and once it runs out the machine
// gets the end message (the complement of the key) about the subject. Entries
// name machine and subject by script handle, so an entry whose machine or
// subject is gone is dropped without a message. Entries are pooled and never
// freed.
class ScriptTimer {
public:
    // True when a new timer started; a running one of the same triple only
    // has its time set again (false).
    static bool Set(VirtualMachine* machine, Object* subject, int32_t key, int32_t milliseconds);
    // Drops the matching timer without a message.
    static void Remove(VirtualMachine* machine, Object* subject, int32_t key);
    // Drops the timers of a machine silently and those about a subject with
    // their end messages, delivered at once.
    static void RemoveAll(Object* object);
    // Once per frame: counts every timer down by the frame step; one already
    // run out fires (so a 300 ms timer with 100 ms frames fires on the fourth
    // tick).
    static void Tick();
    // Drops every timer without messages (the world is unloaded).
    static void CancelAll();
    static int32_t ActiveCount();
};
