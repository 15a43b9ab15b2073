// The start-up loading of the game's content as the build makes it: the
// interface texture decoded into a texture's pixel memory (the upload to GL
// is left out: it needs a context), the four fonts' descriptions read with
// their pages, and the sixteen sounds decoded into sample buffers;
// against libpng's simplified reader, pugixml and libsndfile reading the
// same image, font descriptions with their page images, and sounds into
// memory. Both sides read the same files from disk each time.
// The module is the build's own: app/native/Resources next to the bench
// program's folder (build the "content" target first).
#include <benchmark/benchmark.h>
#include <png.h>
#include <pugixml.hpp>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/SoundFile.h"
#include "backend/gles/PngImage.h"
#include "object/Class.h"
#include "backend/gles/OpenGLBitmapFont.h"
#include "backend/platform/files/FileResources.h"
#include "persist/Module.h"
#include "persist/ResourceKind.h"
#include "persist/ResourceManager.h"
#include "render/Texture.h"

namespace {

const char* const kFonts[] = {"Arial20", "Gilligan24", "Gilligan32", "Score"};
const char* const kSounds[] = {"MenuOpen",   "Tap",        "Splat",      "Doof",   "Impact",  "Starburst",
                               "Celebrate1", "Celebrate2", "Celebrate3", "Launch", "Stretch", "Reload",
                               "Pop",        "Bubble",     "CannonLoad", "Spin"};

std::string RuntimeFolder() {
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    return program.parent_path().parent_path().string() + "/";
}

std::string ModuleFolder() {
    return RuntimeFolder() + "app/native/Resources/";
}

// The build's module loaded as the program's root module, so that the fonts
// find their pages; unloaded again when it goes.
class RootModule {
public:
    RootModule() : files(String::Copy(RuntimeFolder().c_str())) {
        for (ResourceKind* kind : {&ResourceKind::Textures, &ResourceKind::Fonts, &ResourceKind::Sounds}) {
            ResourceKind::Register(kind);
        }
        ResourceServices::SetCurrent(&files);
        root = new Module();
        Module::Load(root, 0);
    }
    RootModule(const RootModule&) = delete;
    RootModule& operator=(const RootModule&) = delete;
    ~RootModule() {
        Module::Unload(root);
        ResourceManager::Clear();
        ResourceServices::SetCurrent(nullptr);
    }

private:
    FileResources files;
    Ref<Module> root;
};

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ModuleBuilt(benchmark::State& state) {
    if (!std::filesystem::exists(ModuleFolder() + "Textures/UI.png")) {
        state.SkipWithError("the content module is not built (build the content target)");
        return false;
    }
    return true;
}

void BM_ContentLoad_Engine(benchmark::State& state) {
    if (!ModuleBuilt(state)) {
        return;
    }
    const RootModule loaded;
    const std::string module = ModuleFolder();
    const String atlas = String::Copy((module + "Textures/UI.png").c_str());
    for (auto _ : state) {
        // Nothing cached from the run before: every font and page is read.
        ResourceManager::Clear();
        const Ref<Object> made = Class::CreateByName(String::Wrap("FileTexture"));
        Texture* texture = ObjectCast<Texture>(made.Get());
        if (!texture || !PngImage::Load(atlas, texture)) {
            state.SkipWithError("the atlas did not decode");
            return;
        }
        for (const char* font : kFonts) {
            const Ref<BitmapFont> read =
                new OpenGLBitmapFont(String::Wrap(font), String::Copy((module + "Fonts/" + font + ".fnt").c_str()));
            benchmark::DoNotOptimize(read.Get());
        }
        for (const char* sound : kSounds) {
            const std::vector<uint8_t> bytes = ReadFile(module + "Sounds/" + sound + ".wav");
            DecodedSound decoded;
            String error;
            if (!SoundFile::Decode(bytes.data(), static_cast<int32_t>(bytes.size()), decoded, error)) {
                state.SkipWithError("a sound did not decode");
                return;
            }
            benchmark::DoNotOptimize(decoded.samples.Data());
        }
    }
}
BENCHMARK(BM_ContentLoad_Engine)->Unit(benchmark::kMillisecond);

// The image decoded into memory by libpng's simplified reader.
bool DecodePng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
    return true;
}

void BM_ContentLoad_LibpngPugixmlLibsndfile(benchmark::State& state) {
    if (!ModuleBuilt(state)) {
        return;
    }
    const std::string module = ModuleFolder();
    for (auto _ : state) {
        if (!DecodePng(module + "Textures/UI.png")) {
            state.SkipWithError("libpng could not read the atlas");
            return;
        }
        for (const char* font : kFonts) {
            pugi::xml_document description;
            if (!description.load_file((module + "Fonts/" + font + ".fnt").c_str())) {
                state.SkipWithError("pugixml could not read a font");
                return;
            }
            for (const pugi::xml_node page : description.child("Font").child("Pages").children("Page")) {
                if (!DecodePng(module + "Textures/" + page.attribute("File").value())) {
                    state.SkipWithError("libpng could not read a font page");
                    return;
                }
            }
            benchmark::DoNotOptimize(description.first_child());
        }
        for (const char* sound : kSounds) {
            SF_INFO info{};
            SNDFILE* file = sf_open((module + "Sounds/" + sound + ".wav").c_str(), SFM_READ, &info);
            if (!file) {
                state.SkipWithError("libsndfile could not read a sound");
                return;
            }
            std::vector<short> samples(static_cast<size_t>(info.frames * info.channels));
            sf_read_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
            sf_close(file);
            benchmark::DoNotOptimize(samples.data());
        }
    }
}
BENCHMARK(BM_ContentLoad_LibpngPugixmlLibsndfile)->Unit(benchmark::kMillisecond);

}  // namespace
