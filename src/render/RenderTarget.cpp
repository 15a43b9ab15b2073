/*
 * Keeps a register of live render targets and fits their sizes to the screen. Constructors enlist
 * a target and the destructor removes it, so ResizeAll can reach them all through plain pointers.
 * Size changes and property writes do not rebuild anything here; they end in Invalidate, which
 * sets a mark. Bind and Clear are empty in this base. The property records kept in the two file
 * variables exist once StaticClass has registered the class.
 */
#include "render/RenderTarget.h"

#include <cmath>

#include "core/Array.h"
#include "core/Console.h"
#include "core/ScreenSize.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"
#include "scene/Camera.h"

namespace {

PropertyInfo* mipMapInfo = nullptr;
PropertyInfo* depthBufferInfo = nullptr;

// Plain pointers: a target leaves the list when it goes.
Array<RenderTarget*>& Targets() {
    static Array<RenderTarget*> targets;
    return targets;
}

void Enlist(RenderTarget* target) {
    Targets().Append(target);
}

}  // namespace

RenderTarget::RenderTarget() {
    Width = ScreenSize.width;
    Height = ScreenSize.height;
    Enlist(this);
}

RenderTarget::RenderTarget(const RenderTarget& other)
    : Texture(other),
      ScaleToScreen(other.ScaleToScreen),
      ColourFormat(other.ColourFormat),
      DepthBits(other.DepthBits),
      StencilBits(other.StencilBits),
      DPI(other.DPI),
      mipLevels(other.mipLevels),
      screen(other.screen) {
    // A copy is a target in its own right; without this ResizeAll would pass it by.
    Enlist(this);
}

RenderTarget::~RenderTarget() {
    Array<RenderTarget*>& targets = Targets();
    for (int32_t i = 0; i < targets.Count(); ++i) {
        if (targets[i] == this) {
            // The last entry fills the gap, so removal does not keep the order. When this target
            // is itself the last, it is assigned to itself and then dropped.
            targets[i] = targets.Last();
            targets.RemoveAt(targets.Count() - 1);
            break;
        }
    }
    if (targets.IsEmpty()) {
        targets.Clear();
    }
}

Class* RenderTarget::StaticClass() {
    ClassOrder::Ensure();
    static Class record("RenderTarget", sizeof(RenderTarget), Texture::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        const uint32_t accessor = F::kGetter | F::kSetter;
        record.SetCategory("Render");
        new PropertyInfo("DPI", T::kReal, F::kTransient, MemberOffset(&RenderTarget::DPI), &record);
        new PropertyInfo("ScaleToScreen", T::kReal, F::kNotify, MemberOffset(&RenderTarget::ScaleToScreen),
                         &record);
        new PropertyInfo("ColourBuffer", T::kInteger, accessor, 0, &record);
        depthBufferInfo = new PropertyInfo("DepthBuffer", T::kInteger, accessor, 0, &record);
        new PropertyInfo("StencilBuffer", T::kInteger, accessor, 0, &record);
        // This record is kept so that GetProperty and SetProperty can tell the mip map count from
        // the other properties.
        mipMapInfo = new PropertyInfo("MipMap", T::kArray + T::kInteger, accessor | F::kElementwise, 0, &record);
        PropertyInfo* format = new PropertyInfo("ColourFormat", T::kEnum, F::kNotify,
                                                MemberOffset(&RenderTarget::ColourFormat), &record);
        format->AddEnumerator("R8G8B8", static_cast<int32_t>(Format::kR8G8B8));
        format->AddEnumerator("R8G8B8A8", static_cast<int32_t>(Format::kR8G8B8A8));
        format->AddEnumerator("RFGFBF", static_cast<int32_t>(Format::kRFGFBF));
        format->AddEnumerator("RFGFBFAF", static_cast<int32_t>(Format::kRFGFBFAF));
        new PropertyInfo("DepthBits", T::kInteger, F::kNotify, MemberOffset(&RenderTarget::DepthBits), &record);
        new PropertyInfo("StencilBits", T::kInteger, F::kNotify, MemberOffset(&RenderTarget::StencilBits),
                         &record);
    }
    return &record;
}

const PropertyInfo* RenderTarget::DepthBufferDescription() {
    // Registers the class if need be; until then the pointer returned below is null.
    StaticClass();
    return depthBufferInfo;
}

void RenderTarget::Setup(Object* owner) {
    Texture::Setup(owner);
    // A positive scale makes ResizeAll manage the size, here at the full screen size.
    ScaleToScreen = 1.0f;
}

void RenderTarget::SetProperty(const Property& handle, const void* value) {
    // Writing the array as a whole sets its length, with negative counts taken as 0. Element
    // writes and other properties skip this and just invalidate.
    if (handle.Is(mipMapInfo) && !handle.IsElement() && value) {
        int32_t count = 0;
        std::memcpy(&count, value, sizeof(count));
        mipLevels = count > 0 ? count : 0;
    }
    Invalidate();
}

intptr_t RenderTarget::GetProperty(const Property& handle, intptr_t* word) {
    // Reading the array as a whole answers its length; other reads pass the given word through, or
    // 0 when there is none.
    if (handle.Is(mipMapInfo) && !handle.IsElement()) {
        return mipLevels;
    }
    return word ? *word : 0;
}

void RenderTarget::Bind() {}

void RenderTarget::Clear(const Colour&, int32_t) {}

void RenderTarget::Invalidate() {
    needsRecreation = 1;
}

void RenderTarget::ResizeAll() {
    Array<RenderTarget*>& targets = Targets();
    for (int32_t i = targets.Count() - 1; i >= 0; --i) {
        RenderTarget* target = targets[i];
        const float scale = target->ScaleToScreen;
        // Zero, negative and not-a-number scales all fail this test, and such targets keep their
        // own size.
        if (!(scale > 0.0f)) {
            continue;
        }
        // The added half turns the later truncation into rounding: 0.5 of 1365 is 682.5, which
        // becomes 683.
        const float w = 0.5f + scale * static_cast<float>(ScreenSize.width);
        const float h = 0.5f + scale * static_cast<float>(ScreenSize.height);
        // Checked before the casts, since converting a float beyond the integer's range is
        // undefined. The negated comparisons also reject a result that is not a number.
        if (!std::isfinite(scale) || !(w <= static_cast<float>(kLargestSide)) ||
            !(h <= static_cast<float>(kLargestSide))) {
            Log() << "**ERR** " << "RenderTarget::ResizeAll ScaleToScreen " << scale << " of " << target->GetName()
                  << " gives no usable size" << EndLine;
            continue;
        }
        const int32_t width = static_cast<int32_t>(w);
        const int32_t height = static_cast<int32_t>(h);
        // Targets whose size stays the same are not marked, so they need no recreation.
        if (width != target->Width || height != target->Height) {
            target->Width = width;
            target->Height = height;
            target->Invalidate();
        }
    }
}

void RenderTarget::RefreshCamera() {
    if (Camera* camera = CurrentCamera()) {
        camera->Update();
    }
}

int32_t RenderTarget::TargetCount() {
    return Targets().Count();
}

RenderTarget* RenderTarget::TargetAt(int32_t index) {
    // An index outside the list gives null. Indices hold only until a target is destroyed, which
    // may move the last one into its place.
    return index >= 0 && index < Targets().Count() ? Targets()[index] : nullptr;
}
