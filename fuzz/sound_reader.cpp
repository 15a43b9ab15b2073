// Reads the input as a sound file, through the decoding a sound's buffer is
// loaded with, up to the samples that would be handed to OpenAL.
#include <cstddef>
#include <cstdint>

#include "audio/SoundFile.h"
#include "core/ByteBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= static_cast<size_t>(ByteBuffer::kMaxSize)) {
        return 0;
    }
    // The fuzzer's own bytes: a read past them is a read past the buffer.
    DecodedSound sound;
    String error;
    if (SoundFile::Decode(data, static_cast<int32_t>(size), sound, error)) {
        // Every sample handed on is read, as OpenAL would copy them.
        int32_t sum = 0;
        for (const int16_t sample : sound.samples) {
            sum += sample & 1;
        }
        return sum < 0 ? 1 : 0;
    }
    return 0;
}
