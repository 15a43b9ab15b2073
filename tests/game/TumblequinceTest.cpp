#include "game/Tumblequince.h"

#include <AL/al.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "CourseTesting.h"
#include "TumblequinceTesting.h"
#include "audio/Sound.h"
#include "core/Random.h"
#include "game/SoundEffects.h"
#include "game/WobbleCourse.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"
#include "persist/Module.h"
#include "persist/ResourceKind.h"
#include "physics/Contact.h"
#include "physics/RigidBody.h"
#include "scene/Camera.h"
#include "scene/ListContainer.h"
#include "ui/InputDevice.h"
#include "ui/Label.h"

namespace {

// Goes through the class record instead of the C++ field, so a property that is misnamed or bound
// to the wrong field fails here too.
Property Named(Object* object, const char* name) {
    return Property::ForObject(object).Find(String::Wrap(name));
}

// Two nodes in touch; no points.
class TouchOf : public Contact {
public:
    // Fills the two nodes the base class holds. With no points to offer, an impact can be judged
    // by its nodes and the strength passed beside it.
    TouchOf(Node* first, Node* second) {
        a = first;
        b = second;
    }
    int32_t PointCount() const override { return 0; }
    const ContactPoint* GetPoint(int32_t) const override { return nullptr; }
};

// A node whose body has the mass; none for a mass below 0.
class Weighed {
public:
    // A mass of 0 still gets a body; a negative one leaves the node's physics pointer as the Node
    // constructor set it.
    explicit Weighed(float mass) : node(new Node()) {
        if (mass >= 0.0f) {
            body.mass.mass = mass;
            node->physics = &body;
        }
    }
    // The node is counted and may outlive this object, while the body is a plain member that dies
    // with it. Clearing the pointer keeps a surviving node from reaching a dead body.
    ~Weighed() { node->physics = nullptr; }
    // A copy would share the node, whose physics pointer leads to the body inside the first
    // object, and destroying either one would clear it for both.
    Weighed(const Weighed&) = delete;
    Weighed& operator=(const Weighed&) = delete;

    // Declared before the node, so it is destroyed after the node's handle is released.
    RigidBody body;
    Ref<Node> node;
};

// The least that can be created as an input device: polling does nothing, so it serves purely as
// something for controls to attach to.
class Device : public InputDevice {
public:
    void Poll() override {}
};

}  // namespace

TEST_F(TumblequinceTest, ConstructionGivesTheSettingsAndPlayStateTheirDefaults) {
    EXPECT_FLOAT_EQ(Named(game, "FullExtension").GetReal(), 2.7f);
    EXPECT_FLOAT_EQ(Named(game, "MaxPower").GetReal(), 2.0f);
    EXPECT_FLOAT_EQ(Named(game, "Sensitivity").GetReal(), 1.0f);
    EXPECT_FLOAT_EQ(Named(game, "Volume").GetReal(), 0.75f);
    // 0 is the value of the scheme named Zoomy, not a marker for an unset scheme.
    EXPECT_EQ(Named(game, "Controls").GetInt(), 0);
    EXPECT_EQ(game->playMode, 1);
    EXPECT_EQ(game->progressDirty, 1);
    EXPECT_EQ(game->shotState, 0);
    EXPECT_EQ(game->saveNeeded, 0);
    EXPECT_EQ(game->CurrentRun().shot, 1);
    EXPECT_EQ(game->CurrentRun().game, game.Get());
    EXPECT_EQ(game->Totals().playCount, WobbleData::kNeverPlayed);
    EXPECT_EQ(Text(game->GetName()), "Tumblequince");
    EXPECT_EQ(Text(game->objectExtension), ".cog");
    // An unset zone is flagged invalid and spans the whole plane, with y growing upwards: top is
    // plus infinity and bottom minus infinity. The sign is compared as well because isinf accepts
    // both infinities.
    for (const ZoneBounds* zone : {&game->volumeZone, &game->thumbnailZone, &game->aimZone, &game->playZone}) {
        EXPECT_EQ(zone->valid, 0);
        EXPECT_TRUE(std::isinf(zone->top) && zone->top > 0.0f);
        EXPECT_TRUE(std::isinf(zone->bottom) && zone->bottom < 0.0f);
        EXPECT_TRUE(std::isinf(zone->left) && zone->left < 0.0f);
        EXPECT_TRUE(std::isinf(zone->right) && zone->right > 0.0f);
    }
    EXPECT_EQ(game->Character(), nullptr);
    EXPECT_EQ(game->GetTee(), nullptr);
    // The controls object starts with scheme 2 although the Controls setting starts at 0, so the
    // two numbers can't be read as one and the same.
    EXPECT_EQ(game->Controls().scheme, 2);
    EXPECT_EQ(game->Controls().game, game.Get());
    EXPECT_EQ(game->PlayCamera().game, game.Get());
    StuntCam& playCamera = game->PlayCamera();
    EXPECT_EQ(Text(playCamera.GetClass()->name), "StuntCam");
    EXPECT_EQ(playCamera.GetClass()->GetParent(), ThirdPersonCamera::StaticClass());
    // The class can be looked up, but its record makes no instances; the play camera tested here
    // is a member of the game.
    EXPECT_EQ(playCamera.GetClass()->CreateInstance(), nullptr);
    EXPECT_FLOAT_EQ(Named(&playCamera, "MinZoom").GetReal(), 0.1f);
    EXPECT_FLOAT_EQ(Named(&playCamera, "MaxZoom").GetReal(), 200.0f);
    EXPECT_FLOAT_EQ(Named(&playCamera, "FrameZoom").GetReal(), 100.0f);
    EXPECT_FLOAT_EQ(Named(&playCamera, "FocusZoom").GetVector2().x, 4.0f);
    EXPECT_FLOAT_EQ(Named(&playCamera, "FocusZoom").GetVector2().y, 6.5f);
    EXPECT_EQ(playCamera.momentum, 1);
    EXPECT_EQ(playCamera.inFlight, 1);
}

TEST_F(TumblequinceTest, MembersHeldByValueOutliveTheirOwnHandles) {
    // Each handle taken and dropped would delete a member it counted alone.
    { const Ref<StuntCam> held = &game->PlayCamera(); }
    { const Ref<WidgetContainer> held = &game->ui; }
    { const Ref<WobbleEd> held = &game->editor; }
    { const Ref<WobbleData> held = &game->Totals(); }
    // The count left is the one each member starts with. A handle takes it from 1 to 2 and back to
    // 1; from a start of 0 the drop would end at 0 and delete storage that lies inside the game.
    EXPECT_EQ(game->PlayCamera().GetRefCount(), 1);
    EXPECT_EQ(static_cast<WidgetContainer&>(game->ui).GetRefCount(), 1);
    EXPECT_EQ(game->editor.GetRefCount(), 1);
    EXPECT_EQ(game->Totals().GetRefCount(), 1);
}

// Position in the class record is checked as well as content, so adding, removing or moving a
// setting means changing the table below with it.
TEST_F(TumblequinceTest, TheClassHoldsTheSettingsInOrderWithTheirFlags) {
    const Class* record = Tumblequince::StaticClass();
    EXPECT_EQ(record->GetParent(), Object::StaticClass());
    EXPECT_EQ(Class::Find(String::Wrap("Tumblequince"), true), record);
    EXPECT_EQ(record->CreateInstance(), nullptr);
    EXPECT_STREQ(record->Category(), "Tumblequince");
    EXPECT_EQ(Text(Tumblequince::HowToSkip()), "HowToSkip");
    struct Expected {
        const char* name;
        int32_t type;
        uint32_t flags;
    };
    namespace T = PropertyType;
    namespace F = PropertyFlag;
    // The flags decide what is saved. A setting with kWriteZero is written even at zero, and one
    // with kTransient is left out whatever its value; the last test shows both in the written
    // text.
    const Expected expected[] = {
        {"Courses", T::kObjectList, 0},
        {"CurrentCourse", T::kInteger, 0},
        {"Controls", T::kEnum, F::kWriteZero},
        {"InvertSpin", T::kBit, F::kWriteZero},
        {"Volume", T::kReal, F::kWriteZero},
        {"Tutorials", T::kArray + T::kString, 0},
        {"Build", T::kBit, 0},
        {"Cheat", T::kBit, 0},
        {"MaxPower", T::kReal, F::kTransient},
        {"FullExtension", T::kReal, F::kTransient},
        {"Sensitivity", T::kReal, F::kTransient},
    };
    // Other children may stand before the game's own settings, so the block is located by its
    // first name and not assumed to begin at 0.
    int32_t first = -1;
    for (int32_t i = 0; i < record->ChildCount(); ++i) {
        if (record->GetChild(i)->name.EqualsText("Courses")) {
            first = i;
            break;
        }
    }
    // These two stop the test at once: with first at -1, or fewer than eleven children from there
    // on, the loop would index outside the record.
    ASSERT_GE(first, 0);
    // Equality also proves that nothing follows Sensitivity. With Courses at index 0 the count
    // would have to be 11.
    ASSERT_EQ(record->ChildCount(), first + 11);
    for (int32_t i = 0; i < 11; ++i) {
        const PropertyInfo* info = record->GetChild(first + i);
        EXPECT_EQ(Text(info->name), expected[i].name);
        EXPECT_EQ(info->type, expected[i].type) << expected[i].name;
        EXPECT_EQ(info->flags, expected[i].flags) << expected[i].name;
    }
    EXPECT_EQ(record->GetChild(first)->referenced, WobbleCourse::StaticClass());

    const PropertyInfo* controls = record->GetChild(first + 2);
    ASSERT_EQ(controls->ChildCount(), 4);
    // The order of the names differs from their values: Zoomy is listed second but stands for 0,
    // and Bulletproof comes first with 1. Saved text holds the name, so both arrays matter.
    const char* const order[] = {"Bulletproof", "Zoomy", "Pro", "Angry"};
    const int32_t values[] = {1, 0, 2, 3};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Text(controls->GetChild(i)->name), order[i]);
        // For a child of an enum property, the offset field carries the enum value and not a place
        // in memory.
        EXPECT_EQ(controls->GetChild(i)->offset, values[i]);
    }
    const Property scheme = Named(game, "Controls");
    EXPECT_EQ(Text(scheme.GetText()), "Zoomy");
    // Setting by number must reach the game's field and change the text: 3 reads back as Angry.
    scheme.SetInt(3);
    EXPECT_EQ(game->controlScheme, 3);
    EXPECT_EQ(Text(scheme.GetText()), "Angry");
}

namespace {

// Activates a game where no kind was registered before, then exits with 0
// when the kind list is the game's, in its order, without "Maps".
void ActivateAlone() {
    const Ref<HeadlessSystem> system = new HeadlessSystem();
    const Ref<Tumblequince> game = static_cast<Tumblequince*>(Tumblequince::Create());
    game->Activate(String());
    system->InitResources();
    const char* const expected[] = {"Objects/", "Textures/", "Fonts/",   "Screenshots/",
                                    "Scripts/", "Sounds/",   "Shaders/", "Games/",
                                    "Courses/", "Holes/",    "Templates/", "Snapshots/"};
    // Thirteen is the twelve expected kinds plus the entry at index 0, which the loop skips; kind
    // i is therefore compared with expected[i - 1].
    int wrong = ResourceKind::Count() == 13 ? 0 : 1;
    for (int32_t i = 1; i < ResourceKind::Count() && i <= 12; ++i) {
        if (!ResourceKind::At(i)->GetName().EqualsText(expected[i - 1])) {
            std::fprintf(stderr, "kind %d is %s\n", i, ResourceKind::At(i)->GetName().Text());
            wrong = 1;
        }
    }
    // Index 0 is taken to mean not registered, which is why real kinds are counted from 1.
    if (ResourceKind::Maps.GetIndex() != 0) {
        std::fprintf(stderr, "Maps registered\n");
        wrong = 1;
    }
    // _exit flushes no streams and runs no destructors, so the messages are pushed out by hand
    // first.
    std::fflush(stderr);
    _exit(wrong);
    }

}  // namespace

// The kind list is process-wide and never emptied, so the game's
// registration is seen in a process of its own.
TEST(TumblequinceKinds, ActivatingRegistersTheGamesTwelveKindsAndNoMaps) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The threadsafe style starts the test program afresh for the child. A plain fork would
    // inherit the kinds that earlier tests had registered in this process, and the count of 13
    // would no longer speak for this game alone.
    EXPECT_EXIT(ActivateAlone(), ::testing::ExitedWithCode(0), "");
}

TEST_F(TumblequinceTest, ActivatingMakesThePlayCameraDirectTheGamesCamera) {
    game->Activate(String());
    EXPECT_EQ(CurrentGame(), game.Get());
    EXPECT_EQ(Tumblequince::Active(), game.Get());
    // The process-wide camera and the one the play camera directs must be the same object, or the
    // view would not follow the director.
    EXPECT_EQ(CurrentCamera().Get(), game->camera.Get());
    EXPECT_EQ(game->PlayCamera().GetCamera(), game->camera.Get());
    Array<Component*> directors;
    game->camera->FindComponents(StuntCam::StaticClass(), directors);
    ASSERT_EQ(directors.Count(), 1);
    EXPECT_EQ(directors[0], &game->PlayCamera());
    // The root module, loaded by the System.
    EXPECT_FALSE(Module::Loaded().IsEmpty());
    EXPECT_EQ(ProgressHost::Current(), game.Get());
    // Activating again does not add the director twice.
    game->Activate(String());
    // Emptied so that the second count holds nothing from the first search.
    directors.SetCount(0);
    game->camera->FindComponents(StuntCam::StaticClass(), directors);
    EXPECT_EQ(directors.Count(), 1);
}

TEST_F(TumblequinceTest, TheListenerFollowsThePlayCameraEveryTick) {
    OpenDevice();
    game->Activate(String());
    // Moves the camera's target, runs one tick and reads the listener back. The listener sits 5
    // above the target: (1, 2, 3) is heard from (1, 7, 3).
    const auto listenerAt = [this](float x, float y, float z) {
        game->PlayCamera().currentTarget = {x, y, z};
        game->Tick(16);
        const Vector heard = system->ListenerPosition();
        EXPECT_FLOAT_EQ(heard.x, x);
        EXPECT_FLOAT_EQ(heard.y, y + 5.0f);
        EXPECT_FLOAT_EQ(heard.z, z);
        float orientation[6] = {};
        // OpenAL returns six floats here, the facing direction first and the up direction after
        // it.
        alGetListenerfv(AL_ORIENTATION, orientation);
        // Facing (0, 0, 1) with (0, 1, 0) up.
        const float expected[6] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(orientation[i], expected[i]) << i;
        }
    };
    // The three calls cover three states: outside play, paused, and playing. This check makes sure
    // the first one really is outside play.
    ASSERT_NE(game->Interface().Mode(), WobbleUI::kPlaying);
    listenerAt(1.0f, 2.0f, 3.0f);
    game->SetPaused(true);
    // Engine time must stand still through the paused tick while the listener still moves, so the
    // listener's update can't hang on the clock advancing.
    const int32_t time = EngineClock()->Time;
    listenerAt(-4.0f, 0.5f, 0.0f);
    EXPECT_EQ(EngineClock()->Time, time);
    game->SetPaused(false);
    game->Interface().SetMode(WobbleUI::kPlaying);
    listenerAt(7.0f, -1.0f, 2.0f);
}

TEST_F(TumblequinceTest, PausingPausesTheBanksListedSoundsOnly) {
    OpenDevice();
    WriteBankSounds();
    LoadRootAndUser();
    SoundEffects& bank = SoundEffects::Get();
    bank.Load();
    game->Activate(String());
    // Spin and Launch are among the sounds the bank pauses; MenuOpen is not, and its voice must
    // play on through the pause.
    bank.Spin()->Play();
    bank.Launch()->Play();
    bank.MenuOpen()->Play();
    game->SetPaused(true);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(PlayingVoices(bank.Spin()), 0);
    EXPECT_EQ(PlayingVoices(bank.Launch()), 0);
    EXPECT_EQ(PlayingVoices(bank.MenuOpen()), 1);

    // The same flag again leaves the sounds alone.
    bank.Spin()->Resume(-1);
    // Spin was resumed by hand as a marker: had the repeated call paused the bank again, its voice
    // count would be 0.
    game->SetPaused(true);
    EXPECT_EQ(PlayingVoices(bank.Spin()), 1);
    // Puts Spin back to paused so that lifting the pause has both sounds to resume.
    bank.Spin()->Pause(-1);

    game->SetPaused(false);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(PlayingVoices(bank.Spin()), 1);
    EXPECT_EQ(PlayingVoices(bank.Launch()), 1);
    bank.StopSounds();
    bank.MenuOpen()->Stop(-1);
}

TEST_F(TumblequinceTest, ResizingReachesEveryWidgetThenTheInterfaceThenTheToolbar) {
    // The probe is never handed to the game; existing is enough for the resize to reach it, so the
    // handle must live past the call.
    const Ref<ResizeProbe> probe = new ResizeProbe(events);
    game->OnResize(platform->ScreenViewport());
    const std::vector<std::string> expected = {"Widget:OnResize", "UI:LayoutScreen", "Editor:LayoutToolbar"};
    EXPECT_EQ(events, expected);
}

TEST_F(TumblequinceTest, ImpactsSoundForTheCharacterAndForHardHitsBetweenHeavyBodies) {
    OpenDevice();
    WriteBankSounds();
    LoadRootAndUser();
    SoundEffects& bank = SoundEffects::Get();
    bank.Load();
    // A new game has no character, and the rules below depend on telling the character's node from
    // others.
    game->FindCharacters();
    // Far apart in time, so the bank's own rate limit never decides.
    int32_t now = 100000;
    // Reports which of the bank's two impact marks changed: "0" for the character's, "1" for the
    // other, "01" for both and an empty string for neither.
    const auto sounded = [&](Node* first, Node* second, float strength) {
        now += 1000;
        SetTime(now);
        TouchOf contact(first, second);
        const uint32_t character = bank.LastCharacterImpact();
        const uint32_t other = bank.LastOtherImpact();
        game->OnImpact(&contact, strength, nullptr);
        std::string kinds;
        kinds += bank.LastCharacterImpact() != character ? "0" : "";
        kinds += bank.LastOtherImpact() != other ? "1" : "";
        return kinds;
    };
    // The masses bracket the limit: 0.5 is still too light and 0.6 is enough.
    Weighed light(0.2f);
    Weighed heavy(1.0f);
    Weighed half(0.5f);
    Weighed over(0.6f);
    Weighed bare(-1.0f);
    // The character's impacts sound as its own whatever the other body.
    EXPECT_EQ(sounded(game->Character(), light.node, 2.0f), "0");
    EXPECT_EQ(sounded(heavy.node, game->Character(), 1.0f), "0");
    // Strength is bracketed too: two bodies of mass 1 stay silent at 1.0, while 1.5 sounds further
    // down. The character's impact just above sounded at 1.0, so this limit does not apply to it.
    EXPECT_EQ(sounded(heavy.node, heavy.node, 1.0f), "");
    EXPECT_EQ(sounded(heavy.node, half.node, 1.5f), "");
    EXPECT_EQ(sounded(over.node, heavy.node, 1.5f), "1");
    // A node without a body counts as heavy enough, so the other node decides: mass 1 sounds here,
    // and 0.2 keeps the next one silent.
    EXPECT_EQ(sounded(bare.node, heavy.node, 1.5f), "1");
    EXPECT_EQ(sounded(bare.node, light.node, 1.5f), "");
    bank.StopSounds();
}

TEST_F(TumblequinceTest, VolumeReachesTheMasterGain) {
    OpenDevice();
    game->SetVolume(0.4f);
    EXPECT_FLOAT_EQ(game->volume, 0.4f);
    float gain = 0.0f;
    // Reads the gain from OpenAL itself, which shows that the setter passed the value on besides
    // storing it.
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.4f);
}

TEST_F(TumblequinceTest, ScreenshotModeSwitchesBlinkingAndEmptiesTheOptionsOnAChange) {
    WriteCharacters({"Quince"});
    game->FindCharacters();
    const Ref<BehaviourProbe> probe = new BehaviourProbe();
    game->Character()->AddComponent(probe, true);
    Menu& options = game->Interface().OptionsMenu();
    const auto addOption = [&options] { options.AddWidget(Ref<Widget>(new Label())); };

    addOption();
    game->SetScreenshotMode(1);
    EXPECT_EQ(options.ItemCount(), 0);
    addOption();
    // Repeating the current mode must leave the new option in place. Emptying the menu each time
    // would throw away items that are still right.
    game->SetScreenshotMode(1);
    EXPECT_EQ(options.ItemCount(), 1);
    game->SetScreenshotMode(0);
    EXPECT_EQ(options.ItemCount(), 0);
    game->SetScreenshotMode(0);
    // Four calls but two changes, hence two entries: blinking stops on entering the mode and plays
    // again on leaving it.
    const std::vector<std::string> heard = {"Stop Blink", "Play Blink"};
    EXPECT_EQ(probe->heard, heard);
}

TEST_F(TumblequinceTest, BuildEmptiesTheMainMenuOnlyOnAChange) {
    Menu& menu = game->Interface().MainMenu();
    menu.AddWidget(Ref<Widget>(new Label()));
    // Build starts at 0, so this is no change and the label stays.
    game->SetBuild(0);
    EXPECT_EQ(menu.ItemCount(), 1);
    game->SetBuild(1);
    EXPECT_EQ(menu.ItemCount(), 0);
    EXPECT_EQ(Named(game, "Build").GetInt(), 1);
    menu.AddWidget(Ref<Widget>(new Label()));
    game->SetBuild(1);
    EXPECT_EQ(menu.ItemCount(), 1);
    game->SetBuild(0);
    EXPECT_EQ(menu.ItemCount(), 0);
}

TEST_F(TumblequinceTest, ADialogShowsOnceUntilTheTutorialsAreForgotten) {
    OpenDevice();
    WriteBankSounds();
    LoadRootAndUser();
    SoundEffects& bank = SoundEffects::Get();
    bank.Load();
    const String name = String::Wrap("HowToSkip");
    EXPECT_EQ(game->ShowDialogOnce(name, 4, 6), 1);
    const std::vector<std::string> opened = {"UI:OpenDialog HowToSkip 4 6"};
    EXPECT_EQ(events, opened);
    ASSERT_EQ(game->tutorials.Count(), 1);
    EXPECT_EQ(Text(game->tutorials[0]), "HowToSkip");
    EXPECT_EQ(PlayingVoices(bank.MenuOpen()), 1);
    // The pitch is drawn from 0.8 up to but not including 1.0. Both ends of the sound's pitch
    // range get the same number, which leaves no further spread when it plays.
    EXPECT_GE(bank.MenuOpen()->pitch.x, 0.8f);
    EXPECT_LT(bank.MenuOpen()->pitch.x, 1.0f);
    EXPECT_EQ(bank.MenuOpen()->pitch.x, bank.MenuOpen()->pitch.y);
    bank.MenuOpen()->Stop(-1);

    // Silently: no dialog, no sound, no draw from the generator.
    const uint32_t seed = RandomSeed;
    // A separate copy of the name must still match, so the list of shown tutorials is compared by
    // text and not by identity.
    EXPECT_EQ(game->ShowDialogOnce(String::Copy("HowToSkip"), 4, 6), 0);
    EXPECT_EQ(events, opened);
    EXPECT_EQ(PlayingVoices(bank.MenuOpen()), 0);
    EXPECT_EQ(RandomSeed, seed);

    // The list is the whole memory of what has been shown; once it is empty, the same name opens
    // its dialog again, making two events in all.
    game->tutorials.SetCount(0);
    EXPECT_EQ(game->ShowDialogOnce(name, 0, 0), 1);
    EXPECT_EQ(events.size(), 2u);
    bank.MenuOpen()->Stop(-1);
}

TEST_F(TumblequinceTest, LoadedNodesLoseTheirXOffsetOnly) {
    Matrix local = IdentityMatrix;
    // Elements 12 to 14 hold the translation, so (3, 4, 5) must become (0, 4, 5).
    local.m[12] = 3.0f;
    local.m[13] = 4.0f;
    local.m[14] = 5.0f;
    game->CentreLoadedNode(local);
    EXPECT_EQ(local.m[12], 0.0f);
    EXPECT_EQ(local.m[13], 4.0f);
    EXPECT_EQ(local.m[14], 5.0f);
    EXPECT_FALSE(game->Webpage().IsEmpty());
}

TEST_F(TumblequinceTest, CommitsRefreshTheInterfacesLists) {
    game->Activate(String());
    // Activating made the game the current progress host, so these calls reach it the way
    // committed progress would.
    ProgressHost::Current()->CourseCommitted();
    ProgressHost::Current()->HoleCommitted();
    const std::vector<std::string> expected = {"UI:RefreshCourseList", "UI:RefreshHoleList"};
    EXPECT_EQ(events, expected);
    // The flag is already 1 from construction; the commits must not clear it.
    EXPECT_EQ(game->progressDirty, 1);
}

namespace {

// Notes when its save runs, and what stood then.
class SavingGame : public Tumblequince {
public:
    // Replaces the real save, so nothing is written. Both notes depend on order: they come out
    // true if the game is still current and the controls still attached when the save runs.
    void SaveState() override {
        current = CurrentGame() == this;
        attached = device && controls.IsAttachedTo(device);
        ++saves;
    }
    InputDevice* device = nullptr;
    bool current = false;
    bool attached = false;
    int saves = 0;
};

}  // namespace

TEST_F(TumblequinceTest, ShutDownSavesKeepsThePlayActorsAndLetsTheControlsGo) {
    // Lives on the stack while the platform holds its address, so it has to be taken out again
    // before the test ends.
    Device device;
    platform->AddDevice(&device);
    const Ref<SavingGame> saving = new SavingGame();
    // This game is not the fixture's and needs a camera of its own before Activate makes that
    // camera the current one.
    saving->camera = new Camera();
    saving->device = &device;
    saving->Activate(String());
    WriteCharacters({"Quince"});
    saving->FindCharacters();
    saving->hole = new ListContainer();
    // The device was added earlier, so attaching to all devices includes it.
    saving->Controls().AttachToAll(kNewLayer);
    ASSERT_TRUE(saving->Controls().IsAttachedTo(&device));
    // Counts are taken just before shutdown, so the comparison afterwards shows what Shutdown
    // alone changed.
    const int32_t character = saving->Character()->GetRefCount();
    const int32_t tee = saving->GetTee()->GetRefCount();
    const int32_t hole = saving->hole->GetRefCount();

    saving->Shutdown();
    EXPECT_EQ(saving->saves, 1);
    EXPECT_TRUE(saving->current);
    EXPECT_TRUE(saving->attached);
    EXPECT_FALSE(saving->Controls().IsAttachedTo(&device));
    EXPECT_EQ(CurrentGame(), nullptr);
    // Shutdown adds one count to the character, the tee and the hole, so they stay alive even when
    // the game lets its own handles go.
    EXPECT_EQ(saving->Character()->GetRefCount(), character + 1);
    EXPECT_EQ(saving->GetTee()->GetRefCount(), tee + 1);
    EXPECT_EQ(saving->hole->GetRefCount(), hole + 1);
    platform->TakeOutDevice(0);
}

TEST_F(TumblequinceTest, ADefaultGameWritesItsSchemeSpinAndVolumeOnly) {
    const std::string text = WrittenText(game.Get(), ObjectStream::kLibraryCopies);
    EXPECT_NE(text.find("<Controls>Zoomy</Controls>"), std::string::npos) << text;
    EXPECT_NE(text.find("<InvertSpin>0</InvertSpin>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Volume>0.75</Volume>"), std::string::npos) << text;
    // Absent for different reasons: Build is 0 and lacks kWriteZero, while MaxPower is 2 and is
    // held back by kTransient.
    for (const char* absent : {"CurrentCourse", "Build", "Cheat", "MaxPower", "FullExtension", "Sensitivity"}) {
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
    }
}
