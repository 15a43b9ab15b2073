#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"

class Node;
class Object;
class Shape;
struct RoomView;

// A drawing pass handed down the scene by Draw and DrawTransformed. A part is
// drawn when its flags share a bit with the any-of mask and hold every bit of
// the all-of mask; the inherited mask narrows as the pass goes down a tree.
class Renderer {
public:
    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    virtual ~Renderer();

    // A matrix from the pass's pool, valid until the pass ends.
    Matrix* TakeMatrix();
    // Gives every matrix back to the pool for the next pass.
    void EndPass() { used = 0; }
    // Starts a group of submissions keyed by the object (a container's light
    // set, so that its kids are lit by its lights).
    virtual void BeginGroup(const Ref<Object>& key);
    // Whether the node lies in front of the view being drawn. Only a camera
    // that draws several rooms through portals at once narrows this; every
    // other pass draws whatever its masks admit.
    virtual bool IsInFront(const Node* node) const;
    // Queues one drawable: the shape (whose Render draws it), the shader to
    // draw it with (a material's, or none), its world matrix (which must stay
    // valid until the pass ends) and its part (a mesh's section, or -1 for
    // the whole shape). A pass that queues nothing ignores it.
    virtual void Submit(Shape* shape, Object* shader, const Matrix& world, int32_t part);

    uint16_t anyOfMask = 0x2;
    uint16_t allOfMask = 0;
    uint16_t inheritedMask = 0;
    // The view being drawn; with none, nothing is culled by view planes.
    const RoomView* roomView = nullptr;

private:
    static constexpr int32_t kBlock = 32;

    // Blocks of kBlock matrices; a block never moves once made.
    Array<Matrix*> blocks;
    int32_t used = 0;
};
