#include "script/ScriptTimer.h"

#include "core/Ref.h"
#include "object/Clock.h"
#include "scene/Message.h"
#include "script/ScriptHandles.h"
#include "script/VirtualMachine.h"

namespace {

struct Entry {
    // Read as a signed 16-bit count of milliseconds.
    int32_t remaining = 0;
    int32_t key = 0;
    uint32_t subject = 0;
    uint32_t machine = 0;
    Entry* next = nullptr;
};

Entry* active = nullptr;
Entry* spare = nullptr;

Entry* Take() {
    if (spare) {
        Entry* entry = spare;
        spare = entry->next;
        return entry;
    }
    // Never freed: still reachable from one of the lists.
    return new Entry;
}

void Free(Entry* entry) {
    entry->next = spare;
    spare = entry;
}

// Unlinks the entry after the link; the walk goes on at the same link.
Entry* Unlink(Entry** link) {
    Entry* entry = *link;
    *link = entry->next;
    Free(entry);
    return entry;
}

// The end message of a dropped entry, when its machine and subject live.
void Deliver(uint32_t machineHandle, uint32_t subjectHandle, int32_t key) {
    Object* target = ScriptHandles::GetObject(machineHandle);
    Object* subject = ScriptHandles::GetObject(subjectHandle);
    if (!target || (subjectHandle && !subject)) {
        return;
    }
    Message end(~key, subject, target);
    KeepAlive hold(target);
    target->Receive(&end);
}

}  // namespace

bool ScriptTimer::Set(VirtualMachine* machine, Object* subject, int32_t key, int32_t milliseconds) {
    const uint32_t m = ScriptHandles::OfObject(machine);
    const uint32_t s = ScriptHandles::OfObject(subject);
    for (Entry* e = active; e; e = e->next) {
        if (e->machine == m && e->subject == s && e->key == key) {
            e->remaining = milliseconds;
            return false;
        }
    }
    Entry* entry = Take();
    entry->remaining = milliseconds;
    entry->key = key;
    entry->subject = s;
    entry->machine = m;
    entry->next = active;
    active = entry;
    return true;
}

void ScriptTimer::Remove(VirtualMachine* machine, Object* subject, int32_t key) {
    const uint32_t m = ScriptHandles::Find(machine);
    const uint32_t s = ScriptHandles::Find(subject);
    if (!m || (subject && !s)) {
        return;
    }
    for (Entry** link = &active; *link; link = &(*link)->next) {
        const Entry* e = *link;
        if (e->machine == m && e->subject == s && e->key == key) {
            Unlink(link);
            return;
        }
    }
}

void ScriptTimer::RemoveAll(Object* object) {
    const uint32_t h = ScriptHandles::Find(object);
    if (!h) {
        return;
    }
    Entry** link = &active;
    while (*link) {
        Entry* e = *link;
        if (e->machine == h) {
            Unlink(link);
        } else if (e->subject == h) {
            const uint32_t machine = e->machine;
            const int32_t key = e->key;
            Unlink(link);
            Deliver(machine, h, key);
            // The handler may have changed the list: start over (the entries
            // left about the object are ahead).
            link = &active;
        } else {
            link = &e->next;
        }
    }
}

void ScriptTimer::Tick() {
    const int32_t step = EngineClock()->TimeStep;
    Entry** link = &active;
    while (*link) {
        Entry* e = *link;
        if (!ScriptHandles::GetObject(e->machine) || (e->subject && !ScriptHandles::GetObject(e->subject))) {
            Unlink(link);
            continue;
        }
        if (static_cast<int16_t>(e->remaining) > 0) {
            e->remaining -= step;
            link = &e->next;
            continue;
        }
        const uint32_t machine = e->machine;
        const uint32_t subject = e->subject;
        const int32_t key = e->key;
        // The walk goes on at the same link: what now follows the
        // predecessor.
        Unlink(link);
        KeepAlive hold(ScriptHandles::GetObject(machine));
        Deliver(machine, subject, key);
        // A handler that took the predecessor itself off the list leaves the
        // link pointing into a spare entry: the rest of the list waits for
        // the next tick.
        Entry** check = &active;
        while (*check && check != link) {
            check = &(*check)->next;
        }
        if (check != link) {
            return;
        }
    }
}

void ScriptTimer::CancelAll() {
    while (active) {
        Unlink(&active);
    }
}

int32_t ScriptTimer::ActiveCount() {
    int32_t n = 0;
    for (const Entry* e = active; e; e = e->next) {
        ++n;
    }
    return n;
}
