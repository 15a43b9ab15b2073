#pragma once

#include <cstdint>

#include "audio/SoundSystem.h"
#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"

// One sound file loaded into an OpenAL buffer, shared by every sound that
// plays it. The OpenAL buffer goes with the last reference.
class OpenALBuffer : public RefCounter {
public:
    OpenALBuffer(const String& name_, uint32_t buffer_) : name(name_), buffer(buffer_) {}
    OpenALBuffer(const OpenALBuffer&) = delete;
    OpenALBuffer& operator=(const OpenALBuffer&) = delete;
    ~OpenALBuffer() override;

    // Makes an OpenAL buffer holding the samples: format is an OpenAL
    // format code, size the samples' length in bytes.
    void SetData(int32_t format, const void* data, int32_t size, int32_t frequency);

    const String& Name() const { return name; }
    uint32_t Buffer() const { return buffer; }

private:
    // The name it was loaded under: the key of the cache.
    String name;
    // The OpenAL buffer name; 0 for none.
    uint32_t buffer = 0;
};

// The working sound system on OpenAL: places the listener, sets the listener
// gain and keeps one buffer per sound file, loaded the first time a sound
// names it and kept until the system goes.
//
// It opens no device itself: the platform's sound device derives from it and
// makes an OpenAL context current. Without a current context it makes no
// OpenAL call: no buffer is loaded and the listener is only stored.
class OpenAL : public SoundSystem {
public:
    // Becomes the current sound system and the current OpenAL instance; the
    // instance reference lets go of the one it named before.
    OpenAL();
    // Lets go of the cached buffers; stops being the current instance.
    ~OpenAL() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetListener(const Vector& position, const Vector& up, const Vector& facing) override;
    void SetMasterGain(float gain) override;
    // A new buffer (count 0) with the "Sounds" file of the name decoded into
    // it, or null when there is no file (nothing logged) or it cannot be
    // loaded (logged).
    virtual OpenALBuffer* LoadBuffer(const String& name);

    // The shared buffer for a sound's resource name, looked up by the name's
    // base name, ignoring case: loaded on the first request, cached after;
    // a name that gives none is tried again on the next request. Not counted
    // for the caller.
    OpenALBuffer* GetBuffer(const String& name);

    // The current instance (counted), null until the platform's sound device
    // is built.
    static Ref<OpenAL>& Current();
    // True when an OpenAL context is current, so that OpenAL calls act.
    static bool HasContext();

    // Log lines: "**ERR** " and the text; with a code, then ": " and its name.
    static void ReportError(const String& text);
    static void ReportALError(const String& text, int32_t code);
    // "AL_INVALID_OPERATION" and its like; other codes in decimal.
    static String ErrorName(int32_t code);

    int32_t BufferCount() const { return buffers.Count(); }

private:
    Array<Ref<OpenALBuffer>> buffers;
};
