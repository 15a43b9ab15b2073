#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Colour.h"
#include "render/Material.h"
#include "render/RenderTarget.h"
#include "render/ScreenPainter.h"
#include "scene/Camera.h"
#include "scene/Shape.h"

// A camera that never moves, so a pass draws from where a test put it.
class StillCamera : public Camera {
public:
    bool Update() override { return false; }
};

// What the recording stand-ins saw, in order, as text lines.
std::vector<std::string>& DrawLog();

// The drawing interface as the System offers it, writing each call to the
// draw log. It is the current painter while it lives.
class RecordingPainter : public ScreenPainter {
public:
    RecordingPainter();
    ~RecordingPainter() override;
    void FillGradientRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t colours[4]) override;
    void DrawImage(Texture* texture, const float screen[4], const float source[4], uint32_t colour) override;

private:
    ScreenPainter* previous;
};

// The back end's target, registered as "RenderTarget" in the tests' group:
// binds and clears into the draw log.
class RecordingTarget : public RenderTarget {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    void Bind() override;
    void Clear(const Colour& colour, int32_t clearFlags) override;
};

// A material whose draws go to the draw log as "<name> <count>: <part>...".
class RecordingMaterial : public Material {
public:
    RecordingMaterial(const char* label, uint32_t flags);
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    void Draw(Renderer& renderer, RenderItem* items, int32_t count, Shader* previousShader) override;
    uint32_t VertexFormat(uint32_t requested) override { return requested & 0x4C; }

    std::string label;
    // The shader that drew before this one, at each call.
    std::vector<const Shader*> previous;
    // The group keys of the items drawn, in order.
    std::vector<const Object*> groups;
    // The translations of the items drawn, in order.
    std::vector<float> xs;
    std::vector<float> ys;
};

// A drawable with the given component flags; its part number says which it
// is in the draw log.
class TestShape : public Shape {
public:
    explicit TestShape(uint32_t componentFlags);
    void Render(DrawRecord&) override {}
    uint32_t VertexFormat() const override { return 0x6E; }
};
