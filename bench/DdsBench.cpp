// Decoding block-compressed textures: the DDS reader's block decoder and
// libsquish's DecompressImage on the same 1024 x 1024 blocks, each into a
// buffer made once, on one thread; and the whole reader over a file in
// memory, its pixel buffer included. Rates are of decoded pixel bytes.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <squish.h>

#include <cstring>
#include <vector>

#include "persist/DdsImage.h"

namespace {

constexpr int32_t kSize = 1024;
constexpr int64_t kPixelBytes = int64_t{kSize} * kSize * 4;

uint32_t FourCC(int dxt) {
    return dxt == 1 ? DdsImage::kDXT1 : dxt == 3 ? DdsImage::kDXT3 : DdsImage::kDXT5;
}

// Every block of random bits, the same for both decoders: every colour
// and alpha form turns up.
const std::vector<uint8_t>& Blocks(int dxt) {
    static std::vector<uint8_t> blocks[6];
    std::vector<uint8_t>& made = blocks[dxt];
    if (made.empty()) {
        made.resize(static_cast<size_t>(DdsImage::BlockDataSize(FourCC(dxt), kSize, kSize)));
        uint32_t state = 12345u + static_cast<uint32_t>(dxt);
        for (uint8_t& byte : made) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
    }
    return made;
}

void BM_DdsDecodeBlocks(benchmark::State& state) {
    const int dxt = static_cast<int>(state.range(0));
    const std::vector<uint8_t>& blocks = Blocks(dxt);
    std::vector<uint8_t> pixels(static_cast<size_t>(kPixelBytes));
    for (auto _ : state) {
        DdsImage::DecodeBlocks(FourCC(dxt), blocks.data(), kSize, kSize, pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPixelBytes);
    state.SetLabel(dxt == 1 ? "DXT1" : dxt == 3 ? "DXT3" : "DXT5");
}
BENCHMARK(BM_DdsDecodeBlocks)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_SquishDecompressImage(benchmark::State& state) {
    // libsquish may spread an image over OpenMP threads; the comparison is
    // of one thread each.
    omp_set_num_threads(1);
    const int dxt = static_cast<int>(state.range(0));
    const int flags = dxt == 1 ? squish::kDxt1 : dxt == 3 ? squish::kDxt3 : squish::kDxt5;
    const std::vector<uint8_t>& blocks = Blocks(dxt);
    std::vector<uint8_t> pixels(static_cast<size_t>(kPixelBytes));
    for (auto _ : state) {
        squish::DecompressImage(pixels.data(), kSize, kSize, blocks.data(), flags);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPixelBytes);
    state.SetLabel(dxt == 1 ? "DXT1" : dxt == 3 ? "DXT3" : "DXT5");
}
BENCHMARK(BM_SquishDecompressImage)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_DdsDecodeFile(benchmark::State& state) {
    const int dxt = static_cast<int>(state.range(0));
    const std::vector<uint8_t>& blocks = Blocks(dxt);
    std::vector<uint8_t> file(DdsImage::kHeaderBytes, 0);
    auto put = [&](int32_t offset, uint32_t value) {
        for (int32_t i = 0; i < 4; ++i) {
            file[static_cast<size_t>(offset + i)] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    std::memcpy(file.data(), "DDS ", 4);
    put(4, 124);
    put(8, DdsImage::kLinearSizeGiven);
    put(12, kSize);
    put(16, kSize);
    put(20, static_cast<uint32_t>(blocks.size()));
    put(80, DdsImage::kFourCCGiven);
    put(84, FourCC(dxt));
    file.insert(file.end(), blocks.begin(), blocks.end());
    for (auto _ : state) {
        DdsImage image;
        if (image.Decode(file.data(), static_cast<int32_t>(file.size())) != DdsImage::kLoaded) {
            state.SkipWithError("the file did not decode");
            break;
        }
        benchmark::DoNotOptimize(image.GetPixels());
    }
    state.SetBytesProcessed(state.iterations() * kPixelBytes);
    state.SetLabel(dxt == 1 ? "DXT1" : dxt == 3 ? "DXT3" : "DXT5");
}
BENCHMARK(BM_DdsDecodeFile)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
