// The audio classes, in the order they register (see ClassOrder.h): the
// OpenAL sounds come after the abstract ones and take over creation by the
// names "Sound" and "Sound3d".
#include "audio/OpenAL.h"
#include "audio/OpenALSound.h"
#include "audio/Sound.h"
#include "audio/SoundSystem.h"
#include "object/ClassOrder.h"

namespace {

const ClassGetter kClasses[] = {
    &SoundSystem::StaticClass,
    &Sound::StaticClass,
    &Sound3d::StaticClass,
    &OpenAL::StaticClass,
    &OpenALSound::StaticClass,
    &OpenALSound3d::StaticClass,
};

const ClassList kList(ClassGroup::kAudio, kClasses);

}  // namespace
