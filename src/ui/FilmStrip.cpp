/*
 * Draws an album of widgets as film, using three pieces cut from the interface texture. Draw
 * queues the strip ahead of the album's own drawing, and DrawImages later paints shade, edges and
 * separators when it is given that texture. The positions come from the selected frame:
 * neighbouring boundaries are found by adding or subtracting slot widths outwards from it.
 * PlaceAround gathers the selected frame's travel in a pixel offset, which DrawEdges turns into a
 * shift of the sprocket pattern.
 */
#include "ui/FilmStrip.h"

#include "core/ScreenSize.h"
#include "render/ScreenPainter.h"
#include "ui/Icon.h"

namespace {

// Darkens the frames around the selected one.
constexpr uint32_t kShadeColour = 0x222222AAu;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Left, top, right, bottom.
struct Margins {
    int32_t m[4];
};

Margins MarginsOf(const Icon& icon) {
    Margins margins;
    icon.GetMargins(margins.m);
    return margins;
}

// Pixel rectangles of the interface texture and the anchors in them.
struct Cut {
    int32_t min[2];
    int32_t max[2];
    int32_t anchor[2];
};

enum StripPiece { kSeparator, kTopEdge, kBottomEdge, kPieceCount };

// Made on first use and held for the whole run: every film strip draws with
// them.
Icon& Piece(StripPiece piece) {
    // Each row is min, max, anchor. The separator's margins come out as 496 - 488 = 8 left and 505
    // - 496 = 9 right, with 48 above and below. The edges reach 37 pixels outwards from the band
    // and 2 into it.
    static const Cut cuts[kPieceCount] = {
        {{488, 312}, {505, 408}, {496, 360}},
        {{0, 424}, {512, 463}, {0, 461}},
        {{0, 467}, {512, 506}, {512, 469}},
    };
    static Icon* made[kPieceCount] = {};
    if (!made[piece]) {
        const Cut& cut = cuts[piece];
        made[piece] = new Icon(cut.min, cut.max, cut.anchor, kOpaqueWhite);
        // This reference is not given back, so callers may keep using the returned icon.
        made[piece]->AddRef();
    }
    return *made[piece];
}

}  // namespace

Icon& FilmStripSeparatorIcon() {
    return Piece(kSeparator);
}

Icon& FilmStripTopEdgeIcon() {
    return Piece(kTopEdge);
}

Icon& FilmStripBottomEdgeIcon() {
    return Piece(kBottomEdge);
}

FilmStrip::FilmStrip(bool freeDrag_, int32_t stripMode_)
    : WidgetAlbum(freeDrag_, [] {
          const Margins separator = MarginsOf(FilmStripSeparatorIcon());
          // The spacing handed to the album is the separator's width plus 6 pixels: 8 + 9 + 6 =
          // 23.
          return separator.m[0] + separator.m[2] + 6;
      }()),
      stripMode(stripMode_) {}

void FilmStrip::Layout() {
    WidgetAlbum::Layout();
    sprocketOffset = 0;
}

void FilmStrip::PlaceAround(const int32_t point[2], Widget* selectedItem) {
    // Read before the base class moves the frame. A move from 400 to 380 adds 20 to the offset,
    // and the sprockets shift left by the same 20 pixels.
    const int32_t before = selectedItem ? selectedItem->X() : 0;
    WidgetAlbum::PlaceAround(point, selectedItem);
    if (selectedItem) {
        sprocketOffset += before - selectedItem->X();
    }
}

void FilmStrip::Draw(WidgetRenderer* renderer) {
    QueueUIImage(renderer, this, nullptr, kOpaqueWhite);
    WidgetAlbum::Draw(renderer);
}

void FilmStrip::StripEnds(int32_t left, int32_t right, int32_t& a, int32_t& b) const {
    const int32_t w = ScreenSize.width;
    if (stripMode != 1) {
        a = 0;
        b = w;
        return;
    }
    // The slots before the selected frame are subtracted only while its left boundary is on
    // screen; otherwise the strip reaches the left screen edge anyway. With left at 300 and two
    // earlier slots of 100, m becomes 100.
    int32_t m = left;
    if (Selected() > 0 && left > 0) {
        for (int32_t i = 0; i < Selected(); ++i) {
            m -= SlotOf(i);
        }
    }
    int32_t o = right;
    for (int32_t i = Selected() + 1; o < w && i < ItemCount(); ++i) {
        o += SlotOf(i);
    }
    const Margins separator = MarginsOf(FilmStripSeparatorIcon());
    // Half a separator is added at both ends so that the outermost separators lie on the strip: m
    // = 100 with c = 8 starts it at 92. An end that would pass the screen edge stops there.
    const int32_t c = (separator.m[0] + separator.m[2]) >> 1;
    a = m >= c ? m - c : 0;
    b = o <= w - c ? o + c : w;
}

void FilmStrip::DrawEdges(Texture* texture, int32_t a, int32_t b) const {
    // A texture not yet loaded has no size: the interface texture's is meant.
    const float tw = texture->Width > 0 ? static_cast<float>(texture->Width) : kUITextureSize;
    // One screen pixel covers one texture pixel across, so a wide strip repeats the pattern
    // instead of stretching it. The coordinates may therefore run past 1; only the vertical range
    // comes from the icon.
    const float u0 = static_cast<float>(a + sprocketOffset) / tw;
    const float u1 = u0 + static_cast<float>(b - a) / tw;
    const int32_t hh = AlbumHeight() >> 1;
    const int32_t edges[2] = {Y() - hh, Y() + hh};
    Icon* icons[2] = {&FilmStripTopEdgeIcon(), &FilmStripBottomEdgeIcon()};
    ScreenPainter* painter = ScreenPainter::Current();
    for (int32_t k = 0; k < 2; ++k) {
        const Margins margins = MarginsOf(*icons[k]);
        float source[4];
        icons[k]->GetSource(source);
        const float screen[4] = {static_cast<float>(a), static_cast<float>(edges[k] - margins.m[1]),
                                 static_cast<float>(b), static_cast<float>(edges[k] + margins.m[3])};
        const float drawn[4] = {u0, source[1], u1, source[3]};
        painter->DrawImage(texture, screen, drawn, kOpaqueWhite);
    }
}

void FilmStrip::DrawSeparators(Texture* texture, int32_t left, int32_t centre, int32_t slot) const {
    Icon& separator = FilmStripSeparatorIcon();
    const Margins margins = MarginsOf(separator);
    float source[4];
    separator.GetSource(source);
    const int32_t hh = AlbumHeight() >> 1;
    const int32_t w = ScreenSize.width;
    ScreenPainter* painter = ScreenPainter::Current();
    const auto drawAt = [&](int32_t x) {
        const float screen[4] = {static_cast<float>(x - margins.m[0]), static_cast<float>(Y() - hh),
                                 static_cast<float>(x + margins.m[2]), static_cast<float>(Y() + hh)};
        painter->DrawImage(texture, screen, source, kOpaqueWhite);
    };
    // A separator is drawn only while its anchor is less than this far outside the screen.
    const int32_t reach = margins.m[0];
    // Leftwards from the selected frame's left boundary.
    int32_t x = left;
    if (x > -reach) {
        drawAt(x);
        for (int32_t i = Selected() - 1; i >= 0; --i) {
            x -= SlotOf(i);
            if (x <= -reach) {
                break;
            }
            drawAt(x);
        }
    }
    // Rightwards from its right boundary.
    x = centre + (slot >> 1);
    for (int32_t i = Selected() + 1; x < w + reach; ++i) {
        drawAt(x);
        // Checked after drawing, so the last frame also gets a separator on its far side. With
        // frame 1 of 3 selected, separators follow frames 1 and 2, and then the loop ends.
        if (i >= ItemCount()) {
            break;
        }
        x += SlotOf(i);
    }
}

void FilmStrip::DrawImages(Texture* texture) {
    Widget* item = SelectedItem();
    ScreenPainter* painter = ScreenPainter::Current();
    if (!item || !texture || texture != DefaultUITexture().Get() || !painter) {
        return;
    }
    const int32_t slot = SlotOf(Selected());
    const int32_t centre = item->X();
    const int32_t left = centre - (slot >> 1);
    const int32_t right = left + slot;
    int32_t a = 0;
    int32_t b = 0;
    StripEnds(left, right, a, b);
    const int32_t hh = AlbumHeight() >> 1;
    // The shade goes down first, so edges and separators are painted over it, and it leaves the
    // span from left to right clear.
    if (a < left) {
        painter->FillRect(a, Y() - hh, left - a, AlbumHeight(), kShadeColour);
    }
    if (b > right) {
        painter->FillRect(right, Y() - hh, b - right, AlbumHeight(), kShadeColour);
    }
    DrawEdges(texture, a, b);
    DrawSeparators(texture, left, centre, slot);
}
