/*
 * Implements a widget that shows a rectangle of a texture, placed by an anchor point. The
 * rectangle is kept as texture fractions, while the distances from the anchor to the four sides
 * are kept in pixels, so the size on screen can change without touching the source. Properties
 * speak in texture pixels and are converted on the way in and out with the size of the icon's own
 * texture. Drawing takes two steps: Draw queues the widget under its texture, and DrawImages
 * paints it when called with that same texture.
 */
#include "ui/Icon.h"

#include <cmath>

#include "core/Colour.h"
#include "core/ScreenSize.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "render/RenderCaches.h"
#include "render/ScreenPainter.h"
#include "ui/WidgetRenderer.h"

namespace {

// These stay null until StaticClass registers the properties; SetProperty and GetProperty
// recognise a handle by comparing it with them.
PropertyInfo* imageInfo = nullptr;
PropertyInfo* minInfo = nullptr;
PropertyInfo* maxInfo = nullptr;
PropertyInfo* centreInfo = nullptr;
PropertyInfo* colourInfo = nullptr;

// A point of the texture stops this far out: a texture's pixels lie well
// within it, and the extents made from points stay far inside 32 bits
// whatever a damaged file gives.
constexpr int32_t kMostPixels = 1 << 24;

int32_t Within(int32_t value) {
    return value < -kMostPixels ? -kMostPixels : value > kMostPixels ? kMostPixels : value;
}

// A coordinate past the texture's pixels many times over (one made for
// another texture) stops at the limit; not a number is none.
int32_t Nearest(float value) {
    return Within(PixelOf(0.5f + value));
}

}  // namespace

// Returned by reference so that the shared texture can be installed through it; it is empty until
// then.
Ref<Texture>& DefaultUITexture() {
    static Ref<Texture> texture;
    return texture;
}

Texture* UITextureOr(Texture* own) {
    return own ? own : DefaultUITexture().Get();
}

// A colour of 0 queues nothing, and neither does an icon with no texture of its own while no
// default is installed.
void QueueUIImage(WidgetRenderer* renderer, Widget* widget, Texture* own, uint32_t colour) {
    Texture* drawn = UITextureOr(own);
    if (colour != 0 && drawn && renderer) {
        renderer->QueueImage(drawn, widget);
    }
}

// The corners are pixels of the interface texture. For min 488, anchor 496 and max 505 across,
// left is 8 and right is 9.
Icon::Icon(const int32_t min[2], const int32_t max[2], const int32_t anchor[2], uint32_t colour_)
    : u0(static_cast<float>(min[0]) / kUITextureSize),
      v0(static_cast<float>(min[1]) / kUITextureSize),
      u1(static_cast<float>(max[0]) / kUITextureSize),
      v1(static_cast<float>(max[1]) / kUITextureSize),
      left(anchor[0] - min[0]),
      top(anchor[1] - min[1]),
      right(max[0] - anchor[0]),
      bottom(max[1] - anchor[1]),
      colour(colour_) {}

// The base is a fresh Widget, not a copy of the other's, so state kept there is not carried over.
// The texture is shared.
Icon::Icon(const Icon& other)
    : Widget(),
      u0(other.u0),
      v0(other.v0),
      u1(other.u1),
      v1(other.v1),
      left(other.left),
      top(other.top),
      right(other.right),
      bottom(other.bottom),
      hitMargin(other.hitMargin),
      colour(other.colour),
      texture(other.texture) {}

Class* Icon::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Icon", sizeof(Icon), Widget::StaticClass(), &CreateInstanceOf<Icon>,
                        &CopyInstanceOf<Icon>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        constexpr uint32_t accessor = PropertyFlag::kGetter | PropertyFlag::kSetter;
        // "Image" first: the pixel corners written after it are read with
        // its size.
        imageInfo = new PropertyInfo("Image", T::kString, accessor, 0, &record);
        minInfo = new PropertyInfo("Min", T::kIntPair, accessor, 0, &record);
        maxInfo = new PropertyInfo("Max", T::kIntPair, accessor, 0, &record);
        centreInfo = new PropertyInfo("Centre", T::kIntPair, accessor, 0, &record);
        colourInfo = new PropertyInfo("Colour", T::kColour, accessor, 0, &record);
    }
    return &record;
}

void Icon::TexturePixels(float& tw, float& th) const {
    // With a size of 1 by 1 the corners hold plain pixel numbers: Min 64 is stored as 64, but as
    // 0.25 once a texture 256 wide is there. Corners set before the texture are not converted
    // afterwards.
    tw = th = 1.0f;
    // A texture that has no pixels yet has no size to convert with.
    if (texture && texture->Width > 0 && texture->Height > 0) {
        tw = static_cast<float>(texture->Width);
        th = static_cast<float>(texture->Height);
    }
}

void Icon::PixelCorners(int32_t min[2], int32_t max[2]) const {
    float tw = 1.0f;
    float th = 1.0f;
    TexturePixels(tw, th);
    // Rounded, because a pixel divided by the size and multiplied back may miss the whole number
    // slightly.
    min[0] = Nearest(u0 * tw);
    min[1] = Nearest(v0 * th);
    max[0] = Nearest(u1 * tw);
    max[1] = Nearest(v1 * th);
}

void Icon::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(imageInfo)) {
        const String& name = *static_cast<const String*>(value);
        // An empty name drops the texture, and the icon falls back to the interface texture.
        texture = name.IsEmpty() ? nullptr : ResourceManager::GetTexture(name);
        return;
    }
    if (handle.Is(colourInfo)) {
        colour = ColourToArgb(*static_cast<const Colour*>(value));
        return;
    }
    if (!handle.Is(minInfo) && !handle.Is(maxInfo) && !handle.Is(centreInfo)) {
        Widget::SetProperty(handle, value);
        return;
    }
    const int32_t* given = static_cast<const int32_t*>(value);
    const int32_t point[2] = {Within(given[0]), Within(given[1])};
    int32_t min[2];
    int32_t max[2];
    // The old corners are read before u0 to v1 change, since the margins below are worked out from
    // the corner that stays.
    PixelCorners(min, max);
    float tw = 1.0f;
    float th = 1.0f;
    TexturePixels(tw, th);
    if (handle.Is(minInfo)) {
        // With corners 10 and 50 and left 5, a Min of 20 gives right = 50 - 20 - 5 = 25, so the
        // anchor moves from 15 to 25.
        u0 = static_cast<float>(point[0]) / tw;
        v0 = static_cast<float>(point[1]) / th;
        // The anchor keeps its offset from the new top-left corner.
        right = max[0] - point[0] - left;
        bottom = max[1] - point[1] - top;
    } else if (handle.Is(maxInfo)) {
        u1 = static_cast<float>(point[0]) / tw;
        v1 = static_cast<float>(point[1]) / th;
        // The anchor stays where it is, and only the far margins take up the change.
        right = point[0] - min[0] - left;
        bottom = point[1] - min[1] - top;
    } else {
        // Only the anchor moves and the source rectangle is kept: for corners 10 and 50, a Centre
        // of 20 gives left 10 and right 30.
        left = point[0] - min[0];
        top = point[1] - min[1];
        right = max[0] - point[0];
        bottom = max[1] - point[1];
    }
}

// The word holds the address of the caller's storage, which is filled in place. Without a texture
// the caller's string is left untouched.
intptr_t Icon::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(imageInfo)) {
        if (texture) {
            *reinterpret_cast<String*>(*word) = texture->GetName();
        }
        return *word;
    }
    if (handle.Is(colourInfo)) {
        *reinterpret_cast<Colour*>(*word) = ColourFromArgb(colour);
        return *word;
    }
    if (handle.Is(minInfo) || handle.Is(maxInfo) || handle.Is(centreInfo)) {
        int32_t min[2];
        int32_t max[2];
        PixelCorners(min, max);
        int32_t* out = reinterpret_cast<int32_t*>(*word);
        if (handle.Is(minInfo)) {
            out[0] = min[0];
            out[1] = min[1];
        } else if (handle.Is(maxInfo)) {
            out[0] = max[0];
            out[1] = max[1];
        } else {
            out[0] = min[0] + left;
            out[1] = min[1] + top;
        }
        return *word;
    }
    return Widget::GetProperty(handle, word);
}

void Icon::GetExtents(int32_t min[2], int32_t max[2]) const {
    min[0] = -left;
    min[1] = -top;
    max[0] = right;
    max[1] = bottom;
}

void Icon::SetPosition(const int32_t point[2]) {
    Widget::SetPosition(point);
    // Tested with the margins of this moment. Scale and SetMargins do not renew the mark, so a new
    // position has to be set after them.
    SetOffScreen(point[0] - left >= ScreenSize.width || point[0] + right < 0 || point[1] - top >= ScreenSize.height ||
                 point[1] + bottom < 0);
}

bool Icon::HitTest(const int32_t point[2], int32_t margin) const {
    // The near sides are inclusive and the far sides exclusive. An icon at 100 with left 8 and
    // right 9 is hit from 92 to 108, and with m = 2 from 90 to 110.
    const int32_t m = margin + hitMargin;
    const int32_t x = position[0];
    const int32_t y = position[1];
    if (point[0] + m < x - left || point[0] - m >= x + right) {
        return false;
    }
    return point[1] + m >= y - top && point[1] - m < y + bottom;
}

Texture* Icon::DrawnTexture() const {
    return UITextureOr(texture.Get());
}

void Icon::Draw(WidgetRenderer* renderer) {
    QueueUIImage(renderer, this, texture.Get(), colour);
}

void Icon::DrawImages(Texture* drawn) {
    ScreenPainter* painter = ScreenPainter::Current();
    // Compared with the same choice that Draw made when queuing, so an icon ignores calls for
    // other textures.
    if (!drawn || drawn != DrawnTexture() || !painter) {
        return;
    }
    const int32_t x = position[0];
    const int32_t y = position[1];
    const float screen[4] = {static_cast<float>(x - left), static_cast<float>(y - top), static_cast<float>(x + right),
                             static_cast<float>(y + bottom)};
    const float source[4] = {u0, v0, u1, v1};
    painter->DrawImage(drawn, screen, source, DrawnColour(colour));
}

void Icon::Scale(float factor) {
    // The margins are cut to whole pixels one by one, while the hit margin is rounded: at a factor
    // of 0.5, a margin of 5 becomes 2 but a hit margin of 5 becomes 3. Repeated scaling adds up
    // the losses.
    left = static_cast<int32_t>(factor * static_cast<float>(left));
    top = static_cast<int32_t>(factor * static_cast<float>(top));
    right = static_cast<int32_t>(factor * static_cast<float>(right));
    bottom = static_cast<int32_t>(factor * static_cast<float>(bottom));
    hitMargin = static_cast<int32_t>(0.5f + static_cast<float>(hitMargin) * factor);
}

void Icon::FitToScreen() {
    const int64_t w = Width();
    const int64_t h = Height();
    if (w == 0 || h == 0) {
        return;
    }
    const int64_t W = ScreenSize.width;
    const int64_t H = ScreenSize.height;
    // Compares w / h with W / H without dividing. A 400 by 400 icon on an 800 by 600 screen has a
    // = 240000 and b = 320000, so it is narrower and c = 800 * 240000 / 320000 = 600. The products
    // need 64 bits on larger screens.
    const int64_t a = w * H;
    const int64_t b = W * h;
    int64_t c = W;
    int64_t d = H;
    if (a < b) {
        c = W * a / b;
    } else if (a > b) {
        d = H * b / a;
    }
    left = static_cast<int32_t>(c >> 1);
    top = static_cast<int32_t>(d >> 1);
    // The far sides take the rest, so an odd size loses no pixel to the halving.
    right = static_cast<int32_t>(c) - left;
    bottom = static_cast<int32_t>(d) - top;
    const int32_t centre[2] = {ScreenSize.width >> 1, ScreenSize.height >> 1};
    SetPosition(centre);
}

// Ignores the icon's position and uses the margins only for the image's proportions.
void Icon::DrawFullScreen(Texture* drawn, int32_t mode) {
    ScreenPainter* painter = ScreenPainter::Current();
    float w = static_cast<float>(left + right);
    float h = static_cast<float>(top + bottom);
    if (!painter || w == 0.0f || h == 0.0f) {
        return;
    }
    const int32_t W = ScreenSize.width;
    const int32_t H = ScreenSize.height;
    const float fw = static_cast<float>(W);
    const float fh = static_cast<float>(H);
    const uint32_t c = DrawnColour(colour);
    // Black at the image's alpha, in the fill's byte order.
    const uint32_t bars = c >> 24;
    float source[4] = {u0, v0, u1, v1};
    float rx = fw / w;
    float ry = fh / h;
    // Mode 2 exchanges the sides when that makes the two scale factors more alike. For 600 by 800
    // on an 800 by 600 screen they are 1.33 and 0.75 as given, but 1 and 1 exchanged.
    if (mode == 2 && std::fabs(rx - ry) > std::fabs(fw / h - fh / w)) {
        rx = fw / h;
        ry = fh / w;
        const float turned = w;
        w = h;
        h = turned;
        const float u = source[2];
        source[2] = source[3];
        source[3] = u;
    }
    // Nearly equal factors fill the screen exactly, which avoids hairline bars at the cost of a
    // slight stretch.
    if (std::fabs(rx - ry) < 0.01f) {
        const float screen[4] = {0.0f, 0.0f, fw, fh};
        painter->DrawImage(drawn, screen, source, c);
        return;
    }
    // Mode 1 takes the larger factor and lets the image run over the screen; other modes take the
    // smaller and show it whole. For 400 by 400 on 800 by 600, mode 1 spans the width and runs
    // from -100 to 700 vertically, while mode 0 spans the height between bars 100 wide.
    const bool spanWidth = mode == 1 ? ry < rx : rx < ry;
    if (spanWidth) {
        const int32_t A = static_cast<int32_t>(rx * h);
        const int32_t t = (H - A) >> 1;
        painter->FillRect(0, 0, W, t, bars);
        // The second bar takes the remainder: with 101 spare rows the bars are 50 and 51 high.
        painter->FillRect(0, t + A, W, H - t - A, bars);
        const float screen[4] = {0.0f, static_cast<float>(t), fw, static_cast<float>(t + A)};
        painter->DrawImage(drawn, screen, source, c);
    } else {
        const int32_t A = static_cast<int32_t>(ry * w);
        const int32_t l = (W - A) >> 1;
        painter->FillRect(0, 0, l, H, bars);
        painter->FillRect(l + A, 0, W - l - A, H, bars);
        const float screen[4] = {static_cast<float>(l), 0.0f, static_cast<float>(l + A), fh};
        painter->DrawImage(drawn, screen, source, c);
    }
}

// The order is left, top, right, bottom, measured outwards from the anchor.
void Icon::GetMargins(int32_t margins[4]) const {
    margins[0] = left;
    margins[1] = top;
    margins[2] = right;
    margins[3] = bottom;
}

void Icon::SetMargins(const int32_t margins[4]) {
    left = margins[0];
    top = margins[1];
    right = margins[2];
    bottom = margins[3];
}

void Icon::GetSource(float source[4]) const {
    source[0] = u0;
    source[1] = v0;
    source[2] = u1;
    source[3] = v1;
}

// Takes texture fractions, not pixels, and leaves the margins alone, so the size on screen does
// not follow.
void Icon::SetSource(const float source[4]) {
    u0 = source[0];
    v0 = source[1];
    u1 = source[2];
    v1 = source[3];
}
