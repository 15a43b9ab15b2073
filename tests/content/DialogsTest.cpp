#include "ContentTesting.h"

#include "core/ScreenSize.h"
#include "object/Clock.h"
#include "persist/Resource.h"
#include "render/Font.h"
#include "ui/Icon.h"
#include "ui/Label.h"
#include "ui/WidgetContainer.h"

namespace {

using Dialogs = ContentTest;

// The help pages: the library's widgets in its order.
std::vector<Widget*> Pages() {
    Array<Ref<Object>> objects;
    Resource library(&ResourceKind::Objects, Resource::kRead, String::Wrap("Dialogs"));
    ResourceManager::CreateNodeOfClass(objects, Widget::StaticClass(), library);
    std::vector<Widget*> pages;
    for (const Ref<Object>& object : objects) {
        pages.push_back(ObjectCast<Widget>(object.Get()));
    }
    return pages;
}

TEST_F(Dialogs, EveryDialogIsABackdropWithLabelsThatFitsTheScreen) {
    const std::vector<Widget*> pages = Pages();
    ASSERT_GE(pages.size(), 3u + 1u);
    std::vector<std::string> names;
    for (Widget* page : pages) {
        WidgetContainer* dialog = ObjectCast<WidgetContainer>(page);
        ASSERT_TRUE(dialog);
        names.push_back(dialog->GetName().Text());
        SCOPED_TRACE(names.back());
        EXPECT_LE(dialog->Width(), 1024);
        EXPECT_LE(dialog->Height(), 600);
        ASSERT_GE(dialog->Count(), 3);
        Icon* backdrop = ObjectCast<Icon>(dialog->At(0));
        ASSERT_TRUE(backdrop);
        EXPECT_EQ(backdrop->Width(), 464);
        EXPECT_EQ(backdrop->Height(), 448);
        std::vector<std::string> fonts;
        for (int32_t i = 1; i < dialog->Count(); ++i) {
            Label* label = ObjectCast<Label>(dialog->At(i));
            ASSERT_TRUE(label);
            ASSERT_TRUE(label->GetFont());
            fonts.push_back(label->GetFont()->GetName().Text());
            // Inside the backdrop, above the pager button near its bottom.
            EXPECT_GT(label->Position()[1], 0);
            EXPECT_LT(label->Position()[1], 400);
        }
        EXPECT_EQ(fonts.front(), "Gilligan24");
        EXPECT_EQ(fonts.back(), "Arial20");
    }
    // The help pages come first, in order; the hint for skipping is there.
    EXPECT_EQ(names[0], "Help1");
    EXPECT_EQ(names[1], "Help2");
    EXPECT_EQ(names[2], "Help3");
    EXPECT_EQ(ObjectCast<WidgetContainer>(Shared("Dialogs#HowToSkip").Get()) != nullptr, true);
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

// The help pages as the overlay pages them: from the main menu and from
// the in-game menu, on the tablet's screen.
class HelpPaging : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        savedScreen = ScreenSize;
        ScreenSize = {1024, 600};
        savedTime = EngineClock()->realTime;
        EngineClock()->realTime = 1000;
    }

    void TearDown() override {
        EngineClock()->realTime = savedTime;
        ScreenSize = savedScreen;
        ContentTest::TearDown();
    }

    // The half second after a pop-up opens, in which buttons do nothing.
    void Unblock() { EngineClock()->realTime = ui->InputBlockedUntil; }

    // Presses help and then the pager button until no page shows: the names
    // of the pages in turn, each checked on screen with its button under it.
    std::vector<std::string> PageThrough(int32_t after) {
        std::vector<std::string> shown;
        Unblock();
        ui->RunCommand(2, after);
        while ((ui->Mode() == 4 || ui->Mode() == 12) && shown.size() < 50) {
            Widget* page = ui->At(0);
            shown.push_back(page->GetName().Text());
            SCOPED_TRACE(shown.back());
            EXPECT_TRUE(game->IsPaused());
            EXPECT_GE(page->X(), 0);
            EXPECT_GE(page->Y(), 0);
            EXPECT_LE(page->X() + page->Width(), ScreenSize.width);
            EXPECT_LE(page->Y() + page->Height(), ScreenSize.height);
            EXPECT_EQ(ui->Count(), 2);
            Widget* pager = ui->At(1);
            EXPECT_GT(pager->Y(), page->Y());
            EXPECT_LT(pager->Y(), page->Y() + page->Height());
            const WidgetAction action = pager->Action();
            EXPECT_EQ(action.id, 2);
            EXPECT_EQ(action.value, after);
            Unblock();
            ui->HandleAction(&action);
        }
        return shown;
    }

    ScreenDimensions savedScreen;
    int32_t savedTime = 0;
};

TEST_F(HelpPaging, HelpShowsEveryPageInTheLibrarysOrderThenTheMenuItCameFrom) {
    std::vector<std::string> library;
    for (Widget* page : Pages()) {
        library.push_back(page->GetName().Text());
    }
    ASSERT_GE(library.size(), 3u);
    EXPECT_EQ(library.front(), "Help1");

    // The fonts loaded and the main menu shown, as at start-up.
    ui->Init();
    EXPECT_EQ(PageThrough(14), library);
    EXPECT_EQ(ui->Mode(), 2);
    EXPECT_GE(ui->IndexOf(&ui->MainMenu()), 0);
    // Asked again, help starts over at the first page.
    EXPECT_EQ(PageThrough(14), library);
    EXPECT_GE(ui->IndexOf(&ui->MainMenu()), 0);

    // From the in-game menu, back to it after the last page.
    ui->SetMode(6);
    EXPECT_EQ(PageThrough(18), library);
    EXPECT_EQ(ui->Mode(), 6);
    EXPECT_GE(ui->IndexOf(&ui->InGameMenu()), 0);
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

}  // namespace
