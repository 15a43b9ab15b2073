#include "audio/SoundFile.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>

namespace {

// The file's bytes as libsndfile reads them: never past their end.
struct MemoryFile {
    const uint8_t* data;
    sf_count_t size;
    sf_count_t position;
};

constexpr sf_count_t kFarthestSeek = sf_count_t(1) << 48;

sf_count_t GetLength(void* user) {
    return static_cast<MemoryFile*>(user)->size;
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) {
        base = file.position;
    } else if (whence == SEEK_END) {
        base = file.size;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    // As a file does, a seek may pass the end (reads there give nothing), so
    // the decoder's walk over a chunk claiming more than the file holds sees
    // its position move past the end and stops. Positions stay far from
    // overflowing: the base is at most the file's size.
    if (offset < -base || offset > kFarthestSeek - base) {
        return -1;
    }
    file.position = base + offset;
    return file.position;
}

sf_count_t ReadBytes(void* to, sf_count_t count, void* user) {
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    const sf_count_t left = file.position < file.size ? file.size - file.position : 0;
    const sf_count_t n = count < 0 ? 0 : (count < left ? count : left);
    if (n > 0) {
        std::memcpy(to, file.data + file.position, static_cast<size_t>(n));
        file.position += n;
    }
    return n;
}

sf_count_t WriteNothing(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t Tell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

bool HasTag(const uint8_t* data, int32_t at, const char* tag) {
    return std::memcmp(data + at, tag, 4) == 0;
}

// Closes the decoder when it goes.
class OpenSoundFile {
public:
    explicit OpenSoundFile(SNDFILE* handle_) : handle(handle_) {}
    OpenSoundFile(const OpenSoundFile&) = delete;
    OpenSoundFile& operator=(const OpenSoundFile&) = delete;
    ~OpenSoundFile() {
        if (handle) {
            sf_close(handle);
        }
    }
    SNDFILE* Get() const { return handle; }

private:
    SNDFILE* handle;
};

uint32_t ChunkSize(const uint8_t* at, bool bigEndian) {
    if (bigEndian) {
        return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
    }
    return uint32_t(at[3]) << 24 | uint32_t(at[2]) << 16 | uint32_t(at[1]) << 8 | uint32_t(at[0]);
}

// Chunk and list names are four printable characters in every file made by
// a sound program.
bool IsChunkName(const uint8_t* at) {
    for (int i = 0; i < 4; ++i) {
        if (at[i] < 0x20 || at[i] > 0x7e) {
            return false;
        }
    }
    return true;
}

// The decoder trusts the chunks before the samples: one claiming more than
// the file holds, or a list holding a chunk whose name is not text, sends it
// round a loop it never leaves. So every chunk is named in text and lies
// within the file; only the samples may be cut short (a short file plays
// what it holds), and they end the walk. The chunks of a top-level list are
// held to the same rules within the list.
const char* ChunkRefusal(const uint8_t* data, int64_t from, int64_t to, bool bigEndian, const char* samplesTag,
                         int depth) {
    int64_t at = from;
    while (to - at >= 8) {
        const uint8_t* chunk = data + at;
        const int64_t size = ChunkSize(chunk + 4, bigEndian);
        const int64_t start = at + 8;
        if (!IsChunkName(chunk)) {
            return "has a chunk whose name is not text";
        }
        if (size > to - start) {
            return depth == 0 && HasTag(chunk, 0, samplesTag) ? nullptr : "has a chunk longer than the file";
        }
        if (HasTag(chunk, 0, "LIST") && size >= 4 && depth == 0) {
            if (!IsChunkName(data + start)) {
                return "has a chunk whose name is not text";
            }
            if (const char* reason = ChunkRefusal(data, start + 4, start + size, bigEndian, samplesTag, depth + 1)) {
                return reason;
            }
        }
        // Chunks start on even offsets; the pad byte after the last may be missing.
        at = start + size + (size & 1);
    }
    // The decoder reads a chunk's name from a list's last few bytes even when
    // they are too few to hold a chunk.
    if (depth > 0 && to - at >= 4 && !IsChunkName(data + at)) {
        return "has a chunk whose name is not text";
    }
    return nullptr;
}

// Why the file's layout is refused, or null when it is played.
const char* Refusal(const SF_INFO& info) {
    const int type = info.format & SF_FORMAT_TYPEMASK;
    if (type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX && type != SF_FORMAT_AIFF) {
        return "is not a WAV or AIFF file";
    }
    if (info.channels < 1 || info.channels > SoundFile::kMaxChannels) {
        return "has other than 1 or 2 channels";
    }
    if (info.samplerate < 1 || info.samplerate > SoundFile::kMaxSampleRate) {
        return "has a sample rate outside 1 to 192000";
    }
    if (info.frames < 0 || info.frames > SoundFile::kMaxSamples / info.channels) {
        return "has more than 33554432 samples";
    }
    return nullptr;
}

}  // namespace

bool SoundFile::IsWavOrAiff(const uint8_t* data, int32_t size) {
    if (!data || size < 12) {
        return false;
    }
    const bool wav = (HasTag(data, 0, "RIFF") || HasTag(data, 0, "RIFX")) && HasTag(data, 8, "WAVE");
    const bool aiff = HasTag(data, 0, "FORM") && (HasTag(data, 8, "AIFF") || HasTag(data, 8, "AIFC"));
    return wav || aiff;
}

bool SoundFile::Decode(const uint8_t* data, int32_t size, DecodedSound& out, String& error) {
    out = DecodedSound();
    // No other decoder of the library ever sees the bytes.
    if (!IsWavOrAiff(data, size)) {
        error = String::Wrap("is not a WAV or AIFF file");
        return false;
    }
    const bool aiff = HasTag(data, 0, "FORM");
    if (const char* reason = ChunkRefusal(data, 12, size, aiff || HasTag(data, 0, "RIFX"), aiff ? "SSND" : "data", 0)) {
        error = String::Wrap(reason);
        return false;
    }
    MemoryFile file = {data, size, 0};
    SF_VIRTUAL_IO io = {&GetLength, &Seek, &ReadBytes, &WriteNothing, &Tell};
    SF_INFO info = {};
    OpenSoundFile sound(sf_open_virtual(&io, SFM_READ, &info, &file));
    if (!sound.Get()) {
        error = String::Copy(sf_strerror(nullptr));
        return false;
    }
    if (const char* reason = Refusal(info)) {
        error = String::Wrap(reason);
        return false;
    }
    const int32_t count = static_cast<int32_t>(info.frames) * info.channels;
    out.samples.Resize(count * static_cast<int32_t>(sizeof(int16_t)));
    const sf_count_t frames = count > 0 ? sf_readf_short(sound.Get(), out.samples.Data(), info.frames) : 0;
    if (frames < info.frames) {
        if (sf_error(sound.Get()) != SF_ERR_NO_ERROR) {
            error = String::Copy(sf_strerror(sound.Get()));
            out = DecodedSound();
            return false;
        }
        // A file shorter than its header says plays what it holds.
        out.samples.Resize(static_cast<int32_t>(frames) * info.channels * static_cast<int32_t>(sizeof(int16_t)));
    }
    out.channels = info.channels;
    out.sampleRate = info.samplerate;
    return true;
}
