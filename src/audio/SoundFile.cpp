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
    // Both stay within the file's size, far from overflowing.
    if (offset < -base || offset > file.size - base) {
        return -1;
    }
    file.position = base + offset;
    return file.position;
}

sf_count_t ReadBytes(void* to, sf_count_t count, void* user) {
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    const sf_count_t left = file.size - file.position;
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
