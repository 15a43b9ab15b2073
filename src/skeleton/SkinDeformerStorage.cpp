// A skin deformer's stored form: its skeleton, its bone list and each
// vertex's bones and weights. Bind-space data is never stored.
#include "core/Console.h"
#include "object/ObjectStream.h"
#include "scene/BoneNames.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkinDeformer.h"

namespace {

// A count read from a file: below 0 reads 0; above the limit is refused.
bool TakeCount(int32_t& count, const char* element) {
    if (count < 0) {
        count = 0;
    }
    if (count > SkinDeformer::kMaxCount) {
        Log() << "**ERR** " << "SkinDeformer::Serialise " << element << " count out of range: " << count << EndLine;
        return false;
    }
    return true;
}

// A group's influence count: true when there are records to read. An empty
// group is a plain integer, which reading the count has passed already; a
// list of a count below 0 or past the limit is passed here. A plain integer
// other than 0 is damage too, refused with the stream already past it.
bool TakeGroupCount(ObjectStream* stream, int32_t& count, const char* element) {
    if (count == 0) {
        return false;
    }
    const bool list = stream->ReadCountOfList();
    if (count > 0 && list) {
        if (TakeCount(count, element)) {
            return true;
        }
    } else {
        Log() << "**ERR** " << "SkinDeformer::Serialise " << element << " count out of range: " << count << EndLine;
    }
    count = 0;
    if (list) {
        stream->SkipElement();
    }
    return false;
}

}  // namespace

void SkinDeformer::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    if (!stream) {
        return;
    }
    if (stream->IsWriting()) {
        if (!prototype) {
            WriteTable(stream);
        }
        Component::Serialise(stream, prototype, description);
        return;
    }
    int32_t total = 0;
    for (String name = stream->NextElement(); !name.IsEmpty(); name = stream->NextElement()) {
        if (name.EqualsTextNoCase("Skeleton")) {
            const Ref<Object> read = stream->ReadObject(Property::Empty());
            // Only a skeleton something else holds is kept: the deformer
            // does not own it.
            Skeleton* found = ObjectCast<Skeleton>(read.Get());
            if (found && found->GetRefCount() > 1) {
                skeleton.Set(found);
            }
        } else if (name.EqualsTextNoCase("Bones")) {
            ReadBones(stream);
        } else if (name.EqualsTextNoCase("TotalInfluences")) {
            total = stream->ReadInteger();
            if (total < 0 || total > kMaxCount) {
                total = 0;
            }
        } else if (name.EqualsTextNoCase("VertexBindings")) {
            ReadVertexBindings(stream, total);
        } else if (name.EqualsTextNoCase("BoneBindings")) {
            ReadBoneBindings(stream, total);
        } else {
            stream->SkipElement();
        }
    }
}

void SkinDeformer::WriteTable(ObjectStream* stream) {
    stream->WriteObjectProperty(String::Wrap("Skeleton"), GetSkeleton(), 0, nullptr);
    const int32_t n = boneReferences.Count();
    Array<String> names;
    names.SetCount(n);
    for (int32_t i = 0; i < n; ++i) {
        names[i] = BoneNameText(boneReferences[i]);
    }
    stream->WriteStrings(String::Wrap("Bones"), names.Data(), n, static_cast<int32_t>(sizeof(String)));
    int32_t groups = 0;
    int32_t records = 0;
    CountTable(groups, records);
    stream->WriteInteger(String::Wrap("TotalInfluences"), records, false);
    ObjectStream::GroupState bindings(*stream, String::Wrap("VertexBindings"), groups);
    for (int32_t k = 0; k < groups; ++k) {
        int32_t count = 0;
        const SkinInfluence* group = Group(k, count);
        if (count == 0) {
            // An empty group still takes its place, so the groups after it
            // keep their vertices.
            stream->WriteInteger(String::Wrap("Vertex"), 0, true);
            continue;
        }
        stream->WriteIntegerPairs(String::Wrap("Vertex"), &group->bone, &group->weight, count, sizeof(SkinInfluence),
                                  sizeof(SkinInfluence));
    }
    stream->EndGroup(bindings);
}

void SkinDeformer::ReadBones(ObjectStream* stream) {
    int32_t count = stream->ReadInteger();
    if (!TakeCount(count, "Bones")) {
        stream->SkipElement();
        return;
    }
    Array<String> names;
    names.SetCount(count);
    stream->Read(names.Data(), count, static_cast<int32_t>(sizeof(String)));
    boneReferences.Resize(count * static_cast<int32_t>(sizeof(int32_t)));
    for (int32_t i = 0; i < count; ++i) {
        boneReferences[i] = BoneNameId(names[i]);
    }
    if (Skeleton* target = GetSkeleton()) {
        Bind(target);
    }
}

void SkinDeformer::ReadVertexBindings(ObjectStream* stream, int32_t total) {
    int32_t groups = stream->ReadInteger();
    if (!TakeCount(groups, "VertexBindings")) {
        stream->SkipElement();
        return;
    }
    ReserveInfluences(InfluenceLayout::kByVertex, groups, total);
    stream->EnterElement();
    for (String name = stream->NextElement(); !name.IsEmpty(); name = stream->NextElement()) {
        int32_t count = stream->ReadInteger();
        if (!TakeGroupCount(stream, count, "Vertex")) {
            AddVertexGroup(0);
            continue;
        }
        SkinInfluence* records = AddVertexGroup(count);
        if (!records) {
            stream->SkipElement();
            continue;
        }
        stream->ReadIntegerPairs(&records->bone, &records->weight, count, sizeof(SkinInfluence),
                                 sizeof(SkinInfluence));
    }
    stream->LeaveElement();
}

void SkinDeformer::ReadBoneBindings(ObjectStream* stream, int32_t total) {
    int32_t bones = stream->ReadInteger();
    if (!TakeCount(bones, "BoneBindings")) {
        stream->SkipElement();
        return;
    }
    ReserveInfluences(InfluenceLayout::kByBone, bones, total);
    stream->EnterElement();
    for (String name = stream->NextElement(); !name.IsEmpty(); name = stream->NextElement()) {
        int32_t count = stream->ReadInteger();
        if (!TakeGroupCount(stream, count, "Bone")) {
            AddBoneGroup(0, 0);
            continue;
        }
        SkinInfluence* records = AddBoneGroup(count, 0);
        if (!records) {
            stream->SkipElement();
            continue;
        }
        stream->ReadIntegerPairs(&records->bone, &records->weight, count, sizeof(SkinInfluence),
                                 sizeof(SkinInfluence));
    }
    stream->LeaveElement();
    ConvertLayout(InfluenceLayout::kByBone);
}
