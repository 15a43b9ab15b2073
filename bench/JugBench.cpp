// Loading a large binary object file: against copying its bytes alone, and
// against loading the text form of the same tree.
#include <benchmark/benchmark.h>

#include <string>

#include "ObjectFiles.h"
#include "core/ByteBuffer.h"
#include "core/Ref.h"
#include "object/Property.h"
#include "persist/BinaryObjectStream.h"
#include "persist/XMLObjectStream.h"
#include "scene/Node.h"

namespace {

// A node holding the given number of named, placed and turned nodes, each
// with a hidden kid of its own.
Ref<Node> MakeTree(int32_t count) {
    Ref<Node> root = new Node();
    root->SetName(String::Wrap("Root"));
    // The two equal parts square to one half each, so the quaternion has unit length.
    const Quaternion turn = {0.0f, 0.0f, 0.70710677f, 0.70710677f};
    for (int32_t i = 0; i < count; ++i) {
        Node* node = new Node();
        node->SetName(String::Copy(("Node " + std::to_string(i)).c_str()));
        // The x differs from node to node, 3.5 for node 3, so the nodes do not all carry the same
        // position.
        Property::ForObject(node).Resolve(String::Wrap("Position")).SetVector(Vector{i + 0.5f, -2.25f, 1234567.0f});
        // Store takes raw bytes and their count, so the size passed must be that of the Quaternion
        // itself.
        Property::ForObject(node).Resolve(String::Wrap("Rotation")).Store(&turn, static_cast<int32_t>(sizeof(turn)));
        Node* kid = new Node();
        Property::ForObject(kid).Resolve(String::Wrap("Invisible")).SetInt(1);
        node->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
        root->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
    }
    return root;
}

struct Files {
    std::string jug;
    std::string cog;
};

// Builds both files on the first call and hands out the same strings after that. The benchmarks
// call it ahead of their loops, which keeps the building out of their times. 5000 nodes with a kid
// each, and the root, make 10,001 nodes.
const Files& TheFiles() {
    static const Files files = [] {
        Ref<Node> tree = MakeTree(5000);
        Ref<BinaryObjectStream> binary = new BinaryObjectStream();
        Ref<XMLObjectStream> text = new XMLObjectStream();
        // The values fill Files in the order of its fields, jug and then cog, and both come from
        // the one tree, so the two loads can be compared.
        return Files{WriteObjectFile(binary, tree), WriteObjectFile(text, tree)};
    }();
    return files;
}

void BM_JugCopyBytes(benchmark::State& state) {
    const std::string& bytes = TheFiles().jug;
    for (auto _ : state) {
        // A new copy is made in each pass and let go at the end of it, so the time covers the
        // buffer's release too.
        Ref<ByteBuffer> buffer = FileInBuffer(bytes);
        benchmark::DoNotOptimize(buffer->Data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_JugCopyBytes)->Unit(benchmark::kMillisecond);

void BM_JugLoad(benchmark::State& state) {
    const std::string& bytes = TheFiles().jug;
    for (auto _ : state) {
        Ref<BinaryObjectStream> stream = new BinaryObjectStream();
        // The stream must be opened before ReadObject. The copy into the buffer is timed here as
        // well, so BM_JugCopyBytes gives the share of this time that is copying.
        stream->OpenBuffer(FileInBuffer(bytes), ObjectStream::kRead);
        Ref<Object> root = stream->ReadObject(Property::Empty());
        benchmark::DoNotOptimize(root.Get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_JugLoad)->Unit(benchmark::kMillisecond);

void BM_JugOpenOnly(benchmark::State& state) {
    const std::string& bytes = TheFiles().jug;
    for (auto _ : state) {
        // The string table and the check of every block, no objects.
        Ref<BinaryObjectStream> stream = new BinaryObjectStream();
        // The open's result goes to DoNotOptimize and ReadObject is not called. The gap between
        // this time and BM_JugLoad's is the cost of making the objects.
        benchmark::DoNotOptimize(stream->OpenBuffer(FileInBuffer(bytes), ObjectStream::kRead));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_JugOpenOnly)->Unit(benchmark::kMillisecond);

void BM_JugCogOfTheSameTree(benchmark::State& state) {
    const std::string& text = TheFiles().cog;
    for (auto _ : state) {
        Ref<XMLObjectStream> stream = new XMLObjectStream();
        stream->OpenBuffer(FileInBuffer(text), ObjectStream::kRead);
        Ref<Object> root = stream->ReadObject(Property::Empty());
        benchmark::DoNotOptimize(root.Get());
    }
    // The rate counts bytes of text, not of the binary form, so compare the times with BM_JugLoad
    // rather than the rates. The two counters below give the sizes needed to convert.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["jug_bytes"] = static_cast<double>(TheFiles().jug.size());
    state.counters["cog_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_JugCogOfTheSameTree)->Unit(benchmark::kMillisecond);

}  // namespace
