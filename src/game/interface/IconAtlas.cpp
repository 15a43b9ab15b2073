/*
 * Holds the interface's icons and frame panel, cut from one texture by a fixed table. They are
 * built together on first use, in table order, since a copy needs its source made already. Icons
 * are numbered from 1 and shared: callers get a reference to the one object and may change it, for
 * instance with CopyImage, and Recut puts the table's cut back. CutOf works from the table alone
 * and builds nothing.
 */
#include "game/interface/IconAtlas.h"

#include "core/Array.h"
#include "core/Ref.h"

namespace IconAtlas {

namespace {

constexpr uint32_t kFaint = 0xAAFFFFFFu;
constexpr uint32_t kOpaque = 0xFFFFFFFFu;

// How a row finds its anchor: given in the row, worked out as the middle, or taken with all else
// from another row.
enum class Form { kAnchored, kCentred, kCopy };

// One row of the table: a rectangle of the 1024-pixel texture, with an
// anchor pixel for the anchored form, or the number of the icon copied.
struct Entry {
    Form form;
    int32_t x0, y0, x1, y1;
    // Counts only in anchored rows; CutOf works out the middle for centred ones.
    int32_t ax, ay;
    uint32_t colour;
    int32_t hitMargin;
    // A number from 1, not an array index; it must name an earlier row, as Table copies an icon
    // already made.
    int32_t copyOf;
};

constexpr Entry Anchored(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ax, int32_t ay, uint32_t colour,
                         int32_t hit) {
    return {Form::kAnchored, x0, y0, x1, y1, ax, ay, colour, hit, 0};
}
constexpr Entry Centred(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t hit) {
    return {Form::kCentred, x0, y0, x1, y1, 0, 0, colour, hit, 0};
}
constexpr Entry CopyOf(int32_t number) {
    return {Form::kCopy, 0, 0, 0, 0, 0, 0, 0, 0, number};
}

// In the order of construction; entry k - 1 is icon k.
constexpr Entry kTable[kCount] = {
    Anchored(196, 1, 306, 108, 250, 48, kOpaque, 0),      // 1 large button
    Anchored(318, 0, 428, 108, 371, 48, kOpaque, 0),      // 2 pager source
    Anchored(509, 67, 617, 175, 562, 115, kOpaque, 0),    // 3 completed record
    Anchored(313, 111, 415, 223, 363, 164, kOpaque, 0),   // 4 spare
    Anchored(313, 222, 415, 334, 363, 275, kOpaque, 0),   // 5 spare
    Centred(447, 2, 510, 60, kFaint, 0),                  // 6 back
    Centred(92, 176, 134, 220, kFaint, 16),               // 7 options
    Centred(55, 187, 90, 215, kOpaque, 0),                // 8 popup background
    CopyOf(kLargeButton),                                 // 9 editor button
    Anchored(2, 0, 176, 164, 96, 81, kOpaque, 0),         // 10 logo
    Anchored(3, 220, 408, 335, 204, 277, kOpaque, 0),     // 11 result banner
    Anchored(0, 340, 309, 452, 150, 391, kOpaque, 0),     // 12 celebration banner
    Anchored(311, 340, 626, 452, 474, 398, kOpaque, 0),   // 13 unlock banner
    Anchored(0, 452, 420, 541, 210, 503, kOpaque, 0),     // 14 target banner
    Anchored(417, 220, 600, 309, 510, 322, kOpaque, 0),   // 15 paused screen (anchor below the image)
    CopyOf(kLargeButton),                                 // 16 small button
    CopyOf(kLargeButton),                                 // 17 medium button
    CopyOf(kPagerSource),                                 // 18 pager button
    Centred(2, 176, 52, 214, kFaint, 16),                 // 19 camera
    Centred(486, 946, 554, 1015, kFaint, 0),              // 20 spare
    Centred(137, 164, 190, 213, kFaint, 16),              // 21 spare
    Anchored(438, 154, 465, 187, 438, 170, kFaint, 16),   // 22 resume button
    Anchored(438, 114, 465, 148, 438, 131, kFaint, 16),   // 23 pause button
    Anchored(196, 109, 306, 218, 250, 156, kOpaque, 0),   // 24 locked record
    Anchored(318, 109, 428, 218, 371, 156, kOpaque, 0),   // 25 locked record with stars
    CopyOf(kLockedRecord),                                // 26 read-only course
    CopyOf(kReadOnlyCourse),                              // 27 read-only stunt
    Centred(504, 965, 550, 1021, kOpaque, 0),             // 28 spare
    Centred(512, 5, 568, 62, kOpaque, 0),                 // 29 star
    Centred(579, 13, 615, 51, kOpaque, 0),                // 30 empty star
    Anchored(320, 3, 433, 110, 373, 48, kOpaque, 0),      // 31 record icon
};

bool Valid(int32_t number) {
    return number >= 1 && number <= kCount;
}

void Apply(Icon& icon, const Cut& cut) {
    const float side = kUITextureSize;
    // Fractions of the texture: with the 1024-pixel side, icon 29 starts at 512 / 1024 = 0.5.
    const float source[4] = {static_cast<float>(cut.min[0]) / side, static_cast<float>(cut.min[1]) / side,
                             static_cast<float>(cut.max[0]) / side, static_cast<float>(cut.max[1]) / side};
    // Distances from the anchor to the left, top, right and bottom edges. They may be negative:
    // icon 15 is anchored at y 322, below its bottom edge 309, which gives -13.
    const int32_t margins[4] = {cut.anchor[0] - cut.min[0], cut.anchor[1] - cut.min[1], cut.max[0] - cut.anchor[0],
                                cut.max[1] - cut.anchor[1]};
    icon.SetSource(source);
    icon.SetMargins(margins);
    icon.SetColour(cut.colour);
    icon.SetHitMargin(cut.hitMargin);
}

// The icons and the panel, released in the reverse order of their making.
struct Table {
    Table() {
        icons.Reserve(kCount);
        for (int32_t number = 1; number <= kCount; ++number) {
            const Entry& entry = kTable[number - 1];
            // A copy is a separate Icon, so recutting the small button later leaves the large one
            // alone.
            Icon* made = entry.form == Form::kCopy ? new Icon(*icons[entry.copyOf - 1]) : new Icon();
            if (entry.form != Form::kCopy) {
                Apply(*made, CutOf(number));
            }
            icons.Append(made);
        }
        // Nested corners in texture pixels: the borders are 52 left, 44 top, 46 right and 108
        // bottom around a middle of 92 by 8.
        const int32_t outerTopLeft[2] = {4, 344};
        const int32_t innerTopLeft[2] = {56, 388};
        const int32_t innerBottomRight[2] = {148, 396};
        const int32_t outerBottomRight[2] = {194, 504};
        panel = new Panel(outerTopLeft, innerTopLeft, innerBottomRight, outerBottomRight, false, kOpaque,
                          static_cast<int32_t>(kUITextureSize));
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table() {
        panel = nullptr;
        // Written out because the array's own destruction need not go from last to first.
        for (int32_t i = icons.Count() - 1; i >= 0; --i) {
            icons[i] = nullptr;
        }
    }

    Array<Ref<Icon>> icons;
    Ref<Panel> panel;
};

Table& TheTable() {
    // Built once, at the first call, and destroyed at program exit.
    static Table table;
    return table;
}

}  // namespace

Cut CutOf(int32_t number) {
    if (!Valid(number)) {
        // An empty cut, where Get falls back to icon 1 instead.
        return Cut{{0, 0}, {0, 0}, {0, 0}, 0, 0};
    }
    const Entry* entry = &kTable[number - 1];
    // Copies may chain: 27 leads to 26 and that to 24, whose cut comes back. The walk ends because
    // each copy names an earlier row.
    while (entry->form == Form::kCopy) {
        entry = &kTable[entry->copyOf - 1];
    }
    Cut cut{{entry->x0, entry->y0}, {entry->x1, entry->y1}, {entry->ax, entry->ay}, entry->colour, entry->hitMargin};
    if (entry->form == Form::kCentred) {
        // The shift rounds down: icon 29 spans 5 to 62 in y, so its anchor is 5 + (57 >> 1) = 33,
        // with margins 28 above and 29 below.
        cut.anchor[0] = entry->x0 + ((entry->x1 - entry->x0) >> 1);
        cut.anchor[1] = entry->y0 + ((entry->y1 - entry->y0) >> 1);
    }
    return cut;
}

Icon& Get(int32_t number) {
    Table& table = TheTable();
    return *table.icons[Valid(number) ? number - 1 : 0];
}

Panel& FramePanel() {
    return *TheTable().panel;
}

void Recut(int32_t number) {
    if (Valid(number)) {
        // A copy gets the cut of its source's row, whatever the source icon shows now. The texture
        // is left as it is.
        Apply(Get(number), CutOf(number));
    }
}

}  // namespace IconAtlas

// Takes over texture, cut, colour and hit margin, but the two stay separate: a later Recut of the
// source does not reach the target.
void IconAtlas::CopyImage(Icon& to, const Icon& from) {
    float source[4];
    from.GetSource(source);
    to.SetSource(source);
    int32_t margins[4];
    from.GetMargins(margins);
    to.SetMargins(margins);
    to.SetHitMargin(from.HitMargin());
    to.SetColour(from.GetColour());
    to.SetTexture(from.GetTexture());
}
