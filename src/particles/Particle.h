#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "scene/Compound.h"

class ParticleShape;

// The eight data channels a particle record may carry: one bit each, packed
// in bit order into the record with no gaps.
namespace ParticleChannel {
constexpr uint32_t kNone = 0;
constexpr uint32_t kPosition = 1;     // three floats
constexpr uint32_t kOrientation = 2;  // three floats, degrees
constexpr uint32_t kVelocity = 4;     // three floats per second
constexpr uint32_t kSpin = 8;         // three floats, degrees per second
constexpr uint32_t kEnergy = 16;      // one float
constexpr uint32_t kSize = 32;        // one float
constexpr uint32_t kColour = 64;      // four floats
constexpr uint32_t kShape = 128;      // one 32-bit integer
constexpr uint32_t kAll = 255;
constexpr int32_t kCount = 8;

// The stored names, bit i named by entry i.
extern const char* const kNames[kCount];
// One channel's name ("Position" ...); empty for no single channel.
String NameOf(uint32_t channel);
}  // namespace ParticleChannel

// Gives a channel-choice enumeration ("None" and the eight channels with
// their bits) to a property description.
void AddParticleChannelValues(PropertyInfo* info);

// A particle type: the channel set that lays out its records, the shapes
// that draw them and, as its components, the operators that change them.
// Particles themselves are not objects but records in a ParticleSystem.
class Particle : public Compound {
public:
    Particle();
    // Shares the name and the shape list (the same buffer); takes the
    // channels, record size, flags and radius; starts without operators.
    Particle(const Particle& other);
    ~Particle() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // Its name, else the class name.
    String GetName() const override;

    virtual void SetName(const String& text);
    // Appends a ParticleShape (or derived); any other object is ignored.
    virtual void AddShape(Object* shape);

    // Bytes of a record carrying the channels (bits past 7 ignored).
    static int32_t RecordSize(uint32_t channels);
    // A channel's byte offset within a record of this type.
    int32_t ChannelOffset(uint32_t channel) const { return RecordSize(channels & (channel - 1)); }
    // Offset of a channel choice: 0 for none or a channel the type lacks.
    int32_t OffsetOrStart(uint32_t channel) const { return (channels & channel) ? ChannelOffset(channel) : 0; }
    bool Has(uint32_t channel) const { return (channels & channel) != 0; }
    // Two types are one when they have the same operator objects and the
    // same shape objects in the same order; names and channels do not count.
    static bool Matches(const Particle* a, const Particle* b);

    uint32_t Channels() const { return channels; }
    int32_t Size() const { return recordSize; }
    // Replaces the channel set; the record size follows.
    void SetChannels(uint32_t set);
    // Adds channels (operators attaching do).
    void AddChannels(uint32_t set) { SetChannels(channels | set); }
    const Array<Ref<Object>>& Shapes() const { return shapes; }

private:
    String name;
    Array<Ref<Object>> shapes;
    uint32_t channels = 0;
    int32_t recordSize = 0;
};

// The shape lists of particle types and particle shapes: element i read
// (null past the end) or written (removes element i when there is one, then
// appends a value that is not null), and the count read (or written as 0 to
// empty the list). True when the handle named the list.
bool GetShapeListProperty(const Array<Ref<Object>>& list, const PropertyInfo* info, const Property& handle,
                          intptr_t& result);
// The test of what may be appended is the caller's.
bool SetShapeListProperty(Array<Ref<Object>>& list, const PropertyInfo* info, const Property& handle,
                          const void* value, const Class* allowed);
