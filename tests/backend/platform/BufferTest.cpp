/*
 * These tests drive the sound path from a file on disk to an OpenAL buffer and check the decoder
 * beneath it by itself. The fixture tests write sound files, load the modules so that names can be
 * found, then ask the system for buffers and compare its load count, its cache count and the
 * captured log. The decoder tests pass bytes built in memory straight to SoundFile::Decode and
 * need neither files nor modules. A refusal shows as a null buffer with one logged line in the
 * first group, and as false with an error text in the second.
 */
#include <gtest/gtest.h>

#include <AL/al.h>

#include <filesystem>
#include <fstream>

#include "AudioTesting.h"
#include "LogCapture.h"
#include "audio/SoundFile.h"

// The cache key is the bare name without folder, extension or case, so "Effects/Beep.wav" and
// "BEEP.aiff" both arrive at the entry that "Beep" made. The load count of 1 shows that the later
// two sounds never reached the disk.
TEST_F(AudioTest, NamesDifferingInFolderExtensionOrCaseShareOneBuffer) {
    WriteSound("Beep.wav", SoundFiles::Wav(1, 8000, 100));
    LoadModules();
    Ref<OpenALSound> plain = MakeSound("Sound", "Beep");
    Ref<OpenALSound> placed = MakeSound("Sound3d", "Effects/Beep.wav");
    Ref<OpenALSound> shouted = MakeSound("Sound", "BEEP.aiff");
    ASSERT_TRUE(plain->Buffer());
    EXPECT_EQ(placed->Buffer(), plain->Buffer());
    EXPECT_EQ(shouted->Buffer(), plain->Buffer());
    EXPECT_EQ(system->loads, 1);
    EXPECT_EQ(system->BufferCount(), 1);
    EXPECT_TRUE(IsBufferName(plain->Buffer()->Buffer()));
}

// A miss leaves no entry behind: the load count rises with each of the three calls while the cache
// stays empty. A missing file is also silent, unlike a file that is found but refused.
TEST_F(AudioTest, ANameWithoutAFileIsLookedUpEveryTime) {
    LoadModules();
    LogCapture log;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(system->GetBuffer(String::Wrap("Missing")), nullptr);
        EXPECT_EQ(system->loads, i);
    }
    EXPECT_EQ(system->BufferCount(), 0);
    EXPECT_TRUE(log.Empty());
}

// A buffer is shared between the cache and the sounds that use it, and its OpenAL name is deleted
// when the last of them lets go. "Dropped" has the cache alone as its owner by then, while "Kept"
// outlives the system through the sound.
TEST_F(AudioTest, BuffersGoWithTheCacheAndTheLastSound) {
    WriteSound("Kept.wav", SoundFiles::Wav(1, 8000, 100));
    WriteSound("Dropped.aiff", SoundFiles::Aiff(2, 22050, 100));
    LoadModules();
    Ref<OpenALSound> sound = MakeSound("Sound", "Kept");
    // The number is copied out because the objects that hold it are released before it is checked.
    const uint32_t kept = sound->Buffer()->Buffer();
    ASSERT_TRUE(system->GetBuffer(String::Wrap("Dropped")));
    const uint32_t dropped = system->GetBuffer(String::Wrap("Dropped"))->Buffer();
    system.reset();
    EXPECT_FALSE(IsBufferName(dropped));
    EXPECT_TRUE(IsBufferName(kept));
    sound = nullptr;
    EXPECT_FALSE(IsBufferName(kept));
}

TEST_F(AudioTest, TheListenerFacesThenLooksUp) {
    // The arguments are position, up, forward, but AL_ORIENTATION holds forward first and up
    // second. Passing them on in the order given would read back as 0,1,0,0,0,1 and fail at index
    // 1.
    system->SetListener({1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    ALfloat position[3] = {};
    alGetListenerfv(AL_POSITION, position);
    EXPECT_EQ(position[2], 3.0f);
    ALfloat orientation[6] = {};
    alGetListenerfv(AL_ORIENTATION, orientation);
    const ALfloat expected[6] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(orientation[i], expected[i]) << i;
    }
    EXPECT_EQ(system->ListenerPosition().y, 2.0f);
    system->SetMasterGain(0.5f);
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.5f);
}

// Codes are given in decimal and hex alike: 40964 is 0xA004. A code without a name, such as 7,
// comes back as its decimal digits.
TEST(OpenALErrors, NamesAndLines) {
    EXPECT_TRUE(OpenAL::ErrorName(40964).EqualsText("AL_INVALID_OPERATION"));
    EXPECT_TRUE(OpenAL::ErrorName(0).EqualsText("AL_NO_ERROR"));
    EXPECT_TRUE(OpenAL::ErrorName(0xA005).EqualsText("AL_OUT_OF_MEMORY"));
    EXPECT_TRUE(OpenAL::ErrorName(7).EqualsText("7"));
    LogCapture log;
    OpenAL::ReportError(String::Wrap("Text"));
    OpenAL::ReportALError(String::Wrap("Call"), 0xA001);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"**ERR** Text", "**ERR** Call: AL_INVALID_NAME"}));
}

TEST_F(AudioTest, RefusedFilesAreLoggedAndNotCached) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* reason;
    };
    // The rate of 192001 is one past the highest allowed. The FLAC bytes carry explicit lengths
    // because a plain literal would end at its first zero byte; 0x22 is 34, the length of the
    // block that follows. The broken WAV is cut at byte 24, four bytes into its format chunk.
    const Case cases[] = {
        {"Three.wav", SoundFiles::Wav(3, 8000, 10), "has other than 1 or 2 channels"},
        {"Fast.wav", SoundFiles::Wav(1, 192001, 10), "has a sample rate outside 1 to 192000"},
        {"Flac.flac", std::string("fLaC\0\0\0\x22", 8) + std::string(34, '\0'), "is not a WAV or AIFF file"},
        {"Text.wav", "RIFF and some text that is no sound", "is not a WAV or AIFF file"},
        // The decoder's own words for a header it cannot read.
        {"Broken.wav", SoundFiles::Wav(1, 8000, 10).substr(0, 24), ""},
    };
    for (const Case& c : cases) {
        WriteSound(c.file, c.bytes);
    }
    LoadModules();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        const String name = String::Copy(c.file);
        EXPECT_EQ(system->GetBuffer(name), nullptr);
        const std::vector<std::string> lines = log.Errors();
        // This has to be an ASSERT, since the checks below index the first line.
        ASSERT_EQ(lines.size(), 1u);
        const std::string start = "**ERR** OpenAL::LoadBuffer " + folder + "app/native/Resources/Sounds/" + c.file + ": ";
        EXPECT_EQ(lines[0].substr(0, start.size()), start);
        EXPECT_GT(lines[0].size(), start.size());
        // An empty reason skips the exact comparison; the size check above still demands that some
        // text follows the path.
        if (*c.reason) {
            EXPECT_EQ(lines[0].substr(start.size()), c.reason);
        }
    }
    EXPECT_EQ(system->BufferCount(), 0);
}

TEST_F(AudioTest, AFileOfTooManySamplesIsRefused) {
    // 8-bit mono, one sample past the limit: the samples are the file's
    // zeros, written sparse.
    const int frames = SoundFile::kMaxSamples + 1;
    // The negative count asks for the header without its samples. At 8 bits mono a frame is one
    // byte, so growing the file by the frame count below supplies exactly 33554433 samples.
    std::string header = SoundFiles::Wav(1, 8000, -frames, 8);
    WriteSound("Long.wav", header);
    std::filesystem::resize_file(folder + "app/native/Resources/Sounds/Long.wav", header.size() + frames);
    LoadModules();
    LogCapture log;
    EXPECT_EQ(system->GetBuffer(String::Wrap("Long")), nullptr);
    EXPECT_EQ(log.Count("Long.wav: has more than 33554432 samples"), 1);
}

// A control character in the part left after the folder is enough for a refusal, which gives null
// and one logged error.
TEST_F(AudioTest, UnsafeNamesAreRefusedBeforeAnyLookUp) {
    LoadModules();
    LogCapture log;
    // The folder is dropped for the key; what is left must still be a name.
    EXPECT_EQ(system->GetBuffer(String::Wrap("Sounds/Be\x01ep")), nullptr);
    EXPECT_EQ(log.Count("OpenAL::LoadBuffer: Refusing resource name"), 1);
}

// WAV stores its samples little-endian and AIFF big-endian, yet both must decode to the same
// values. The rate of 192000 is the highest one accepted.
TEST(SoundFiles, WavAndAiffDecodeToTheirSamples) {
    struct Case {
        const char* name;
        std::string bytes;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {"mono wav", SoundFiles::Wav(1, 8000, 50), 1, 8000},
        {"stereo wav", SoundFiles::Wav(2, 44100, 50), 2, 44100},
        {"mono aiff", SoundFiles::Aiff(1, 11025, 50), 1, 11025},
        {"stereo aiff", SoundFiles::Aiff(2, 192000, 50), 2, 192000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedSound sound;
        String error;
        ASSERT_TRUE(SoundFile::Decode(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                      static_cast<int32_t>(c.bytes.size()), sound, error));
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.sampleRate, c.rate);
        // The count covers all channels together, so 50 stereo frames give 100 samples. They are
        // interleaved: frame 3, channel 1 of a stereo sound is at index 3 * 2 + 1 = 7.
        ASSERT_EQ(sound.samples.Count(), 50 * c.channels);
        for (int f = 0; f < 50; ++f) {
            for (int ch = 0; ch < c.channels; ++ch) {
                ASSERT_EQ(sound.samples[f * c.channels + ch], SoundFiles::Sample(f, ch)) << f << " " << ch;
            }
        }
    }
}

TEST(SoundFiles, AShortFilePlaysWhatItHolds) {
    // The header claims 100 frames; 40 follow.
    std::string bytes = SoundFiles::Wav(1, 8000, 100);
    // At two bytes a frame, cutting 120 bytes removes 60 of the 100 frames. A sample chunk that
    // claims more than the file holds is thus cut short, not refused as other overlong chunks are
    // in the next test.
    bytes.resize(bytes.size() - 120);
    DecodedSound sound;
    String error;
    ASSERT_TRUE(SoundFile::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                                  sound, error));
    EXPECT_EQ(sound.samples.Count(), 40);
}

TEST(SoundFiles, ChunksMustBeNamedInTextAndLieWithinTheFile) {
    // Each damaged file once sent the decoder round a loop it never left.
    const std::string wav = SoundFiles::Wav(1, 8000, 10);
    const std::string fmtEnd = wav.substr(0, 36);  // "RIFF", size, "WAVE", the 16-byte "fmt " chunk
    const std::string samples = wav.substr(36);
    // The list's size of 12 covers "INFO", "INAM" and a zero size, four bytes each; with its own
    // 8-byte header that makes 20.
    const std::string info = std::string("LIST\x0c\0\0\0INFOINAM\0\0\0\0", 20);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // Each case puts its extra chunk between the format and the samples, except the last, which
    // has no samples. In "INFOVU\xff\xff" the last four bytes are read as a size of over four
    // thousand million. The list of size 9 has 5 bytes after "INFO", too few for a chunk header,
    // and still has its name checked; its 18th byte pads the odd size to an even one.
    const Case cases[] = {
        {"a list of text names", fmtEnd + info + samples, nullptr},
        {"a chunk longer than the file", fmtEnd + std::string("INFOVU\xff\xff", 8) + samples,
         "has a chunk longer than the file"},
        {"a chunk named in bytes", fmtEnd + std::string("\xf8\xff\xff\xff\0\0\0\0", 8) + samples,
         "has a chunk whose name is not text"},
        {"a list holding a chunk named in bytes",
         fmtEnd + std::string("LIST\x0c\0\0\0INFO\xf8\xff\xff\xff\0\0\0\0", 20) + samples,
         "has a chunk whose name is not text"},
        {"a list ending in a few bytes named in bytes",
         fmtEnd + std::string("LIST\x09\0\0\0INFO\xf7\xff\xff\xff\0\0", 18) + samples,
         "has a chunk whose name is not text"},
        {"a list longer than its file", fmtEnd + std::string("LIST\xff\0\0\0INFO", 12),
         "has a chunk longer than the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedSound sound;
        String error;
        const bool decoded = SoundFile::Decode(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                               static_cast<int32_t>(c.bytes.size()), sound, error);
        // A null reason marks the file that must decode. Its 10 samples show that the list was
        // stepped over and the sample chunk behind it found.
        if (!c.reason) {
            ASSERT_TRUE(decoded);
            EXPECT_EQ(sound.samples.Count(), 10);
        } else {
            EXPECT_FALSE(decoded);
            EXPECT_TRUE(error.EqualsText(c.reason));
        }
    }
}
