// What the layers below the runtime reach of it: the console's drawing, the
// engine's hot keys and the game's say over portal crossings.
#include "LogCapture.h"
#include "RuntimeTesting.h"
#include "object/Clock.h"
#include "ui/ConsoleIO.h"
#include "scene/Renderer.h"
#include "scene/Portal.h"
#include "scene/Room.h"

namespace {

// A game that keeps every node on its side of a portal.
class KeepingGame : public TestGame {
public:
    // Refuses every crossing but counts the question, so a test can tell a crossing the game
    // turned down from one that was never put to it.
    bool CanPassPortal(Node*, Portal*) override {
        ++asked;
        return false;
    }
    int asked = 0;
};

// Row 3 of the local matrix is the translation, so the position is relative to the parent. Writing
// it directly updates nothing else: the world matrix is recomputed first, and only then is the
// change announced.
void PlaceAt(Node* node, const Vector& at) {
    node->LocalMatrix();
    node->local.SetRow(3, at);
    node->RecomputeWorld();
    node->TransformChanged(node, 0);
}

}  // namespace

using LowerLayersTest = RuntimeTest;

TEST_F(LowerLayersTest, TheConsoleFillsItsPanelThroughTheSystem) {
    system->SetScreenSize(640, 480, 0);
    // The clock is shared by the whole process and RuntimeTest::TearDown resets its MaxStep but
    // not its TimeStep, so the old step is kept here and put back at the end.
    const int32_t step = EngineClock()->TimeStep;
    EngineClock()->TimeStep = 16;
    ConsoleIO console;
    console.AttachToAll(InputHandler::kNotice);
    Renderer renderer;
    console.Draw(renderer);
    const HeadlessSystem::DrawCall* fill = system->LastCall("FillGradientRect");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ((std::vector<int32_t>(fill->values, fill->values + 4)), (std::vector<int32_t>{8, 0, 624, 5}));
    EXPECT_EQ(fill->words[0], 187u);
    EXPECT_EQ(fill->words[3], 0u);
    EngineClock()->TimeStep = step;
}

TEST_F(LowerLayersTest, HotKeysOfAnyHandlerReachTheSystem) {
    LogCapture log;
    InputHandler handler;
    EXPECT_EQ(handler.KeyDown(InputHandler::kScreenshotKey, 0), 1);
    // The headless System answers with this error, and that line in the log is the evidence that
    // the key got through to it.
    EXPECT_EQ(log.Count("**ERR** Screenshots are not implemented on this system"), 1);
    EXPECT_EQ(handler.KeyDown('q', 0), 0);
    Events().clear();
    // Pressed before the test sets an editor, the key is still taken (1) but notes nothing. That
    // is why the list below holds one event for two presses.
    EXPECT_EQ(handler.KeyDown(InputHandler::kEditorKey, 7), 1);
    Editor::SetCurrent(new TestEditor());
    EXPECT_EQ(handler.KeyDown(InputHandler::kEditorKey, 7), 1);
    EXPECT_EQ(Events(), std::vector<std::string>{"Editor:StartEditing 254 7"});
}

TEST_F(LowerLayersTest, TheGameDecidesWhetherANodePassesAPortal) {
    KeepingGame* game = new KeepingGame();
    // The reference in held keeps the game alive until TearDown, which deactivates it before
    // letting go.
    held.push_back(Ref<Object>(game));
    game->camera = new TestCamera();
    game->Activate(String());
    Ref<Room> here = new Room();
    Ref<Room> there = new Room();
    Portal* a = MakeNode<Portal>("A", here);
    Portal* b = MakeNode<Portal>("B", there);
    a->ComponentChanged(a, ChangeReason::kChanged);
    a->SetOtherSide(b);
    Ref<Node> walker = MakeNode("Walker", here);
    // The walker goes from z 0.1 to z -0.1 with a TestCrossing at each place. Two calls but one
    // question show that the first only sees where the walker stands and the second finds it on
    // the other side.
    PlaceAt(walker, {0.0f, 0.5f, 0.1f});
    a->TestCrossing(walker);
    PlaceAt(walker, {0.0f, 0.5f, -0.1f});
    a->TestCrossing(walker);
    EXPECT_EQ(game->asked, 1);
    EXPECT_EQ(walker->GetParent(), here.Get());
    b->Unlink();
}
