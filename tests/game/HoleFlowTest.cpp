/*
 * Drives the game through the life of a hole: reading its file, giving it a solver, starting,
 * playing, restarting, resuming, clearing, unloading and saving it. The tests built on
 * HoleFlowTest share its folders, presets and camera, and either write a hole file and load it by
 * a record's Map or install a HeardHole directly. HeardHole and HeardTot write into one event
 * list, where the UI's mode changes also land, so the order of calls across objects can be
 * compared as plain strings. Tests clear that list just before the call they measure. Much of the
 * state is global, such as the current world, physics world, screen size and stream opener, so
 * TearDown must put it back.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "HoleTesting.h"
#include "core/ScreenSize.h"
#include "LogCapture.h"
#include "TumblequinceTesting.h"
#include "game/HoleInfo.h"
#include "game/ParticlePresets.h"
#include "game/SoundEffects.h"
#include "game/WobbleCourse.h"
#include "game/objects/Barrel.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "persist/StreamTranslator.h"
#include "physics/PhysicsWorld.h"
#include "runtime/Start.h"
#include "scene/Message.h"

namespace {

// A hole that notes the messages it takes and the kids that leave it.
class HeardHole : public Hole {
public:
    // The list is held by reference and must outlive the hole; several listeners append to the
    // same one.
    explicit HeardHole(std::vector<std::string>& events_) : events(events_) {}
    // The note is made before the base handles the message, so the hole's entry precedes the
    // entries of whoever it passes the message to. The suffix marks a message whose subject is
    // another object.
    int32_t Receive(Message* message) override {
        events.push_back("Hole " + std::to_string(message->id) + (message->subject == this ? "" : " elsewhere"));
        return Hole::Receive(message);
    }
    // Noted before the kid is taken out. An unnamed kid has null text, from which a std::string
    // must not be built, so it is noted as an empty name.
    void RemoveKid(Node* kid) override {
        events.push_back("Out " + std::string(kid->OwnName().Text() ? kid->OwnName().Text() : ""));
        Hole::RemoveKid(kid);
    }
    std::vector<std::string>& events;
};

// A character that notes its messages and the tee's count when it hears them.
class HeardTot : public WobbleTot {
public:
    HeardTot(Tumblequince* owner, std::vector<std::string>& events_) : WobbleTot(owner, nullptr), events(events_) {}
    int32_t Receive(Message* message) override {
        events.push_back("Character " + std::to_string(message->id));
        return WobbleTot::Receive(message);
    }
    std::vector<std::string>& events;
};

// A goal reached until it is rewound.
class FullGoal : public Goal {
public:
    // Sets the entry count directly, with no body having to enter, so a start that fails to rewind
    // the goal leaves a visible 1.
    void Fill() { entered = 1; }
};

// A zone's box, centred at the point.
Ref<Shape> ZoneBox(const Vector& centre, float width, float height) {
    Box* box = new Box(width, height, 1.0f, false);
    box->centre = centre;
    // The Ref takes over the raw pointer, so the caller needs no delete.
    return Ref<Shape>(box);
}

// A hole whose parts (the text of a solver, or none) come before its
// falling crate, as a Holes file's text.
std::string FallText(const std::string& solver) {
    // An empty solver leaves out the whole Components element rather than writing an empty list. A
    // solver passed in must use an id other than 0, 2 and 3, which the hole, the crate and its
    // body take.
    const std::string parts =
        solver.empty() ? std::string() : "\t<Components length=\"1\">\n" + solver + "\t</Components>\n";
    // The crate starts at a height of 5 with a mass of 1 and nothing beneath it, so a height below
    // 5 proves that a solver moved it.
    return "<Hole id=\"0\">\n" + parts +
           "\t<Kids length=\"1\">\n\t\t<Node id=\"2\">\n\t\t\t<Name>Crate</Name>\n"
           "\t\t\t<Position>0,5,0</Position>\n\t\t\t<Components length=\"1\">\n\t\t\t\t<RigidBody id=\"3\">\n"
           "\t\t\t\t\t<Mass>1</Mass>\n\t\t\t\t</RigidBody>\n\t\t\t</Components>\n\t\t</Node>\n"
           "\t</Kids>\n</Hole>\n";
}

// A Holes file's text.
std::string HoleText() {
    return TemplateText({"Rock"});
}

// The game with its characters, both presets, its camera current and the
// game's kinds of resource, over a root module with "Holes" and a User
// module with "Holes" and "Archive/Holes".
class HoleFlowTest : public TumblequinceTest {
protected:
    void SetUp() override {
        TumblequinceTest::SetUp();
        GameKinds::RegisterAll();
        // The folders must exist before the tests write hole files into them.
        for (const char* path : {kRootHoles, kUserHoles, kUserArchive, kUserSnapshots}) {
            std::filesystem::create_directories(folder + path);
        }
        WriteCharacters({});
        game->FindCharacters();
        game->sparkler = new Sparkler();
        game->juicer = new Juicer();
        CurrentCamera() = game->camera;
        game->camera->current.fieldOfView = 0.25f;
        // The size is a global shared with other tests, so it is saved before being overwritten
        // and restored in TearDown.
        savedScreen = ScreenSize;
        ScreenSize = {1024, 600};
    }
    void TearDown() override {
        // Repeated here because a test that replaces the opener may end before it resets it
        // itself, and later tests would then fail to open streams.
        StreamTranslator::SetOpener(nullptr);
        // The hole goes while the game, its actors and the physics world still exist; only then
        // are the record, the goals and the world let go.
        game->Unload();
        game->holeRecord = nullptr;
        game->goals.Clear();
        PhysicsWorld::ReleaseCurrent();
        ScreenSize = savedScreen;
        TumblequinceTest::TearDown();
    }

    // A record of the Map; kept by the test.
    HoleInfo* Record(const std::string& map) {
        // The fixture's list holds a reference, so the raw pointer stays valid for the whole test.
        // Two calls with the same Map give two separate records.
        Ref<HoleInfo> record = new HoleInfo();
        record->map = String::Copy(map.c_str());
        records.push_back(record);
        return record.Get();
    }
    // The game's hole, built here rather than read, made current as loaded.
    HeardHole* Loaded(HoleInfo* record = nullptr) {
        // The earlier hole is unloaded first, so its clearing does not touch the new one. The
        // returned pointer lives only as long as the game and the current world hold the hole; a
        // test that looks at it after Unload needs a Ref of its own.
        game->Unload();
        Ref<HeardHole> scene = new HeardHole(events);
        game->hole = scene.Get();
        CurrentWorld() = scene.Get();
        game->holeRecord = record;
        return scene.Get();
    }
    // A course of the file name whose holes have the Maps; made current.
    WobbleCourse* Course(const std::string& fileName, const std::vector<std::string>& maps) {
        Ref<WobbleCourse> made = new WobbleCourse();
        made->fileName = String::Copy(fileName.c_str());
        for (const std::string& map : maps) {
            // The order of the Maps is the order of the hole indices, so a repeated Map gives two
            // entries that differ only by index.
            made->holes.Append(Record(map));
        }
        // The game's list keeps the course alive after the local reference ends. Tests that play
        // from it set game->course themselves.
        game->courses.Append(made);
        return made.Get();
    }

    static constexpr const char* kRootHoles = "app/native/Resources/Holes/";
    static constexpr const char* kUserHoles = "data/User/Holes/";
    static constexpr const char* kUserArchive = "data/User/Archive/Holes/";
    static constexpr const char* kUserSnapshots = "data/User/Snapshots/";

    std::vector<Ref<HoleInfo>> records;
    ScreenDimensions savedScreen = {0, 0};
};

}  // namespace

TEST_F(HoleFlowTest, LoadHoleReadsHolesByNameAndArchivedPathsOnlyInsideModules) {
    Write(std::string(kRootHoles) + "Drop.cog", HoleText());
    Write(std::string(kUserArchive) + "Mine.cog", HoleText());
    // A readable file whose root is not a hole: the load must fail on the kind of object, not on
    // the reading.
    Write(std::string(kRootHoles) + "NotAHole.cog", NodeLibrary({"Stone"}));
    struct Case {
        std::string map;
        bool loads;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"Drop", true, ""},
        {folder + kUserArchive + "Mine.cog", true, ""},
        {folder + kUserHoles + "Gone.cog", false, "**ERR** ObjectStream::Create: Unable to read file " + folder + kUserHoles + "Gone.cog"},
        {"NotAHole", false, ""},
        {"../x.cog", false, "Tumblequince::LoadHole refusing the path ../x.cog"},
        {"/etc/x.cog", false, "Tumblequince::LoadHole refusing the path /etc/x.cog"},
    };
    for (const Case& c : cases) {
        HoleInfo* record = Record(c.map);
        LogCapture log;
        game->LoadHole(record);
        // The record is set even when nothing loads, so callers can't take a record as proof that
        // there is a hole.
        EXPECT_EQ(game->holeRecord, record) << c.map;
        EXPECT_EQ(game->hole != nullptr, c.loads) << c.map;
        // After a failed load both are null. The unreadable path comes right after a hole that
        // loaded, so this also shows that a failure drops the earlier hole.
        EXPECT_EQ(CurrentWorld().Get(), game->hole.Get()) << c.map;
        if (c.loads) {
            EXPECT_TRUE(ObjectCast<Hole>(game->hole.Get())) << c.map;
        }
        // An empty text means that the log is not checked, not that it must be empty.
        if (!c.logged.empty()) {
            EXPECT_EQ(log.Count(c.logged), 1) << c.map;
        }
    }
}

TEST_F(HoleFlowTest, EachHoleFileSteppedByTheSolverItMakesWhateverHoleCameBefore) {
    Write(std::string(kRootHoles) + "Fall.cog", FallText("\t\t<WobbleSolver id=\"1\">\n\t\t</WobbleSolver>\n"));
    Write(std::string(kRootHoles) + "Drop.cog", HoleText());
    // Fall twice in a row shows that the second hole gets a working world after the first is
    // dropped; Drop then shows that none is left over, and the last Fall that a new one is made
    // after a hole without.
    for (const char* map : {"Fall", "Fall", "Drop", "Fall"}) {
        SCOPED_TRACE(map);
        game->LoadHole(Record(map));
        ASSERT_TRUE(game->hole);
        if (std::string(map) == "Drop") {
            // Until it is started, a hole without a solver of its own has no
            // world.
            EXPECT_EQ(CurrentPhysicsWorld(), nullptr);
            continue;
        }
        PhysicsWorld* solver = CurrentPhysicsWorld();
        ASSERT_TRUE(solver);
        EXPECT_EQ(game->hole->physics, solver);
        // The hole steps its solver, and the crate falls.
        const Ref<Node> crate = game->hole->Find(String::Wrap("Crate"), nullptr);
        ASSERT_TRUE(crate);
        // Compared by difference, since the solver may already have stepped while loading. Ten
        // ticks of 16 ms, each followed by one Update, must give exactly ten more steps.
        const int32_t steps = solver->steps;
        for (int i = 0; i < 10; ++i) {
            EngineClock()->Tick(16);
            game->hole->Update();
        }
        EXPECT_EQ(solver->steps, steps + 10);
        EXPECT_LT(crate->WorldPosition().y, 5.0f);
    }
    game->Unload();
    EXPECT_EQ(CurrentPhysicsWorld(), nullptr);
}

TEST_F(HoleFlowTest, AHoleThatBringsNoSolverIsGivenTheGamesAtItsStartAndOneThatBringsItsOwnKeepsIt) {
    // Settings of its own that the game's solver would not have.
    Write(std::string(kRootHoles) + "Own.cog",
          FallText("\t\t<WobbleSolver id=\"1\">\n\t\t\t<Gravity>0,-3,0</Gravity>\n\t\t</WobbleSolver>\n"));
    Write(std::string(kRootHoles) + "Bare.cog", FallText(""));
    // Bare comes on both sides of Own, so a gravity of -3 carried over from Own would show in the
    // last round, where -7.5 is expected.
    for (const char* map : {"Bare", "Own", "Bare"}) {
        SCOPED_TRACE(map);
        const bool own = std::string(map) == "Own";
        game->LoadHole(Record(map));
        ASSERT_TRUE(game->hole);
        PhysicsWorld* loaded = CurrentPhysicsWorld();
        // The world is looked at before the start: at this point a hole without a solver must have
        // none, while one with its own already has it.
        EXPECT_EQ(loaded != nullptr, own);
        game->StartHole(false);
        auto* solver = ObjectCast<WobbleSolver>(CurrentPhysicsWorld());
        ASSERT_TRUE(solver);
        if (own) {
            EXPECT_EQ(solver, loaded);
        }
        EXPECT_EQ(solver->gravity.y, own ? -3.0f : -7.5f);
        // A part of the hole's own, which the hole steps and a file written
        // from it names.
        Array<Component*> worlds;
        game->hole->FindComponents(PhysicsWorld::StaticClass(), worlds);
        // Exactly one: the start must neither leave the bare hole without a world nor add a second
        // beside the one the file brought.
        EXPECT_EQ(worlds.Count(), 1);
        EXPECT_EQ(game->hole->physics, solver);
        const Ref<Node> crate = game->hole->Find(String::Wrap("Crate"), nullptr);
        ASSERT_TRUE(crate && crate->physics);
        // In the bare hole the crate's body was read before any solver existed, so the start has
        // to hand over bodies already there. Find gives an index, and 0 is a valid one.
        EXPECT_GE(solver->HoleBodies().Find(crate->physics), 0);
        for (int i = 0; i < 10; ++i) {
            EngineClock()->Tick(16);
            game->hole->Update();
        }
        EXPECT_LT(crate->WorldPosition().y, 5.0f);
    }
}

TEST_F(HoleFlowTest, StartHolePlacesTheActorsRewindsGoalsAndCapturesTheHole) {
    HoleInfo* record = Record("Drop");
    HeardHole* scene = Loaded(record);
    const Ref<HeardTot> heard = new HeardTot(game.Get(), events);
    game->characters.Append(heard);
    game->character = heard.Get();
    // The hole names its character, and the start must pick this one by that name; the events
    // expected below come from it.
    scene->Character = heard->GetName();
    scene->AddKid(BodyNode("Crate", {1.0f, 2.0f, 0.0f}), ParentMode::kKeepLocal, nullptr, true);
    const Ref<FullGoal> goal = new FullGoal();
    goal->Fill();
    scene->AddKid(goal, ParentMode::kKeepLocal, nullptr, true);
    scene->Volume = ZoneBox({0.0f, 0.0f, 0.0f}, 8.0f, 6.0f);
    ASSERT_TRUE(scene->Volume);
    const Ref<Token> token = new Token();
    token->name = String::Wrap("Token1");
    scene->AddKid(token, ParentMode::kKeepLocal, nullptr, true);
    record->tokens.SetSize(1);
    // The record's single entry is set, so the hole's one token must begin as found before rather
    // than as new.
    record->tokens.Set(0);
    // Where the last hole left things.
    game->tee->world.matrix.m[12] = 7.0f;
    // A stale placement the start has to overwrite: the sparkler is later expected at 0, 1.1, 0
    // and the tee at the identity.
    game->sparkler->world.matrix.m[12] = 3.0f;
    // Particles left from the last hole.
    for (ParticleSystem* preset : {static_cast<ParticleSystem*>(game->sparkler.Get()),
                                   static_cast<ParticleSystem*>(game->juicer.Get())}) {
        // A preset needs a particle type with channels before it can allocate, and it may not have
        // been given one yet.
        if (!preset->Type()) {
            const Ref<Particle> type = new Particle();
            type->SetChannels(ParticleChannel::kPosition);
            preset->SetParticle(type);
        }
        // With room for three particles taken here, the later zero count and zero capacity prove
        // that the start released them.
        ASSERT_NE(preset->Allocate(3), nullptr);
    }
    // Far beyond what the 8 by 6 Volume allows, so the start has to pull the camera in.
    game->playCamera.currentDistance = 150.0f;
    // Ten frames of 100 ms: one more of none averages to 90.
    for (int i = 0; i < 10; ++i) {
        EngineClock()->Tick(100);
    }
    game->SetPaused(true);
    // The start itself adds one to the shot, so the earlier value is kept for comparison.
    const int32_t shot = game->CurrentRun().shot;
    events.clear();

    game->StartHoleKeepingTokens();

    EXPECT_EQ(token->state, Token::kFoundBefore);
    EXPECT_EQ(game->world.Get(), scene);
    // No start point: the origin, unturned.
    EXPECT_EQ(game->tee->GetParent(), scene);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(game->tee->WorldMatrix().m[i], IdentityMatrix.m[i]) << i;
    }
    for (ParticleSystem* preset : {static_cast<ParticleSystem*>(game->sparkler.Get()),
                                   static_cast<ParticleSystem*>(game->juicer.Get())}) {
        EXPECT_EQ(preset->GetParent(), scene);
        EXPECT_EQ(preset->Count(), 0);
        EXPECT_EQ(preset->Capacity(), 0);
        EXPECT_EQ(Xyz(preset->WorldPosition()), Xyz({0.0f, 1.1f, 0.0f}));
    }
    // Exactly one entry shows that the list was gathered from this hole, and the zero below that
    // the goal was rewound.
    ASSERT_EQ(game->goals.Count(), 1);
    EXPECT_EQ(game->goals[0], goal.Get());
    EXPECT_EQ(goal->entered, 0);
    EXPECT_TRUE(game->snapshot.HasCapture());
    // The character hears 23 through the hole: the tee holds it by then.
    EXPECT_EQ(events, (std::vector<std::string>{"Hole 1", "Character 1", "Hole 23", "Character 23"}));
    EXPECT_EQ(game->tee->State(), Tee::kLoaded);
    EXPECT_EQ(game->CurrentRun().shot, shot + 1);
    // One frame of no time, unpaused.
    EXPECT_FALSE(game->IsPaused());
    // The step is averaged over ten frames, here nine of 100 ms and one of 0: 900 / 10 = 90 ms. A
    // plain step of zero would be wrong here.
    EXPECT_FLOAT_EQ(EngineClock()->stepSeconds, 0.09f);
    EXPECT_TRUE(game->volumeZone.valid);
    // The hole was given a Volume and no Thumbnail, so just one of the two zones is valid.
    EXPECT_FALSE(game->thumbnailZone.valid);
    EXPECT_LT(game->playCamera.volumeLimit, 150.0f);
    // The limit comes from the Volume, and the distance is held within it rather than left at 150.
    EXPECT_LE(game->playCamera.currentDistance, game->playCamera.volumeLimit);
}

TEST_F(HoleFlowTest, StartHoleAtTheFirstStartPoint) {
    HeardHole* scene = Loaded(Record("Drop"));
    const Ref<Start> start = new Start();
    // Placed before it joins the hole with its local placement kept, so the tee is expected at
    // these same coordinates.
    start->PlaceLocal(nullptr, {5.0f, 2.0f, 0.0f});
    scene->AddKid(start, ParentMode::kKeepLocal, nullptr, true);
    game->StartHole(false);
    EXPECT_EQ(Xyz(game->tee->WorldPosition()), Xyz({5.0f, 2.0f, 0.0f}));
    // While the tee is loaded the character hangs under it, not directly under the hole.
    EXPECT_EQ(game->Character()->GetParent(), game->tee.Get());
}

TEST_F(HoleFlowTest, BeginHoleMarksTheFirstPlayOutsidePlayTestsAndFramesTheThumbnail) {
    struct Case {
        int32_t playMode;
        int32_t playCount;
        int32_t expected;
        int32_t dirty;
    };
    // A count of -1 becomes 0 at the first normal play, which marks the progress as changed. In a
    // play test -1 stays, and a count of 4 is left alone, both without marking anything.
    for (const Case& c : std::vector<Case>{{Tumblequince::kNormalPlay, -1, 0, 1},
                                           {Tumblequince::kPlayTest, -1, -1, 0},
                                           {Tumblequince::kNormalPlay, 4, 4, 0}}) {
        HoleInfo* record = Record("Drop");
        record->playCount = c.playCount;
        Loaded(record);
        game->playMode = c.playMode;
        // Cleared in each round, so a mark left by the first case can't pass for one made by the
        // next.
        game->progressDirty = 0;
        game->controls.blocked = 1;
        game->BeginHole(true);
        EXPECT_EQ(record->playCount, c.expected) << c.playMode;
        EXPECT_EQ(game->progressDirty, c.dirty) << c.playMode;
        EXPECT_EQ(game->controls.blocked, 0);
        EXPECT_EQ(game->CurrentRun().holeRecord, record);
    }
    // A valid Thumbnail is framed; without one the camera zooms out at once.
    Loaded(Record("Drop"));
    // Set on the game after loading, since BeginHole frames whatever zone is there and does not
    // read it from the hole again.
    game->thumbnailZone.Set(ZoneBox({40.0f, 30.0f, 0.0f}, 4.0f, 4.0f));
    StuntCam& cam = game->playCamera;
    game->BeginHole(false);
    EXPECT_FLOAT_EQ(cam.currentTarget.x, 40.0f);
    EXPECT_FLOAT_EQ(cam.currentTarget.y, 30.0f);
    // Put in another state first, so the change to the overview is visible.
    cam.framingState = StuntCam::kAutomatic;
    // A default zone is not valid, which sends BeginHole down the zoom-out path; the distance then
    // goes straight to the limit of 30.
    game->thumbnailZone = ZoneBounds();
    cam.volumeLimit = 30.0f;
    game->BeginHole(false);
    EXPECT_EQ(cam.framingState, StuntCam::kOverview);
    EXPECT_FLOAT_EQ(cam.currentDistance, 30.0f);
}

TEST_F(HoleFlowTest, PlayHoleKeepsTheRunUnlessANewPlayAndRestartRecordsTheAbandonedPlay) {
    Write(std::string(kRootHoles) + "Drop.cog", HoleText());
    WobbleCourse* played = Course("Main", {"Drop"});
    HoleInfo* record = played->holes.At(0);
    // A reference to the game's own run, so the checks below see what PlayHole and RestartHole do
    // to it.
    HoleRun& run = game->CurrentRun();
    run.shot = 3;
    run.holeTimer = 900;
    // With false the run goes on: the timer keeps its 900 and the start takes the shot from 3 to
    // 4.
    game->PlayHole(record, false);
    ASSERT_TRUE(game->hole);
    EXPECT_EQ(run.shot, 4);
    EXPECT_EQ(run.holeTimer, 900);

    // Launched and abandoned: the play counts, then a new one starts.
    game->course = played;
    game->holeIndex = 0;
    // An empty tee stands for a shot already launched, the condition for the abandoned play to
    // count.
    game->tee->Unload();
    const int32_t plays = record->playCount;
    events.clear();
    game->RestartHole(true);
    // The count rises by 4, the shot the run had reached, and not by one for the restart.
    EXPECT_EQ(record->playCount, plays + 4);
    // The new run begins from nothing, and its start brings the shot to 1.
    EXPECT_EQ(run.shot, 1);
    EXPECT_EQ(run.holeTimer, 0);
    EXPECT_EQ(game->tee->State(), Tee::kLoaded);
    // The opening pop-up, then straight into play.
    EXPECT_EQ(events, (std::vector<std::string>{"UI:SetMode 9", "UI:SetMode 5"}));
}

TEST_F(HoleFlowTest, RestartHoleWithoutACurrentHoleRecordsThePlayAndStops) {
    Write(std::string(kRootHoles) + "Drop.cog", HoleText());
    HoleInfo* record = Record("Drop");
    game->PlayHole(record, true);
    game->tee->Unload();
    // Three ways of having no current hole: no course at all, an index just past a course of one
    // hole, and a negative index.
    for (int32_t index : {0, 1, -1}) {
        game->course = index == 0 ? nullptr : Course("Main", {"Drop"});
        game->holeIndex = index;
        game->tee->Unload();
        // Each a play of its own: the one before was recorded.
        game->BeginHole(true);
        // Gives the play something to record, so the count must rise although the restart then
        // stops.
        game->CurrentRun().shot = 2;
        const int32_t plays = record->playCount;
        LogCapture log;
        game->RestartHole(false);
        EXPECT_EQ(log.Count("**ERR** Tumblequince::RestartHole has no current hole"), 1) << index;
        EXPECT_GT(record->playCount, plays) << index;
        // The restart loads nothing, so the record played before stays in place.
        EXPECT_EQ(game->holeRecord, record) << index;
    }
}

TEST_F(HoleFlowTest, ResumeFindsTheSavedHoleAndKeepsTheSavedShot) {
    Write(std::string(kRootHoles) + "Drop.cog", HoleText());
    Course("Other", {"Drop"});
    WobbleCourse* main = Course("Main", {"Hill", "Drop", "Drop"});
    struct Case {
        const char* course;
        const char* map;
        int32_t playMode;
        int32_t answer;
    };
    // Each row spoils one part of an otherwise good save: no course name, no Map, a play mode of
    // 0, an unknown course and an unknown Map.
    for (const Case& c : std::vector<Case>{{"", "Drop", 1, 0},
                                           {"Main", "", 1, 0},
                                           {"Main", "Drop", 0, 0},
                                           {"Nowhere", "Drop", 1, 0},
                                           {"Main", "Gone", 1, 0}}) {
        game->resume = {String::Wrap(c.course), String::Wrap(c.map), c.playMode};
        game->course = nullptr;
        EXPECT_EQ(game->ResumeSavedGame(), c.answer) << c.course << " " << c.map;
        // A failed resume must not leave a course half chosen.
        EXPECT_EQ(game->course, nullptr);
    }

    // Upper case on purpose: course and Map are matched whatever their case. Another course also
    // holds Drop, so the course name has to decide.
    game->resume = {String::Wrap("MAIN"), String::Wrap("DROP"), Tumblequince::kPlayTest};
    game->CurrentRun().shot = 3;
    game->CurrentRun().holeTimer = 700;
    EXPECT_EQ(game->ResumeSavedGame(), 1);
    // Both records of the Map were played in turn; the last stays.
    EXPECT_EQ(game->course.Get(), main);
    // Main holds Hill, Drop, Drop, so indices 1 and 2 match and 2 is played last.
    EXPECT_EQ(game->holeIndex, 2);
    EXPECT_EQ(game->holeRecord, main->holes.At(2));
    EXPECT_EQ(game->playMode, Tumblequince::kPlayTest);
    ASSERT_TRUE(game->hole);
    EXPECT_EQ(game->tee->State(), Tee::kLoaded);
    // Two starts would have taken the shot from 3 to 5; the saved number must be put back after
    // them.
    EXPECT_EQ(game->CurrentRun().shot, 3);
    EXPECT_EQ(game->CurrentRun().holeTimer, 700);
}

TEST_F(HoleFlowTest, ClearHoleTellsTheHoleThenTakesTheActorsOutInOrder) {
    HeardHole* scene = Loaded(Record("Drop"));
    game->StartHole(false);
    // The names serve to tell the removals apart in the event list.
    game->tee->name = String::Wrap("TheTee");
    game->character->name = String::Wrap("TheCharacter");
    game->sparkler->name = String::Wrap("TheSparkler");
    game->juicer->name = String::Wrap("TheJuicer");
    // Set to the opposite state, so the change made by ClearHole shows.
    game->shotState = Tumblequince::kBeforeLaunch;
    events.clear();
    game->ClearHole();
    // The hole hears 2 while its actors are still in it. The character leaves through the hole's
    // own RemoveKid, after the tee, although it hung under the tee while that was loaded.
    EXPECT_EQ(events, (std::vector<std::string>{"Hole 2", "Out TheTee", "Out TheCharacter", "Out TheSparkler",
                                                "Out TheJuicer"}));
    EXPECT_EQ(game->shotState, Tumblequince::kLaunched);
    EXPECT_EQ(game->tee->State(), Tee::kEmpty);
    for (Node* actor : {static_cast<Node*>(game->tee.Get()), static_cast<Node*>(game->character.Get()),
                        static_cast<Node*>(game->sparkler.Get()), static_cast<Node*>(game->juicer.Get())}) {
        EXPECT_EQ(actor->GetParent(), nullptr);
    }
    EXPECT_EQ(scene->GetKids().Count(), 0);
}

TEST_F(HoleFlowTest, UnloadClearsTheHoleBeforeDroppingIt) {
    // A Ref of the test's own, so the hole can still be counted after the game drops it.
    const Ref<HeardHole> scene = Loaded(Record("Drop"));
    scene->AddKid(BodyNode("Crate", {1.0f, 2.0f, 0.0f}), ParentMode::kKeepLocal, nullptr, true);
    game->StartHole(false);
    ASSERT_TRUE(game->snapshot.HasCapture());
    // The pending control points at the hole and would keep a stale target if Unload did not
    // disarm it.
    game->controls.pending.Arm(scene.Get(), nullptr);
    game->controls.aim = {1.0f, 2.0f, 0.0f};
    events.clear();
    game->Unload();
    EXPECT_EQ(events.front(), "Hole 2");
    EXPECT_FALSE(game->snapshot.HasCapture());
    EXPECT_TRUE(game->snapshot.objects.IsEmpty());
    EXPECT_EQ(game->hole, nullptr);
    EXPECT_EQ(game->world, nullptr);
    EXPECT_EQ(CurrentWorld(), nullptr);
    EXPECT_EQ(game->controls.pending.Target(), nullptr);
    EXPECT_EQ(Xyz(game->controls.aim), Xyz({0.0f, 0.0f, 0.0f}));
    // Only the test's reference is left: the game, the current world, the snapshot and the
    // controls have all let go.
    EXPECT_EQ(scene->GetRefCount(), 1);
}

TEST_F(HoleFlowTest, SaveObjectForcesTheExtensionAndDeletesTheOlderFileOnlyAfterTheWrite) {
    struct Case {
        std::string path;
        std::string saved;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    // A name without the extension gains it, and the older .jug of that name goes. "myhole.COG"
    // already has it in another case, so its spelling stays and so does the .jug. A bare ".cog"
    // counts as a name, giving ".cog.cog".
    const std::vector<Case> cases = {
        {"myhole", "myhole.cog", {"myhole.jug"}, {"myhole.cog"}},
        {"myhole.COG", "myhole.COG", {"myhole.jug"}, {"myhole.COG", "myhole.jug"}},
        // The folder is kept, and a file of the same last name outside it is
        // another hole, left as it is.
        {"a.b/c", "a.b/c.cog", {"c.cog"}, {"a.b/c.cog", "c.cog"}},
        {".cog", ".cog.cog", {}, {".cog.cog"}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, since the whole folder is compared afterwards.
        std::filesystem::remove_all(folder + kUserHoles);
        std::filesystem::create_directories(folder + kUserHoles);
        for (const std::string& older : c.before) {
            Write(kUserHoles + older, "<Hole id=\"0\"/>\n");
        }
        String path = String::Copy(c.path.c_str());
        const Ref<Hole> scene = new Hole();
        // The path is changed in place to the name really saved, which is why it is a variable and
        // not passed as a literal.
        EXPECT_TRUE(game->SaveObject(path, scene)) << c.path;
        EXPECT_EQ(Text(path), c.saved);
        if (c.after.empty()) {
            continue;
        }
        std::vector<std::string> present;
        // Recursive, because "a.b/c.cog" lies in a subfolder; relative paths keep it apart from
        // the "c.cog" beside that folder.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + kUserHoles)) {
            if (entry.is_regular_file()) {
                present.push_back(std::filesystem::relative(entry.path(), folder + kUserHoles).string());
            }
        }
        // Directory iteration has no set order, so the names are sorted to match the sorted lists
        // in the table.
        std::sort(present.begin(), present.end());
        EXPECT_EQ(present, c.after) << c.path;
    }
}

TEST_F(HoleFlowTest, ASaveThatCannotBeWrittenKeepsTheOlderFile) {
    Write(std::string(kUserHoles) + "myhole.jug", "<Hole id=\"0\"/>\n");
    // Yields no stream for any path, so the save fails at opening and must not reach the step that
    // deletes the older file.
    StreamTranslator::SetOpener([](const String&, const String&, uint32_t, bool) { return Ref<StreamTranslator>(); });
    String path = String::Wrap("myhole");
    const Ref<Hole> scene = new Hole();
    EXPECT_FALSE(game->SaveObject(path, scene));
    StreamTranslator::SetOpener(nullptr);
    EXPECT_TRUE(Exists(std::string(kUserHoles) + "myhole.jug"));
    EXPECT_FALSE(Exists(std::string(kUserHoles) + "myhole.cog"));
}

TEST_F(HoleFlowTest, SaveObjectDeletesNothingOfAReadOnlyModule) {
    // The older file lies in the root module while the save goes to the User module, so the save
    // succeeds and both files remain.
    Write(std::string(kRootHoles) + "myhole.jug", "<Hole id=\"0\"/>\n");
    String path = String::Wrap("myhole");
    const Ref<Hole> scene = new Hole();
    EXPECT_TRUE(game->SaveObject(path, scene));
    EXPECT_TRUE(Exists(std::string(kRootHoles) + "myhole.jug"));
    EXPECT_TRUE(Exists(std::string(kUserHoles) + "myhole.cog"));
}

TEST_F(HoleFlowTest, ASnapshotLoadsAsTheHoleWithoutARecord) {
    Write(std::string(kUserSnapshots) + "Snapshot.cog", HoleText());
    // A record is set beforehand, so the check below shows that loading a snapshot clears it.
    game->holeRecord = Record("Drop");
    game->LoadSnapshot(String::Wrap("Snapshot"));
    ASSERT_TRUE(ObjectCast<Hole>(game->hole.Get()));
    EXPECT_EQ(CurrentWorld().Get(), game->hole.Get());
    EXPECT_EQ(game->holeRecord, nullptr);
    // No node "Quince" in it: no character.
    EXPECT_EQ(game->character, nullptr);
    EXPECT_FALSE(game->IsPaused());

    // A snapshot that can't be found also drops the hole loaded just before, rather than leaving
    // it current.
    game->LoadSnapshot(String::Wrap("Missing"));
    EXPECT_EQ(game->hole, nullptr);
    EXPECT_EQ(CurrentWorld(), nullptr);
}

TEST_F(HoleFlowTest, TheEmptyHoleRecordIsOneAndKept) {
    HoleInfo* empty = Tumblequince::EmptyHoleRecord();
    ASSERT_NE(empty, nullptr);
    // Callers may compare by pointer, as each call returns the same record.
    EXPECT_EQ(Tumblequince::EmptyHoleRecord(), empty);
    EXPECT_TRUE(empty->map.IsEmpty());
    // Loading it leaves the game without a hole, and says why.
    LogCapture log;
    game->LoadHole(empty);
    EXPECT_EQ(game->hole, nullptr);
    EXPECT_EQ(log.Count("**ERR** Tumblequince::LoadHole has no hole file to load: a hole record with neither Name nor Map"), 1);
}

TEST_F(TumblequinceTest, UnloadStopsTheBanksListedSounds) {
    // The order matters: the sound files must be written before the modules are loaded, and the
    // modules loaded before the bank looks its sounds up.
    OpenDevice();
    WriteBankSounds();
    LoadRootAndUser();
    SoundEffects& bank = SoundEffects::Get();
    bank.Load();
    bank.Spin()->Play();
    bank.Launch()->Play();
    bank.MenuOpen()->Play();
    game->Unload();
    EXPECT_EQ(PlayingVoices(bank.Spin()), 0);
    EXPECT_EQ(PlayingVoices(bank.Launch()), 0);
    // Not one of the bank's listed sounds.
    EXPECT_EQ(PlayingVoices(bank.MenuOpen()), 1);
    // The bank is shared and this sound outlasts Unload, so it is stopped here to keep it from
    // playing on into later tests.
    bank.MenuOpen()->Stop(-1);
}
