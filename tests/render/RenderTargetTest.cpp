/*
 * Checks how render targets take their size from the screen, keep themselves in a global list and
 * note that they must be recreated. The fixture fixes the screen at 1024 x 600, so expected sizes
 * can be worked out by hand, and restores the real size afterwards. Tests call MarkCreated first
 * where they need to see what sets the recreation mark again.
 */
#include <gtest/gtest.h>

#include <limits>

#include "../LogCapture.h"
#include "RenderTesting.h"
#include "core/ScreenSize.h"
#include "object/Property.h"

namespace {

class RenderTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = ScreenSize;
        ScreenSize = {1024, 600};
    }
    void TearDown() override { ScreenSize = saved; }

    ScreenDimensions saved = {};
};

TEST_F(RenderTargetTest, StartsAtTheScreenSizeAndInTheList) {
    // Other targets may already be in the list, so counts and indices are taken relative to this
    // one.
    const int32_t before = RenderTarget::TargetCount();
    {
        const Ref<RenderTarget> target = new RenderTarget();
        EXPECT_EQ(target->Width, 1024);
        EXPECT_EQ(target->Height, 600);
        EXPECT_EQ(target->ScaleToScreen, 0.0f);
        EXPECT_TRUE(target->NeedsRecreation());
        EXPECT_EQ(RenderTarget::TargetCount(), before + 1);
        EXPECT_EQ(RenderTarget::TargetAt(before), target.Get());
        // Setup turns the initial scale of 0, which ResizeAll leaves alone, into 1, which follows
        // the screen.
        target->Setup(nullptr);
        EXPECT_EQ(target->ScaleToScreen, 1.0f);
    }
    EXPECT_EQ(RenderTarget::TargetCount(), before);
}

// Removal fills the gap with the last entry instead of shifting the rest, so a target's index can
// change when another one is destroyed.
TEST_F(RenderTargetTest, LeavingTheMiddleMovesTheLastIntoItsPlace) {
    const int32_t before = RenderTarget::TargetCount();
    const Ref<RenderTarget> first = new RenderTarget();
    Ref<RenderTarget> middle = new RenderTarget();
    const Ref<RenderTarget> last = new RenderTarget();
    middle = nullptr;
    ASSERT_EQ(RenderTarget::TargetCount(), before + 2);
    EXPECT_EQ(RenderTarget::TargetAt(before), first.Get());
    EXPECT_EQ(RenderTarget::TargetAt(before + 1), last.Get());
}

// Half becomes 512 x 300, and a scale of 0.3 gives 307.2, stored as 307, by 180. A scale of 0
// keeps the target's own size. A scale of 1 gives the 1024 x 600 it already has, so nothing needs
// recreating.
TEST_F(RenderTargetTest, ResizeAllFollowsTheScreen) {
    const Ref<RenderTarget> half = new RenderTarget();
    const Ref<RenderTarget> third = new RenderTarget();
    const Ref<RenderTarget> fixed = new RenderTarget();
    const Ref<RenderTarget> matching = new RenderTarget();
    half->ScaleToScreen = 0.5f;
    third->ScaleToScreen = 0.3f;
    fixed->Width = 16;
    matching->ScaleToScreen = 1.0f;
    for (RenderTarget* target : {half.Get(), third.Get(), fixed.Get(), matching.Get()}) {
        target->MarkCreated();
    }
    RenderTarget::ResizeAll();
    EXPECT_EQ(half->Width, 512);
    EXPECT_EQ(half->Height, 300);
    EXPECT_TRUE(half->NeedsRecreation());
    EXPECT_EQ(third->Width, 307);
    EXPECT_EQ(third->Height, 180);
    EXPECT_EQ(fixed->Width, 16);
    EXPECT_FALSE(fixed->NeedsRecreation());
    EXPECT_FALSE(matching->NeedsRecreation());
}

// A scale of 100 would ask for 102400 x 60000, and infinity has no size at all. In both cases the
// old width and the created state must survive, with one error line per ResizeAll.
TEST_F(RenderTargetTest, UnusableScaleChangesNothingWithOneLine) {
    const Ref<RenderTarget> target = new RenderTarget();
    target->Width = 20;
    target->MarkCreated();
    for (float scale : {100.0f, std::numeric_limits<float>::infinity()}) {
        LogCapture log;
        target->ScaleToScreen = scale;
        RenderTarget::ResizeAll();
        EXPECT_EQ(target->Width, 20);
        EXPECT_FALSE(target->NeedsRecreation());
        EXPECT_EQ(log.Count("**ERR** RenderTarget::ResizeAll"), 1);
    }
}

TEST_F(RenderTargetTest, WritesInvalidateAndMipMapCounts) {
    const Ref<RenderTarget> target = new RenderTarget();
    target->MarkCreated();
    const Property width = Property::ForObject(target.Get()).Find(String::Wrap("Width"));
    ASSERT_FALSE(width.IsEmpty());
    // Writing the value it already has still marks the target, so the mark comes from the write
    // and not from a difference.
    width.SetInt(target->Width);
    EXPECT_TRUE(target->NeedsRecreation());

    // The mark is cleared again so that the last check can be met by the MipMap resize alone.
    target->MarkCreated();
    const Property mipMap = Property::ForObject(target.Get()).Find(String::Wrap("MipMap"));
    ASSERT_FALSE(mipMap.IsEmpty());
    mipMap.Resize(3);
    EXPECT_EQ(target->MipLevelCount(), 3);
    EXPECT_EQ(mipMap.Count(), 3);
    EXPECT_TRUE(target->NeedsRecreation());
}

}  // namespace
