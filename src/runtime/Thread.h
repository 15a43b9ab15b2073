#pragma once

#include "core/RefCounter.h"

// A thread of control between tasks: the token that a firing passes along to
// the tasks it starts. A task holds one count on every link of the chain it
// runs for (the token and each next after it) for as long as it runs; a
// link is deleted when its last holder lets go.
class Thread : public RefCounter {
public:
    Thread() = default;
    explicit Thread(Thread* next_) : next(next_) {}
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() override = default;

    // Adds one count to every link of the chain (none for no thread).
    static void HoldChain(Thread* chain);
    // Drops one count from every link, first to last. A link's next is read
    // before the link is let go, so a link that dies on it is not read again.
    static void ReleaseChain(Thread* chain);

    // The thread this one continues; none for a start point's own. Not
    // counted: the tasks count every link themselves.
    Thread* next = nullptr;
};
