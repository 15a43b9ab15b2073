/*
 * Connects the engine's sound system to OpenAL and caches decoded sound files as OpenAL buffers. A
 * request is looked up by base name in the cache; on a miss the file is resolved, read, decoded
 * and uploaded, and only a successful result is cached. The current instance is shared through one
 * static reference, which the constructor sets and the destructor clears. Calls into OpenAL depend
 * on a current context, which is checked on the way in.
 */
#include "audio/OpenAL.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/SoundFile.h"
#include "core/Console.h"
#include "core/FileBuffer.h"
#include "object/ClassOrder.h"
#include "persist/ReplacingFile.h"
#include "persist/Resource.h"
#include "persist/ResourceKind.h"

namespace {

const char kLoadBuffer[] = "OpenAL::LoadBuffer ";

// The instance reference exists, null, before the entry point runs.
[[maybe_unused]] const Ref<OpenAL>& initialInstance = OpenAL::Current();

}  // namespace

OpenALBuffer::~OpenALBuffer() {
    // The buffer name belongs to a context, so without a current one there is nothing to delete it
    // from.
    if (buffer && OpenAL::HasContext()) {
        const ALuint name_ = buffer;
        alDeleteBuffers(1, &name_);
    }
}

void OpenALBuffer::SetData(int32_t format, const void* data, int32_t size, int32_t frequency) {
    ALuint made = 0;
    alGenBuffers(1, &made);
    // A new name is generated on each call, so LoadBuffer calls this once, on an object made with
    // buffer 0.
    buffer = made;
    alBufferData(made, format, data, size, frequency);
}

OpenAL::OpenAL() {
    Current().Assign(this);
}

OpenAL::~OpenAL() {
    // The object is going whatever its count says: the reference must not
    // release it again.
    if (Current().Get() == this) {
        Current().Detach();
    }
}

Class* OpenAL::StaticClass() {
    ClassOrder::Ensure();
    // No create or copy function is given, unlike the sound classes, which pass both.
    static Class record("OpenAL", sizeof(OpenAL), SoundSystem::StaticClass(), nullptr, nullptr);
    record.BeginRegistration();
    return &record;
}

Ref<OpenAL>& OpenAL::Current() {
    static Ref<OpenAL> instance;
    return instance;
}

bool OpenAL::HasContext() {
    return alcGetCurrentContext() != nullptr;
}

void OpenAL::SetListener(const Vector& position, const Vector& up, const Vector& facing) {
    listenerPosition = position;
    if (!HasContext()) {
        return;
    }
    alListener3f(AL_POSITION, position.x, position.y, position.z);
    // OpenAL takes the facing ("at") direction first, then up.
    const ALfloat orientation[6] = {facing.x, facing.y, facing.z, up.x, up.y, up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

void OpenAL::SetMasterGain(float gain) {
    if (HasContext()) {
        alListenerf(AL_GAIN, gain);
    }
}

OpenALBuffer* OpenAL::GetBuffer(const String& name) {
    const String key = name.BaseName();
    if (key.IsEmpty()) {
        return nullptr;
    }
    for (int32_t i = buffers.Count() - 1; i >= 0; --i) {
        if (buffers[i]->Name().EqualsNoCase(key)) {
            return buffers[i];
        }
    }
    // Loaded under the base name, not the name asked for, so the buffer's Name() is the key that
    // later lookups compare with.
    OpenALBuffer* loaded = LoadBuffer(key);
    if (loaded) {
        // The cache's reference is what keeps the buffer alive while no sound uses it.
        buffers.Append(loaded);
    }
    return loaded;
}

OpenALBuffer* OpenAL::LoadBuffer(const String& name) {
    if (!HasContext() || !Resource::CheckName(name, "OpenAL::LoadBuffer")) {
        return nullptr;
    }
    Resource record(&ResourceKind::Sounds, Resource::kRead, name);
    record.Resolve();
    if (record.size < 1) {
        return nullptr;
    }
    FileBuffer file;
    if (file.Load(NativePath(record.path).c_str()) < 1) {
        return nullptr;
    }
    DecodedSound sound;
    String error;
    if (!SoundFile::Decode(file.Data(), file.Length(), sound, error)) {
        ReportError(String::Concat(String::ConcatText(String::TextConcat(kLoadBuffer, record.path), ": "), error));
        return nullptr;
    }
    // Errors left by earlier calls would be taken for this load's.
    alGetError();
    OpenALBuffer* made = new OpenALBuffer(name, 0);
    made->SetData(sound.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, sound.samples.Data(),
                  sound.samples.Length(), sound.sampleRate);
    // OpenAL keeps the first error until it is read, so this one check covers both generating the
    // buffer and filling it.
    const ALenum code = alGetError();
    if (code != AL_NO_ERROR) {
        ReportALError(String::TextConcat(kLoadBuffer, record.path), code);
        // Nothing has taken a reference yet, so the object is deleted directly; its destructor
        // also frees the OpenAL buffer if one was generated.
        delete made;
        return nullptr;
    }
    return made;
}

void OpenAL::ReportError(const String& text) {
    Log() << "**ERR** " << text << EndLine;
}

void OpenAL::ReportALError(const String& text, int32_t code) {
    Log() << "**ERR** " << text << ": " << ErrorName(code) << EndLine;
}

String OpenAL::ErrorName(int32_t code) {
    switch (code) {
        case AL_NO_ERROR:
            return String::Wrap("AL_NO_ERROR");
        case AL_INVALID_NAME:
            return String::Wrap("AL_INVALID_NAME");
        case AL_INVALID_ENUM:
            return String::Wrap("AL_INVALID_ENUM");
        case AL_INVALID_VALUE:
            return String::Wrap("AL_INVALID_VALUE");
        case AL_INVALID_OPERATION:
            return String::Wrap("AL_INVALID_OPERATION");
        case AL_OUT_OF_MEMORY:
            return String::Wrap("AL_OUT_OF_MEMORY");
        default:
            return String::FromInteger(code, 10);
    }
}
