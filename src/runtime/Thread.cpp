/*
 * Walks a thread chain along its next links, adding or dropping one count on each.
 */
#include "runtime/Thread.h"

void Thread::HoldChain(Thread* chain) {
    for (Thread* link = chain; link; link = link->next) {
        link->AddRef();
    }
}

void Thread::ReleaseChain(Thread* chain) {
    Thread* link = chain;
    while (link) {
        Thread* after = link->next;
        link->Release();
        link = after;
    }
}
