/*
 * Keeps one process-wide list of borrowed merger pointers, without duplicates, and offers a pair
 * of nodes to them in turn.
 */
#include "persist/NodeMerger.h"

#include "core/Array.h"

namespace {

// Built on first use, so a merger installed during static initialisation finds it ready.
Array<NodeMerger*>& Mergers() {
    static Array<NodeMerger*> list;
    return list;
}

}  // namespace

NodeMerger::~NodeMerger() {
    Remove(this);
}

void NodeMerger::Install(NodeMerger* merger) {
    if (merger && Mergers().Find(merger) < 0) {
        Mergers().Append(merger);
    }
}

void NodeMerger::Remove(NodeMerger* merger) {
    const int32_t at = Mergers().Find(merger);
    if (at >= 0) {
        Mergers().RemoveAt(at);
    }
}

void NodeMerger::MergeAll(Node* receiving, Node* incoming) {
    // A merger that removes itself meanwhile is passed over.
    for (int32_t i = 0; i < Mergers().Count(); ++i) {
        Mergers()[i]->MergeNodes(receiving, incoming);
    }
}
