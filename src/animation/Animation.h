#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vector.h"
#include "object/Object.h"
#include "scene/Signal.h"

class AnimationCurve;

// How the animators apply an animation's motion.
enum class AnimationType : int32_t { kRelative = 0, kAbsolute = 1, kMotion = 2 };

namespace AnimationFlag {
// The node animator starts the play at the point of the path nearest the
// node.
constexpr int32_t kClosestPoint = 0x1;
}  // namespace AnimationFlag

// The base of every animation the animators play: the behaviour it plays for
// (its Id), the channels it drives, the modifiers that qualify it, its
// priority, how its motion is applied and its blend-in time. Its curves are
// reached through CurveCount and GetCurve.
class Animation : public Object {
public:
    Animation() = default;
    Animation(const Animation& other) = default;
    Animation& operator=(const Animation&) = delete;
    ~Animation() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // The Id's name.
    String GetName() const override;
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    virtual int32_t CurveCount() const = 0;
    virtual AnimationCurve* GetCurve(int32_t i) = 0;
    const AnimationCurve* GetCurve(int32_t i) const { return const_cast<Animation*>(this)->GetCurve(i); }
    // The longest of its curves; 0 without curves.
    virtual int32_t Duration() const;
    // Hands the length to each curve.
    virtual void SetDuration(int32_t milliseconds);

    // Entry i names bit i of a channel mask (entry 0 the empty name) or of a
    // modifier mask (entry 0 "None"); names are appended when first met.
    static Array<String>& ChannelNames();
    static Array<String>& ModifierNames();
    // The masks as the properties read and write them: names joined by "|",
    // "*" for every bit.
    String ChannelsText() const;
    void SetChannelsText(const String& text);
    String ModifiersText() const;
    void SetModifiersText(const String& text);

    bool IsClosestPoint() const { return (flags & AnimationFlag::kClosestPoint) != 0; }

    Signal id;
    int32_t channels = 0;
    int32_t modifiers = -1;
    int32_t priority = 0;
    AnimationType type = AnimationType::kRelative;
    Vector translation = ZeroVector;
    Quaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    // Not a property; copied with the animation.
    Vector scale = {1.0f, 1.0f, 1.0f};
    int32_t blendTime = 0;
    int32_t flags = 0;
};
