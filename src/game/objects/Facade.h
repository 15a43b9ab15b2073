#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "scene/Shape.h"

class Container;
class Mesh;

// The front outline of a hole, drawn as one flat mesh built from the curves
// named "Facade" in the hole's scenery. It is drawn only, never collided,
// and is a member of its hole: data never makes one.
class Facade : public Shape {
public:
    static constexpr int32_t kKind = 12;

    // The scene searched for outlines is the hole unless another is given.
    Facade(Container* owningHole, Container* searched);
    Facade(const Facade&) = delete;
    Facade& operator=(const Facade&) = delete;
    ~Facade() override;

    // Nothing to draw until an outline mesh is built.
    void Render(DrawRecord& record) override;

    // Not counted: the hole owns the facade.
    Container* hole = nullptr;
    Container* scene = nullptr;
    // The mesh matches the outlines.
    int32_t outlineBuilt = 0;
    Ref<Mesh> outlineMesh;
};
