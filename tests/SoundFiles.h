#pragma once

#include <cstdint>
#include <string>

// Sound files built byte by byte, for tests and fuzz seeds: a WAV or AIFF
// file of PCM samples, each sample of frame f and channel c being
// (f * 331 + c * 1000) wrapped to the sample size, so that decoded samples
// can be checked.
namespace SoundFiles {

inline void PutLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

inline void PutBE(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// The sample value a file holds for a frame and a channel, as 16 bits.
inline int16_t Sample(int frame, int channel) {
    return static_cast<int16_t>(static_cast<uint16_t>(frame * 331 + channel * 1000));
}

// A PCM WAV file; bits is 8 or 16. With frames below 0 the data chunk
// claims -frames frames but holds none (the header alone).
inline std::string Wav(int channels, uint32_t rate, int frames, int bits = 16) {
    const uint32_t bytesPerSample = static_cast<uint32_t>(bits / 8);
    const uint32_t claimed = static_cast<uint32_t>(frames < 0 ? -frames : frames);
    const uint32_t dataSize = claimed * static_cast<uint32_t>(channels) * bytesPerSample;
    std::string out = "RIFF";
    PutLE(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);
    PutLE(out, static_cast<uint32_t>(channels), 2);
    PutLE(out, rate, 4);
    PutLE(out, rate * static_cast<uint32_t>(channels) * bytesPerSample, 4);
    PutLE(out, static_cast<uint32_t>(channels) * bytesPerSample, 2);
    PutLE(out, static_cast<uint32_t>(bits), 2);
    out += "data";
    PutLE(out, dataSize, 4);
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const uint16_t value = static_cast<uint16_t>(Sample(f, c));
            // 8-bit WAV samples are unsigned.
            PutLE(out, bits == 8 ? (value >> 8) ^ 0x80u : value, bits / 8);
        }
    }
    return out;
}

// A 16-bit PCM AIFF file.
inline std::string Aiff(int channels, uint32_t rate, int frames) {
    const uint32_t dataSize = static_cast<uint32_t>(frames * channels * 2);
    std::string out = "FORM";
    PutBE(out, 4 + 26 + 16 + dataSize, 4);
    out += "AIFFCOMM";
    PutBE(out, 18, 4);
    PutBE(out, static_cast<uint32_t>(channels), 2);
    PutBE(out, static_cast<uint32_t>(frames), 4);
    PutBE(out, 16, 2);
    // The rate as an 80-bit extended real: exponent, then the mantissa with
    // its leading bit explicit.
    int exponent = 31;
    while (exponent > 0 && !(rate & (1u << exponent))) {
        --exponent;
    }
    PutBE(out, rate ? static_cast<uint32_t>(16383 + exponent) : 0, 2);
    PutBE(out, rate << (31 - exponent), 4);
    PutBE(out, 0, 4);
    out += "SSND";
    PutBE(out, 8 + dataSize, 4);
    PutBE(out, 0, 4);
    PutBE(out, 0, 4);
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            PutBE(out, static_cast<uint16_t>(Sample(f, c)), 2);
        }
    }
    return out;
}

}  // namespace SoundFiles
