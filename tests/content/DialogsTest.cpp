#include "ContentTesting.h"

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

}  // namespace
