// Every menu the game shows, opened over the content module as the build
// made it and left to come to rest: each label's inked box lies inside its
// button's picture, and no two labels on screen overlap, on the window's
// screen and on the tablet's.
#include <ostream>

#include "ContentTesting.h"

#include "game/WobbleCourse.h"
#include "game/interface/WobbleIcon.h"
#include "runtime/System.h"
#include "ui/SwitchWidget.h"

namespace {

struct Box {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
    bool Inside(const Box& outer) const { return x0 >= outer.x0 && y0 >= outer.y0 && x1 <= outer.x1 && y1 <= outer.y1; }
    bool Meets(const Box& other) const { return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1; }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.x0 << ", " << b.y0 << ")-(" << b.x1 << ", " << b.y1 << ")";
}

// A text as the font draws it from its top-left corner: from the first
// glyph's left edge to the pen's end or the last glyph's right edge, from
// the highest glyph top to the lowest bottom; blanks ink nothing.
bool Inked(const Font& font, const String& text, int32_t x, int32_t y, Box& box) {
    bool any = false;
    int32_t pen = x;
    char before = 126;
    for (int32_t i = 0; i < text.Length(); ++i) {
        const char c = text.Text()[i];
        pen += font.Kerning(c, before);
        before = c;
        const Font::Glyph* glyph = font.GlyphOf(c);
        if (glyph && glyph->right > glyph->left && c != ' ') {
            const Box ink = {pen + static_cast<int32_t>(glyph->left), y + static_cast<int32_t>(glyph->top),
                             pen + static_cast<int32_t>(glyph->right), y + static_cast<int32_t>(glyph->bottom)};
            if (!any) {
                box = ink;
                any = true;
            } else {
                box = {std::min(box.x0, ink.x0), std::min(box.y0, ink.y0), std::max(box.x1, ink.x1),
                       std::max(box.y1, ink.y1)};
            }
        }
        pen += font.Advance(c);
    }
    return any;
}

struct Label {
    std::string text;
    Box ink;
    // The picture it is written on; the item it belongs to.
    Box picture;
    const Widget* item;
};

Box PictureOf(const Icon& icon) {
    int32_t m[4];
    icon.GetMargins(m);
    return {icon.X() - m[0], icon.Y() - m[1], icon.X() + m[2], icon.Y() + m[3]};
}

void AddText(std::vector<Label>& labels, const Font* font, const String& text, int32_t x, int32_t y,
             const Box& picture, const Widget* item) {
    Box ink{};
    if (font && !text.IsEmpty() && Inked(*font, text, x, y, ink)) {
        labels.push_back({text.Text(), ink, picture, item});
    }
}

// The labels of a captioned picture and, on a record icon, its number,
// count and badge texts (the count turned on a locked record is left out).
void AddItem(std::vector<Label>& labels, const Widget* widget) {
    const auto* button = dynamic_cast<const TextWidget<Icon>*>(widget);
    if (!button) {
        return;
    }
    const Box picture = PictureOf(*button);
    const Caption& caption = button->GetCaption();
    const int32_t x = button->X();
    const int32_t y = button->Y();
    AddText(labels, caption.GetFont(), caption.Line1(), x - caption.Line1X(), y - caption.Line1Y(), picture, widget);
    AddText(labels, caption.GetFont(), caption.Line2(), x - caption.Line2X(), y - caption.Line2Y(), picture, widget);
    if (const auto* record = dynamic_cast<const WobbleIcon*>(widget)) {
        const Font* font = record->TextFont();
        AddText(labels, font, record->NumberText(), x + record->NumberOffset()[0], y + record->NumberOffset()[1],
                picture, widget);
        if (record->CountAngle() == 0) {
            AddText(labels, font, record->CountText(), x + record->CountOffset()[0], y + record->CountOffset()[1],
                    picture, widget);
        }
        AddText(labels, font, record->Badge(), x + record->BadgeOffset()[0], y + record->BadgeOffset()[1], picture,
                widget);
    }
}

// Every label on screen: the items of the shown menus (a switch by its
// shown item), widgets off the screen left out.
void Collect(std::vector<Label>& labels, const WidgetContainer& container) {
    for (int32_t i = 0; i < container.Count(); ++i) {
        const Widget* widget = container.At(i);
        if (!widget || (widget->Flags() & WidgetFlag::kOffScreen)) {
            continue;
        }
        if (const auto* toggle = dynamic_cast<const SwitchWidget*>(widget)) {
            if (toggle->Current() >= 0) {
                AddItem(labels, toggle->At(toggle->Current()));
            }
        } else if (const auto* inner = dynamic_cast<const WidgetContainer*>(widget)) {
            Collect(labels, *inner);
        } else {
            AddItem(labels, widget);
        }
    }
}

struct ScreenCase {
    int32_t width;
    int32_t height;
};

class MenuLabels : public StartUpContentTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override {
        StartUpContentTest::SetUp();
        // The Build setting on, so that the main menu holds its three items.
        game->build = 1;
        platform->SetScreenSize(GetParam().width, GetParam().height, 0);
        platform->QueueFrames(30, 16);
        game->Run(ProgramArguments());
    }

    // Lets the menus open and settle (the slowest swing takes two seconds).
    void Settle() {
        platform->QueueFrames(180, 16);
        platform->MainLoop();
    }

    // The labels on screen now, checked; what is on screen is named by the
    // case.
    void Check(const char* screen) {
        SCOPED_TRACE(screen);
        Settle();
        std::vector<Label> labels;
        Collect(labels, game->Interface());
        EXPECT_FALSE(labels.empty());
        for (size_t i = 0; i < labels.size(); ++i) {
            const Label& a = labels[i];
            EXPECT_TRUE(a.ink.Inside(a.picture)) << "\"" << a.text << "\" " << a.ink << " outside " << a.picture;
            for (size_t j = i + 1; j < labels.size(); ++j) {
                const Label& b = labels[j];
                EXPECT_FALSE(a.ink.Meets(b.ink))
                    << "\"" << a.text << "\" " << a.ink << " over \"" << b.text << "\" " << b.ink;
            }
        }
    }

    WobbleUI& Ui() { return game->Interface(); }
    void Command(int32_t command, int32_t value) {
        Ui().InputBlockedUntil = 0;
        Ui().RunCommand(command, value);
    }
};

TEST_P(MenuLabels, EveryMenuLabelFitsItsButtonAndNoneOverlap) {
    ASSERT_EQ(Ui().Mode(), WobbleUI::kTitle);
    Check("main menu");
    Command(WobbleUI::kOptions, -1);
    Check("options");
    // Every item a switch shows in turn.
    for (SwitchWidget* toggle : {&Ui().BuildControlsSwitch(), &Ui().BuildSoundSwitch(), &Ui().BuildSpinSwitch()}) {
        for (int32_t k = 1; k < toggle->Count(); ++k) {
            toggle->SetCurrent((toggle->Current() + 1) % toggle->Count(), false);
            Check("options, a switch stepped");
        }
    }
    Command(WobbleUI::kCourseList, -1);
    Check("course list");
    Command(WobbleUI::kHoleList, 0);
    Check("hole list");
    Command(WobbleUI::kPlayHole, 0);
    Ui().SetMode(WobbleUI::kPauseMenu);
    Check("pause menu");
    Ui().SetMode(WobbleUI::kResults);
    Check("results");
    game->playMode = Tumblequince::kPlayTest;
    Ui().SetMode(WobbleUI::kResults);
    Check("results of a play test");
    game->playMode = Tumblequince::kNormalPlay;
    Command(WobbleUI::kCourseEditor, -1);
    Check("course editor list");
    Command(WobbleUI::kCopyCourse, -1);
    Check("courses to copy");
    Command(WobbleUI::kEditCourse, 0);
    Check("stunt editor list");
    // Its buttons, after the holes, come on screen at the row's end.
    Ui().HoleMenu().ScrollTo(static_cast<float>(Ui().HoleMenu().Count()), 1, false);
    Check("stunt editor list's buttons");
    Command(WobbleUI::kDeleteStunt, -1);
    Check("stunts to delete");
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuLabels,
                         ::testing::Values(ScreenCase{1024, 768}, ScreenCase{1024, 600}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
