#pragma once

#include <cstdint>

#include "core/Colour.h"
#include "core/Ref.h"
#include "game/objects/Profile.h"
#include "scene/Shape.h"

class Box;
class Container;
class Mesh;

// The front outline of a hole, drawn as one flat, unlit mesh: every curve
// named "Facade" on the hole's static scenery, clipped to the hole's Volume
// box, merged where outlines meet, closed and filled. Built on the first
// render and kept until OutlineBuilt is cleared (the course editor clears it
// after its edits); it watches nothing. Drawn only, never collided, and a
// member of its hole: data never makes one.
class Facade : public Shape {
public:
    static constexpr int32_t kKind = 12;
    // The depth the mesh lies at.
    static constexpr float kDepth = -0.55f;
    // How far the bounds reach past the Volume box.
    static constexpr float kBoundsMargin = 0.1f;
    // The bounds without a Volume box.
    static constexpr float kUnboundedReach = 1000.0f;
    // The most points a "Facade" curve may have; a longer one is left out,
    // and logged. Joining and closing outlines compare their segments
    // pairwise, so a damaged file's curve of a million points would keep a
    // build busy for minutes; a scenery tile's outline has a handful.
    static constexpr int32_t kMaxCurvePoints = 8192;

    // The scene searched for outlines is the hole unless another is given.
    Facade(Container* owningHole, Container* searched);
    Facade(const Facade&) = delete;
    Facade& operator=(const Facade&) = delete;
    ~Facade() override;

    // Submits the facade (part 0) with the facade material; without the
    // material nothing is queued.
    void Draw(Renderer& renderer, const Matrix& world) override;
    // The same with the shader given as the extra word, else the facade
    // material.
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    // Builds first when the outline is not built; then the mesh draws.
    void Render(DrawRecord& record) override;
    uint32_t VertexFormat() const override;

    // Collects, joins, closes and triangulates the outlines into a new mesh
    // (none when no outline is usable), and marks the outline built. A mesh
    // holds 65536 vertices: the outlines past that are left out, and logged;
    // so are the curves met once 65536 points are collected.
    void Build();
    // The hole's Volume box, widened by the margin; kUnboundedReach every
    // way when the hole has no Volume box, and on each edge that is not a
    // finite number. The box's own numbers, not moved by its node.
    FacadeBounds Bounds() const;
    // The box the hole's "Volume" property refers to, or null.
    static Box* VolumeBox(Object* hole);

    // The colour of the earth the facade fills below and around the
    // outlines. A material's own default is black, which drew every
    // platform over a solid black block.
    static constexpr Colour kEarthColour = {0.47f, 0.33f, 0.2f, 1.0f};

    // The unlit material every facade is drawn with, in the earth's
    // colour, made on the first facade through the class registry; null
    // where no "UberShader" can be made (a headless run).
    static Object* FacadeMaterial();
    // The run's shut-down drops the material; the next facade makes it anew.
    static void ReleaseMaterial();

    // Not counted: the hole owns the facade.
    Container* hole = nullptr;
    Container* scene = nullptr;
    // The mesh matches the outlines; cleared, the next render rebuilds.
    bool OutlineBuilt = false;
    Ref<Mesh> OutlineMesh;
};
