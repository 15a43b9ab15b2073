// Reads the input as a font description, through a memory buffer, into a
// font that is then dropped.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/ByteBuffer.h"
#include "render/Font.h"

namespace {

// The drawing belongs to the back end: only the reading is under test.
class ReadOnlyFont : public BitmapFont {
public:
    using BitmapFont::BitmapFont;
    void DrawTextLines(const char*, int32_t, int32_t, uint32_t, const int32_t*, int32_t) override {}
    void DrawString(const String&, int32_t, int32_t, uint32_t) override {}
    void QueueTextTransformed(const char*, const Matrix3&, uint32_t) override {}
};

}  // namespace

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
    const Ref<BitmapFont> font = new ReadOnlyFont(String::Wrap("Fuzz"), text);
    font->Scale(1.5f);
    return 0;
}
