/*
 * Calls the magnet's Apply directly with a one-entry body list and a fixed time step, then checks
 * its two effects: the turn of its world matrix towards the game's character, and the force it
 * adds to a body. The character is read from the game, so a test that wants one must make it
 * before calling Apply. Bodies sum their forces in a ForceProbe, so a pull can be compared as a
 * vector.
 */
#include <cmath>
#include <string>

#include "PlayfieldTesting.h"
#include "core/Array.h"
#include "game/objects/Magnet.h"

// A magnet as the editor makes it (Force 10, Radius 15) at the world's
// origin.
class MagnetTest : public PlayfieldTest {
protected:
    // The base set-up comes first because Place hangs the magnet in the world created there.
    void SetUp() override {
        PlayfieldTest::SetUp();
        magnet = new Magnet();
        magnet->Setup(nullptr);
        Place(magnet.Get(), 0.0f, 0.0f);
    }
    void TearDown() override {
        magnet = nullptr;
        PlayfieldTest::TearDown();
    }

    // A null body still makes a list of one null entry, not an empty list, so Magnet::Apply has to
    // cope with null entries.
    void Apply(Physics* body) {
        Array<Physics*> bodies;
        bodies.Append(body);
        magnet->Apply(bodies, 0.016f);
    }

    Ref<Magnet> magnet;
};

TEST_F(MagnetTest, ItTurnsItsYAxisToTheCharacterOnlyBeyondHalfAUnit) {
    struct Case {
        float x;
        float y;
        bool turns;
    };
    // The distances are 5, 0.5 and 0.6: the second lies on the limit and must not turn the magnet.
    const Case cases[] = {
        {3.0f, 4.0f, true},
        {-0.3f, -0.4f, false},
        {0.0f, -0.6f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        // Each row needs an unturned magnet, and the old one must leave the world first or it
        // would stay there beside the new one.
        magnet->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
        magnet = new Magnet();
        magnet->Setup(nullptr);
        Place(magnet.Get(), 0.0f, 0.0f);
        // Brings the local matrix up to date and fills the cached inverse, so the checks below can
        // tell whether Apply marked them stale.
        magnet->RefreshLocalTransforms();
        magnet->InverseWorld();
        // Not pulled while the launcher holds it, but watched.
        const Ref<Node> anchor = new Node();
        Place(anchor.Get(), 0.0f, 0.0f);
        MakeCharacter(c.x, c.y, anchor.Get());
        Apply(nullptr);
        const float* m = magnet->WorldMatrix().m;
        if (c.turns) {
            // The y axis row is the unit direction to the character and the x axis row is
            // perpendicular to it: for (3, 4) they are (0.6, 0.8) and (0.8, -0.6).
            const float length = std::sqrt(c.x * c.x + c.y * c.y);
            EXPECT_NEAR(m[0], c.y / length, 1e-6f);
            EXPECT_NEAR(m[1], -c.x / length, 1e-6f);
            EXPECT_NEAR(m[4], c.x / length, 1e-6f);
            EXPECT_NEAR(m[5], c.y / length, 1e-6f);
            EXPECT_FALSE(magnet->IsLocalCurrent());
            EXPECT_EQ(magnet->world.inverse.m[15], 0.0f);
        } else {
            EXPECT_EQ(m[0], 1.0f);
            EXPECT_EQ(m[1], 0.0f);
            EXPECT_EQ(m[4], 0.0f);
            EXPECT_EQ(m[5], 1.0f);
            EXPECT_TRUE(magnet->IsLocalCurrent());
            EXPECT_EQ(magnet->world.inverse.m[15], 1.0f);
        }
        anchor->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
}

TEST_F(MagnetTest, ItTurnsWithItsScaleAndWhatHangsBelowItTurnsWithIt) {
    magnet->world.SetScale(2.0f);
    // The scale was set on the world matrix alone, so the local one has to be brought into line
    // with it.
    magnet->UpdateLocalFromWorld();
    const Ref<Node> kid = new Node();
    Place(kid.Get(), 0.0f, 1.0f, magnet.Get());
    ASSERT_FLOAT_EQ(kid->WorldPosition().y, 2.0f);
    MakeCharacter(3.0f, 4.0f);
    Apply(nullptr);
    const float* m = magnet->WorldMatrix().m;
    // These are the unit axes for (3, 4) times the scale of 2, so the turn must not reset the
    // scale.
    EXPECT_NEAR(m[0], 1.6f, 1e-5f);
    EXPECT_NEAR(m[1], -1.2f, 1e-5f);
    EXPECT_NEAR(m[4], 1.2f, 1e-5f);
    EXPECT_NEAR(m[5], 1.6f, 1e-5f);
    EXPECT_NEAR(m[10], 2.0f, 1e-5f);
    // The kid a unit up the magnet's y axis now stands towards the character.
    EXPECT_NEAR(kid->WorldPosition().x, 1.2f, 1e-5f);
    EXPECT_NEAR(kid->WorldPosition().y, 1.6f, 1e-5f);
    EXPECT_NEAR(kid->LocalMatrix().Row(3).y, 1.0f, 1e-5f);
}

TEST_F(MagnetTest, ItPullsFreeBodiesWithinItsRadiusByItsForceWhileTheCharacterIsASibling) {
    struct Case {
        const char* name;
        float x;
        float y;
        uint32_t locks;
        bool sibling;
        Vector pull;
    };
    // The slanted body is 5 units away, so its unit direction to the magnet, (0.6, 0.8), times
    // force 10 gives (6, 8). The radius is exclusive: 14.9 gets the full pull, 15 none. Only locks
    // on all three axes together stop it.
    const Case cases[] = {
        {"near", 5.0f, 0.0f, 0, true, {-10.0f, 0.0f, 0.0f}},
        // No fall-off inside the radius.
        {"at the rim", 0.0f, -14.9f, 0, true, {0.0f, 10.0f, 0.0f}},
        {"slanted", -3.0f, -4.0f, 0, true, {6.0f, 8.0f, 0.0f}},
        {"outside", 15.0f, 0.0f, 0, true, ZeroVector},
        {"character elsewhere", 5.0f, 0.0f, 0, false, ZeroVector},
        {"locked in x, y and z", 5.0f, 0.0f, PhysicsFlag::kLockX | PhysicsFlag::kLockY | PhysicsFlag::kLockZ, true,
         ZeroVector},
        {"locked in x and y", 5.0f, 0.0f, PhysicsFlag::kLockX | PhysicsFlag::kLockY, true, {-10.0f, 0.0f, 0.0f}},
        // No direction to pull in.
        {"at the magnet", 0.0f, 0.0f, 0, true, ZeroVector},
    };
    const Ref<Node> anchor = new Node();
    Place(anchor.Get(), 0.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At 20 units the character is itself beyond the radius, which must not stop the pull on
        // other bodies.
        MakeCharacter(0.0f, 20.0f, c.sibling ? nullptr : anchor.Get());
        ForceProbe* body = BodyAt(c.x, c.y);
        body->physicsFlags |= c.locks;
        Apply(body);
        EXPECT_NEAR(body->total.x, c.pull.x, 1e-5f);
        EXPECT_NEAR(body->total.y, c.pull.y, 1e-5f);
        EXPECT_EQ(body->total.z, 0.0f);
        // The tree keeps the body alive through its owner, so the raw pointer must not be used
        // after this. Removing the character too keeps an old sibling out of the next row.
        body->owner->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
        game->character->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
}

TEST_F(MagnetTest, WithoutACharacterItNeitherTurnsNorPulls) {
    ForceProbe* body = BodyAt(5.0f, 0.0f);
    Apply(body);
    // Counts the calls, so even a push of zero force would fail; with a sibling character this
    // body would get -10 in x.
    EXPECT_EQ(body->pushes, 0);
    EXPECT_EQ(magnet->WorldMatrix().m[0], 1.0f);
    EXPECT_TRUE(magnet->IsLocalCurrent());
}
