/*
 * Checks that a list of resource names resolves in the built content module and that three
 * particle effects have the structure expected of them. LoadedNames pairs each name with its
 * resource kind, and the first test picks its way of looking a name up by that kind. The second
 * test walks each effect from particle type to shape to sprite. Both end by requiring an empty
 * error list, so a lookup that succeeds but reports an error still fails.
 */
#include "ContentTesting.h"

#include "geometry/Sprite.h"
#include "particles/Particle.h"
#include "particles/ParticleShapes.h"
#include "game/GameKinds.h"
#include "persist/Resource.h"

namespace {

using ModuleNames = ContentTest;

struct Name {
    ResourceKind* kind;
    const char* name;
};

// Every name the game loads from its module.
std::vector<Name> LoadedNames() {
    std::vector<Name> names = {
        {&ResourceKind::Fonts, "Arial20"},      {&ResourceKind::Fonts, "Gilligan24"},
        {&ResourceKind::Fonts, "Gilligan32"},   {&ResourceKind::Fonts, "Score"},
        {&ResourceKind::Textures, "UI"},        {&ResourceKind::Objects, "Effects#Sparkle"},
        {&ResourceKind::Objects, "Effects#Bubbles"}, {&ResourceKind::Objects, "Effects#Juice"},
        {&ResourceKind::Objects, "Dialogs#HowToSkip"}, {&ResourceKind::Objects, "Dialogs#FirstShot"},
        {&ResourceKind::Objects, "Dialogs#Cannons"},   {&ResourceKind::Objects, "Dialogs#Bubbles"},
        {&ResourceKind::Objects, "World#Cannonball"},  {&ResourceKind::Objects, "WobbleTot#GreenTot"},
        {&ResourceKind::Objects, "Tee"},               {&ResourceKind::Objects, "Quince#GoldenQuince"},
        {&ResourceKind::Objects, "Quince#RosyQuince"}, {&GameKinds::Templates(), "Clouds"},
    };
    // Taken from the bank's own table, so a sound added there is checked here with no edit to the
    // list above.
    for (const char* sound : kBankSoundNames) {
        names.push_back({&ResourceKind::Sounds, sound});
    }
    return names;
}

TEST_F(ModuleNames, EveryNameTheGameLoadsResolvesWithoutAnError) {
    for (const Name& entry : LoadedNames()) {
        SCOPED_TRACE(entry.name);
        // Kinds are compared by address. Objects are really loaded through Shared; for fonts,
        // textures, sounds and templates it is enough that the record exists.
        if (entry.kind == &ResourceKind::Objects) {
            EXPECT_TRUE(Shared(entry.name));
        } else {
            Resource record(entry.kind, Resource::kRead, String::Wrap(entry.name));
            EXPECT_TRUE(record.Exists());
        }
    }
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

TEST_F(ModuleNames, EachEffectIsAParticleTypeDrawnAsTexturedSprites) {
    for (const char* name : {"Effects#Sparkle", "Effects#Bubbles", "Effects#Juice"}) {
        SCOPED_TRACE(name);
        // This reference is held for the whole pass, as the raw pointers below point into the
        // object.
        const Ref<Object> object = Shared(name);
        Particle* type = ObjectCast<Particle>(object.Get());
        ASSERT_TRUE(type);
        EXPECT_TRUE(type->Has(ParticleChannel::kPosition) && type->Has(ParticleChannel::kEnergy));
        // An ASSERT, as index 0 is read next; a failure ends the test, leaving later effects
        // unchecked.
        ASSERT_EQ(type->Shapes().Count(), 1);
        SpriteParticles* shape = ObjectCast<SpriteParticles>(type->Shapes()[0].Get());
        ASSERT_TRUE(shape);
        ASSERT_EQ(shape->Sprites().Count(), 1);
        Sprite* sprite = ObjectCast<Sprite>(shape->Sprites()[0].Get());
        ASSERT_TRUE(sprite);
        EXPECT_GT(sprite->extents.x, 0.0f);
    }
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

}  // namespace
