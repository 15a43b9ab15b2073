// The stored form of a property animator: its animations as an
// "Animations" group, each curve with its channels, timing and one
// "Channel" of values per channel.
#include "animation/PropertyAnimator.h"

#include "core/Console.h"
#include "object/ObjectStream.h"

namespace {

// Reals a key holds for a channel of the type; 0 for packed colours and
// types that are not stored.
int32_t RealComponents(int32_t type) {
    // Zero does double duty for the callers, which test the result in an if: it sends the type on
    // to the packed colour or unsupported branch, and it keeps ReadKeyFrames from dividing by
    // zero.
    switch (type) {
        case PropertyType::kReal:
            return 1;
        case PropertyType::kVector:
            return 3;
        case PropertyType::kQuaternion:
        case PropertyType::kColour:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

void PropertyAnimator::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    if (stream && stream->IsWriting() && !prototype) {
        // Only writing is handled here. Stored animations come back through Read, which knows the
        // group by its name.
        WriteAnimations(stream);
    }
    Animator::Serialise(stream, prototype, description);
}

void PropertyAnimator::WriteAnimations(ObjectStream* stream) {
    // Groups nest here, so every GroupState opened is ended by hand, the innermost first. Lists
    // are opened with their element count, single entries with 0.
    ObjectStream::GroupState list(*stream, String::Wrap("Animations"), animations.Count());
    for (const Ref<PropertyAnimation>& animation : animations) {
        ObjectStream::GroupState entry(*stream, String::Wrap("Animation"), 0);
        stream->WriteString(String::Wrap("Id"), animation->id.Name());
        ObjectStream::GroupState curves(*stream, String::Wrap("AnimCurves"), animation->CurveCount());
        for (const Ref<PropertyCurve>& curve : animation->curves) {
            ObjectStream::GroupState group(*stream, String::Wrap("AnimCurve"), 0);
            // Channels hold their objects through watches, so plain handles are gathered for the
            // stream. A channel whose object is gone gives the empty handle and still takes its
            // place in the array, which keeps handles[c] and channels[c] in step below.
            Array<Property> handles;
            for (const PropertyChannel& channel : curve->channels) {
                handles.Append(channel.Handle());
            }
            stream->WritePropertyArray(String::Wrap("Channels"), handles.Data(), handles.Count(),
                                       static_cast<int32_t>(sizeof(Property)));
            // The order matters to ReadCurve: the channels give the size of a key, the sampler
            // then makes the keys, and the key frames fill them in.
            curve->WriteSampler(*stream);
            const int32_t n = curve->KeyCount();
            ObjectStream::GroupState frames(*stream, String::Wrap("KeyFrames"), curve->ChannelCount());
            // Keys lie in memory one after another, each a 4-byte duration followed by one value
            // per channel, but they are stored channel by channel. Each pass therefore starts at
            // the channel's offset in the first key and steps by the stride. For a Real followed
            // by an RGBA colour the offsets are 4 and 8, and the stride is 24.
            int32_t offset = 4;
            for (int32_t c = 0; c < handles.Count(); ++c) {
                const int32_t type = handles[c].Type();
                // Without keys there is no first key to point into; the channel is then written
                // with a count of 0.
                const uint8_t* first = n > 0 ? curve->Key(0) + offset : nullptr;
                if (const int32_t components = RealComponents(type)) {
                    stream->WriteReals(String::Wrap("Channel"), reinterpret_cast<const float*>(first), n,
                                       curve->Stride(), components);
                } else if (type == PropertyType::kPackedColour) {
                    stream->WriteHexIntegers(String::Wrap("Channel"), reinterpret_cast<const int32_t*>(first), n,
                                             curve->Stride());
                } else {
                    Log() << "**ERR** " << "PropertyAnimator::Serialise does not support " << handles[c].Path()
                          << "'s type" << EndLine;
                }
                // The size comes from the channel's own description, not from the handle, so a
                // channel whose object is gone still moves the offset past its bytes and the
                // channels after it are read from the right place.
                offset += curve->channels[c].ValueSize();
            }
            stream->EndGroup(frames);
            stream->EndGroup(group);
        }
        stream->EndGroup(curves);
        stream->EndGroup(entry);
    }
    stream->EndGroup(list);
}

void PropertyAnimator::Read(const String& name, ObjectStream* stream) {
    if (name.EqualsTextNoCase("Animations")) {
        ReadAnimations(stream);
    } else {
        Animator::Read(name, stream);
    }
}

void PropertyAnimator::ReadAnimations(ObjectStream* stream) {
    // The count only announces what follows: nothing is reserved for it.
    stream->ReadInteger();
    // Each EnterElement is paired with a LeaveElement once its loop is done. This loop ends at the
    // first element that is not an "Animation".
    stream->EnterElement();
    for (String element = stream->NextElement(); element.EqualsTextNoCase("Animation");
         element = stream->NextElement()) {
        Ref<PropertyAnimation> animation = new PropertyAnimation();
        animations.Append(animation);
        stream->EnterElement();
        for (String child = stream->NextElement(); !child.IsEmpty(); child = stream->NextElement()) {
            if (child.EqualsTextNoCase("Id")) {
                animation->id = Signal(stream->ReadString());
            } else if (child.EqualsTextNoCase("AnimCurves")) {
                stream->ReadInteger();
                stream->EnterElement();
                for (String curve = stream->NextElement(); curve.EqualsTextNoCase("AnimCurve");
                     curve = stream->NextElement()) {
                    // The curve belongs to the animation before it is read, so whatever ReadCurve
                    // manages to fill in is kept even when parts of it are skipped.
                    ReadCurve(*animation->AddCurve(), stream);
                }
                stream->LeaveElement();
            } else {
                stream->SkipElement();
            }
        }
        stream->LeaveElement();
    }
    stream->LeaveElement();
}

void PropertyAnimator::ReadCurve(PropertyCurve& curve, ObjectStream* stream) {
    stream->EnterElement();
    for (String name = stream->NextElement(); !name.IsEmpty(); name = stream->NextElement()) {
        if (name.EqualsTextNoCase("Channels")) {
            Array<Property> handles;
            stream->Read(handles);
            for (const Property& handle : handles) {
                // Appended directly rather than through AddChannel, so the key size does not
                // change here; the "Sampler" branch sets it from all the channels at once.
                curve.channels.Append(PropertyChannel::Of(handle));
            }
        } else if (name.EqualsTextNoCase("Sampler")) {
            // Resizing to no keys, with the channels' bytes per key, fixes the stride before
            // ReadSampler makes the keys. With a Real and a Vector that is 4 + 12 = 16 bytes, or a
            // stride of 20 with the duration. If the resize fails, the sampler is passed over and
            // reading goes on with the next element.
            curve.MakeOwn();
            if (!curve.Resize(0, curve.ChannelBytes())) {
                stream->SkipElement();
                continue;
            }
            curve.ReadSampler(*stream);
        } else if (name.EqualsTextNoCase("KeyFrames")) {
            ReadKeyFrames(curve, stream);
        } else {
            stream->SkipElement();
        }
    }
    stream->LeaveElement();
}

// One "Channel" per channel, in channel order: elements past the channels
// are passed over, and values past the keys are dropped.
void PropertyAnimator::ReadKeyFrames(PropertyCurve& curve, ObjectStream* stream) {
    stream->ReadInteger();
    // The values are written straight into the key buffer, so the curve must have a buffer of its
    // own before Key(0) is taken.
    curve.MakeOwn();
    const int32_t keys = curve.KeyCount();
    // The channels' layout must be the keys' own: a sampler read before the
    // channels left keys of another size.
    const bool laidOut = curve.Stride() == curve.ChannelBytes() + 4;
    int32_t offset = 4;
    int32_t c = 0;
    stream->EnterElement();
    for (String element = stream->NextElement(); !element.IsEmpty(); element = stream->NextElement(), ++c) {
        // Once one of these conditions holds it holds for all the remaining elements, so it does
        // no harm that the offset stays where it is on this path.
        if (c >= curve.ChannelCount() || !laidOut || keys == 0) {
            stream->SkipElement();
            continue;
        }
        const PropertyChannel& channel = curve.channels[c];
        const int32_t type = channel.info ? channel.info->type : 0;
        const int32_t given = stream->ReadInteger();
        uint8_t* first = curve.Key(0) + offset;
        // Moved on before the type is looked at, so a channel that is skipped or not supported
        // still leaves the next one at its own place in the key.
        offset += channel.ValueSize();
        if (const int32_t components = RealComponents(type)) {
            // The stored count is in reals, not keys, and an incomplete last value is dropped: 10
            // reals for a Vector channel make 3 records. With 2 keys only 2 are read; with 5 keys
            // the last two get nothing from this element. A count of zero or less skips the
            // element.
            int32_t records = given / components;
            records = records < keys ? records : keys;
            if (records > 0) {
                stream->ReadFiniteReals(reinterpret_cast<float*>(first), records, curve.Stride(), components,
                                        "PropertyAnimator::Read");
            } else {
                stream->SkipElement();
            }
        } else if (type == PropertyType::kPackedColour) {
            // A packed colour is one integer per key, so here the count already is the number of
            // records.
            const int32_t records = given < keys ? given : keys;
            if (records > 0) {
                stream->Read(reinterpret_cast<int32_t*>(first), records, curve.Stride());
            } else {
                stream->SkipElement();
            }
        } else {
            Log() << "**ERR** " << "PropertyAnimator::Read does not support " << channel.Handle().Path()
                  << "'s type" << EndLine;
            stream->SkipElement();
        }
    }
    stream->LeaveElement();
}
