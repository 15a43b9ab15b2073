/*
 * Plays keyed vertex data onto a mesh. Play chooses animations by id, ends the plays they displace
 * and inserts a record with one sampler for each curve that has keys. ModifyMesh moves the
 * samplers on by the time since the last stamp, and WriteVertices blends their two keys into the
 * mesh. Records are inserted in ascending priority, so the higher priority writes last. Ending a
 * play can send a message whose handlers change the records, so loops that end plays find their
 * place again by serial number, not by index.
 */
#include "animation/MeshAnimator.h"

#include <cstring>

#include "core/Console.h"
#include "geometry/Mesh.h"
#include "geometry/VertexFormat.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "scene/Message.h"
#include "scene/StateMessage.h"

namespace {

int32_t Now() {
    return EngineClock()->Time;
}

// One common channel bit is enough for two animations to compete: masks 3 and 6 share bit 2.
bool Shares(const Animation* a, const Animation* b) {
    return (a->channels & b->channels) != 0;
}

float Blend(float from, float to, float t) {
    return t * to + (1.0f - t) * from;
}

// Unsigned integers of one element, blended as floats and truncated.
template <class T>
void BlendInteger(const uint8_t* from, const uint8_t* to, float t, uint8_t* out) {
    T a;
    T b;
    std::memcpy(&a, from, sizeof(T));
    std::memcpy(&b, to, sizeof(T));
    const float v = Blend(static_cast<float>(a), static_cast<float>(b), t);
    // The fraction is cut off, not rounded: halfway between 2 and 5 is 3.5, which is stored as 3.
    const T result = v <= 0.0f ? 0 : static_cast<T>(v);
    std::memcpy(out, &result, sizeof(T));
}

// Whole floats of one or more neighbouring vertex elements, written into
// the mesh's records.
struct FloatRun {
    // Byte offset in a key's vertex record.
    int32_t at;
    // Floats per vertex, summed over the elements merged into the run.
    int32_t floats;
    uint8_t* destination;
    // Bytes from one mesh vertex to the next, which differs from the stride of the key records.
    int32_t stride;
    int32_t meshVertices;
};

// The from and to keys' vertex records, from the run's first float.
struct BlendSource {
    const uint8_t* from;
    const uint8_t* to;
    int32_t vertexStride;
    // Null: key vertex k is mesh vertex k.
    const int32_t* list;
    int32_t vertexCount;
};

// Blends a run of N floats a vertex (N 0: the run's own count), so the
// common widths are unrolled.
template <int32_t N>
void BlendFloats(const BlendSource& source, const FloatRun& run, float t) {
    const float u = 1.0f - t;
    // With N above 0 the count is a compile-time constant, which is what lets the compiler unroll
    // the inner loop.
    const int32_t floats = N > 0 ? N : run.floats;
    for (int32_t k = 0; k < source.vertexCount; ++k) {
        const int32_t vertex = source.list ? source.list[k] : k;
        // Indices past the mesh's vertices are skipped.
        if (vertex < 0 || vertex >= run.meshVertices) {
            continue;
        }
        // Elements lie packed, with no gaps: next to an Index16 a float is
        // only 2-byte aligned, in the keys and in the mesh's records alike,
        // so each one is copied in and out.
        const uint8_t* p = source.from + k * source.vertexStride;
        const uint8_t* q = source.to + k * source.vertexStride;
        // The product is widened first, so a large mesh cannot overflow 32 bits.
        uint8_t* o = run.destination + static_cast<intptr_t>(run.stride) * vertex;
        for (int32_t j = 0; j < floats; ++j) {
            float a;
            float b;
            std::memcpy(&a, p + 4 * j, sizeof(float));
            std::memcpy(&b, q + 4 * j, sizeof(float));
            const float v = t * b + u * a;
            std::memcpy(o + 4 * j, &v, sizeof(float));
        }
    }
}

}  // namespace

void MeshCurveSampler::Start(const MeshAnimationCurve& curve, float speed_, int32_t blend_) {
    // The base sampler only borrows its keys, so the curve's keys, list and format are taken along
    // here. WriteVertices works from these fields and does not go back to the curve.
    heldKeys = curve.keys;
    vertices = curve.vertices;
    format = curve.format;
    vertexCount = curve.UsableVertices();
    ended = false;
    AnimationSampler::Start(curve, speed_, blend_);
}

Class* MeshAnimator::StaticClass() {
    return ClassRecordOf<MeshAnimator>("MeshAnimator", Animator::StaticClass(), &MeshAnimator::Create,
                                       &MeshAnimator::CreateCopy);
}

Object* MeshAnimator::Create() {
    return new MeshAnimator();
}

Object* MeshAnimator::CreateCopy(const Object* source) {
    return new MeshAnimator(*static_cast<const MeshAnimator*>(source));
}

MeshAnimator::MeshAnimator() {
    flags = ComponentFlag::kModifier;
    radius = 0.0f;
    stamp = Now();
}

// The copy starts with the same animation list but without the plays. MakeOwnList separates the
// lists before either one is edited.
MeshAnimator::MeshAnimator(const MeshAnimator& other) : Animator(other), animations(other.animations) {
    stamp = Now();
}

MeshAnimator::~MeshAnimator() {
    // Channels point at streams without counting them, so they go before the records that hold the
    // animations.
    events.Clear();
    records.SetCount(0);
}

void MeshAnimator::MakeOwnList() {
    const ByteBuffer* buffer = animations.GetBuffer();
    if (!buffer || buffer->GetRefCount() == 1) {
        return;
    }
    Array<Ref<MeshAnimation>> own;
    for (const Ref<MeshAnimation>& animation : animations) {
        // The animations are copied too, not just the list, because callers go on to change their
        // fields and curves.
        own.Append(Ref<MeshAnimation>(static_cast<MeshAnimation*>(MeshAnimation::CreateCopy(animation.Get()))));
    }
    // Plays keep the animation they started with: they hold it.
    animations = own;
}

MeshAnimation* MeshAnimator::FindOrAddAnimation(Signal id, int32_t curveCount, int32_t channels, int32_t modifiers,
                                                bool grow) {
    MakeOwnList();
    MeshAnimation* found = nullptr;
    for (int32_t i = animations.Count() - 1; i >= 0 && !found; --i) {
        MeshAnimation* a = animations[i].Get();
        if (a->id == id && a->channels == channels && a->modifiers == modifiers) {
            found = a;
        }
    }
    // Growing adds to what is there: with 2 curves found and a count of 3, the result is 5 curves,
    // whereas without grow it is 3.
    if (found && grow) {
        for (int32_t i = 0; i < curveCount; ++i) {
            found->AddCurve();
        }
        return found;
    }
    if (!found) {
        Ref<MeshAnimation> made = new MeshAnimation();
        animations.Append(made);
        found = made.Get();
    }
    found->id = id;
    found->channels = channels;
    found->modifiers = modifiers;
    // A negative count leaves the curves as they are: this loop is guarded against it and the next
    // one never runs.
    while (found->curves.Count() > curveCount && curveCount >= 0) {
        found->curves.RemoveAt(found->curves.Count() - 1);
    }
    while (found->curves.Count() < curveCount) {
        found->AddCurve();
    }
    // The transform is reset to the identity, also on an animation that was found and not made
    // here.
    found->translation = ZeroVector;
    found->rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    found->scale = {1.0f, 1.0f, 1.0f};
    return found;
}

int32_t MeshAnimator::FindRecord(int32_t serial) const {
    for (int32_t i = 0; i < records.Count(); ++i) {
        if (records[i].serial == serial) {
            return i;
        }
    }
    return -1;
}

bool MeshAnimator::Play(Signal id, float speed, Object* recipient) {
    bool playing = false;
    for (MeshPlayRecord& record : records) {
        // A finished play that still waits for its end message does not count as playing, so the
        // id can be started again.
        if (record.animation->id != id || record.finished != 0) {
            continue;
        }
        playing = true;
        if (!record.samplers.IsEmpty() && record.samplers[0].speed != speed) {
            for (MeshCurveSampler& sampler : record.samplers) {
                sampler.speed = speed;
            }
        }
    }
    // A running play is not restarted and the new recipient is not taken; only the speed changes.
    if (playing) {
        events.SetSpeed(speed);
        return true;
    }
    bool started = false;
    // End messages may change both lists: they are read afresh at each step.
    for (int32_t i = animations.Count() - 1; i >= 0; --i) {
        // A handler may have shortened the list since the last step.
        if (i >= animations.Count()) {
            continue;
        }
        // Held by a counted reference, because a handler run by EndRecord may drop the animation
        // from the list.
        const Ref<MeshAnimation> a = animations[i];
        // Every bit of the animator's mask must be in the animation's modifiers: mask 2 accepts 3
        // and rejects 1.
        if (a->id != id || (modifierMask & ~static_cast<uint32_t>(a->modifiers)) != 0) {
            continue;
        }
        bool outranked = false;
        for (const MeshPlayRecord& record : records) {
            // Only a strictly higher priority blocks the start; a play of equal priority on a
            // shared channel is replaced below.
            if (record.animation->priority > a->priority && Shares(record.animation.Get(), a.Get())) {
                outranked = true;
                break;
            }
        }
        if (outranked) {
            continue;
        }
        for (int32_t r = 0; r < records.Count();) {
            if (Shares(records[r].animation.Get(), a.Get())) {
                // The successor is remembered by serial before EndRecord, whose message may
                // reorder or remove records. If the successor is gone as well, the scan stops.
                const int32_t next = r + 1 < records.Count() ? records[r + 1].serial : -1;
                EndRecord(r);
                r = next < 0 ? records.Count() : FindRecord(next);
                if (r < 0) {
                    r = records.Count();
                }
            } else {
                ++r;
            }
        }
        // Only the first animation started carries the recipient, so one Play call with several
        // matches reports one end.
        StartRecord(a.Get(), speed, started ? nullptr : recipient);
        started = true;
    }
    return started;
}

void MeshAnimator::StartRecord(MeshAnimation* animation, float speed, Object* recipient) {
    if (animation->CurveCount() > 0) {
        int32_t at = 0;
        // Passes all lower priorities, then the equal ones that directly follow with the same
        // channels. With priorities 0 and 2 in the list, a new 1 goes in at index 1.
        while (at < records.Count() && records[at].animation->priority < animation->priority) {
            ++at;
        }
        while (at < records.Count() && records[at].animation->priority == animation->priority &&
               records[at].animation->channels == animation->channels) {
            ++at;
        }
        MeshPlayRecord record;
        record.animation = animation;
        record.recipient = recipient;
        // The serial identifies the record for as long as it lives, while its index shifts with
        // each insertion and removal.
        record.serial = nextSerial++;
        for (const Ref<MeshAnimationCurve>& curve : animation->curves) {
            // A curve without keys has nothing to sample: it gets no sampler.
            if (curve->KeyCount() == 0) {
                continue;
            }
            record.samplers.Append(MeshCurveSampler());
            record.samplers.Last().Start(*curve, speed, animation->blendTime);
        }
        records.Insert(at, record);
    }
    if (animation->Events().HasKeys()) {
        // The blend time becomes the start delay of the events, so they wait while the curves
        // blend in.
        events.AddChannel(&animation->Events(), speed, animation->blendTime);
    }
}

void MeshAnimator::EndRecord(int32_t i) {
    // Both are held here because removing the record drops its own references, and they are still
    // needed afterwards.
    const Ref<MeshAnimation> animation = records[i].animation;
    const Ref<Object> recipient = records[i].recipient;
    if (animation->Events().HasKeys()) {
        events.RemoveChannel(&animation->Events());
    }
    // Removed before the message goes out, so a handler that starts or stops plays no longer finds
    // this one.
    records.RemoveAt(i);
    if (recipient) {
        // The handler may release the last other reference to the animator; this one keeps it
        // alive until Send returns.
        const Ref<MeshAnimator> self(this);
        StateMessage message(kEndedMessage, this, recipient.Get(), animation->id.index, 0);
        message.Send();
    }
}

void MeshAnimator::Stop(Signal id) {
    // The serials are gathered first, as ending one play can change the records while the loop
    // runs. Plays that a handler has already ended are not found again and are skipped.
    Array<int32_t> serials;
    for (const MeshPlayRecord& record : records) {
        if (record.animation->id == id) {
            serials.Append(record.serial);
        }
    }
    for (int32_t serial : serials) {
        const int32_t i = FindRecord(serial);
        if (i >= 0) {
            EndRecord(i);
        }
    }
}

void MeshAnimator::WriteVertices(const MeshCurveSampler& sampler, Mesh* mesh) const {
    const uint8_t* from = sampler.From();
    const uint8_t* to = sampler.To();
    // A blend-in has no start values to blend from: nothing is written.
    if (!from || !to) {
        return;
    }
    const float t = sampler.fraction;
    const int32_t vertexStride = Format::Stride(sampler.format);
    const int32_t* list = sampler.vertices.IsEmpty() ? nullptr : sampler.vertices.Data();
    // Editing an element makes its buffer the mesh's own at the first edit
    // and leaves it in place after: the addresses gathered stay good until
    // the commit.
    FloatRun runs[Format::kElementCount];
    int32_t runCount = 0;
    int32_t offset = 0;
    for (int32_t b = 1; b < Format::kElementCount; ++b) {
        if (!Format::Holds(sampler.format, b)) {
            continue;
        }
        const int32_t size = Format::ElementSize(b);
        const int32_t at = offset;
        // The offset moves on before any of the skips below, so an element that is not written
        // still takes its place in the key record.
        offset += size;
        if (size == 0) {
            continue;
        }
        if (size != 2 && size != 4 && size != 8 && size != 12) {
            Log() << "**ERR** " << "Arbitrary sized MeshAnimation channels not supported" << EndLine;
            continue;
        }
        int32_t stride = 0;
        uint8_t* destination = mesh->EditElement(b, stride);
        if (!destination) {
            continue;
        }
        const int32_t meshVertices = mesh->VertexCount(b);
        // Integer elements are written at once, one vertex at a time; float elements are only
        // gathered here and blended after the loop.
        if (size == 2 || size == 4) {
            for (int32_t k = 0; k < sampler.vertexCount; ++k) {
                const int32_t vertex = list ? list[k] : k;
                // Indices past the mesh's vertices are skipped.
                if (vertex < 0 || vertex >= meshVertices) {
                    continue;
                }
                const uint8_t* a = from + k * vertexStride + at;
                const uint8_t* c = to + k * vertexStride + at;
                uint8_t* out = destination + static_cast<intptr_t>(stride) * vertex;
                if (size == 2) {
                    BlendInteger<uint16_t>(a, c, t, out);
                } else {
                    BlendInteger<uint32_t>(a, c, t, out);
                }
            }
            continue;
        }
        // Float elements next to each other in both the keys and the mesh's
        // records are blended as one run, in one pass over the keys.
        const int32_t floats = size / 4;
        if (runCount > 0) {
            FloatRun& last = runs[runCount - 1];
            // Two 12-byte elements at key offsets 0 and 12 merge when the mesh also has them 12
            // bytes apart: 0 + 3 * 4 equals 12, giving one run of 6 floats. Stride and vertex
            // count must agree too, since a run has only one of each.
            if (last.at + last.floats * 4 == at && last.destination + last.floats * 4 == destination &&
                last.stride == stride && last.meshVertices == meshVertices) {
                last.floats += floats;
                continue;
            }
        }
        runs[runCount++] = {at, floats, destination, stride, meshVertices};
    }
    for (int32_t r = 0; r < runCount; ++r) {
        const FloatRun& run = runs[r];
        const BlendSource source = {from + run.at, to + run.at, vertexStride, list, sampler.vertexCount};
        switch (run.floats) {
            case 3:
                BlendFloats<3>(source, run, t);
                break;
            case 5:
                BlendFloats<5>(source, run, t);
                break;
            case 6:
                BlendFloats<6>(source, run, t);
                break;
            case 8:
                BlendFloats<8>(source, run, t);
                break;
            default:
                // Any other width takes its count from the run at run time.
                BlendFloats<0>(source, run, t);
                break;
        }
    }
    mesh->CommitVertexData(sampler.format, true);
}

bool MeshAnimator::ModifyMesh(Mesh* mesh) {
    const int32_t now = Now();
    if (records.IsEmpty()) {
        // The stamp follows the clock even when nothing plays, so the next play does not begin
        // with the idle time as its first step.
        stamp = now;
        return false;
    }
    // A second call at the same clock time advances nothing, so elapsed time is not counted twice.
    if (now == stamp) {
        return false;
    }
    const int32_t elapsed = now - stamp;
    stamp = now;
    bool advanced = false;
    for (int32_t i = 0; i < records.Count();) {
        const int32_t serial = records[i].serial;
        // A play is ended one pass after its samplers finish, so its final values reach the mesh
        // before the end message is sent.
        if (records[i].finished) {
            const int32_t next = i + 1 < records.Count() ? records[i + 1].serial : -1;
            EndRecord(i);
            i = next < 0 ? records.Count() : FindRecord(next);
            if (i < 0) {
                i = records.Count();
            }
            continue;
        }
        bool playing = false;
        for (int32_t s = records[i].samplers.Count() - 1; s >= 0; --s) {
            MeshCurveSampler& sampler = records[i].samplers[s];
            // An ended sampler keeps its final values.
            if (sampler.ended) {
                continue;
            }
            if (sampler.Advance(elapsed) != 0) {
                playing = true;
            } else {
                // Advance has already settled on the last values, and the write below still puts
                // them into the mesh once.
                sampler.ended = true;
            }
            // Without a mesh the plays still advance and end on time; only the writing is left
            // out.
            if (mesh) {
                WriteVertices(sampler, mesh);
            }
        }
        advanced = true;
        // The record finishes when no sampler is left running, so curves of different lengths each
        // play out. A record without samplers finishes on its first step.
        if (!playing) {
            records[i].finished = 1;
        }
        // The place is looked up again by serial in case the records have moved; if the record is
        // gone, its index now holds the next one.
        const int32_t at = FindRecord(serial);
        i = at < 0 ? i : at + 1;
    }
    // Events run last, outside the loop over the records, so handlers are free to start and stop
    // plays.
    events.Advance(elapsed, nullptr);
    return advanced;
}

bool MeshAnimator::Attach(Compound* owner) {
    Mesh* mesh = ObjectCast<Mesh>(owner);
    // Attaching to anything but a mesh succeeds, but translates no indices and starts nothing.
    if (!mesh) {
        return true;
    }
    for (int32_t a = animations.Count() - 1; a >= 0; --a) {
        MeshAnimation* animation = animations[a].Get();
        for (int32_t c = animation->CurveCount() - 1; c >= 0; --c) {
            MeshAnimationCurve* curve = animation->GetMeshCurve(c);
            if (curve->vertices.IsEmpty()) {
                continue;
            }
            // The mapping is made on a list of the curve's own: a library
            // item's curves are not changed through a copy.
            Array<int32_t> mapped;
            for (int32_t v : curve->vertices) {
                mapped.Append(v);
            }
            Array<int32_t> pairs;
            // Rewrites the listed vertex numbers to match the mesh's present numbering, working on
            // the copy in mapped.
            if (mesh->TranslateReIndexing(curve->format, mapped, pairs) > 0) {
                Log() << "**ERR** "
                      << "TODO - extend MeshAnimator to support copied elements by inserting new data into "
                         "MeshAnimationCurves"
                      << EndLine;
            }
            bool changed = false;
            for (int32_t k = 0; k < mapped.Count() && !changed; ++k) {
                changed = mapped[k] != curve->vertices[k];
            }
            // Copies are made only when an index really moved, so otherwise the curves stay
            // shared.
            if (changed) {
                MakeOwnList();
                // Read again from the list, because MakeOwnList may have replaced the animation
                // with a copy.
                MeshAnimation* own = animations[a].Get();
                Array<Ref<MeshAnimationCurve>> curves;
                for (const Ref<MeshAnimationCurve>& each : own->curves) {
                    curves.Append(Ref<MeshAnimationCurve>(new MeshAnimationCurve(*each)));
                }
                // Copied animations still refer to the same curve objects, so the curves are
                // duplicated before one of them gets the new list.
                own->curves = curves;
                own->curves[c]->vertices = mapped;
                // The remaining curves of this animation must be read from the copy.
                animation = own;
            }
        }
    }
    Play(Signal("Idle"), 1.0f, nullptr);
    return true;
}

int32_t MeshAnimator::Receive(Message* message) {
    if (message->id == MessageIds::kStart) {
        // Time that passed before the start message is left out of the first step.
        stamp = Now();
    }
    return 0;
}
