/*
 * Keeps a flat table of float keys and writes values from it into one channel of a range of
 * particle records. Attaching an operator adds its target channel to the particle type;
 * ModifyParticles then works out the float index and the room in the record once, and loops over
 * the records from first up to, but not including, end. The operators differ in how they choose
 * values: the first key as it stands, a draw between two rows, a key or a blend at a random time,
 * or a blend at a time read from the record. Each returns 0 without touching a record when the
 * table is too short for it. Lookups by time need the keys in ascending order.
 */
#include "particles/ParticleDataCurve.h"

#include "core/ByteBuffer.h"
#include "core/Random.h"
#include "object/ClassOrder.h"
#include "object/ObjectStream.h"
#include "object/Property.h"
#include "particles/Particle.h"
#include "particles/ParticleOperators.h"
#include "particles/ParticleSystem.h"

namespace {

// The ends of a key range pulled in by 5e-8, worked in double precision.
float PulledIn(float value, double by) {
    return static_cast<float>(static_cast<double>(value) + by);
}

// An empty span takes no random number, so it does not advance the generator.
float RandomBetween(float t0, float span) {
    return span != 0.0f ? t0 + span * RandomReal() : t0;
}

}  // namespace

ParticleDataCurve::ParticleDataCurve(const ParticleDataCurve& other)
    : Component(other), target(other.target), targetElement(other.targetElement), keyLength(other.keyLength) {
    // A copy gets keys of its own: shared ones would change under it.
    if (!other.data.IsEmpty()) {
        // Resize and Length work in bytes, whereas Count and the index work in floats.
        data.Resize(other.data.Length());
        for (int32_t i = 0; i < other.data.Count(); ++i) {
            data[i] = other.data[i];
        }
    }
}

Class* ParticleDataCurve::StaticClass() {
    ClassOrder::Ensure();
    // With no create or copy function this record only serves as a base; the operators below pass
    // their own.
    static Class record("ParticleDataCurve", sizeof(ParticleDataCurve), Component::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        using C = ParticleDataCurve;
        record.SetCategory("Particles");
        AddParticleChannelValues(new PropertyInfo("Target", T::kEnum, 0, MemberOffset(&C::target), &record));
        new PropertyInfo("TargetElement", T::kInteger, 0, MemberOffset(&C::targetElement), &record);
        // The keys are written as "Keys"; both are still read by name.
        new PropertyInfo("KeyLength", T::kInteger, F::kTransient, MemberOffset(&C::keyLength), &record);
        new PropertyInfo("Data", T::kArray + T::kReal, F::kTransient | F::kResizable, MemberOffset(&C::data),
                         &record);
    }
    return &record;
}

// The channel is taken from the target as it stands now; a target changed after attaching is not
// added to the type by this code.
bool ParticleDataCurve::Attach(Compound* owner) {
    AddChannelsTo(owner, static_cast<uint32_t>(target));
    return true;
}

// The key length counts the time as well, so with a length of 4 this reads three values. The
// length must be set first: with none, the key is dropped.
void ParticleDataCurve::AddKey(float time, const float* values) {
    if (keyLength <= 0) {
        return;
    }
    data.Append(time);
    for (int32_t j = 0; j < keyLength - 1; ++j) {
        data.Append(values[j]);
    }
}

// This form stores no time: the whole key length is read from the values, as the set and randomise
// operators expect.
void ParticleDataCurve::AddKey(const float* values) {
    for (int32_t j = 0; j < keyLength; ++j) {
        data.Append(values[j]);
    }
}

void ParticleDataCurve::SetKeyCount(int32_t count, int32_t length) {
    // The product is taken in 64 bits because 100000 keys of 50000 floats would overflow 32. A
    // refused size leaves both the keys and the key length as they were.
    const int64_t floats = static_cast<int64_t>(count) * length;
    if (count < 0 || length < 0 || floats * 4 >= ByteBuffer::kMaxSize) {
        return;
    }
    const int32_t old = data.Count();
    data.Resize(static_cast<int32_t>(floats) * 4);
    // Only the floats added by the growth are cleared. Those already there keep their flat
    // positions, so a new key length regroups them rather than moving them.
    for (int32_t i = old; i < data.Count(); ++i) {
        data[i] = 0.0f;
    }
    keyLength = length;
}

// The result counts floats from the start of the record, not bytes, and it depends on the channels
// of the type, so it is worked out again on each ModifyParticles call.
int32_t ParticleDataCurve::TargetIndex(const Particle& type) const {
    return ElementIndex(type, static_cast<uint32_t>(target), targetElement);
}

// The room clips the write so that it cannot run on past what the caller allows: four values with
// room for three write the first three, and a room of 0 writes nothing.
void ParticleDataCurve::WriteValues(float* record, int32_t index, int32_t room, const float* values,
                                    int32_t count) {
    const int32_t n = count < room ? count : room;
    for (int32_t j = 0; j < n; ++j) {
        record[index + j] = values[j];
    }
}

// B ends as the last key whose time is strictly below t, or key 0, and A as the one after it; both
// are float offsets, as is last. With a stride of 2 and times 0, 1, 2, a t of 1.5 gives B = 2 and
// A = 4. A t of exactly 1 gives B = 0 and A = 2, which blends fully to the key at 1. The scan
// stops at the first time not below t, hence the need for ascending order.
void ParticleDataCurve::FindKeys(float t, int32_t stride, int32_t last, int32_t& b, int32_t& a) const {
    const float* keys = data.Data();
    b = 0;
    if (last >= stride && keys[stride] < t) {
        b = stride;
        while (b + stride <= last && keys[b + stride] < t) {
            b += stride;
        }
    }
    // Past the last key (a single key, or t at its time) B stands alone.
    a = b + stride <= last ? b + stride : b;
}

void ParticleDataCurve::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    Component::Serialise(stream, prototype, description);
    if (!stream || !stream->IsWriting() || data.IsEmpty() || keyLength <= 0) {
        return;
    }
    // Keys equal to those of the prototype are not written. A shared buffer settles it without a
    // comparison; otherwise the counts must agree before the floats are compared, which also keeps
    // the index within both tables.
    if (const ParticleDataCurve* base = ObjectCast<ParticleDataCurve>(prototype)) {
        bool same = base->data.GetBuffer() == data.GetBuffer() || base->data.Count() == data.Count();
        for (int32_t i = 0; same && base->data.GetBuffer() != data.GetBuffer() && i < data.Count(); ++i) {
            same = base->data[i] == data[i];
        }
        if (same) {
            return;
        }
    }
    // Whole keys only: floats left over after the last full key are not written.
    const int32_t keys = data.Count() / keyLength;
    ObjectStream::GroupState group(*stream, String::Wrap("Keys"), keys);
    for (int32_t i = 0; i < keys; ++i) {
        stream->WriteReals(String::Wrap("Key"), &data[i * keyLength], keyLength, 4, 1);
    }
    stream->EndGroup(group);
}

// Keys come back by element name here, since Serialise does nothing with them unless the stream is
// writing.
void ParticleDataCurve::Read(const String& name, ObjectStream* stream) {
    if (name.EqualsText("Keys")) {
        ReadKeys(*stream);
    } else {
        Component::Read(name, stream);
    }
}

void ParticleDataCurve::ReadKeys(ObjectStream& stream) {
    const int32_t count = stream.ReadInteger();
    stream.EnterElement();
    // The place counts floats and read counts keys. A place of -1 marks a table that was refused,
    // after which the remaining elements are skipped.
    int32_t place = 0;
    int32_t read = 0;
    bool sized = false;
    for (String element = stream.NextElement(); !element.IsEmpty(); element = stream.NextElement()) {
        const int32_t m = stream.ReadInteger();
        // The first key fixes the length for the whole table: a count of 3 and a first key of 4
        // floats make 12. A refused size sets the key length to 0, which makes the operators
        // return 0 instead of using the keys.
        if (!sized) {
            sized = true;
            const int64_t floats = static_cast<int64_t>(count) * m;
            if (count <= 0 || m <= 0 || floats * 4 >= ByteBuffer::kMaxSize) {
                keyLength = 0;
                stream.SkipElement();
                place = -1;
                continue;
            }
            // Emptying the table first makes SetKeyCount clear all of it, so places that no key
            // fills read as 0.
            data.Clear();
            SetKeyCount(count, m);
        }
        // A key that does not fit the table sized at the first one is left
        // out.
        if (place < 0 || m != keyLength || read >= count) {
            // An element that is not read must still be skipped, so that the next one is found
            // where it starts.
            stream.SkipElement();
            continue;
        }
        stream.ReadFiniteReals(&data[place], m, 4, 1, "ParticleDataCurve::Read");
        place += keyLength;
        ++read;
    }
    stream.LeaveElement();
}

// Set data.

Class* ParticleSetData::StaticClass() {
    return ClassRecordOf<ParticleSetData>("ParticleSetData", ParticleDataCurve::StaticClass(),
                                          &CreateInstanceOf<ParticleSetData>, &CopyInstanceOf<ParticleSetData>);
}

// Only the first key is used, from its first float on, since these keys hold no time. Further keys
// in the table are ignored.
int32_t ParticleSetData::ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) {
    const int32_t k = keyLength;
    if (k <= 0 || data.Count() - k < 0) {
        return 0;
    }
    const Particle& type = *system->Type();
    const int32_t index = TargetIndex(type);
    const int32_t room = FloatsInRecord(type, index, k);
    for (int32_t i = first; i < end; ++i) {
        WriteValues(system->At(i, 0), index, room, data.Data(), k);
    }
    return 1;
}

// Randomise.

Class* ParticleRandomise::StaticClass() {
    return ClassRecordOf<ParticleRandomise>("ParticleRandomise", ParticleDataCurve::StaticClass(),
                                            &CreateInstanceOf<ParticleRandomise>,
                                            &CopyInstanceOf<ParticleRandomise>);
}

// The first row of the table holds the lowest values and the second the highest, each k floats
// long. A lowest of 1 and a highest of 3 with a draw of 0.25 give 1.5.
int32_t ParticleRandomise::ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) {
    const int32_t k = keyLength;
    // Both the lowest and the highest values must be there.
    if (k <= 0 || data.Count() < 2 * k) {
        return 0;
    }
    const Particle& type = *system->Type();
    const int32_t index = TargetIndex(type);
    const int32_t room = FloatsInRecord(type, index, k);
    for (int32_t i = first; i < end; ++i) {
        float* record = system->At(i, 0);
        for (int32_t j = 0; j < k; ++j) {
            const float lo = data[j];
            const float hi = data[k + j];
            // The draw comes before the test of the room, so the count of random numbers used
            // depends on the keys alone and not on the channels of the type.
            const float v = hi == lo ? lo : lo + (hi - lo) * RandomReal();
            if (j < room) {
                record[index + j] = v;
            }
        }
    }
    return 1;
}

// Random list.

Class* ParticleRandomList::StaticClass() {
    return ClassRecordOf<ParticleRandomList>("ParticleRandomList", ParticleDataCurve::StaticClass(),
                                             &CreateInstanceOf<ParticleRandomList>,
                                             &CopyInstanceOf<ParticleRandomList>);
}

int32_t ParticleRandomList::ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) {
    const int32_t k = keyLength;
    const int32_t last = data.Count() - k - 1;
    if (k <= 0 || last < 0) {
        return 0;
    }
    const int32_t stride = k + 1;
    const float t0 = PulledIn(data[0], 5e-8);
    const float t1 = PulledIn(data[last], -5e-8);
    const float span = t1 - t0;
    const Particle& type = *system->Type();
    const int32_t index = TargetIndex(type);
    const int32_t room = FloatsInRecord(type, index, k);
    for (int32_t i = first; i < end; ++i) {
        // One time is drawn for each particle, so keys spaced further apart in time are picked
        // more often than crowded ones.
        const float t = RandomBetween(t0, span);
        int32_t b = 0;
        int32_t a = 0;
        FindKeys(t, stride, last, b, a);
        // The nearer key in time wins and a tie goes to the earlier: between times 0 and 1, a t of
        // 0.5 takes B and 0.6 takes A. When both offsets are the same key, either choice gives it.
        const int32_t picked = t - data[b] > (data[a] - data[b]) * 0.5f ? a : b;
        WriteValues(system->At(i, 0), index, room, &data[picked + 1], k);
    }
    return 1;
}

// Random curve.

namespace {

// Writes B + f x (A - B) for the values after the keys' leading reals.
void WriteBetween(float* record, int32_t index, int32_t room, const float* b, const float* a, float f,
                  int32_t values) {
    // The + 1 below steps over the time of each key. With f = 0.25, values 2 and 6 give 3.
    const int32_t n = values < room ? values : room;
    for (int32_t j = 0; j < n; ++j) {
        record[index + j] = b[j + 1] + f * (a[j + 1] - b[j + 1]);
    }
}

// (t - time(B)) / (time(A) - time(B)), 0 for keys of one time.
float Between(float t, float tb, float ta) {
    // Keys of one time, or a single key standing as both, would divide by zero; 0 selects the
    // values of B instead.
    return ta == tb ? 0.0f : (t - tb) / (ta - tb);
}

}  // namespace

Class* ParticleRandomCurve::StaticClass() {
    return ClassRecordOf<ParticleRandomCurve>("ParticleRandomCurve", ParticleDataCurve::StaticClass(),
                                              &CreateInstanceOf<ParticleRandomCurve>,
                                              &CopyInstanceOf<ParticleRandomCurve>);
}

int32_t ParticleRandomCurve::ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) {
    const int32_t k = keyLength;
    const int32_t last = data.Count() - k;
    if (k <= 0 || last < 0) {
        return 0;
    }
    const float t0 = PulledIn(data[0], 5e-8);
    const float t1 = PulledIn(data[last], -5e-8);
    const float span = t1 - t0;
    const Particle& type = *system->Type();
    const int32_t index = TargetIndex(type);
    // One float of each key is its time, so only k - 1 values go into the record.
    const int32_t room = FloatsInRecord(type, index, k - 1);
    for (int32_t i = first; i < end; ++i) {
        const float t = RandomBetween(t0, span);
        int32_t b = 0;
        int32_t a = 0;
        FindKeys(t, k, last, b, a);
        // All values of a particle share the one drawn time, so they stay together on the curve
        // instead of varying separately. A single key is written unchanged, since both offsets are
        // then 0.
        WriteBetween(system->At(i, 0), index, room, &data[b], &data[a], Between(t, data[b], data[a]), k - 1);
    }
    return 1;
}

// Animation.

Class* ParticleAnimation::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ParticleAnimation", sizeof(ParticleAnimation), ParticleDataCurve::StaticClass(),
                        &CreateInstanceOf<ParticleAnimation>, &CopyInstanceOf<ParticleAnimation>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        AddParticleChannelValues(
            new PropertyInfo("Source", T::kEnum, 0, MemberOffset(&ParticleAnimation::source), &record));
        new PropertyInfo("SourceElement", T::kInteger, 0, MemberOffset(&ParticleAnimation::sourceElement), &record);
    }
    return &record;
}

void ParticleAnimation::Setup(Object*) {
    // Unless it is set otherwise, the curve is read at the energy of the particle.
    source = static_cast<int32_t>(ParticleChannel::kEnergy);
}

bool ParticleAnimation::Attach(Compound* owner) {
    // The source is added as well as the target, because ModifyParticles has to read it from the
    // record.
    AddChannelsTo(owner, static_cast<uint32_t>(source | target));
    return true;
}

int32_t ParticleAnimation::ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) {
    const int32_t k = keyLength;
    const int32_t n = data.Count();
    if (k <= 0 || n - k < 0) {
        return 0;
    }
    const int32_t last = n - k;
    // With a single key low is not below high, so one of the two end cases takes every t and no
    // lookup is made.
    const float low = PulledIn(data[0], 5e-8);
    const float high = PulledIn(data[last], -5e-8);
    const Particle& type = *system->Type();
    const int32_t index = TargetIndex(type);
    const int32_t room = FloatsInRecord(type, index, k - 1);
    const int32_t from = ElementIndex(type, static_cast<uint32_t>(source), sourceElement);
    // With no float to read at the source there is no time to look up, so the records stay as they
    // are.
    if (FloatsInRecord(type, from, 1) == 0) {
        return 1;
    }
    const float* keys = data.Data();
    const int32_t size = type.Size();
    // The offset is widened before the multiplication, so a large index times the record size does
    // not overflow 32 bits. The loops then step by the size in bytes, which must be the layout the
    // records were made with.
    uint8_t* records = system->Records() + static_cast<intptr_t>(first) * size;
    const int32_t written = room < k - 1 ? room : k - 1;
    if (last == k && written == 1) {
        // A ramp of one value between two keys, the common shape: its keys
        // are held in registers. Between the pulled-in ends t lies below the
        // second key's time, so the pair is always keys 0 and 1.
        const float tb = keys[0];
        const float vb = keys[1];
        const float ta = keys[k];
        const float va = keys[k + 1];
        for (int32_t i = first; i < end; ++i, records += size) {
            float* record = reinterpret_cast<float*>(records);
            // The source is read before the target is written, so both may be the same float.
            const float t = record[from];
            if (t < low) {
                record[index] = vb;
            } else if (!(t < high)) {
                record[index] = va;
            } else {
                // With keys (0, 1) and (2, 5), a t of 0.5 gives 1 + 0.25 x 4 = 2.
                record[index] = vb + Between(t, tb, ta) * (va - vb);
            }
        }
        return 1;
    }
    for (int32_t i = first; i < end; ++i, records += size) {
        float* record = reinterpret_cast<float*>(records);
        const float t = record[from];
        // Outside the keys the end values hold; the curve is neither extended nor repeated. This
        // must give the same results as the short form above, so change the two together.
        if (t < low) {
            WriteValues(record, index, room, keys + 1, k - 1);
        } else if (!(t < high)) {
            WriteValues(record, index, room, keys + last + 1, k - 1);
        } else {
            int32_t b = 0;
            int32_t a = 0;
            FindKeys(t, k, last, b, a);
            WriteBetween(record, index, room, keys + b, keys + a, Between(t, keys[b], keys[a]), k - 1);
        }
    }
    return 1;
}
