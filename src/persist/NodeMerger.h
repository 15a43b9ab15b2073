#pragma once

class Node;

// What the library merge does when it meets two nodes of one kind, the
// incoming one into the receiving one: higher layers whose parts can merge
// (animators joining their animations) install one of these. Installed
// mergers live until they remove themselves.
class NodeMerger {
public:
    NodeMerger() = default;
    NodeMerger(const NodeMerger&) = delete;
    NodeMerger& operator=(const NodeMerger&) = delete;
    // Removes itself when still installed.
    virtual ~NodeMerger();

    virtual void MergeNodes(Node* receiving, Node* incoming) = 0;

    static void Install(NodeMerger* merger);
    static void Remove(NodeMerger* merger);
    // Every installed merger, in the order they were installed.
    static void MergeAll(Node* receiving, Node* incoming);
};
