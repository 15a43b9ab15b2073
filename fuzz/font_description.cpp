// Reads the input as a font description, through a memory buffer, into a
// font that is then dropped.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/ByteBuffer.h"
#include "render/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= static_cast<size_t>(ByteBuffer::kMaxSize) - 1) {
        return 0;
    }
    const int32_t length = static_cast<int32_t>(size);
    Ref<ByteBuffer> text = ByteBuffer::Allocate(length + 1, false);
    if (length > 0) {
        std::memcpy(text->Data(), data, size);
    }
    text->SetLength(length);
    const Ref<BitmapFont> font = new BitmapFont(String::Wrap("Fuzz"), text);
    font->Scale(1.5f);
    return 0;
}
