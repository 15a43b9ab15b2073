#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/ByteBuffer.h"
#include "core/Ref.h"
#include "particles/Particle.h"
#include "scene/Node.h"

class Emitter;

// The node that owns all particles of one type as packed records in one
// buffer, record i at byte i x the type's record size. Once per game-time
// tick in which it is drawn it runs its type's operators (and its own) over
// the records, then its copies of the type's shapes draw them. An empty
// system with nothing inside that could refill it leaves its parent.
//
// Scene walks hand it to Visitor::VisitParticleSystem and go no further.
class ParticleSystem : public Node {
public:
    // Flags bits: the records are stored with the system; the system stays
    // in the scene when empty (presets set it; no property does).
    static constexpr uint32_t kPersistent = 1u << 19;
    static constexpr uint32_t kKeepWhenEmpty = 1u << 20;

    ParticleSystem();
    // The same type; no records, no shape copies, no emitters.
    ParticleSystem(const ParticleSystem& other);
    // The emitters still feeding it forget it.
    ~ParticleSystem() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // "Particle" binds the type (an object that is not a Particle binds
    // none); the rest goes to the node.
    void SetProperty(const Property& handle, const void* value) override;
    // Writes the properties, then the live records of the persistent
    // channels as a "Particles" group.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    // A "Particles" group appends its records; the rest goes to the node.
    void Read(const String& name, ObjectStream* stream) override;
    // The operator pass (once per game-time tick), the removal when empty,
    // then the shape copies.
    void Draw(Renderer& renderer, const Matrix& world) override;
    // The shape copies only, with the caller's transform (and shader).
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    // Logs that no volume is computed; the radius is infinite.
    void ComputeVolume() override;
    void Accept(Visitor& visitor) override;
    // A Curve or a Locator seeds records at its points (and is not kept).
    bool AddComponent(Component* component, bool put) override;

    // The channels stored with the system: the type's when persistent.
    virtual uint32_t PersistentChannels() const;

    // Appends n uninitialised records and returns the first; earlier
    // addresses are invalid after the call. Null (nothing appended) when the
    // records would not fit in a buffer.
    uint8_t* Allocate(int32_t n);
    // Removes record i in constant time: the last record takes its place.
    void Kill(int32_t i);
    // Drops every record and lets the buffer go.
    void KillAll();
    // Binds the type and makes the system's own copies of its shapes.
    void SetParticle(Particle* particle);
    // The system of an equivalent type found below the node (the last one
    // visited wins), else a new one put under the node at the world origin.
    static ParticleSystem* FindOrCreate(Particle* particle, Node* node);
    // The bytes a buffer is grown to: the need, or half as much again as the
    // bytes in use when that is more.
    static int32_t GrownBytes(int32_t used, int32_t need);

    Particle* Type() const { return type.Get(); }
    int32_t Count() const { return count; }
    uint8_t* Records() { return buffer ? buffer->Data() : nullptr; }
    const uint8_t* Records() const { return buffer ? buffer->Data() : nullptr; }
    // The address of record i's channel at the offset.
    float* At(int32_t i, int32_t offset) {
        return reinterpret_cast<float*>(Records() + static_cast<intptr_t>(i) * type->Size() + offset);
    }
    int32_t Capacity() const { return buffer ? buffer->Capacity() : 0; }
    const Array<Ref<Object>>& ShapeCopies() const { return shapeCopies; }
    int32_t EmitterCount() const { return emitters.Count(); }
    // Emitters list themselves when they first emit into the system and
    // take themselves off when they leave.
    void AddEmitter(Emitter* emitter) { emitters.Append(emitter); }
    void RemoveEmitter(Emitter* emitter);
    // Records made under another layout are never read: when the type's
    // record size is no longer the one the records were made with, they are
    // dropped.
    void CheckLayout();

private:
    // Each operator of the type (last to first), then the system's own
    // (first to last), over all records.
    void RunOperators();
    // The stored group's reader.
    void ReadRecords(ObjectStream& stream);
    void WriteRecords(ObjectStream& stream);

    Ref<Particle> type;
    int32_t count = 0;
    // The record size the live records were made with.
    int32_t madeSize = 0;
    Ref<ByteBuffer> buffer;
    Array<Ref<Object>> shapeCopies;
    // Not counted: each emitter takes itself off when it goes.
    Array<Emitter*> emitters;
};
