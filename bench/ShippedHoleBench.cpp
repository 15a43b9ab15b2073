// The read of a shipped hole's file: the content's "CannonCove" (read from
// the source tree's content folder, as PlayTestBench finds it) made into its
// objects as the game reads a hole, each pass from a fresh copy of its bytes
// in memory (the copy, the stream's opening and the release of the hole
// read are not timed). No module is loaded, so the names of the textures
// and the template it gives find nothing, the same on every pass. No
// library does this: the figure is the engine's alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ObjectFiles.h"
#include "core/Ref.h"
#include "object/ClassOrder.h"
#include "object/ObjectStream.h"
#include "object/Property.h"
#include "persist/XMLObjectStream.h"
#include "physics/PhysicsWorld.h"

namespace {

std::string ShippedHoleText(const char* name) {
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    const std::string path = program.parent_path().parent_path().parent_path().parent_path().string() +
                             "/content/Holes/" + name + ".cog";
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void ShippedHoleRead(benchmark::State& state) {
    ClassOrder::Ensure();
    const std::string text = ShippedHoleText("CannonCove");
    if (text.empty()) {
        state.SkipWithError("content/Holes/CannonCove.cog not found beside the build folder");
        return;
    }
    Ref<Object> hole;
    for (auto _ : state) {
        state.PauseTiming();
        hole = nullptr;
        PhysicsWorld::ReleaseCurrent();
        const Ref<ByteBuffer> buffer = FileInBuffer(text);
        const Ref<XMLObjectStream> stream = new XMLObjectStream();
        stream->OpenBuffer(buffer.Get(), ObjectStream::kRead);
        state.ResumeTiming();
        ++LoadingDepth;
        hole = stream->ReadObject(Property::Empty());
        --LoadingDepth;
    }
    if (!hole) {
        state.SkipWithError("the hole was not read");
    }
    hole = nullptr;
    PhysicsWorld::ReleaseCurrent();
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(ShippedHoleRead)->Unit(benchmark::kMicrosecond);

}  // namespace
