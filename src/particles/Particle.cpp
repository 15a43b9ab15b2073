/*
 * Describes a kind of particle by a set of channel bits and turns that set into the byte layout of
 * its records. The layout rests on one sum, RecordSize: SetChannels stores its result for the full
 * set, and channel offsets come from the same sum over the lower bits. The rest exposes the name,
 * channels and shape list as properties: StaticClass creates the descriptions, and GetProperty and
 * SetProperty compare handles with them before falling back to Compound.
 */
#include "particles/Particle.h"

#include <cstring>

#include "core/FlagNames.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "particles/ParticleShapes.h"

namespace {

// Null until StaticClass registers the class; from then on the property methods recognise their
// handles by these pointers.
PropertyInfo* nameInfo = nullptr;
PropertyInfo* channelsInfo = nullptr;
PropertyInfo* shapeInfo = nullptr;

}  // namespace

// Entry i must name bit i: the Channels property is written and parsed through this table, so
// reordering it would change which bits a stored name sets.
const char* const ParticleChannel::kNames[ParticleChannel::kCount] = {
    "Position", "Orientation", "Velocity", "Spin", "Energy", "Size", "Colour", "Shape"};

String ParticleChannel::NameOf(uint32_t channel) {
    return MaskToNames(channel, kNames, kCount);
}

void AddParticleChannelValues(PropertyInfo* info) {
    info->AddEnumerator("None", 0);
    // The enumerator value is the bit, not the index: Energy, entry 4, gets 16.
    for (int32_t bit = 0; bit < ParticleChannel::kCount; ++bit) {
        info->AddEnumerator(ParticleChannel::kNames[bit], 1 << bit);
    }
}

bool GetShapeListProperty(const Array<Ref<Object>>& list, const PropertyInfo* info, const Property& handle,
                          intptr_t& result) {
    if (handle.Is(info)) {
        result = list.Count();
        return true;
    }
    // An element handle is known by the owner of its description. An index outside the list still
    // counts as handled, with 0 as the result.
    if (handle.info && handle.info->owner && handle.info->owner->SameAs(info) && handle.IsElement()) {
        const int32_t i = handle.ElementIndex();
        result = i >= 0 && i < list.Count() ? reinterpret_cast<intptr_t>(list[i].Get()) : 0;
        return true;
    }
    return false;
}

bool SetShapeListProperty(Array<Ref<Object>>& list, const PropertyInfo* info, const Property& handle,
                          const void* value, const Class* allowed) {
    // Only a count of 0 has an effect; another count is accepted and leaves the list as it is.
    if (handle.Is(info)) {
        int32_t count = 0;
        std::memcpy(&count, value, sizeof(count));
        if (count == 0) {
            list.SetCount(0);
        }
        return true;
    }
    if (!(handle.info && handle.info->owner && handle.info->owner->SameAs(info) && handle.IsElement())) {
        return false;
    }
    Object* given = *static_cast<Object* const*>(value);
    // Held while the list lets go of it, should it already be listed.
    Ref<Object> held(given);
    const int32_t i = handle.ElementIndex();
    // A write is a removal and then an append, so a replaced entry moves to the end: D written to
    // element 0 of A, B, C leaves B, C, D. An index past the end only appends.
    if (i >= 0 && i < list.Count()) {
        list.RemoveAt(i);
    }
    if (given && given->IsA(allowed)) {
        list.Append(held);
    }
    return true;
}

Particle::Particle() = default;

Particle::Particle(const Particle& other)
    : Compound(other), name(other.name), shapes(other.shapes), channels(other.channels),
      recordSize(other.recordSize) {}

Particle::~Particle() = default;

Class* Particle::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Particle", sizeof(Particle), Compound::StaticClass(), &CreateInstanceOf<Particle>,
                        &CopyInstanceOf<Particle>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        const uint32_t accessor = F::kGetter | F::kSetter | F::kElementwise;
        record.SetCategory("Particles");
        nameInfo = new PropertyInfo("Name", T::kString, accessor, 0, &record);
        channelsInfo = new PropertyInfo("Channels", T::kString, accessor, 0, &record);
        shapeInfo = new PropertyInfo("Shape", T::kObjectList, accessor | F::kOwnsObjects, 0, &record,
                                     ParticleShape::StaticClass());
    }
    return &record;
}

int32_t Particle::RecordSize(uint32_t set) {
    int32_t size = 0;
    // The four lowest bits take three floats each. Position, Energy and Colour together give 12 +
    // 4 + 16 = 32 bytes, and the offset of Colour is the sum over the bits below it, 16. A size
    // changed here moves the channels after it.
    for (uint32_t bit = ParticleChannel::kPosition; bit <= ParticleChannel::kSpin; bit <<= 1) {
        if (set & bit) {
            size += 12;
        }
    }
    if (set & ParticleChannel::kEnergy) {
        size += 4;
    }
    if (set & ParticleChannel::kSize) {
        size += 4;
    }
    if (set & ParticleChannel::kColour) {
        size += 16;
    }
    if (set & ParticleChannel::kShape) {
        size += 4;
    }
    return size;
}

// Both fields change together, because the stored size must agree with the set that ChannelOffset
// works from.
void Particle::SetChannels(uint32_t set) {
    channels = set;
    recordSize = RecordSize(set);
}

void Particle::SetName(const String& text) {
    name = text;
}

String Particle::GetName() const {
    return name.IsEmpty() ? GetClass()->name : name;
}

void Particle::AddShape(Object* shape) {
    if (shape && shape->IsA(ParticleShape::StaticClass())) {
        shapes.Append(Ref<Object>(shape));
    }
}

namespace {

// Two lists are one when they share their buffer (two empty lists do), or
// hold the same objects in the same order.
template <class T>
bool SameEntries(const Array<Ref<T>>& a, const Array<Ref<T>>& b) {
    if (a.GetBuffer() == b.GetBuffer()) {
        return true;
    }
    if (a.Count() != b.Count()) {
        return false;
    }
    for (int32_t i = a.Count() - 1; i >= 0; --i) {
        if (a[i].Get() != b[i].Get()) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Two nulls match, one null does not. A copied type shares its shape buffer and so passes the
// shape half at once, but it starts without operators and so differs from a source that has some.
bool Particle::Matches(const Particle* a, const Particle* b) {
    if (a == b) {
        return true;
    }
    if (!a || !b) {
        return false;
    }
    return SameEntries(a->Components(), b->Components()) && SameEntries(a->shapes, b->shapes);
}

// For the two string properties the word must hold the address of a live String on entry: the text
// is assigned into it and the same address is returned. The shape list returns its count or object
// pointer directly and leaves the word alone.
intptr_t Particle::GetProperty(const Property& handle, intptr_t* word) {
    intptr_t result = 0;
    if (GetShapeListProperty(shapes, shapeInfo, handle, result)) {
        return result;
    }
    if (handle.Is(channelsInfo)) {
        *reinterpret_cast<String*>(*word) = MaskToNames(channels, ParticleChannel::kNames, ParticleChannel::kCount);
        return *word;
    }
    if (handle.Is(nameInfo)) {
        *reinterpret_cast<String*>(*word) = GetName();
        return *word;
    }
    return Compound::GetProperty(handle, word);
}

void Particle::SetProperty(const Property& handle, const void* value) {
    // The text replaces the whole set, so channels that it does not name are dropped, including
    // those added by operators.
    if (handle.Is(channelsInfo)) {
        SetChannels(NamesToMask(*static_cast<const String*>(value), ParticleChannel::kCount, ParticleChannel::kNames));
    } else if (handle.Is(nameInfo)) {
        SetName(*static_cast<const String*>(value));
    } else if (!SetShapeListProperty(shapes, shapeInfo, handle, value, ParticleShape::StaticClass())) {
        Compound::SetProperty(handle, value);
    }
}
