// Reads the input as a texture's resolved path and parses its file-name
// options, straight from a copy of exactly the fuzzer's bytes.
#include <cstddef>
#include <cstdint>

#include "core/Console.h"
#include "core/String.h"
#include "render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) {
        return 0;
    }
    const String path = String::Copy(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    const Ref<FileTexture> texture = new FileTexture();
    uint32_t key = 0;
    texture->ParseFileOptions(path, &key);
    if (texture->Width < 0 || texture->Height < 0) {
        __builtin_trap();
    }
    return 0;
}
