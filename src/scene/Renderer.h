#pragma once

#include <cstdint>

#include "core/BlockPool.h"
#include "core/Matrix.h"
#include "core/Ref.h"

struct Frustum;
class Node;
class Object;
class Shape;
struct RoomView;

// The unit of a frame's drawing: what is queued between the first submission
// and the flush, and what shapes draw from (Shape::Render).
struct RenderGroup {
    // The view that was current when the group began.
    const RoomView* view;
    // Not counted: the lights (a container's own) the group's items are lit by.
    Object* key;
};

struct DrawRecord {
    // The world matrix, owned by the caller or the matrix pool; valid until
    // the end of the frame's flush.
    const Matrix* matrix;
    // The current group at submission; null when none began.
    RenderGroup* group;
    // A mesh's section, -1 for the whole shape, 0 for single-part shapes.
    int32_t part;
    // The vertex components to feed: the shape's AND what the shader reads.
    uint32_t components;
    Shape* geometry;
};

using RenderItem = DrawRecord;

// A drawing pass handed down the scene by Draw and DrawTransformed. A part is
// drawn when its flags share a bit with the any-of mask and hold every bit of
// the all-of mask; the inherited mask narrows as the pass goes down a tree.
// Groups and the matrices composed while drawing come from pools that keep
// their blocks from frame to frame.
class Renderer {
public:
    // The visible flag of components.
    static constexpr uint16_t kDefaultAnyOf = 0x2;

    Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    virtual ~Renderer();

    // Starts a group of submissions keyed by the object (a container's light
    // set, so that its kids are lit by its lights). Nothing here.
    virtual void BeginGroup(const Ref<Object>& key);
    // Whether the node lies in front of the view being drawn. Only a camera
    // that draws several rooms through portals at once narrows this: then the
    // node's z axis, turned into eye space, must not point away from the eye.
    virtual bool IsInFront(const Node* node) const;
    // Queues one drawable: the shape (whose Render draws it), the shader to
    // draw it with (a material's, or none: then nothing is queued), its world
    // matrix (which must stay valid until the next flush) and its part (a
    // mesh's section, or -1 for the whole shape). A pass that queues nothing
    // ignores it.
    virtual void Submit(Shape* shape, Object* shader, const Matrix& world, int32_t part);
    // Draws what was queued since the last flush and empties the queues.
    // Here only the matrices go back to their pool.
    virtual void Flush();

    // A matrix from the pool, valid until the pool is recycled at the end of
    // the flush.
    Matrix* AllocateMatrix() { return static_cast<Matrix*>(matrixPool.Allocate()); }
    // A group from the pool, valid until the pass ends its frame.
    RenderGroup* AllocateGroup() { return static_cast<RenderGroup*>(groupPool.Allocate()); }
    // The pools' blocks become free for the next frame.
    void RecycleMatrices() { matrixPool.Recycle(); }
    void RecycleGroups() { groupPool.Recycle(); }
    const BlockPool& MatrixPool() const { return matrixPool; }
    const BlockPool& GroupPool() const { return groupPool; }

    // Whether a drawable with the flags passes the two masks.
    bool Admits(uint32_t componentFlags) const {
        const uint32_t bits = componentFlags & 0xFFFFu;
        return (bits & anyOfMask) != 0 && (bits & allOfMask) == allOfMask;
    }

    uint16_t anyOfMask = kDefaultAnyOf;
    uint16_t allOfMask = 0;
    uint16_t inheritedMask = 0;
    // The view being drawn; with none, nothing is culled by view planes.
    const RoomView* roomView = nullptr;
    // Stamped into every item submitted.
    RenderGroup* group = nullptr;
    // What containers cull their kids against: the current view's.
    const Frustum* frustum = nullptr;

private:
    BlockPool groupPool;
    BlockPool matrixPool;
};
