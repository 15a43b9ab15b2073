/*
 * Plays sounds through OpenAL sources that share one cached buffer per sound file. Play finds or
 * creates a source, PrepareVoice gives it gain, pitch and looping, and then it is started. The
 * pause, resume, stop and query calls turn their voice argument into a run of sources with
 * SourcesOf and act on that run. The 3d variant overrides only source creation, voice preparation
 * and the position and velocity setters, so the voice handling is common to both.
 */
#include "audio/OpenALSound.h"

#include <AL/al.h>

#include "audio/OpenAL.h"
#include "core/Random.h"
#include "object/ClassOrder.h"

namespace {

// A value of the range: its minimum when both ends are equal (no number is
// drawn then), otherwise a draw of the engine's generator.
float Draw(const Vector2& range) {
    if (range.y == range.x) {
        return range.x;
    }
    // A range of 0.5 to 1.0 and a draw of 0.4 give 0.5 + 0.5 * 0.4 = 0.7.
    return range.x + (range.y - range.x) * RandomReal();
}

// A failed query reads as neither playing nor paused.
ALint State(uint32_t source) {
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Applies the change to each source of the run in the state, last to first.
void ChangeState(const OpenALSound::SourceRun& run, ALint state, void(AL_APIENTRY* change)(ALuint)) {
    for (int32_t i = run.count - 1; i >= 0; --i) {
        if (run.first[i] && State(run.first[i]) == state) {
            change(run.first[i]);
        }
    }
}

bool AnyInState(const OpenALSound::SourceRun& run, ALint state) {
    for (int32_t i = run.count - 1; i >= 0; --i) {
        if (run.first[i] && State(run.first[i]) == state) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The sources are left out on purpose: both destructors would otherwise delete the same ones.
OpenALSound::OpenALSound(const OpenALSound& other) : Sound3d(other), buffer(other.buffer) {}

OpenALSound::~OpenALSound() {
    // The sources must go before the buffer reference, a member released after this body, because
    // OpenAL refuses to delete a buffer still attached to a source.
    if (source) {
        const ALuint name = source;
        alDeleteSources(1, &name);
    }
    // One call for all would delete none if a voice never got its source.
    for (const uint32_t voice : voices) {
        if (voice) {
            const ALuint name = voice;
            alDeleteSources(1, &name);
        }
    }
}

Class* OpenALSound::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Sound", sizeof(OpenALSound), Sound::StaticClass(), &CreateInstanceOf<OpenALSound>,
                        &CopyInstanceOf<OpenALSound>);
    if (record.BeginRegistration()) {
        record.SetCategory("Audio");
    }
    return &record;
}

void OpenALSound::SetVolume(float min, float max) {
    // Unequal bounds are only stored. They take effect at the next PrepareVoice, which a single
    // source that already exists does not go through again.
    if (source && min == max) {
        alSourcef(source, AL_GAIN, min);
    }
    Sound::SetVolume(min, max);
}

void OpenALSound::SetPitch(float min, float max) {
    if (source && min == max) {
        alSourcef(source, AL_PITCH, min);
    }
    Sound::SetPitch(min, max);
}

bool OpenALSound::CreateSource(uint32_t& made) {
    made = 0;
    if (!buffer || !OpenAL::HasContext()) {
        return false;
    }
    ALuint name = 0;
    alGenSources(1, &name);
    made = name;
    alSourcei(name, AL_BUFFER, static_cast<ALint>(buffer->Buffer()));
    // Relative to the listener, with the position left at its default of zero, the source stays
    // exactly where the listener is.
    alSourcei(name, AL_SOURCE_RELATIVE, AL_TRUE);
    return true;
}

void OpenALSound::PrepareVoice(uint32_t voiceSource) {
    alSourcef(voiceSource, AL_GAIN, Draw(volume));
    alSourcef(voiceSource, AL_PITCH, Draw(pitch));
    if (looping) {
        alSourcei(voiceSource, AL_LOOPING, AL_TRUE);
    }
}

int32_t OpenALSound::Play() {
    if (!IsMultiPlay()) {
        // A failed CreateSource leaves the source at 0, so the next Play tries again, for instance
        // once a buffer has been set.
        if (!source) {
            if (!CreateSource(source)) {
                return 0;
            }
            PrepareVoice(source);
        }
        alSourcePlay(source);
        return 0;
    }
    // Searches down from the highest index past the voices that are playing. With voices 0 and 2
    // playing and 1 stopped it settles on 1; with all three playing it runs out at -1 and a voice
    // with index 3 is appended.
    int32_t voice = voices.Count() - 1;
    while (voice >= 0 && voices[voice] && State(voices[voice]) == AL_PLAYING) {
        --voice;
    }
    if (voice < 0) {
        uint32_t made = 0;
        if (!CreateSource(made)) {
            return 0;
        }
        voice = voices.Append(made);
    }
    PrepareVoice(voices[voice]);
    alSourcePlay(voices[voice]);
    return voice;
}

OpenALSound::SourceRun OpenALSound::SourcesOf(int32_t voice) const {
    if (!IsMultiPlay()) {
        // The run points into this object rather than copying, so it must be used before voices
        // grows. A negative voice stands for all voices, and an index past the end gives an empty
        // run.
        return {&source, source ? 1 : 0};
    }
    if (voice < 0) {
        return {voices.Data(), voices.Count()};
    }
    if (voice < voices.Count()) {
        return {&voices[voice], 1};
    }
    return {nullptr, 0};
}

void OpenALSound::Pause(int32_t voice) {
    ChangeState(SourcesOf(voice), AL_PLAYING, &alSourcePause);
}

void OpenALSound::Resume(int32_t voice) {
    // Limited to paused sources because alSourcePlay would restart one that is playing and start
    // one that was stopped.
    ChangeState(SourcesOf(voice), AL_PAUSED, &alSourcePlay);
}

bool OpenALSound::IsPlaying(int32_t voice) const {
    return AnyInState(SourcesOf(voice), AL_PLAYING);
}

bool OpenALSound::IsPaused(int32_t voice) const {
    return AnyInState(SourcesOf(voice), AL_PAUSED);
}

void OpenALSound::Stop(int32_t voice) {
    const SourceRun run = SourcesOf(voice);
    for (int32_t i = run.count - 1; i >= 0; --i) {
        if (run.first[i]) {
            // No state test is needed here: a paused source is to be stopped as well, and stopping
            // one that never played has no effect.
            alSourceStop(run.first[i]);
        }
    }
}

int32_t OpenALSound::VoiceCount() const {
    return voices.Count();
}

uint32_t OpenALSound::VoiceSource(int32_t voice) const {
    return voice >= 0 && voice < voices.Count() ? voices[voice] : 0;
}

void OpenALSound::SetResource(const String& name) {
    Sound::SetResource(name);
    OpenAL* system = OpenAL::Current();
    buffer = system ? system->GetBuffer(name) : nullptr;
    // Buffer name 0 detaches whatever buffer a source had, so a name without a sound leaves the
    // sources silent.
    const ALint bound = buffer ? static_cast<ALint>(buffer->Buffer()) : 0;
    if (source) {
        alSourcei(source, AL_BUFFER, bound);
    }
    for (int32_t i = voices.Count() - 1; i >= 0; --i) {
        if (voices[i]) {
            alSourcei(voices[i], AL_BUFFER, bound);
        }
    }
}

Class* OpenALSound3d::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Sound3d", sizeof(OpenALSound3d), Sound3d::StaticClass(), &CreateInstanceOf<OpenALSound3d>,
                        &CopyInstanceOf<OpenALSound3d>);
    if (record.BeginRegistration()) {
        record.SetCategory("Audio");
    }
    return &record;
}

void OpenALSound3d::SetPosition(const Vector& value) {
    // Stored first, whatever the sources: PrepareVoice takes the position from here for voices
    // started later.
    Sound3d::SetPosition(value);
    if (uint32_t single = SingleSource()) {
        alSource3f(single, AL_POSITION, value.x, value.y, value.z);
    }
}

void OpenALSound3d::SetVelocity(const Vector& value) {
    Sound3d::SetVelocity(value);
    if (uint32_t single = SingleSource()) {
        alSource3f(single, AL_VELOCITY, value.x, value.y, value.z);
    }
}

bool OpenALSound3d::CreateSource(uint32_t& made) {
    if (!OpenALSound::CreateSource(made)) {
        return false;
    }
    // Undoes the listener-relative setting made by the base, so that positions are taken as world
    // coordinates. The reference distance is the one at which the gain is not attenuated.
    alSourcei(made, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(made, AL_REFERENCE_DISTANCE, 1.0f);
    return true;
}

void OpenALSound3d::PrepareVoice(uint32_t voiceSource) {
    // The other order of draws than a plain sound's: pitch, then gain.
    alSourcef(voiceSource, AL_PITCH, Draw(pitch));
    // Both draws come from the same generator, so swapping these lines would change which number
    // each property gets.
    alSourcef(voiceSource, AL_GAIN, Draw(volume));
    if (looping) {
        alSourcei(voiceSource, AL_LOOPING, AL_TRUE);
    }
    // Set each time a voice is prepared, so a reused voice moves from its old place to where the
    // sound is now.
    alSource3f(voiceSource, AL_POSITION, position.x, position.y, position.z);
    alSource3f(voiceSource, AL_VELOCITY, velocity.x, velocity.y, velocity.z);
}
