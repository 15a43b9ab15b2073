/*
 * Gives audio tests a device, a counting sound system and helpers that read OpenAL state. SetUp
 * opens the device before it makes the system, and TearDown lets them go in the opposite order,
 * then puts the random seed back. ExpectedDraw repeats a random draw on a seed of the caller's.
 */
#include "AudioTesting.h"

#include <AL/al.h>

#include "object/Class.h"

void AudioTest::SetUp() {
    ModuleTree::SetUp();
    savedSeed = RandomSeed;
    device = std::make_unique<SoundTestDevice>();
    ASSERT_TRUE(device->IsOpen());
    system = std::make_unique<CountingOpenAL>();
}

void AudioTest::TearDown() {
    system.reset();
    device.reset();
    RandomSeed = savedSeed;
    ModuleTree::TearDown();
}

void AudioTest::WriteSound(const std::string& fileName, const std::string& bytes) {
    Write("app/native/Resources/Sounds/" + fileName, bytes);
}

Ref<OpenALSound> AudioTest::MakeSound(const char* className, const char* resource, bool multiPlay) {
    Object* made = Class::CreateByName(String::Wrap(className));
    Ref<OpenALSound> sound = dynamic_cast<OpenALSound*>(made);
    // An object of another class goes into a Ref that ends with this block, and the caller gets an
    // empty one.
    if (!sound) {
        Ref<Object> dropped = made;
        return sound;
    }
    sound->Setup(nullptr);
    sound->flags = multiPlay ? Sound::kMultiPlay : 0;
    sound->SetResource(String::Copy(resource));
    return sound;
}

Vector SourceVector(uint32_t source, int param) {
    // A failed query leaves the -1s, which a test can tell from a real zero vector.
    ALfloat v[3] = {-1.0f, -1.0f, -1.0f};
    alGetSourcefv(source, param, v);
    return {v[0], v[1], v[2]};
}

int SourceState(uint32_t source) {
    return SourceInteger(source, AL_SOURCE_STATE);
}

bool IsPlayingState(uint32_t source) {
    return SourceState(source) == AL_PLAYING;
}

bool IsBufferName(uint32_t buffer) {
    return alIsBuffer(buffer) == AL_TRUE;
}

float ExpectedDraw(uint32_t& seed, float min, float max) {
    // Equal bounds leave the seed as it was. Otherwise seed 0 becomes 300017, and a range of 0 to
    // 1 gives 300017 / 2^31, about 0.00014.
    if (min == max) {
        return min;
    }
    seed = seed * 13u + 300017u;
    return min + (max - min) * (static_cast<float>(seed & 0x7fffffffu) * (1.0f / 2147483648.0f));
}
