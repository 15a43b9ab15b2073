// Reading object file text: the scan alone, the scan with the objects made,
// and a general XML parser's in-place parse of the same text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <pugixml.hpp>
#include <string>

#include "core/ByteBuffer.h"
#include "core/Ref.h"
#include "object/Property.h"
#include "persist/XMLObjectStream.h"

namespace {

// A node holding the given number of named, placed and turned nodes, each
// with a kid of its own, as the writer lays them out.
std::string NodeText(int32_t count) {
    std::string text = "<Node id=\"0\">\n\t<Name>Root</Name>\n\t<Components length=\"" + std::to_string(count) +
                       "\">\n";
    for (int32_t i = 0; i < count; ++i) {
        text += "\t\t<Node id=\"" + std::to_string(2 * i + 1) + "\">\n\t\t\t<Name>Node " + std::to_string(i) +
                "</Name>\n\t\t\t<Position>" + std::to_string(i) + ".5,-2.25,1.23457e+06</Position>\n" +
                "\t\t\t<Rotation>0,0,0.707107,0.707107</Rotation>\n\t\t\t<Components length=\"1\">\n" +
                "\t\t\t\t<Node id=\"" + std::to_string(2 * i + 2) + "\">\n\t\t\t\t\t<Invisible>1</Invisible>\n" +
                "\t\t\t\t</Node>\n\t\t\t</Components>\n\t\t</Node>\n";
    }
    text += "\t</Components>\n</Node>\n";
    return text;
}

const std::string& Text() {
    static const std::string text = NodeText(5000);
    return text;
}

// Both readers parse in place and change the text: each pass gets a fresh
// copy.
Ref<ByteBuffer> Copy(const std::string& text) {
    Ref<ByteBuffer> buffer = ByteBuffer::Allocate(static_cast<int32_t>(text.size()) + 1, false);
    std::memcpy(buffer->Data(), text.data(), text.size());
    buffer->Data()[text.size()] = 0;
    buffer->SetLength(static_cast<int32_t>(text.size()));
    return buffer;
}

void BM_CogScan(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) {
        Ref<ByteBuffer> buffer = Copy(text);
        Ref<XMLObjectStream> stream = new XMLObjectStream();
        stream->OpenBuffer(buffer, ObjectStream::kRead);
        int32_t tokens = 0;
        while (stream->GetState() != XMLObjectStream::kEndOfStream) {
            stream->ScanToken();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CogScan)->Unit(benchmark::kMillisecond);

void BM_CogReadObjects(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) {
        Ref<ByteBuffer> buffer = Copy(text);
        Ref<XMLObjectStream> stream = new XMLObjectStream();
        stream->OpenBuffer(buffer, ObjectStream::kRead);
        Ref<Object> root = stream->ReadObject(Property::Empty());
        benchmark::DoNotOptimize(root.Get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CogReadObjects)->Unit(benchmark::kMillisecond);

void BM_PugiParseInPlace(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) {
        Ref<ByteBuffer> buffer = Copy(text);
        pugi::xml_document document;
        const pugi::xml_parse_result result =
            document.load_buffer_inplace(buffer->Data(), text.size(), pugi::parse_default);
        benchmark::DoNotOptimize(result.status);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PugiParseInPlace)->Unit(benchmark::kMillisecond);

}  // namespace
