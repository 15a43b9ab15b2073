/*
 * Checks sprites and backdrops, flat rectangles given by a centre and half extents. Setup supplies
 * the default size and texture corners, and ComputeVolume must be called again after the extents
 * change. The ordinary ray cast on a backdrop finds nothing, while a sprite has a separate test,
 * FacingHit, that treats the rectangle as turned to the viewer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ShapeTesting.h"
#include "core/RayQuery.h"
#include "geometry/Sprite.h"
#include "object/Property.h"

TEST(Sprites, SetupGivesAUnitSquareOfTheWholeTexture) {
    Ref<Sprite> sprite = new Sprite();
    Ref<Object> owner = new Object();
    sprite->Setup(owner);
    EXPECT_EQ(sprite->extents.x, 0.5f);
    EXPECT_EQ(sprite->extents.y, 0.5f);
    EXPECT_EQ(sprite->uv0.x, 0.0f);
    EXPECT_EQ(sprite->uv1.x, 1.0f);
    EXPECT_EQ(sprite->uv1.y, 1.0f);
    EXPECT_EQ(sprite->centre.z, 0.0f);
    sprite->ComputeVolume();
    EXPECT_FLOAT_EQ(sprite->radius, std::sqrt(0.5f));

    sprite->extents = {3.0f, 4.0f};
    sprite->centre = {10.0f, 0.0f, 0.0f};
    sprite->ComputeVolume();
    // The radius is the length of the half extents, 3 and 4; the centre at x 10 does not enlarge
    // it.
    EXPECT_FLOAT_EQ(sprite->radius, 5.0f);
    EXPECT_EQ(sprite->kind, 7);
}

TEST(Sprites, CopiesHaveNoMaterialAndRaysNeverHit) {
    Ref<Backdrop> backdrop = new Backdrop();
    EXPECT_EQ(Text(backdrop->GetClass()->name), "Backdrop");
    EXPECT_FALSE(backdrop->IsA(Sprite::StaticClass()));
    Ref<Object> material = new Object();
    backdrop->SetMaterial(material, 5);
    EXPECT_EQ(backdrop->GetMaterial(0), material.Get());
    backdrop->extents = {1.0f, 2.0f};
    // The copy takes the extents but starts without a material, so its user has to set one before
    // expecting the same drawing.
    Ref<Backdrop> copy = new Backdrop(*backdrop);
    EXPECT_EQ(copy->GetMaterial(0), nullptr);
    EXPECT_EQ(copy->extents.y, 2.0f);

    RayQuery query;
    EXPECT_FALSE(backdrop->RayCast(query, query));
    EXPECT_EQ(backdrop->VertexFormat(), 10u);

    SubmitList renderer;
    backdrop->Draw(renderer, IdentityMatrix);
    ASSERT_EQ(renderer.items.size(), 1u);
    EXPECT_EQ(renderer.items[0].shader, material.Get());
    EXPECT_EQ(renderer.items[0].part, -1);

    EXPECT_EQ(Property::ForObject(backdrop).Resolve(String::Wrap("Extents")).GetVector2().y, 2.0f);
}

TEST(Sprites, ARayMeetsTheRectangleDrawnUprightBeforeTheEyeAsTheWorldScalesIt) {
    Sprite sprite;
    sprite.centre = {0.0f, 1.0f, 0.0f};
    sprite.extents = {1.0f, 2.0f};
    // Held turned a quarter about z, doubled, at (5, 0, 0): the centre
    // stands at (3, 0, 0) and, seen along z, the rectangle spans x 1 to 5
    // and y -4 to 4 whatever the turn.
    Matrix world = IdentityMatrix;
    world(0, 0) = 0.0f;
    world(0, 1) = 2.0f;
    world(1, 0) = -2.0f;
    world(1, 1) = 0.0f;
    world(2, 2) = 2.0f;
    world(3, 0) = 5.0f;
    struct Case {
        float x, y, fromZ;
        bool hit;
    };
    // A rectangle that turned with the world would span x -1 to 7 and y -2 to 2. The second and
    // third rows would then miss and (6, 0) would hit, so these rows prove that only place and
    // scale are taken. The last row starts beyond the plane and points away from it.
    const Case cases[] = {
        {3.0f, 0.0f, -10.0f, true},  {4.9f, 3.9f, -10.0f, true},  {1.1f, -3.9f, -10.0f, true},
        {5.2f, 0.0f, -10.0f, false}, {3.0f, 4.2f, -10.0f, false}, {6.0f, 0.0f, -10.0f, false},
        {3.0f, 0.0f, 10.0f, false},
    };
    for (const Case& c : cases) {
        // Starts at a value no hit gives, to show that a miss leaves it alone. A hit is counted in
        // steps of the direction: 10 units at 0.5 a step make 20.
        float t = -1.0f;
        EXPECT_EQ(sprite.FacingHit(world, IdentityMatrix, {c.x, c.y, c.fromZ}, {0.0f, 0.0f, 0.5f}, t), c.hit)
            << c.x << ", " << c.y << " from z " << c.fromZ;
        EXPECT_EQ(t, c.hit ? 20.0f : -1.0f) << c.x << ", " << c.y;
    }
}
