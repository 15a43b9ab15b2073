#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "WidgetDrawing.h"
#include "core/Ref.h"
#include "editor/Box2dManip.h"
#include "geometry/Box.h"

namespace {

// A manipulator over a live box whose edits start, every step, from the box
// as it was when the drag began, as the play-area manipulator's undo
// records do.
class TestManip : public Box2dManip {
public:
    TestManip() : live(new Box(4.0f, 2.0f, 1.0f, false)), edit(new Box()) { SetBox(live.Get()); }

    Box* GetEditBox() override {
        if (!editing) {
            startCentre = live->centre;
            startHalf = live->half;
            editing = true;
        }
        ++gets;
        edit->centre = startCentre;
        edit->half = startHalf;
        return edit.Get();
    }
    void ApplyEdit() override {
        ++applies;
        live->centre = edit->centre;
        live->half = edit->half;
    }
    void EndEdit() override {
        ++ends;
        editing = false;
    }

    Ref<Box> live;
    Ref<Box> edit;
    bool editing = false;
    Vector startCentre = ZeroVector;
    Vector startHalf = ZeroVector;
    int32_t gets = 0;
    int32_t applies = 0;
    int32_t ends = 0;
};

TouchPoint Touch(int32_t startX, int32_t startY, int32_t x, int32_t y) {
    TouchPoint touch;
    touch.startX = startX;
    touch.startY = startY;
    touch.x = x;
    touch.y = y;
    return touch;
}

// Presses at the pixel and drags to another; false when the press took no
// handle.
bool Drag(TestManip& manip, int32_t x, int32_t y, int32_t toX, int32_t toY) {
    TouchPoint touch = Touch(x, y, x, y);
    if (!manip.TouchDown(&touch, 0, nullptr)) {
        return false;
    }
    const int32_t to[2] = {toX, toY};
    return manip.TouchMove(&touch, to, 0, nullptr);
}

// The box as left, right, bottom and top edges.
std::vector<float> Edges(const Box& box) {
    return {box.centre.x - box.half.x, box.centre.x + box.half.x, box.centre.y - box.half.y,
            box.centre.y + box.half.y};
}

}  // namespace

// The 4 x 2 box around the origin lies at pixels 480..520 by 290..310: its
// corners and edge middles are 20 pixels apart along the top.
TEST(BoxManipulator, TouchTakesTheStrictlyClosestHandleWithinItsSize) {
    PlanView view;
    struct Case {
        int32_t x;
        int32_t y;
        int32_t handle;
    };
    const Case cases[] = {
        {488, 290, Box2dManip::kTopLeft},      // corner 8 away, edge middle 12
        {494, 290, Box2dManip::kTop},          // corner 14 away, edge middle 6
        {490, 290, Box2dManip::kTopLeft},      // a tie goes to the corner
        {519, 289, Box2dManip::kTopRight},     //
        {521, 309, Box2dManip::kBottomRight},  //
        {481, 311, Box2dManip::kBottomLeft},   //
        {500, 312, Box2dManip::kBottom},       //
        {522, 300, Box2dManip::kRight},        //
        {478, 301, Box2dManip::kLeft},         //
        {457, 290, Box2dManip::kTopLeft},      // 23 pixels away
        {456, 290, Box2dManip::kNoHandle},     // exactly 24 from the nearest
        {544, 290, Box2dManip::kNoHandle},     //
        {520, 334, Box2dManip::kNoHandle},     //
    };
    for (const Case& c : cases) {
        TestManip manip;
        TouchPoint touch = Touch(c.x, c.y, c.x, c.y);
        EXPECT_EQ(manip.TouchDown(&touch, 0, nullptr), c.handle != Box2dManip::kNoHandle) << c.x << "," << c.y;
        EXPECT_EQ(manip.Handle(), c.handle) << c.x << "," << c.y;
    }
}

TEST(BoxManipulator, TakesNoTouchWithoutABoxForAnotherFingerOrWhileDisabled) {
    PlanView view;
    TestManip manip;
    TouchPoint onCorner = Touch(480, 290, 480, 290);
    EXPECT_FALSE(manip.TouchDown(&onCorner, 1, nullptr));
    manip.SetEnabled(false, true);
    EXPECT_FALSE(manip.TouchDown(&onCorner, 0, nullptr));
    manip.SetEnabled(true, true);
    manip.SetBox(nullptr);
    EXPECT_FALSE(manip.TouchDown(&onCorner, 0, nullptr));
    EXPECT_EQ(manip.Handle(), Box2dManip::kNoHandle);
}

// A handle left from a drag whose release never came is not taken again by
// a touch that is near no handle.
TEST(BoxManipulator, ATouchNearNothingForgetsAnEarlierHandle) {
    PlanView view;
    TestManip manip;
    TouchPoint onCorner = Touch(480, 290, 480, 290);
    ASSERT_TRUE(manip.TouchDown(&onCorner, 0, nullptr));
    TouchPoint far = Touch(100, 100, 100, 100);
    EXPECT_FALSE(manip.TouchDown(&far, 0, nullptr));
    EXPECT_EQ(manip.Handle(), Box2dManip::kNoHandle);
    const int32_t to[2] = {120, 100};
    EXPECT_FALSE(manip.TouchMove(&far, to, 0, nullptr));
    EXPECT_EQ(manip.gets, 0);
}

TEST(BoxManipulator, DraggingTheTopMiddleUpTwoUnitsKeepsTheBottomEdge) {
    PlanView view;
    TestManip manip;
    TouchPoint touch = Touch(500, 290, 500, 290);
    ASSERT_TRUE(manip.TouchDown(&touch, 0, nullptr));
    // Two steps: each applies the whole offset since the press to the box
    // as it was then.
    const int32_t halfway[2] = {500, 280};
    const int32_t there[2] = {500, 270};
    EXPECT_TRUE(manip.TouchMove(&touch, halfway, 0, nullptr));
    EXPECT_TRUE(manip.TouchMove(&touch, there, 0, nullptr));
    EXPECT_EQ(manip.gets, 2);
    EXPECT_EQ(manip.applies, 2);
    EXPECT_FLOAT_EQ(manip.live->half.y, 2.0f);
    EXPECT_FLOAT_EQ(manip.live->centre.y, 1.0f);
    EXPECT_EQ(Edges(*manip.live), (std::vector<float>{-2.0f, 2.0f, -1.0f, 3.0f}));
}

// Every handle dragged one unit right and one up (10 pixels each way).
TEST(BoxManipulator, EachHandleMovesItsOwnEdges) {
    PlanView view;
    struct Case {
        int32_t x;
        int32_t y;
        std::vector<float> edges;  // left, right, bottom, top
    };
    const Case cases[] = {
        {500, 290, {-2.0f, 2.0f, -1.0f, 2.0f}},  // top
        {500, 310, {-2.0f, 2.0f, 0.0f, 1.0f}},   // bottom
        {480, 300, {-1.0f, 2.0f, -1.0f, 1.0f}},  // left
        {520, 300, {-2.0f, 3.0f, -1.0f, 1.0f}},  // right
        {480, 290, {-1.0f, 2.0f, -1.0f, 2.0f}},  // top-left
        {520, 290, {-2.0f, 3.0f, -1.0f, 2.0f}},  // top-right
        {480, 310, {-1.0f, 2.0f, 0.0f, 1.0f}},   // bottom-left
        {520, 310, {-2.0f, 3.0f, 0.0f, 1.0f}},   // bottom-right
    };
    for (const Case& c : cases) {
        TestManip manip;
        ASSERT_TRUE(Drag(manip, c.x, c.y, c.x + 10, c.y - 10)) << c.x << "," << c.y;
        EXPECT_EQ(Edges(*manip.live), c.edges) << c.x << "," << c.y;
    }
}

TEST(BoxManipulator, OnlyTheFirstFingersReleaseEndsTheEdit) {
    PlanView view;
    TestManip manip;
    ASSERT_TRUE(Drag(manip, 480, 290, 470, 290));
    TouchPoint second = Touch(700, 500, 700, 500);
    EXPECT_TRUE(manip.TouchUp(&second, 1, nullptr));
    EXPECT_EQ(manip.ends, 0);
    EXPECT_EQ(manip.Handle(), Box2dManip::kTopLeft);
    TouchPoint first = Touch(480, 290, 470, 290);
    EXPECT_TRUE(manip.TouchUp(&first, 0, nullptr));
    EXPECT_EQ(manip.ends, 1);
    EXPECT_EQ(manip.Handle(), Box2dManip::kNoHandle);
    EXPECT_FALSE(manip.TouchUp(&first, 0, nullptr));
    EXPECT_EQ(manip.ends, 1);
}

// Half extents are not limited: the top dragged below the bottom turns the
// box inside out.
TEST(BoxManipulator, ADragPastTheOppositeEdgeMakesTheHalfExtentNegative) {
    PlanView view;
    TestManip manip;
    ASSERT_TRUE(Drag(manip, 500, 290, 500, 330));
    EXPECT_FLOAT_EQ(manip.live->half.y, -1.0f);
    EXPECT_FLOAT_EQ(manip.live->centre.y - manip.live->half.y, -1.0f);
}

// Looking along the plane z = 0 no point of it lies under the finger: the
// step is taken and changes nothing.
TEST(BoxManipulator, AStepAlongThePlaneChangesNothing) {
    PlanView view;
    TestManip manip;
    TouchPoint touch = Touch(500, 290, 500, 290);
    ASSERT_TRUE(manip.TouchDown(&touch, 0, nullptr));
    view.directionZ = 4e-8f;
    const int32_t to[2] = {500, 270};
    EXPECT_TRUE(manip.TouchMove(&touch, to, 0, nullptr));
    EXPECT_EQ(manip.applies, 0);
    EXPECT_EQ(Edges(*manip.live), (std::vector<float>{-2.0f, 2.0f, -1.0f, 1.0f}));
    view.directionZ = -20.0f;
    EXPECT_TRUE(manip.TouchMove(&touch, to, 0, nullptr));
    EXPECT_FLOAT_EQ(manip.live->half.y, 2.0f);
}

TEST(BoxManipulator, DrawsTwentyFourWorldPointsAndTheDraggedHandleAgain) {
    RecordingPainter painter;
    PlanView view;
    TestManip manip;
    manip.live->centre.z = 0.5f;
    manip.Draw(nullptr);
    ASSERT_EQ(painter.calls.size(), 2u);
    EXPECT_EQ(painter.calls[0].operation, "SetModelViewMatrix");
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(painter.modelView.m[i], IdentityMatrix.m[i]);
    }
    const RecordingPainter::Call& frame = painter.calls[1];
    EXPECT_EQ(frame.operation, "DrawLines");
    EXPECT_EQ(frame.colour, 0xFF000044u);
    EXPECT_EQ(frame.space, 1);
    EXPECT_FLOAT_EQ(frame.width, 3.0f);
    ASSERT_EQ(frame.values.size(), 72u);
    auto point = [&](int32_t i) { return std::vector<float>(&frame.values[3 * i], &frame.values[3 * i + 3]); };
    // The top-left bracket: 1.2 along the top edge, 1.2 down the left one.
    EXPECT_EQ(point(0), (std::vector<float>{-2.0f, 1.0f, 0.5f}));
    EXPECT_FLOAT_EQ(point(1)[0], -0.8f);
    EXPECT_FLOAT_EQ(point(1)[1], 1.0f);
    EXPECT_EQ(point(2), (std::vector<float>{-2.0f, 1.0f, 0.5f}));
    EXPECT_FLOAT_EQ(point(3)[1], -0.2f);
    // The bottom-right bracket, then the right edge's mark.
    EXPECT_EQ(point(8), (std::vector<float>{2.0f, -1.0f, 0.5f}));
    EXPECT_FLOAT_EQ(point(9)[0], 0.8f);
    EXPECT_EQ(point(16), (std::vector<float>{2.0f, 0.84f, 0.5f}));
    EXPECT_EQ(point(17), (std::vector<float>{2.0f, -0.84f, 0.5f}));
    // The top edge's mark runs from right to left.
    EXPECT_EQ(point(20), (std::vector<float>{0.84f, 1.0f, 0.5f}));
    EXPECT_EQ(point(21), (std::vector<float>{-0.84f, 1.0f, 0.5f}));

    // Dragged, a corner's bracket comes again in the active colour, an edge
    // middle's mark likewise.
    struct Case {
        int32_t x;
        int32_t y;
        int32_t first;
        int32_t count;
    };
    const Case cases[] = {{520, 290, 4, 4}, {480, 310, 12, 4}, {500, 290, 20, 2}, {480, 300, 18, 2}};
    for (const Case& c : cases) {
        TestManip dragged;
        TouchPoint touch = Touch(c.x, c.y, c.x, c.y);
        ASSERT_TRUE(dragged.TouchDown(&touch, 0, nullptr));
        painter.calls.clear();
        dragged.Draw(nullptr);
        ASSERT_EQ(painter.calls.size(), 3u);
        const RecordingPainter::Call& active = painter.calls[2];
        EXPECT_EQ(active.colour, 0xFFFF0099u);
        EXPECT_FLOAT_EQ(active.width, 3.0f);
        EXPECT_EQ(active.space, 1);
        const std::vector<float>& all = painter.calls[1].values;
        EXPECT_EQ(active.values, std::vector<float>(&all[3 * c.first], &all[3 * (c.first + c.count)]))
            << c.x << "," << c.y;
    }
}

TEST(BoxManipulator, ADisabledManipulatorDrawsButTakesNoTouch) {
    RecordingPainter painter;
    PlanView view;
    TestManip manip;
    manip.SetEnabled(false, false);
    manip.Draw(nullptr);
    EXPECT_EQ(painter.Of("DrawLines").size(), 1u);
    EXPECT_FALSE(Drag(manip, 480, 290, 470, 290));
    manip.SetBox(nullptr);
    painter.calls.clear();
    manip.Draw(nullptr);
    EXPECT_TRUE(painter.calls.empty());
}
