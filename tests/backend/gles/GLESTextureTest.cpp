/*
 * Writes small image files into a scratch folder, asks a texture for its GL handle and checks what
 * came of it: size, channel count, pixel bytes, the GL name and the logged lines. Nothing is
 * loaded when a texture is created and named; the first Handle() call looks the name up through
 * the test's own system, reads the file and uploads it. Input that cannot be used ends in a shared
 * placeholder image, so Handle() is followed by checks rather than by error codes. Other tests
 * follow a GL texture through Unload(), copies and the last reference, comparing running counters
 * with a value taken beforehand.
 */
#include <GLES/gl.h>
#include <png.h>

#include <filesystem>

#include "LogCapture.h"
#include "PngFiles.h"
#include "ScratchFolder.h"
#include "backend/gles/GLESTexture.h"
#include "backend/gles/GLNames.h"
#include "backend/gles/GLTest.h"
#include "object/Class.h"
#include "persist/Resource.h"

namespace {

// Finds a texture's file in the test's own folder: the file whose name is
// the texture's name followed by '.' or '-'.
class TextureFilesSystem : public GLTestSystem {
public:
    explicit TextureFilesSystem(const std::string& folder_) : folder(folder_) {}

    // Takes the first entry that matches, and directory order is unspecified, so a folder should
    // hold one file per texture name. The separator check keeps "Grid" from matching a file such
    // as "Gridded.raw", and the length check comes first so that the character after the name
    // exists.
    bool ResolveResource(Resource& record, int32_t) override {
        const std::string wanted = record.name.Text();
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            if (file.size() > wanted.size() && file.compare(0, wanted.size(), wanted) == 0 &&
                (file[wanted.size()] == '.' || file[wanted.size()] == '-')) {
                record.path = String::Copy(entry.path().string().c_str());
                record.size = static_cast<int32_t>(entry.file_size());
                return true;
            }
        }
        return false;
    }

    std::string folder;
};

class GLESTextureTest : public GLTest {
protected:
    // The skip test has to follow the base SetUp, because a skip there does not stop this
    // function. The new system replaces the one the base made, so it needs the screen size set
    // again.
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        folder = ScratchPath("textures/");
        std::filesystem::create_directories(folder);
        system = new TextureFilesSystem(folder);
        system->SetScreenSize(GLContext::kWidth, GLContext::kHeight, Angle(0));
    }

    // The ASSERT leaves only this helper when the write fails; the calling test carries on and
    // then finds no file.
    void Write(const std::string& file, const PngBytes& bytes) { ASSERT_TRUE(WriteFile(folder + file, bytes)); }

    // A texture made by the registry's "FileTexture", named.
    static Ref<GLESTexture> Named(const char* name) {
        const Ref<Object> made = Class::CreateByName(String::Wrap("FileTexture"));
        Ref<GLESTexture> texture = ObjectCast<GLESTexture>(made.Get());
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void. A null result
        // goes back to the caller.
        EXPECT_NE(texture, nullptr);
        if (texture) {
            texture->name = String::Copy(name);
        }
        return texture;
    }

    // To be called after Handle(), which is what puts the placeholder in. The pixels are compared
    // by address, so this also holds the placeholder to one buffer shared by every texture that
    // falls back to it.
    static void ExpectPlaceholder(GLESTexture* texture) {
        EXPECT_EQ(texture->Width, 256);
        EXPECT_EQ(texture->Height, 256);
        EXPECT_EQ(texture->bytesPerPixel, 4);
        EXPECT_EQ(texture->Format(), static_cast<uint32_t>(GL_RGBA));
        EXPECT_EQ(texture->Pixels(), FileTexture().LoadPlaceholder());
        EXPECT_TRUE(glIsTexture(texture->CurrentName()));
    }

    std::string folder;
};

// The name gives 64 x 32 = 2048 pixels. 6144 bytes over 2048 make 3 channels exactly; 6000 over
// 2048 make 2 with a remainder, which brings both the warning about the dimensions and the refusal
// of 2 channels.
TEST_F(GLESTextureTest, RawFilesTakeTheirSizeFromTheNameAndChannelsFromTheLength) {
    Write("Grid-w64-h32.raw", PngBytes(6144, 9));
    Write("Short-w64-h32.raw", PngBytes(6000, 9));
    Write("Sizeless.raw", PngBytes(6000, 9));
    LogCapture log;
    const Ref<GLESTexture> grid = Named("Grid");
    EXPECT_NE(grid->Handle(nullptr), 0u);
    EXPECT_EQ(grid->Width, 64);
    EXPECT_EQ(grid->Height, 32);
    EXPECT_EQ(grid->bytesPerPixel, 3);
    EXPECT_EQ(grid->Format(), static_cast<uint32_t>(GL_RGB));
    // 6143 is the last of the 6144 bytes, so the whole file has been read.
    EXPECT_EQ(grid->Pixels()[6143], 9);
    EXPECT_TRUE(log.Empty());

    const Ref<GLESTexture> truncated = Named("Short");
    truncated->Handle(nullptr);
    EXPECT_EQ(log.Count("++LOG++ Warning: raw file contents do not seem to match dimensions"), 1);
    EXPECT_EQ(log.Count("**ERR** Bad texture channel count: raw file has 2 channels"), 1);
    ExpectPlaceholder(truncated.Get());

    // No sides in the name: no channel count rather than a division by 0.
    const Ref<GLESTexture> sizeless = Named("Sizeless");
    sizeless->Handle(nullptr);
    EXPECT_EQ(log.Count("**ERR** Bad texture channel count: raw file has 0 channels"), 1);
    ExpectPlaceholder(sizeless.Get());
}

TEST_F(GLESTextureTest, OversizedAndMissingImagesShowThePlaceholder) {
    // 5000 x 2 x 3 = 30000 bytes, a good three-channel length, so the width over 4096 is the only
    // thing left to refuse.
    Write("Huge-w5000-h2.raw", PngBytes(30000, 1));
    LogCapture log;
    const Ref<GLESTexture> huge = Named("Huge");
    huge->Handle(nullptr);
    EXPECT_EQ(log.Count("**ERR** GLESTexture::Load(): Image size 5000x2 is outside 1 to 4096"), 1);
    ExpectPlaceholder(huge.Get());

    const Ref<GLESTexture> missing = Named("Nowhere");
    missing->Handle(nullptr);
    EXPECT_EQ(log.Count("**ERR** GLESTexture::Load(): No texture resource found with name Nowhere"), 1);
    ExpectPlaceholder(missing.Get());
    // The placeholder brings its alpha flag with it, although no image was read for this texture.
    EXPECT_EQ(missing->flags & Texture::kHasAlpha, Texture::kHasAlpha);
}

TEST_F(GLESTextureTest, AnUnloadedTextureUploadsItsPixelsAgainWithoutItsFile) {
    Write("Grid-w2-h2.raw", PngBytes(12, 200));
    const Ref<GLESTexture> texture = Named("Grid");
    const uint32_t first = texture->Handle(nullptr);
    ASSERT_NE(first, 0u);
    // With the file gone, the second Handle() can only succeed from the pixels kept in memory.
    std::filesystem::remove(folder + "Grid-w2-h2.raw");
    texture->Unload();
    EXPECT_EQ(texture->CurrentName(), 0u);
    EXPECT_FALSE(glIsTexture(first));
    // The capture starts after the unloading, so the empty log at the end speaks for the second
    // upload alone.
    LogCapture log;
    const int64_t uploads = GLESTexture::Uploads();
    const uint32_t second = texture->Handle(nullptr);
    EXPECT_NE(second, 0u);
    EXPECT_TRUE(glIsTexture(second));
    EXPECT_EQ(GLESTexture::Uploads(), uploads + 1);
    EXPECT_EQ(texture->Width, 2);
    EXPECT_TRUE(log.Empty());
}

TEST_F(GLESTextureTest, EachLiveGLTextureIsCountedOnceWhateverSharesIt) {
    Write("Grid-w2-h2.raw", PngBytes(12, 200));
    // The counter spans all textures of the process, so the test only looks at differences from
    // this value.
    const int64_t before = GLNames::Textures();
    {
        const Ref<GLESTexture> texture = Named("Grid");
        texture->Handle(nullptr);
        EXPECT_EQ(GLNames::Textures(), before + 1);
        // Copied while the GL texture is live, so the copy shares it and its Handle() adds nothing
        // to the count.
        const Ref<GLESTexture> copy = ObjectCast<GLESTexture>(texture->GetClass()->GetCopy()(texture.Get()));
        ASSERT_NE(copy, nullptr);
        copy->Handle(nullptr);
        EXPECT_EQ(GLNames::Textures(), before + 1);
        // The count falls only once both holders have let go; the Handle() after that makes one
        // new GL texture.
        texture->Unload();
        copy->Unload();
        EXPECT_EQ(GLNames::Textures(), before);
        texture->Handle(nullptr);
        EXPECT_EQ(GLNames::Textures(), before + 1);
    }
    // The block's end destroyed both textures, one of them still holding a GL texture, so
    // destruction has to release it as Unload() does.
    EXPECT_EQ(GLNames::Textures(), before);
}

TEST_F(GLESTextureTest, CopiesShareTheGLTextureUntilTheLastLetsGo) {
    Write("Grid-w2-h2.raw", PngBytes(12, 200));
    const Ref<GLESTexture> texture = Named("Grid");
    const uint32_t name = texture->Handle(nullptr);
    Ref<GLESTexture> copy = ObjectCast<GLESTexture>(texture->GetClass()->GetCopy()(texture.Get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->CurrentName(), name);
    EXPECT_EQ(copy->Pixels(), texture->Pixels());
    // The original gives up its share first. The name must stay valid for the copy, and goes when
    // the copy, the last holder, is destroyed.
    texture->Unload();
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(copy->Handle(nullptr), name);
    copy = nullptr;
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(GLESTextureTest, HasAlphaComesFromFourBytePixelsThatAreNotAllOpaque) {
    struct Case {
        const char* name;
        int32_t colourType;
        PngBytes samples;
        bool hasAlpha;
    };
    // Solid and Glass differ in one alpha byte, 255 against 254: a single pixel short of opaque is
    // enough to set the flag. Plain has three bytes a pixel and so no alpha to look at.
    const Case cases[] = {
        {"Solid", PNG_COLOR_TYPE_RGB_ALPHA, {1, 2, 3, 255, 4, 5, 6, 255}, false},
        {"Glass", PNG_COLOR_TYPE_RGB_ALPHA, {1, 2, 3, 255, 4, 5, 6, 254}, true},
        {"Plain", PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6}, false},
    };
    for (const Case& c : cases) {
        Write(std::string(c.name) + ".png", EncodePng(2, 1, c.colourType, 8, c.samples));
        const Ref<GLESTexture> texture = Named(c.name);
        EXPECT_NE(texture->Handle(nullptr), 0u);
        EXPECT_EQ(texture->Width, 2) << c.name;
        EXPECT_EQ((texture->flags & Texture::kHasAlpha) != 0, c.hasAlpha) << c.name;
    }
}

// A DDS file of uncompressed pixels: the header, then the bytes.
PngBytes DdsFile(int32_t width, int32_t height, uint32_t formatFlags, uint32_t bitCount, const uint32_t masks[4],
                 const PngBytes& data) {
    // 128 bytes are the four of the magic word and the 124 of the header. Numbers are stored low
    // byte first, the height stands before the width, and the masks follow as red, green, blue,
    // alpha.
    PngBytes out(128, 0);
    auto put = [&out](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    put(0, 0x20534444u);  // "DDS "
    put(4, 124);
    put(12, static_cast<uint32_t>(height));
    put(16, static_cast<uint32_t>(width));
    put(76, 32);
    put(80, formatFlags);
    put(88, bitCount);
    for (int i = 0; i < 4; ++i) {
        put(92 + 4 * i, masks[i]);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST_F(GLESTextureTest, DdsPixelsArriveInRedGreenBlueOrder) {
    // Masks apply to a pixel read low byte first. In bgra the bytes 0, 0, 255, 200 make
    // 0xC8FF0000: the red mask 0xff0000 picks 255 and the alpha mask 200. In abgr the red mask
    // 0xff000000 picks the fourth byte instead.
    const uint32_t bgra[4] = {0xff0000, 0xff00, 0xff, 0xff000000};
    const uint32_t bgr[4] = {0xff0000, 0xff00, 0xff, 0};
    const uint32_t abgr[4] = {0xff000000, 0xff0000, 0xff00, 0xff};
    // One red pixel and one blue one, as each layout stores them.
    Write("Bgra.DDS", DdsFile(2, 1, 0x41, 32, bgra, {0, 0, 255, 200, 255, 0, 0, 100}));
    Write("Bgr.dds", DdsFile(2, 1, 0x40, 24, bgr, {0, 0, 255, 255, 0, 0}));
    Write("Abgr.Dds", DdsFile(2, 1, 0x41, 32, abgr, {200, 0, 0, 255, 100, 255, 0, 0}));
    struct Case {
        const char* name;
        PngBytes expected;
    };
    const Case cases[] = {
        {"Bgra", {255, 0, 0, 200, 0, 0, 255, 100}},
        {"Bgr", {255, 0, 0, 0, 0, 255}},
        {"Abgr", {255, 0, 0, 200, 0, 0, 255, 100}},
    };
    LogCapture log;
    for (const Case& c : cases) {
        const Ref<GLESTexture> texture = Named(c.name);
        EXPECT_NE(texture->Handle(nullptr), 0u);
        ASSERT_NE(texture->Pixels(), nullptr) << c.name;
        EXPECT_EQ(texture->Width, 2);
        // Each expected list holds two pixels, so half its size is the bytes per pixel: 8 / 2 = 4
        // and 6 / 2 = 3.
        EXPECT_EQ(texture->bytesPerPixel, static_cast<int32_t>(c.expected.size() / 2)) << c.name;
        EXPECT_EQ(PngBytes(texture->Pixels(), texture->Pixels() + c.expected.size()), c.expected) << c.name;
    }
    EXPECT_TRUE(log.Reported().empty());

    // Drawn, the red pixel shows red on the left and the blue one blue.
    const Ref<GLESTexture> texture = Named("Bgr");
    const float screen[4] = {0, 0, GLContext::kWidth, GLContext::kHeight};
    const float source[4] = {0, 0, 1, 1};
    system->DrawImage(texture.Get(), screen, source, 0xFFFFFFFFu);
    uint8_t left[4] = {};
    uint8_t right[4] = {};
    // With two texels across the screen, the quarter points lie about at the texel centres, where
    // filtering mixes in little of the neighbour. The limits of 240 and 15 leave room for that
    // little.
    GLContext::ReadPixel(GLContext::kWidth / 4, GLContext::kHeight / 2, left);
    GLContext::ReadPixel(3 * GLContext::kWidth / 4, GLContext::kHeight / 2, right);
    EXPECT_GE(left[0], 240);
    EXPECT_LE(left[2], 15);
    EXPECT_LE(right[0], 15);
    EXPECT_GE(right[2], 240);
}

TEST_F(GLESTextureTest, ADdsFileThatIsNotWholeShowsThePlaceholderWithALine) {
    // The header of 8192 x 8191 pixels of four bytes, and none of them.
    const uint32_t bgra[4] = {0xff0000, 0xff00, 0xff, 0xff000000};
    // The header promises 8192 x 8191 x 4 = 268402688 bytes, while the file ends after its 128
    // bytes of header.
    Write("Hollow.dds", DdsFile(8192, 8191, 0x41, 32, bgra, {}));
    LogCapture log;
    const Ref<GLESTexture> hollow = Named("Hollow");
    hollow->Handle(nullptr);
    EXPECT_EQ(log.Count("**ERR** GLESTexture::Load(): Unable to read DDS texture "), 1);
    EXPECT_EQ(log.Count("Hollow.dds"), 1);
    ExpectPlaceholder(hollow.Get());
}

// A PSD file of raw 8-bit planes, no other sections.
PngBytes PsdFile(int16_t channels, int16_t mode, int32_t width, int32_t height) {
    PngBytes out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    // Appends a number high byte first, as PSD stores them: big(2, 2) adds 0, 2. The calls below
    // must keep the file's order, since nothing is written by offset.
    auto big = [&out](uint32_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    big(static_cast<uint32_t>(channels), 2);
    big(static_cast<uint32_t>(height), 4);
    big(static_cast<uint32_t>(width), 4);
    big(8, 2);
    big(static_cast<uint32_t>(mode), 2);
    big(0, 4);
    big(0, 4);
    big(0, 4);
    big(0, 2);
    // One byte per pixel for each channel, plane after plane, all 120.
    out.resize(out.size() + static_cast<size_t>(channels * width * height), 120);
    return out;
}

TEST_F(GLESTextureTest, PsdImagesOfARefusedChannelCountAreDropped) {
    // Two channels are refused with the same message as for a raw file, and three are accepted.
    // The colour image holds 3 x 2 x 2 = 12 bytes, so index 11 below is its last.
    Write("Grey.PSD", PsdFile(2, 1, 2, 2));
    Write("Colour.psd", PsdFile(3, 3, 2, 2));
    LogCapture log;
    const Ref<GLESTexture> grey = Named("Grey");
    grey->Handle(nullptr);
    EXPECT_EQ(log.Count("**ERR** Bad texture channel count: raw file has 2 channels"), 1);
    ExpectPlaceholder(grey.Get());
    const Ref<GLESTexture> colour = Named("Colour");
    colour->Handle(nullptr);
    EXPECT_EQ(colour->Width, 2);
    EXPECT_EQ(colour->Format(), static_cast<uint32_t>(GL_RGB));
    EXPECT_EQ(colour->Pixels()[11], 120);
}

TEST_F(GLESTextureTest, ADepthIsLoggedOnceAndNeverUploaded) {
    const Ref<GLESTexture> texture = Named("Volume");
    // The image is made in memory, so no file named Volume is needed. Setting Depth afterwards is
    // what makes the texture count as a 3D one.
    ASSERT_NE(texture->CreateImage(2, 2, 4), nullptr);
    texture->Depth = 1;
    LogCapture log;
    const int64_t uploads = GLESTexture::Uploads();
    const uint32_t name = texture->Handle(nullptr);
    EXPECT_NE(name, 0u);
    // The second call returns the name already made, which is why the error is counted once for
    // two calls.
    EXPECT_EQ(texture->Handle(nullptr), name);
    EXPECT_EQ(log.Count("**ERR** iPhone does not support 3d textures: Volume 2x2x1@4"), 1);
    EXPECT_EQ(GLESTexture::Uploads(), uploads);
}

}  // namespace
