/*
 * Tests how a bubble catches the current character, carries it upward and lets it go, and how it
 * is configured, copied, drawn and collided with. A carrying test places a bubble and a character,
 * sends kSensorEnter through Send, then reads the bubble, the character and the game's pending
 * action. ExpectCarried and ExpectLetGo describe the two ends of that path, where parent, body and
 * held flag change together. Steered runs a world update and zeroes the speed of the bubble's
 * current body, which during a carry is the character's, so checks of motion come before it. The
 * probes record what reaches a component, a renderer or a struck node.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CollisionProbes.h"
#include "PlayfieldTesting.h"
#include "audio/Sound.h"
#include "game/Hole.h"
#include "game/SoundEffects.h"
#include "game/editor/WorldBuffer.h"
#include "game/objects/Barrel.h"
#include "game/objects/Bubble.h"
#include "game/objects/Token.h"
#include "geometry/Box.h"
#include "object/Clock.h"
#include "particles/Emitter.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "persist/ByteStreamBuffer.h"
#include "render/Materials.h"
#include "scene/DiscreteCollider.h"
#include "scene/Message.h"
#include "scene/Renderer.h"

namespace {

// The collision tests expect kSolid to be dropped just while a part of the character is met, and
// both bits to be set again afterwards.
constexpr uint32_t kSolidSensor = ComponentFlag::kSolid | ComponentFlag::kSensor;

// An "Effects" library with the burst's particle type, "Bubbles".
const char* const kEffects =
    "<Library id=\"0\">\n\t<Contents length=\"1\">\n\t\t<Particle id=\"1\">\n\t\t\t<Name>Bubbles</Name>\n"
    "\t\t\t<Channels>Position,Velocity,Energy</Channels>\n\t\t</Particle>\n\t</Contents>\n</Library>\n";

// Notes the message ids that reach it.
class HeardProbe : public Component {
public:
    int32_t Receive(Message* message) override {
        heard.push_back(message->id);
        return 0;
    }
    // Stays empty when the bubble keeps a message to itself, which is how a test sees that nothing
    // was passed on to the components.
    std::vector<int32_t> heard;
};

// A pass that notes the shapes it is handed with their materials.
class DrawList : public Renderer {
public:
    void Submit(Shape* shape, Object* shader, const Matrix&, int32_t) override {
        drawn.push_back({shape, shader});
    }
    // Holds plain pointers in the order of submission, so a test has to read them while the drawn
    // bubble is still alive.
    std::vector<std::pair<Shape*, Object*>> drawn;
};

// What a node met by the bubble saw of the bubble's sphere.
struct Meeting {
    int met = 0;
    float radius = 0.0f;
    bool solid = false;

    // Copies the values at the moment of the call, because the bubble changes its sphere for the
    // length of a meeting and restores it before returning. The cast relies on the other node
    // being a Bubble.
    void Note(Node* bubble) {
        const Sphere& sphere = static_cast<Bubble*>(bubble)->OwnSphere();
        ++met;
        radius = sphere.sphereRadius;
        solid = sphere.HasFlags(ComponentFlag::kSolid);
    }
};

// The bubble's collision reaches these through the node's own operation.
template <class Base>
class Meets : public Base {
public:
    // Both operations count into the same record, so a test that calls Collide and CollideShapes
    // once each expects met to be 2.
    void Collide(Node* other, DiscreteCollider&, Node*, const Ref<Component>*, int32_t) override { seen.Note(other); }
    void CollideShapes(Node* other, DiscreteCollider&, Node*, const Ref<Component>*, int32_t) override {
        seen.Note(other);
    }
    Meeting seen;
};
using NodeMeets = Meets<Node>;
using BarrelMeets = Meets<Barrel>;

// Bubbles in the play field with the game's character. Each bubble has a
// body of its own and a "Collision" sphere of radius 0.4, solid and sensor.
class BubbleTest : public PlayfieldTest {
protected:
    // The local reference ends with this call, so the returned pointer relies on the world to keep
    // the bubble alive. A test that takes the bubble out of the world holds a reference of its
    // own.
    Bubble* BubbleAt(float x, float y) {
        const Ref<Bubble> bubble = new Bubble();
        bubble->AddComponent(Ref<Physics>(new Physics()).Get(), true);
        bubble->AddComponent(CollisionSphere(0.4f, kSolidSensor).Get(), true);
        Place(bubble.Get(), x, y);
        return bubble.Get();
    }
    static Ref<Sphere> CollisionSphere(float radius, uint32_t bits, const char* name = Bubble::kCollisionName) {
        const Ref<Sphere> sphere = new Sphere(radius, false);
        sphere->SetName(String::Wrap(name));
        // The bits are added to the flags a new sphere already has, not put in their place.
        sphere->flags |= bits;
        return sphere;
    }
    // The character at (x, y) with its own body moving.
    WobbleTot* CharacterAt(float x, float y) {
        WobbleTot* tot = MakeCharacter(x, y);
        // The values differ from each other and from zero, so that a catch or release that resets
        // or mixes up the motion shows in the checks.
        tot->physics->velocity = {1.0f, 2.0f, 0.0f};
        tot->physics->spin = {0.0f, 0.0f, 3.0f};
        return tot;
    }
    // Goes straight to Receive, so no collision has to be staged to produce the message. A result
    // of 1 means the bubble took it.
    static int32_t Send(Bubble* bubble, int32_t id, Object* subject) {
        Message message(id, subject, bubble);
        return bubble->Receive(&message);
    }
    PendingAction& Pending() { return game->Controls().pending; }
    // The bank's sounds and the effects, without a sound device.
    void LoadContent() {
        // Both kinds of content are written before the load, and SoundEffects looks up its sounds
        // last, once there is something to find.
        WriteBankSounds();
        WriteObjects("Effects.cog", kEffects);
        LoadRootAndUser();
        SoundEffects::Get().Load();
    }
    // True when a frame of the world's updates steered the bubble's body.
    bool Steered(Bubble* bubble) {
        // From zero, a rise shows as a y speed other than 0. This wipes the motion of whichever
        // body the bubble has now, and the step set below stays in force for later updates in the
        // same test.
        bubble->physics->velocity = ZeroVector;
        SetStep(0.016f);
        // The world is updated rather than the bubble called directly, because the question is
        // whether the bubble receives updates from its container at all. An empty one is expected
        // not to.
        world->Update();
        return bubble->physics->velocity.y != 0.0f;
    }
    // The bubble carries the character: the character's own body, without
    // gravity, moves the two of them.
    static void ExpectCarried(Bubble* bubble, WobbleTot* tot) {
        Physics* body = tot->OwnBody();
        EXPECT_EQ(bubble->Captive(), tot);
        EXPECT_EQ(tot->GetParent(), bubble);
        // One body serves both nodes. Each reaches it through physics, but its owner is the
        // bubble, so the body moves the bubble and the character follows as its child.
        EXPECT_EQ(bubble->physics, body);
        EXPECT_EQ(body->owner, bubble);
        EXPECT_EQ(tot->physics, body);
        EXPECT_TRUE(body->HasPhysicsFlags(PhysicsFlag::kHeld));
    }
    // The character is free under the parent at (x, y) with its own body;
    // the bubble has its own body back and waits for nothing.
    void ExpectLetGo(Bubble* bubble, Physics* bubbleBody, WobbleTot* tot, Node* parent, float x, float y) {
        Physics* body = tot->OwnBody();
        EXPECT_EQ(bubble->Captive(), nullptr);
        EXPECT_EQ(tot->GetParent(), parent);
        EXPECT_FLOAT_EQ(tot->WorldPosition().x, x);
        EXPECT_FLOAT_EQ(tot->WorldPosition().y, y);
        EXPECT_EQ(tot->physics, body);
        EXPECT_EQ(body->owner, tot);
        EXPECT_FALSE(body->HasPhysicsFlags(PhysicsFlag::kHeld));
        // The bubble's body has to be back in both places, as the active physics and among the
        // components, with the saved slot emptied. During a carry it is in the saved slot alone.
        EXPECT_EQ(bubble->physics, bubbleBody);
        EXPECT_EQ(bubble->SavedBody(), nullptr);
        EXPECT_GE(bubble->IndexOf(bubbleBody), 0);
        EXPECT_EQ(bubble->riseFactor, 1.0f);
        EXPECT_EQ(Pending().Target(), nullptr);
        // Comes last because it runs a world update. The bubble has its own body again by now, so
        // zeroing that speed leaves the character's motion for the caller to check.
        EXPECT_FALSE(Steered(bubble));
    }
};

}  // namespace

TEST_F(BubbleTest, ACollisionSphereConfiguresTheOwnSphereInItsPlace) {
    const Ref<Bubble> bubble = new Bubble();
    // The sphere exists from construction with radius 0.5, but it is not a component, and
    // collisionRadius stays 0, until a "Collision" sphere is added.
    EXPECT_EQ(bubble->OwnSphere().sphereRadius, 0.5f);
    EXPECT_EQ(bubble->IndexOf(&bubble->OwnSphere()), -1);
    EXPECT_EQ(bubble->collisionRadius, 0.0f);

    const Ref<Sphere> given = CollisionSphere(0.8f, kSolidSensor);
    given->centre = {0.0f, 0.25f, 0.0f};
    given->subdivisions = 3;
    EXPECT_TRUE(bubble->AddComponent(given.Get(), true));
    const Sphere& own = bubble->OwnSphere();
    EXPECT_EQ(Text(own.name), "Collision");
    EXPECT_EQ(own.flags, given->flags);
    EXPECT_EQ(own.centre.y, 0.25f);
    EXPECT_EQ(own.sphereRadius, 0.8f);
    EXPECT_EQ(own.subdivisions, 3);
    // The bounding radius is measured from the node's origin and so includes the offset of the
    // centre: 0.25 + 0.8 = 1.05.
    EXPECT_FLOAT_EQ(own.radius, 1.05f);
    EXPECT_EQ(bubble->collisionRadius, 0.8f);
    EXPECT_GE(bubble->IndexOf(&own), 0);
    // The given sphere is a source of settings and is not kept as a component. Code that holds on
    // to it after adding it changes nothing in the bubble.
    EXPECT_EQ(bubble->IndexOf(given.Get()), -1);

    // A second one configures the sphere again; the radius the bubble
    // collides with stays the first.
    EXPECT_TRUE(bubble->AddComponent(CollisionSphere(1.2f, kSolidSensor).Get(), true));
    // The reference taken earlier still reads the right sphere, since the second call reconfigures
    // the same object instead of replacing it.
    EXPECT_EQ(own.sphereRadius, 1.2f);
    EXPECT_EQ(bubble->collisionRadius, 0.8f);
    // One component after two additions: the own sphere is not listed twice.
    EXPECT_EQ(bubble->ComponentCount(), 1);
}

TEST_F(BubbleTest, OtherPartsAreAddedAsTheyAre) {
    const Ref<Box> box = new Box(1.0f, 1.0f, 1.0f, false);
    box->SetName(String::Wrap("Collision"));
    // Each part misses one condition for being absorbed: the name differs in case, the name is
    // another one, the type is not Sphere, or both fail.
    const Ref<Component> parts[] = {CollisionSphere(0.8f, kSolidSensor, "collision"),
                                    CollisionSphere(0.8f, kSolidSensor, "Outline"), box, new Physics()};
    const Ref<Bubble> bubble = new Bubble();
    for (const Ref<Component>& part : parts) {
        EXPECT_TRUE(bubble->AddComponent(part.Get(), true));
        EXPECT_GE(bubble->IndexOf(part.Get()), 0);
    }
    EXPECT_EQ(bubble->IndexOf(&bubble->OwnSphere()), -1);
    EXPECT_EQ(bubble->collisionRadius, 0.0f);
}

TEST_F(BubbleTest, ACopyCarriesASphereOfItsOwnConfiguredTheSame) {
    Bubble* bubble = BubbleAt(1.0f, 2.0f);
    const Ref<Object> made = bubble->Clone(0);
    Bubble* copy = ObjectCast<Bubble>(made.Get());
    ASSERT_NE(copy, nullptr);
    const Sphere& own = copy->OwnSphere();
    // The sphere is held by the bubble itself as well as listed among its components, so a copy
    // must list its own. Were the original's listed instead, resizing one bubble for a collision
    // would resize both.
    EXPECT_NE(&own, &bubble->OwnSphere());
    EXPECT_GE(copy->IndexOf(&own), 0);
    EXPECT_EQ(copy->IndexOf(&bubble->OwnSphere()), -1);
    EXPECT_EQ(Text(own.name), "Collision");
    EXPECT_EQ(own.sphereRadius, 0.4f);
    EXPECT_EQ(own.flags, bubble->OwnSphere().flags);
    EXPECT_EQ(copy->collisionRadius, 0.4f);
}

TEST_F(BubbleTest, TheOwnSphereTakesTheCollisionSpheresMaterialToBeDrawnCopiedAndSaved) {
    const Ref<UberShader> look = new UberShader();
    look->colour = {0.7f, 0.85f, 1.0f, 0.4f};
    const Ref<Sphere> given = CollisionSphere(0.8f, kSolidSensor);
    given->SetMaterial(look.Get(), 0);
    const Ref<Bubble> bubble = new Bubble();
    bubble->AddComponent(given.Get(), true);
    EXPECT_EQ(bubble->OwnSphere().GetMaterial(0), look.Get());
    DrawList pass;
    bubble->Draw(pass, IdentityMatrix);
    ASSERT_EQ(pass.drawn.size(), 1u);
    EXPECT_EQ(pass.drawn[0].first, &bubble->OwnSphere());
    EXPECT_EQ(pass.drawn[0].second, look.Get());
    // And a hole saved with it keeps its look.
    ByteStreamBuffer bytes;
    // Saving goes through the component list, where the own sphere stands for the one that was
    // given, so the material has to be on it to reach the text.
    ASSERT_TRUE(WriteObjectToBuffer(bytes, bubble.Get()));
    const std::string text(reinterpret_cast<const char*>(bytes.Data()->Data()), bytes.Length());
    EXPECT_NE(text.find("<UberShader"), std::string::npos) << text;

    // A bubble placed from the editor's tile is a copy of one read.
    const Ref<Object> made = bubble->Clone(0);
    Bubble* copy = ObjectCast<Bubble>(made.Get());
    ASSERT_NE(copy, nullptr);
    DrawList copyPass;
    copy->Draw(copyPass, IdentityMatrix);
    ASSERT_EQ(copyPass.drawn.size(), 1u);
    EXPECT_EQ(copyPass.drawn[0].first, &copy->OwnSphere());
    // The copy's material is compared by type and colour, not by pointer, so the test does not
    // depend on whether Clone shares the shader or duplicates it.
    const UberShader* copied = ObjectCast<UberShader>(copyPass.drawn[0].second);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->colour.a, 0.4f);

    // Without a "Collision" sphere a bubble has nothing to draw.
    DrawList bare;
    // The temporary bubble is gone after this statement, which does no harm to the list because
    // nothing was submitted to it.
    Ref<Bubble>(new Bubble())->Draw(bare, IdentityMatrix);
    EXPECT_TRUE(bare.drawn.empty());
}

TEST_F(BubbleTest, TheCurrentCharacterEnteringIsCaughtWithItsMotion) {
    // The sound and its pitch are read further down, so the bank has to be loaded before the catch
    // plays it.
    LoadContent();
    Bubble* bubble = BubbleAt(0.0f, 0.0f);
    Physics* own = bubble->physics;
    WobbleTot* tot = CharacterAt(2.0f, 3.0f);
    ASSERT_NE(tot->OwnBody(), nullptr);
    // Sets the baseline: an empty bubble is not steered, so the same check at the end shows that
    // the catch itself started the steering.
    ASSERT_FALSE(Steered(bubble));

    EXPECT_EQ(Send(bubble, MessageIds::kSensorEnter, tot), 1);
    ExpectCarried(bubble, tot);
    // The bubble's own body is set aside, not destroyed, and leaves the component list so that the
    // character's is the one in use.
    EXPECT_EQ(bubble->SavedBody(), own);
    EXPECT_EQ(bubble->IndexOf(own), -1);
    EXPECT_EQ(tot->physics->velocity.x, 1.0f);
    EXPECT_EQ(tot->physics->velocity.y, 2.0f);
    EXPECT_EQ(tot->physics->spin.z, 3.0f);
    // The bubble moves to the character at (2, 3), not the other way round. It sits 0.5 further
    // along z, while the character keeps its world z of 0 although it is now a child.
    EXPECT_EQ(bubble->WorldPosition().x, 2.0f);
    EXPECT_EQ(bubble->WorldPosition().y, 3.0f);
    EXPECT_EQ(bubble->WorldPosition().z, 0.5f);
    EXPECT_EQ(tot->WorldPosition().z, 0.0f);
    EXPECT_EQ(Pending().Target(), bubble);
    // The cast gives Bubble::Pop the member pointer type that the pending action stores, so that
    // the two can be compared.
    EXPECT_EQ(Pending().GetOperation(), static_cast<PendingAction::Operation>(&Bubble::Pop));
    EXPECT_EQ(Pending().Words()[0], 0);
    EXPECT_EQ(Pending().Words()[1], -1);
    EXPECT_EQ(Pending().Words()[2], 0);
    // The pitch varies from catch to catch, so a range is checked. The x and y fields must hold
    // the same value.
    const float pitch = SoundEffects::Get().Bubble()->pitch.x;
    EXPECT_GE(pitch, 0.75f);
    EXPECT_LT(pitch, 1.0f);
    EXPECT_EQ(SoundEffects::Get().Bubble()->pitch.y, pitch);
    // Must follow the speed checks, since it zeroes the body that the bubble now shares with the
    // character.
    EXPECT_TRUE(Steered(bubble));
}

TEST_F(BubbleTest, OtherBodiesAndASecondEntryAreSwallowed) {
    Bubble* bubble = BubbleAt(0.0f, 0.0f);
    const Ref<HeardProbe> probe = new HeardProbe();
    bubble->AddComponent(probe.Get(), true);
    Node* other = BodyAt(1.0f, 1.0f)->owner;
    // The message is taken even though nothing is caught: a node that is not the current character
    // gives 1 and stays in the world.
    EXPECT_EQ(Send(bubble, MessageIds::kSensorEnter, other), 1);
    EXPECT_EQ(bubble->Captive(), nullptr);
    EXPECT_EQ(other->GetParent(), world.Get());

    WobbleTot* tot = CharacterAt(2.0f, 3.0f);
    ASSERT_EQ(Send(bubble, MessageIds::kSensorEnter, tot), 1);
    EXPECT_EQ(Send(bubble, MessageIds::kSensorEnter, tot), 1);
    EXPECT_EQ(Send(bubble, MessageIds::kSensorEnter, other), 1);
    ExpectCarried(bubble, tot);
    EXPECT_TRUE(probe->heard.empty());
    // A second body is refused while it carries.
    const Ref<Node> second = BodyAt(4.0f, 4.0f)->owner;
    EXPECT_FALSE(bubble->AddKid(second.Get(), ParentMode::kKeepWorld, nullptr, true));
    EXPECT_EQ(bubble->Captive(), tot);
}

TEST_F(BubbleTest, FromRestItRisesToFiveUnitsASecondInAThirdOfASecond) {
    Bubble* bubble = BubbleAt(0.0f, 0.0f);
    WobbleTot* tot = MakeCharacter(0.0f, 0.0f);
    Send(bubble, MessageIds::kSensorEnter, tot);
    Physics* body = bubble->physics;
    SetStep(0.016f);
    int frames = 0;
    for (float before = 0.0f; body->velocity.y < 5.0f && frames < 100; ++frames) {
        bubble->Update();
        // At 15 units a second squared, a frame of 0.016 s adds at most 0.24. The small margin
        // allows for float rounding.
        EXPECT_LE(body->velocity.y - before, 15.0f * 0.016f + 1e-5f);
        before = body->velocity.y;
    }
    // After 20 frames the speed is 20 * 0.24 = 4.8, and the 21st needs just 0.2 to reach 5. The
    // limit of 100 in the loop ends the test if the speed never gets there.
    EXPECT_EQ(frames, 21);
    EXPECT_FLOAT_EQ(body->velocity.y, 5.0f);
    // One more update at the target shows that the speed holds and does not overshoot.
    bubble->Update();
    EXPECT_FLOAT_EQ(body->velocity.y, 5.0f);
}

TEST_F(BubbleTest, DriftBeyondTheLimitDiesAway) {
    struct Case {
        float vx;
        float after;
    };
    // Over one step of 0.02 s, a drift of 2 loses 0.02375 and one of -2 loses the same towards
    // zero. Drifts of 0.5 and 0.75 are left alone, so 0.75 itself is still within the limit.
    const Case cases[] = {{2.0f, 1.97625f}, {-2.0f, -1.97625f}, {0.5f, 0.5f}, {0.75f, 0.75f}};
    Bubble* bubble = BubbleAt(0.0f, 0.0f);
    Send(bubble, MessageIds::kSensorEnter, MakeCharacter(0.0f, 0.0f));
    SetStep(0.02f);
    for (const Case& c : cases) {
        bubble->physics->velocity.x = c.vx;
        bubble->Update();
        EXPECT_FLOAT_EQ(bubble->physics->velocity.x, c.after) << c.vx;
    }
}

TEST_F(BubbleTest, ItPopsOnceItsTopPassesThePlayZoneOrWithoutOneOnceItHasLeftTheVolume) {
    struct Case {
        bool playZone;
        float y;
        bool pops;
    };
    // A hole without a play zone still ends where its Volume does, once the
    // bubble has wholly left it: the character must not rise for ever with
    // the shot never ending.
    const Case cases[] = {{true, 9.5f, false}, {true, 9.7f, true}, {false, 10.4f, false}, {false, 10.6f, true}};
    for (const Case& c : cases) {
        // Both zones are cleared for each case, since the game lives through the loop and a valid
        // play zone left from an earlier case would decide the Volume ones.
        game->playZone = ZoneBounds();
        game->volumeZone = ZoneBounds();
        ZoneBounds& limit = c.playZone ? game->playZone : game->volumeZone;
        limit.valid = 1;
        limit.top = 10.0f;
        if (c.playZone) {
            // A Volume reaching higher does not keep it.
            game->volumeZone.valid = 1;
            game->volumeZone.top = 50.0f;
        }
        Bubble* bubble = BubbleAt(0.0f, 0.0f);
        // Catching moves the bubble to the character, so the height is set through the character
        // and not through BubbleAt.
        WobbleTot* tot = MakeCharacter(0.0f, c.y);
        Send(bubble, MessageIds::kSensorEnter, tot);
        bubble->Update();
        EXPECT_EQ(bubble->Captive() == nullptr, c.pops) << c.playZone << " " << c.y;
        EXPECT_EQ(bubble->WorldPosition().y, c.pops ? -1000.0f : c.y) << c.playZone << " " << c.y;
        // Takes the character out from under the bubble or the world, depending on how the case
        // ended, before the next one is made.
        tot->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
}

TEST_F(BubbleTest, AnEmptyBubbleTouchingAFullOnePopsAndSpeedsItUp) {
    Bubble* full = BubbleAt(0.0f, 0.0f);
    Send(full, MessageIds::kSensorEnter, MakeCharacter(0.0f, 0.0f));
    Bubble* empties[] = {BubbleAt(1.0f, 0.0f), BubbleAt(-1.0f, 0.0f)};
    // A second's step reaches any target at once.
    SetStep(1.0f);
    // Each pop adds 0.5 to riseFactor, which scales the usual 5 units a second: 5 * 1.5 = 7.5,
    // then 5 * 2 = 10. At 15 units a second squared, one second covers either change.
    const float targets[] = {7.5f, 10.0f};
    for (int i = 0; i < 2; ++i) {
        Send(empties[i], MessageIds::kTouching, full);
        EXPECT_EQ(empties[i]->WorldPosition().y, -1000.0f);
        full->Update();
        EXPECT_FLOAT_EQ(full->physics->velocity.y, targets[i]);
    }
    // The full one does nothing itself.
    Bubble* third = BubbleAt(3.0f, 0.0f);
    // The same message with the roles swapped: the receiver is the full bubble, so neither the
    // factor nor the other bubble's place changes. Were both sides to react, one touch would count
    // twice.
    Send(full, MessageIds::kTouching, third);
    EXPECT_EQ(full->riseFactor, 2.0f);
    EXPECT_EQ(full->Captive(), game->character.Get());
    EXPECT_EQ(third->WorldPosition().x, 3.0f);
}

TEST_F(BubbleTest, CollisionsMeetABarrelWideAndTheCharacterOnlyThroughTheSensor) {
    Bubble* bubble = BubbleAt(0.0f, 0.0f);
    WobbleTot* tot = MakeCharacter(5.0f, 5.0f);
    const Ref<NodeMeets> plain = new NodeMeets();
    const Ref<BarrelMeets> barrel = new BarrelMeets();
    const Ref<NodeMeets> holdsBarrel = new NodeMeets();
    // This node is no barrel itself but has one as a component, and is to be met just as wide.
    holdsBarrel->AddComponent(Ref<Barrel>(new Barrel()).Get(), true);
    const Ref<NodeMeets> part = new NodeMeets();
    part->SetParent(tot, ParentMode::kKeepLocal, nullptr);
    struct Case {
        const char* name;
        Meeting* seen;
        Node* node;
        float radius;
        bool solid;
    };
    // Only the barrel cases see the sphere widened from 0.4 to 0.675, and only the character's
    // part sees it without kSolid, so that part is sensed but not pushed.
    const Case cases[] = {
        {"plain", &plain->seen, plain.Get(), 0.4f, true},
        {"barrel", &barrel->seen, barrel.Get(), 0.675f, true},
        {"barrel part", &holdsBarrel->seen, holdsBarrel.Get(), 0.675f, true},
        {"character part", &part->seen, part.Get(), 0.4f, false},
    };
    SilentCollider collider;
    for (const Case& c : cases) {
        bubble->Collide(c.node, collider, nullptr, nullptr, 0);
        bubble->CollideShapes(c.node, collider, nullptr, nullptr, 0);
        EXPECT_EQ(c.seen->met, 2) << c.name;
        EXPECT_FLOAT_EQ(c.seen->radius, c.radius) << c.name;
        EXPECT_EQ(c.seen->solid, c.solid) << c.name;
        // The change lasts for one meeting. If it were left behind, the next node in the loop
        // would meet a sphere of the wrong size or kind.
        EXPECT_EQ(bubble->OwnSphere().sphereRadius, 0.4f) << c.name;
        EXPECT_TRUE(bubble->OwnSphere().HasFlags(kSolidSensor)) << c.name;
    }
}

TEST_F(BubbleTest, TheCarriedBodyNeverMeetsTheBubble) {
    Bubble* bubble = BubbleAt(0.0f, 0.0f);
    WobbleTot* tot = MakeCharacter(0.0f, 0.0f);
    const Ref<NodeMeets> limb = new NodeMeets();
    // The limb has a body of its own, so comparing bodies alone would not exclude it. It is
    // skipped for standing under the captive.
    limb->AddComponent(Ref<Physics>(new Physics()).Get(), true);
    limb->SetParent(tot, ParentMode::kKeepLocal, nullptr);
    const Ref<NodeMeets> rider = new NodeMeets();
    // The rider has no body and uses the character's, which becomes the bubble's at the catch. The
    // assertion below makes sure of that before the meetings are counted.
    rider->SetParent(tot, ParentMode::kKeepLocal, nullptr);
    const Ref<NodeMeets> other = new NodeMeets();
    other->AddComponent(Ref<Physics>(new Physics()).Get(), true);
    Send(bubble, MessageIds::kSensorEnter, tot);
    ASSERT_EQ(rider->physics, bubble->physics);

    SilentCollider collider;
    for (NodeMeets* node : {limb.Get(), rider.Get(), other.Get()}) {
        bubble->Collide(node, collider, nullptr, nullptr, 0);
        bubble->CollideShapes(node, collider, nullptr, nullptr, 0);
    }
    EXPECT_EQ(limb->seen.met, 0);
    EXPECT_EQ(rider->seen.met, 0);
    // Guards against a bubble that skips everything while it carries: an unrelated body is still
    // met by both operations.
    EXPECT_EQ(other->seen.met, 2);
}

TEST_F(BubbleTest, PoppingLetsTheCharacterGoInABurstAndParksTheBubble) {
    LoadContent();
    Bubble* bubble = BubbleAt(0.0f, 0.0f);
    Physics* own = bubble->physics;
    WobbleTot* tot = CharacterAt(2.0f, 3.0f);
    Send(bubble, MessageIds::kSensorEnter, tot);

    bubble->Pop(0);
    const float pitch = SoundEffects::Get().Pop()->pitch.x;
    EXPECT_GE(pitch, 1.1f);
    EXPECT_LT(pitch, 1.3f);
    EXPECT_EQ(SoundEffects::Get().Pop()->pitch.y, pitch);
    ExpectLetGo(bubble, own, tot, world.Get(), 2.0f, 3.0f);
    // Still holds after ExpectLetGo's world update, because the speed zeroed there belonged to the
    // bubble's own body.
    EXPECT_EQ(tot->physics->velocity.x, 1.0f);
    EXPECT_EQ(bubble->GetParent(), world.Get());
    EXPECT_EQ(bubble->WorldPosition().x, 0.0f);
    // The popped bubble stays a child of the world and is parked far below the field, so it can
    // still be inspected and is not freed.
    EXPECT_EQ(bubble->WorldPosition().y, -1000.0f);
    EXPECT_EQ(bubble->WorldPosition().z, 0.0f);

    // Twenty little bubbles from where it burst, and no emitter left.
    ParticleSystem* burst = nullptr;
    for (const Ref<Node>& kid : world->GetKids()) {
        EXPECT_FALSE(kid->IsA(Emitter::StaticClass()));
        if (ParticleSystem* system = ObjectCast<ParticleSystem>(kid.Get())) {
            burst = system;
        }
    }
    ASSERT_NE(burst, nullptr);
    ASSERT_EQ(burst->Count(), 20);
    EXPECT_EQ(burst->EmitterCount(), 0);
    const Particle& type = *burst->Type();
    EXPECT_EQ(Text(type.GetName()), "Bubbles");
    for (int32_t i = 0; i < burst->Count(); ++i) {
        const float* at = burst->At(i, type.ChannelOffset(ParticleChannel::kPosition));
        EXPECT_FLOAT_EQ(at[0], 2.0f);
        EXPECT_FLOAT_EQ(at[1], 3.0f);
        // The burst starts from the bubble's place, including its z of 0.5, and not from the
        // character's z of 0.
        EXPECT_FLOAT_EQ(at[2], 0.5f);
        const float energy = *burst->At(i, type.ChannelOffset(ParticleChannel::kEnergy));
        EXPECT_GE(energy, 0.5f);
        EXPECT_LE(energy, 1.0f);
    }
}

TEST_F(BubbleTest, EveryReleaseLetsTheCharacterGoWhereItIs) {
    const Ref<Node> elsewhere = Place(new Node(), 7.0f, 7.0f);
    struct Case {
        const char* name;
        std::function<void(Bubble*, WobbleTot*)> release;
        Node* parent;
    };
    const Case cases[] = {
        {"message 2", [](Bubble* b, WobbleTot*) { Send(b, 2, nullptr); }, world.Get()},
        {"copied properties", [](Bubble* b, WobbleTot*) { b->CopyProperties(Ref<Bubble>(new Bubble()).Get(), MemberSet()); },
         world.Get()},
        {"re-parented", [&](Bubble*, WobbleTot* t) { t->SetParent(elsewhere.Get(), ParentMode::kKeepWorld, nullptr); },
         elsewhere.Get()},
        {"another bubble", [&](Bubble*, WobbleTot* t) { BubbleAt(-4.0f, 0.0f)->Capture(t); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bubble* bubble = BubbleAt(0.0f, 0.0f);
        Physics* own = bubble->physics;
        WobbleTot* tot = CharacterAt(2.0f, 3.0f);
        Send(bubble, MessageIds::kSensorEnter, tot);
        // Moved off its default so that the check for 1 in ExpectLetGo shows a real reset.
        bubble->riseFactor = 1.5f;
        c.release(bubble, tot);
        Node* parent = c.parent ? c.parent : tot->GetParent();
        // ExpectLetGo does not fit here: the character is held by the second bubble, which also
        // has the pending action. So the first bubble's side is checked by hand.
        if (!c.parent && tot->GetParent()) {
            // Another bubble carries it now.
            ExpectCarried(static_cast<Bubble*>(parent), tot);
            EXPECT_EQ(tot->physics->velocity.x, 1.0f);
            EXPECT_EQ(bubble->Captive(), nullptr);
            EXPECT_EQ(bubble->physics, own);
            EXPECT_FALSE(Steered(bubble));
            continue;
        }
        ExpectLetGo(bubble, own, tot, parent, 2.0f, 3.0f);
    }
}

TEST_F(BubbleTest, ABubbleRemovedOrDestroyedWhileCarryingLeavesTheCharacterItsBody) {
    // Taken out of the world: the character stays in it where it floated.
    Ref<Bubble> removed = BubbleAt(0.0f, 0.0f);
    WobbleTot* tot = CharacterAt(2.0f, 3.0f);
    Send(removed.Get(), MessageIds::kSensorEnter, tot);
    // The bubble leaves while the character is under it. The character has to be handed to the
    // bubble's former parent, or it would leave the world too.
    removed->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(removed->Captive(), nullptr);
    EXPECT_EQ(tot->GetParent(), world.Get());
    EXPECT_FLOAT_EQ(tot->WorldPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(tot->WorldPosition().y, 3.0f);
    removed = nullptr;

    // Its holder destroyed with it: nowhere to set the character down, but
    // it keeps its body (ASan watches the body's owner).
    const Ref<WobbleTot> held = tot;
    Ref<Node> holder = Place(new Node(), 0.0f, 0.0f);
    Bubble* bubble = BubbleAt(0.0f, 0.0f);
    bubble->SetParent(holder.Get(), ParentMode::kKeepWorld, nullptr);
    // The bubble now hangs under the holder, so its pointer must not be used once the holder is
    // released below.
    Send(bubble, MessageIds::kSensorEnter, tot);
    ASSERT_EQ(bubble->Captive(), tot);
    holder->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    holder = nullptr;
    Physics* body = tot->OwnBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(tot->physics, body);
    EXPECT_EQ(body->owner, tot);
    EXPECT_FALSE(body->HasPhysicsFlags(PhysicsFlag::kHeld));
    EXPECT_EQ(Pending().Target(), nullptr);
}

TEST_F(BubbleTest, ANewCaptureLetsTheOldCaptiveGoFirst) {
    Bubble* bubble = BubbleAt(0.0f, 0.0f);
    Physics* own = bubble->physics;
    WobbleTot* tot = CharacterAt(2.0f, 3.0f);
    Send(bubble, MessageIds::kSensorEnter, tot);
    Node* next = BodyAt(-2.0f, 1.0f)->owner;
    // Capture is called directly because it takes any body, while the sensor message accepts just
    // the current character.
    bubble->Capture(next);
    EXPECT_EQ(bubble->Captive(), next);
    EXPECT_EQ(next->GetParent(), bubble);
    EXPECT_EQ(bubble->physics, next->physics);
    // The saved body must still be the bubble's own. If the old captive were not released first,
    // its body would be saved here and the bubble's lost.
    EXPECT_EQ(bubble->SavedBody(), own);
    EXPECT_EQ(tot->GetParent(), world.Get());
    EXPECT_EQ(tot->physics, tot->OwnBody());
    EXPECT_EQ(tot->OwnBody()->owner, tot);
    EXPECT_EQ(Pending().Target(), bubble);
}

TEST_F(BubbleTest, ACarriedCharacterCollectsTheStarsTheBubblePasses) {
    const Ref<Hole> hole = new Hole();
    // The first star lies on the bubble's path at x 0, the second 9 units to the side, so that
    // collecting by height alone would show.
    const Vector places[] = {{0.0f, 5.0f, 0.0f}, {9.0f, 5.0f, 0.0f}};
    for (const Vector& at : places) {
        const Ref<Token> token = new Token();
        token->flags |= ComponentFlag::kVisible;
        token->local.SetRow(3, at);
        token->SetParent(hole.Get(), ParentMode::kKeepLocal, nullptr);
    }
    game->hole = hole.Get();
    Bubble* bubble = BubbleAt(0.0f, 0.0f);
    WobbleTot* tot = MakeCharacter(0.0f, 0.0f);
    Send(bubble, MessageIds::kSensorEnter, tot);

    // Up past the first star in one step.
    const float motion[6] = {0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // The second of the six values is the speed along y: 10 units over a step of 1. No position on
    // the way is near the star at y 5, so the whole path must be tested, not just its end.
    EXPECT_TRUE(bubble->Move(motion, 1.0f, bubble->physics));
    EXPECT_FLOAT_EQ(tot->WorldPosition().y, 10.0f);
    EXPECT_EQ(hole->Tokens()[0]->state, Token::kCollected);
    EXPECT_NE(hole->Tokens()[1]->state, Token::kCollected);
    // Counted exactly, so that a star reported twice in one sweep fails.
    EXPECT_EQ(std::count(events.begin(), events.end(), "UI:SetMode 11"), 1);
}

TEST_F(BubbleTest, ACarryingBubblesUpdatesFollowItToAnotherContainer) {
    Bubble* bubble = BubbleAt(0.0f, 0.0f);
    Send(bubble, MessageIds::kSensorEnter, MakeCharacter(0.0f, 0.0f));
    const Ref<ListContainer> other = new ListContainer();
    bubble->SetParent(other.Get(), ParentMode::kKeepWorld, nullptr);
    // The world no longer updates the bubble. The call also zeroes the speed and sets the step,
    // which the next update of the other container relies on.
    EXPECT_FALSE(Steered(bubble));
    other->Update();
    EXPECT_GT(bubble->physics->velocity.y, 0.0f);

    Send(bubble, 2, nullptr);
    // After the release this is the bubble's own body, zeroed so that a leftover update from the
    // new container would show.
    bubble->physics->velocity = ZeroVector;
    other->Update();
    EXPECT_EQ(bubble->physics->velocity.y, 0.0f);
}

TEST_F(BubbleTest, ABarrelSwallowingABubblePopsIt) {
    Bubble* bubble = BubbleAt(0.0f, 0.0f);
    WobbleTot* tot = CharacterAt(2.0f, 3.0f);
    Send(bubble, MessageIds::kSensorEnter, tot);
    const Ref<Barrel> barrel = new Barrel();
    // The bubble is the subject and the barrel the receiver, so the pop has to come from the
    // barrel's handling and not from the bubble's.
    Message entered(MessageIds::kSensorEnter, bubble, barrel.Get());
    barrel->Receive(&entered);
    EXPECT_EQ(bubble->Captive(), nullptr);
    EXPECT_EQ(tot->GetParent(), world.Get());
    EXPECT_EQ(bubble->WorldPosition().y, -1000.0f);
}
