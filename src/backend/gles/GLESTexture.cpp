/*
 * Turns the image file behind a texture name into pixels in memory and those pixels into a GL ES
 * texture on first use. Handle calls Load, which reuses pixels already held or finds the file and
 * picks a decoder by its ending; the decoder leaves width, height, format and pixels in the
 * fields, and Upload reads them from there. When no decoder delivers, the placeholder takes their
 * place. Where image is set, it owns the memory pixels points into, so the two change together.
 */
#include "backend/gles/GLESTexture.h"

#include <GLES/gl.h>

#include <cstring>

#include "backend/gles/GLNames.h"
#include "core/Console.h"
#include "object/Class.h"
#include "persist/DdsImage.h"
#include "persist/PsdImage.h"
#include "persist/Resource.h"
#include "persist/ResourceKind.h"
#include "runtime/System.h"

namespace {

// Counts calls of glTexImage2D across all textures, including one that GL then refuses.
int64_t uploads = 0;

Console& LoadError() {
    return Log() << "**ERR** " << "GLESTexture::Load(): ";
}

// Where red, green, blue and alpha lie in one stored DDS pixel, and how many
// bytes a pixel needs to hold them; null for a layout kept as stored.
struct DdsOrder {
    // index[k] is the stored byte that output channel k is taken from, with k running red, green,
    // blue, alpha.
    int32_t index[4];
    int32_t needed;
};

// For kBGRA the stored bytes 10, 20, 30, 255 come out as 30, 20, 10, 255, because red is read from
// byte 2 and blue from byte 0.
const DdsOrder* OrderOf(int32_t layout) {
    static const DdsOrder kBgr = {{2, 1, 0, 3}, 3};
    static const DdsOrder kAbgr = {{3, 2, 1, 0}, 4};
    static const DdsOrder kBgra = {{2, 1, 0, 3}, 4};
    static const DdsOrder kSingle = {{0, 0, 0, 0}, 1};
    switch (layout) {
    case DdsImage::kBGR:
        return &kBgr;
    case DdsImage::kABGR:
        return &kAbgr;
    case DdsImage::kBGRA:
    case DdsImage::kFromBlocks:
    case DdsImage::kFromPalette:
        return &kBgra;
    case DdsImage::kSingleChannel:
        return &kSingle;
    default:
        return nullptr;
    }
}

}  // namespace

// Lowers the live count that Upload raised when it generated the name, so the tally in GLNames
// balances.
GLESTexture::Name::~Name() {
    glDeleteTextures(1, &name);
    GLNames::TexturesDeleted(1, &name);
}

Class* GLESTexture::StaticClass() {
    return ClassRecordOf<GLESTexture>("FileTexture", FileTexture::StaticClass(), &CreateInstanceOf<GLESTexture>,
                                      &CopyInstanceOf<GLESTexture>);
}

int64_t GLESTexture::Uploads() {
    return uploads;
}

uint32_t GLESTexture::Handle(const PropertyInfo*) {
    if (!glTexture) {
        Load();
    }
    return CurrentName();
}

// Drops this texture's reference alone; a copy sharing the Name keeps the GL texture alive. As
// pixels is untouched, the next Load goes straight to Upload.
void GLESTexture::Unload() {
    glTexture = nullptr;
}

void GLESTexture::SetFileName(const String& fileName) {
    if (!fileName.Equals(name)) {
        name = fileName;
    }
    Load();
}

// bytesPerPixel takes the count even when it is refused, so callers must test the result before
// they rely on the format.
bool GLESTexture::SetChannelCount(int32_t channels) {
    bytesPerPixel = channels;
    switch (channels) {
    case 1:
        format = GL_ALPHA;
        return true;
    case 3:
        format = GL_RGB;
        return true;
    case 4:
        format = GL_RGBA;
        return true;
    default:
        break;
    }
    if (channels > 4) {
        format = GL_RGBA;
    }
    Log() << "**ERR** " << "Bad texture channel count: raw file has " << channels << " channels" << EndLine;
    return false;
}

uint8_t* GLESTexture::CreateImage(int32_t width, int32_t height, int32_t channels) {
    Width = width;
    Height = height;
    if (!SetChannelCount(channels)) {
        return nullptr;
    }
    // Computed in 64 bits, since 40000 x 40000 x 4 is 6400000000 and would not fit the 32-bit
    // length the buffer takes. The range is tested before the cast below.
    const int64_t size = static_cast<int64_t>(width) * height * channels;
    // The old image goes before the size test, so an empty or oversized request leaves no stale
    // pixels behind.
    image = nullptr;
    pixels = nullptr;
    if (width <= 0 || height <= 0 || size >= ByteBuffer::kMaxSize) {
        return nullptr;
    }
    image = ByteBuffer::Allocate(static_cast<int32_t>(size), false);
    image->SetLength(static_cast<int32_t>(size));
    pixels = image->Data();
    return image->Data();
}

void GLESTexture::DropImage() {
    image = nullptr;
    pixels = nullptr;
}

// The sides come in as 64-bit values, so a caller can test them before narrowing. 4096 passes,
// 4097 is refused.
bool GLESTexture::SizeAllowed(int64_t width, int64_t height, const String& path) {
    if (width >= 1 && height >= 1 && width <= kLargestSide && height <= kLargestSide) {
        return true;
    }
    LoadError() << "Image size " << width << "x" << height << " is outside 1 to " << kLargestSide << " in " << path
                << EndLine;
    return false;
}

// The pattern is not held through image, so image is cleared and pixels points at memory owned
// elsewhere. format must be set before Upload, which reads the field and not its argument.
uint8_t* GLESTexture::LoadPlaceholder() {
    image = nullptr;
    uint8_t* pattern = FileTexture::LoadPlaceholder();
    pixels = pattern;
    format = GL_RGBA;
    Upload(pixels, static_cast<int32_t>(format));
    return pattern;
}

void GLESTexture::Upload(const uint8_t*, int32_t) {
    if (glTexture) {
        return;
    }
    GLuint made = 0;
    glGenTextures(1, &made);
    GLNames::TexturesMade(1, &made);
    // The name is stored before the early returns below. A texture without height or with depth
    // thus holds a name without an image, and later calls return at the top instead of logging
    // again.
    glTexture = new Name(made);
    if (Height == 0) {
        return;
    }
    if (Depth != 0) {
        Log() << "**ERR** " << "iPhone does not support 3d textures: " << name << " " << Width << "x" << Height << "x"
              << Depth << "@" << bytesPerPixel << EndLine;
        return;
    }
    glBindTexture(GL_TEXTURE_2D, made);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // Must precede glTexImage2D: GL ES 1.1 builds the smaller levels when level 0 is specified.
    // Without them the mipmap filter above would leave the texture incomplete, and it would not be
    // sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    // Rows are packed without padding. At GL's default alignment of 4, a row of 5 RGB pixels, 15
    // bytes, would be read as 16 and shear the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ++uploads;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), Width, Height, 0, format, GL_UNSIGNED_BYTE, pixels);
    if (glGetError() != GL_NO_ERROR) {
        Log() << "**ERR** " << "Unable to create GLES texture " << name << " " << Width << "x" << Height << "@"
              << bytesPerPixel << EndLine;
    }
}

void GLESTexture::Load() {
    if (!glTexture) {
        if (pixels) {
            Upload(pixels, static_cast<int32_t>(format));
        } else {
            Resource record(&ResourceKind::Textures, Resource::kRead, name);
            record.Resolve();
            uint32_t key = 0;
            // Has to run before decoding, because ReadRaw takes Width and Height as already set
            // from the file name.
            ParseFileOptions(Resource::LastComponent(record.path), &key);
            const String& path = record.path;
            if (record.size < 1) {
                LoadError() << "No texture resource found with name " << name << EndLine;
            } else if (path.EndsWithNoCase(String::Wrap(".raw"))) {
                FILE* file = std::fopen(path.Text(), "rb");
                if (!file) {
                    LoadError() << "Unable to open raw texture " << path << EndLine;
                } else {
                    std::fseek(file, 0, SEEK_END);
                    const int64_t size = ftello(file);
                    std::fseek(file, 0, SEEK_SET);
                    ReadRaw(file, size, path);
                    std::fclose(file);
                }
            } else if (path.EndsWithNoCase(String::Wrap(".dds"))) {
                DdsImage dds;
                if (dds.Load(path.Text()) == DdsImage::kLoaded) {
                    TakeDdsImage(dds);
                } else {
                    // The reader only traces why; the texture says which file
                    // it stands in for.
                    LoadError() << "Unable to read DDS texture " << path << EndLine;
                }
            } else if (path.EndsWithNoCase(String::Wrap(".psd"))) {
                PsdImage psd;
                if (psd.Load(path.Text()) == PsdImage::kLoaded) {
                    TakePsdImage(psd);
                }
            } else if (System* system = CurrentSystem()) {
                system->LoadImage(path, this);
            }
            // Tested again because the branches end differently: the DDS, PSD and raw readers
            // leave pixels at most, while the System's loader is handed the texture itself and may
            // use its methods.
            if (!glTexture) {
                if (pixels) {
                    Upload(pixels, static_cast<int32_t>(format));
                } else {
                    LoadPlaceholder();
                }
            }
        }
    }
    // Derived on each Load, even when the GL texture exists. Four bytes per pixel set the flag
    // unless kOpaque is on; three clear it. GLESUberShader chooses its blending by this flag.
    if (bytesPerPixel >= 4 && (flags & kOpaque) == 0) {
        flags |= kHasAlpha;
    } else {
        flags &= ~kHasAlpha;
    }
}

// A raw file has no header, so the channel count is the file size divided by the area: 64 x 64
// with 12288 bytes gives 3. With 12290 bytes it is still 3, the mismatch is logged and the last 2
// bytes stay unread.
void GLESTexture::ReadRaw(FILE* file, int64_t fileSize, const String& path) {
    if (Width > kLargestSide || Height > kLargestSide) {
        SizeAllowed(Width, Height, path);
        return;
    }
    const int64_t area = static_cast<int64_t>(Width) * Height;
    // A name without both sides gives no channel count: refused as one.
    int64_t channels = area > 0 ? fileSize / area : 0;
    if (area > 0 && area * channels != fileSize) {
        Log() << "++LOG++ " << "Warning: raw file contents do not seem to match dimensions" << EndLine;
    }
    // Clamped so that the cast cannot wrap into a valid count: 4294967299 would turn into 3,
    // whereas 0x7FFFFFFF is refused by SetChannelCount.
    if (channels > 0x7FFFFFFF) {
        channels = 0x7FFFFFFF;
    }
    uint8_t* into = CreateImage(Width, Height, static_cast<int32_t>(channels));
    if (!into) {
        return;
    }
    const size_t wanted = static_cast<size_t>(area * channels);
    const size_t read = std::fread(into, 1, wanted, file);
    if (read != wanted) {
        Log() << "**ERR** " << "Only read " << static_cast<int64_t>(read) << " of " << static_cast<int64_t>(wanted)
              << " bytes of " << path << EndLine;
    }
}

void GLESTexture::TakeDdsImage(const DdsImage& dds) {
    Width = dds.GetWidth();
    Height = dds.GetHeight();
    Depth = dds.GetDepth();
    const int32_t channels = dds.GetChannels();
    ByteBuffer* source = dds.GetPixels();
    if (!SetChannelCount(channels) || !source) {
        DropImage();
        return;
    }
    const DdsOrder* order = OrderOf(dds.GetLayout());
    const int32_t stored = dds.GetBytesPerPixel();
    // The reader's buffer is shared, not copied; the reference in image keeps it alive after
    // Load's local reader is gone.
    if (!order) {
        // Masks of no known layout: the bytes go to GL as stored.
        image = source;
        pixels = image->Data();
        return;
    }
    // With fewer bytes than the layout needs, the index table would reach into the next pixel, and
    // past the buffer at the last one.
    if (stored < order->needed) {
        DropImage();
        return;
    }
    const int64_t count = static_cast<int64_t>(Width) * dds.GetRows();
    uint8_t* out = CreateImage(Width, dds.GetRows(), channels);
    // CreateImage stored the row count in Height, so the image's own height is put back, also when
    // no memory was given.
    Height = dds.GetHeight();
    if (!out) {
        return;
    }
    const uint8_t* in = source->Data();
    for (int64_t i = 0; i < count; ++i, in += stored, out += channels) {
        for (int32_t k = 0; k < channels; ++k) {
            out[k] = in[order->index[k]];
        }
    }
}

// PSD pixels need no reordering, so the reader's buffer is taken over as it is and outlives the
// reader through image.
void GLESTexture::TakePsdImage(const PsdImage& psd) {
    Width = psd.GetWidth();
    Height = psd.GetHeight();
    ByteBuffer* source = psd.GetPixels();
    if (!SetChannelCount(psd.GetChannels()) || !source) {
        DropImage();
        return;
    }
    image = source;
    pixels = image->Data();
}
