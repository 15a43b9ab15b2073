#pragma once

#include <vector>

#include "MenuTesting.h"
#include "ui/FilmStrip.h"

// A box that notes the highlight it was last given.
class HighlightBox : public BoxWidget {
public:
    HighlightBox(int32_t w, int32_t h) : BoxWidget(0, 0, w, h) {}
    void SetHighlight(float amount) override { highlight = amount; }

    float highlight = -1.0f;
};

// Albums on the menu tests' screen: strips at height 300 of items 77 wide
// (slots of 100 with the strip's spacing of 23) and 60 high.
class AlbumTest : public MenuTest {
protected:
    static Ref<FilmStrip> Strip(int32_t items, bool freeDrag = true, int32_t mode = 0) {
        Ref<FilmStrip> strip = new FilmStrip(freeDrag, mode);
        const int32_t at[2] = {0, 300};
        strip->SetPosition(at);
        for (int32_t i = 0; i < items; ++i) {
            strip->AddWidget(new HighlightBox(77, 60));
        }
        return strip;
    }
    // Put at rest on the item, and drawn once to place it.
    static void SettleOn(FilmStrip* strip, int32_t item) {
        strip->SetSelected(item);
        strip->SetScroll(static_cast<float>(item), 0.0f);
        Advance(strip, 1);
    }
    static std::vector<int32_t> Xs(const WidgetAlbum& album) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < album.Count(); ++i) {
            out.push_back(album.At(i)->X());
        }
        return out;
    }
};
