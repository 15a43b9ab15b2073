#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "render/Texture.h"
#include "ui/Widget.h"

// The interface's own texture, 1024 pixels square, that icons and panels
// without a texture of their own draw from; none until the game sets it.
Ref<Texture>& DefaultUITexture();

// The texture an image of the interface draws from: its own, or the
// interface's; null when neither exists.
Texture* UITextureOr(Texture* own);
// Queues the widget's image under that texture, unless its colour is 0 or
// there is no texture.
void QueueUIImage(WidgetRenderer* renderer, Widget* widget, Texture* own, uint32_t colour);

// Pixel coordinates of the interface texture over its side.
constexpr float kUITextureSize = 1024.0f;

// A rectangle of a texture drawn around the widget's position, the base of
// every button. The position is the anchor inside the image: the image
// covers [x - left, x + right) x [y - top, y + bottom). A colour of 0 hides
// it.
class Icon : public Widget {
public:
    Icon() = default;
    // Cut from the interface texture by pixel coordinates, anchored at the
    // given point.
    Icon(const int32_t min[2], const int32_t max[2], const int32_t anchor[2], uint32_t colour);
    // The image, margins, hit margin, colour and texture, with fresh widget
    // fields.
    Icon(const Icon& other);
    ~Icon() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // "Image", "Min", "Max", "Centre" and "Colour".
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    int32_t Width() const override { return left + right; }
    int32_t Height() const override { return top + bottom; }
    void GetExtents(int32_t min[2], int32_t max[2]) const override;
    // Flags the icon off-screen when its image lies wholly outside.
    void SetPosition(const int32_t point[2]) override;
    // The image's rectangle widened by the margin and the hit margin.
    bool HitTest(const int32_t point[2], int32_t margin) const override;
    void Draw(WidgetRenderer* renderer) override;
    void DrawImages(Texture* texture) override;
    void Scale(float factor) override;
    // Centred on the screen, as large as fits, proportions kept; nothing
    // for an icon of no width or height.
    void FitToScreen() override;

    // The image over the whole screen: mode 0 fits inside with black bars,
    // 1 covers the screen, 2 fits and may turn the image a quarter turn.
    // Nothing for an icon of no width or height.
    void DrawFullScreen(Texture* texture, int32_t mode);

    // The texture drawn from: the icon's own or the interface's; null when
    // neither exists.
    Texture* DrawnTexture() const;
    void SetTexture(Texture* texture_) { texture = texture_; }
    Texture* GetTexture() const { return texture.Get(); }
    void SetColour(uint32_t colour_) { colour = colour_; }
    uint32_t GetColour() const { return colour; }
    void SetHitMargin(int32_t margin) { hitMargin = margin; }
    int32_t HitMargin() const { return hitMargin; }
    // Left, top, right, bottom.
    void GetMargins(int32_t margins[4]) const;
    void SetMargins(const int32_t margins[4]);
    // U0, V0, U1, V1.
    void GetSource(float source[4]) const;
    void SetSource(const float source[4]);

private:
    // Pixels per texture coordinate: the texture's size, or 1 without one.
    void TexturePixels(float& tw, float& th) const;
    // The image's corners in texture pixels.
    void PixelCorners(int32_t min[2], int32_t max[2]) const;

    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 0.0f;
    float v1 = 0.0f;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t hitMargin = 0;
    uint32_t colour = 0xFFFFFFFFu;
    Ref<Texture> texture;
};
