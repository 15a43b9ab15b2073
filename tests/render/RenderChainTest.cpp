/*
 * Render passes are linked from Out to In and started at the first one, and the order in which
 * they run is read from the shared DrawLog. The fixture empties the log and makes a target named
 * T, so that clears can be recognised in it. Other tests run the clear passes alone, with and
 * without a target or Setup, and check the colours they pack. The last ones drive a RenderScene
 * directly to see how its pools grow and when it starts a new group.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTesting.h"
#include "object/Connection.h"
#include "object/Property.h"
#include "render/ClearPasses.h"
#include "render/RenderScene.h"
#include "PropertyTesting.h"

namespace {

// A pass that only notes that it ran.
class ChainNotingPass : public RenderPass {
public:
    explicit ChainNotingPass(const char* label_) : label(label_) {}
    void Render(intptr_t) override { DrawLog().push_back(label); }
    std::string label;
};

// A camera that sees what the test gives it: its update rebuilds nothing.
class LoggingCamera : public Camera {
public:
    bool Update() override {
        // The false result tells the scene that nothing was rebuilt, so this entry is all that the
        // scene adds to the log.
        DrawLog().push_back("camera update");
        return false;
    }
};

class RenderChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        DrawLog().clear();
        target = static_cast<RenderTarget*>(Class::CreateByName(String::Wrap("RenderTarget")));
        ASSERT_TRUE(target);
        target->name = String::Wrap("T");
    }
    void TearDown() override { DrawLog().clear(); }

    RecordingPainter painter;
    Ref<RenderTarget> target;
};

TEST_F(RenderChainTest, PassesRunInTheOrderOfTheirConnections) {
    const Ref<ChainNotingPass> system = new ChainNotingPass("render");
    const Ref<ClearBuffer> clear = static_cast<ClearBuffer*>(Class::CreateByName(String::Wrap("ClearBuffer")));
    const Ref<RenderScene> scene = static_cast<RenderScene*>(Class::CreateByName(String::Wrap("RenderScene")));
    const Ref<ChainNotingPass> last = new ChainNotingPass("last");
    ASSERT_TRUE(clear && scene);
    // Setup turns the clearing flags on, logged as 7 after the target's name. A pass without Setup
    // logs 0 there.
    clear->Setup(nullptr);
    clear->Target = target;
    scene->camera = new LoggingCamera();
    Connect(At(system, "Out"), At(clear, "In"));
    Connect(At(clear, "Out"), At(scene, "In"));
    Connect(At(scene, "Out"), At(last, "In"));

    // A second frame must log exactly the same, so running the chain uses up none of its links.
    for (int frame = 0; frame < 2; ++frame) {
        DrawLog().clear();
        At(system, "In").Invoke(0);
        EXPECT_EQ(DrawLog(), (std::vector<std::string>{"render", "clear T 7 0 0 0 0", "camera update", "last"}));
    }
    // Cutting one link silences the scene and also the last pass, which is reached only through
    // the scene.
    Disconnect(At(clear, "Out"), At(scene, "In"));
    DrawLog().clear();
    At(system, "In").Invoke(0);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"render", "clear T 7 0 0 0 0"}));
}

TEST_F(RenderChainTest, ClearPassesWithoutTargetDoNothing) {
    const Ref<ClearBuffer> clear = new ClearBuffer();
    const Ref<GradientClear> gradient = new GradientClear();
    clear->Setup(nullptr);
    gradient->Setup(nullptr);
    clear->In(0);
    gradient->In(0);
    EXPECT_TRUE(DrawLog().empty());
}

TEST_F(RenderChainTest, FileReadClearClearsNothingUntilItsFlagsAreWritten) {
    const Ref<ClearBuffer> clear = new ClearBuffer();
    clear->Target = target;
    clear->In(0);
    // Writing Depth alone turns the logged flags from 0 into 2.
    At(clear, "Depth").SetInt(1);
    clear->In(0);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"clear T 0 0 0 0 0", "clear T 2 0 0 0 0"}));
}

TEST_F(RenderChainTest, GradientClearFillsTopAndBottomOpaque) {
    const Ref<GradientClear> gradient = new GradientClear();
    gradient->Setup(nullptr);
    gradient->Target = target;
    target->Width = 64;
    target->Height = 32;
    // The clear takes this colour with its alpha of 0.3, but the gradient is packed opaque, so the
    // same red ends in FF there. The first two corners use Colour1 and the last two Colour2.
    gradient->Colour1 = {1.0f, 0.0f, 0.0f, 0.3f};
    gradient->Colour2 = {0.0f, 0.0f, 1.0f, 1.0f};
    gradient->In(0);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"clear T 6 1 0 0 0.3",
                                                   "gradient 0 0 64 32 FF0000FF FF0000FF 0000FFFF 0000FFFF"}));
}

TEST(GradientClear, ChannelsPackClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Channels are clamped to 0 to 1 and packed with red highest: 1.7 gives FF, -0.2 gives 00, and
    // 0.5 * 255 = 127.5 rounds to 80. The given alpha of 0 is replaced by FF. In the next line,
    // not-a-number counts as 0.
    EXPECT_EQ(GradientClear::PackOpaque({1.7f, -0.2f, 0.5f, 0.0f}), 0xFF0080FFu);
    EXPECT_EQ(GradientClear::PackOpaque({nan, 1.0f, 0.0f, 1.0f}), 0x00FF00FFu);
}

TEST(Renderer, MatrixPoolGrowsOnceAndIsReused) {
    RenderScene pass;
    for (int i = 0; i < 600; ++i) {
        pass.AllocateMatrix()->m[0] = static_cast<float>(i);
    }
    EXPECT_EQ(pass.MatrixPool().BlockCount(), 10);
    // Flush makes the matrices available again but keeps their blocks, so the second 600 fit in
    // the same 10. Pointers from before the flush may then be handed out again.
    pass.Flush();
    for (int i = 0; i < 600; ++i) {
        pass.AllocateMatrix();
    }
    EXPECT_EQ(pass.MatrixPool().BlockCount(), 10);
}

TEST(Renderer, GroupsAreKeptWhileViewAndKeyStay) {
    RenderScene pass;
    const Ref<Object> lights = new Object();
    const Ref<Object> others = new Object();
    pass.BeginGroup(lights);
    RenderGroup* first = pass.group;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->key, lights.Get());
    pass.BeginGroup(lights);
    EXPECT_EQ(pass.group, first);
    pass.BeginGroup(others);
    EXPECT_NE(pass.group, first);
    // The first round asks for the group already open and makes none; the other 299 switch the key
    // and make one each. With the two from above that is 301 groups. Returning to an earlier key
    // therefore starts a new group and does not find the old one.
    for (int i = 0; i < 300; ++i) {
        pass.BeginGroup(i % 2 ? lights : others);
    }
    // Two pointers a group: 255 to a block.
    EXPECT_EQ(pass.GroupPool().BlockCount(), 2);
}

}  // namespace
