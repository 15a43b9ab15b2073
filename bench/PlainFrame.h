#pragma once

#include <GLES/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Ref.h"

class Camera;

// The hand-written GL ES 1.1 loop the frame benchmarks measure the engine
// against, and the context both draw on: a 1024x600 frame of blended,
// textured sprites of 48 pixels, lit sphere meshes and glyphs, each sprite
// and mesh a matrix load and a draw, the glyphs in batches of 100, through
// the engine camera's matrices (by default; FrameLoad sizes it). The frame
// ends with glFinish, so the time is the frame's, drawing included.

constexpr int kFrameWidth = 1024;
constexpr int kFrameHeight = 600;
constexpr int kSpriteTextureSize = 64;

// A GL ES 1.1 context on SDL's offscreen driver (the GL tests' own) of the
// frame's size, made once for the program; Mesa's software rasteriser is held
// to two threads unless LP_NUM_THREADS says otherwise.
class FrameContext {
public:
    static FrameContext& Get();
    bool Ready() const { return ready; }

private:
    FrameContext();
    bool ready = false;
};

// A quad's four corners in window pixels (y up), in strip order, and
// whether it is drawn blended, textured and depth-tested.
struct ScreenQuad {
    float x[4];
    float y[4];
    bool blended;
    bool textured;
    bool depthTested;
};

// How much a frame draws: sprites of a side in pixels, sphere meshes of
// about meshTriangles each of a radius in world units (seen 12 units away:
// 0.8 is 35 pixels), and glyphs of 10 by 16 pixels times glyphScale.
struct FrameLoad {
    int32_t sprites = 1000;
    float spritePixels = 48.0f;
    // When given, the sprites are these quads, drawn where they stand on
    // the screen (in place of the count and side above): another frame's
    // sprites again, at their own sizes.
    std::vector<ScreenQuad> spriteQuads;
    int32_t meshes = 32;
    int32_t meshTriangles = 1024;
    float meshRadius = 0.8f;
    // How many of the meshes are textured (mipmapped) and lit, as the
    // engine's textured materials draw.
    int32_t texturedMeshes = 0;
    int32_t glyphs = 200;
    float glyphScale = 1.0f;
};

// What both sides of the frame benchmark draw: where the sprites and meshes
// stand, a sphere mesh, a soft round sprite image and a glyph sheet.
struct FrameGeometry {
    explicit FrameGeometry(const FrameLoad& load = FrameLoad());

    struct Place {
        float x, y, z;
    };
    static constexpr float kAspect = static_cast<float>(kFrameWidth) / kFrameHeight;
    // Half a sprite in world units at its depth.
    float SpriteHalf(const Place& place) const;
    // The pixels a mesh's radius covers at the meshes' depth.
    static float MeshPixelsPerUnit();

    FrameLoad load;
    std::vector<Place> sprites;
    std::vector<Place> meshes;
    // Position, then normal: the engine's vertex order.
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    // Texture coordinates of the sphere's vertices: around and down.
    std::vector<float> uvs;
    std::vector<uint8_t> spriteImage;
    std::vector<uint8_t> glyphSheet;

private:
    void BuildSphere(int32_t triangles);
};

// The engine's GL set-up again: whatever drew before, the next side starts
// alike and the engine's state cache matches the context.
void ResetContext();

// The engine's camera for the frame: at the origin looking down -z, 60
// degrees of height on the 1024x600 screen, the near plane at 1. Its view and
// projection are what both sides draw through.
Ref<Camera> FrameCamera();

// The hand-written loop.
class PlainFrame {
public:
    // Mipmapped textures are filtered as the engine's file textures are.
    PlainFrame(const FrameGeometry& geometry, bool mipmapped);
    ~PlainFrame();
    PlainFrame(const PlainFrame&) = delete;
    PlainFrame& operator=(const PlainFrame&) = delete;

    void Draw();

private:
    void DrawMeshes();
    void DrawSprites();
    void DrawScreenSprites();
    void DrawGlyphs();

    const FrameGeometry& geometry;
    Ref<Camera> camera;
    GLuint spriteTexture = 0;
    GLuint glyphTexture = 0;
    std::vector<std::size_t> order;
    std::vector<uint16_t> glyphIndices;
    std::vector<float> glyphVertices;
    std::vector<float> glyphUVs;
};
