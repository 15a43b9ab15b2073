#pragma once

#include <cstdint>

#include "core/Ref.h"

class Font;
class Texture;
struct Vector;
class Viewport;
struct Matrix;
struct Vector2;

// The part of the System's drawing that the overlays and the camera use,
// declared below the application runtime so that they need not reach it. The System is one, and is the current one while it lives.
class ScreenPainter {
public:
    ScreenPainter() = default;
    ScreenPainter(const ScreenPainter&) = delete;
    ScreenPainter& operator=(const ScreenPainter&) = delete;
    // Stops being the current one.
    virtual ~ScreenPainter();

    // A colour per corner: (x, y), (x + width, y), (x, y + height),
    // (x + width, y + height); colours 0xRRGGBBAA.
    virtual void FillGradientRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t colours[4]) = 0;
    // FillGradientRect with the colour (0xRRGGBBAA) at all four corners.
    virtual void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
    // A line, with option bit 1 an arrow head at "to", in the first colour
    // (0xAARRGGBB); the second only decides blending. Space 1: the current
    // transforms; any other value: the screen's. Nothing here.
    virtual void DrawArrow(const Vector& from, const Vector& to, uint32_t colour, uint32_t secondColour, int32_t space,
                           float width, int32_t options);
    // A line per pair of points in the colour (0xRRGGBBAA). Space 16: the
    // screen's transforms; any other value: the current ones. Nothing here.
    virtual void DrawLines(const Vector* points, int32_t count, uint32_t colour, int32_t space, float width);
    // The transform of what is drawn with the current transforms next.
    // Nothing here.
    virtual void SetModelViewMatrix(const Matrix& matrix);
    // Depth and stencil cleared inside the rectangle; right and bottom are
    // exclusive. Nothing here.
    virtual void ClearDepthStencilRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The camera's hand-offs; a painter that draws no scene ignores them.
    // Draws into the viewport's rectangle and depth range.
    virtual void SetViewport(Viewport* viewport);
    // The camera's projection, kept turned by the screen's orientation.
    virtual void SetOrientationMatrix(const Matrix& matrix);
    // The camera's view, loaded with the kept projection as the drawing's
    // projection.
    virtual void SetProjectionMatrix(const Matrix& matrix);
    // Rectangles as left, top, right, bottom; the source in texture
    // coordinates; colours 0xAARRGGBB. A painter that draws no images
    // ignores them.
    virtual void DrawImage(Texture* texture, const float screen[4], const float source[4], uint32_t colour);
    virtual void DrawImageQuad(Texture* texture, const Vector2 corners[4], const float source[4], uint32_t colour);
    // The first of the fonts the resources offer; null here.
    virtual Ref<Font> FirstFont();

    // Null when none is.
    static ScreenPainter* Current();
    static void SetCurrent(ScreenPainter* painter);
};
