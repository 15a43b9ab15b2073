#pragma once

#include <cstdint>

#include "audio/Sound.h"
#include "core/Array.h"
#include "core/Ref.h"

class OpenALBuffer;

// A sound that plays through OpenAL, registered as "Sound". Each voice is an
// OpenAL source bound to the sound's shared buffer (from the current OpenAL
// instance). Its sources sit at the listener, so it sounds the same wherever
// the listener is.
//
// Without MultiPlay it has one source, made at the first Play, which draws
// gain and then pitch once; later Plays start that source again. With
// MultiPlay, Play takes the free voice of the highest index (one that is not
// playing: stopped, paused or never started) or adds a voice, and draws a
// fresh gain and pitch for it. Sources are only ever added, and go with the
// sound.
//
// A voice index at or beyond VoiceCount names no voice: the voice operations
// do nothing with it and answer false.
class OpenALSound : public Sound3d {
public:
    // A run of source names.
    struct SourceRun {
        const uint32_t* first;
        int32_t count;
    };

    OpenALSound() = default;
    // Shares the resource and buffer; the copy has no sources of its own.
    OpenALSound(const OpenALSound& other);
    // Deletes its sources, then lets go of the buffer.
    ~OpenALSound() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Equal bounds also set the single source at once.
    void SetVolume(float min, float max) override;
    void SetPitch(float min, float max) override;
    int32_t Play() override;
    void Pause(int32_t voice) override;
    void Resume(int32_t voice) override;
    bool IsPlaying(int32_t voice) const override;
    bool IsPaused(int32_t voice) const override;
    void Stop(int32_t voice) override;
    // 0 without MultiPlay.
    int32_t VoiceCount() const override;
    // Binds the name's buffer (none when it has none) to every source.
    void SetResource(const String& name) override;

    // Makes a source bound to the buffer into source; false (and 0) without
    // a buffer.
    virtual bool CreateSource(uint32_t& source);

    uint32_t SingleSource() const { return source; }
    // The voice's source; 0 for an index that names no voice.
    uint32_t VoiceSource(int32_t voice) const;
    OpenALBuffer* Buffer() const { return buffer; }

protected:
    // Draws and sets what a voice starts with, before it plays.
    virtual void PrepareVoice(uint32_t voiceSource);

private:
    // The sources a voice argument names: the single source (voice ignored),
    // every voice, one voice, or none.
    SourceRun SourcesOf(int32_t voice) const;

    uint32_t source = 0;
    Array<uint32_t> voices;
    Ref<OpenALBuffer> buffer;
};

// A sound at a place in the world, registered as "Sound3d": its sources are
// absolute, at the sound's position and with its velocity, so OpenAL
// attenuates and pans it against the listener. A voice keeps the position
// and velocity it started with; SetPosition and SetVelocity move only the
// single source of a sound without MultiPlay.
class OpenALSound3d : public OpenALSound {
public:
    OpenALSound3d() = default;
    OpenALSound3d(const OpenALSound3d& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetPosition(const Vector& value) override;
    void SetVelocity(const Vector& value) override;
    bool CreateSource(uint32_t& source) override;

protected:
    // Draws pitch before gain, and places the voice.
    void PrepareVoice(uint32_t voiceSource) override;
};
