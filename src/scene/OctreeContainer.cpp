/*
 * Makes empty octree containers and adds kids to them: a kid is admitted, listed and measured
 * before the node takes it.
 */
#include "scene/OctreeContainer.h"

#include "object/ClassOrder.h"

Class* OctreeContainer::StaticClass() {
    return ClassRecordOf<OctreeContainer>("Container", Container::StaticClass(), &OctreeContainer::Create, &OctreeContainer::CreateCopy);
}

Object* OctreeContainer::Create() {
    return new OctreeContainer();
}

Object* OctreeContainer::CreateCopy(const Object*) {
    return new OctreeContainer();
}

bool OctreeContainer::AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool) {
    bool listed = false;
    if (!Admit(kid, listed)) {
        return false;
    }
    // A kid that is listed already counts as added, and its placement is left alone.
    if (listed) {
        return true;
    }
    List(kid);
    GrowFor(kid);
    Node::AddKid(kid, mode, transfer, false);
    NoteKidMoved(kid);
    return true;
}
