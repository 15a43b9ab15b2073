// Object files at scale: a root with N named, placed and turned kids written
// and read in both forms and built in code, at N = 1,000, 10,000 and 50,000.
// The "per_object" counter is the time per kid: flat across N when every
// step is linear. Also the buffer pool's 4096-byte blocks against the heap
// once a large load has filled the pool and gone; chains as deep as files
// hold; and what the writers' depth check costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

#include "ObjectFiles.h"
#include "SmokeRun.h"
#include "core/ByteBuffer.h"
#include "core/Ref.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "persist/BinaryObjectStream.h"
#include "persist/XMLObjectStream.h"
#include "scene/Node.h"

namespace {

// The kids of a tree or the levels of a chain a benchmark asks for: a smoke
// run's are few.
int32_t SizeOf(const benchmark::State& state) {
    return static_cast<int32_t>(SmokeCap(state.range(0), 1000));
}

Ref<Node> BuildTree(int32_t kids) {
    Ref<Node> root = new Node();
    root->SetName(String::Wrap("Root"));
    const Quaternion turn = {0.0f, 0.0f, 0.70710677f, 0.70710677f};
    for (int32_t i = 0; i < kids; ++i) {
        Node* kid = new Node();
        kid->SetName(String::FromDecimal(i));
        Property::ForObject(kid).Resolve(String::Wrap("Position")).SetVector(Vector{i + 0.5f, -2.25f, 8.0f});
        Property::ForObject(kid).Resolve(String::Wrap("Rotation")).Store(&turn, static_cast<int32_t>(sizeof(turn)));
        root->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
    }
    return root;
}

// The tree of each size, made once, and its two files.
struct Sized {
    Ref<Node> tree;
    std::string cog;
    std::string jug;
};

const Sized& OfSize(int32_t kids) {
    // The class records first: statics are destroyed in the reverse order of
    // their making, and the trees kept here must go at exit while the records
    // of their classes still stand, whichever benchmark runs first.
    ClassOrder::Ensure();
    static std::map<int32_t, Sized> made;
    Sized& sized = made[kids];
    if (!sized.tree) {
        sized.tree = BuildTree(kids);
        Ref<XMLObjectStream> text = new XMLObjectStream();
        Ref<BinaryObjectStream> binary = new BinaryObjectStream();
        sized.cog = WriteObjectFile(text, sized.tree);
        sized.jug = WriteObjectFile(binary, sized.tree);
    }
    return sized;
}

Ref<Object> ReadTree(StreamTranslator* stream, const std::string& bytes) {
    stream->OpenBuffer(FileInBuffer(bytes), ObjectStream::kRead);
    return stream->ReadObject(Property::Empty());
}

void PerObject(benchmark::State& state, int32_t kids) {
    state.counters["per_object"] = benchmark::Counter(
        static_cast<double>(kids), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Writes the tree of the benchmark's size through a new stream of the class.
template <class Stream>
void WriteWith(benchmark::State& state) {
    const int32_t kids = SizeOf(state);
    const Sized& sized = OfSize(kids);
    for (auto _ : state) {
        Ref<StreamTranslator> stream = new Stream();
        benchmark::DoNotOptimize(WriteObjectFile(stream, sized.tree).size());
    }
    PerObject(state, kids);
}

void BM_ScaleWriteCog(benchmark::State& state) {
    WriteWith<XMLObjectStream>(state);
}

void BM_ScaleWriteJug(benchmark::State& state) {
    WriteWith<BinaryObjectStream>(state);
}

// Reading and building each end with the tree released, as a load that is
// replaced does.
void BM_ScaleReadCog(benchmark::State& state) {
    const int32_t kids = SizeOf(state);
    const Sized& sized = OfSize(kids);
    for (auto _ : state) {
        Ref<XMLObjectStream> stream = new XMLObjectStream();
        benchmark::DoNotOptimize(ReadTree(stream, sized.cog).Get());
    }
    PerObject(state, kids);
}

void BM_ScaleReadJug(benchmark::State& state) {
    const int32_t kids = SizeOf(state);
    const Sized& sized = OfSize(kids);
    for (auto _ : state) {
        Ref<BinaryObjectStream> stream = new BinaryObjectStream();
        benchmark::DoNotOptimize(ReadTree(stream, sized.jug).Get());
    }
    PerObject(state, kids);
}

void BM_ScaleBuildInCode(benchmark::State& state) {
    const int32_t kids = SizeOf(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildTree(kids).Get());
    }
    PerObject(state, kids);
}

#define SCALES ->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ScaleWriteCog) SCALES;
BENCHMARK(BM_ScaleWriteJug) SCALES;
BENCHMARK(BM_ScaleReadCog) SCALES;
BENCHMARK(BM_ScaleReadJug) SCALES;
BENCHMARK(BM_ScaleBuildInCode) SCALES;
#undef SCALES

// Writing with the depth check removed: no output held back and no refusal
// at the end.
class UncheckedCog : public XMLObjectStream {
protected:
    bool KeepsDepthLimit() const override { return false; }
};

class UncheckedJug : public BinaryObjectStream {
protected:
    bool KeepsDepthLimit() const override { return false; }
};

void BM_ScaleWriteCogUnchecked(benchmark::State& state) {
    WriteWith<UncheckedCog>(state);
}
BENCHMARK(BM_ScaleWriteCogUnchecked)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ScaleWriteJugUnchecked(benchmark::State& state) {
    WriteWith<UncheckedJug>(state);
}
BENCHMARK(BM_ScaleWriteJugUnchecked)->Arg(10000)->Unit(benchmark::kMillisecond);

// A chain of nodes, each the only kid of the one above, written once in
// both forms. Files nest no deeper than ObjectStream::kMaxDepth levels, so
// the deepest chain read is at that limit.
struct Chain {
    std::string cog;
    std::string jug;
};

const Chain& ChainOfDepth(int32_t levels) {
    static std::map<int32_t, Chain> made;
    Chain& chain = made[levels];
    if (chain.cog.empty()) {
        Ref<Node> top = new Node();
        Node* last = top;
        for (int32_t i = 1; i < levels; ++i) {
            Node* kid = new Node();
            Property::ForObject(kid).Resolve(String::Wrap("Position")).SetVector(Vector{1.0f, 0.0f, 0.0f});
            last->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
            last = kid;
        }
        Ref<XMLObjectStream> text = new XMLObjectStream();
        Ref<BinaryObjectStream> binary = new BinaryObjectStream();
        chain.cog = WriteObjectFile(text, top);
        chain.jug = WriteObjectFile(binary, top);
    }
    return chain;
}

void PerLevel(benchmark::State& state, int32_t levels) {
    state.counters["per_level"] = benchmark::Counter(
        static_cast<double>(levels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(levels);
}

// Reads the chain of the benchmark's depth from the file of the stream's
// form. A ".cog" line is indented by its depth, so that text grows with the
// square of the depth, and its reading with the text: the bytes read are
// counted too.
template <class Stream>
void ReadChainWith(benchmark::State& state, std::string Chain::*form) {
    const int32_t levels = static_cast<int32_t>(state.range(0));
    const std::string& bytes = ChainOfDepth(levels).*form;
    for (auto _ : state) {
        Ref<StreamTranslator> stream = new Stream();
        benchmark::DoNotOptimize(ReadTree(stream, bytes).Get());
    }
    PerLevel(state, levels);
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_ReadDeepChainCog(benchmark::State& state) {
    ReadChainWith<XMLObjectStream>(state, &Chain::cog);
}

void BM_ReadDeepChainJug(benchmark::State& state) {
    ReadChainWith<BinaryObjectStream>(state, &Chain::jug);
}

#define DEPTHS ->Arg(100)->Arg(1000)->Arg(ObjectStream::kMaxDepth)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReadDeepChainCog) DEPTHS;
BENCHMARK(BM_ReadDeepChainJug) DEPTHS;
#undef DEPTHS

// The chain a reader would build, put together in code from the bottom up
// while a read is open, at depths no file holds: each new node takes the
// whole chain made so far as its kid, and the read's end tells the chain.
void BM_AttachDeepChainWhileReading(benchmark::State& state) {
    const int32_t levels = SizeOf(state);
    for (auto _ : state) {
        Ref<Node> top;
        {
            const ObjectStream::ReadScope reading;
            top = new Node();
            for (int32_t i = 1; i < levels; ++i) {
                Ref<Node> above = new Node();
                above->AddKid(top, ParentMode::kKeepLocal, nullptr, true);
                top = above;
            }
        }
        benchmark::DoNotOptimize(top.Get());
    }
    PerLevel(state, levels);
}
BENCHMARK(BM_AttachDeepChainWhileReading)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same chains put together in code with no read open: from the bottom up
// (each new node takes the chain made so far) and from the top down (each
// new node goes under the last). Every level is told of its parent as it is
// attached, so bottom up tells each level again at every attach above it.
void AttachChain(benchmark::State& state, bool bottomUp) {
    const int32_t levels = SizeOf(state);
    for (auto _ : state) {
        Ref<Node> top = new Node();
        Node* last = top;
        for (int32_t i = 1; i < levels; ++i) {
            if (bottomUp) {
                Ref<Node> above = new Node();
                above->AddKid(top, ParentMode::kKeepLocal, nullptr, true);
                top = above;
            } else {
                Node* kid = new Node();
                last->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
                last = kid;
            }
        }
        benchmark::DoNotOptimize(top.Get());
    }
    PerLevel(state, levels);
}

void BM_AttachChainBottomUp(benchmark::State& state) {
    AttachChain(state, true);
}
BENCHMARK(BM_AttachChainBottomUp)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AttachChainTopDown(benchmark::State& state) {
    AttachChain(state, false);
}
BENCHMARK(BM_AttachChainTopDown)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The class look-ups a read of the 10,000-kid tree makes, one per object,
// alone: against BM_ScaleReadCog/10000, the share of the read they take.
void BM_ClassFindOfARead(benchmark::State& state) {
    const int32_t objects = static_cast<int32_t>(state.range(0)) + 1;
    const std::string name = "Node";
    for (auto _ : state) {
        for (int32_t i = 0; i < objects; ++i) {
            benchmark::DoNotOptimize(
                Class::Find(String::WrapData(name.data(), static_cast<int32_t>(name.size())), false));
        }
    }
    PerObject(state, objects);
}
BENCHMARK(BM_ClassFindOfARead)->Arg(10000)->Unit(benchmark::kMillisecond);

// After a 10,000-kid load has been read and released, so that the pool
// holds what the load freed.
void LoadAndRelease() {
    static bool loaded = false;
    if (!loaded) {
        Ref<XMLObjectStream> stream = new XMLObjectStream();
        benchmark::DoNotOptimize(ReadTree(stream, OfSize(10000).cog).Get());
        loaded = true;
    }
}

void BM_PoolBlockAfterLoad(benchmark::State& state) {
    LoadAndRelease();
    for (auto _ : state) {
        ByteBuffer* buffer = ByteBuffer::Allocate(ByteBuffer::kPoolLimit, false);
        benchmark::DoNotOptimize(buffer->Data());
        buffer->AddRef();
        buffer->Release();
    }
    state.counters["free_blocks"] = ByteBuffer::FreeBlockCount();
}
BENCHMARK(BM_PoolBlockAfterLoad);

void BM_MallocBlockAfterLoad(benchmark::State& state) {
    LoadAndRelease();
    for (auto _ : state) {
        void* block = std::malloc(ByteBuffer::kPoolLimit);
        // The pool clears the first word of every block it hands out.
        static_cast<char*>(block)[0] = 0;
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_MallocBlockAfterLoad);

}  // namespace
