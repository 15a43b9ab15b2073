/*
 * Tests the game's character through its life: the bodies it gathers from its content, its forced
 * spin, its waving in the tee, its collisions, the stars it sweeps up, its contacts and its
 * retirement. The fixture builds it on a three-bone skeleton beside a probe that writes down the
 * behaviours played and stopped, so a test acts on the character and then reads the probe, the
 * game's events or the bodies. Loading and unloading the game's tee switches several of its
 * abilities off and on. Sound tests need the device opened and the sounds written and loaded
 * before the bank is read.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../TumblequinceTesting.h"
#include "CollisionProbes.h"
#include "core/Random.h"
#include "game/Hole.h"
#include "game/SoundEffects.h"
#include "game/objects/GameSignals.h"
#include "game/objects/Tee.h"
#include "game/objects/Token.h"
#include "game/objects/WobbleTot.h"
#include "object/Class.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "physics/Contact.h"
#include "scene/ListContainer.h"
#include "scene/Physics.h"
#include "skeleton/Skeleton.h"

namespace {

// Notes every behaviour played or stopped on its holder, with whether the
// holder asked to hear of its end.
class RequesterProbe : public Component {
public:
    bool Play(Signal key, float, Object* requester) override {
        // A request with a requester reads "Play Blink for Tot", one without reads "Play Wave", so
        // a test can tell the two apart. Only text is kept, so the probe adds nothing to the
        // requester's reference count.
        const std::string by = requester ? " for " + Text(requester->GetName()) : "";
        heard.push_back("Play " + std::string(key.Name().Text()) + by);
        return true;
    }
    void Stop(Signal key) override { heard.push_back("Stop " + std::string(key.Name().Text())); }

    std::vector<std::string> heard;
};

// A part that holds each requester while its request plays, as an animator
// holds the recipient of a play until the play ends.
class HoldingProbe : public Component {
public:
    bool Play(Signal key, float, Object* requester) override {
        if (requester) {
            // Each request adds its own entry and so its own reference, even for a key already
            // held; a request without a requester leaves no trace.
            held.push_back({key.Name().Text(), Ref<Object>(requester)});
        }
        return true;
    }
    void Stop(Signal key) override {
        // Drops all entries of that key, and with each entry the reference it held on its
        // requester.
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [&](const auto& entry) { return entry.first == key.Name().Text(); }),
                   held.end());
    }

    std::vector<std::pair<std::string, Ref<Object>>> held;
};

// A part that takes each requester for the length of the call only, as an
// animator does when it finds nothing to play.
class PassingProbe : public Component {
public:
    bool Play(Signal, float, Object* requester) override {
        // For a requester that nobody else holds, the count goes from 0 to 1 and back to 0 within
        // this call, which is the moment a careless object would be deleted.
        const Ref<Object> taken(requester);
        return taken != nullptr;
    }
    void Stop(Signal) override {}
};

// A contact without points: the tests using it set just its two nodes and its type, and need no
// geometry.
class TestContact : public Contact {
public:
    int32_t PointCount() const override { return 0; }
    const ContactPoint* GetPoint(int32_t) const override { return nullptr; }
};

// Counts the registrations of nodes for their own updates.
class NodeUpdates : public ListContainer {
public:
    void RegisterForUpdate(Node* node, Component* component) override {
        // A component's registration is noted as null, so it can't be mistaken for the node's own.
        // The call is then passed on, so the container goes on working as usual.
        nodes.push_back(component ? nullptr : node);
        ListContainer::RegisterForUpdate(node, component);
    }
    void UnregisterForUpdate(Node* node, Component* component) override {
        for (size_t i = 0; i < nodes.size(); ++i) {
            // One entry is taken out per call, so a node registered twice and unregistered once
            // still counts as 1.
            if (!component && nodes[i] == node) {
                nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        ListContainer::UnregisterForUpdate(node, component);
    }
    // Gives a number rather than a yes or no, so that a double registration fails a test expecting
    // 1.
    int Registered(const Node* node) const {
        int count = 0;
        for (const Node* n : nodes) {
            count += n == node ? 1 : 0;
        }
        return count;
    }
    std::vector<const Node*> nodes;
};

// A character's content: a skeleton of three bones at x -1, 0 and +1, the
// outer two on the middle one, each carrying a body of its own mass, and a
// probe of the behaviours played.
Ref<Node> ThreeBoneCharacter(RequesterProbe* probe, float rootMass = 4.0f) {
    Ref<Node> content = new Node();
    content->SetName(String::Wrap("Tot"));
    Ref<Skeleton> skeleton = new Skeleton();
    skeleton->SetBoneCount(3);
    // Bone 0 is both the root and the middle one; bones 1 and 2 hang on it to its left and right.
    Bone::AddChild(skeleton->GetBone(0), skeleton->GetBone(1));
    Bone::AddChild(skeleton->GetBone(0), skeleton->GetBone(2));
    const float masses[3] = {rootMass, 3.0f, 2.0f};
    for (int32_t i = 0; i < 3; ++i) {
        Ref<Physics> body = new Physics();
        body->mass.mass = masses[i];
        // The qualified name calls Node's own AddComponent, whatever the bone's class may declare
        // under that name.
        skeleton->GetBone(i)->Node::AddComponent(body, true);
    }
    Array<BonePose> pose;
    pose.SetCount(3);
    // With the root at the origin and unturned, the outer bones' positions are the same whether
    // read from the root or from the character.
    pose[0] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    pose[1] = {{-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    pose[2] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    skeleton->SetPose(pose);
    content->AddComponent(skeleton, true);
    content->AddComponent(probe, true);
    return content;
}

}  // namespace

class WobbleTotTest : public TumblequinceTest {
protected:
    void SetUp() override {
        TumblequinceTest::SetUp();
        game->tee = new Tee(game.Get());
        probe = new RequesterProbe();
        const Ref<Node> content = ThreeBoneCharacter(probe.Get());
        tot = new WobbleTot(game.Get(), content.Get());
        tot->SetName(String::Wrap("Tot"));
    }
    void TearDown() override {
        if (tot) {
            // The character leaves its parent while this reference still holds it, so that
            // unhooking can't be what destroys it. The game it was built on is torn down after
            // that.
            tot->SetParent(nullptr, ParentMode::kKeepWorld, nullptr);
        }
        tot = nullptr;
        probe = nullptr;
        TumblequinceTest::TearDown();
    }

    // A hole holding tokens at those places, made the game's.
    Hole* HoleWithTokens(const std::vector<Vector>& places) {
        const Ref<Hole> hole = new Hole();
        for (const Vector& at : places) {
            const Ref<Token> token = new Token();
            // The sweep passes over hidden tokens, so one left without this flag would not be
            // collected.
            token->flags |= ComponentFlag::kVisible;
            token->local.SetRow(3, at);
            token->SetParent(hole.Get(), ParentMode::kKeepLocal, nullptr);
        }
        // The local reference ends with this call, so the returned pointer relies on the game's
        // hold on the hole. A later call puts another hole in its place, after which the earlier
        // pointer must not be used.
        game->hole = hole.Get();
        return hole.Get();
    }

    // Collecting a star ends the play, which shows as this event. Counting the events tells a play
    // ended once from one ended twice.
    int Modes11() const {
        int count = 0;
        for (const std::string& e : events) {
            count += e == "UI:SetMode 11" ? 1 : 0;
        }
        return count;
    }

    Ref<RequesterProbe> probe;
    Ref<WobbleTot> tot;
};

TEST_F(WobbleTotTest, ConstructionAddsALockedBodyKeepsTheRestPoseAndBlinks) {
    ASSERT_NE(tot->OwnBody(), nullptr);
    EXPECT_EQ(Text(tot->OwnName()), "Tot");
    // The three bones' bodies and the added one.
    ASSERT_EQ(tot->bodies.Count(), 4);
    for (Physics* body : tot->bodies) {
        // The mask has three bits, and comparing with the whole mask asks for all three; a test
        // for non-zero would accept one.
        EXPECT_EQ(body->physicsFlags & 0x1C0000u, 0x1C0000u);
    }
    EXPECT_EQ(Property::ForObject(tot->OwnBody()).Find(String::Wrap("Inertia")).GetReal(), 1.75f);
    ASSERT_EQ(tot->restPose.Count(), 3);
    EXPECT_EQ(tot->restPose[2].position.x, 1.0f);
    // The blink is asked for during construction, before SetUp names the character, so the "Tot"
    // heard here was taken from the content's name. The exact comparison also shows that nothing
    // else was played.
    EXPECT_EQ(probe->heard, (std::vector<std::string>{"Play Blink for Tot"}));
    // Infinity stands for no forced spin; Update writes the override to the body when it is a
    // finite number.
    EXPECT_TRUE(std::isinf(tot->spinOverride));
    EXPECT_EQ(tot->idleInTee, 1);
    EXPECT_EQ(tot->helmetOn, 1);
    EXPECT_EQ(tot->owner, tot.Get());
}

TEST_F(WobbleTotTest, ARetiredCharacterNoLongerHoldsItselfThroughItsOwnRequests) {
    const Ref<HoldingProbe> holder = new HoldingProbe();
    const Ref<Node> content = ThreeBoneCharacter(probe.Get());
    content->AddComponent(holder, true);
    Ref<WobbleTot> held = new WobbleTot(game.Get(), content.Get());
    held->SetHelmet(false, true);
    // The blink and the helmet play with the character as their requester.
    ASSERT_EQ(holder->held.size(), 2u);
    // One reference is this test's and two are the part's, for the blink and for the helmet. The
    // character holds its content, the content the part and the part the character, a ring that
    // letting go of this test's reference would not break.
    EXPECT_EQ(held->GetRefCount(), 3);
    // Both requests must be stopped here, which takes the count from 3 to 1.
    held->Retire();
    EXPECT_TRUE(holder->held.empty());
    EXPECT_EQ(held->GetRefCount(), 1);

    // A game retires the characters it lets go.
    const Ref<HoldingProbe> other = new HoldingProbe();
    const Ref<Node> otherContent = ThreeBoneCharacter(probe.Get());
    otherContent->AddComponent(other, true);
    Ref<Tumblequince> owner = static_cast<Tumblequince*>(Tumblequince::Create());
    owner->characters.Append(Ref<WobbleTot>(new WobbleTot(owner.Get(), otherContent.Get())));
    // A second reference, taken before the game goes, so that the character can still be looked at
    // afterwards.
    const Ref<WobbleTot> kept = owner->characters[0];
    // Just the blink this time, as the helmet isn't changed here.
    ASSERT_EQ(other->held.size(), 1u);
    owner = nullptr;
    EXPECT_TRUE(other->held.empty());
    EXPECT_EQ(kept->GetRefCount(), 1);
}

TEST_F(WobbleTotTest, ABlinkThatTakesAndDropsTheCharacterLeavesItWhole) {
    const Ref<Node> content = ThreeBoneCharacter(probe.Get());
    content->AddComponent(Ref<PassingProbe>(new PassingProbe()), true);
    // Kept as a plain pointer so that the count can be read before anyone holds the character. The
    // part takes and drops its requester inside the constructor, and that must not delete the
    // half-made object.
    WobbleTot* made = new WobbleTot(game.Get(), content.Get());
    // Nobody holds it yet; the first holder takes the first reference.
    EXPECT_EQ(made->GetRefCount(), 0);
    const Ref<WobbleTot> held = made;
    EXPECT_EQ(held->GetRefCount(), 1);
    // Three bones' bodies and the added one, as for any character built on this content.
    EXPECT_EQ(held->bodies.Count(), 4);
}

TEST_F(WobbleTotTest, TheAddedBodyTakesTheLastBodysMassAndNoneFromAnImmovableOne) {
    // The bodies are found last part first: the added body, then the bones
    // from the last, so the root bone's body comes last.
    const Physics* last = tot->bodies[tot->bodies.Count() - 1];
    ASSERT_NE(last, tot->OwnBody());
    EXPECT_EQ(last->mass.mass, 4.0f);
    // The three masses differ, so 4 can only have come from the root bone's body, not from the
    // ones of 3 or 2.
    EXPECT_EQ(tot->OwnBody()->mass.mass, 4.0f);
    // The second content gets a probe of its own, as the fixture's is already part of another
    // character.
    const Ref<RequesterProbe> other = new RequesterProbe();
    const Ref<Node> content = ThreeBoneCharacter(other.Get(), 1e10f);
    const Ref<WobbleTot> heavy = new WobbleTot(game.Get(), content.Get());
    EXPECT_EQ(heavy->bodies[heavy->bodies.Count() - 1]->mass.mass, 1e10f);
    // Given a mass of 0, the added body is immovable too.
    EXPECT_EQ(heavy->OwnBody()->mass.mass, 1e10f);
    EXPECT_EQ(heavy->OwnBody()->mass.inverseMass, 0.0f);
}

TEST_F(WobbleTotTest, WithoutAPrototypeTheDefaultContentIsTaken) {
    WriteObjects("WobbleTot.cog",
                 "<Library id=\"0\">\n\t<Contents length=\"1\">\n\t\t<Node id=\"1\">\n\t\t\t<Name>GreenTot</Name>\n"
                 "\t\t\t<Components length=\"1\">\n\t\t\t\t<Node id=\"2\">\n\t\t\t\t\t<Name>Arm</Name>\n"
                 "\t\t\t\t</Node>\n\t\t\t</Components>\n\t\t</Node>\n\t</Contents>\n</Library>\n");
    // The file has to be written before this call, which loads what the test folder holds.
    LoadRootAndUser();
    const Ref<WobbleTot> green = new WobbleTot(game.Get(), nullptr);
    EXPECT_NE(green->FindComponentByName(String::Wrap("Arm")), nullptr);
    // The default content written above has no bodies, so the one found is the body the character
    // adds itself.
    EXPECT_EQ(green->bodies.Count(), 1);
}

TEST_F(WobbleTotTest, AForcedSpinHoldsEveryFrameUntilTheParentChanges) {
    const Ref<Node> world = new Node();
    tot->SetParent(world.Get(), ParentMode::kKeepLocal, nullptr);
    Physics* body = tot->physics;
    ASSERT_NE(body, nullptr);
    body->spin.z = 3.0f;
    tot->Update();
    EXPECT_EQ(body->spin.z, 3.0f);
    // NaN counts as no override as well: it must not reach the body, where it would spread into
    // everything computed from the spin.
    tot->spinOverride = std::numeric_limits<float>::quiet_NaN();
    tot->Update();
    EXPECT_EQ(body->spin.z, 3.0f);
    tot->spinOverride = -2.0f;
    tot->Update();
    EXPECT_EQ(body->spin.z, -2.0f);
    // A spin changed between frames is overwritten again: 5 becomes -2 at the next Update, so the
    // override is not applied just once.
    body->spin.z = 5.0f;
    tot->Update();
    EXPECT_EQ(body->spin.z, -2.0f);

    probe->heard.clear();
    const Ref<Node> elsewhere = new Node();
    tot->SetParent(elsewhere.Get(), ParentMode::kKeepLocal, nullptr);
    EXPECT_TRUE(std::isinf(tot->spinOverride));
    // isinf is true for minus infinity as well, so the sign is checked by itself.
    EXPECT_GT(tot->spinOverride, 0.0f);
    // Just the first entry is compared, leaving room for other behaviours stopped or played by the
    // same change.
    EXPECT_EQ(probe->heard.front(), "Stop Celebrate");
    body->spin.z = 5.0f;
    tot->Update();
    EXPECT_EQ(body->spin.z, 5.0f);
}

TEST_F(WobbleTotTest, IdleInTheTeeItWavesSevenSecondsOnThenEverySevenToTwelve) {
    Tee* tee = game->GetTee();
    tee->Load(tot.Get());
    // Being in the tee means hanging on its anchor; the waving depends on it.
    ASSERT_EQ(tot->GetParent(), tee->Anchor());
    SetStep(0.016f);
    const int32_t step = EngineClock()->TimeStep;
    // With a step of 0 the elapsed time would never grow and the loop below might not end.
    ASSERT_GT(step, 0);
    probe->heard.clear();
    int32_t elapsed = 0;
    // The limit of 20000 ends the loop if no wave comes, and the comparison after it then fails
    // instead of the test hanging.
    while (probe->heard.empty() && elapsed < 20000) {
        tot->Update();
        elapsed += step;
    }
    EXPECT_EQ(probe->heard, (std::vector<std::string>{"Play Wave"}));
    EXPECT_GE(elapsed, 7000);
    // The wave comes in the first update that reaches 7000. With a step of 16, 437 updates make
    // 6992 and 438 make 7008, which lies under 7016.
    EXPECT_LT(elapsed, 7000 + step);
    // The next wave: 7000 + (r mod 5001) from the generator's next draw.
    const uint32_t seed = RandomSeed;
    RandomSeed = seed;
    // A timer at 0 makes the next Update wave and draw the new wait. The seed is then put back, so
    // the test draws the same number: for r = 12345, r mod 5001 is 2343 and the wait 9343. The
    // remainder runs from 0 to 5000, hence 7 to 12 seconds.
    tot->waveTimer = 0;
    tot->Update();
    RandomSeed = seed;
    EXPECT_EQ(tot->waveTimer, 7000 + static_cast<int32_t>(RandomNext() % 5001));

    // Drawn back far enough, it stops waving, once.
    probe->heard.clear();
    tee->stretch = 0.1f;
    // Two updates with the tee drawn back must give one "Stop Wave"; idleInTee, cleared by the
    // first, keeps the second silent.
    tot->Update();
    tot->Update();
    EXPECT_EQ(probe->heard, (std::vector<std::string>{"Stop Wave"}));
    EXPECT_EQ(tot->idleInTee, 0);
    tee->Unload();
}

TEST_F(WobbleTotTest, ItsUpdatesMoveWithItFromContainerToContainer) {
    const Ref<NodeUpdates> first = new NodeUpdates();
    const Ref<NodeUpdates> second = new NodeUpdates();
    tot->SetParent(first.Get(), ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(first->Registered(tot.Get()), 1);
    tot->SetParent(second.Get(), ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(first->Registered(tot.Get()), 0);
    EXPECT_EQ(second->Registered(tot.Get()), 1);
    // Asks the container itself, so a registration left behind there is noticed even if the
    // probe's own list is right.
    EXPECT_EQ(first->UpdateCount(), 0);
    tot->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(second->Registered(tot.Get()), 0);

    // Held by a node that moves, it moves with it; a container between the
    // two keeps it.
    const Ref<Node> holder = new Node();
    tot->SetParent(holder.Get(), ParentMode::kKeepLocal, nullptr);
    // Here the holder moves and the character's own parent stays the same, yet its registration
    // must follow to the container above.
    holder->SetParent(first.Get(), ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(first->Registered(tot.Get()), 1);
    holder->SetParent(second.Get(), ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(first->Registered(tot.Get()), 0);
    EXPECT_EQ(second->Registered(tot.Get()), 1);
    const Ref<NodeUpdates> inner = new NodeUpdates();
    // The nearest container above the character is the one that updates it, so it leaves the outer
    // one.
    tot->SetParent(inner.Get(), ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(second->Registered(tot.Get()), 0);
    // Moving a container must not hand the character on to the outer one, or it would be updated
    // twice a frame.
    inner->SetParent(first.Get(), ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(inner->Registered(tot.Get()), 1);
    EXPECT_EQ(first->Registered(tot.Get()), 0);
    // Both are taken out while the containers still exist, as these go at the end of the test.
    inner->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    holder->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
}

TEST_F(WobbleTotTest, ItCollidesOnlyWhileTheTeeIsEmpty) {
    const Ref<MetNode> rock = new MetNode();
    SilentCollider collider;
    Tee* tee = game->GetTee();
    tee->Load(tot.Get());
    // Both ways into a collision are tried, by node and by shapes; each that gets through adds one
    // to the rock's count, so 0 is expected in the loaded tee and 2 after unloading.
    tot->Collide(rock.Get(), collider, nullptr, nullptr, 0);
    tot->CollideShapes(rock.Get(), collider, nullptr, nullptr, 0);
    EXPECT_EQ(rock->met, 0);
    tee->Unload();
    tot->Collide(rock.Get(), collider, nullptr, nullptr, 0);
    tot->CollideShapes(rock.Get(), collider, nullptr, nullptr, 0);
    EXPECT_EQ(rock->met, 2);
}

TEST_F(WobbleTotTest, TheSweepCollectsStarsWithinReachOfTheMoveAndEndsThePlayOnce) {
    tot->radius = 1.0f;
    struct Case {
        const char* what;
        std::vector<Vector> tokens;
        Vector from;
        Vector to;
        int collected;
    };
    // Reach 0.3 + 0.325 x 1.0 = 0.625.
    const Case cases[] = {
        {"beside the path", {{5.0f, 0.5f, 0.0f}}, {0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, 1},
        {"too far aside", {{5.0f, 0.7f, 0.0f}}, {0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, 0},
        {"passed though both ends are far", {{0.0f, 0.0f, 0.0f}}, {-50.0f, -50.0f, 0.0f}, {50.0f, 50.1f, 0.0f}, 1},
        {"behind the start", {{-0.7f, 0.0f, 0.0f}}, {0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, 0},
        {"two in one move", {{2.0f, 0.0f, 0.0f}, {8.0f, 0.2f, 0.0f}}, {0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, 2},
    };
    // In the first two cases the star lies 0.5 and 0.7 from the path, on either side of the reach.
    // The third passes about 0.04 from the star with both ends some 70 away, so testing the ends
    // alone would miss it. In the fourth the star is on the path's line but 0.7 behind its start,
    // so the distance must be taken to the segment. The last collects two stars and still ends the
    // play once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        // Ending the play empties the result sheet first.
        game->results.Add(String::Wrap("Before"), String::Wrap("the sweep"));
        // A new hole for each case, so that no star comes in already collected.
        Hole* hole = HoleWithTokens(c.tokens);
        tot->SweepTokens(c.from, c.to);
        int collected = 0;
        for (const Ref<Token>& token : hole->Tokens()) {
            const bool gone = token->state == Token::kCollected;
            // Collected and hidden must go together: a star taken but still shown fails, and so
            // does one hidden but not taken.
            EXPECT_EQ(gone, !token->HasFlags(ComponentFlag::kVisible));
            collected += gone ? 1 : 0;
        }
        EXPECT_EQ(collected, c.collected);
        EXPECT_EQ(Modes11(), c.collected > 0 ? 1 : 0);
        // The line added before the sweep is the marker: gone if the play ended, still there if
        // nothing was collected.
        EXPECT_EQ(game->results.lines.Count(), c.collected > 0 ? 0 : 1);
        // Leaves the sheet empty, so that the next case again starts with exactly one line.
        game->results.Clear();
    }
}

// The bank is the process's own: each test stops what it set playing.
TEST_F(WobbleTotTest, ACollectedStarSoundsTheStarburst) {
    OpenDevice();
    WriteBankSounds();
    LoadRootAndUser();
    SoundEffects& bank = SoundEffects::Get();
    bank.Load();
    // Without a loaded sound the voice counts below would say nothing, so the test stops here.
    ASSERT_NE(bank.Starburst(), nullptr);
    tot->radius = 1.0f;
    game->shotState = Tumblequince::kLaunched;
    // This star lies 10 units beyond the end of the move, so the sweep must stay silent; it also
    // shows that no voice was playing beforehand.
    HoleWithTokens({{20.0f, 0.0f, 0.0f}});
    tot->SweepTokens({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    EXPECT_EQ(PlayingVoices(bank.Starburst()), 0);
    HoleWithTokens({{5.0f, 0.0f, 0.0f}});
    tot->SweepTokens({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    // The star's own, and the target results' that the collection opens.
    EXPECT_EQ(PlayingVoices(bank.Starburst()), 2);
    bank.StopSounds();
}

TEST_F(WobbleTotTest, AChangeOfParentSilencesTheSpin) {
    OpenDevice();
    WriteBankSounds();
    LoadRootAndUser();
    SoundEffects& bank = SoundEffects::Get();
    bank.Load();
    ASSERT_NE(bank.Spin(), nullptr);
    bank.UpdateSpin(4.0f);
    // The spin must be heard first, or the silence after the change of parent would prove nothing.
    ASSERT_EQ(PlayingVoices(bank.Spin()), 1);
    const Ref<Node> elsewhere = new Node();
    tot->SetParent(elsewhere.Get(), ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(PlayingVoices(bank.Spin()), 0);
    bank.StopSounds();
}

TEST_F(WobbleTotTest, TheSweepSkipsHiddenAndCollectedStarsAndEverythingWhileInTheTee) {
    tot->radius = 1.0f;
    Hole* hole = HoleWithTokens({{5.0f, 0.0f, 0.0f}, {6.0f, 0.0f, 0.0f}, {7.0f, 0.0f, 0.0f}});
    // All three stars lie on the path, so their flag and state alone decide. The sweep needs a
    // star that is visible and not yet collected.
    hole->Tokens()[0]->flags &= ~ComponentFlag::kVisible;
    hole->Tokens()[1]->state = Token::kCollected;
    hole->Tokens()[2]->state = Token::kFoundBefore;
    game->GetTee()->Load(tot.Get());
    // With the character in the tee even the third star, which could be taken, must be left as it
    // is.
    tot->SweepTokens({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    EXPECT_EQ(hole->Tokens()[2]->state, Token::kFoundBefore);
    EXPECT_EQ(Modes11(), 0);
    game->GetTee()->Unload();
    tot->SweepTokens({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    // Only the shown star still to find is taken; one found in an earlier
    // play counts as well.
    EXPECT_FALSE(hole->Tokens()[0]->state == Token::kCollected);
    EXPECT_EQ(hole->Tokens()[2]->state, Token::kCollected);
    EXPECT_EQ(Modes11(), 1);
}

TEST_F(WobbleTotTest, ContactsListOnlyTouchesWithTheOutsideAndStampTheGameTime) {
    Physics* body = tot->bodies[0];
    Node* arm = body->owner;
    ASSERT_NE(arm, nullptr);
    const Ref<Node> rock = new Node();
    Ref<TestContact> outside = new TestContact();
    Ref<TestContact> within = new TestContact();
    Ref<TestContact> other = new TestContact();
    outside->a = arm;
    outside->b = rock.Get();
    within->a = arm;
    // Both ends belong to the character itself, so this is a touch between its own parts and must
    // not be listed.
    within->b = tot->bodies[1]->owner;
    other->a = arm;
    other->b = rock.Get();
    // It joins the same nodes as the first contact, so its type alone is the reason for leaving it
    // out.
    other->type = 0x8002;
    for (TestContact* c : {outside.Get(), within.Get(), other.Get()}) {
        // The contacts are listed on one body only, which is enough, as UpdateContacts goes
        // through the character's bodies.
        body->ListConstraint(c);
    }
    SetTime(4321);
    tot->UpdateContacts();
    ASSERT_EQ(tot->contacts.Count(), 1);
    EXPECT_EQ(tot->contacts[0], outside.Get());
    EXPECT_EQ(tot->contactStamp, 4321);

    // A change of parent empties the list.
    const Ref<Node> world = new Node();
    // Contacts gathered under the old parent don't hold under the new one, so they go without
    // waiting for the next UpdateContacts.
    tot->SetParent(world.Get(), ParentMode::kKeepLocal, nullptr);
    EXPECT_TRUE(tot->contacts.IsEmpty());
    // Listed and joined by hand, the contacts are undone by hand: the body must not go on listing
    // contacts that this test lets go, nor the contacts point to nodes that go with it.
    for (TestContact* c : {outside.Get(), within.Get(), other.Get()}) {
        body->UnlistConstraint(c);
        c->a = nullptr;
        c->b = nullptr;
    }
}

TEST_F(WobbleTotTest, JoltThrowsEachBodyBoneOutwardsByItsSide) {
    tot->Jolt();
    int bones = 0;
    for (const Physics* body : tot->bodies) {
        // Null when the owner is not a bone, which sorts out the added body.
        Bone* bone = ObjectCast<Bone>(body->owner);
        if (!bone) {
            // The added body rides on the character, not on a bone.
            EXPECT_EQ(body->velocity.LengthSquared(), 0.0f);
            continue;
        }
        ++bones;
        // Right of the middle goes right; the middle itself goes left.
        const float x = bone->LocalMatrix().m[12];
        // The test is for strictly above 0: the bone at +1 gets 10, those at 0 and -1 get -10.
        EXPECT_EQ(body->velocity.x, x > 0.0f ? 10.0f : -10.0f) << x;
        EXPECT_EQ(body->velocity.y, 15.0f);
        EXPECT_EQ(body->velocity.z, 0.0f);
    }
    // Makes sure that the loop met all three bones; if the cast failed for each of them, the
    // checks on their speeds would be skipped unnoticed.
    EXPECT_EQ(bones, 3);
}
