#pragma once

#include <cstdint>

#include "render/Circle.h"

// A disc in device coordinates: solid in the centre colour out to 0.725 of
// its radius, shading to the rim colour at the radius, over eleven segments.
// It registers under "Circle" and is drawn straight away by its owner.
class GLESCircle : public Circle {
public:
    // Colour bytes red, green, blue, alpha, then the position; the layout GL
    // reads the arrays from.
    struct Vertex {
        uint8_t colour[4];
        float x;
        float y;
        float z;
    };
    // 0 the centre, 1 to 11 the inner ring and 12 its first point again: the
    // fan. 12 to 35 the rim strip, inner ring even and outer ring odd.
    static constexpr int32_t kVertices = 36;
    static constexpr int32_t kSegments = 11;
    // Where the solid centre ends, as a part of the radius.
    static constexpr float kInner = 0.725f;

    GLESCircle();
    GLESCircle(const GLESCircle& other) = default;
    ~GLESCircle() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetColours(uint32_t centre, uint32_t rim) override;
    // The radius is a part of the screen's width; the disc is round in
    // pixels on the current screen.
    void SetShape(float centreX, float centreY, float radius) override;
    // With identity matrices, leaving the projection the current matrix
    // mode and the model-view the identity.
    void Draw(bool depthTest) override;

    const Vertex* Vertices() const { return vertices; }

private:
    Vertex vertices[kVertices];
};
