#include "core/String.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <strings.h>

namespace {

// The kind of text the engine joins and compares all the time: class,
// property and node names.
const char* const kWords[] = {
    "RenderScene", "ParticleSystem", "ManualCamera", "MinFrameRate", "TimeStep", "FocusDistance",
    "Node", "ListContainer", "Translucent", "Landscape", "WobbleCourse", "Bumper",
};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Builds one line of all the words, piece by piece, as log lines and paths are built.
void BM_AppendString(benchmark::State& state) {
    String words[kWordCount];
    for (int i = 0; i < kWordCount; ++i) {
        words[i] = String::Wrap(kWords[i]);
    }
    for (auto _ : state) {
        String line;
        for (const String& word : words) {
            line += word;
            line += '.';
        }
        benchmark::DoNotOptimize(line.Text());
    }
}
BENCHMARK(BM_AppendString);

void BM_AppendStdString(benchmark::State& state) {
    std::string words[kWordCount];
    for (int i = 0; i < kWordCount; ++i) {
        words[i] = kWords[i];
    }
    for (auto _ : state) {
        std::string line;
        for (const std::string& word : words) {
            line += word;
            line += '.';
        }
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_AppendStdString);

// Joins held names into new texts: "Owner.Property" for every pair.
void BM_ConcatString(benchmark::State& state) {
    String words[kWordCount];
    for (int i = 0; i < kWordCount; ++i) {
        words[i] = String::Wrap(kWords[i]);
    }
    for (auto _ : state) {
        for (int i = 0; i < kWordCount; ++i) {
            const String path = words[i] + "." + words[(i + 1) % kWordCount];
            benchmark::DoNotOptimize(path.Text());
        }
    }
}
BENCHMARK(BM_ConcatString);

void BM_ConcatStdString(benchmark::State& state) {
    std::string words[kWordCount];
    for (int i = 0; i < kWordCount; ++i) {
        words[i] = kWords[i];
    }
    for (auto _ : state) {
        for (int i = 0; i < kWordCount; ++i) {
            const std::string path = words[i] + "." + words[(i + 1) % kWordCount];
            benchmark::DoNotOptimize(path.data());
        }
    }
}
BENCHMARK(BM_ConcatStdString);

// Looks every name up in the list by its own copy (no shared buffer to
// short-cut the comparison), exactly and without case.
void BM_CompareString(benchmark::State& state) {
    String words[kWordCount];
    String keys[kWordCount];
    for (int i = 0; i < kWordCount; ++i) {
        words[i] = String::Wrap(kWords[i]);
        keys[i] = String::Copy(kWords[i]);
    }
    const bool noCase = state.range(0) != 0;
    for (auto _ : state) {
        int found = 0;
        for (const String& key : keys) {
            for (const String& word : words) {
                found += noCase ? key.EqualsNoCase(word) : key.Equals(word);
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_CompareString)->ArgName("nocase")->Arg(0)->Arg(1);

void BM_CompareStdString(benchmark::State& state) {
    std::string words[kWordCount];
    std::string keys[kWordCount];
    for (int i = 0; i < kWordCount; ++i) {
        words[i] = kWords[i];
        keys[i] = kWords[i];
    }
    const bool noCase = state.range(0) != 0;
    for (auto _ : state) {
        int found = 0;
        for (const std::string& key : keys) {
            for (const std::string& word : words) {
                found += noCase ? (key.size() == word.size() && strcasecmp(key.c_str(), word.c_str()) == 0)
                                : key == word;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_CompareStdString)->ArgName("nocase")->Arg(0)->Arg(1);

// The pool against the heap for the same sizes; blocks above 4096 bytes go
// back to the heap in both.
void BM_ByteBufferAllocate(benchmark::State& state) {
    const int32_t size = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        ByteBuffer* buffer = ByteBuffer::Allocate(size, false);
        benchmark::DoNotOptimize(buffer->Data());
        buffer->AddRef();
        buffer->Release();
    }
}
BENCHMARK(BM_ByteBufferAllocate)->ArgName("bytes")->Arg(16)->Arg(256)->Arg(1024)->Arg(4096)->Arg(8192);

void BM_Malloc(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = std::malloc(size);
        // The pool clears the first word of every block it hands out.
        static_cast<char*>(block)[0] = 0;
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_Malloc)->ArgName("bytes")->Arg(16)->Arg(256)->Arg(1024)->Arg(4096)->Arg(8192);

}  // namespace
