#include "scene/Light.h"

#include "object/ClassOrder.h"

Light::Light(const Light& other)
    : Compound(other), classCode(other.classCode), secondaryCode(other.secondaryCode), lightFlags(other.lightFlags) {}

Class* Light::StaticClass() {
    return ClassRecordOf<Light>("Light", Compound::StaticClass(), nullptr, nullptr);
}

LightSet::LightSet() {
    classCode = kSetCode;
    secondaryCode = kNoCode;
    lightFlags = kEnabled;
}

LightSet::LightSet(const LightSet& other) : Light(other) {}

LightSet::~LightSet() {
    for (Ref<Light>& light : lights) {
        if (light->set == this) {
            light->set = nullptr;
        }
    }
    lights.Clear();
}

Class* LightSet::StaticClass() {
    return ClassRecordOf<LightSet>("LightSet", Light::StaticClass(), nullptr, nullptr);
}

Ref<LightSet> LightSet::Current() {
    static Ref<LightSet> current;
    if (!current) {
        current = new LightSet();
        for (int32_t i = 0; i < 2; ++i) {
            Light* light = new Light();
            light->lightFlags = kEnabled;
            current->Add(light);
        }
    }
    return current;
}

void LightSet::Count(const Light* light, int32_t sign) {
    for (LightSet* s = this; s; s = s->enclosing) {
        if (light->classCode == kSetCode) {
            const LightSet* nested = static_cast<const LightSet*>(light);
            for (int32_t i = 0; i < kCounters; ++i) {
                s->counters[i] = static_cast<int8_t>(s->counters[i] + sign * nested->counters[i]);
            }
        } else if (light->lightFlags & kEnabled) {
            // Codes outside the counters count nowhere.
            if (light->classCode >= 0 && light->classCode < kCounters) {
                s->counters[light->classCode] = static_cast<int8_t>(s->counters[light->classCode] + sign);
            }
            const int32_t secondary = 4 + light->secondaryCode;
            if (light->secondaryCode != kNoCode && secondary >= 0 && secondary < kCounters) {
                s->counters[secondary] = static_cast<int8_t>(s->counters[secondary] + sign);
            }
        }
    }
}

void LightSet::Add(Light* light) {
    if (!light) {
        return;
    }
    lights.Append(Ref<Light>(light));
    light->set = this;
    Count(light, 1);
}

void LightSet::Remove(Light* light) {
    if (!light) {
        return;
    }
    // Held until its counts are taken back: the list may hold the last reference.
    Ref<Light> held(light);
    const int32_t place = lights.Find(held);
    if (place >= 0) {
        const int32_t last = lights.Count() - 1;
        if (place != last) {
            lights[place] = lights[last];
        }
        lights.SetCount(last);
        if (lights.IsEmpty()) {
            lights.Clear();
        }
    }
    light->set = nullptr;
    Count(light, -1);
}
