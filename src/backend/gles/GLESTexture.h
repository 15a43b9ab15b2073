#pragma once

#include <cstdint>
#include <cstdio>

#include "core/ByteBuffer.h"
#include "core/Ref.h"
#include "core/RefCounter.h"
#include "render/Texture.h"

class DdsImage;
class PsdImage;

// A texture on OpenGL ES 1.1 made from an image file. It registers under
// "FileTexture", so every texture made by that name (data, fonts, widgets,
// the resource manager) is of this class. The image is found among the
// modules' "Textures" folders: raw, DDS and PSD files are read here, every
// other file goes to the System's image loader. The decoded pixels stay in
// memory, so an unloaded texture comes back without reading its file; the
// GL texture is made on first use. A missing or undecodable image shows the
// shared placeholder pattern.
//
// Decoding needs no GL context: only Handle, Upload and Unload touch GL.
class GLESTexture : public FileTexture {
public:
    // Images from outside take sides from 1 to this.
    static constexpr int32_t kLargestSide = 4096;

    // The GL texture, shared by a texture and its copies and deleted when
    // the last of them lets go.
    struct Name : RefCounter {
        explicit Name(uint32_t made) : name(made) {}
        ~Name() override;
        const uint32_t name;
    };

    GLESTexture() = default;
    GLESTexture(const GLESTexture& other) = default;
    ~GLESTexture() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The GL name, loading the texture first when it has none.
    uint32_t Handle(const PropertyInfo* selector) override;
    // Lets go of the GL texture; the pixels stay for the next Handle.
    void Unload() override;
    // Takes the name and loads.
    void SetFileName(const String& fileName) override;
    // Pixel memory for width x height pixels of the given bytes, not
    // cleared, replacing the image; null, with the image kept, when the
    // channel count is refused, and null for an empty image.
    uint8_t* CreateImage(int32_t width, int32_t height, int32_t channels) override;
    // Makes the GL texture from the pixels, once (the arguments are this
    // texture's own pixels and format, which it uses).
    void Upload(const uint8_t* pixels, int32_t format) override;
    // The placeholder pattern becomes the image, uploaded.
    uint8_t* LoadPlaceholder() override;

    // Finds, decodes and uploads the image; also derives the has-alpha flag.
    void Load();
    // Bytes per pixel and GL format; false, logged, for a count other than
    // 1, 3 or 4.
    bool SetChannelCount(int32_t channels);

    // Reads a raw file of the size (in bytes) given, with Width and Height
    // from its name, into the image. The path is for messages.
    void ReadRaw(FILE* file, int64_t fileSize, const String& path);
    // The decoded pixels of a DDS or PSD reader: blue-green-red DDS layouts
    // are turned into red-green-blue order; a refused channel count or a
    // layout too narrow for its channels leaves the texture without pixels.
    void TakeDdsImage(const DdsImage& image);
    void TakePsdImage(const PsdImage& image);

    // Sides from 1 to kLargestSide; otherwise logged against the path,
    // false.
    static bool SizeAllowed(int64_t width, int64_t height, const String& path);
    // No image, no pixels: what a decoder leaves when it fails part way.
    void DropImage();

    const uint8_t* Pixels() const { return pixels; }
    uint32_t Format() const { return format; }
    // The GL name held, 0 when none; nothing is loaded.
    uint32_t CurrentName() const { return glTexture ? glTexture->name : 0; }
    // Images handed to GL by any texture so far.
    static int64_t Uploads();

private:
    Ref<ByteBuffer> image;
    const uint8_t* pixels = nullptr;
    uint32_t format = 0;
    Ref<Name> glTexture;
};
