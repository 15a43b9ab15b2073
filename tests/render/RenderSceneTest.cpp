/*
 * Checks the frame a RenderScene draws: which submitted items it takes, how it batches and orders
 * them, and which room views it walks. Tests submit parts or hand views to the pass, run Flush or
 * In, and look at what the recording materials, rooms and shadow renderer wrote to the shared draw
 * log. Expected logs are mostly written out in full, so an extra, missing or misplaced draw fails
 * the test. The fixture makes its own camera the current one and puts the old one back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTesting.h"
#include "render/RenderScene.h"
#include "scene/ListContainer.h"
#include "scene/RoomView.h"

namespace {

// A renderer that only notes that it ran.
class NotingRenderer : public PassRenderer {
public:
    void Render(intptr_t) override { DrawLog().push_back("S"); }
};

// A room that notes its drawing and submits one drawable.
class NotingRoom : public ListContainer {
public:
    // The material is kept as a bare pointer, so the caller must hold a Ref to it for as long as
    // the room may draw; the tests pass the fixture's a and b.
    NotingRoom(const char* label_, Material* material_) : label(label_), material(material_) {}
    // The room's line is logged at once, but its item waits in the pass until the flush, so room
    // lines come before lines such as "A 1: 7".
    void Draw(Renderer& renderer, const Matrix&) override {
        DrawLog().push_back("room " + label);
        renderer.Submit(&shape, material, IdentityMatrix, 7);
    }
    std::string label;
    Material* material;
    TestShape shape{0x2};
};

class RenderSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        DrawLog().clear();
        saved = CurrentCamera();
        camera = new StillCamera();
        CurrentCamera() = camera.Get();
        pass = new RenderScene();
    }
    void TearDown() override {
        // The pass goes while the test camera is still the current one; the saved camera returns
        // after that.
        pass = nullptr;
        CurrentCamera() = saved;
        DrawLog().clear();
    }

    // A drawable at the depth (the test camera looks along z).
    const Matrix& At(float x, float z) {
        // The matrix comes from the pass because an item refers to its matrix by pointer and the
        // material reads it during Flush, long after this function has returned.
        Matrix* m = pass->AllocateMatrix();
        *m = IdentityMatrix;
        m->m[12] = x;
        m->m[14] = z;
        return *m;
    }

    Ref<Camera> saved;
    Ref<StillCamera> camera;
    Ref<RenderScene> pass;
    TestShape shape{0x2};
    Ref<RecordingMaterial> a = new RecordingMaterial("A", 0);
    Ref<RecordingMaterial> b = new RecordingMaterial("B", 0);
    // The flags choose the path: a and b have none and are batched as opaque, glass is sorted by
    // depth, and mist with both flags is drawn ahead of the shadows.
    Ref<RecordingMaterial> glass = new RecordingMaterial("T", Shader::kTransparent);
    Ref<RecordingMaterial> mist = new RecordingMaterial("L", Shader::kTransparent | Shader::kTranslucent);
};

// Opaque items gather per material, and the batch opened last is drawn first: a opens, then b, and
// part 2 joins a, giving "B 1: 1" and "A 2: 0 2". Mist follows, then the shadows, then glass from
// far to near, 20, 10, 5, each item in a draw of its own.
TEST_F(RenderSceneTest, FrameOrderBatchesSortsAndShadows) {
    pass->Shadows = new NotingRenderer();
    pass->Submit(&shape, a, At(0, 0), 0);
    pass->Submit(&shape, b, At(0, 0), 1);
    pass->Submit(&shape, a, At(0, 0), 2);
    pass->Submit(&shape, glass, At(0, 5), 5);
    pass->Submit(&shape, glass, At(0, 20), 20);
    pass->Submit(&shape, mist, At(0, 1), 99);
    pass->Submit(&shape, glass, At(0, 10), 10);
    pass->Flush();
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"B 1: 1", "A 2: 0 2", "L 1: 99", "S", "T 1: 20", "T 1: 10",
                                                   "T 1: 5"}));
    // The shadows made the previous shader forgotten; then each record saw
    // the one before it.
    EXPECT_EQ(glass->previous, (std::vector<const Shader*>{nullptr, glass.Get(), glass.Get()}));
    EXPECT_TRUE(a->batch.IsEmpty());

    // The queues are empty after a flush, the records reused.
    DrawLog().clear();
    pass->Flush();
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"S"}));
}

// With equal depths the order still has to be definite: part 2, submitted last, is drawn before
// part 1.
TEST_F(RenderSceneTest, EqualDepthsDrawNewestFirst) {
    pass->Submit(&shape, glass, At(0, 3), 1);
    pass->Submit(&shape, glass, At(0, 3), 2);
    pass->Flush();
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"T 1: 2", "T 1: 1"}));
}

// Both opaque items land in the override's single batch in the order of submission, "O 2: 0 1",
// though their materials differ. The glass item keeps its own material.
TEST_F(RenderSceneTest, OverrideTakesEveryOpaqueItem) {
    const Ref<RecordingMaterial> plain = new RecordingMaterial("O", 0);
    pass->shaderOverride = plain.Get();
    pass->Submit(&shape, a, At(0, 0), 0);
    pass->Submit(&shape, b, At(0, 0), 1);
    pass->Submit(&shape, glass, At(0, 4), 2);
    pass->Flush();
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"O 2: 0 1", "T 1: 2"}));
}

TEST_F(RenderSceneTest, SwitchesDropTheirPathsButShadowsStillRun) {
    pass->Shadows = new NotingRenderer();
    pass->Opaque = 0;
    pass->Submit(&shape, a, At(0, 0), 0);
    pass->Submit(&shape, glass, At(0, 4), 1);
    pass->Flush();
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"S", "T 1: 1"}));
    DrawLog().clear();
    // Opaque is still 0 from above, so both paths are now off and the shadow renderer is all that
    // runs.
    pass->Transparent = 0;
    pass->Submit(&shape, a, At(0, 0), 0);
    pass->Submit(&shape, glass, At(0, 4), 1);
    pass->Flush();
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"S"}));
}

// Three submissions are dropped: part 0 for its shape's 0x800 flag, part 1 for its null shader,
// and part 2 because the shape's 0x2 has no bit of the required 0x4. An allOfMask of 0 requires
// nothing, so part 3 gets through.
TEST_F(RenderSceneTest, MasksNullShadersAndComponents) {
    TestShape hidden(0x800);
    pass->Submit(&hidden, a, At(0, 0), 0);
    pass->Submit(&shape, nullptr, At(0, 0), 1);
    pass->allOfMask = 0x4;
    pass->Submit(&shape, a, At(0, 0), 2);
    pass->allOfMask = 0;
    pass->Submit(&shape, a, At(0, 0), 3);
    pass->Flush();
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"A 1: 3"}));
}

TEST_F(RenderSceneTest, ItemsCarryGroupAndComponents) {
    const Ref<Object> lights = new Object();
    pass->BeginGroup(lights);
    pass->Submit(&shape, a, At(0, 0), 0);
    // The batch has to be examined before Flush, which empties it.
    ASSERT_EQ(a->batch.Count(), 1);
    EXPECT_EQ(a->batch[0].group, pass->group);
    EXPECT_EQ(a->batch[0].geometry, &shape);
    // The shape's 0x6E and what the material reads of all but positions.
    EXPECT_EQ(a->batch[0].components, 0x6Eu & 0x4Cu);
    pass->Flush();
}

// Views are walked from the last index down: far at 2, nothing at 1 because its flags are 0, then
// near at 0. Near's material a thus opens its batch last and is drawn first, so "A 1: 7" precedes
// "B 1: 7".
TEST_F(RenderSceneTest, DrawsTheRoomViewsLastFirstAndKeepsItsFirstCamera) {
    const Ref<NotingRoom> near = new NotingRoom("near", a);
    const Ref<NotingRoom> far = new NotingRoom("far", b);
    const Ref<NotingRoom> hidden = new NotingRoom("hidden", b);
    camera->views.SetCount(3);
    camera->views[0] = RoomView();
    camera->views[0].room = near;
    camera->views[1] = RoomView();
    camera->views[1].room = hidden;
    camera->views[1].flags = 0;
    camera->views[2] = RoomView();
    camera->views[2].room = far;
    pass->In(0);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"room far", "room near", "A 1: 7", "B 1: 7"}));
    EXPECT_EQ(pass->camera.Get(), camera.Get());
    EXPECT_EQ(pass->group, nullptr);

    // A pass that already has a camera ignores a new current one. The four lines are the same two
    // rooms and two batches, drawn from the first camera's views.
    CurrentCamera() = new StillCamera();
    DrawLog().clear();
    pass->In(0);
    EXPECT_EQ(pass->camera.Get(), camera.Get());
    EXPECT_EQ(DrawLog().size(), 4u);
}

// A view does not keep its room alive: once the last Ref is dropped, the view is passed over and
// the other room still draws.
TEST_F(RenderSceneTest, AViewWhoseRoomWentDrawsNothing) {
    const Ref<NotingRoom> near = new NotingRoom("near", a);
    Ref<NotingRoom> far = new NotingRoom("far", b);
    camera->views.SetCount(2);
    camera->views[0] = RoomView();
    camera->views[0].room = near;
    camera->views[1] = RoomView();
    camera->views[1].room = far;
    // Gone before the camera rebuilds its views.
    far = nullptr;
    pass->In(0);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"room near", "A 1: 7"}));
}

// The camera is cleared before the pass first runs, so it has none to take up; the flush and its
// shadows must happen all the same.
TEST_F(RenderSceneTest, NoCameraAtAllStillFlushes) {
    CurrentCamera() = nullptr;
    pass->Shadows = new NotingRenderer();
    pass->In(0);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"S"}));
    EXPECT_FALSE(pass->camera);
}

// One row of inputs and the expected shift; the x parallax is 0.1 in each row and the y threshold
// 0.
struct ParallaxCase {
    float parallaxY;
    float thresholdX;
    float depth;
    float shiftX;
    float shiftY;
};

TEST_F(RenderSceneTest, ParallaxShiftsByDepthAndLook) {
    // The shift is parallax times look-at times depth: 0.1 x 10 x 50 = 50 in x, and 0.1 x 20 x 50
    // = 100 in y. Negative depth turns the sign and zero depth gives none. In the fourth row the x
    // threshold of 100 holds back both axes, although the y threshold is 0.
    const ParallaxCase cases[] = {
        {0.0f, 0.0f, 50.0f, 50.0f, 0.0f},
        {0.0f, 0.0f, -50.0f, -50.0f, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.1f, 100.0f, 50.0f, 0.0f, 0.0f},
        {0.1f, 0.0f, 50.0f, 50.0f, 100.0f},
    };
    camera->current.lookAt = {10.0f, 20.0f, 0.0f};
    for (const ParallaxCase& c : cases) {
        SCOPED_TRACE(c.depth);
        const Ref<RenderSceneWithParallax> layered = new RenderSceneWithParallax();
        layered->Parallax = {0.1f, c.parallaxY};
        layered->Threshold = {c.thresholdX, 0.0f};
        Matrix world = IdentityMatrix;
        world.m[12] = 1.0f;
        world.m[13] = 2.0f;
        world.m[14] = c.depth;
        const Ref<RecordingMaterial> seen = new RecordingMaterial("P", 0);
        layered->Submit(&shape, seen, world, 0);
        layered->Flush();
        ASSERT_EQ(seen->xs.size(), 1u);
        EXPECT_FLOAT_EQ(seen->xs[0], 1.0f + c.shiftX);
        EXPECT_FLOAT_EQ(seen->ys[0], 2.0f + c.shiftY);
    }
}

}  // namespace
