/*
 * Registers the properties of the animation base class and turns its channel and modifier masks
 * into text and back. SetProperty and GetProperty take over the three string properties and leave
 * the others to Object; they know them by the pointers that StaticClass fills, so registration has
 * to come first. Names are looked up in two lists that all animations share, so a bit means the
 * same in each of them. Length is worked out over the curves a subclass supplies.
 */
#include "animation/Animation.h"

#include "core/FlagNames.h"
#include "geometry/AnimationCurve.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Property.h"

namespace {

PropertyInfo* idInfo = nullptr;
PropertyInfo* channelsInfo = nullptr;
PropertyInfo* modifiersInfo = nullptr;

// Entry 0 of each list is set once, the first time the list is written.
void EnsureFirst(Array<String>& names, bool& set, const char* first) {
    // New names go to the end of the list, so entry 0 must be in place before the first text is
    // parsed; otherwise the first name met would take bit 0. With it, the first new channel gets
    // entry 1, mask 0x2.
    if (set) {
        return;
    }
    set = true;
    if (names.IsEmpty()) {
        names.Append(String::Wrap(first));
    } else {
        names[0] = String::Wrap(first);
    }
}

bool channelsFirst = false;
bool modifiersFirst = false;

}  // namespace

Class* Animation::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Animation", sizeof(Animation), Object::StaticClass(), nullptr, nullptr);
    // GetClass comes through here on every call; the properties must be added only once.
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        // The offset 0 given with these flags is no place in the object: the text is made or
        // parsed on each access.
        constexpr uint32_t accessor = F::kGetter | F::kSetter | F::kElementwise;
        record.SetCategory("Behaviour");
        idInfo = new PropertyInfo("Id", T::kString, accessor, 0, &record);
        new PropertyInfo("Priority", T::kInteger, 0, MemberOffset(&Animation::priority), &record);
        channelsInfo = new PropertyInfo("Channels", T::kString, accessor, 0, &record);
        modifiersInfo = new PropertyInfo("Modifiers", T::kString, accessor, 0, &record);
        PropertyInfo* type = new PropertyInfo("Type", T::kEnum, 0, MemberOffset(&Animation::type), &record);
        type->AddEnumerator("Relative", static_cast<int32_t>(AnimationType::kRelative));
        type->AddEnumerator("Absolute", static_cast<int32_t>(AnimationType::kAbsolute));
        type->AddEnumerator("Motion", static_cast<int32_t>(AnimationType::kMotion));
        new PropertyInfo("Translation", T::kVector, 0, MemberOffset(&Animation::translation), &record);
        new PropertyInfo("Rotation", T::kQuaternion, 0, MemberOffset(&Animation::rotation), &record);
        new PropertyInfo("BlendTime", T::kInteger, 0, MemberOffset(&Animation::blendTime), &record);
        // The number added to kBit is the bit's position in flags, so 0 has to agree with the mask
        // kClosestPoint, 0x1.
        new PropertyInfo("ClosestPoint", T::kBit + 0, 0, MemberOffset(&Animation::flags), &record);
    }
    return &record;
}

String Animation::GetName() const {
    return id.Name();
}

Array<String>& Animation::ChannelNames() {
    static Array<String> names;
    return names;
}

Array<String>& Animation::ModifierNames() {
    static Array<String> names;
    return names;
}

String Animation::ChannelsText() const {
    return FlagsToString(ChannelNames(), channels);
}

void Animation::SetChannelsText(const String& text) {
    EnsureFirst(ChannelNames(), channelsFirst, "");
    channels = StringToFlags(ChannelNames(), text);
}

String Animation::ModifiersText() const {
    return FlagsToString(ModifierNames(), modifiers);
}

void Animation::SetModifiersText(const String& text) {
    EnsureFirst(ModifierNames(), modifiersFirst, "None");
    modifiers = StringToFlags(ModifierNames(), text);
}

void Animation::SetProperty(const Property& handle, const void* value) {
    // The value is a String only for the three handles tested below; for the others the pointer is
    // passed on without being read.
    const String* text = static_cast<const String*>(value);
    if (handle.Is(idInfo)) {
        id = Signal(*text);
    } else if (handle.Is(channelsInfo)) {
        SetChannelsText(*text);
    } else if (handle.Is(modifiersInfo)) {
        SetModifiersText(*text);
    } else {
        Object::SetProperty(handle, value);
    }
}

intptr_t Animation::GetProperty(const Property& handle, intptr_t* word) {
    // The word comes in holding the address of the caller's String, which is filled in place, and
    // goes back unchanged.
    String* text = reinterpret_cast<String*>(*word);
    if (handle.Is(idInfo)) {
        *text = id.Name();
    } else if (handle.Is(channelsInfo)) {
        *text = ChannelsText();
    } else if (handle.Is(modifiersInfo)) {
        *text = ModifiersText();
    } else {
        return Object::GetProperty(handle, word);
    }
    return *word;
}

int32_t Animation::Duration() const {
    int32_t longest = 0;
    // A null curve counts as 0, and so does a negative length, since the search starts at 0: 400,
    // null and 1000 give 1000.
    for (int32_t i = CurveCount() - 1; i >= 0; --i) {
        const AnimationCurve* curve = GetCurve(i);
        const int32_t d = curve ? curve->Duration() : 0;
        if (d > longest) {
            longest = d;
        }
    }
    return longest;
}

void Animation::SetDuration(int32_t milliseconds) {
    // Each curve gets the same length, not a share in proportion: curves of 400 and 1000 ms are
    // both handed 500 by SetDuration(500).
    for (int32_t i = CurveCount() - 1; i >= 0; --i) {
        if (AnimationCurve* curve = GetCurve(i)) {
            curve->SetDuration(milliseconds);
        }
    }
}
