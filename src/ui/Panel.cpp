/*
 * Draws three plain widgets: a nine-part textured frame, a short line and a filled rectangle. The
 * frame's Draw queues its image, and DrawImages paints the parts once it is handed the matching
 * texture. The other two paint at once through the current ScreenPainter and draw nothing without
 * one. The rectangle has no size until OnResize has run with a viewport.
 */
#include "ui/Panel.h"

#include "core/Vector.h"
#include "render/ScreenPainter.h"
#include "scene/Viewport.h"
#include "ui/Icon.h"
#include "ui/WidgetRenderer.h"

namespace {

constexpr float kSeparatorLength = 20.0f;
constexpr float kSeparatorWidth = 2.0f;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// Any space but the current transforms' draws in screen pixels.
constexpr int32_t kScreenSpace = 0;

}  // namespace

// Border sizes come from the pixel corners before these are scaled to texture coordinates. Corners
// at 0, 8, 24 and 32 on a 32-pixel texture give borders of 8, a centre of 16 and coordinates 0,
// 0.25, 0.75 and 1.
Panel::Panel(const int32_t outerTopLeft[2], const int32_t innerTopLeft[2], const int32_t innerBottomRight[2],
             const int32_t outerBottomRight[2], bool noCentre_, uint32_t colour_, int32_t textureSize)
    : left(innerTopLeft[0] - outerTopLeft[0]),
      top(innerTopLeft[1] - outerTopLeft[1]),
      right(outerBottomRight[0] - innerBottomRight[0]),
      bottom(outerBottomRight[1] - innerBottomRight[1]),
      noCentre(noCentre_),
      colour(colour_) {
    const int32_t* corners[4] = {outerTopLeft, innerTopLeft, innerBottomRight, outerBottomRight};
    // A size of 0 divides by 1, leaving the corners in pixels.
    const float side = textureSize != 0 ? static_cast<float>(textureSize) : 1.0f;
    for (int32_t i = 0; i < 4; ++i) {
        points[2 * i] = static_cast<float>(corners[i][0]) / side;
        points[2 * i + 1] = static_cast<float>(corners[i][1]) / side;
    }
    // The drawn centre starts at its size in the texture; SetCentreSize later changes the drawn
    // size alone.
    textureCentre[0] = centreWidth = innerBottomRight[0] - innerTopLeft[0];
    textureCentre[1] = centreHeight = innerBottomRight[1] - innerTopLeft[1];
}

bool Panel::HitTest(const int32_t[2], int32_t) const {
    return false;
}

void Panel::SetCentreSize(int32_t width, int32_t height) {
    centreWidth = width;
    centreHeight = height;
}

Texture* Panel::DrawnTexture() const {
    return UITextureOr(texture.Get());
}

void Panel::Draw(WidgetRenderer* renderer) {
    QueueUIImage(renderer, this, texture.Get(), colour);
}

void Panel::DrawImages(Texture* drawn) {
    ScreenPainter* painter = ScreenPainter::Current();
    // Compared with the result of DrawnTexture rather than the texture field, so whatever
    // UITextureOr settles on is the one accepted.
    if (!drawn || drawn != DrawnTexture() || !painter) {
        return;
    }
    const int32_t x0 = position[0] - (Width() >> 1);
    const int32_t y0 = position[1] - (Height() >> 1);
    // Four grid lines an axis; neighbouring parts share a line, so no gap opens between them. From
    // x0 = 100 with borders of 8 and a centre of 50 they fall at 100, 108, 158 and 166.
    const int32_t xs[4] = {x0, x0 + left, x0 + left + centreWidth, x0 + left + centreWidth + right};
    const int32_t ys[4] = {y0, y0 + top, y0 + top + centreHeight, y0 + top + centreHeight + bottom};
    const uint32_t c = DrawnColour(colour);
    for (int32_t row = 0; row < 3; ++row) {
        for (int32_t column = 0; column < 3; ++column) {
            if (noCentre && row == 1 && column == 1) {
                continue;
            }
            const float screen[4] = {static_cast<float>(xs[column]), static_cast<float>(ys[row]),
                                     static_cast<float>(xs[column + 1]), static_cast<float>(ys[row + 1])};
            // Corner k holds u at 2k and v at 2k + 1, so the column picks u and the row picks v.
            // The top-right part reads entries 4, 1, 6 and 3.
            const float source[4] = {points[2 * column], points[2 * row + 1], points[2 * column + 2],
                                     points[2 * row + 3]};
            painter->DrawImage(drawn, screen, source, c);
        }
    }
}

// Reports a single pixel, so the line's 20 pixels do not count in the extents.
void Separator::GetExtents(int32_t min[2], int32_t max[2]) const {
    min[0] = min[1] = 0;
    max[0] = max[1] = 1;
}

void Separator::Draw(WidgetRenderer*) {
    ScreenPainter* painter = ScreenPainter::Current();
    if (!painter) {
        return;
    }
    const float x = static_cast<float>(position[0]);
    const float y = static_cast<float>(position[1]);
    painter->DrawArrow(Vector{x, y, 0.0f}, Vector{x, y + kSeparatorLength, 0.0f}, kOpaqueWhite, kOpaqueWhite,
                       kScreenSpace, kSeparatorWidth, 0);
}

SolidBackground::SolidBackground(float centreX, float centreY, float widthFraction, float heightFraction,
                                 uint32_t colour_)
    : colour(colour_) {
    centre[0] = centreX;
    centre[1] = centreY;
    fraction[0] = widthFraction;
    fraction[1] = heightFraction;
}

void SolidBackground::Draw(WidgetRenderer*) {
    ScreenPainter* painter = ScreenPainter::Current();
    if (!painter) {
        return;
    }
    // The fill takes red in the top byte and alpha in the low one.
    const uint32_t rgba = colour << 8 | colour >> 24;
    // A colour of 0x80FF0000 arrives here as 0xFF000080.
    painter->FillRect(position[0], position[1], pixelWidth, pixelHeight, rgba);
}

void SolidBackground::OnResize(Viewport* viewport) {
    // Without a viewport the last layout stays.
    if (!viewport) {
        return;
    }
    const float vw = static_cast<float>(viewport->width);
    const float vh = static_cast<float>(viewport->height);
    pixelWidth = static_cast<int32_t>(vw * fraction[0]);
    pixelHeight = static_cast<int32_t>(vh * fraction[1]);
    // The position becomes the top-left corner, unlike a Panel's centre: centre 0.5 and width 0.5
    // on 800 pixels give a left edge of 200 and a width of 400.
    position[0] = static_cast<int32_t>((centre[0] - 0.5f * fraction[0]) * vw);
    position[1] = static_cast<int32_t>((centre[1] - 0.5f * fraction[1]) * vh);
}
