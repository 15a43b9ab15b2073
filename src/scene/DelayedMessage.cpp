#include "scene/DelayedMessage.h"

#include <utility>

#include "object/Clock.h"

namespace {

DelayedMessage* queue = nullptr;
DelayedMessage* freeList = nullptr;

DelayedMessage* TakeEntry() {
    DelayedMessage* entry = freeList;
    if (entry) {
        freeList = entry->next;
        entry->next = nullptr;
        return entry;
    }
    entry = new DelayedMessage;
    entry->message.AddRef();
    return entry;
}

// Puts an unlinked entry on the free list. What it held is released only
// once it is there, so a destructor that posts or flushes finds the queue
// and the free list whole.
void FreeEntry(DelayedMessage* entry) {
    Ref<Object> destination = std::move(entry->message.destination);
    Ref<Object> subject = std::move(entry->subjectHold);
    entry->message.subject = nullptr;
    entry->next = freeList;
    freeList = entry;
}

// Takes the entry at *link out of the queue; the entry after it keeps its
// due time.
DelayedMessage* Unlink(DelayedMessage** link) {
    DelayedMessage* entry = *link;
    *link = entry->next;
    if (entry->next) {
        entry->next->delay += entry->delay;
    }
    entry->next = nullptr;
    return entry;
}

void Deliver(DelayedMessage* entry) {
    UberMessage& message = entry->message;
    if (message.destination) {
        message.destination->Receive(&message);
    }
}

}  // namespace

DelayedMessage* PostMessage(int32_t delay, const UberMessage& message) {
    DelayedMessage* entry = TakeEntry();
    // A due time at or before now would let a receiver that posts again keep
    // one delivery pass going for ever.
    int32_t d = delay < 1 ? 1 : delay;
    DelayedMessage** link = &queue;
    while (*link && (*link)->delay < d) {
        d -= (*link)->delay;
        link = &(*link)->next;
    }
    entry->delay = d;
    entry->message.CopyFrom(message);
    if (!entry->message.subject) {
        entry->message.subject = &entry->message;
    } else if (entry->message.subject->GetRefCount() > 0) {
        // An object nobody holds yet would be destroyed by the release.
        entry->subjectHold = entry->message.subject;
    }
    entry->next = *link;
    if (entry->next) {
        entry->next->delay -= d;
    }
    *link = entry;
    return entry;
}

DelayedMessage* PostMessageNow(const UberMessage& message) {
    return PostMessage(0, message);
}

void DeliverMessages() {
    DeliverMessages(EngineClock()->TimeStep);
}

void DeliverMessages(int32_t step) {
    if (!queue) {
        return;
    }
    queue->delay -= step;
    while (queue && queue->delay <= 0) {
        DelayedMessage* entry = Unlink(&queue);
        Deliver(entry);
        FreeEntry(entry);
    }
}

void FlushMessages(const Object* object) {
    DelayedMessage** link = &queue;
    while (*link) {
        DelayedMessage* entry = *link;
        if (entry->message.destination == object) {
            FreeEntry(Unlink(link));
        } else if (entry->message.subject == object) {
            Unlink(link);
            Deliver(entry);
            FreeEntry(entry);
        } else {
            link = &entry->next;
            continue;
        }
        // A receiver, or a destructor run by a release, may have taken out the
        // entry that held the link: start again from the head, where every
        // entry left is still queued.
        link = &queue;
    }
}

void CancelMessage(DelayedMessage* entry) {
    for (DelayedMessage** link = &queue; *link; link = &(*link)->next) {
        if (*link == entry) {
            FreeEntry(Unlink(link));
            return;
        }
    }
}

DelayedMessage* FirstDelayedMessage() {
    return queue;
}
