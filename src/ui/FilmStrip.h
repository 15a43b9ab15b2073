#pragma once

#include <cstdint>

#include "ui/WidgetAlbum.h"

class Icon;

// The pieces of the interface texture a film strip is drawn with, built on
// first use: the separator between frames and the sprocket edges above and
// below.
Icon& FilmStripSeparatorIcon();
Icon& FilmStripTopEdgeIcon();
Icon& FilmStripBottomEdgeIcon();

// An album drawn as a strip of film: a darkened band with sprocket edges that
// scroll with the frames and separators between the frames, the selected
// frame left clear. It draws from the interface texture.
class FilmStrip : public WidgetAlbum {
public:
    // Strip mode 1 draws the strip only where there are frames; any other
    // mode across the whole screen.
    FilmStrip(bool freeDrag, int32_t stripMode);

    // Queued under the interface texture, then the album.
    void Draw(WidgetRenderer* renderer) override;
    // The strip, around the album's height; nothing without items or for
    // another texture.
    void DrawImages(Texture* texture) override;
    // Measures the album and puts the sprockets back.
    void Layout() override;
    // The sprockets travel as far as the selected frame does.
    void PlaceAround(const int32_t point[2], Widget* selectedItem) override;

    int32_t SprocketOffset() const { return sprocketOffset; }

    int32_t stripMode;

private:
    // The strip's left and right ends around the selected frame's slot.
    void StripEnds(int32_t left, int32_t right, int32_t& a, int32_t& b) const;
    void DrawEdges(Texture* texture, int32_t a, int32_t b) const;
    void DrawSeparators(Texture* texture, int32_t left, int32_t centre, int32_t slot) const;

    int32_t sprocketOffset = 0;
};
