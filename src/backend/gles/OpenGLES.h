#pragma once

#include <cstdint>

#include "core/Matrix.h"
#include "core/String.h"
#include "runtime/System.h"

// The System's drawing interface on OpenGL ES 1.1: the fixed-function
// pipeline with client-side vertex arrays. The platform's System derives from
// it, adding the window, the frame loop and the files; it is never made
// alone, nor by name.
//
// Every GL state it needs goes through the GLStateCache. The 2-D operations
// draw in pixels through PushScreenProjection; the line operations draw with
// whatever matrices are current unless told otherwise.
class OpenGLES : public System {
public:
    OpenGLES(const String& runtimeDirectory, const String& logDirectory);
    ~OpenGLES() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // With the context current: InitGL, then the engine's start-up.
    void Init(const ProgramArguments& arguments) override;
    // The framebuffer-object entry points, then the default GL state that the
    // GLStateCache is reset to.
    static void InitGL();

    Ref<Font> CreateFont(const String& name, int32_t size, int32_t flags) override;
    // PNG files decoded into the texture's pixels; anything else, false.
    bool LoadImage(const String& file, Texture* texture) override;
    void SetOrientationMatrix(const Matrix& matrix) override;
    void SetProjectionMatrix(const Matrix& matrix) override;
    void SetModelViewMatrix(const Matrix& matrix) override;
    void EnableDepthTest(bool enable) override;
    void DrawArrow(const Vector& from, const Vector& to, uint32_t colour, uint32_t secondColour, int32_t space,
                   float width, int32_t options) override;
    void DrawLineStrip(const Vector* points, int32_t count, uint32_t colour) override;
    void DrawColouredLineStrip(const ColouredVertex* vertices, int32_t count) override;
    void DrawLines(const Vector* points, int32_t count, uint32_t colour, int32_t space, float width) override;
    void DrawColouredLines(const ColouredVertex* vertices, int32_t count) override;
    void DrawNothing(int32_t value) override;
    void FillGradientRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t colours[4]) override;
    void DrawImage(Texture* texture, const float screen[4], const float source[4], uint32_t colour) override;
    // Nothing: no caller draws free quadrilaterals on this system.
    void DrawImageQuad(Texture* texture, const Vector2 corners[4], const float source[4], uint32_t colour) override;
    // Depth writes are turned on first, so the depth part of the clear takes
    // effect after a translucent draw turned them off.
    void ClearDepthStencilRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;

    // Model-view to the identity and the projection (pushed) to the screen
    // viewport's pixel matrix: pixels from the top left.
    void PushScreenProjection();
    // The projection pushed is restored; the model-view stays the identity.
    void PopScreenProjection();
    // Logs the first pending GL error, if any, with the label.
    static void CheckError(const char* label);
    // The name a GL error code is logged with.
    static const char* ErrorName(uint32_t code);

    // The arrow head: four sides from the tip (vertex 0) and two triangles
    // closing the square base.
    static constexpr int32_t kArrowHeadIndices = 18;

    const Matrix& Projection() const { return projection; }
    const Matrix& Orientation() const { return orientation; }

private:
    // Lighting, culling, depth and alpha tests off, blending on for alpha.
    void Use2dState();
    // Lighting, culling, alpha test and texturing off, blending on for alpha;
    // only the vertex array on.
    void UseLineState(bool colourArray);

    Matrix projection = IdentityMatrix;
    Matrix orientation = IdentityMatrix;
};
