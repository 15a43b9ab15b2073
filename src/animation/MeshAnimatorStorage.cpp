// The stored form of a mesh animator: its animations as an "Animations"
// group, each curve with its target vertices and elements, its timing and
// one "KeyFrame" of reals per key.
#include "animation/MeshAnimator.h"

#include <cstring>

#include "core/Console.h"
#include "geometry/VertexFormat.h"
#include "object/ObjectStream.h"

void MeshAnimator::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    if (stream && stream->IsWriting() && !prototype) {
        WriteAnimations(stream);
    }
    Animator::Serialise(stream, prototype, description);
}

void MeshAnimator::WriteAnimations(ObjectStream* stream) {
    ObjectStream::GroupState list(*stream, String::Wrap("Animations"), animations.Count());
    for (const Ref<MeshAnimation>& animation : animations) {
        ObjectStream::GroupState entry(*stream, MeshAnimation::StaticClass()->name, 0);
        animation->Object::Serialise(stream, nullptr, nullptr);
        ObjectStream::GroupState curves(*stream, String::Wrap("AnimCurves"), animation->CurveCount());
        for (const Ref<MeshAnimationCurve>& curve : animation->curves) {
            ObjectStream::GroupState group(*stream, String::Wrap("AnimCurve"), 0);
            ObjectStream::GroupState target(*stream, String::Wrap("Target"), 0);
            if (!curve->vertices.IsEmpty()) {
                stream->Write(String::Wrap("Vertices"), curve->vertices);
            } else {
                stream->WriteInteger(String::Wrap("NumVertices"), curve->vertexCount, true);
            }
            stream->WriteString(String::Wrap("Channels"), Format::ToNames(curve->format));
            stream->EndGroup(target);
            curve->WriteSampler(*stream);
            const int32_t n = curve->KeyCount();
            // Only the values the keys hold: never past a key's bytes.
            const int32_t reals = curve->ValueBytes() / 4;
            const int32_t wanted = curve->VertexStride() / 4 * curve->vertexCount;
            const int32_t count = wanted < reals ? wanted : reals;
            ObjectStream::GroupState frames(*stream, String::Wrap("KeyFrames"), n);
            // Through an aligned copy: with an Index16 in the vertex records a
            // key need not start on a 4-byte boundary.
            Array<float> frame;
            frame.SetCount(count);
            for (int32_t i = 0; i < n && count > 0; ++i) {
                std::memcpy(frame.Data(), curve->Key(i) + 4, sizeof(float) * static_cast<size_t>(count));
                stream->WriteReals(String::Wrap("KeyFrame"), frame.Data(), count, 4, 1);
            }
            stream->EndGroup(frames);
            stream->EndGroup(group);
        }
        stream->EndGroup(curves);
        stream->EndGroup(entry);
    }
    stream->EndGroup(list);
}

void MeshAnimator::Read(const String& name, ObjectStream* stream) {
    if (name.EqualsTextNoCase("Animations")) {
        ReadAnimations(stream);
    } else {
        Animator::Read(name, stream);
    }
}

void MeshAnimator::ReadAnimations(ObjectStream* stream) {
    MakeOwnList();
    // The count only announces what follows: nothing is reserved for it.
    stream->ReadInteger();
    stream->EnterElement();
    for (String element = stream->NextElement(); element.EqualsTextNoCase("MeshAnimation");
         element = stream->NextElement()) {
        Ref<MeshAnimation> animation = new MeshAnimation();
        animations.Append(animation);
        stream->EnterElement();
        for (String child = stream->NextElement(); !child.IsEmpty(); child = stream->NextElement()) {
            if (!child.EqualsTextNoCase("AnimCurves")) {
                animation->Object::Read(child, stream);
                continue;
            }
            stream->ReadInteger();
            stream->EnterElement();
            for (String curve = stream->NextElement(); curve.EqualsTextNoCase("AnimCurve");
                 curve = stream->NextElement()) {
                ReadCurve(*animation->AddCurve(), stream);
            }
            stream->LeaveElement();
        }
        stream->LeaveElement();
    }
    stream->LeaveElement();
}

void MeshAnimator::ReadCurve(MeshAnimationCurve& curve, ObjectStream* stream) {
    stream->EnterElement();
    for (String name = stream->NextElement(); !name.IsEmpty(); name = stream->NextElement()) {
        if (name.EqualsTextNoCase("Target")) {
            stream->EnterElement();
            for (String inner = stream->NextElement(); !inner.IsEmpty(); inner = stream->NextElement()) {
                if (inner.EqualsTextNoCase("Vertices")) {
                    Array<int32_t> read;
                    stream->Read(read);
                    curve.vertices = read;
                    curve.vertexCount = read.Count();
                } else if (inner.EqualsTextNoCase("NumVertices")) {
                    curve.vertexCount = stream->ReadInteger();
                } else if (inner.EqualsTextNoCase("Channels")) {
                    uint32_t format = 0;
                    Format::FromNames(format, stream->ReadString());
                    curve.format = format;
                } else {
                    stream->SkipElement();
                }
            }
            stream->LeaveElement();
        } else if (name.EqualsTextNoCase("Sampler")) {
            const int64_t bytes = static_cast<int64_t>(curve.VertexStride()) * (curve.vertexCount < 0 ? 0 : curve.vertexCount);
            curve.MakeOwn();
            // A size the buffer pool cannot hold leaves the curve without keys,
            // as do more vertices than the key frames after it could give a
            // byte each: a few bytes claimed keys of hundreds of megabytes.
            const bool held = curve.vertexCount <= stream->InputLeft();
            if (!held) {
                Log() << "**ERR** " << "MeshAnimator::Read " << curve.vertexCount
                      << " vertices a key are more than the input left holds" << EndLine;
            }
            if (!held || bytes >= (int64_t{1} << 28) || !curve.Resize(0, static_cast<int32_t>(bytes))) {
                curve.keys.Clear();
                stream->SkipElement();
                continue;
            }
            curve.ReadSampler(*stream);
        } else if (name.EqualsTextNoCase("KeyFrames")) {
            stream->ReadInteger();
            curve.MakeOwn();
            const int32_t n = curve.KeyCount();
            const int32_t reals = curve.ValueBytes() / 4;
            int32_t i = 0;
            stream->EnterElement();
            for (String frame = stream->NextElement(); frame.EqualsTextNoCase("KeyFrame");
                 frame = stream->NextElement(), ++i) {
                const int32_t given = stream->ReadInteger();
                // Frames past the keys, and reals past a key's bytes, are dropped.
                const int32_t taken = given < reals ? given : reals;
                if (i < n && taken > 0) {
                    // Through an aligned copy, as on writing; reals the
                    // element does not give stay as they were.
                    const size_t bytes = sizeof(float) * static_cast<size_t>(taken);
                    Array<float> read;
                    read.SetCount(taken);
                    std::memcpy(read.Data(), curve.Key(i) + 4, bytes);
                    stream->Read(read.Data(), taken, 4, 1);
                    std::memcpy(curve.Key(i) + 4, read.Data(), bytes);
                } else {
                    stream->SkipElement();
                }
            }
            stream->LeaveElement();
        } else {
            stream->SkipElement();
        }
    }
    stream->LeaveElement();
}
