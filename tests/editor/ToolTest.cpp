#include <gtest/gtest.h>

#include "../LogCapture.h"
#include "ToolTesting.h"
#include "editor/ScootTool.h"
#include "object/Clock.h"

namespace {

using Names = std::vector<std::string>;

class ToolTest : public ::testing::Test, public ToolFixture {
protected:
    void SetUp() override {
        PlaceThreeBlocks(&tool);
    }
    // A press of the primary button at the pixel; value is the time since
    // the previous button event.
    int32_t Press(int32_t x, int32_t value = 0) {
        Point(x, 0, 1);
        return tool.KeyDown(KeyCode::kMouseButton, value);
    }
    int32_t Release() {
        Point(pointer->x, pointer->y, 0);
        return tool.KeyUp(KeyCode::kMouseButton, 0);
    }
    // A touch lifted after the milliseconds, moved by the pixels.
    int32_t Tap(int32_t x, int32_t held, int32_t moved, int32_t taps = 1) {
        TouchPoint touch;
        touch.startX = x;
        touch.x = x + moved;
        touch.taps = taps;
        EngineClock()->realTime = 5000;
        touch.pressTime = 5000 - held;
        return tool.TouchUp(&touch, 0, &touches);
    }

    Tool tool{editor.Get()};
    TestTouches touches;
};

}  // namespace

TEST_F(ToolTest, EveryKeyDownIsLoggedFirst) {
    LogCapture log;
    EXPECT_EQ(tool.KeyDown('q', 300), 0);
    EXPECT_EQ(tool.KeyDown(KeyCode::kMouseButton, 70000), 1);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("++LOG++ HWBUTTON DOWN! 300"), std::string::npos) << lines[0];
    // The value as a 16-bit number.
    EXPECT_NE(lines[1].find("HWBUTTON DOWN! 4464"), std::string::npos) << lines[1];
    // Every other key release is taken; the button's is not.
    EXPECT_EQ(tool.KeyUp('q', 0), 1);
    EXPECT_EQ(tool.KeyUp(KeyCode::kMouseButton, 0), 0);
}

TEST_F(ToolTest, APressPicksAndOnEmptySpaceClearsUnlessTheModifierIsHeld) {
    Press(10);
    EXPECT_EQ(editor->Selected(), Names{"A"});
    Press(20);
    EXPECT_EQ(editor->Selected(), Names{"B"});
    HoldModifier(true);
    Press(10);
    EXPECT_EQ(editor->Selected(), (Names{"B", "A"}));
    Press(90);
    EXPECT_EQ(editor->Selected(), (Names{"B", "A"}));
    HoldModifier(false);
    Press(90);
    EXPECT_EQ(editor->Selected(), Names{});
}

TEST_F(ToolTest, ASecondPressWithin400MillisecondsActivates) {
    const struct {
        int32_t value;
        bool activates;
    } cases[] = {{0, false}, {1, true}, {399, true}, {400, false}};
    for (const auto& c : cases) {
        editor->activated.clear();
        editor->ClearSelection();
        Press(20, c.value);
        EXPECT_EQ(editor->activated.size(), c.activates ? 1u : 0u) << c.value;
        EXPECT_EQ(editor->Selected(), c.activates ? Names{} : Names{"B"}) << c.value;
    }
}

TEST_F(ToolTest, TapsToggleNodesAndATapOnNothingClears) {
    const struct {
        int32_t held, moved;
        bool tap;
    } cases[] = {{0, 0, true}, {199, 7, true}, {200, 0, false}, {0, 8, false}, {0, -8, false}};
    for (const auto& c : cases) {
        editor->ClearSelection();
        EXPECT_EQ(Tap(20 - c.moved, c.held, c.moved), c.tap ? 1 : 0) << c.held << " " << c.moved;
        EXPECT_EQ(editor->Selected(), c.tap ? Names{"B"} : Names{}) << c.held << " " << c.moved;
    }
    Tap(10, 0, 0);
    Tap(30, 0, 0);
    EXPECT_EQ(editor->Selected(), (Names{"A", "C"}));
    Tap(10, 0, 0);
    EXPECT_EQ(editor->Selected(), Names{"C"});
    EXPECT_EQ(editor->CurrentNode(), c);
    Tap(90, 0, 0);
    EXPECT_EQ(editor->Selected(), Names{});
    // A double tap activates.
    Tap(20, 0, 0, 2);
    EXPECT_EQ(editor->activated, std::vector<Node*>{b});
    // No taps while a node is being placed.
    editor->SetEditedNode(a);
    EXPECT_EQ(Tap(20, 0, 0), 0);
}

TEST_F(ToolTest, ASweepWithTheModifierAddsOrFromASelectedNodeRemoves) {
    HoldModifier(true);
    Press(10);
    EXPECT_EQ(tool.MouseMove(20, 0), 1);
    tool.MouseMove(30, 0);
    tool.MouseMove(31, 0);
    EXPECT_EQ(editor->Selected(), (Names{"A", "B", "C"}));
    Release();
    // A press on a selected node (with the modifier it leaves) makes the
    // sweep take nodes out.
    Press(30);
    tool.MouseMove(20, 0);
    EXPECT_EQ(editor->Selected(), Names{"A"});
    // Without the modifier or the button nothing is swept.
    HoldModifier(false);
    EXPECT_EQ(tool.MouseMove(30, 0), 0);
    HoldModifier(true);
    Point(30, 0, 0);
    EXPECT_EQ(tool.MouseMove(30, 0), 0);
}

TEST_F(ToolTest, AClickOnOneNodeOfSeveralKeepsOnlyThatOne) {
    for (Node* node : {a, b, c}) {
        editor->Select(node, Editor::kAdd);
    }
    Press(20);
    EXPECT_EQ(editor->Selected(), (Names{"A", "B", "C"}));
    Release();
    EXPECT_EQ(editor->Selected(), Names{"B"});
    // Dragged, the selection stays.
    editor->Select(a, Editor::kAdd);
    Press(20);
    pointer->flags |= Mouse::kDragged;
    Release();
    EXPECT_EQ(editor->Selected(), (Names{"B", "A"}));
    pointer->flags = 0;
    // With the modifier a click on a selected node leaves it out.
    HoldModifier(true);
    Press(10);
    EXPECT_EQ(editor->Selected(), Names{"B"});
    EXPECT_EQ(editor->CurrentNode(), a);
    Release();
    EXPECT_EQ(editor->Selected(), Names{"B"});
    EXPECT_EQ(editor->CurrentNode(), b);
}
