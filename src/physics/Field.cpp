/*
 * Keeps the current world's list of fields in step with the scene tree.
 */
#include "physics/Field.h"

#include "object/ClassOrder.h"
#include "physics/PhysicsWorld.h"

Field::~Field() {
    if (PhysicsWorld* world = PhysicsWorld::Current()) {
        world->RemoveField(this);
    }
}

Class* Field::StaticClass() {
    return ClassRecordOf<Field>("Field", Node::StaticClass(), nullptr, nullptr);
}

void Field::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) {
    PhysicsWorld* world = PhysicsWorld::Current();
    // A change reported for another node leaves the listing alone.
    if (node == this && world && oldParent) {
        world->RemoveField(this);
    }
    Node::ParentChanged(node, newParent, oldParent, mode, transfer);
    // Asked for again, as the base call may have changed which world is current.
    world = PhysicsWorld::Current();
    if (node == this && world && newParent) {
        world->AddField(this);
    }
}
