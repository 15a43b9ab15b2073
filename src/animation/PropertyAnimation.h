#pragma once

#include <cstdint>

#include "animation/Animation.h"
#include "animation/PropertyCurve.h"
#include "core/Array.h"
#include "core/Ref.h"

// The animation a property animator plays: curves that key properties of
// any objects. It answers the Animation class: it is never stored or made
// by a class name of its own.
class PropertyAnimation : public Animation {
public:
    PropertyAnimation() = default;
    explicit PropertyAnimation(Signal id_) { id = id_; }
    PropertyAnimation(const PropertyAnimation& other) = default;
    PropertyAnimation& operator=(const PropertyAnimation&) = delete;
    ~PropertyAnimation() override = default;

    int32_t CurveCount() const override { return curves.Count(); }
    AnimationCurve* GetCurve(int32_t i) override { return curves[i].Get(); }
    PropertyCurve* GetPropertyCurve(int32_t i) { return curves[i].Get(); }

    // The curve that drives the property (searched from the last curve), or
    // a new curve of its own with it as the one channel.
    PropertyCurve* FindOrAddChannel(const Property& handle);
    PropertyCurve* AddCurve();

    Array<Ref<PropertyCurve>> curves;
};
