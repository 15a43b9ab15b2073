// Synthesises the game's sound effects from recipes of oscillators, seeded
// noise, envelopes and filters, and writes each as a 16-bit mono WAV file at
// 22,050 frames a second.
//
//     soundsynth <sounds folder>
//
// writes <sounds folder>/<name>.wav for every sound the game's bank loads.
// The same bytes come out every time: the noise is the tool's own seeded
// generator and nothing depends on the time or the machine's state.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
// Every sound peaks at -1.5 dBFS, a little under the -1 dBFS ceiling so that
// rounding to 16 bits never crosses it.
const double kPeak = std::pow(10.0, -1.5 / 20.0);
// Fades at both ends (unless the sound loops), so that nothing clicks.
constexpr double kRamp = 0.005;

using Samples = std::vector<double>;

int Frames(double seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

// A small xorshift generator: the same seed gives the same noise on every
// machine, which the standard library's engines do not promise for their
// distributions.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
    // A value in [-1, 1).
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state_;
};

enum class Wave { Sine, Triangle, Square, Saw };

double Shape(Wave wave, double phase) {
    const double p = phase - std::floor(phase);
    switch (wave) {
        case Wave::Sine:
            return std::sin(2.0 * kPi * p);
        case Wave::Triangle:
            return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
        case Wave::Square:
            return p < 0.5 ? 1.0 : -1.0;
        case Wave::Saw:
            return 2.0 * p - 1.0;
    }
    return 0.0;
}

// Adds an oscillator to out from start (seconds) for length seconds whose
// frequency glides exponentially from one value to another, shaped by an
// attack and an exponential decay (the time to fall to 1/e).
struct Tone {
    Wave wave = Wave::Sine;
    double start = 0.0;
    double length = 0.1;
    double from = 440.0;
    double to = 440.0;
    double gain = 1.0;
    double attack = 0.005;
    double decay = 1.0;
    double vibratoRate = 0.0;
    double vibratoDepth = 0.0;
};

void AddTone(Samples& out, const Tone& tone) {
    const int first = Frames(tone.start);
    const int count = Frames(tone.length);
    double phase = 0.0;
    for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double along = static_cast<double>(i) / count;
        double frequency = tone.from * std::pow(tone.to / tone.from, along);
        if (tone.vibratoDepth > 0.0) {
            frequency *= 1.0 + tone.vibratoDepth * std::sin(2.0 * kPi * tone.vibratoRate * t);
        }
        const double attack = tone.attack > 0.0 && t < tone.attack ? t / tone.attack : 1.0;
        const double envelope = attack * std::exp(-t / tone.decay);
        out[first + i] += tone.gain * envelope * Shape(tone.wave, phase);
        phase += frequency / kRate;
    }
}

// Adds noise through a one-pole low-pass whose cutoff glides from one
// frequency to another, with an attack and an exponential decay.
struct Hiss {
    uint32_t seed = 1;
    double start = 0.0;
    double length = 0.1;
    double cutoffFrom = 4000.0;
    double cutoffTo = 4000.0;
    double gain = 1.0;
    double attack = 0.002;
    double decay = 1.0;
    // Above 0, a one-pole high-pass at this frequency follows the low-pass,
    // which together make a band.
    double highPass = 0.0;
};

double PoleFor(double cutoff) {
    return 1.0 - std::exp(-2.0 * kPi * cutoff / kRate);
}

void AddHiss(Samples& out, const Hiss& hiss) {
    Noise noise(hiss.seed);
    const int first = Frames(hiss.start);
    const int count = Frames(hiss.length);
    double low = 0.0;
    double lowForHigh = 0.0;
    const double highPole = hiss.highPass > 0.0 ? PoleFor(hiss.highPass) : 0.0;
    for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double along = static_cast<double>(i) / count;
        const double cutoff = hiss.cutoffFrom * std::pow(hiss.cutoffTo / hiss.cutoffFrom, along);
        low += PoleFor(cutoff) * (noise.Next() - low);
        double value = low;
        if (hiss.highPass > 0.0) {
            lowForHigh += highPole * (value - lowForHigh);
            value -= lowForHigh;
        }
        const double attack = hiss.attack > 0.0 && t < hiss.attack ? t / hiss.attack : 1.0;
        out[first + i] += hiss.gain * attack * std::exp(-t / hiss.decay) * value;
    }
}

// Scales the sound to the common peak and, unless it loops, fades both ends.
void Finish(Samples& samples, bool loops) {
    if (!loops) {
        const int ramp = Frames(kRamp);
        const int size = static_cast<int>(samples.size());
        for (int i = 0; i < ramp && i < size; ++i) {
            const double gain = static_cast<double>(i) / ramp;
            samples[i] *= gain;
            samples[size - 1 - i] *= gain;
        }
    }
    double peak = 0.0;
    for (const double s : samples) {
        peak = std::fmax(peak, std::fabs(s));
    }
    if (peak > 0.0) {
        for (double& s : samples) {
            s *= kPeak / peak;
        }
    }
}

// Note frequencies of the equal-tempered scale, A4 = 440 Hz.
double Note(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

Samples MenuOpen() {
    Samples s(Frames(0.28), 0.0);
    AddTone(s, {Wave::Sine, 0.0, 0.28, Note(3), Note(3), 0.6, 0.004, 0.08});
    AddTone(s, {Wave::Sine, 0.07, 0.21, Note(10), Note(10), 0.6, 0.004, 0.07});
    AddTone(s, {Wave::Triangle, 0.07, 0.21, Note(22), Note(22), 0.15, 0.004, 0.05});
    return s;
}

Samples Tap() {
    Samples s(Frames(0.07), 0.0);
    AddTone(s, {Wave::Sine, 0.0, 0.07, 1500.0, 1100.0, 0.8, 0.001, 0.015});
    AddHiss(s, {11, 0.0, 0.02, 6000.0, 3000.0, 0.4, 0.0005, 0.005});
    return s;
}

Samples Splat() {
    Samples s(Frames(0.4), 0.0);
    AddHiss(s, {23, 0.0, 0.4, 3500.0, 300.0, 1.0, 0.002, 0.09});
    AddTone(s, {Wave::Sine, 0.0, 0.2, 180.0, 70.0, 0.5, 0.002, 0.05});
    return s;
}

Samples Doof() {
    Samples s(Frames(0.32), 0.0);
    AddTone(s, {Wave::Sine, 0.0, 0.32, 120.0, 48.0, 1.0, 0.003, 0.09});
    AddHiss(s, {37, 0.0, 0.08, 900.0, 200.0, 0.5, 0.001, 0.02});
    return s;
}

Samples Impact() {
    Samples s(Frames(0.22), 0.0);
    AddTone(s, {Wave::Sine, 0.0, 0.22, 260.0, 150.0, 0.8, 0.001, 0.05});
    AddTone(s, {Wave::Sine, 0.0, 0.12, 730.0, 610.0, 0.3, 0.001, 0.025});
    AddHiss(s, {41, 0.0, 0.05, 5000.0, 1500.0, 0.5, 0.0005, 0.01});
    return s;
}

Samples Starburst() {
    Samples s(Frames(0.7), 0.0);
    Noise onsets(53);
    for (int i = 0; i < 14; ++i) {
        const double start = 0.04 * i + 0.01 * (onsets.Next() + 1.0);
        const double frequency = 1800.0 + 900.0 * (onsets.Next() + 1.0);
        AddTone(s, {Wave::Sine, start, 0.7 - start, frequency, frequency * 1.02, 0.35, 0.002, 0.06});
    }
    AddTone(s, {Wave::Triangle, 0.0, 0.4, Note(15), Note(27), 0.4, 0.005, 0.12});
    return s;
}

// A rising arpeggio of a chord (semitones from A4), each note ringing on.
Samples Arpeggio(const std::vector<int>& notes, double step, double length, Wave wave) {
    Samples s(Frames(length), 0.0);
    for (size_t i = 0; i < notes.size(); ++i) {
        const double start = step * static_cast<double>(i);
        const double frequency = Note(notes[i]);
        AddTone(s, {wave, start, length - start, frequency, frequency, 0.5, 0.006, 0.25, 5.5, 0.004});
        AddTone(s, {Wave::Sine, start, length - start, frequency * 2.0, frequency * 2.0, 0.15, 0.006, 0.12});
    }
    return s;
}

Samples Celebrate1() {
    return Arpeggio({3, 7, 10, 15}, 0.09, 0.9, Wave::Triangle);
}

Samples Celebrate2() {
    return Arpeggio({5, 8, 12, 17, 20}, 0.08, 1.0, Wave::Triangle);
}

Samples Celebrate3() {
    return Arpeggio({-2, 2, 5, 10, 14, 17}, 0.07, 1.1, Wave::Sine);
}

Samples Launch() {
    Samples s(Frames(0.55), 0.0);
    AddHiss(s, {67, 0.0, 0.55, 500.0, 5000.0, 1.0, 0.04, 0.2, 300.0});
    AddTone(s, {Wave::Sine, 0.0, 0.3, 200.0, 700.0, 0.4, 0.01, 0.1});
    return s;
}

Samples Stretch() {
    Samples s(Frames(0.6), 0.0);
    AddTone(s, {Wave::Saw, 0.0, 0.6, 170.0, 210.0, 0.5, 0.03, 2.0, 9.0, 0.03});
    AddTone(s, {Wave::Sine, 0.0, 0.6, 340.0, 420.0, 0.4, 0.03, 2.0, 9.0, 0.03});
    AddHiss(s, {71, 0.0, 0.6, 1200.0, 1200.0, 0.15, 0.03, 2.0, 400.0});
    return s;
}

Samples Reload() {
    Samples s(Frames(0.36), 0.0);
    AddHiss(s, {79, 0.0, 0.04, 7000.0, 3000.0, 0.8, 0.0005, 0.008, 800.0});
    AddTone(s, {Wave::Sine, 0.0, 0.1, 1850.0, 1800.0, 0.3, 0.0005, 0.02});
    AddHiss(s, {83, 0.18, 0.06, 5000.0, 2000.0, 1.0, 0.0005, 0.012, 500.0});
    AddTone(s, {Wave::Sine, 0.18, 0.18, 1250.0, 1200.0, 0.35, 0.0005, 0.03});
    AddTone(s, {Wave::Sine, 0.18, 0.18, 2900.0, 2850.0, 0.15, 0.0005, 0.02});
    return s;
}

Samples Pop() {
    Samples s(Frames(0.12), 0.0);
    AddTone(s, {Wave::Sine, 0.0, 0.12, 950.0, 280.0, 1.0, 0.001, 0.03});
    AddHiss(s, {89, 0.0, 0.015, 8000.0, 8000.0, 0.3, 0.0005, 0.004});
    return s;
}

Samples Bubble() {
    Samples s(Frames(0.2), 0.0);
    AddTone(s, {Wave::Sine, 0.0, 0.2, 320.0, 1300.0, 1.0, 0.004, 0.06});
    return s;
}

Samples CannonLoad() {
    Samples s(Frames(0.5), 0.0);
    AddTone(s, {Wave::Sine, 0.0, 0.25, 95.0, 60.0, 0.9, 0.002, 0.08});
    AddHiss(s, {97, 0.0, 0.06, 2500.0, 800.0, 0.6, 0.001, 0.015});
    for (int i = 0; i < 4; ++i) {
        const double start = 0.2 + 0.06 * i;
        AddHiss(s, {101u + static_cast<uint32_t>(i), start, 0.05, 4000.0, 2000.0, 0.35, 0.0005, 0.01, 600.0});
        AddTone(s, {Wave::Sine, start, 0.08, 780.0 - 40.0 * i, 760.0 - 40.0 * i, 0.2, 0.0005, 0.02});
    }
    return s;
}

// The rolling loop: every component completes a whole number of cycles in
// the sound's length, so that its last sample runs into its first.
Samples Spin() {
    const int count = Frames(1.0);
    Samples s(static_cast<size_t>(count), 0.0);
    const double seconds = static_cast<double>(count) / kRate;
    struct Partial {
        int cycles;
        double gain;
    };
    const Partial partials[] = {{70, 0.6}, {140, 0.3}, {211, 0.2}, {283, 0.12}, {419, 0.06}};
    // A rumble: noise smoothed round the loop (the filter runs twice so that
    // its state at the start is the state at the end).
    Noise noise(107);
    Samples rumble(static_cast<size_t>(count));
    for (double& r : rumble) {
        r = noise.Next();
    }
    double low = 0.0;
    const double pole = PoleFor(250.0);
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            low += pole * (rumble[i] - low);
            if (pass == 1) {
                s[i] += 0.5 * low;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate / seconds;
        const double wobble = 0.75 + 0.25 * std::sin(2.0 * kPi * 6.0 * t);
        for (const Partial& p : partials) {
            s[i] += wobble * p.gain * std::sin(2.0 * kPi * p.cycles * t);
        }
    }
    return s;
}

struct Recipe {
    const char* name;
    Samples (*make)();
    bool loops;
};

bool Write(const std::string& path, const Samples& samples) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return false;
    }
    std::vector<short> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        pcm[i] = static_cast<short>(std::lround(samples[i] * 32767.0));
    }
    const sf_count_t written = sf_write_short(file, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    return sf_close(file) == 0 && written == static_cast<sf_count_t>(pcm.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundsynth <sounds folder>\n");
        return 2;
    }
    const Recipe recipes[] = {
        {"MenuOpen", MenuOpen, false},     {"Tap", Tap, false},
        {"Splat", Splat, false},           {"Doof", Doof, false},
        {"Impact", Impact, false},         {"Starburst", Starburst, false},
        {"Celebrate1", Celebrate1, false}, {"Celebrate2", Celebrate2, false},
        {"Celebrate3", Celebrate3, false}, {"Launch", Launch, false},
        {"Stretch", Stretch, false},       {"Reload", Reload, false},
        {"Pop", Pop, false},               {"Bubble", Bubble, false},
        {"CannonLoad", CannonLoad, false}, {"Spin", Spin, true},
    };
    for (const Recipe& recipe : recipes) {
        Samples samples = recipe.make();
        Finish(samples, recipe.loops);
        const std::string path = std::string(argv[1]) + "/" + recipe.name + ".wav";
        if (!Write(path, samples)) {
            std::fprintf(stderr, "soundsynth: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
