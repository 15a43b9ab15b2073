/*
 * Checks the values that lights derive when their fields are written, and the counters that light
 * sets keep. Lights are made by class name and written through their properties, so the derived
 * lighting model, aim and direction must follow each write. The set tests then add and remove
 * lights and nested sets and compare the counters, which every set along the chain of owners has
 * to share.
 */
#include <gtest/gtest.h>

#include "object/Class.h"
#include "object/Property.h"
#include "scene/Light.h"
#include "PropertyTesting.h"

namespace {

// Compares exactly, so it suits values that come out the same bit for bit; rounded ones need a
// near comparison.
void ExpectVector(const Vector& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

template <class T>
Ref<T> Made(const char* name) {
    // A class name that gives no object of type T leaves the reference empty, so callers assert it
    // before use.
    return Ref<T>(ObjectCast<T>(Class::CreateByName(String::Wrap(name))));
}

}  // namespace

TEST(Lights, WritesKeepDerivedValues) {
    Ref<PointLight> point = Made<PointLight>("PointLight");
    ASSERT_TRUE(point);
    EXPECT_EQ(point->lightingModel, LightingModel::kPointWithoutRange);
    // The model follows the range in both directions: 5 selects the one with a range, and 0 goes
    // back to the one without.
    Member(point, "Range").SetReal(5.0f);
    EXPECT_EQ(point->lightingModel, LightingModel::kPointWithRange);
    Member(point, "Range").SetReal(0.0f);
    EXPECT_EQ(point->lightingModel, LightingModel::kPointWithoutRange);

    Ref<SpotLight> spot = Made<SpotLight>("SpotLight");
    ASSERT_TRUE(spot);
    spot->SetPosition({1.0f, 2.0f, 3.0f});
    // The target is the light's own position, so there is no direction to normalise and the aim
    // falls back to straight up.
    Member(spot, "Target").SetVector({1.0f, 2.0f, 3.0f});
    ExpectVector(spot->aim, 0.0f, 1.0f, 0.0f);
    Member(spot, "Target").SetVector({1.0f, 2.0f, 13.0f});
    EXPECT_FLOAT_EQ(spot->aim.z, 0.99995f);

    Ref<DirectionalLight> directional = Made<DirectionalLight>("DirectionalLight");
    ASSERT_TRUE(directional);
    Member(directional, "Direction").SetVector({0.0f, 0.0f, 2.0f});
    ExpectVector(directional->Direction, 0.0f, 0.0f, 0.99995f);

    // A copy takes the light's fields, not its set.
    LightSet set;
    // The set lives on the stack. This extra reference keeps its count above zero when others drop
    // theirs, so it is never deleted through the count.
    set.AddRef();
    set.Add(directional);
    Ref<Object> copy = directional->Clone(1);
    DirectionalLight* copied = ObjectCast<DirectionalLight>(copy.Get());
    ASSERT_TRUE(copied);
    ExpectVector(copied->Direction, 0.0f, 0.0f, 0.99995f);
    EXPECT_EQ(copied->ownerSet, nullptr);
    set.Remove(directional);
}

TEST(Lights, TheDefaultSetHasAKeyLightAndAShadowLight) {
    const Ref<LightSet> set = LightSet::Current();
    ASSERT_EQ(set->lights.Count(), 2);
    const DirectionalLight* key = ObjectCast<DirectionalLight>(set->lights[0].Get());
    const DirectionalLight* shadows = ObjectCast<DirectionalLight>(set->lights[1].Get());
    ASSERT_TRUE(key && shadows);
    // The three parts give a length of about 0.99995, the same as the normalised direction in the
    // test above.
    EXPECT_NEAR(key->Direction.x, 0.350506f, 1e-6f);
    EXPECT_NEAR(key->Direction.y, -0.934683f, 1e-6f);
    EXPECT_NEAR(key->Direction.z, 0.058418f, 1e-6f);
    EXPECT_EQ(key->lightFlags, LightFlag::kGeometry);
    ExpectVector(shadows->Direction, 0.0f, -1.0f, 0.0f);
    EXPECT_EQ(shadows->lightFlags, LightFlag::kShadows);
    // Two directional lights are listed but one is counted: the shadow light lacks the geometry
    // flag.
    EXPECT_EQ(set->counters[LightKind::kDirectional], 1);
    EXPECT_EQ(LightSet::Current().Get(), set.Get());
    // The set answers the class of lights.
    EXPECT_EQ(set->GetClass(), Light::StaticClass());
}

TEST(Lights, NestedSetsCountAlongTheChainAndRemovingTakesTheCountsBack) {
    Ref<LightSet> outer = new LightSet();
    Ref<LightSet> inner = new LightSet();
    Ref<PointLight> point = new PointLight();
    point->SetRange(3.0f);
    // The point light is in the inner set before that set joins the outer one, so the counts must
    // travel up when a whole set is added.
    inner->Add(point);
    outer->Add(inner);
    EXPECT_EQ(outer->counters[2], 1);
    EXPECT_EQ(outer->counters[6], 1);

    // Added below later, it still counts at the top.
    Ref<SpotLight> spot = new SpotLight();
    inner->Add(spot);
    EXPECT_EQ(outer->counters[3], 1);
    EXPECT_EQ(outer->counters[7], 1);

    Ref<DirectionalLight> dark = new DirectionalLight();
    // A light without flags is listed but adds to no counter.
    dark->lightFlags = 0;
    outer->Add(dark);
    EXPECT_EQ(outer->counters[1], 0);
    EXPECT_EQ(outer->counters[4], 0);

    // The inner set is still below the outer one here, so the spot light's counts leave both.
    // Removing the inner set then takes away what the point light added, and all counters return
    // to zero.
    inner->Remove(spot);
    outer->Remove(inner);
    for (int32_t i = 0; i < LightSet::kCounters; ++i) {
        EXPECT_EQ(outer->counters[i], 0) << i;
    }
    EXPECT_EQ(inner->ownerSet, nullptr);
    outer->Remove(dark);
}
