#pragma once

// A singly linked list of pointers. Its nodes come from one global pool that
// grows a 128-byte block (16 nodes) at a time and recycles freed nodes, so a
// list never calls the allocator per item. The items are not owned.
class LinkedList {
public:
    struct Node {
        void* item;
        Node* next;
    };
    static constexpr int kNodesPerBlock = 16;

    LinkedList() = default;
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;
    virtual ~LinkedList();

    void Append(void* item);
    void Prepend(void* item);
    // The first or last item, taken out; null for an empty list.
    void* PopFront();
    void* PopBack();
    void Reverse();
    // Gives every node back to the pool in one splice; the items are untouched.
    void Clear();
    // Frees every item with plain memory release (items are plain records,
    // allocated with malloc), then clears.
    void DeleteAll();

    Node* Head() const { return head; }
    bool IsEmpty() const { return head == nullptr; }

    static Node* AllocateNode();
    // Gives a node taken with AllocateNode back to the pool.
    static void ReleaseNode(Node* node);
    // Blocks the pool has taken from the heap so far.
    static int BlockCount();

private:
    Node* head = nullptr;
};
