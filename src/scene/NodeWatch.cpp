/*
 * Keeps a watch on a node; Set takes only nodes, so Get may cast back.
 */
#include "scene/NodeWatch.h"

#include "scene/Node.h"

void NodeWatch::Set(Node* watched) {
    watch.Set(watched);
}

Node* NodeWatch::Get() const {
    return static_cast<Node*>(watch.Get());
}
