/*
 * Checks what particle shapes hand to a renderer when a system of two known records is drawn.
 * TwoRecords builds the type, shape and system, and Submissions stands in for the renderer,
 * keeping each submitted shape with its world matrix. A system draws with copies of its type's
 * shapes, made when the type is set, so the tests work on the copy and must keep the returned
 * system alive for as long as they use it.
 */
#include <vector>

#include "ParticleTesting.h"
#include "geometry/Box.h"
#include "geometry/Sprite.h"
#include "object/Property.h"
#include "particles/ParticleShapes.h"
#include "scene/Renderer.h"

namespace {

class Submissions : public Renderer {
public:
    void Submit(Shape* shape, Object*, const Matrix& world, int32_t) override { items.push_back({shape, world}); }
    struct Item {
        // Not a counted reference: whoever made the shape has to outlive the list.
        Shape* shape;
        Matrix world;
    };
    std::vector<Item> items;
};

// A system of the channels drawn by a shape of the class holding the given
// parts, with records at (1, 0, 0) and (0, 2, 0) whose next float is 0.5.
template <class T>
Ref<ParticleSystem> TwoRecords(uint32_t channels, const char* listName, std::initializer_list<Object*> parts,
                               ParticleShape** copy) {
    Ref<Particle> type = new Particle();
    type->SetChannels(channels);
    Ref<T> shape = new T();
    const Property list = Property::ForObject(shape).Find(String::Wrap(listName));
    for (Object* part : parts) {
        // Each write adds a part to the shape's list; with no parts the shape is left empty on
        // purpose.
        list.SetObject(part);
    }
    // The shape goes into the type before the system gets the type, because that is when the
    // system copies it.
    type->AddShape(shape);
    Ref<ParticleSystem> system = new ParticleSystem();
    system->SetParticle(type);
    system->Allocate(2);
    std::fill(system->Records(), system->Records() + 2 * type->Size(), uint8_t{0});
    system->At(0, 0)[0] = 1.0f;
    system->At(1, 0)[1] = 2.0f;
    // Position takes 12 bytes, so float 3 exists only in a larger record. Without the test, record
    // 0 would write into record 1's x and record 1 past the records.
    if (type->Size() > 12) {
        system->At(0, 0)[3] = 0.5f;
        system->At(1, 0)[3] = 0.5f;
    }
    *copy = static_cast<ParticleShape*>(system->ShapeCopies()[0].Get());
    return system;
}

}  // namespace

using ShapeTest = ParticleTest;

TEST_F(ShapeTest, SpritesDrawOncePerRecordScaledByTheEnergy) {
    Ref<Sprite> sprite = new Sprite();
    ParticleShape* shape = nullptr;
    Ref<ParticleSystem> system =
        TwoRecords<SpriteParticles>(ParticleChannel::kPosition | ParticleChannel::kEnergy, "Sprite", {sprite}, &shape);
    Submissions pass;
    shape->Draw(pass, IdentityMatrix);
    ASSERT_EQ(pass.items.size(), 2u);
    EXPECT_EQ(pass.items[0].shape, sprite.Get());
    EXPECT_EQ(pass.items[0].world.Row(3).x, 1.0f);
    EXPECT_EQ(pass.items[1].world.Row(3).y, 2.0f);
    for (const Submissions::Item& item : pass.items) {
        // The energy of 0.5 scales the three axes; the translation in row 3 and the corner at
        // m[15] stay as they were.
        EXPECT_EQ(item.world.m[0], 0.5f);
        EXPECT_EQ(item.world.m[5], 0.5f);
        EXPECT_EQ(item.world.m[10], 0.5f);
        EXPECT_EQ(item.world.m[15], 1.0f);
    }
    Submissions through;
    // Drawing the system reaches the same copy, so two records again give two submissions.
    system->Draw(through, IdentityMatrix);
    EXPECT_EQ(through.items.size(), 2u);
}

TEST_F(ShapeTest, NoChannelAfterTheVectorsMeansNoScaling) {
    ParticleShape* shape = nullptr;
    Ref<ParticleSystem> system = TwoRecords<SpriteParticles>(ParticleChannel::kPosition, "Sprite", {new Sprite()}, &shape);
    Submissions pass;
    shape->Draw(pass, IdentityMatrix);
    ASSERT_EQ(pass.items.size(), 2u);
    // The records hold a position alone, so there is no float to scale by and the axes stay at 1.
    EXPECT_EQ(pass.items[1].world.m[0], 1.0f);

    ParticleShape* bare = nullptr;
    Ref<ParticleSystem> unsprited = TwoRecords<SpriteParticles>(ParticleChannel::kPosition, "Sprite", {}, &bare);
    // The pass still holds the two items from above; a shape without sprites must add none through
    // either draw call.
    bare->Draw(pass, IdentityMatrix);
    bare->DrawTransformed(pass, IdentityMatrix, 1, 0);
    EXPECT_EQ(pass.items.size(), 2u);
}

TEST_F(ShapeTest, ShapesDrawAtTheRecordsUnscaled) {
    Ref<Box> box = new Box();
    ParticleShape* shape = nullptr;
    Ref<ParticleSystem> system =
        TwoRecords<ShapeParticles>(ParticleChannel::kPosition | ParticleChannel::kEnergy, "Shape", {box}, &shape);
    Submissions pass;
    shape->DrawTransformed(pass, IdentityMatrix, 1, 0);
    ASSERT_EQ(pass.items.size(), 2u);
    EXPECT_EQ(pass.items[1].world.Row(3).y, 2.0f);
    // The records do carry an energy of 0.5, but this shape class leaves it out of the matrix.
    EXPECT_EQ(pass.items[1].world.m[0], 1.0f);
}

TEST_F(ShapeTest, VertexFormatDepthSortAndCopies) {
    Ref<SpriteParticles> shape = new SpriteParticles();
    shape->AddSprite(new Sprite());
    EXPECT_EQ(shape->VertexFormat(), 74u);

    const uint32_t before = shape->flags;
    Property::ForObject(shape).Find(String::Wrap("DepthSort")).SetInt(1);
    // Comparing the whole word shows that the property changes no other flag.
    EXPECT_EQ(shape->flags, before | SpriteParticles::kDepthSort);

    // A system's copy, copied again, is new, shares the sprites and has no
    // system.
    ParticleShape* owned = nullptr;
    Ref<ParticleSystem> system = TwoRecords<SpriteParticles>(ParticleChannel::kPosition, "Sprite", {new Sprite()}, &owned);
    ASSERT_EQ(owned->System(), system.Get());
    Ref<SpriteParticles> copy = static_cast<SpriteParticles*>(owned->Clone(0));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), owned);
    EXPECT_EQ(copy->System(), nullptr);
    // The same buffer address means the sprite list is shared, not rebuilt.
    EXPECT_EQ(copy->Sprites().GetBuffer(), static_cast<SpriteParticles*>(owned)->Sprites().GetBuffer());
}
