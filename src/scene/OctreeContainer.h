#pragma once

#include <cstdint>

#include "scene/ListContainer.h"
#include "scene/Octree.h"

// A list container that carries an octree of nodes, set up empty and kept
// so. Every kid operation is the list container's, but for the order of
// AddKid: the kid is listed and the bounds tested before the node takes it,
// so the test sees the kid where it was before it moved.
class OctreeContainer : public ListContainer {
public:
    OctreeContainer() = default;
    // An empty container: the octree is never copied.
    OctreeContainer(const OctreeContainer& other) : ListContainer(other) {}
    ~OctreeContainer() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    bool AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) override;

    NodeOctree octree;
};
