#pragma once

#include <cstdint>

#include "core/String.h"
#include "object/Object.h"

class PropertyInfo;
struct Vector2;

// An image that shapes, widgets and render passes draw with. The back end
// holds the pixels and makes them drawable; what the engine keeps is the
// name, the size to draw at and what the file name says about the image.
class Texture : public Object {
public:
    // Flag bits.
    static constexpr uint32_t kHasAlpha = 0x1;
    // A transparency key was given in the file name.
    static constexpr uint32_t kKeyed = 0x2;
    // The loader never marks the image as having alpha.
    static constexpr uint32_t kOpaque = 0x4;

    Texture() = default;
    Texture(const Texture& other)
        : Object(other),
          name(other.name),
          Width(other.Width),
          Height(other.Height),
          Depth(other.Depth),
          bytesPerPixel(other.bytesPerPixel),
          flags(other.flags),
          tilingCount(other.tilingCount) {}
    ~Texture() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // Its own name, else the class name.
    String GetName() const override;

    // The back end's name for the image to bind, loading it on first use; a
    // render target answers the buffer the selector names. 0 here: a
    // texture without back end draws nothing.
    virtual uint32_t Handle(const PropertyInfo* selector);
    // Lets go of the back end's data; the texture stays usable and loads
    // again when next drawn. Nothing here.
    virtual void Unload();

    // Draws the texture rectangle (s0, t0)-(s1, t1) into the screen
    // rectangle (x0, y0)-(x1, y1), tinted by the colour (0xAARRGGBB),
    // through the current screen painter.
    void Draw(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1, uint32_t colour);
    // The same into a free quadrilateral.
    void DrawQuad(const Vector2 corners[4], float s0, float t0, float s1, float t1, uint32_t colour);

    // A tent-filtered shrink of packed rows of bytes. A destination side of
    // 0 or less leaves the destination untouched.
    static void Downscale(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                          int32_t destinationWidth, int32_t destinationHeight, int32_t channels);
    // Scales each of the first channels (at most 4) of every pixel by the
    // colour word's byte of that channel, lowest byte first, over 256: it
    // always darkens, 255 turning into 254.
    static void Modulate(uint8_t* pixels, int32_t width, int32_t height, int32_t channels, uint32_t colour);

    String name;
    int32_t Width = 0;
    int32_t Height = 0;
    // Only stored: a flat image has 0.
    int32_t Depth = 0;
    int32_t bytesPerPixel = 0;
    uint32_t flags = 0;
    // Kept and copied with the texture; nothing draws by it.
    uint16_t tilingCount = 1;
};

// A texture whose image comes from a file. The back end registers its own
// class under the name "FileTexture", which loads the image.
class FileTexture : public Texture {
public:
    // The placeholder's side in pixels; its pixels have four bytes.
    static constexpr int32_t kPlaceholderSide = 256;

    FileTexture() = default;
    FileTexture(const FileTexture& other) = default;
    ~FileTexture() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Names the image; the back end's class also loads it.
    virtual void SetFileName(const String& fileName);
    // Pixel memory of the size owned by the texture; none here.
    virtual uint8_t* CreateImage(int32_t width, int32_t height, int32_t bytesPerPixel);
    // Makes the back end's image from the pixels once; nothing here.
    virtual void Upload(const uint8_t* pixels, int32_t format);
    // The shared placeholder pattern, 256 x 256 RGBA, made on first use and
    // kept for the run; the texture takes its size but not its ownership.
    virtual uint8_t* LoadPlaceholder();

    // Reads the options of the whole path (folders included): -t hexadecimal
    // transparency key, added into the caller's key word; -w width; -h height;
    // -n tiling count. A character an option cannot use is logged and
    // skipped. Width and height stop growing at the largest int32_t.
    void ParseFileOptions(const String& path, uint32_t* key);
};
