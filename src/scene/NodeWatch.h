#pragma once

class Node;

// A pointer to a node that does not keep it alive and turns null when the
// node is destroyed, for what must remember a node across frames without
// owning it (the last pick of a touch). Watches that point at a node form one
// process-wide list, which every node's destructor clears itself from.
class NodeWatch {
public:
    NodeWatch() = default;
    explicit NodeWatch(Node* watched) { Set(watched); }
    NodeWatch(const NodeWatch&) = delete;
    NodeWatch& operator=(const NodeWatch&) = delete;
    ~NodeWatch() { Set(nullptr); }

    void Set(Node* watched);
    Node* Get() const { return node; }

    // Clears every watch of the node; its destructor calls it.
    static void Gone(const Node* node);

private:
    Node* node = nullptr;
    NodeWatch* next = nullptr;
    NodeWatch* previous = nullptr;
};
