/*
 * Keeps the engine's side of an image: its name, size and flags, with defaults that do nothing
 * where a back end is needed. Drawing passes straight to whichever screen painter is current. A
 * file texture can read its size, transparency key and tiling count out of the path, or take the
 * size of one placeholder pattern that all callers share. The two pixel routines work on bare byte
 * buffers and touch no texture state.
 */
#include "render/Texture.h"

#include "core/Console.h"
#include "core/Vector.h"
#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"
#include "render/ScreenPainter.h"

Class* Texture::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Texture", sizeof(Texture), Object::StaticClass(), nullptr, nullptr);
    // The properties are created only when BeginRegistration answers true, since this function
    // runs again at each class lookup.
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        record.SetCategory("Render");
        new PropertyInfo("Name", T::kString, 0, MemberOffset(&Texture::name), &record);
        new PropertyInfo("Width", T::kInteger, F::kNotify, MemberOffset(&Texture::Width), &record);
        new PropertyInfo("Height", T::kInteger, F::kNotify, MemberOffset(&Texture::Height), &record);
        new PropertyInfo("Depth", T::kInteger, F::kNotify, MemberOffset(&Texture::Depth), &record);
    }
    return &record;
}

String Texture::GetName() const {
    return name.IsEmpty() ? Object::GetName() : name;
}

uint32_t Texture::Handle(const PropertyInfo*) {
    return 0;
}

void Texture::Unload() {}

void Texture::Draw(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1,
                   uint32_t colour) {
    // Without a current painter nothing is drawn and nothing is reported.
    if (ScreenPainter* painter = ScreenPainter::Current()) {
        const float screen[4] = {x0, y0, x1, y1};
        const float source[4] = {s0, t0, s1, t1};
        painter->DrawImage(this, screen, source, colour);
    }
}

void Texture::DrawQuad(const Vector2 corners[4], float s0, float t0, float s1, float t1, uint32_t colour) {
    if (ScreenPainter* painter = ScreenPainter::Current()) {
        const float source[4] = {s0, t0, s1, t1};
        painter->DrawImageQuad(this, corners, source, colour);
    }
}

// Each destination pixel is a weighted mean around a centre in the source, the weight falling off
// linearly along x and y. Shrinking 4 x 4 to 2 x 2 gives step 2, half 1 and radius 2: destination
// column 0 centres on source column 1 and weighs columns 0, 1 and 2 by 2, 3 and 2.
void Texture::Downscale(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                        int32_t destinationWidth, int32_t destinationHeight, int32_t channels) {
    if (destinationWidth <= 0 || destinationHeight <= 0 || channels <= 0) {
        return;
    }
    const int32_t step = sourceWidth / destinationWidth;
    const int32_t half = step / 2;
    // Comes to the step itself, so neighbouring windows overlap: a step of 4 gives 4.5, cut to 4.
    const int32_t radius = static_cast<int32_t>(static_cast<float>(step) * 0.5f * 2.0f + 0.5f);
    for (int32_t dy = 0; dy < destinationHeight; ++dy) {
        const int32_t cy = dy * step + half;
        const int32_t top = cy - radius > 0 ? cy - radius : 0;
        const int32_t bottom = cy + radius < sourceHeight ? cy + radius : sourceHeight;
        for (int32_t dx = 0; dx < destinationWidth; ++dx) {
            const int32_t cx = dx * step + half;
            const int32_t left = cx - radius > 0 ? cx - radius : 0;
            const int32_t right = cx + radius < sourceWidth ? cx + radius : sourceWidth;
            uint8_t* out = destination + (static_cast<int64_t>(dy) * destinationWidth + dx) * channels;
            for (int32_t k = 0; k < channels; ++k) {
                int64_t sum = 0;
                int64_t weights = 0;
                for (int32_t y = top; y < bottom; ++y) {
                    // The added 1 keeps the weight at the window's far edge above zero: with
                    // radius 2, distances 0, 1 and 2 weigh 3, 2 and 1.
                    const int64_t wy = radius + 1 - (y > cy ? y - cy : cy - y);
                    const uint8_t* row = source + static_cast<int64_t>(y) * sourceWidth * channels;
                    for (int32_t x = left; x < right; ++x) {
                        const int64_t weight = wy * (radius + 1 - (x > cx ? x - cx : cx - x));
                        sum += weight * row[static_cast<int64_t>(x) * channels + k];
                        weights += weight;
                    }
                }
                // Dividing by the weights really summed keeps windows clipped at the border from
                // turning dark. An empty window, as when the destination is wider than the source
                // and the step is 0, writes 0.
                out[k] = weights > 0 ? static_cast<uint8_t>(sum / weights) : 0;
            }
        }
    }
}

void Texture::Modulate(uint8_t* pixels, int32_t width, int32_t height, int32_t channels, uint32_t colour) {
    if (width <= 0 || height <= 0 || channels <= 0) {
        return;
    }
    // The colour word has four bytes, so channels past the fourth stay as they are.
    const int32_t used = channels < 4 ? channels : 4;
    const int64_t count = static_cast<int64_t>(width) * height;
    for (int64_t i = 0; i < count; ++i) {
        uint8_t* pixel = pixels + i * channels;
        for (int32_t k = 0; k < used; ++k) {
            const uint32_t factor = (colour >> (8 * k)) & 0xFFu;
            // The shift stands in for a division by 255 and cannot exceed a byte: 200 scaled by
            // 128 gives 100.
            pixel[k] = static_cast<uint8_t>((pixel[k] * factor) >> 8);
        }
    }
}

Class* FileTexture::StaticClass() {
    ClassOrder::Ensure();
    static Class record("FileTexture", sizeof(FileTexture), Texture::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory("Render");
    }
    return &record;
}

// Stores the name only; the options in the path are read by a separate call to ParseFileOptions.
void FileTexture::SetFileName(const String& fileName) {
    name = fileName;
}

uint8_t* FileTexture::CreateImage(int32_t, int32_t, int32_t) {
    return nullptr;
}

void FileTexture::Upload(const uint8_t*, int32_t) {}

namespace {

constexpr int32_t kPlaceholderBytes = FileTexture::kPlaceholderSide * FileTexture::kPlaceholderSide * 4;

// Made once; lives to the end of the program like any static.
uint8_t* Placeholder() {
    static uint8_t pixels[kPlaceholderBytes];
    // A local static is initialised once, so the first call fills the pattern and later calls
    // return the same memory. Callers must not free it, and a write to it shows up for every other
    // user.
    static const bool made = [] {
        for (uint32_t i = 0; i < static_cast<uint32_t>(kPlaceholderBytes); ++i) {
            uint32_t value = 0;
            switch (i % 4) {
            case 0:
                value = 255 - (i + (i >> 8));
                break;
            case 2:
                value = i + (i >> 8);
                break;
            default:
                value = 2 * i + (i >> 7);
                break;
            }
            // The mask wraps the value into a byte: i = 256 takes the first case, 255 - 257, which
            // wraps to 254.
            pixels[i] = static_cast<uint8_t>(value & 0xFFu);
        }
        return true;
    }();
    (void)made;
    return pixels;
}

// Adds one decimal digit, stopping at the largest int32_t instead of
// overflowing.
int32_t AddDigit(int32_t value, int32_t digit) {
    constexpr int32_t kMost = 0x7FFFFFFF;
    // Tests before multiplying, so nothing overflows: 214748364 still accepts a 7 and reaches the
    // limit exactly, while an 8 is answered with the limit.
    if (value > (kMost - digit) / 10) {
        return kMost;
    }
    return value * 10 + digit;
}

int32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Each text opens with the quote that closes the one printed before the offending character.
const char* OptionWords(char option) {
    switch (option) {
    case 't':
        return "' transparency key option in file ";
    case 'w':
        return "' width option in file ";
    case 'h':
        return "' height option in file ";
    default:
        return "' tiling option in file ";
    }
}

}  // namespace

uint8_t* FileTexture::LoadPlaceholder() {
    Width = kPlaceholderSide;
    Height = kPlaceholderSide;
    bytesPerPixel = 4;
    return Placeholder();
}

// A path ending in "-w128-h64.png" sets Width to 128 and Height to 64. A repeated width, height or
// tiling count replaces the earlier one, and one without digits sets 0.
void FileTexture::ParseFileOptions(const String& path, uint32_t* key) {
    const char* text = path.Text();
    const int32_t length = path.Length();
    int32_t i = 0;
    while (i < length) {
        if (text[i] != '-' || i + 1 >= length) {
            ++i;
            continue;
        }
        const char option = text[i + 1];
        if (option != 't' && option != 'w' && option != 'h' && option != 'n') {
            // The character after the '-' is looked at again: it may be '-'.
            ++i;
            continue;
        }
        i += 2;
        int32_t number = 0;
        uint32_t tiling = 0;
        // Stops at the '-' without passing it, so that the outer loop can take it as the start of
        // the next option.
        for (; i < length && text[i] != '-' && text[i] != '.'; ++i) {
            const char c = text[i];
            if (option == 't') {
                const int32_t digit = HexDigit(c);
                if (digit >= 0) {
                    *key = *key * 16u + static_cast<uint32_t>(digit);
                    continue;
                }
            } else if (c >= '0' && c <= '9') {
                number = AddDigit(number, c - '0');
                // Wraps to 16 bits where width and height stop at their limit: 70000 becomes 4464.
                tiling = (tiling * 10u + static_cast<uint32_t>(c - '0')) & 0xFFFFu;
                continue;
            }
            Log() << "**ERR** " << "Error parsing char '" << c << OptionWords(option) << path << EndLine;
        }
        switch (option) {
        case 't':
            *key += 0xFF000000u;
            // With a key word of 0 on entry, "-tFF00FF" leaves 0xFFFF00FF: the digits first, then
            // the top byte added. The caller's starting value takes part in the sum.
            flags |= kKeyed;
            break;
        case 'w':
            Width = number;
            break;
        case 'h':
            Height = number;
            break;
        default:
            tilingCount = static_cast<uint16_t>(tiling);
            break;
        }
    }
}
