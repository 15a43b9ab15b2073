/*
 * Fixes each light type's kind and lighting model, registers the properties that data can write,
 * and keeps the counts a light set holds of its lights. After a property write the handlers bring
 * derived state into line: a unit direction, a model that follows the range, a spot's aim. Adding
 * a light counts it in the set and in each set up the ownerSet chain, and removing it walks the
 * same chain with the sign turned. One shared current set is filled with two default lights when
 * first asked for.
 */
#include "scene/Light.h"

#include <cstring>

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"

namespace {

// Null until the matching StaticClass has registered its property; SetProperty recognises its own
// handle by these.
PropertyInfo* directionInfo = nullptr;
PropertyInfo* rangeInfo = nullptr;

Ref<LightSet>& CurrentSet() {
    static Ref<LightSet> current;
    return current;
}

}  // namespace

// ownerSet stays null, since no set has listed the copy: it is counted only after an Add of its
// own.
Light::Light(const Light& other)
    : Compound(other),
      kind(other.kind),
      lightingModel(other.lightingModel),
      lightFlags(other.lightFlags),
      Diffuse(other.Diffuse),
      Specular(other.Specular),
      Ambient(other.Ambient),
      Position(other.Position) {}

Class* Light::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Light", sizeof(Light), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        new PropertyInfo("Diffuse", T::kColour, 0, MemberOffset(&Light::Diffuse), &record);
        new PropertyInfo("Specular", T::kColour, 0, MemberOffset(&Light::Specular), &record);
        new PropertyInfo("Ambient", T::kColour, 0, MemberOffset(&Light::Ambient), &record);
        new PropertyInfo("Position", T::kVector, F::kNotify, MemberOffset(&Light::Position), &record);
        // Both properties are bits of the one flags word and must follow the masks in LightFlag: 1
        // << 6 is 0x40, kGeometry, and 1 << 7 is 0x80, kShadows.
        new PropertyInfo("Geometry", T::kBit + 6, 0, MemberOffset(&Light::lightFlags), &record);
        new PropertyInfo("Shadows", T::kBit + 7, 0, MemberOffset(&Light::lightFlags), &record);
    }
    return &record;
}

void Light::SetDiffuse(const Colour& colour) {
    Diffuse = colour;
}

void Light::SetSpecular(const Colour& colour) {
    Specular = colour;
}

void Light::SetAmbient(const Colour& colour) {
    Ambient = colour;
}

void Light::SetPosition(const Vector& position) {
    Position = position;
}

DirectionalLight::DirectionalLight() {
    kind = LightKind::kDirectional;
    lightingModel = LightingModel::kDirectional;
}

Class* DirectionalLight::StaticClass() {
    ClassOrder::Ensure();
    static Class record("DirectionalLight", sizeof(DirectionalLight), Light::StaticClass(),
                        &CreateInstanceOf<DirectionalLight>, &CopyInstanceOf<DirectionalLight>);
    if (record.BeginRegistration()) {
        directionInfo = new PropertyInfo("Direction", PropertyType::kVector, PropertyFlag::kNotify,
                                         MemberOffset(&DirectionalLight::Direction), &record);
    }
    return &record;
}

// The value is not read: Direction must already hold what was written, and only its length is put
// right here.
void DirectionalLight::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(directionInfo)) {
        Direction.Normalise();
        return;
    }
    Light::SetProperty(handle, value);
}

PointLight::PointLight() {
    kind = LightKind::kPoint;
    lightingModel = LightingModel::kPointWithoutRange;
}

Class* PointLight::StaticClass() {
    ClassOrder::Ensure();
    static Class record("PointLight", sizeof(PointLight), Light::StaticClass(), &CreateInstanceOf<PointLight>,
                        &CopyInstanceOf<PointLight>);
    if (record.BeginRegistration()) {
        rangeInfo = new PropertyInfo("Range", PropertyType::kReal, PropertyFlag::kNotify,
                                     MemberOffset(&PointLight::Range), &record);
    }
    return &record;
}

void PointLight::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(rangeInfo)) {
        ModelFromRange();
        return;
    }
    Light::SetProperty(handle, value);
}

void PointLight::SetRange(float range) {
    Range = range;
    ModelFromRange();
}

void PointLight::ModelFromRange() {
    // Zero, a negative range and NaN all fail the test: a Range of 0 gives model 1, a Range of 25
    // model 2.
    lightingModel = Range > 0.0f ? LightingModel::kPointWithRange : LightingModel::kPointWithoutRange;
}

SpotLight::SpotLight() {
    kind = LightKind::kSpot;
    lightingModel = LightingModel::kSpot;
}

Class* SpotLight::StaticClass() {
    ClassOrder::Ensure();
    static Class record("SpotLight", sizeof(SpotLight), Light::StaticClass(), &CreateInstanceOf<SpotLight>,
                        &CopyInstanceOf<SpotLight>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        new PropertyInfo("Target", T::kVector, F::kNotify, MemberOffset(&SpotLight::Target), &record);
        new PropertyInfo("Focus", T::kReal, F::kNotify, MemberOffset(&SpotLight::Focus), &record);
    }
    return &record;
}

void SpotLight::SetProperty(const Property& handle, const void* value) {
    // Done whichever property the handle names, because the aim hangs on Position, which Light
    // registers, as well as on Target. Code that writes either field directly gets no new aim.
    Aim();
    Light::SetProperty(handle, value);
}

void SpotLight::SetPosition(const Vector& position) {
    // Position must be stored before Aim reads it. From (0, 10, 0) towards a Target at the origin
    // the difference is (0, -10, 0) and the aim (0, -1, 0).
    Light::SetPosition(position);
    Aim();
}

void SpotLight::Aim() {
    aim = Target - Position;
    aim.Normalise();
}

LightSet::LightSet() {
    kind = LightKind::kSet;
    lightingModel = LightingModel::kNone;
}

LightSet::LightSet(const LightSet& other) : Light(other) {}

LightSet::~LightSet() {
    for (Ref<Light>& light : lights) {
        // A light since added to another set names that one as owner, and that link must survive.
        if (light->ownerSet == this) {
            light->ownerSet = nullptr;
        }
    }
    lights.Clear();
}

Ref<LightSet> LightSet::Current() {
    Ref<LightSet>& current = CurrentSet();
    if (current) {
        return current;
    }
    current = new LightSet();
    const Ref<Object> first = Class::CreateByName(String::Wrap("DirectionalLight"));
    const Ref<Object> second = Class::CreateByName(String::Wrap("DirectionalLight"));
    DirectionalLight* key = ObjectCast<DirectionalLight>(first.Get());
    DirectionalLight* shadows = ObjectCast<DirectionalLight>(second.Get());
    if (key) {
        key->Diffuse = {0.7f, 0.7f, 0.7f, 1.0f};
        key->Ambient = {0.15f, 0.15f, 0.15f, 1.0f};
        key->Direction = {0.3f, -0.8f, 0.05f};
        // A direct write to the field does not pass through SetProperty, so the unit length is
        // made here.
        key->Direction.Normalise();
        current->Add(key);
    }
    if (shadows) {
        shadows->Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        shadows->Direction = {0.0f, -1.0f, 0.0f};
        // Replaces the default flags, so kGeometry is gone and this light enters no counter. It
        // must be set before Add, which reads the flags; the key light keeps kGeometry and raises
        // counters 1 and 4.
        shadows->lightFlags = LightFlag::kShadows;
        current->Add(shadows);
    }
    return current;
}

void LightSet::SetCurrent(LightSet* set) {
    CurrentSet() = set;
}

void LightSet::Count(const Light* light, int32_t sign) {
    for (LightSet* s = this; s; s = s->ownerSet) {
        if (light->kind == LightKind::kSet) {
            // A nested set brings its whole table at once, whatever its own flags say, since its
            // counters already sum up the sets below it.
            const LightSet* nested = static_cast<const LightSet*>(light);
            for (int32_t i = 0; i < kCounters; ++i) {
                s->counters[i] = static_cast<int8_t>(s->counters[i] + sign * nested->counters[i]);
            }
        } else if (light->LightsGeometry()) {
            // Kinds and models outside the counters count nowhere.
            if (light->kind >= 0 && light->kind < kCounters) {
                s->counters[light->kind] = static_cast<int8_t>(s->counters[light->kind] + sign);
            }
            const int32_t model = kModelCounters + light->lightingModel;
            // A point light with a range has kind 2 and model 2, so it raises counters 2 and 4 + 2
            // = 6. Without the test for kNone, 4 - 1 = 3 would pass the range check and land on
            // the counter of spot lights.
            if (light->lightingModel != LightingModel::kNone && model >= 0 && model < kCounters) {
                s->counters[model] = static_cast<int8_t>(s->counters[model] + sign);
            }
        }
    }
}

void LightSet::Add(Light* light) {
    if (!light) {
        return;
    }
    lights.Append(Ref<Light>(light));
    light->ownerSet = this;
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
            // The last entry moves into the gap, so removal does not keep the order: A, B, C
            // without A becomes C, B.
            lights[place] = lights[last];
        }
        lights.SetCount(last);
        if (lights.IsEmpty()) {
            lights.Clear();
        }
    }
    if (light->ownerSet == this) {
        light->ownerSet = nullptr;
    }
    Count(light, -1);
}
