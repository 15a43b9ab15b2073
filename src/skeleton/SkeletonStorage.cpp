// A skeleton's stored form and its copies: the bones are written and read
// by the skeleton itself, and copied with every link rebuilt in the copy.
#include <new>

#include "core/Console.h"
#include "object/ObjectStream.h"
#include "skeleton/Skeleton.h"

namespace {

// Stored bone elements beyond the announced count are passed over with this
// line, as are elements that are no bones.
void LogSkipped(const String& name) {
    Log() << "**ERR** " << "Skipping unexpected element in Skeleton::Bones structure: " << name << EndLine;
}

}  // namespace

void Skeleton::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    // The bones are stored ahead of the node's own properties.
    if (stream && stream->IsWriting() && !bones.IsEmpty()) {
        WriteBones(stream, prototype);
    }
    Node::Serialise(stream, prototype, description);
}

// Stores the bones in one of two forms. Against a prototype with the same number of bones, those
// that have components are written one by one, as "Bones[3]", each compared with the bone of the
// same index. Otherwise the whole tree is written.
void Skeleton::WriteBones(ObjectStream* stream, Object* prototype) {
    Skeleton* original = ObjectCast<Skeleton>(prototype);
    if (original && original->BoneCount() == bones.Count()) {
        for (int32_t i = 0; i < bones.Count(); ++i) {
            if (bones[i].HasComponents()) {
                const String name = String::Wrap("Bones[") + String::FromDecimal(i) + "]";
                stream->WriteObjectProperty(name, &bones[i], PropertyFlag::kReadInto | PropertyFlag::kOwnsObjects,
                                            original->GetBone(i));
            }
        }
        return;
    }
    // The count covers all bones though only roots are written at this level; ReadBones needs the
    // full number to size its array before children turn up inside their parents.
    ObjectStream::GroupState group(*stream, String::Wrap("Bones"), bones.Count());
    for (Bone* root = FirstRoot(); root; root = root->nextSibling) {
        stream->WriteObject(root);
    }
    stream->EndGroup(group);
}

void Skeleton::Read(const String& name, ObjectStream* stream) {
    if (name.EqualsTextNoCase("Bones")) {
        ReadBones(stream);
        return;
    }
    Node::Read(name, stream);
}

void Skeleton::ReadBones(ObjectStream* stream) {
    int32_t count = 0;
    if (!stream->TakeListCount(count, kMaxBones, "Skeleton::Read Bones")) {
        return;
    }
    SetBoneCount(count);
    // If the array could not be brought to the announced size, the whole element is skipped and no
    // bone is read.
    if (bones.Count() != count) {
        stream->SkipElement();
        return;
    }
    stream->EnterElement();
    // Shared by reference through the recursion, so bones take their indices depth first: root A
    // with children B and C, then root D, become 0, 1, 2 and 3.
    int32_t counter = 0;
    for (String element = stream->NextElement(); !element.IsEmpty(); element = stream->NextElement()) {
        if (element.EqualsTextNoCase("Bone") && counter < bones.Count()) {
            Bone* bone = &bones[counter++];
            // A root's sibling link is made by the roots read after it.
            bone->nextSibling = nullptr;
            ReadBone(this, bone, stream, counter);
        } else {
            LogSkipped(element);
            stream->SkipElement();
        }
    }
    stream->LeaveElement();
    // Done once the links are complete. A child has a higher index than its parent, so going
    // backwards announces the deepest bones first.
    for (int32_t i = bones.Count() - 1; i >= 0; --i) {
        if (Node* above = bones[i].GetParent()) {
            above->ComponentChanged(&bones[i], ChangeReason::kAdded);
        }
    }
}

void Skeleton::ReadBone(Skeleton* skeleton, Bone* bone, ObjectStream* stream, int32_t& counter) {
    stream->BindObject(bone, true);
    // Points at the place the next child goes: first the bone's firstChild, then the nextSibling
    // of the last child. For children B and C that sets firstChild to B, B's sibling to C, and C's
    // to null at the end.
    Bone** link = &bone->firstChild;
    for (String element = stream->NextElement(); !element.IsEmpty(); element = stream->NextElement()) {
        if (!element.EqualsTextNoCase("Bone")) {
            bone->Read(element, stream);
            continue;
        }
        // Once the array is used up, a further child is skipped together with everything inside
        // it.
        if (counter >= skeleton->BoneCount()) {
            LogSkipped(element);
            stream->SkipElement();
            continue;
        }
        Bone* child = skeleton->GetBone(counter++);
        *link = child;
        // Cleared first, so that ParentChanged takes the child from no parent to this bone.
        child->parent = nullptr;
        link = &child->nextSibling;
        child->ParentChanged(child, bone, nullptr, ParentMode::kKeepLocal, nullptr);
        ReadBone(skeleton, child, stream, counter);
    }
    *link = nullptr;
    stream->LeaveElement();
    // Children were linked by their parent's loop; only roots go on to join the root chain.
    if (bone->GetParent() != skeleton) {
        return;
    }
    Bone* last = skeleton->FirstRoot();
    // Stopping at the bone itself keeps the first root from being linked to itself. For a second
    // root D the walk ends at A, whose sibling then becomes D.
    while (last != bone && last->nextSibling) {
        last = last->nextSibling;
    }
    if (last != bone) {
        last->nextSibling = bone;
    }
}

Object* Skeleton::Copy(CopyMap& map, int32_t copyFlags, Object* copy) {
    Skeleton* target = copy ? static_cast<Skeleton*>(copy) : static_cast<Skeleton*>(CreateCopy(this));
    // Without bones, or when copying onto itself, there is nothing to rebuild; going on would
    // empty the very array being read.
    if (bones.IsEmpty() || target == this) {
        return Node::Copy(map, copyFlags, target);
    }
    const int32_t n = bones.Count();
    target->SetBoneCount(0);
    target->bones.Reserve(n * static_cast<int32_t>(sizeof(Bone)));
    // If no storage could be had, the copy goes ahead without bones.
    if (!target->bones.GetBuffer()) {
        return Node::Copy(map, copyFlags, target);
    }
    Bone* const first = bones.Data();
    Bone* const made = target->bones.Data();
    for (int32_t j = 0; j < n; ++j) {
        // Reserved storage holds no objects yet, so each bone is constructed in place. The length,
        // in bytes, is set only afterwards.
        new (&made[j]) Bone(bones[j]);
    }
    target->bones.GetBuffer()->SetLength(n * static_cast<int32_t>(sizeof(Bone)));
    // The same index in the copy, for a pointer to a source bone.
    auto counterpart = [&](const Bone* source) -> Bone* {
        // The distance from the first source bone is the index, which holds only for pointers into
        // this skeleton's own array.
        return source ? made + (source - first) : nullptr;
    };
    Node* top = target->owner ? target->owner : target;
    // The map and links are finished for all bones before any Copy below runs, so a bone can refer
    // to one of a higher index.
    for (int32_t j = 0; j < n; ++j) {
        Bone& bone = made[j];
        const Bone& source = bones[j];
        bone.AddRef();
        map.Add(const_cast<Bone*>(&source), &bone);
        bone.skeleton = target;
        bone.owner = top;
        if (source.GetParent() == this) {
            bone.parent = target;
        } else if (const Bone* above = ObjectCast<Bone>(static_cast<const Object*>(source.GetParent()))) {
            // A parent bone from another skeleton has no counterpart here, so the link is dropped.
            bone.parent = above->skeleton == this ? counterpart(above) : nullptr;
        } else {
            bone.parent = nullptr;
        }
        bone.firstChild = counterpart(source.firstChild);
        bone.nextSibling = counterpart(source.nextSibling);
    }
    Node::Copy(map, copyFlags, target);
    // The values are set again after Node::Copy has run on the target, so each bone's own Copy
    // starts from the source's pose and flags.
    for (int32_t j = 0; j < n; ++j) {
        Bone& bone = made[j];
        bone.flags = bones[j].flags;
        bone.position = bones[j].position;
        bone.rotation = bones[j].rotation;
        bone.local = bones[j].local;
        bones[j].Copy(map, copyFlags, &bone);
    }
    return target;
}
