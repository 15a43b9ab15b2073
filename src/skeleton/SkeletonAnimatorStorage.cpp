// A skeleton animator's reflected properties and its stored form: each
// animation's own properties followed by its bone curves, every curve target
// written as the text of its bone id.
#include <cstring>

#include "core/ByteBuffer.h"
#include "core/FlagNames.h"
#include "core/FloatBits.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/ObjectStream.h"
#include "scene/BoneNames.h"
#include "skeleton/SkeletonAnimator.h"

namespace {

// Both are null until StaticClass has registered the class; the property methods recognise their
// handles by comparing with them.
PropertyInfo* speedInfo = nullptr;
PropertyInfo* animationsInfo = nullptr;

// The name "Node" is a bone name from the start.
[[maybe_unused]] const int32_t kNodeEntered = SkeletonAnimator::NodeBoneId();

// The base transform counts as the identity within this.
constexpr float kNear = 5e-8f;

bool Near(float a, float b) {
    return a >= b - kNear && a <= b + kNear;
}

// w needs no test: in a unit quaternion with x, y and z near zero it is near 1 or -1, and both
// mean no turn.
bool IsIdentityTransform(const Animation& a) {
    return Near(a.translation.x, 0.0f) && Near(a.translation.y, 0.0f) && Near(a.translation.z, 0.0f) &&
           Near(a.rotation.x, 0.0f) && Near(a.rotation.y, 0.0f) && Near(a.rotation.z, 0.0f) &&
           Near(a.scale.x, 1.0f) && Near(a.scale.y, 1.0f) && Near(a.scale.z, 1.0f);
}

// A count read from a file: only what the pool can hold is reserved, and
// never more than is then read.
int32_t Reservable(int32_t count, int32_t size) {
    // The product is taken in 64 bits because a stored count can overflow 32: 1,000,000,000
    // entries of 8 bytes are 8,000,000,000. A result of 0 drops no data, since the read loops
    // follow the elements and not the count.
    if (count <= 0 || static_cast<int64_t>(count) * size >= ByteBuffer::kPoolLimit) {
        return 0;
    }
    return count;
}

}  // namespace

int32_t SkeletonAnimator::NodeBoneId() {
    return BoneNameId(String::Wrap("Node"));
}

Class* SkeletonAnimator::StaticClass() {
    ClassOrder::Ensure();
    static Class record("SkeletonAnimator", sizeof(SkeletonAnimator), Animator::StaticClass(),
                        &SkeletonAnimator::Create, &SkeletonAnimator::CreateCopy);
    // The properties are made only on registration. Making them again would replace the pointers
    // that handles are compared with.
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        speedInfo = new PropertyInfo("Speed", T::kReal, F::kGetter | F::kSetter, 0, &record);
        animationsInfo =
            new PropertyInfo("Animations", T::kObjectList, F::kGetter | F::kSetter | F::kElementwise | F::kTransient,
                             0, &record, SkeletonAnimation::StaticClass());
    }
    return &record;
}

void SkeletonAnimator::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(speedInfo)) {
        float speed = 0.0f;
        std::memcpy(&speed, value, sizeof(speed));
        // The speed reaches the samplers of the records now playing; with none playing, only the
        // events receive it.
        for (SkeletonPlayRecord* r = records; r; r = r->next) {
            for (int32_t e = 0; e < r->entryCount; ++e) {
                r->Entries()[e].sampler.speed = speed;
            }
        }
        // Events run at the same speed as the keys, or they would drift away from the poses they
        // belong to.
        events.SetSpeed(speed);
        return;
    }
    int32_t index = 0;
    if (handle.ListIndex(animationsInfo, index)) {
        // The animations are read by the animator itself.
        return;
    }
    Animator::SetProperty(handle, value);
}

intptr_t SkeletonAnimator::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(speedInfo)) {
        // SetProperty gives all samplers one speed, so the first entry of the first record stands
        // for the rest. With nothing playing the answer is 0.
        const float speed = records && records->entryCount > 0 ? records->Entries()[0].sampler.speed : 0.0f;
        // The float travels as its bit pattern: 1.0 comes back as 0x3F800000, not as the integer
        // 1.
        return static_cast<intptr_t>(BitsOfReal(speed));
    }
    int32_t index = 0;
    if (!handle.ListIndex(animationsInfo, index)) {
        return Animator::GetProperty(handle, word);
    }
    // A negative index means the list as a whole, answered with its count; other indices give one
    // animation.
    if (index < 0) {
        return animations.Count();
    }
    // Converted to Object first, so the address in the word is that of the Object part the
    // receiver will cast back to.
    return reinterpret_cast<intptr_t>(static_cast<Object*>(GetAnimation(index)));
}

void SkeletonAnimator::Write(const Property& handle, ObjectStream* stream, const Property* prototype) {
    // A playing speed of 1 is left out of the stored form. When nothing plays the base class
    // decides.
    if (handle.Is(speedInfo) && records && records->entryCount > 0 && records->Entries()[0].sampler.speed == 1.0f) {
        return;
    }
    Animator::Write(handle, stream, prototype);
}

void SkeletonAnimator::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    // Animations are written only when there is no prototype; with one, just the base class's part
    // is stored.
    if (stream && stream->IsWriting() && !prototype) {
        WriteAnimations(stream);
    }
    Animator::Serialise(stream, prototype, description);
}

// Three groups nest here: the list, the animation and its curves. They must be ended in reverse
// order. The list and curve groups carry counts, which ReadAnimations takes back with ReadInteger.
void SkeletonAnimator::WriteAnimations(ObjectStream* stream) {
    ObjectStream::GroupState list(*stream, String::Wrap("Animations"), animations.Count());
    for (const Ref<SkeletonAnimation>& animation : animations) {
        ObjectStream::GroupState element(*stream, String::Wrap("SkeletonAnimation"), 0);
        // The animation's own properties go ahead of its curves, because ReadCurve needs the base
        // transform to tell whether a curve moves the node.
        animation->Serialise(stream, nullptr, nullptr);
        ObjectStream::GroupState curves(*stream, String::Wrap("AnimCurves"), animation->CurveCount());
        for (int32_t c = 0; c < animation->CurveCount(); ++c) {
            WriteCurve(*animation->GetBoneCurve(c), stream);
        }
        stream->EndGroup(curves);
        stream->EndGroup(element);
    }
    stream->EndGroup(list);
}

void SkeletonAnimator::WriteCurve(const BoneCurve& curve, ObjectStream* stream) {
    ObjectStream::GroupState element(*stream, String::Wrap("AnimCurve"), 0);
    ObjectStream::GroupState target(*stream, String::Wrap("Target"), 0);
    const int32_t n = curve.targets.Count();
    Array<String> names;
    names.SetCount(n);
    for (int32_t t = 0; t < n; ++t) {
        const int32_t slot = curve.targets[t];
        // A slot means something only within this animator's targetTable, so it is turned into a
        // bone id and then a name. A slot outside the table becomes id -1.
        const int32_t id = slot >= 0 && slot < targetTable.Count() ? targetTable[slot] : -1;
        names[t] = BoneNameText(id);
    }
    stream->WriteStrings(String::Wrap("Targets"), names.Data(), n, static_cast<int32_t>(sizeof(String)));
    // Only the low three bits are stored by name; ReadCurve works out the motion flags again from
    // the targets.
    const uint32_t named = static_cast<uint32_t>(curve.channels) & 0x7u;
    stream->WriteString(String::Wrap("Channels"),
                        MaskToNames(named, NodeAnimation::kChannelNames, NodeAnimation::kChannelCount));
    stream->EndGroup(target);
    // The sampler and keys follow the target group, since the reader must know targets and
    // channels before it can size a key.
    curve.curve.WriteSampler(*stream);
    NodeAnimation::WriteKeyFrames(curve.curve, stream);
    stream->EndGroup(element);
}

void SkeletonAnimator::Read(const String& name, ObjectStream* stream) {
    if (name.EqualsTextNoCase("Animations")) {
        ReadAnimations(stream);
        return;
    }
    Animator::Read(name, stream);
}

// Appends the stored animations to those already in the list. The announced counts only size the
// storage; each loop runs until an element of another name, or none, turns up.
void SkeletonAnimator::ReadAnimations(ObjectStream* stream) {
    const int32_t n = Reservable(stream->ReadInteger(), static_cast<int32_t>(sizeof(Ref<SkeletonAnimation>)));
    MakeOwnList();
    // Capacity and Reserve work in bytes, Count in elements. With 8-byte references, 64 bytes hold
    // 8, so 6 present and 3 announced lead to a reserve of 72 bytes.
    if (animations.Count() + n > animations.Capacity() / static_cast<int32_t>(sizeof(Ref<SkeletonAnimation>))) {
        animations.Reserve((animations.Count() + n) * static_cast<int32_t>(sizeof(Ref<SkeletonAnimation>)));
    }
    stream->EnterElement();
    for (String element = stream->NextElement(); element.EqualsTextNoCase("SkeletonAnimation");
         element = stream->NextElement()) {
        Ref<SkeletonAnimation> animation = new SkeletonAnimation();
        animations.Append(animation);
        stream->EnterElement();
        for (String child = stream->NextElement(); !child.IsEmpty(); child = stream->NextElement()) {
            if (!child.EqualsTextNoCase("AnimCurves")) {
                animation->Read(child, stream);
                continue;
            }
            const int32_t m = Reservable(stream->ReadInteger(), static_cast<int32_t>(sizeof(BoneCurve)));
            animation->OwnCurves().reserve(animation->OwnCurves().size() + static_cast<size_t>(m));
            stream->EnterElement();
            for (String curve = stream->NextElement(); curve.EqualsTextNoCase("AnimCurve");
                 curve = stream->NextElement()) {
                ReadCurve(animation.Get(), stream);
            }
            stream->LeaveElement();
        }
        stream->LeaveElement();
    }
    stream->LeaveElement();
    // The mask itself is unchanged; it is applied again now that the list holds the new
    // animations.
    SetModifiers(modifierMask);
}

void SkeletonAnimator::ReadCurve(SkeletonAnimation* animation, ObjectStream* stream) {
    std::vector<BoneCurve>& curves = animation->OwnCurves();
    curves.emplace_back();
    // The curve is found by index because a reference into the vector would not survive its
    // growth.
    const size_t index = curves.size() - 1;
    stream->EnterElement();
    for (String name = stream->NextElement(); !name.IsEmpty(); name = stream->NextElement()) {
        BoneCurve& curve = curves[index];
        if (name.EqualsTextNoCase("Target")) {
            ReadTargets(curve, stream);
        } else if (name.EqualsTextNoCase("Sampler")) {
            // ValueSize relies on the curve's targets and channels, so the Target element must
            // have been read by now.
            curve.curve.Resize(0, curve.ValueSize());
            curve.curve.ReadSampler(*stream);
        } else if (name.EqualsTextNoCase("KeyFrames")) {
            NodeAnimation::ReadKeyFrames(curve.curve, stream);
        } else {
            stream->SkipElement();
        }
    }
    BoneCurve& curve = curves[index];
    // The motion flags are settled after all elements are in, because reading Channels overwrites
    // the whole channel word.
    if (curve.targets.Count() > 0) {
        const int32_t firstId = targetTable[curve.targets[0]];
        bool moves = false;
        // A first target named "Node" drives the skeleton node itself, which ComputeMotion samples
        // directly.
        if (firstId == NodeBoneId()) {
            curve.channels |= BoneCurve::kNodeMotion;
            // The first curve of an animation with a base transform drives a bone whose travel is
            // passed on to the node; both flags send it through BoneMotion.
            moves = true;
        } else if (curves.size() == 1 && !IsIdentityTransform(*animation)) {
            curve.channels |= BoneCurve::kNodeMotion | BoneCurve::kBoneMotion;
            moves = true;
        }
        if (moves) {
            animation->SetChannels(0, curve.channels, nullptr);
            animation->channels |= 1;
        }
    }
    stream->LeaveElement();
}

void SkeletonAnimator::ReadTargets(BoneCurve& curve, ObjectStream* stream) {
    stream->EnterElement();
    for (String name = stream->NextElement(); !name.IsEmpty(); name = stream->NextElement()) {
        if (name.EqualsTextNoCase("Targets")) {
            Array<String> names;
            stream->ReadStringArray(names);
            Array<int32_t> slots;
            // Lengths are in bytes: with an 8-byte String, 40 bytes are 5 names and need 20 bytes
            // of slots.
            slots.Reserve(names.Length() / static_cast<int32_t>(sizeof(String)) * static_cast<int32_t>(sizeof(int32_t)));
            for (const String& text : names) {
                // Every target is a name: digits read back name a bone too.
                slots.Append(TargetSlot(BoneNameId(text)));
            }
            curve.targets = slots;
        } else if (name.EqualsTextNoCase("Channels")) {
            curve.channels = static_cast<int32_t>(
                NamesToMask(stream->ReadString(), NodeAnimation::kChannelCount, NodeAnimation::kChannelNames));
        } else {
            // Unknown elements are passed over whole, so the next name read is again one at this
            // level.
            stream->SkipElement();
        }
    }
    stream->LeaveElement();
}
