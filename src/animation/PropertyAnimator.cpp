/*
 * Plays keyed curves onto the properties of other objects. Play picks an animation by id and
 * starts a sampler for each of its curves that has keys. The Modify hooks all lead to
 * ModifyPolygon, which advances the samplers at most once per clock time and passes them to Apply,
 * where the two keys around each sampler's place are blended and stored through the property
 * handles. SetKey goes the other way and reads a property's present value into a key, in the byte
 * form that Apply blends.
 */
#include "animation/PropertyAnimator.h"

#include <cstring>

#include "core/Console.h"
#include "core/Quaternion.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"

namespace {

int32_t Now() {
    return EngineClock()->Time;
}

float Lerp(float from, float to, float t) {
    return from + (to - from) * t;
}

// The values are copied byte by byte because neither keys nor output need be aligned for floats. t
// is not clamped, so a value outside 0 to 1 extrapolates.
void LerpFloats(const uint8_t* from, const uint8_t* to, float t, int32_t n, uint8_t* out) {
    for (int32_t i = 0; i < n; ++i) {
        float a = 0.0f;
        float b = 0.0f;
        std::memcpy(&a, from + 4 * i, 4);
        std::memcpy(&b, to + 4 * i, 4);
        const float v = Lerp(a, b, t);
        std::memcpy(out + 4 * i, &v, 4);
    }
}

// Each byte apart, rounded: 0 and 255 meet at 128.
uint32_t LerpPacked(uint32_t from, uint32_t to, float t) {
    uint32_t packed = 0;
    for (int32_t shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((from >> shift) & 0xFF);
        const float b = static_cast<float>((to >> shift) & 0xFF);
        // The added half makes the later cut to an integer round to nearest: from 10 to 13 at t =
        // 0.5 gives 11.5 + 0.5, so 12.
        const float v = a + (b - a) * t + 0.5f;
        // Not a number reads as 0, as a value below the range does.
        const int32_t byte = !(v > 0.0f) ? 0 : (v >= 255.0f ? 255 : static_cast<int32_t>(v));
        // The byte is already held to 0 to 255, so it cannot spill into its neighbours.
        packed |= static_cast<uint32_t>(byte) << shift;
    }
    return packed;
}

}  // namespace

void PropertyAnimationSampler::Start(const PropertyCurve& curve, float speed_) {
    // The sampler takes the curve's keys and channels along, so Apply needs nothing but the
    // sampler. The last argument of the base Start is the blend time: property plays have no
    // blend-in.
    heldKeys = curve.keys;
    channels = curve.channels;
    channelCount = curve.channels.Count();
    ended = false;
    AnimationSampler::Start(curve, speed_, 0);
}

Class* PropertyAnimator::StaticClass() {
    return ClassRecordOf<PropertyAnimator>("PropertyAnimator", Animator::StaticClass(), &PropertyAnimator::Create,
                                           &PropertyAnimator::CreateCopy);
}

Object* PropertyAnimator::Create() {
    return new PropertyAnimator();
}

// The cast is unchecked: source has to be a PropertyAnimator.
Object* PropertyAnimator::CreateCopy(const Object* source) {
    return new PropertyAnimator(*static_cast<const PropertyAnimator*>(source));
}

PropertyAnimator::PropertyAnimator() {
    flags = ComponentFlag::kModifier;
    radius = 0.0f;
    // Starting at the present time means that nothing advances until the clock has moved on.
    stamp = Now();
}

// Only the Animator part is taken from the other object; its animations and samplers are not
// carried over, so the copy starts without them.
PropertyAnimator::PropertyAnimator(const PropertyAnimator& other) : Animator(other) {
    stamp = Now();
}

PropertyAnimator::~PropertyAnimator() {
    // The samplers go first, as they were started on curves that the animations hold.
    samplers.Clear();
    animations.Clear();
}

PropertyAnimation* PropertyAnimator::FindOrAddAnimation(Signal id) {
    // Searched from the end as in Play, so both settle on the same animation if an id occurs
    // twice.
    for (int32_t i = animations.Count() - 1; i >= 0; --i) {
        if (animations[i]->id == id) {
            return animations[i].Get();
        }
    }
    Ref<PropertyAnimation> animation = new PropertyAnimation(id);
    animations.Append(animation);
    return animation.Get();
}

bool PropertyAnimator::Play(Signal id, float speed, Object*) {
    // Playing the current id again does not restart it: only the speed changes, and each sampler
    // keeps its place.
    if (id == current) {
        for (PropertyAnimationSampler& sampler : samplers) {
            sampler.speed = speed;
        }
        return !samplers.IsEmpty();
    }
    current = id;
    stamp = Now();
    PropertyAnimation* found = nullptr;
    for (int32_t i = animations.Count() - 1; i >= 0 && !found; --i) {
        if (animations[i]->id == id) {
            found = animations[i].Get();
        }
    }
    if (!found) {
        return false;
    }
    // A curve without keys has nothing to sample: it gets no sampler.
    samplers.SetCount(0);
    for (const Ref<PropertyCurve>& curve : found->curves) {
        if (curve->KeyCount() == 0) {
            continue;
        }
        samplers.Append(PropertyAnimationSampler());
        samplers.Last().Start(*curve, speed);
    }
    // Curves without keys count here too, so true does not promise that a sampler is running.
    return found->CurveCount() > 0;
}

bool PropertyAnimator::ModifyPolygon(Polygon*) {
    const int32_t now = Now();
    // Several hooks may call within one clock time; without this test each would advance the
    // samplers again.
    if (now == stamp) {
        return true;
    }
    stamp = now;
    // The step is the clock's own, not now less the old stamp: time that passed without a call is
    // not caught up.
    const int32_t elapsed = EngineClock()->TimeStep;
    for (int32_t i = 0; i < samplers.Count(); ++i) {
        PropertyAnimationSampler& sampler = samplers[i];
        // An ended sampler keeps its final values: it is neither advanced
        // nor written again.
        if (sampler.ended) {
            continue;
        }
        if (sampler.Advance(elapsed) == 0) {
            // Clearing the current id lets the next Play of the same id start afresh instead of
            // only setting the speed. The first sampler to end does this while the others run on.
            // Apply still follows, so the final values are written once.
            sampler.ended = true;
            current = Signal();
        }
        Apply(sampler);
    }
    return true;
}

// The argument is not needed, since the channels name the objects they drive; this hook and those
// below only supply the moment to advance.
bool PropertyAnimator::ModifyNode(Node*) {
    return ModifyPolygon(nullptr);
}

bool PropertyAnimator::ModifyMesh(Mesh*) {
    return ModifyPolygon(nullptr);
}

bool PropertyAnimator::ModifySkeleton(Node*) {
    return ModifyPolygon(nullptr);
}

bool PropertyAnimator::ModifyBody(Physics*) {
    return ModifyPolygon(nullptr);
}

void PropertyAnimator::Apply(const PropertyAnimationSampler& sampler) {
    const uint8_t* from = sampler.From();
    const uint8_t* to = sampler.To();
    if (sampler.channelCount <= 0 || !from || !to) {
        return;
    }
    const float t = sampler.fraction;
    for (int32_t c = 0; c < sampler.channelCount; ++c) {
        const PropertyChannel& channel = sampler.channels[c];
        const int32_t size = channel.ValueSize();
        // A property whose object is gone is skipped.
        const Property handle = channel.Handle();
        if (!handle.IsEmpty()) {
            // Sixteen bytes hold the largest values handled here, a colour or a quaternion of four
            // floats.
            uint8_t value[16];
            bool set = true;
            switch (handle.Type()) {
                case PropertyType::kReal:
                    LerpFloats(from, to, t, 1, value);
                    break;
                case PropertyType::kVector:
                    LerpFloats(from, to, t, 3, value);
                    break;
                case PropertyType::kColour:
                    LerpFloats(from, to, t, 4, value);
                    break;
                case PropertyType::kQuaternion: {
                    Quaternion a;
                    Quaternion b;
                    std::memcpy(&a, from, sizeof(a));
                    std::memcpy(&b, to, sizeof(b));
                    Quaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
                    // Follows the arc between the two rotations; blending the four floats apart
                    // would not keep unit length.
                    a.Slerp(b, t, q);
                    std::memcpy(value, &q, sizeof(q));
                    break;
                }
                case PropertyType::kPackedColour: {
                    uint32_t a = 0;
                    uint32_t b = 0;
                    std::memcpy(&a, from, 4);
                    std::memcpy(&b, to, 4);
                    const uint32_t packed = LerpPacked(a, b, t);
                    std::memcpy(value, &packed, 4);
                    break;
                }
                default:
                    // A type that cannot be blended is not stored, but its bytes are still stepped
                    // over below.
                    set = false;
                    break;
            }
            if (set) {
                handle.Store(value, size);
            }
        }
        // Values lie one after another in channel order, so the step is taken for skipped channels
        // too. After a real and a vector the third channel starts at byte 16; a missed step would
        // shift those that follow.
        from += size;
        to += size;
    }
}

void PropertyAnimator::SetKey(const PropertyCurve&, const PropertyChannel& channel, uint8_t* destination) {
    // A channel whose object is gone keeps what its key held.
    if (channel.IsGone()) {
        return;
    }
    const Property handle = channel.Handle();
    if (!IsAnimatedPropertyType(handle.info)) {
        Log() << "**ERR** " << "PropertyAnimator::SetKey does not implement " << handle.Path() << "'s type"
              << EndLine;
        return;
    }
    const int32_t size = PropertyValueSize(handle.info);
    const int32_t type = handle.Type();
    if (type == PropertyType::kReal || type == PropertyType::kPackedColour) {
        if (handle.HasFlag(PropertyFlag::kGetter)) {
            // These types fit in 32 bits, and their getter returns the bits themselves: a real of
            // 1.0 arrives as 0x3F800000 and is copied, not converted.
            const uint32_t word = static_cast<uint32_t>(handle.GetAccessorValue());
            std::memcpy(destination, &word, 4);
        } else if (const void* address = handle.ValueAddress(true)) {
            std::memcpy(destination, address, 4);
        }
        return;
    }
    if (handle.HasFlag(PropertyFlag::kGetter)) {
        // The accessor fills the buffer the word points to.
        uint8_t value[16] = {};
        // The buffer starts as zeros, which is no rotation; a quaternion starts as the identity,
        // so a getter that writes nothing still leaves a valid turn.
        if (type == PropertyType::kQuaternion) {
            const Quaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
            std::memcpy(value, &identity, sizeof(identity));
        }
        intptr_t word = reinterpret_cast<intptr_t>(value);
        handle.object->GetProperty(handle, &word);
        std::memcpy(destination, value, static_cast<size_t>(size));
    } else if (const void* address = handle.ValueAddress(true)) {
        // With no getter and no address, neither branch runs and the key keeps its old bytes.
        std::memcpy(destination, address, static_cast<size_t>(size));
    }
}
