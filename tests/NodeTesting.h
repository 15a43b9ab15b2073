#pragma once

#include "core/String.h"
#include "scene/Node.h"

// Makes a node of the class with a name, under a parent when one is given.
template <class T = Node>
T* MakeNode(const char* name, Node* parent = nullptr) {
    T* node = new T();
    node->SetName(String::Wrap(name));
    if (parent) {
        parent->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
    }
    return node;
}
