/*
 * Grows a property animation's list of curves, reusing a curve that already drives the property
 * asked for.
 */
#include "animation/PropertyAnimation.h"

PropertyCurve* PropertyAnimation::AddCurve() {
    Ref<PropertyCurve> curve = new PropertyCurve();
    curves.Append(curve);
    // The list keeps its own reference, so the pointer outlives the local one.
    return curve.Get();
}

PropertyCurve* PropertyAnimation::FindOrAddChannel(const Property& handle) {
    for (int32_t i = curves.Count() - 1; i >= 0; --i) {
        for (const PropertyChannel& channel : curves[i]->channels) {
            if (channel.Drives(handle)) {
                return curves[i].Get();
            }
        }
    }
    PropertyCurve* curve = AddCurve();
    curve->AddChannel(handle);
    return curve;
}
