#pragma once

#include <cstdint>
#include <vector>

// The GL draw calls the program makes while a tally is on, sorted as the
// hand-written frame loop draws: the benchmark program is linked with
// glDrawArrays and glDrawElements wrapped (bench/CMakeLists.txt), so every
// draw of the engine and of the loop passes here. Off, a draw costs one test.
struct DrawTally {
    // A sprite's four corners in window pixels (y up), in strip order,
    // clamped to the viewport as its pixels are counted, and how it was
    // drawn.
    struct Quad {
        float x[4];
        float y[4];
        bool blended;
        bool textured;
        bool depthTested;
    };

    // Quads drawn one to a call (a strip of four vertices): sprites, images
    // and filled rectangles.
    int32_t sprites = 0;
    // Where each of them lay on the screen, in the order drawn.
    std::vector<Quad> spriteQuads;
    // Indexed triangles in 3-D, a mesh or a batch of particles to a call.
    int32_t meshDraws = 0;
    int64_t meshTriangles = 0;
    // Indexed quads in 2-D: a font's batches.
    int32_t glyphs = 0;
    int32_t glyphDraws = 0;
    // Lines, fans and other strips, which the loop does not draw.
    int32_t otherDraws = 0;
    // The pixels each kind covers, overdraw counted: the screen area of its
    // triangles that face the viewer or are not culled, clamped to the
    // viewport.
    double spritePixels = 0.0;
    double meshPixels = 0.0;
    // Of those, the pixels of meshes drawn with a texture.
    double texturedMeshPixels = 0.0;
    double glyphPixels = 0.0;

    int32_t Draws() const { return sprites + meshDraws + glyphDraws + otherDraws; }
};

// Starts a tally afresh; the draws until StopDrawTally are counted.
void StartDrawTally();
DrawTally StopDrawTally();
