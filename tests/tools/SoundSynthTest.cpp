/*
 * Runs the sound synthesiser as a separate process and reads its WAV files back with libsndfile.
 * The samples are checked for format, loudness and smooth ends, and two runs are compared byte for
 * byte.
 */
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolRun.h"

namespace {

const char* const kSounds[] = {"MenuOpen",   "Tap",        "Splat",      "Doof",   "Impact",  "Starburst",
                               "Celebrate1", "Celebrate2", "Celebrate3", "Launch", "Stretch", "Reload",
                               "Pop",        "Bubble",     "CannonLoad", "Spin"};

struct Read {
    // Zeroed because libsndfile expects an empty format field when it opens a file for reading.
    SF_INFO info{};
    std::vector<short> samples;
};

bool ReadSound(const std::string& path, Read& out) {
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &out.info);
    if (!file) {
        return false;
    }
    // Samples are counted over all channels, and sf_read_short counts the same way. A file that
    // yields fewer than its header promises is reported as unreadable.
    out.samples.resize(static_cast<size_t>(out.info.frames * out.info.channels));
    const sf_count_t got = sf_read_short(file, out.samples.data(), static_cast<sf_count_t>(out.samples.size()));
    sf_close(file);
    return got == static_cast<sf_count_t>(out.samples.size());
}

std::string Synthesise(const std::string& name) {
    const std::string folder = ToolFolder(name);
    EXPECT_TRUE(RunTool(std::string(TQ_SOUNDSYNTH) + " " + folder));
    return folder;
}

TEST(SoundSynth, WritesEverySoundAsQuietMonoSixteenBitWithoutClicks) {
    const std::string folder = Synthesise("sounds");
    // -1 dBFS of a 16-bit sample's full scale.
    const double ceiling = 32768.0 * std::pow(10.0, -1.0 / 20.0);
    for (const char* name : kSounds) {
        SCOPED_TRACE(name);
        Read sound;
        ASSERT_TRUE(ReadSound(folder + name + ".wav", sound));
        EXPECT_EQ(sound.info.samplerate, 22050);
        EXPECT_EQ(sound.info.channels, 1);
        EXPECT_EQ(sound.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // Also guards the front and back calls further down, which need at least one sample.
        ASSERT_GT(sound.samples.size(), 1000u);
        int peak = 0;
        int largestStep = 0;
        for (size_t i = 0; i < sound.samples.size(); ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(sound.samples[i])));
            if (i > 0) {
                largestStep = std::max(largestStep, std::abs(sound.samples[i] - sound.samples[i - 1]));
            }
        }
        // The ceiling comes to about 29204, so a peak has to lie between about 26284 and that.
        EXPECT_LE(peak, ceiling);
        // Not silent: each is scaled to its peak.
        EXPECT_GT(peak, ceiling * 0.9);
        // This sound is played as a loop, so its last sample meets its first and it need not fade
        // to silence.
        if (std::string(name) == "Spin") {
            // The loop's seam is no larger a step than any inside it.
            EXPECT_LE(std::abs(sound.samples.front() - sound.samples.back()), largestStep);
        } else {
            // Faded in and out: the ends start and stop near silence.
            EXPECT_LT(std::abs(static_cast<int>(sound.samples.front())), 200);
            EXPECT_LT(std::abs(static_cast<int>(sound.samples.back())), 200);
        }
    }
    // Every listed name has been read by now, so an equal count means that the tool wrote nothing
    // else.
    EXPECT_EQ(FilesIn(folder).size(), std::size(kSounds));
}

TEST(SoundSynth, TwoRunsWriteTheSameBytes) {
    ExpectSameFolders(Synthesise("first"), Synthesise("second"));
}

TEST(SoundSynth, RefusesAMissingFolder) {
    EXPECT_FALSE(RunTool(std::string(TQ_SOUNDSYNTH) + " " + ScratchPath("absent/folder")));
    EXPECT_FALSE(RunTool(TQ_SOUNDSYNTH));
}

}  // namespace
