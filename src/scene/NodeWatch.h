#pragma once

#include "object/ObjectWatch.h"

class Node;

// A watch on a node: a pointer that does not keep it alive and turns null
// when the node is destroyed.
class NodeWatch {
public:
    NodeWatch() = default;
    explicit NodeWatch(Node* watched) { Set(watched); }
    NodeWatch(const NodeWatch&) = delete;
    NodeWatch& operator=(const NodeWatch&) = delete;

    void Set(Node* watched);
    Node* Get() const;

private:
    ObjectWatch watch;
};
