/*
 * Checks a scheme's font slots and the one current scheme that CurrentUIScheme() refers to, using
 * reference counts and destructor flags to show who still holds what. The fixture empties that
 * global after each test, so no installed scheme carries over into the next.
 */
#include "ui/UIScheme.h"

#include <gtest/gtest.h>

#include "SilentFont.h"
#include "object/Property.h"

namespace {

class SchemeReset : public ::testing::Test {
protected:
    void TearDown() override { CurrentUIScheme() = nullptr; }
};

// Notes its own destruction.
class WatchedScheme : public UIScheme {
public:
    explicit WatchedScheme(bool* gone_) : gone(gone_) {}
    ~WatchedScheme() override { *gone = true; }
    bool* gone;
};

}  // namespace

TEST_F(SchemeReset, SlotMinusOneFillsTheFirstTwoAndSlotsPastTheLastDoNothing) {
    Ref<Font> font = new SilentFont(String::Wrap("F"));
    Ref<UIScheme> scheme = new UIScheme();
    scheme->SetFont(font.Get(), -1);
    EXPECT_EQ(font.Get(), scheme->GetFont(0));
    EXPECT_EQ(font.Get(), scheme->GetFont(1));
    EXPECT_EQ(nullptr, scheme->GetFont(2));
    // Three holders: the local Ref and the two slots filled through -1. Writing null to -1 below
    // brings the count back to 1.
    EXPECT_EQ(3, font->GetRefCount());
    scheme->SetFont(font.Get(), 3);
    EXPECT_EQ(nullptr, scheme->GetFont(3));
    scheme->SetFont(nullptr, -1);
    EXPECT_EQ(1, font->GetRefCount());
}

TEST_F(SchemeReset, InstallingAnotherReleasesTheFirst) {
    bool aGone = false;
    bool bGone = false;
    (new WatchedScheme(&aGone))->Install();
    EXPECT_FALSE(aGone);
    WatchedScheme* b = new WatchedScheme(&bGone);
    b->Install();
    EXPECT_TRUE(aGone);
    EXPECT_EQ(b, CurrentUIScheme().Get());
    // Installing the scheme that is already current must neither destroy it nor leave an extra
    // reference behind.
    b->Install();
    EXPECT_EQ(1, b->GetRefCount());
    CurrentUIScheme() = nullptr;
    EXPECT_TRUE(bGone);
}

TEST_F(SchemeReset, TheInstallMethodMakesTheSchemeCurrent) {
    Ref<UIScheme> scheme = new UIScheme();
    Property::ForObject(scheme.Get()).Find(String::Wrap("Install")).Invoke(0);
    EXPECT_EQ(scheme.Get(), CurrentUIScheme().Get());
}
