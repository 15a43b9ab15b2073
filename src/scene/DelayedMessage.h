#pragma once

#include <cstdint>

#include "scene/Message.h"

// One entry of the process-wide queue of messages waiting for their time.
// Entries come from a free list, are never released, and each holds one
// reference to its own message for good, so a receiver's passing reference
// never destroys it.
struct DelayedMessage {
    // Milliseconds between the previous entry's due time (for the first entry:
    // now) and this one's. A full word: a delay beyond 16 bits keeps its value.
    int32_t delay = 0;
    UberMessage message;
    // The subject, kept alive while the entry waits: a receiver is never
    // handed a subject that died meanwhile. Empty when the subject is the
    // queued message itself or is not held by anyone yet.
    Ref<Object> subjectHold;
    DelayedMessage* next = nullptr;
};

// Queues a copy of the message for delivery after delay milliseconds of game
// time (a delay below 1 counts as 1). A message without a subject gets the
// queued copy as its subject. Returns the entry.
DelayedMessage* PostMessage(int32_t delay, const UberMessage& message);
DelayedMessage* PostMessageNow(const UberMessage& message);
// Advances the queue by the engine clock's step and delivers what is due.
void DeliverMessages();
// The same with an explicit step in milliseconds.
void DeliverMessages(int32_t step);
// Drops every queued message addressed to the object, and delivers at once
// every one whose subject it is (a message both to and about it is dropped).
void FlushMessages(const Object* object);
// Removes an entry without delivering it; an entry not queued is left alone.
void CancelMessage(DelayedMessage* entry);
// The entry due first, or null.
DelayedMessage* FirstDelayedMessage();
