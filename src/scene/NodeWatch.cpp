#include "scene/NodeWatch.h"

namespace {

NodeWatch* first = nullptr;

}  // namespace

void NodeWatch::Set(Node* watched) {
    if (watched == node) {
        return;
    }
    if (node) {
        (previous ? previous->next : first) = next;
        if (next) {
            next->previous = previous;
        }
        next = previous = nullptr;
    }
    node = watched;
    if (node) {
        next = first;
        if (first) {
            first->previous = this;
        }
        first = this;
    }
}

void NodeWatch::Gone(const Node* gone) {
    for (NodeWatch* watch = first; watch;) {
        NodeWatch* following = watch->next;
        if (watch->node == gone) {
            watch->Set(nullptr);
        }
        watch = following;
    }
}
