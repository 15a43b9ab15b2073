// Feeds outside bytes to the texture's image readers. Input that starts with
// the PNG signature is a PNG file for the PNG decoder; anything else is a
// raw file: a name up to the first NUL byte (whose -w and -h options give the
// sides), then the file's bytes.
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "backend/gles/GLESTexture.h"
#include "backend/gles/PngImage.h"
#include "core/String.h"

namespace {

void Check(const GLESTexture& texture) {
    if (texture.Pixels() && (texture.Width < 1 || texture.Height < 1 || texture.Width > GLESTexture::kLargestSide ||
                             texture.Height > GLESTexture::kLargestSide)) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Ref<GLESTexture> texture = new GLESTexture();
    if (size >= 8 && png_sig_cmp(data, 0, 8) == 0) {
        FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (file) {
            PngImage::Decode(file, String::Wrap("fuzz.png"), texture.Get());
            std::fclose(file);
        }
        Check(*texture);
        return 0;
    }
    const void* end = std::memchr(data, 0, size < 256 ? size : 256);
    if (!end) {
        return 0;
    }
    const size_t nameLength = static_cast<size_t>(static_cast<const uint8_t*>(end) - data);
    const String name = String::Copy(reinterpret_cast<const char*>(data), static_cast<int32_t>(nameLength));
    uint32_t key = 0;
    texture->ParseFileOptions(name, &key);
    // fmemopen refuses an empty buffer: the file's length is passed apart.
    static uint8_t empty[1];
    const size_t rawSize = size - nameLength - 1;
    uint8_t* raw = rawSize > 0 ? const_cast<uint8_t*>(data) + nameLength + 1 : empty;
    FILE* file = fmemopen(raw, rawSize > 0 ? rawSize : 1, "rb");
    if (file) {
        texture->ReadRaw(file, static_cast<int64_t>(rawSize), name);
        std::fclose(file);
    }
    Check(*texture);
    return 0;
}
