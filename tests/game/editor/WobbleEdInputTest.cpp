/*
 * Checks how the level editor routes touches and keys, and what its camera makes of them. A
 * recording widget and a recording tool write into one shared list, so the order in which they
 * were offered a touch can be compared directly, and their take fields decide how far the touch
 * travels. The fixture opens the editor and installs both before a test; the tests then send
 * touches through Input() or keys through KeyDown and read the editor's state. The clock's step
 * rate and the hot key handler are saved and put back by the tests that change them.
 */
#include "../../LogCapture.h"
#include "EditorOverlayTesting.h"
#include "editor/Tool.h"
#include "game/StuntCam.h"
#include "game/Tumblequince.h"
#include "game/objects/Tee.h"
#include "object/Clock.h"
#include "scene/Camera.h"
#include "ui/InputHandler.h"

namespace {

// A widget that notes touches and takes them when told to.
class TouchWidget : public Widget {
public:
    explicit TouchWidget(std::vector<std::string>& heard_) : heard(heard_) {}
    using Widget::TouchDown;
    using Widget::TouchMove;
    using Widget::TouchUp;
    bool TouchDown(const TouchPoint*, int32_t, InputDevice*) override {
        heard.push_back("widget down");
        return take;
    }
    bool TouchMove(const TouchPoint*, const int32_t[2], int32_t, InputDevice*) override {
        heard.push_back("widget move");
        return take;
    }
    bool TouchUp(const TouchPoint*, int32_t, InputDevice*) override {
        heard.push_back("widget up");
        return take;
    }

    // A reference, not a copy, so the list has to outlive the widget. An entry is added before the
    // answer is given, so a refused touch is noted too.
    std::vector<std::string>& heard;
    bool take = false;
};

// A tool that notes touches and takes them when told to.
class TouchTool : public Tool {
public:
    TouchTool(ToolContext* context_, std::vector<std::string>& heard_) : Tool(context_), heard(heard_) {}
    int32_t TouchDown(TouchPoint*, int32_t, InputDevice*) override {
        heard.push_back("tool down");
        return take;
    }
    int32_t TouchMove(TouchPoint*, int32_t, int32_t, int32_t, InputDevice*) override {
        heard.push_back("tool move");
        return take;
    }
    int32_t TouchUp(TouchPoint*, int32_t, InputDevice*) override {
        heard.push_back("tool up");
        return take;
    }

    std::vector<std::string>& heard;
    // With 0 the touch goes on to the camera, with 1 it ends here. It is a number because a tool's
    // touch methods return int32_t where a widget's return bool.
    int32_t take = 0;
};

// Kept at file level because NoteHotKey is a free function with no object to write to. It outlives
// a test, so whoever reads it has to clear it first.
std::vector<int32_t> hotKeys;

void NoteHotKey(int32_t key, int32_t) {
    hotKeys.push_back(key);
}

}  // namespace

class WobbleEdInputTest : public EditorOverlayTest {
protected:
    // The editor must be open before the widget and tool go in. The touch starts where it stands,
    // at 100, so a later move to 150 counts as 50 to the right.
    void SetUp() override {
        EditorOverlayTest::SetUp();
        Open();
        widget = new TouchWidget(heard);
        ed->AddWidget(widget);
        tool = new TouchTool(ed.Get(), heard);
        ed->SetTool(tool.Get());
        touch.x = touch.startX = 100;
        touch.y = touch.startY = 100;
    }
    // The tool was built on the editor as its context, so it is taken out and released while the
    // editor still exists, before the base fixture takes the rest down.
    void TearDown() override {
        ed->SetTool(nullptr);
        tool = nullptr;
        widget = nullptr;
        EditorOverlayTest::TearDown();
    }

    Ref<TouchWidget> widget;
    Ref<TouchTool> tool;
    TouchPoint touch;
};

// Each row lets the touch get one stage further. The camera's part shows in pinchDistance, which
// takes over desiredDistance when a touch reaches it with the camera key held.
TEST_F(WobbleEdInputTest, TouchesGoToTheWidgetsThenTheToolThenTheCamera) {
    EditorCamera& camera = ed->EditCamera();
    struct Case {
        bool widgetTakes;
        int32_t toolTakes;
        bool zoomKey;
        std::vector<std::string> heard;
        float zoomStart;
    };
    const Case cases[] = {
        {true, 1, true, {"widget down"}, 0.0f},
        {false, 1, true, {"widget down", "tool down"}, 0.0f},
        {false, 0, true, {"widget down", "tool down"}, 7.0f},
        {false, 0, false, {"widget down", "tool down"}, 0.0f},
    };
    for (const Case& c : cases) {
        heard.clear();
        widget->take = c.widgetTakes;
        tool->take = c.toolTakes;
        keyboard->SetHeld(KeyCode::kCamera, c.zoomKey);
        camera.desiredDistance = 7.0f;
        // Reset for each row: the third leaves 7 here, which would otherwise fail the fourth,
        // where no key is held and 0 is expected.
        camera.pinchDistance = 0.0f;
        // The answer is 1 in every row, even when both the widget and the tool refuse the touch.
        EXPECT_EQ(Input().TouchDown(&touch, 0, nullptr), 1);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(camera.pinchDistance, c.zoomStart);
    }
}

TEST_F(WobbleEdInputTest, MovesAndReleasesSkipTheWidgetsWhileATileIsDragged) {
    widget->take = true;
    Input().TouchMove(&touch, 110, 100, 0, nullptr);
    Input().TouchUp(&touch, 0, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"widget move", "widget up"}));

    heard.clear();
    // The widget would still take touches, so its absence from the list below shows that it was
    // not asked, rather than that it refused.
    tool->take = 1;
    ed->draggedNode = new Node();
    Input().TouchMove(&touch, 110, 100, 0, nullptr);
    // A release with 1 as its second argument reaches the tool but leaves the drag standing; the
    // one with 0 ends it.
    Input().TouchUp(&touch, 1, nullptr);
    EXPECT_TRUE(ed->draggedNode);
    Input().TouchUp(&touch, 0, nullptr);
    EXPECT_FALSE(ed->draggedNode);
    EXPECT_EQ(heard, (std::vector<std::string>{"tool move", "tool up", "tool up"}));
}

TEST_F(WobbleEdInputTest, TheEditorsKeysAreTakenAndTheRestGoToTheHotKeys) {
    // The editor's own first tool replaces the recording one, so the later switches to tools 1 and
    // 3 are real changes.
    ed->SetTool(ed->Tools()[0].Get());
    hotKeys.clear();
    // SetHotKeys hands back the handler it replaces. It is put back at the end, as the handler
    // belongs to no single editor and would stay for later tests.
    const InputHandler::HotKeys saved = InputHandler::SetHotKeys(&NoteHotKey);
    EXPECT_EQ(ed->KeyDown(KeyCode::kBackspace, 1), 1);
    EXPECT_EQ(ed->KeyDown('f', 1), 1);
    EXPECT_EQ(ed->notes, (std::vector<std::string>{"DeleteSelection", "FrameAll"}));

    EXPECT_FALSE(ed->EditCamera().IsAttachedTo(keyboard.Get()));
    EXPECT_EQ(ed->KeyDown(KeyCode::kCamera, 1), 1);
    EXPECT_TRUE(ed->EditCamera().IsAttachedTo(keyboard.Get()));
    // Undoes the attachment the camera key just made, so the keys that follow do not also reach
    // the camera.
    ed->EditCamera().DetachFromAll();

    // Undo and redo with nothing to take still rebuild the facade.
    for (int32_t key : {KeyCode::kUndo, KeyCode::kRedo}) {
        // Set by hand before each key, since only a fall from true to false can show that the key
        // asked for a rebuild.
        hole->facade.OutlineBuilt = true;
        EXPECT_EQ(ed->KeyDown(key, 1), 1) << key;
        EXPECT_FALSE(hole->facade.OutlineBuilt) << key;
    }

    EXPECT_EQ(ed->KeyDown('e', 1), 1);
    EXPECT_EQ(ed->CurrentTool(), ed->Tools()[1].Get());
    EXPECT_EQ(ed->KeyDown('y', 1), 1);
    EXPECT_EQ(ed->CurrentTool(), ed->Tools()[3].Get());

    // An unused key gets 0 and is not passed on either: the list below holds the screenshot key
    // alone, which also proves that none of the editor's own keys leaked through.
    EXPECT_EQ(ed->KeyDown('q', 1), 0);
    ed->KeyDown(KeyCode::kScreenshot, 1);
    EXPECT_EQ(hotKeys, (std::vector<int32_t>{KeyCode::kScreenshot}));
    InputHandler::SetHotKeys(saved);
}

// The view's target stands for what lies under the point. Both picks use the same point and
// arguments, so the template flag on the node is the only difference that matters.
TEST_F(WobbleEdInputTest, TemplateNodesAreNeverPicked) {
    Node* own = AddNode("Own");
    Node* brought = AddNode("Brought");
    brought->flags |= Hole::kTemplateNode;
    view.target = brought;
    ed->PickAt(5, 5, 0, false, true);
    EXPECT_EQ(ed->CurrentNode(), nullptr);
    EXPECT_TRUE(SelectedNames().empty());
    view.target = own;
    ed->PickAt(5, 5, 0, false, true);
    EXPECT_EQ(ed->CurrentNode(), own);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Own"}));
}

TEST_F(WobbleEdInputTest, AnEditHidesTheFacadeAndTheNextPickStartsANewSelection) {
    Node* a = AddNode("A");
    Node* b = AddNode("B");
    Node* c = AddNode("C");
    // With nothing selected and no edit started, finishing must not arm the clearing of the next
    // pick.
    ed->EditFinished();
    EXPECT_FALSE(ed->ClearsOnNextPick());

    ed->Select(a, Editor::kAdd);
    ed->Select(b, Editor::kAdd);
    hole->facade.OutlineBuilt = true;
    ed->EditStarted();
    EXPECT_EQ(hole->facade.flags & ComponentFlag::kVisible, 0u);
    ed->EditFinished();
    EXPECT_NE(hole->facade.flags & ComponentFlag::kVisible, 0u);
    EXPECT_FALSE(hole->facade.OutlineBuilt);
    EXPECT_TRUE(ed->ClearsOnNextPick());

    // Even a pick that adds starts afresh.
    view.target = c;
    ed->PickAt(5, 5, 0, true, true);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"C"}));
    EXPECT_FALSE(ed->ClearsOnNextPick());
    // The clearing was used up by the pick before, so this one works on the selection as it is: C
    // is already in it, and an adding pick takes it out again.
    ed->PickAt(5, 5, 0, true, true);
    EXPECT_TRUE(SelectedNames().empty());
}

TEST_F(WobbleEdInputTest, UnloadingTheWorldDropsTheHistoryThePickAndTheHiding) {
    Node* a = AddNode("A");
    // Two edits added and one undone leave one entry on each side of the history, so both heads
    // can be seen to go.
    const auto load = [&] {
        ed->Undos().Add(new NoEdit());
        ed->Undos().Add(new NoEdit());
        ed->Undo();
        Array<Node*> hide;
        hide.Append(a);
        ed->HideNodes(hide);
        ed->SetCurrentNode(a);
        ed->GetCamera()->SetRoom(hole.Get());
    };
    load();
    // During a play test the unloading must leave everything alone. That is also why one load()
    // serves both halves of the test.
    ed->playTest = 1;
    ed->WorldUnloaded();
    EXPECT_NE(ed->Undos().UndoHead(), nullptr);
    EXPECT_NE(ed->Undos().RedoHead(), nullptr);
    EXPECT_EQ(ed->CurrentNode(), a);
    EXPECT_EQ(ed->HiddenCount(), 1);

    ed->playTest = 0;
    ed->WorldUnloaded();
    EXPECT_EQ(ed->Undos().UndoHead(), nullptr);
    EXPECT_EQ(ed->Undos().RedoHead(), nullptr);
    EXPECT_EQ(ed->CurrentNode(), nullptr);
    const RayQuery& pick = ed->PickRecord();
    EXPECT_EQ(pick.distance, 1e8f);
    EXPECT_EQ(pick.radius, 0.0f);
    for (int32_t index : pick.hitIndex) {
        EXPECT_EQ(index, -1);
    }
    // Dropping the hiding means putting the node back, visible and under the hole again, not
    // merely forgetting it.
    EXPECT_NE(a->flags & ComponentFlag::kVisible, 0u);
    EXPECT_EQ(a->GetParent(), static_cast<Node*>(hole.Get()));
    EXPECT_EQ(ed->HiddenCount(), 0);
    EXPECT_EQ(ed->GetCamera()->GetRoom(), nullptr);
}

TEST_F(WobbleEdInputTest, TheCameraKeyZoomsWithOneFingerNeverNearerThanOne) {
    EditorCamera& camera = ed->EditCamera();
    keyboard->SetHeld(KeyCode::kCamera, true);
    // The tool has to refuse, or the touch would never reach the camera.
    tool->take = 0;
    camera.desiredDistance = 10.0f;
    ASSERT_EQ(Input().TouchDown(&touch, 0, nullptr), 1);
    Input().TouchMove(&touch, 150, 100, 0, nullptr);
    // With these numbers each unit to the right takes a tenth off: 10 - 50 / 10 = 5. At 400 the
    // sum would be -20, so the limit of 1 holds.
    EXPECT_FLOAT_EQ(camera.desiredDistance, 5.0f);
    EXPECT_FLOAT_EQ(camera.currentDistance, 5.0f);
    Input().TouchMove(&touch, 400, 100, 0, nullptr);
    EXPECT_FLOAT_EQ(camera.desiredDistance, 1.0f);
    EXPECT_FLOAT_EQ(camera.currentDistance, 1.0f);
    // Back to the left, it widens again from where the touch began.
    Input().TouchMove(&touch, 80, 100, 0, nullptr);
    // The sum starts from the 10 held at touch down: 10 + 20 / 10 = 12. Counting on from the
    // limited 1 at 400 would give 33.
    EXPECT_FLOAT_EQ(camera.desiredDistance, 12.0f);
}

TEST_F(WobbleEdInputTest, OneFingerPansAndDriftsAfterReleaseWithoutTurning) {
    EditorCamera& camera = ed->EditCamera();
    camera.desiredYaw = camera.currentYaw = 0x1000;
    const Vector start = camera.desiredTarget;
    const float savedRate = EngineClock()->stepsPerSecond;
    // A fixed rate keeps the drift per Direct call independent of the clock's earlier setting.
    EngineClock()->stepsPerSecond = 10.0f;
    Input().TouchMove(&touch, 120, 100, 0, nullptr);
    Input().TouchUp(&touch, 0, nullptr);
    // A turning rate is planted after the release, so the unchanged yaw below proves that it is
    // ignored after a one-finger touch.
    camera.yawRate = 3000.0f;
    camera.Direct(game->camera.Get(), false);
    const float afterOne = camera.desiredTarget.x;
    camera.Direct(game->camera.Get(), false);
    EXPECT_LT(afterOne, start.x);
    // The first step could still be the pan itself; only this further movement, with no touch in
    // between, shows the drift.
    EXPECT_LT(camera.desiredTarget.x, afterOne);
    EXPECT_EQ(camera.desiredTarget.y, start.y);
    EXPECT_EQ(camera.desiredYaw, 0x1000);
    EXPECT_EQ(camera.currentYaw, 0x1000);
    EngineClock()->stepsPerSecond = savedRate;
}

TEST_F(WobbleEdInputTest, FrameAllTakesOverTheGamesOverview) {
    Camera* seen = game->camera.Get();
    seen->current.fieldOfView = 0.25f;
    game->tee = new Tee(game.Get());
    StuntCam& play = game->PlayCamera();
    seen->AddComponent(&play, true);
    play.MaxZoom = 20.0f;
    // Far from the 16 expected below, so the test cannot pass on a distance the editor's camera
    // already had.
    ed->EditCamera().desiredDistance = ed->EditCamera().currentDistance = 2.0f;
    // A later frame: the camera directs once per frame.
    EngineClock()->realTime = 1000;
    const LogCapture log;
    ed->FrameAll();
    EXPECT_EQ(log.Count("--DBG-- " + std::string(Log().IndentText()) + "Frame all"), 1);
    EXPECT_EQ(ed->EditCamera().GetCamera(), seen);
    // A second camera matched to the same view gives the expected distance independently of the
    // editor's camera.
    ManualCamera overview;
    overview.MatchCamera(seen);
    EXPECT_NEAR(ed->EditCamera().desiredDistance, overview.desiredDistance, 1e-4f);
    EXPECT_NEAR(ed->EditCamera().desiredDistance, 16.0f, 1e-2f);
    play.DetachFromCamera();
}

TEST_F(WobbleEdInputTest, TheViewToggleAlternatesTwoViews) {
    EditorCamera& camera = ed->EditCamera();
    const WidgetAction toggle = [&] {
        WidgetAction action;
        action.target = ed.Get();
        action.id = WobbleEd::kViewToggle;
        return action;
    }();
    struct Step {
        Angle pitch;
        Angle yaw;
    };
    // The third step repeats the first, which shows that the toggle goes back and forth between
    // two views and does not move on to a third.
    const Step steps[] = {{0x4000, 0x7fff}, {0x2000, 0x5fff}, {0x4000, 0x7fff}};
    for (const Step& step : steps) {
        ed->HandleAction(&toggle);
        EXPECT_EQ(camera.desiredPitch, step.pitch);
        EXPECT_EQ(camera.desiredYaw, step.yaw);
    }
}
