/*
 * Checks that the World library and the hole templates hold what the game code relies on, by
 * loading them through ResourceManager and inspecting the nodes that come out. Tiles gathers the
 * library's nodes and AnimationIds lists the animation names of one; the first test works from
 * lookup maps built over them. The later tests create fresh nodes by name, and the facade test
 * also puts each one in a hole of its own and measures the mesh built from it. The tests end by
 * expecting Errors() to be empty, so a reported problem fails them even when the nodes look right.
 */
#include "ContentTesting.h"

#include <cmath>
#include <map>
#include <set>

#include "animation/Animation.h"
#include "animation/NodeAnimator.h"
#include "geometry/Box.h"
#include "geometry/Mesh.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/objects/Cannon.h"
#include "game/objects/Facade.h"
#include "game/objects/Projectile.h"
#include "persist/Resource.h"
#include "persist/XMLObjectStream.h"
#include "scene/Container.h"
#include "scene/Shape.h"

namespace {

using WorldContent = ContentTest;

// The library's nodes, as the editor's palette collects them.
std::vector<Node*> Tiles() {
    Resource library(&ResourceKind::Objects, Resource::kRead, String::Wrap("World"));
    ResourceManager::Load(library, false);
    Array<Ref<Object>> loaded;
    // The search goes by class alone, so nodes loaded from other documents can turn up too. The
    // history check below keeps those that came from "World" and passes over nodes without a
    // history.
    ResourceManager::FindLoaded(loaded, Node::StaticClass());
    std::vector<Node*> tiles;
    for (const Ref<Object>& object : loaded) {
        Node* node = static_cast<Node*>(object.Get());
        const History* history = node->GetHistory();
        if (history && history->document.EqualsText("World")) {
            tiles.push_back(node);
        }
    }
    // These are plain pointers, and the counted references in loaded end here, so something else
    // must keep the nodes alive while a caller uses them.
    return tiles;
}

// A node without an Animator gives an empty set, so a caller's check for an id fails normally
// instead of reading through null.
std::set<std::string> AnimationIds(Node* node) {
    std::set<std::string> ids;
    if (Animator* animator = ObjectCast<Animator>(node->FindComponent(Animator::StaticClass()))) {
        for (int32_t i = 0; i < animator->AnimationCount(); ++i) {
            ids.insert(animator->GetAnimation(i)->GetName().Text());
        }
    }
    return ids;
}

TEST_F(WorldContent, EveryGameObjectHasOneTileWithItsAnimationsAndTheSceneryCarriesFacadeOutlines) {
    const std::vector<Node*> tiles = Tiles();
    std::map<std::string, int> classes;
    std::map<std::string, Node*> byName;
    for (Node* tile : tiles) {
        ++classes[tile->GetClass()->name.Text()];
        // Tiles sharing a name overwrite one another here, while the class count above still sees
        // them all.
        byName[tile->GetName().Text()] = tile;
    }
    for (const char* gameClass : {"Barrel", "Goal", "ProjectileCannon", "Token", "Flipper", "Bumper",
                                  "Destructablock", "Bomb", "Magnet", "Bubble", "Rope", "Projectile"}) {
        // Indexing the map with an absent class inserts a zero, so a missing tile is reported as 0
        // against 1, with its class name.
        EXPECT_EQ(classes[gameClass], 1) << gameClass;
    }
    // A cannon fired by hand and an automatic one.
    ASSERT_EQ(classes["Cannon"], 2);
    // An absent name yields a null pointer from the map, so this must stop the test before the
    // properties of either cannon are read.
    ASSERT_TRUE(byName["Cannon"] && byName["AutoCannon"]);
    const Property autoFire = Property::ForObject(byName["AutoCannon"]).Find(String::Wrap("AutoFire"));
    EXPECT_EQ(autoFire.GetInt(), 1);
    EXPECT_EQ(Property::ForObject(byName["Cannon"]).Find(String::Wrap("AutoFire")).GetInt(), 0);
    EXPECT_EQ(ObjectCast<ProjectileCannon>(byName["ProjectileCannon"])->firePattern.Count(), 4);
    for (const char* cannon : {"Cannon", "AutoCannon", "ProjectileCannon"}) {
        const std::set<std::string> ids = AnimationIds(byName[cannon]);
        for (const char* id : {"Fire", "Ready", "Aim", "Loaded", "Idle"}) {
            // Extra animations are allowed on a cannon. The flipper below is compared as a whole
            // set, so there a second animation would fail.
            EXPECT_TRUE(ids.count(id)) << cannon << " " << id;
        }
    }
    for (const char* activated : {"Barrel", "Goal", "Star", "Bumper", "Crate", "Bomb"}) {
        EXPECT_TRUE(AnimationIds(byName[activated]).count("Activate")) << activated;
    }
    // A flipper swings by its "Fire".
    EXPECT_EQ(AnimationIds(byName["Flipper"]), std::set<std::string>{"Fire"});
    Shape* collision = ObjectCast<Shape>(byName["Bubble"]->FindComponentByName(String::Wrap("Collision")));
    ASSERT_TRUE(collision);
    EXPECT_EQ(collision->GetClass()->name.Text(), std::string("Sphere"));
    for (const char* scenery : {"Ground", "StoneBlock", "Plank", "Ramp", "Wall"}) {
        ASSERT_TRUE(byName[scenery]) << scenery;
        Component* outline = byName[scenery]->FindComponentByName(String::Wrap("Facade"));
        ASSERT_TRUE(outline) << scenery;
        EXPECT_EQ(outline->GetClass()->name.Text(), std::string("Curve")) << scenery;
        // An outline for the editor and the facade, not drawn itself.
        EXPECT_FALSE(outline->HasFlags(ComponentFlag::kVisible)) << scenery;
    }
    EXPECT_TRUE(ObjectCast<Projectile>(Shared("World#Cannonball").Get()));
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

TEST_F(WorldContent, TheTemplatesAreHolesOfBackdropNodes) {
    for (const char* name : {"Clouds", "Meadow"}) {
        SCOPED_TRACE(name);
        Resource record(&GameKinds::Templates(), Resource::kRead, String::Wrap(name));
        ASSERT_TRUE(record.Exists());
        // This reference owns the new node; the plain hole pointer below is good for as long as it
        // is held.
        const Ref<Object> read = ResourceManager::CreateNodeFromResource(record, 0);
        // A hole, as a hole takes only a hole's kids as its template's.
        Hole* hole = ObjectCast<Hole>(read.Get());
        ASSERT_TRUE(hole);
        const Array<Ref<Node>> kids = hole->GetKids();
        // The loop below would pass without checking anything if there were no kids, so the count
        // is settled first.
        ASSERT_GE(kids.Count(), 3);
        for (const Ref<Node>& kid : kids) {
            EXPECT_TRUE(kid->FindComponent(Shape::StaticClass())) << kid->GetName().Text();
        }
    }
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

// A tile placed alone on a play area fills the ground beneath its top with
// its facade, straight down to the bottom, and nothing above it or beside it.
TEST_F(WorldContent, EverySceneryTileFacadeFillsStraightDownFromItsTop) {
    for (const char* name : {"Ground", "StoneBlock", "Plank", "Ramp", "Wall"}) {
        SCOPED_TRACE(name);
        const Ref<Hole> hole = new Hole();
        Ref<Box> volume = new Box();
        // Half sizes: the play area is 40 wide, 20 high and 4 deep. The height is what the
        // expected bottom further down is worked out from.
        volume->half = {20.0f, 10.0f, 2.0f};
        hole->Volume = volume.Get();
        const std::string resource = std::string("World#") + name;
        const Ref<Node> tile =
            ObjectCast<Node>(ResourceManager::CreateNode(String::Wrap(resource.c_str()), 0, true, false).Get());
        ASSERT_TRUE(tile);
        tile->MoveUnder(hole.Get());
        const Box* block = ObjectCast<Box>(tile->FindComponent(Box::StaticClass()));
        ASSERT_TRUE(block);
        // The tile's front as placed (a ramp is turned).
        float left = INFINITY;
        // Starting from the infinities lets the first corner replace the bounds, wherever the tile
        // lies.
        float right = -INFINITY;
        float top = -INFINITY;
        for (const float sx : {-1.0f, 1.0f}) {
            for (const float sy : {-1.0f, 1.0f}) {
                Vector corner;
                // The corners go through the world matrix because a turned block's half sizes no
                // longer give its extent. A block with halves 2 and 1, given a quarter turn about
                // z at the origin, reaches from -1 to 1 across and up to 2.
                tile->WorldMatrix().Transform({sx * block->half.x, sy * block->half.y, 0.0f}, corner);
                left = std::fmin(left, corner.x);
                right = std::fmax(right, corner.x);
                top = std::fmax(top, corner.y);
            }
        }
        // The volume and the tile must both be in place before this call, as the mesh read next is
        // the result of building from them.
        hole->facade.Build();
        const Mesh* mesh = hole->facade.OutlineMesh.Get();
        ASSERT_TRUE(mesh);
        int32_t stride = 0;
        const uint8_t* vertices = mesh->GetElement(Format::kPositionElement, stride);
        float lowest = INFINITY;
        float highest = -INFINITY;
        const float rounding = 1e-3f;
        for (int32_t i = 0; i < mesh->VertexCount(Format::kPositionElement); ++i) {
            // The stride counts bytes, so the step is taken on the byte pointer before the cast to
            // a position. Widening the index first keeps the product from being worked out in 32
            // bits.
            const Vector& at = *reinterpret_cast<const Vector*>(vertices + static_cast<size_t>(i) * stride);
            EXPECT_GE(at.x, left - rounding);
            EXPECT_LE(at.x, right + rounding);
            lowest = std::fmin(lowest, at.y);
            highest = std::fmax(highest, at.y);
        }
        // The half height of 10 plus 0.1: the fill reaches slightly past the bottom of the play
        // area.
        EXPECT_NEAR(lowest, -10.1f, rounding);
        EXPECT_LE(highest, top + rounding);
        // Together with the check above, the outline's top may lie up to half a unit under the
        // block's highest corner but not over it. A mesh without vertices fails here too, since
        // highest would still be minus infinity.
        EXPECT_GT(highest, top - 0.5f);
    }
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

// The palette's ramp, placed as it comes, rises towards +x, the way the
// holes run from the tee.
TEST_F(WorldContent, TheRampRisesTowardsPlusX) {
    const Ref<Node> ramp = ObjectCast<Node>(ResourceManager::CreateNode(String::Wrap("World#Ramp"), 0, true, false).Get());
    ASSERT_TRUE(ramp);
    EXPECT_GT(RampRise(ramp.Get()), 0.5f);
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

}  // namespace
