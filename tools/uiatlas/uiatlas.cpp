// Paints the game's interface texture, "UI" (1024 x 1024 RGBA: every button,
// record image, star, arrow, banner and the logo at its place in the icon
// atlas), and the sprite and scenery textures, all drawn by code; the words
// are DejaVu glyphs.
//
//     uiatlas <DejaVu folder> <textures folder> [--used-only]
//
// With --used-only the images no screen shows are left out: the tests
// compare the two to see that where rectangles overlap, the image shown
// wins.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../common/PngWrite.h"

namespace {

// Builds pictures out of small distance functions and writes them as PNG files. A shape helper
// such as RoundBox or Polygon gives a point's signed distance to an edge, a paint helper gives the
// colour there, and Canvas::Fill turns the pair into blended pixels; Writer sends glyph bitmaps
// through the same Blend. Later paint lies over earlier paint, so the order of calls is part of
// each picture: outline before face, spare images before shown ones. main opens the font, paints
// and writes the atlas, then gives each sprite a Canvas of its own.
constexpr double kPi = 3.14159265358979323846;

// Components run from 0 to 1 and the colour is not multiplied by the alpha. The brace lists
// throughout rely on the field order r, g, b, a. Nothing is clamped here; Canvas::Bytes does that
// once at the end.
struct Colour {
    double r, g, b, a;
};

// Blends all four components, alpha included: the plates' gloss, running from alpha 0.45 to 0.05,
// has 0.25 at t = 0.5. t is not clamped here, so a caller that could leave 0 to 1 clamps it first,
// as Vertical does.
Colour Mix(const Colour& a, const Colour& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// An image in straight-alpha floating point, painted shape by shape with
// "over" blending and written as 8-bit RGBA.
class Canvas {
public:
    // The vector value-initialises its pixels, so a new canvas is fully transparent black. The
    // cast comes before the product so that the pixel count is worked out in size_t, not int.
    Canvas(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Lays one colour over one pixel. Points off the canvas are dropped here, so Writer can pass
    // glyph and outline pixels without clipping them itself.
    void Blend(int x, int y, const Colour& c, double coverage) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0.0) {
            return;
        }
        Colour& d = pixels_[static_cast<size_t>(y) * width_ + x];
        // Coverage scales the paint's own alpha. An opaque colour at coverage 0.5 over a pixel of
        // alpha 0.5 gives a = 0.5 and out = 0.5 + 0.5 * 0.5 = 0.75.
        const double a = c.a * std::min(coverage, 1.0);
        const double out = a + d.a * (1.0 - a);
        if (out <= 0.0) {
            return;
        }
        // The sums are weighted by alpha, so dividing by the new alpha brings them back to
        // straight colour. Without it, paint over a transparent pixel would darken: white at alpha
        // 0.45 would be stored as 0.45 grey instead of 1. The test above keeps the divisor above
        // zero.
        d.r = (c.r * a + d.r * d.a * (1.0 - a)) / out;
        d.g = (c.g * a + d.g * d.a * (1.0 - a)) / out;
        d.b = (c.b * a + d.b * d.a * (1.0 - a)) / out;
        d.a = out;
    }

    // Fills the shape whose signed distance (pixels, negative inside) a
    // function gives, over a bounding box, with a colour that may vary with
    // the point: the edge is smoothed over one pixel.
    template <typename Distance, typename Paint>
    void Fill(double x0, double y0, double x1, double y1, Distance distance, Paint paint) {
        // The box is widened by a pixel for the smoothed edge and cut to the canvas. It also
        // limits the shape: whatever the distance function covers outside it is not painted, so a
        // caller must give a box that holds the shape unless it wants it trimmed.
        const int left = std::max(0, static_cast<int>(std::floor(x0)) - 1);
        const int top = std::max(0, static_cast<int>(std::floor(y0)) - 1);
        const int right = std::min(width_, static_cast<int>(std::ceil(x1)) + 1);
        const int bottom = std::min(height_, static_cast<int>(std::ceil(y1)) + 1);
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                // Distances are taken at the pixel's centre, so a shape with whole-number edges
                // fills whole pixels.
                const double px = x + 0.5;
                const double py = y + 0.5;
                // Turns distance into coverage: half a pixel inside (-0.5) gives 1, on the edge
                // (0) gives 0.5, half a pixel outside (0.5) gives 0. This holds only as far as the
                // function measures in pixels near its edge.
                const double coverage = std::clamp(0.5 - distance(px, py), 0.0, 1.0);
                if (coverage > 0.0) {
                    Blend(x, y, paint(px, py), coverage);
                }
            }
        }
    }

    // Clears a rectangle to transparent.
    void Clear(int x0, int y0, int x1, int y1) {
        // The far edges x1 and y1 are not cleared, and the loops stay within the canvas. This sets
        // pixels outright, because Blend can add alpha but cannot take it away.
        for (int y = std::max(0, y0); y < std::min(height_, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(width_, x1); ++x) {
                pixels_[static_cast<size_t>(y) * width_ + x] = Colour{0, 0, 0, 0};
            }
        }
    }

    // Gives the pixels row by row from the top, four bytes each in the order R, G, B, A, rounding
    // to nearest: 0.5 becomes 127.5 and so 128.
    std::vector<unsigned char> Bytes() const {
        std::vector<unsigned char> out(pixels_.size() * 4);
        for (size_t i = 0; i < pixels_.size(); ++i) {
            const Colour& c = pixels_[i];
            const double values[4] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < 4; ++k) {
                out[i * 4 + k] = static_cast<unsigned char>(std::lround(std::clamp(values[k], 0.0, 1.0) * 255.0));
            }
            // A pixel whose alpha rounds to 0 loses its colour too, so that pixels which look
            // equally empty also have equal bytes, whatever faint paint touched them.
            if (out[i * 4 + 3] == 0) {
                out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = 0;
            }
        }
        return out;
    }

private:
    int width_;
    int height_;
    std::vector<Colour> pixels_;
};

// Signed distances.
double Circle(double x, double y, double cx, double cy, double radius) {
    return std::hypot(x - cx, y - cy) - radius;
}

// Signed distance to a rounded rectangle: the box is shrunk by the radius, the distance to that
// smaller box is taken, and the radius is subtracted. For a box from 0 to 10 with radius 2, the
// centre gives q = (-3, -3) and so -5, while the corner (10, 10) gives hypot(2, 2) - 2 = 0.83,
// just outside. The radius should not exceed half the shorter side.
double RoundBox(double x, double y, double x0, double y0, double x1, double y1, double radius) {
    const double cx = (x0 + x1) / 2;
    const double cy = (y0 + y1) / 2;
    const double hx = (x1 - x0) / 2 - radius;
    const double hy = (y1 - y0) / 2 - radius;
    const double qx = std::fabs(x - cx) - hx;
    const double qy = std::fabs(y - cy) - hy;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

// Distance to a line with round ends, radius being half its thickness. t is the nearest point's
// place along the line, clamped so that points past an end measure to that end. The two ends must
// differ, since the squared length is the divisor.
double Segment(double x, double y, double ax, double ay, double bx, double by, double radius) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - ax - t * dx, y - ay - t * dy) - radius;
}

// A convex or concave polygon: the distance to its edges, negative inside
// (even-odd rule).
double Polygon(double x, double y, const std::vector<double>& points) {
    // The list holds x and y in turn. The last corner joins the first without being repeated,
    // because j starts at the final corner. An empty list gives 1e9, so Fill paints nothing.
    const size_t n = points.size() / 2;
    double nearest = 1e9;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = points[2 * i], yi = points[2 * i + 1];
        const double xj = points[2 * j], yj = points[2 * j + 1];
        nearest = std::min(nearest, Segment(x, y, xi, yi, xj, yj, 0.0));
        // Counts the edges that a ray going right from the point crosses; an odd count means
        // inside. The first test passes only when the edge's ends lie on different sides of y, so
        // yj - yi is not zero in the division. The corners may run in either direction.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside ? -nearest : nearest;
}

// Corners of a star as x, y pairs for Polygon, outer and inner by turns, so 2 * points of them.
// The -kPi / 2 puts the first tip straight up, as y grows downwards. Five points give ten corners,
// 36 degrees apart.
std::vector<double> StarPoints(double cx, double cy, double outer, double inner, int points, double turn) {
    std::vector<double> out;
    for (int i = 0; i < 2 * points; ++i) {
        const double angle = turn + kPi * i / points - kPi / 2;
        const double r = i % 2 == 0 ? outer : inner;
        out.push_back(cx + r * std::cos(angle));
        out.push_back(cy + r * std::sin(angle));
    }
    return out;
}

auto Solid(const Colour& c) {
    // The colour is captured by copy because the returned function is used after the parameter's
    // reference may have ended.
    return [c](double, double) { return c; };
}

// A colour running from top to bottom of a span.
auto Vertical(const Colour& top, const Colour& bottom, double y0, double y1) {
    // y0 and y1 are canvas rows, not offsets into the shape, and must differ. Outside the span the
    // end colours carry on.
    return [=](double, double y) { return Mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0, 1.0)); };
}

const Colour kWhite{1, 1, 1, 1};
const Colour kInk{0.12, 0.1, 0.16, 1};
// Unlike the other named colours here it is translucent: over empty canvas it leaves an alpha of
// 0.45, so whatever the game draws beneath shows through.
const Colour kShadow{0, 0, 0, 0.45};
const Colour kGold{1.0, 0.82, 0.2, 1};
const Colour kGoldDark{0.85, 0.52, 0.05, 1};
const Colour kGreen{0.45, 0.82, 0.25, 1};
const Colour kGreenDark{0.2, 0.5, 0.1, 1};
const Colour kGrey{0.7, 0.72, 0.76, 1};
const Colour kGreyDark{0.38, 0.4, 0.45, 1};
const Colour kRed{0.9, 0.25, 0.2, 1};
const Colour kRedDark{0.55, 0.1, 0.1, 1};
const Colour kBlue{0.3, 0.6, 0.95, 1};
const Colour kBlueDark{0.1, 0.28, 0.6, 1};

// Words drawn with a DejaVu face, centred on a point, with a dark outline.
class Writer {
public:
    bool Open(const std::string& path) {
        // The library has to exist before a face can be loaded from it, and && stops at the first
        // failure. Measure and Draw use face_ unchecked, so they may be called only after this has
        // returned true.
        return FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, path.c_str(), 0, &face_) == 0;
    }
    ~Writer() {
        // The face goes before the library, because FT_Done_FreeType also destroys the faces still
        // open in it. Writer is handed on by reference: a copy would hold the same handles and
        // release them again.
        if (face_) {
            FT_Done_Face(face_);
        }
        if (library_) {
            FT_Done_FreeType(library_);
        }
    }

    // The width of the words at a size, in pixels.
    int Measure(const char* text, int size) {
        // This leaves the face set to the given size, which Draw relies on when it loads glyphs
        // and reads the metrics.
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size));
        int width = 0;
        for (const char* c = text; *c; ++c) {
            if (FT_Load_Char(face_, static_cast<unsigned char>(*c), FT_LOAD_DEFAULT) == 0) {
                // Advances are in 64ths of a pixel; the shift drops the fraction. Draw moves its
                // pen by the same whole steps and skips glyphs that fail to load in the same way,
                // so the measured width matches the drawn one.
                width += static_cast<int>(face_->glyph->advance.x >> 6);
            }
        }
        return width;
    }

    // Draws the words centred on (cx, cy) at a size, shrunk to fit a width;
    // outline pixels of dark border go under them first.
    void Draw(Canvas& canvas, const char* text, double cx, double cy, int size, int fit, const Colour& colour,
              int outline) {
        // Shrinks by one pixel at a time until the words fit. It stops at 6 even if they are still
        // too wide, and a size of 6 or less is taken as given.
        while (size > 6 && Measure(text, size) > fit) {
            --size;
        }
        // Needed even after the loop: when size reaches 6 the loop ends without measuring, leaving
        // the face set at 7. This call sets the size that the metrics below are read from.
        const int width = Measure(text, size);
        const int ascender = static_cast<int>(face_->size->metrics.ascender >> 6);
        const int descender = static_cast<int>(face_->size->metrics.descender >> 6);
        // The ascender is positive and the descender negative, while y grows downwards. With 28
        // and -7, text centred on 265 gets its baseline at 275.5, rounded to 276, and spans 248 to
        // 283.
        const int baseline = static_cast<int>(std::lround(cy + (ascender + descender) / 2.0));
        // Pass 0 lays the outline of the whole string and pass 1 the letters, so no letter's
        // outline covers its neighbour. Without an outline only pass 1 runs.
        for (int pass = outline > 0 ? 0 : 1; pass < 2; ++pass) {
            int pen = static_cast<int>(std::lround(cx - width / 2.0));
            for (const char* c = text; *c; ++c) {
                if (FT_Load_Char(face_, static_cast<unsigned char>(*c), FT_LOAD_RENDER) != 0) {
                    continue;
                }
                const FT_GlyphSlot slot = face_->glyph;
                const FT_Bitmap& bitmap = slot->bitmap;
                for (unsigned row = 0; row < bitmap.rows; ++row) {
                    for (unsigned column = 0; column < bitmap.width; ++column) {
                        // Rows lie pitch bytes apart, which can be more than the bitmap's width.
                        // Each byte is a grey level, 255 being full coverage.
                        const double coverage = bitmap.buffer[row * bitmap.pitch + column] / 255.0;
                        const int x = pen + slot->bitmap_left + static_cast<int>(column);
                        const int y = baseline - slot->bitmap_top + static_cast<int>(row);
                        if (pass == 1) {
                            canvas.Blend(x, y, colour, coverage);
                            continue;
                        }
                        for (int dy = -outline; dy <= outline; ++dy) {
                            for (int dx = -outline; dx <= outline; ++dx) {
                                // Stamps the glyph pixel over a rough disc; the + 1 fills out its
                                // shape. With outline 2 the limit is 5, so (2, 1) is kept and only
                                // the four corners such as (2, 2), at 8, are left out: 21 of 25
                                // offsets.
                                if (dx * dx + dy * dy <= outline * outline + 1) {
                                    canvas.Blend(x + dx, y + dy, kInk, coverage);
                                }
                            }
                        }
                    }
                }
                pen += static_cast<int>(slot->advance.x >> 6);
            }
        }
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// A round-cornered plate with a rim, a gradient face and a soft shadow, the
// common base of the buttons and record images.
void Plate(Canvas& c, double x0, double y0, double x1, double y1, const Colour& light, const Colour& dark) {
    // The corner radius follows the shorter side: a plate of 110 by 107 gets 107 * 0.22, about
    // 23.5.
    const double r = std::min(x1 - x0, y1 - y0) * 0.22;
    c.Fill(x0, y0, x1, y1, [=](double x, double y) { return RoundBox(x, y, x0 + 1, y0 + 4, x1 - 1, y1, r); },
           Solid(kShadow));
    // The rim stops 4 pixels above y1, so the shadow painted before it shows as a strip along the
    // bottom. Everything stays inside the given rectangle, which matters in the atlas, where the
    // neighbours start right beside it.
    c.Fill(x0, y0, x1, y1, [=](double x, double y) { return RoundBox(x, y, x0, y0, x1, y1 - 4, r); },
           Solid(kInk));
    // Inset by 3 pixels with the radius cut by the same 3, so that the face's corners run parallel
    // to the rim's.
    c.Fill(x0, y0, x1, y1, [=](double x, double y) { return RoundBox(x, y, x0 + 3, y0 + 3, x1 - 3, y1 - 7, r - 3); },
           Vertical(light, dark, y0, y1));
    // The gloss over the top half.
    c.Fill(x0, y0, x1, y1,
           [=](double x, double y) {
               // The floor of 2 keeps the radius positive on small plates, where r - 8 could fall
               // below zero.
               return RoundBox(x, y, x0 + 8, y0 + 6, x1 - 8, (y0 + y1) / 2 - 4, std::max(2.0, r - 8));
           },
           Vertical(Colour{1, 1, 1, 0.45}, Colour{1, 1, 1, 0.05}, y0, (y0 + y1) / 2));
}

// Paints a dark star, then a face whose outer radius is 3 pixels smaller, leaving the dark one as
// its outline. The outer radius must therefore be more than 3; the smallest passed here is 9. The
// lambdas may capture by reference because Fill has finished with them when it returns.
void Star(Canvas& c, double cx, double cy, double outer, const Colour& light, const Colour& dark) {
    const std::vector<double> edge = StarPoints(cx, cy, outer, outer * 0.48, 5, 0.0);
    const std::vector<double> face = StarPoints(cx, cy, outer - 3, (outer - 3) * 0.48, 5, 0.0);
    c.Fill(cx - outer, cy - outer, cx + outer, cy + outer, [&](double x, double y) { return Polygon(x, y, edge); },
           Solid(kInk));
    c.Fill(cx - outer, cy - outer, cx + outer, cy + outer, [&](double x, double y) { return Polygon(x, y, face); },
           Vertical(light, dark, cy - outer, cy + outer));
}

void Padlock(Canvas& c, double cx, double cy, double size) {
    c.Fill(cx - size, cy - size * 1.3, cx + size, cy,
           [=](double x, double y) {
               // The absolute distance to a circle less a half-width gives a ring. At size 22 the
               // radius is 12.1 and the half-width 3.08, so the band runs from about 9 to 15.2
               // pixels out.
               const double ring = std::fabs(Circle(x, y, cx, cy - size * 0.45, size * 0.55)) - size * 0.14;
               return y > cy - size * 0.45 ? std::max(ring, Segment(x, y, cx, cy - size * 0.45, cx, cy, 0) - 1e9)
                                            : ring;
           },
           Solid(kInk));
    // Painted after the ring so that the body hides its lower part; the keyhole follows on top.
    c.Fill(cx - size, cy - size * 0.3, cx + size, cy + size,
           [=](double x, double y) { return RoundBox(x, y, cx - size * 0.8, cy - size * 0.2, cx + size * 0.8,
                                                     cy + size * 0.9, size * 0.2); },
           Vertical(kGold, kGoldDark, cy - size * 0.2, cy + size * 0.9));
    c.Fill(cx - size, cy, cx + size, cy + size,
           [=](double x, double y) { return Circle(x, y, cx, cy + size * 0.3, size * 0.16); }, Solid(kInk));
}

// The gear of the options icon.
void Gear(Canvas& c, double cx, double cy, double r) {
    c.Fill(cx - r, cy - r, cx + r, cy + r,
           [=](double x, double y) {
               const double angle = std::atan2(y - cy, x - cx);
               // cos(8 * angle) peaks eight times in a turn, giving eight teeth; the threshold 0.2
               // makes each tooth a little narrower than its gap. At r = 20 the teeth reach 20
               // pixels and the gaps 15.6.
               const double teeth = std::cos(8 * angle) > 0.2 ? r : r * 0.78;
               const double body = std::hypot(x - cx, y - cy) - teeth;
               // max with a negated distance cuts a hole, here of radius 0.32 * r. The hole is
               // simply left unpainted, so what lies beneath shows through.
               return std::max(body, -(std::hypot(x - cx, y - cy) - r * 0.32));
           },
           Solid(kWhite));
}

void Arrow(Canvas& c, double cx, double cy, double size, bool left, const Colour& colour) {
    const double s = left ? -1 : 1;
    // The tip lies size pixels to the pointing side and the base stands on cx. Mirroring reverses
    // the order of the corners, which Polygon's even-odd rule does not mind.
    const std::vector<double> head = {cx + s * size, cy, cx, cy - size * 0.8, cx, cy + size * 0.8};
    c.Fill(cx - size, cy - size, cx + size, cy + size,
           [&](double x, double y) {
               // min joins head and shaft into one shape, so no seam shows between them. The
               // shaft's round tail would reach 1.18 * size behind cx; Fill's box trims it near
               // size, so a wider box would change the picture.
               return std::min(Polygon(x, y, head), Segment(x, y, cx - s * size * 0.9, cy, cx, cy, size * 0.28));
           },
           Solid(colour));
}

// A ribbon banner with words, filling a rectangle.
void Banner(Canvas& c, Writer& bold, int x0, int y0, int x1, int y1, const char* words, const Colour& light,
            const Colour& dark) {
    const double mid = (y0 + y1) / 2.0;
    // Half the ribbon's height. A banner from 220 to 335 has mid 277.5 and h 39.1, so the ribbon
    // runs from about 238 to 317 and leaves room above for the stars and below for the tails.
    const double h = (y1 - y0) * 0.34;
    // The ribbon's folded tails.
    for (int side = 0; side < 2; ++side) {
        const double outer = side == 0 ? x0 + 2 : x1 - 2;
        const double inner = side == 0 ? x0 + 60 : x1 - 60;
        // The fifth corner cuts the notch into the outer end. For x0 = 3 the tail runs from 5 to
        // 63 and the notch reaches 34 - 8 = 26, still clear of the ribbon, whose rim starts at 33
        // and covers the tail's inner end.
        const std::vector<double> tail = {outer, mid - h + 14, inner, mid - h + 14, inner, mid + h + 12,
                                          outer, mid + h + 12, (outer + inner) / 2 + (side == 0 ? -8 : 8), mid + 13};
        c.Fill(x0, y0, x1, y1, [&](double x, double y) { return Polygon(x, y, tail); },
               Vertical(dark, Mix(dark, kInk, 0.4), mid - h, mid + h));
    }
    c.Fill(x0, y0, x1, y1, [=](double x, double y) { return RoundBox(x, y, x0 + 30, mid - h - 4, x1 - 30, mid + h + 4, 10); },
           Solid(kInk));
    c.Fill(x0, y0, x1, y1, [=](double x, double y) { return RoundBox(x, y, x0 + 33, mid - h - 1, x1 - 33, mid + h + 1, 8); },
           Vertical(light, dark, mid - h, mid + h));
    // Little stars above the ribbon.
    Star(c, x0 + 0.2 * (x1 - x0), y0 + 12, 10, kGold, kGoldDark);
    Star(c, (x0 + x1) / 2.0, y0 + 10, 9, kGold, kGoldDark);
    Star(c, x0 + 0.8 * (x1 - x0), y0 + 12, 10, kGold, kGoldDark);
    // The words may be 90 pixels narrower than the rectangle and the rim 60, which leaves at least
    // 15 pixels at either side unless the text is stopped at Writer's smallest size.
    bold.Draw(c, words, (x0 + x1) / 2.0, mid, static_cast<int>(h * 1.15), x1 - x0 - 90, kWhite, 2);
}

// The quince of the logo: a round golden fruit, fuller at the bottom, with
// a stalk and a leaf.
void Quince(Canvas& c, double cx, double cy, double r) {
    // Two overlapping circles joined by min: a large one low down and a smaller one above. The
    // outline below uses the same function less 3, which swells the shape by 3 pixels.
    auto fruit = [=](double x, double y) {
        return std::min(Circle(x, y, cx, cy + r * 0.2, r), Circle(x, y, cx, cy - r * 0.55, r * 0.62));
    };
    c.Fill(cx - r - 4, cy - 2 * r, cx + r + 4, cy + 1.3 * r, [&](double x, double y) { return fruit(x, y) - 3; },
           Solid(kInk));
    c.Fill(cx - r, cy - 2 * r, cx + r, cy + 1.3 * r, fruit, [=](double x, double y) {
        // Brightness is 1 at a point up and to the left of the centre and falls to 0 at two radii
        // from it, which makes the fruit look round.
        const double light = std::clamp(1.0 - std::hypot(x - (cx - r * 0.4), y - (cy - r * 0.3)) / (2 * r), 0.0, 1.0);
        return Mix(Colour{0.85, 0.6, 0.05, 1}, Colour{1.0, 0.95, 0.45, 1}, light);
    });
    c.Fill(cx - r, cy - 2 * r, cx + r, cy, [=](double x, double y) {
        return Segment(x, y, cx, cy - r * 1.05, cx + r * 0.1, cy - r * 1.45, 2.5);
    }, Solid(Colour{0.35, 0.22, 0.1, 1}));
    c.Fill(cx - r, cy - 2 * r, cx + r, cy, [=](double x, double y) {
        const double a = Circle(x, y, cx + r * 0.35, cy - r * 1.55, r * 0.35);
        const double b = Circle(x, y, cx + r * 0.35, cy - r * 1.05, r * 0.35);
        // max keeps only what both circles cover, a lens. Their centres are 0.5 * r apart and
        // their radii 0.35 * r, so the leaf is 0.2 * r thick, 8.4 pixels for the logo's r of 42.
        return std::max(a, b);
    }, Vertical(kGreen, kGreenDark, cy - r * 1.5, cy - r * 1.1));
    // Two eyes: the logo's fruit is the game's tumbling hero.
    for (int side = -1; side <= 1; side += 2) {
        c.Fill(cx - r, cy - r, cx + r, cy + r,
               [=](double x, double y) { return Circle(x, y, cx + side * r * 0.28, cy - r * 0.05, r * 0.17); },
               Solid(kWhite));
        // The pupils sit at 0.24 * r where the whites sit at 0.28 * r, and a little lower, so the
        // eyes look slightly inwards and down.
        c.Fill(cx - r, cy - r, cx + r, cy + r,
               [=](double x, double y) { return Circle(x, y, cx + side * r * 0.24, cy, r * 0.08); }, Solid(kInk));
    }
}

// The atlas. The spare images (no screen shows them) go down first, and a
// shown image clears its rectangle before it is painted, so that where
// rectangles overlap the shown image wins, its clear corners included.
void PaintAtlas(Canvas& c, Writer& bold, bool usedOnly) {
    if (!usedOnly) {
        // The number after each spare image is its index, as in the comments below. Painting these
        // later would put them over shown images: this plate covers columns 318 to 414 of the
        // locked record at (318, 109).
        Plate(c, 313, 111, 415, 223, kBlue, kBlueDark);                     // 4
        Plate(c, 313, 222, 415, 334, kRed, kRedDark);                       // 5
        c.Fill(486, 946, 554, 1015, [](double x, double y) { return Circle(x, y, 520, 980.5, 33); },
               Vertical(kBlue, kBlueDark, 946, 1015));                      // 20
        c.Fill(137, 164, 190, 213, [](double x, double y) { return Circle(x, y, 163.5, 188.5, 23); },
               Solid(kWhite));                                              // 21
        Star(c, 527, 993, 24, kGrey, kGreyDark);                            // 28
    }
    // 1 (and its copies 9, 16, 17): the captioned buttons' image, a green
    // plate; 24, 25: the locked records, grey plates with a padlock.
    c.Clear(196, 1, 306, 108);
    Plate(c, 196, 1, 306, 108, kGreen, kGreenDark);
    c.Clear(196, 109, 306, 218);
    Plate(c, 196, 109, 306, 218, kGrey, kGreyDark);
    Padlock(c, 250, 160, 22);
    c.Clear(318, 109, 428, 218);
    Plate(c, 318, 109, 428, 218, kGrey, kGreyDark);
    Padlock(c, 356, 160, 20);
    Star(c, 400, 140, 16, kGold, kGoldDark);
    // 2 (the pager's button) lies under 31, the record icons' first image,
    // which every record shows: a blue plate; the pager's arrow sits on it.
    c.Clear(318, 0, 433, 110);
    Plate(c, 320, 3, 433, 110, kBlue, kBlueDark);
    Arrow(c, 373, 52, 26, false, kWhite);
    // 3: a completed record, a golden plate with a tick.
    c.Clear(509, 67, 617, 175);
    Plate(c, 509, 67, 617, 175, kGold, kGoldDark);
    c.Fill(509, 67, 617, 175,
           [](double x, double y) {
               return std::min(Segment(x, y, 540, 118, 556, 136, 7), Segment(x, y, 556, 136, 588, 96, 7));
           },
           Solid(kWhite));
    // 6: the back arrow in a ring.
    c.Fill(447, 2, 510, 60, [](double x, double y) { return std::fabs(Circle(x, y, 478.5, 31, 25)) - 3; },
           Solid(kWhite));
    Arrow(c, 478.5, 31, 15, true, kWhite);
    // 7: the options gear; 19: the camera; 8: the popups' background.
    Gear(c, 113, 198, 20);
    // The lens is cut out of the camera with a radius of 9, then a disc of 5.5 is put back in the
    // middle, leaving a clear ring 3.5 pixels wide.
    c.Fill(2, 176, 52, 214, [](double x, double y) {
        const double body = RoundBox(x, y, 4, 184, 50, 212, 5);
        const double top = RoundBox(x, y, 16, 178, 34, 188, 3);
        return std::max(std::min(body, top), -Circle(x, y, 27, 198, 9));
    }, Solid(kWhite));
    c.Fill(2, 176, 52, 214, [](double x, double y) { return Circle(x, y, 27, 198, 5.5); }, Solid(kWhite));
    c.Fill(55, 187, 90, 215, [](double x, double y) { return RoundBox(x, y, 55, 187, 90, 215, 6); },
           Solid(Colour{0.1, 0.12, 0.2, 1}));
    // 22: resume (a play triangle); 23: pause (two bars).
    const std::vector<double> play = {440, 156, 463, 170.5, 440, 185};
    c.Fill(438, 154, 465, 187, [&](double x, double y) { return Polygon(x, y, play); }, Solid(kWhite));
    c.Fill(438, 114, 465, 148, [](double x, double y) {
        return std::min(RoundBox(x, y, 440, 116, 449, 146, 2), RoundBox(x, y, 454, 116, 463, 146, 2));
    }, Solid(kWhite));
    // 29: a star found; 30: a star not yet found.
    Star(c, 540, 34.5, 27, kGold, kGoldDark);
    const std::vector<double> empty = StarPoints(597, 32, 17, 8, 5, 0.0);
    c.Fill(579, 13, 615, 51, [&](double x, double y) { return std::fabs(Polygon(x, y, empty)) - 1.5; },
           Solid(kWhite));
    // 10: the logo, a quince over the game's name.
    Quince(c, 89, 70, 42);
    bold.Draw(c, "Tumblequince", 89, 146, 24, 170, kGold, 2);
    // 15: the paused sign.
    c.Fill(417, 220, 600, 309, [](double x, double y) { return RoundBox(x, y, 419, 222, 598, 307, 14); },
           Solid(Colour{0.08, 0.1, 0.18, 1}));
    c.Fill(417, 220, 600, 309, [](double x, double y) {
        return std::min(RoundBox(x, y, 436, 247, 446, 283, 2), RoundBox(x, y, 452, 247, 462, 283, 2));
    }, Solid(kWhite));
    // The width limit of 120 around x = 528 keeps the word between 468 and 588, right of the bars
    // that end at 462 and inside the panel.
    bold.Draw(c, "Paused", 528, 265, 30, 120, kWhite, 0);
    // 11 to 14: the banners of the results pop-up.
    c.Clear(3, 220, 408, 335);
    Banner(c, bold, 3, 220, 408, 335, "Hole Complete", kGreen, kGreenDark);
    Banner(c, bold, 0, 340, 309, 452, "Course Complete!", kBlue, kBlueDark);
    Banner(c, bold, 311, 340, 626, 452, "Unlocked!", kRed, kRedDark);
    Banner(c, bold, 0, 452, 420, 541, "Star!", kGold, kGoldDark);
    // The dialogs' backdrop, in the free area below the banners.
    c.Fill(8, 568, 472, 1016, [](double x, double y) { return RoundBox(x, y, 8, 568, 472, 1016, 24); },
           Solid(kInk));
    c.Fill(8, 568, 472, 1016, [](double x, double y) { return RoundBox(x, y, 12, 572, 468, 1012, 21); },
           Vertical(Colour{0.2, 0.28, 0.5, 1}, Colour{0.08, 0.1, 0.22, 1}, 572, 1012));
}

// Seeded value noise for the scenery textures, wrapping at the size so
// the textures tile.
class Grain {
public:
    // Fills a cells by cells grid with values in [0, 1) from an xorshift sequence. The seed must
    // not be 0, as the sequence would then stay at 0; the same seed gives the same grid.
    Grain(uint32_t seed, int cells) : cells_(cells), values_(static_cast<size_t>(cells) * cells) {
        uint32_t state = seed;
        for (double& v : values_) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            v = static_cast<double>(state) / 4294967296.0;
        }
    }
    // At (u, v) in [0, 1): smooth between the cells.
    double At(double u, double v) const {
        const double x = u * cells_;
        const double y = v * cells_;
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const double fx = x - x0;
        const double fy = y - y0;
        // This curve is flat at both ends, so neighbouring cells meet without a visible crease
        // along the grid lines.
        const double sx = fx * fx * (3 - 2 * fx);
        const double sy = fy * fy * (3 - 2 * fy);
        const double a = Value(x0, y0), b = Value(x0 + 1, y0), c = Value(x0, y0 + 1), d = Value(x0 + 1, y0 + 1);
        // Blends the four surrounding grid values: at sx = sy = 0 it gives a, and at sx = sy = 1
        // everything but d cancels out.
        return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
    }

private:
    double Value(int x, int y) const {
        // Wraps the index so that the last cell blends into the first: with 4 cells, u = 0.9 lies
        // between columns 3 and 4, and 4 becomes 0. Adding cells_ before the second remainder also
        // brings negative indices into range.
        x = ((x % cells_) + cells_) % cells_;
        y = ((y % cells_) + cells_) % cells_;
        return values_[static_cast<size_t>(y) * cells_ + x];
    }
    int cells_;
    std::vector<double> values_;
};

// Paints every pixel opaque, mixing dark and light by noise t. fine uses seed + 1, so the seeds
// passed in should not be consecutive, or one texture's fine grid would start from another's
// coarse seed.
void Tiled(Canvas& c, uint32_t seed, const Colour& dark, const Colour& light, bool streaks) {
    const Grain coarse(seed, 4);
    const Grain fine(seed + 1, 16);
    for (int y = 0; y < c.Height(); ++y) {
        for (int x = 0; x < c.Width(); ++x) {
            const double u = (x + 0.5) / c.Width();
            const double v = (y + 0.5) / c.Height();
            double t = 0.6 * coarse.At(u, v) + 0.4 * fine.At(u, v);
            if (streaks) {
                // Six whole bands from top to bottom, so the bottom edge meets the top when tiled;
                // a fractional count would show a seam. The coarse noise shifts the bands by up to
                // 0.6 of a cycle, which makes them wavy.
                t = 0.5 + 0.5 * std::sin(2 * kPi * (v * 6 + 0.6 * coarse.At(u, v)));
                t = 0.7 * t + 0.3 * fine.At(u, v);
            }
            c.Blend(x, y, Mix(dark, light, t), 1.0);
        }
    }
}

// The goal's front: a wooden barrel (staves bulging at the middle, two iron
// hoops) in the lower three sevenths, where the goal's box meets the
// ground, and a pole rising from its rim with a red pennant at the top.
void PaintGoal(Canvas& c) {
    const double w = c.Width();
    const double h = c.Height();
    // At the 128 by 256 size main uses, the barrel runs from about 146 to 254.
    const double top = h * 4 / 7;
    const double bottom = h - 2;
    const double mid = (top + bottom) / 2;
    // Half the barrel's width at a height: widest at the middle.
    const auto half = [=](double y) {
        // t runs from -1 at the rim through 0 at the middle to 1 at the foot, so the half-width
        // goes from 0.36 * w to 0.44 * w and back: about 46, 56 and 46 pixels at width 128.
        const double t = (y - mid) / ((bottom - top) / 2);
        return w * (0.44 - 0.08 * t * t);
    };
    const Colour woodLight{0.78, 0.52, 0.26, 1};
    const Colour woodDark{0.48, 0.28, 0.12, 1};
    // The pole first: the barrel's rim hides its foot.
    const double poleX = w * 0.62;
    c.Fill(poleX - 4, h * 0.04, poleX + 4, top + 8,
           [=](double x, double y) { return RoundBox(x, y, poleX - 3, h * 0.04, poleX + 3, top + 8, 2); },
           Solid(Colour{0.35, 0.3, 0.28, 1}));
    c.Fill(poleX - 7, h * 0.02, poleX + 7, h * 0.02 + 14,
           [=](double x, double y) { return Circle(x, y, poleX, h * 0.04, 6); }, Solid(kGold));
    const std::vector<double> pennant = {poleX - 2, h * 0.06, w * 0.08, h * 0.15, poleX - 2, h * 0.25};
    c.Fill(0, 0, w, top, [&](double x, double y) { return Polygon(x, y, pennant); },
           Vertical(Colour{0.95, 0.3, 0.22, 1}, Colour{0.75, 0.12, 0.1, 1}, h * 0.06, h * 0.25));
    c.Fill(0, top, w, bottom, [=](double x, double y) {
        const double side = std::fabs(x - w / 2) - half(y);
        const double cap = std::max(top - y, y - bottom);
        return std::max(side, cap);
    }, [=](double x, double y) {
        // Staves: light and dark bands across, shaded towards the sides.
        const double across = (x - w / 2) / half(y);
        // Dividing by the half-width at this height makes the staves bend with the barrel's bulge.
        // across runs from -1 to 1, which gives three and a half light and dark bands.
        const double stave = 0.5 + 0.5 * std::cos(across * kPi * 3.5);
        const double shade = 1.0 - 0.45 * across * across;
        Colour wood = Mix(woodDark, woodLight, 0.35 + 0.4 * stave);
        return Colour{wood.r * shade, wood.g * shade, wood.b * shade, 1};
    });
    for (const double at : {top + (bottom - top) * 0.2, bottom - (bottom - top) * 0.2}) {
        c.Fill(0, at - 6, w, at + 6, [=](double x, double y) {
            // The hoops take their ends from half(y) as well, half a pixel wider than the wood, so
            // that no wood shows beside them.
            return std::max(std::fabs(y - at) - 4.0, std::fabs(x - w / 2) - half(y) - 0.5);
        }, Solid(Colour{0.3, 0.3, 0.34, 1}));
    }
    // The dark mouth at the rim the character drops into.
    c.Fill(0, top - 2, w, top + 12, [=](double x, double y) {
        return std::max(std::fabs(y - top - 4) - 5.0, std::fabs(x - w / 2) - half(top) + 5);
    }, Solid(Colour{0.2, 0.12, 0.06, 1}));
}

// A cannon's carriage: a wooden block on a spoked wheel.
void PaintCannonBase(Canvas& c) {
    const double w = c.Width();
    const double h = c.Height();
    c.Fill(0, 0, w, h, [=](double x, double y) { return RoundBox(x, y, 4, 4, w - 4, h * 0.62, 6); },
           Vertical(Colour{0.72, 0.48, 0.24, 1}, Colour{0.45, 0.27, 0.12, 1}, 4, h * 0.62));
    // The wheel's size comes from the height alone and it stands one pixel above the bottom edge:
    // at height 64 the radius is about 23 and the centre lies near row 40, so the wheel overlaps
    // the block painted before it.
    const double r = h * 0.36;
    const double cx = w / 2;
    const double cy = h - r - 1;
    c.Fill(cx - r, cy - r, cx + r, cy + r, [=](double x, double y) { return Circle(x, y, cx, cy, r); },
           Solid(Colour{0.3, 0.2, 0.1, 1}));
    c.Fill(cx - r, cy - r, cx + r, cy + r, [=](double x, double y) { return Circle(x, y, cx, cy, r - 4); },
           Solid(Colour{0.62, 0.42, 0.2, 1}));
    // Each pass draws a whole diameter, so four of them at 45 degree steps make eight spokes. They
    // stop 4 pixels short of the wheel's edge, at the dark rim, and the hub then covers their
    // crossing.
    for (int spoke = 0; spoke < 4; ++spoke) {
        const double a = kPi * spoke / 4;
        const double dx = std::cos(a) * (r - 4);
        const double dy = std::sin(a) * (r - 4);
        c.Fill(cx - r, cy - r, cx + r, cy + r,
               [=](double x, double y) { return Segment(x, y, cx - dx, cy - dy, cx + dx, cy + dy, 2); },
               Solid(Colour{0.3, 0.2, 0.1, 1}));
    }
    c.Fill(cx - 6, cy - 6, cx + 6, cy + 6, [=](double x, double y) { return Circle(x, y, cx, cy, 5); },
           Solid(Colour{0.25, 0.25, 0.28, 1}));
}

struct Texture {
    const char* name;
    int width;
    int height;
};

// Picks the picture by name and scales it to the canvas. The names must match those in main's
// table exactly: a name with no branch here leaves the canvas transparent, and main would still
// write it out.
void PaintSprite(const std::string& name, Canvas& c) {
    const double w = c.Width();
    const double h = c.Height();
    if (name == "Sparkle") {
        c.Fill(0, 0, w, h, [=](double x, double y) { return Circle(x, y, w / 2, h / 2, w / 2 - 1); },
               [=](double x, double y) {
                   const double d = std::hypot(x - w / 2, y - h / 2) / (w / 2);
                   // The glow's alpha varies with the point, 0.6 at the centre falling to 0 at the
                   // edge, so the disc has no visible border.
                   return Colour{1, 0.95, 0.7, std::clamp(1.0 - d, 0.0, 1.0) * 0.6};
               });
        const std::vector<double> star = StarPoints(w / 2, h / 2, w * 0.45, w * 0.1, 4, 0.0);
        c.Fill(0, 0, w, h, [&](double x, double y) { return Polygon(x, y, star); }, Solid(Colour{1, 1, 0.9, 1}));
    } else if (name == "Bubble") {
        c.Fill(0, 0, w, h, [=](double x, double y) { return Circle(x, y, w / 2, h / 2, w / 2 - 2); },
               Solid(Colour{0.7, 0.85, 1, 0.25}));
        c.Fill(0, 0, w, h, [=](double x, double y) { return std::fabs(Circle(x, y, w / 2, h / 2, w / 2 - 3)) - 1.5; },
               Solid(Colour{0.9, 0.95, 1, 0.9}));
        c.Fill(0, 0, w, h, [=](double x, double y) { return Circle(x, y, w * 0.35, h * 0.33, w * 0.09); },
               Solid(kWhite));
    } else if (name == "Juice") {
        c.Fill(0, 0, w, h, [=](double x, double y) {
            // A disc joined to a thinner round-ended line above it, which together form a drop.
            return std::min(Circle(x, y, w / 2, h * 0.62, w * 0.34), Segment(x, y, w / 2, h * 0.1, w / 2, h * 0.6, w * 0.12));
        }, Vertical(Colour{1, 0.9, 0.3, 0.95}, Colour{0.95, 0.6, 0.05, 0.95}, 0, h));
    } else if (name == "Cloud") {
        // Each puff's radius is a fraction of the height, so that the
        // whole cloud stays inside the texture: a puff past its edge is cut
        // off flat where the sprite ends.
        const double puffs[][3] = {{0.25, 0.6, 0.3}, {0.45, 0.5, 0.42}, {0.68, 0.55, 0.36}, {0.82, 0.66, 0.25}};
        c.Fill(0, 0, w, h, [&](double x, double y) {
            double d = RoundBox(x, y, w * 0.1, h * 0.55, w * 0.92, h * 0.86, h * 0.15);
            for (const auto& p : puffs) {
                d = std::min(d, Circle(x, y, p[0] * w, p[1] * h, p[2] * h));
            }
            return d;
        }, Vertical(Colour{1, 1, 1, 1}, Colour{0.82, 0.87, 0.95, 1}, 0, h));
    } else if (name == "Hills") {
        c.Fill(0, 0, w, h, [=](double x, double y) {
            // The sines make one and three whole cycles across the width, so the left and right
            // edges meet at the same height, 0.45 * h. The result, top - y, is negative below the
            // line, which fills everything under the hills.
            const double top = h * (0.45 - 0.18 * std::sin(2 * kPi * x / w) - 0.08 * std::sin(6 * kPi * x / w));
            return top - y;
        }, Vertical(Colour{0.45, 0.75, 0.35, 1}, Colour{0.2, 0.45, 0.2, 1}, h * 0.25, h));
    } else if (name == "Sky") {
        // A constant distance well below -0.5 gives every pixel full coverage, so the gradient
        // fills the whole canvas.
        c.Fill(0, 0, w, h, [=](double, double) { return -10.0; },
               Vertical(Colour{0.3, 0.55, 0.9, 1}, Colour{0.75, 0.88, 1, 1}, 0, h));
    } else if (name == "Grass") {
        Tiled(c, 211, Colour{0.25, 0.5, 0.15, 1}, Colour{0.45, 0.75, 0.25, 1}, false);
    } else if (name == "Wood") {
        Tiled(c, 223, Colour{0.45, 0.28, 0.12, 1}, Colour{0.72, 0.5, 0.25, 1}, true);
    } else if (name == "Stone") {
        Tiled(c, 227, Colour{0.42, 0.42, 0.46, 1}, Colour{0.7, 0.7, 0.72, 1}, false);
    } else if (name == "Metal") {
        Tiled(c, 229, Colour{0.35, 0.38, 0.42, 1}, Colour{0.75, 0.78, 0.82, 1}, true);
    } else if (name == "Goal") {
        PaintGoal(c);
    } else if (name == "CannonBase") {
        PaintCannonBase(c);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // argc is tested first so that argv[3] is read only when it exists. A fourth argument other
    // than the flag leaves this false and ends in the usage message with exit code 2.
    const bool usedOnly = argc == 4 && std::strcmp(argv[3], "--used-only") == 0;
    if (argc != 3 && !usedOnly) {
        std::fprintf(stderr, "usage: uiatlas <DejaVu folder> <textures folder> [--used-only]\n");
        return 2;
    }
    Writer bold;
    if (!bold.Open(std::string(argv[1]) + "/DejaVuSans-Bold.ttf")) {
        std::fprintf(stderr, "uiatlas: cannot open DejaVuSans-Bold.ttf in %s\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    Canvas atlas(1024, 1024);
    PaintAtlas(atlas, bold, usedOnly);
    if (!WritePng(folder + "/UI.png", atlas.Bytes(), atlas.Width(), atlas.Height())) {
        std::fprintf(stderr, "uiatlas: cannot write %s/UI.png\n", folder.c_str());
        return 1;
    }
    // With the flag only the atlas is written, since the sprites do not depend on it.
    if (usedOnly) {
        return 0;
    }
    const Texture textures[] = {{"Sparkle", 64, 64}, {"Bubble", 64, 64},   {"Juice", 32, 32},
                                {"Cloud", 256, 128}, {"Hills", 512, 256},  {"Sky", 32, 256},
                                {"Grass", 128, 128}, {"Wood", 128, 128},   {"Stone", 128, 128},
                                {"Metal", 128, 128}, {"Goal", 128, 256},   {"CannonBase", 128, 64}};
    for (const Texture& texture : textures) {
        Canvas canvas(texture.width, texture.height);
        PaintSprite(texture.name, canvas);
        const std::string path = folder + "/" + texture.name + ".png";
        if (!WritePng(path, canvas.Bytes(), canvas.Width(), canvas.Height())) {
            std::fprintf(stderr, "uiatlas: cannot write %s\n", path.c_str());
            // Stops at the first texture that cannot be written; those written before it, and
            // UI.png, stay in the folder.
            return 1;
        }
    }
    return 0;
}
