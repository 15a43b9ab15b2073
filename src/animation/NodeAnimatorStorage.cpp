// A node animator's reflected properties and its stored form: the
// animations (whole, or only those changed from a library item's) and the
// plays in progress.
#include <cstring>

#include "animation/NodeAnimator.h"
#include "core/ByteBuffer.h"
#include "core/Console.h"
#include "core/FloatBits.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/ObjectStream.h"

namespace {

PropertyInfo* speedInfo = nullptr;
PropertyInfo* animationsInfo = nullptr;

// A file may name elements up to this far past the list's end.
constexpr int32_t kMaxGrowth = 1024;

bool IsRest(Signal id) {
    return id == Signal("Default") || id == Signal("Idle");
}

}  // namespace

Class* NodeAnimator::StaticClass() {
    ClassOrder::Ensure();
    static Class record("NodeAnimator", sizeof(NodeAnimator), Animator::StaticClass(), &NodeAnimator::Create,
                        &NodeAnimator::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        speedInfo = new PropertyInfo("Speed", T::kReal, F::kGetter | F::kSetter, 0, &record);
        animationsInfo = new PropertyInfo("Animations", T::kObjectList,
                                          F::kGetter | F::kSetter | F::kElementwise | F::kTransient | F::kReadInto,
                                          0, &record, NodeAnimation::StaticClass());
    }
    return &record;
}

void NodeAnimator::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(speedInfo)) {
        float speed = 0.0f;
        std::memcpy(&speed, value, sizeof(speed));
        for (PlayRecord& record : records) {
            record.sampler.speed = speed;
        }
        events.SetSpeed(speed);
        return;
    }
    int32_t index = 0;
    if (handle.ListIndex(animationsInfo, index)) {
        // Elements are read in place: the list already holds what is set.
        return;
    }
    Animator::SetProperty(handle, value);
}

intptr_t NodeAnimator::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(speedInfo)) {
        const float speed = !records.IsEmpty() && records[0].finished == 0 ? records[0].sampler.speed : 0.0f;
        return static_cast<intptr_t>(BitsOfReal(speed));
    }
    int32_t index = 0;
    if (!handle.ListIndex(animationsInfo, index)) {
        return Animator::GetProperty(handle, word);
    }
    if (index < 0) {
        return animations.Count();
    }
    if (LoadingDepth > 0) {
        return reinterpret_cast<intptr_t>(static_cast<Object*>(ElementToRead(index)));
    }
    return index < animations.Count() ? reinterpret_cast<intptr_t>(static_cast<Object*>(animations[index].Get()))
                                      : 0;
}

NodeAnimation* NodeAnimator::ElementToRead(int32_t i) {
    const int32_t most = (ByteBuffer::kMaxSize - 1) / static_cast<int32_t>(sizeof(Ref<NodeAnimation>));
    if (i < 0 || i - animations.Count() > kMaxGrowth || i >= most) {
        Log() << "**ERR** " << "NodeAnimator::GetProperty Refusing animation index " << i << EndLine;
        return nullptr;
    }
    MakeOwnList();
    if (i < animations.Count()) {
        // The element is about to be overwritten.
        const Ref<NodeAnimation> held = animations[i];
        Stop(held->id);
        return i < animations.Count() ? animations[i].Get() : nullptr;
    }
    while (animations.Count() <= i) {
        animations.Append(Ref<NodeAnimation>(new NodeAnimation()));
    }
    return animations[i].Get();
}

void NodeAnimator::Write(const Property& handle, ObjectStream* stream, const Property* prototype) {
    if (handle.Is(speedInfo) && !records.IsEmpty() && records[0].finished == 0 &&
        records[0].sampler.speed == 1.0f) {
        return;
    }
    Animator::Write(handle, stream, prototype);
}

void NodeAnimator::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    if (stream && stream->IsWriting()) {
        WriteAnimations(stream, ObjectCast<NodeAnimator>(prototype));
        // A changed copy of a library item is written as members of its
        // place in its holder ("Components[1].Speed"), and a group so named
        // reaches Read under that path, which only properties resolve: it
        // could never be read back. The copy plays "Idle" afresh when it is
        // attached, as the item it came from does. A snapshot writes its
        // animators whole, so the plays it restores are kept.
        if (!prototype || stream->IsSnapshot()) {
            WritePlays(stream);
        }
    }
    Animator::Serialise(stream, prototype, description);
}

void NodeAnimator::WriteAnimations(ObjectStream* stream, NodeAnimator* prototype) {
    // A snapshot restores the live animator in place: its animations are
    // the same objects still, and only the plays in progress change in play.
    // Written, they would be read as a new list and lost, since a snapshot
    // names no class for them.
    if (stream->IsSnapshot()) {
        return;
    }
    if (!prototype) {
        MakeOwnList();
        ObjectStream::GroupState list(*stream, String::Wrap("Animations"), animations.Count());
        for (const Ref<NodeAnimation>& animation : animations) {
            stream->WriteObject(animation.Get());
        }
        stream->EndGroup(list);
        return;
    }
    if (SharesAnimations(*prototype)) {
        return;
    }
    const int32_t n = animations.Count();
    const int32_t theirs = prototype->animations.Count();
    if (n == theirs) {
        bool differs = false;
        for (int32_t i = n - 1; i >= 0 && !differs; --i) {
            differs = animations[i]->Differs(*prototype->animations[i]);
        }
        if (!differs) {
            return;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        NodeAnimation* mine = animations[i].Get();
        NodeAnimation* other = i < theirs ? prototype->animations[i].Get() : nullptr;
        if (other && !mine->Differs(*other)) {
            continue;
        }
        const String name = String::Wrap("Animations[") + String::FromDecimal(i) + "]";
        stream->WriteObjectProperty(name, mine, animationsInfo->flags, other);
    }
}

void NodeAnimator::WritePlays(ObjectStream* stream) {
    if (records.IsEmpty()) {
        return;
    }
    if (records.Count() == 1) {
        const PlayRecord& only = records[0];
        if (IsRest(only.animation->id) && only.sampler.speed == 1.0f && only.sampler.GetTime() == 0) {
            return;
        }
    }
    ObjectStream::GroupState plays(*stream, String::Wrap("Play"), records.Count());
    for (const PlayRecord& record : records) {
        ObjectStream::GroupState entry(*stream, String::Wrap("Animation"), 0);
        stream->WriteString(String::Wrap("Id"), record.animation->id.Name());
        if (record.sampler.speed != 1.0f) {
            stream->WriteReal(String::Wrap("Speed"), record.sampler.speed, true);
        }
        const int32_t time = record.sampler.GetTime();
        if (time != 0) {
            stream->WriteInteger(String::Wrap("Time"), time, true);
        }
        stream->EndGroup(entry);
    }
    stream->EndGroup(plays);
}

void NodeAnimator::Read(const String& name, ObjectStream* stream) {
    if (name.EqualsTextNoCase("Animations")) {
        ReadAnimations(stream);
    } else if (name.EqualsTextNoCase("Play")) {
        ReadPlays(stream);
    } else {
        Animator::Read(name, stream);
    }
}

void NodeAnimator::ReadAnimations(ObjectStream* stream) {
    StopAll();
    animations.Clear();
    // The count only announces what follows: nothing is reserved for it.
    stream->ReadInteger();
    stream->EnterElement();
    for (String element = stream->NextElement(); element.EqualsTextNoCase("NodeAnimation");
         element = stream->NextElement()) {
        Ref<NodeAnimation> animation = new NodeAnimation();
        animations.Append(animation);
        stream->BindObject(animation.Get(), true);
        animation->Serialise(stream, nullptr, nullptr);
        stream->LeaveElement();
    }
    stream->LeaveElement();
    if (node) {
        Play(Signal("Idle"), 1.0f, nullptr);
    }
}

void NodeAnimator::ReadPlays(ObjectStream* stream) {
    StopAll();
    stream->EnterElement();
    for (String element = stream->NextElement(); element.EqualsTextNoCase("Animation");
         element = stream->NextElement()) {
        Signal id;
        float speed = 1.0f;
        int32_t time = 0;
        stream->EnterElement();
        for (String child = stream->NextElement(); !child.IsEmpty(); child = stream->NextElement()) {
            if (child.EqualsTextNoCase("Id")) {
                id = Signal(stream->ReadString());
            } else if (child.EqualsTextNoCase("Speed")) {
                speed = stream->ReadReal();
            } else if (child.EqualsTextNoCase("Time")) {
                time = stream->ReadInteger();
            } else {
                stream->SkipElement();
            }
        }
        stream->LeaveElement();
        const int32_t firstNew = nextSerial;
        Play(id, speed, nullptr);
        // Only a record this entry started is moved to its time.
        if (!records.IsEmpty() && records.Last().serial >= firstNew) {
            records.Last().sampler.SetTime(time, false);
        }
    }
    stream->LeaveElement();
}
