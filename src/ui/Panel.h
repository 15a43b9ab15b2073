#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "render/Texture.h"
#include "ui/Widget.h"

// A frame cut from nine parts of a texture and centred on its position: the
// borders keep their pixel size while the centre stretches to the drawn
// centre size. It never takes a touch. Made only in code.
class Panel : public Widget {
public:
    // The four corners are pixel points of a texture of the given side:
    // outer top-left, inner top-left, inner bottom-right, outer
    // bottom-right. Without a centre it is a hollow frame.
    Panel(const int32_t outerTopLeft[2], const int32_t innerTopLeft[2], const int32_t innerBottomRight[2],
          const int32_t outerBottomRight[2], bool noCentre, uint32_t colour, int32_t textureSize);
    ~Panel() override = default;

    int32_t Width() const override { return left + centreWidth + right; }
    int32_t Height() const override { return top + centreHeight + bottom; }
    bool HitTest(const int32_t point[2], int32_t margin) const override;
    void Draw(WidgetRenderer* renderer) override;
    // Its nine parts, the centre left out of a hollow frame.
    void DrawImages(Texture* texture) override;

    void SetCentreSize(int32_t width, int32_t height);
    void SetTexture(Texture* texture_) { texture = texture_; }
    void SetColour(uint32_t colour_) { colour = colour_; }

private:
    Texture* DrawnTexture() const;

    // u and v of the four corners, outer top-left first.
    float points[8] = {};
    int32_t left = 0;
    int32_t top = 0;
    int32_t textureCentre[2] = {0, 0};
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t centreWidth = 0;
    int32_t centreHeight = 0;
    bool noCentre = false;
    uint32_t colour = 0xFFFFFFFFu;
    Ref<Texture> texture;
};

// A white line 20 pixels long, downward from its position, drawn at once.
class Separator : public Widget {
public:
    Separator() = default;
    ~Separator() override = default;

    void GetExtents(int32_t min[2], int32_t max[2]) const override;
    void Draw(WidgetRenderer* renderer) override;
};

// A rectangle in one colour placed by fractions of the viewport, filled at
// once; it takes no touches. It is laid out when the screen size changes.
class SolidBackground : public Widget {
public:
    // Centre, width and height as fractions; colour 0xAARRGGBB.
    SolidBackground(float centreX, float centreY, float widthFraction, float heightFraction, uint32_t colour);
    ~SolidBackground() override = default;

    void Draw(WidgetRenderer* renderer) override;
    // Its pixel rectangle for the viewport's size.
    void OnResize(Viewport* viewport) override;

    int32_t PixelWidth() const { return pixelWidth; }
    int32_t PixelHeight() const { return pixelHeight; }

private:
    float centre[2] = {0.5f, 0.5f};
    float fraction[2] = {1.0f, 1.0f};
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    uint32_t colour = 0;
};
