#include "core/LinkedList.h"

#include <cstdlib>

namespace {

LinkedList::Node* freeNodes = nullptr;
int blocks = 0;

void FreeNode(LinkedList::Node* node) {
    node->next = freeNodes;
    freeNodes = node;
}

}  // namespace

LinkedList::~LinkedList() {
    Clear();
}

LinkedList::Node* LinkedList::AllocateNode() {
    if (!freeNodes) {
        // Blocks are never freed: the pool lives as long as the process.
        Node* block = static_cast<Node*>(std::malloc(sizeof(Node) * kNodesPerBlock));
        for (int i = 0; i < kNodesPerBlock - 1; ++i) {
            block[i].next = &block[i + 1];
        }
        block[kNodesPerBlock - 1].next = nullptr;
        freeNodes = block;
        ++blocks;
    }
    Node* node = freeNodes;
    freeNodes = node->next;
    return node;
}

void LinkedList::ReleaseNode(Node* node) {
    if (node) {
        FreeNode(node);
    }
}

int LinkedList::BlockCount() {
    return blocks;
}

void LinkedList::Append(void* item) {
    Node** link = &head;
    while (*link) {
        link = &(*link)->next;
    }
    Node* node = AllocateNode();
    node->item = item;
    node->next = nullptr;
    *link = node;
}

void LinkedList::Prepend(void* item) {
    Node* node = AllocateNode();
    node->item = item;
    node->next = head;
    head = node;
}

void* LinkedList::PopFront() {
    if (!head) {
        return nullptr;
    }
    Node* node = head;
    head = node->next;
    void* item = node->item;
    FreeNode(node);
    return item;
}

void* LinkedList::PopBack() {
    if (!head) {
        return nullptr;
    }
    Node** link = &head;
    while ((*link)->next) {
        link = &(*link)->next;
    }
    Node* node = *link;
    *link = nullptr;
    void* item = node->item;
    FreeNode(node);
    return item;
}

void LinkedList::Reverse() {
    Node* reversed = nullptr;
    while (head) {
        Node* next = head->next;
        head->next = reversed;
        reversed = head;
        head = next;
    }
    head = reversed;
}

void LinkedList::Clear() {
    if (!head) {
        return;
    }
    Node* last = head;
    while (last->next) {
        last = last->next;
    }
    last->next = freeNodes;
    freeNodes = head;
    head = nullptr;
}

void LinkedList::DeleteAll() {
    for (Node* node = head; node; node = node->next) {
        std::free(node->item);
    }
    Clear();
}
