#pragma once

#include <memory>
#include <string>

#include "ModuleTree.h"
#include "SoundDevice.h"
#include "SoundFiles.h"
#include "audio/OpenAL.h"
#include "audio/OpenALSound.h"
#include "core/Random.h"
#include "core/Ref.h"

// An OpenAL sound system for tests: held by the fixture as the platform's
// system holds its device (with a reference of its own never given back),
// counting the loads it is asked for.
class CountingOpenAL : public OpenAL {
public:
    CountingOpenAL() { AddRef(); }
    OpenALBuffer* LoadBuffer(const String& name) override {
        ++loads;
        return OpenAL::LoadBuffer(name);
    }
    int loads = 0;
};

// A module tree whose root module holds sound files, a device and a sound
// system, and the engine's random seed put back afterwards.
class AudioTest : public ModuleTree {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file into the root module's "Sounds" folder; call before
    // LoadModules.
    void WriteSound(const std::string& fileName, const std::string& bytes);
    void LoadModules() { LoadRootAndUser(); }

    // A sound made by class name and set up, with the resource set.
    Ref<OpenALSound> MakeSound(const char* className, const char* resource, bool multiPlay = false);

    std::unique_ptr<SoundTestDevice> device;
    std::unique_ptr<CountingOpenAL> system;
    uint32_t savedSeed = 0;
};

// What OpenAL reports of a source or the listener.
Vector SourceVector(uint32_t source, int param);
int SourceState(uint32_t source);
bool IsPlayingState(uint32_t source);
bool IsBufferName(uint32_t buffer);

// The value a range draws from a copy of the seed, advancing the copy.
float ExpectedDraw(uint32_t& seed, float min, float max);
