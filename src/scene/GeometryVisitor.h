#pragma once

#include <cstdint>

struct Matrix;

// Receives a shape's triangles (silhouettes, shadow volumes): the rendering
// layer implements it and hands it to a shape's VisitGeometry.
class GeometryVisitor {
public:
    GeometryVisitor() = default;
    GeometryVisitor(const GeometryVisitor&) = delete;
    GeometryVisitor& operator=(const GeometryVisitor&) = delete;
    virtual ~GeometryVisitor() = default;

    // One run of indexed triangles: positions are the first three floats of
    // each vertex, stride bytes apart; three 16-bit indices per triangle; the
    // matrix is the one passed to VisitGeometry.
    virtual void VisitTriangles(const uint8_t* positions, int32_t stride, const uint16_t* indices,
                                int32_t triangles, const Matrix& matrix) = 0;
};
