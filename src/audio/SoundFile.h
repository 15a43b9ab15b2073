#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

// The samples of one decoded sound file, as handed to an audio buffer:
// 16-bit samples, the channels of a frame side by side.
struct DecodedSound {
    int32_t channels = 0;
    int32_t sampleRate = 0;
    Array<int16_t> samples;
};

// Decodes sound files held in memory. Only WAV and AIFF files are read (the
// bytes are recognised before any decoder sees them), with 1 or 2 channels,
// 1 to 192000 frames a second and at most kMaxSamples samples in all;
// anything else is refused. Nothing is logged here: the caller reports the
// reason with the file's name.
class SoundFile {
public:
    static constexpr int32_t kMaxChannels = 2;
    static constexpr int32_t kMaxSampleRate = 192000;
    static constexpr int32_t kMaxSamples = 1 << 25;

    // Fills out from the bytes of a file; false, with the reason in error
    // (the decoder's own text for a file it cannot read), when the file was
    // refused or could not be decoded.
    static bool Decode(const uint8_t* data, int32_t size, DecodedSound& out, String& error);
    // True when the bytes begin like a WAV or an AIFF file.
    static bool IsWavOrAiff(const uint8_t* data, int32_t size);
};
