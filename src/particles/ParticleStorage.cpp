// The records of a persistent system, stored channel by channel in a
// "Particles" group of the system's element.
#include <cstring>

#include "core/Console.h"
#include "core/FlagNames.h"
#include "object/ObjectStream.h"
#include "particles/ParticleSystem.h"

// When reading, this stops after the node's part: the stored group comes back through Read,
// element by element.
void ParticleSystem::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    Node::Serialise(stream, prototype, description);
    if (!stream || !stream->IsWriting()) {
        return;
    }
    CheckLayout();
    // A buffer without live records still gives a group, with a count of 0 and no channels in it.
    if (!type || !buffer || prototype || !(PersistentChannels() & type->Channels())) {
        return;
    }
    WriteRecords(*stream);
}

namespace {

// Whether any of the k floats at the offset, in any of the n records, is not
// 0 (NaN is not).
bool AnyNonZero(const uint8_t* records, int32_t n, int32_t size, int32_t offset, int32_t k) {
    for (int32_t i = 0; i < n; ++i) {
        const float* values = reinterpret_cast<const float*>(records + static_cast<intptr_t>(i) * size + offset);
        for (int32_t j = 0; j < k; ++j) {
            // -0 equals 0 here, so a channel that holds nothing but zeros of either sign counts as
            // zero.
            if (!(values[j] == 0.0f)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void ParticleSystem::WriteRecords(ObjectStream& stream) {
    const uint32_t channels = type->Channels();
    const uint32_t mask = PersistentChannels() & channels;
    const int32_t size = type->Size();
    // The count goes out with the group itself, and ReadRecords takes it before it enters the
    // group.
    ObjectStream::GroupState group(stream, String::Wrap("Particles"), count);
    // Tries one channel bit at a time, from 1 upwards, and ends past the type's highest bit or
    // past kShape, whichever comes first.
    for (uint32_t c = 1; c <= channels && c <= ParticleChannel::kShape; c <<= 1) {
        if (!(mask & c)) {
            continue;
        }
        const int32_t k = Particle::RecordSize(c) / 4;
        const int32_t offset = type->ChannelOffset(c);
        // A channel of zeros can be left out because ReadRecords clears its new records first.
        if (count > 0 && AnyNonZero(Records(), count, size, offset, k)) {
            stream.WriteReals(ParticleChannel::NameOf(c), At(0, offset), count, size, k);
        }
    }
    stream.EndGroup(group);
}

void ParticleSystem::Read(const String& name, ObjectStream* stream) {
    if (name.EqualsTextNoCase("Particles")) {
        ReadRecords(*stream);
    } else {
        Node::Read(name, stream);
    }
}

void ParticleSystem::ReadRecords(ObjectStream& stream) {
    const int32_t n = stream.ReadInteger();
    CheckLayout();
    if (!type || !type->Has(ParticleChannel::kPosition)) {
        Log() << "**ERR** " << "ParticleSystem::Read \"Particles\" without a type that has \"Position\""
              << EndLine;
        stream.SkipElement();
        return;
    }
    // Taken before Allocate raises count, so the stored records land behind the live ones.
    const int32_t first = count;
    uint8_t* made = n > 0 ? Allocate(n) : nullptr;
    if (!made) {
        stream.SkipElement();
        return;
    }
    const int32_t size = type->Size();
    // Channels the group lacks, and floats beyond those stored for a channel, stay 0.
    std::memset(made, 0, static_cast<size_t>(n) * static_cast<size_t>(size));
    stream.EnterElement();
    for (String element = stream.NextElement(); !element.IsEmpty(); element = stream.NextElement()) {
        const uint32_t c = NamesToMask(element, ParticleChannel::kCount, ParticleChannel::kNames);
        // One channel the type has; anything else has no place in the records.
        if (c == 0 || (c & (c - 1)) != 0 || !type->Has(c)) {
            stream.SkipElement();
            continue;
        }
        const int32_t total = stream.ReadInteger();
        const int32_t floats = Particle::RecordSize(c) / 4;
        // 30 floats for 10 records give 3 each; fewer floats than records give 0, and the channel
        // is skipped.
        int32_t k = total / n;
        // More floats than the channel has would run into the bytes that follow it in the record.
        if (k > floats) {
            k = floats;
        }
        if (k <= 0) {
            stream.SkipElement();
            continue;
        }
        stream.Read(At(first, type->ChannelOffset(c)), n, size, k);
    }
    stream.LeaveElement();
}
