// The interface's menus: the main menu, the pause menu, the options with
// their switches, the course and hole lists and their editor forms.
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/WobbleIcon.h"
#include "game/interface/WobbleUI.h"
#include "game/objects/WobbleTot.h"

namespace {

// White dimmed to 170 of 255: the colour of a button that cannot be used
// yet.
constexpr uint32_t kDimmedWhite = 0xAAFFFFFFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Completed holes before "Random" may be used.
constexpr int32_t kHolesBeforeRandom = 2;
// The sound switch shows "On" above this volume.
constexpr float kAudible = 5e-8f;

// The controls switch's items in order carry these schemes.
constexpr int32_t kControlItems[4] = {Tumblequince::kZoomy, Tumblequince::kBulletproof, Tumblequince::kAngry,
                                      Tumblequince::kPro};

// Null and widgets the menu does not hold are passed over, so a list can be cleared before its
// buttons were ever made or added.
void RemoveIfHeld(Menu& menu, Widget* widget) {
    if (widget && menu.IndexOf(widget) >= 0) {
        menu.RemoveWidget(widget);
    }
}

// A copy of the atlas icon carrying the action.
Ref<Icon> IconWith(int32_t number, const WidgetAction& binding) {
    // The atlas hands out one shared icon; setting the action on that would give it to whoever
    // else uses the image.
    Ref<Icon> icon = new Icon(IconAtlas::Get(number));
    icon->SetAction(binding);
    return icon;
}

// The menu's record icons, in item order.
WobbleIcon* RecordIconAt(const Menu& menu, int32_t i) {
    // Gives null past the last item and for items that are plain buttons, so callers must test the
    // result. The index must not be negative.
    return i < menu.ItemCount() ? dynamic_cast<WobbleIcon*>(menu.At(i)) : nullptr;
}

}  // namespace

// Ties a command and its argument to this interface. Callers here pass -1 where the command has no
// argument to give.
WidgetAction WobbleUI::Bind(int32_t command, int32_t value) {
    WidgetAction binding;
    binding.target = this;
    binding.id = command;
    binding.value = value;
    return binding;
}

// The button returned is new and held by nobody: the caller must put it in a Ref or a menu at
// once.
TextWidget<Icon>* WobbleUI::MakeButton(const String& caption, const Icon& image, Font* font,
                                       const WidgetAction& binding) {
    return new TextWidget<Icon>(caption, image, font, binding);
}

// The items are made on the first call only, while the title, the game's state and the mode are
// set again on each one. An open editor is closed and the current hole finished before the menu
// comes up.
void WobbleUI::ShowMainMenu() {
    // An empty menu marks the first call. Whether "Build" and "Help" are offered is decided here
    // once: a later change of game->build does not alter the menu.
    if (mainMenu.ItemCount() == 0) {
        const Icon& small = IconAtlas::Get(IconAtlas::kSmallButton);
        if (game && game->build) {
            mainMenu.AddWidget(MakeButton(String::Wrap("Build"), small, largeFont.Get(), Bind(kCourseEditor, -1)));
        }
        mainMenu.AddWidget(MakeButton(String::Wrap("Play"), IconAtlas::Get(IconAtlas::kLargeButton), largeFont.Get(),
                                      Bind(kPlay, Tumblequince::kNormalPlay)));
        if (game && game->build) {
            mainMenu.AddWidget(MakeButton(String::Wrap("Help"), small, largeFont.Get(), Bind(kHelp, kMainMenu)));
        }
        mainMenu.AddFixedItem(IconWith(IconAtlas::kOptions, Bind(kOptions, -1)), true);
    }
    // Cleared first, so that an old percentage does not stay when the totals say nothing was
    // played.
    mainMenu.title = String();
    if (game && game->totals.playCount != WobbleData::kNeverPlayed) {
        const WobbleData& totals = game->totals;
        // Stars and completed holes count alike. With 7 of 30 holes completed and 3 of 10 stars
        // found, 10 of 40 gives "25.0%". The saturated sums keep large totals from overflowing.
        const int32_t found = WobbleData::SaturatedSum(totals.starsFound, totals.completedCount);
        const int32_t all = WobbleData::SaturatedSum(totals.holeCount, totals.starsTotal);
        // Nothing to count is nothing done.
        const float percent = all > 0 ? static_cast<float>(found) * 100.0f / static_cast<float>(all) : 0.0f;
        mainMenu.title = String::Wrap("  ") + String::FromReal(percent, 1) + "%";
    }
    mainMenu.font = captionFont.Get();
    // Undoes what ShowCourseEditor set. The flag is cleared and the progress marked dirty before
    // UpdateProgress, so the update already runs with the editor closed.
    if (game && game->courseEditor) {
        game->courseEditor = 0;
        game->progressDirty = 1;
        game->UpdateProgress(nullptr);
    }
    if (game) {
        // The typed zero is an integer and not a null pointer constant, so this call cannot be
        // taken for one that passes a pointer.
        game->FinishHole(int32_t{0});
    }
    LogoShown = 1;
    RemoveAll();
    SetMode(kTitle);
    ShowMenu(mainMenu);
    if (game && game->Character()) {
        game->Character()->SetHelmet(false, false);
    }
}

// Built on first use and shown as it stands afterwards. The sound switch in it is the same object
// the options menu holds, so both show one setting.
void WobbleUI::ShowInGameMenu() {
    if (inGameMenu.ItemCount() == 0) {
        const Icon& small = IconAtlas::Get(IconAtlas::kSmallButton);
        Font* font = largeFont.Get();
        // Must come before the items are added: it fills soundSwitch, which is still null if the
        // options were never opened.
        BuildSoundSwitch();
        if (!skipButton) {
            skipButton = MakeButton(String::Wrap("Skip Level"), IconAtlas::Get(IconAtlas::kLargeButton), font,
                                    Bind(kSkip, -1));
        }
        inGameMenu.AddWidget(MakeButton(String::Wrap("Reset"), small, font, Bind(kReset, -1)));
        inGameMenu.AddWidget(skipButton.Get());
        inGameMenu.AddWidget(MakeButton(String::Wrap("Menu"), small, font, Bind(kMenu, -1)));
        inGameMenu.AddWidget(soundSwitch.Get());
        // The bound value is the command to perform after the last help page, so help opened here
        // leads back to the pause; from the main menu it leads back there.
        inGameMenu.AddWidget(MakeButton(String::Wrap("Help"), IconAtlas::Get(IconAtlas::kMediumButton), font,
                                        Bind(kHelp, kPause)));
        // Camera or back icon is settled when the menu is first built; a later change of
        // screenshotMode does not swap them.
        const bool screenshots = game && game->screenshotMode;
        inGameMenu.AddFixedItem(screenshots ? IconWith(IconAtlas::kCamera, Bind(kScreenshot, -1))
                                            : IconWith(IconAtlas::kBack, Bind(kMenu, -1)),
                                true);
    }
    ShowMenu(inGameMenu);
    // The pause button's own touch must not land on the menu it opens; the
    // other menus answer at once.
    InputBlockedUntil = RawNow() + kInputBlock;
}

// Options can be opened from more than one place, so the caller says where back leads. The first
// call builds the menu with that action, later calls only replace it.
void WobbleUI::ShowOptions(const WidgetAction& back) {
    if (optionsMenu.ItemCount() == 0) {
        BuildControlsSwitch();
        BuildSoundSwitch();
        // A switch made earlier, elsewhere, may show an old setting and is brought in line with
        // the game. One made just now already starts from it.
        const bool madeNow = !spinSwitch;
        BuildSpinSwitch();
        if (!madeNow) {
            spinSwitch->SetCurrent(game && game->invertSpin ? 1 : 0, false);
        }
        optionsMenu.title = String::Wrap("Options");
        optionsMenu.font = captionFont.Get();
        optionsMenu.AddWidget(soundSwitch.Get());
        optionsMenu.AddWidget(controlsSwitch.Get());
        optionsMenu.AddWidget(spinSwitch.Get());
        optionsMenu.AddWidget(MakeButton(String::Wrap("Secret Codes"), IconAtlas::Get(IconAtlas::kLargeButton),
                                         largeFont.Get(), Bind(kSecretCodes, -1)));
        optionsMenu.AddFixedItem(IconWith(IconAtlas::kBack, back), true);
    } else if (optionsMenu.FixedCount() > 0) {
        // Count includes the fixed items after the ordinary ones, so the last index is the back
        // icon.
        optionsMenu.At(optionsMenu.Count() - 1)->SetAction(back);
    }
    ShowMenu(optionsMenu);
    LogoShown = 1;
}

// Captions and values are parallel arrays of count entries. The item whose value equals shownValue
// starts as the current one; if none does, the first is shown, and if several do, the last of
// them.
Ref<SwitchWidget> WobbleUI::MakeSwitch(const char* const captions[], const int32_t values[], int32_t count,
                                       int32_t command, int32_t shownValue) {
    Ref<SwitchWidget> made = new SwitchWidget();
    const Icon& large = IconAtlas::Get(IconAtlas::kLargeButton);
    int32_t shown = 0;
    for (int32_t i = 0; i < count; ++i) {
        made->AddWidget(MakeButton(String::Wrap(captions[i]), large, largeFont.Get(), Bind(command, values[i])));
        if (values[i] == shownValue) {
            shown = i;
        }
    }
    made->SetCurrent(shown, false);
    return made;
}

// Makes the switch on the first call and returns the same one later, without reading the volume
// again. Any volume above kAudible selects the "On" item, whose value is 75: a volume of 0.3 shows
// "Sound: On".
SwitchWidget& WobbleUI::BuildSoundSwitch() {
    if (!soundSwitch) {
        const char* const captions[2] = {"Sound: Off", "Sound: On"};
        const int32_t percent[2] = {0, 75};
        soundSwitch = MakeSwitch(captions, percent, 2, kSound, game && game->volume > kAudible ? 75 : 0);
    }
    return *soundSwitch;
}

// The captions must keep the order of kControlItems, since MakeSwitch pairs them by position.
SwitchWidget& WobbleUI::BuildControlsSwitch() {
    if (!controlsSwitch) {
        const char* const captions[4] = {"Controls: Default", "Controls: Bulletproof", "Controls: Pan & Scan",
                                         "Controls: Manual"};
        // The item of the active scheme, so the two always agree.
        controlsSwitch = MakeSwitch(captions, kControlItems, 4, kControls, game ? game->controlScheme : 0);
    }
    return *controlsSwitch;
}

SwitchWidget& WobbleUI::BuildSpinSwitch() {
    if (!spinSwitch) {
        const char* const captions[2] = {"Spin: Normal", "Spin: Inverted"};
        const int32_t inverted[2] = {0, 1};
        spinSwitch = MakeSwitch(captions, inverted, 2, kSpin, game && game->invertSpin ? 1 : 0);
    }
    return *spinSwitch;
}

// The common start of the course and hole lists. It brings the progress up to date before the
// icons are dealt with, takes out the editor's buttons and sets title, font and back icon.
void WobbleUI::PrepareList(RowMenu& menu, Ref<TextWidget<Icon>> (&buttons)[4], Ref<Icon>& back,
                           const String& title, int32_t backCommand) {
    if (game) {
        game->UpdateProgress(nullptr);
    }
    // On the course list the icons are compared with the courses afterwards; buttons left among
    // them would spoil the count and force a rebuild. Buttons not made yet are null and skipped.
    for (const Ref<TextWidget<Icon>>& button : buttons) {
        RemoveIfHeld(menu, button.Get());
    }
    menu.title = title;
    menu.font = captionFont.Get();
    if (!back) {
        back = new Icon(IconAtlas::Get(IconAtlas::kBack));
    }
    // Play and the editor share the list but go back to different screens, so the action is set on
    // each call, while the icon is added only once.
    back->SetAction(Bind(backCommand, -1));
    if (menu.FixedCount() == 0) {
        menu.AddFixedItem(back.Get(), false);
    }
}

// Serves both play and the editor, told apart by itemCommand. Icons are kept as long as they match
// the courses on offer, and the list opens scrolled to the current course.
void WobbleUI::ShowCourseMenu(const String& title, int32_t itemCommand, int32_t backCommand) {
    // "Random" sits among the items after a visit from play; it has to go before the icons are
    // counted below.
    RemoveIfHeld(courseMenu, randomButton.Get());
    PrepareList(courseMenu, courseButtons, courseBack, title, backCommand);
    const int32_t courseCount = game ? game->courses.Count() : 0;
    // A course without holes has nothing to play: only the editor's lists,
    // where it can be filled, offer it.
    const bool playable = itemCommand == kHoleList;
    const auto offered = [&](int32_t i) { return !playable || !game->courses[i]->holes.IsEmpty(); };
    // The icons held are kept while they are the courses to offer, in order.
    int32_t offeredCount = 0;
    // Offered courses are matched with the icons slot by slot. With courses A, B and C and no
    // holes in B, play expects A in slot 0 and C in slot 1.
    bool held = true;
    for (int32_t i = 0; i < courseCount; ++i) {
        if (offered(i)) {
            const WobbleIcon* icon = RecordIconAt(courseMenu, offeredCount++);
            held = held && icon && icon->Record() == game->courses[i].Get();
        }
    }
    // The count is needed too: if the last course was deleted, the icons of the others still match
    // but one is left over.
    if (!held || offeredCount != courseMenu.ItemCount()) {
        while (courseMenu.ItemCount() > 0) {
            courseMenu.RemoveWidget(courseMenu.At(courseMenu.ItemCount() - 1));
        }
        for (int32_t i = 0; i < courseCount; ++i) {
            if (offered(i)) {
                // The bound value is the course's index in game->courses, not its place in the
                // menu: with an empty course skipped before it, the icon in slot 1 may carry 2.
                courseMenu.AddWidget(new WobbleIcon(game->courses[i].Get(), captionFont.Get(), Bind(itemCommand, i)));
            }
        }
    } else {
        // Kept icons may still carry the command of the other screen, so the action is bound
        // afresh.
        for (int32_t i = courseMenu.ItemCount() - 1; i >= 0; --i) {
            if (WobbleIcon* icon = RecordIconAt(courseMenu, i)) {
                const WobbleCourse* course = static_cast<const WobbleCourse*>(icon->Record());
                icon->Refresh(captionFont.Get(), Bind(itemCommand, IndexOfCourse(game->courses, course)));
            }
        }
    }
    const int32_t current = game ? game->currentCourse : -1;
    // An index out of range gives no record, and the list then starts at its first icon.
    const WobbleData* currentRecord = current >= 0 && current < courseCount ? game->courses[current].Get() : nullptr;
    int32_t scrolledTo = 0;
    for (int32_t i = courseMenu.ItemCount() - 1; i >= 0; --i) {
        const WobbleIcon* icon = RecordIconAt(courseMenu, i);
        if (icon && icon->Record() == currentRecord) {
            scrolledTo = i;
        }
    }
    courseMenu.ScrollTo(static_cast<float>(scrolledTo), 2, false);
    ShowMenu(courseMenu);
    Fade = 0.0f;
    LogoShown = 1;
}

// Unlike the course list, the icons are made anew on each call. Locked holes are listed too, but
// they do not count towards where the list is scrolled.
void WobbleUI::ShowHoleMenu(const String& title, int32_t itemCommand, int32_t backCommand) {
    PrepareList(holeMenu, stuntButtons, holeBack, title, backCommand);
    holeMenu.RemoveAll();
    WobbleCourse* course = game ? game->course.Get() : nullptr;
    int32_t lastOpen = 0;
    for (int32_t i = 0; course && i < course->holes.Count(); ++i) {
        HoleInfo* hole = course->holes[i];
        holeMenu.AddWidget(new WobbleIcon(hole, captionFont.Get(), Bind(itemCommand, i)));
        if (!hole->locked) {
            lastOpen = i;
        }
    }
    if (game) {
        // Remembered so that the course list, when opened next, scrolls to this course.
        game->currentCourse = IndexOfCourse(game->courses, course);
    }
    // The course's focus is used unless it lies past the last unlocked hole: with that hole at 5,
    // a focus of 2 stays 2 and a focus of 7 becomes 5.
    const int32_t centred = course && course->focus < lastOpen ? course->focus : lastOpen;
    holeMenu.ScrollTo(static_cast<float>(centred), 2, false);
    ShowMenu(holeMenu);
    LogoShown = 1;
    Fade = 0.0f;
}

// Runs after the list is filled and before its buttons are added. The position is bound as the
// record's index, which holds only because the editor's lists leave no record out; a filtered list
// would open the wrong one.
void WobbleUI::ApplyEditorLooks(RowMenu& menu, int32_t command, bool courses) {
    for (int32_t i = menu.ItemCount() - 1; i >= 0; --i) {
        WobbleIcon* icon = RecordIconAt(menu, i);
        const WobbleData* record = icon ? icon->Record() : nullptr;
        if (!record) {
            continue;
        }
        int32_t image = IconAtlas::kLargeButton;
        if (record->readOnly) {
            image = courses ? IconAtlas::kReadOnlyCourse : IconAtlas::kReadOnlyStunt;
        }
        String badge;
        // The flag also vouches for the cast: it may be true only when the menu's records are
        // courses.
        if (courses) {
            // One hole is "1 Stunt" too.
            badge = String::FromDecimal(static_cast<const WobbleCourse*>(record)->holes.Count()) + " Stunt";
        }
        icon->SetEditorLook(IconAtlas::Get(image), badge, smallFont.Get(), captionFont.Get(), Bind(command, i));
    }
}

// The four buttons of an editor list after its icons, made on first use:
// the first always, the second when there are records to copy, the last
// two when the list shows an icon.
void WobbleUI::AddListButtons(RowMenu& menu, Ref<TextWidget<Icon>> (&buttons)[4], const char* const captions[4],
                              int32_t firstCommand, bool copyable) {
    // The commands are counted up from the first, so the enumeration must keep the four of a list
    // together in the order of the captions.
    const int32_t commands[4] = {firstCommand, firstCommand + 1, firstCommand + 2, firstCommand + 3};
    for (int32_t i = 0; i < 4; ++i) {
        if (!buttons[i]) {
            buttons[i] = MakeButton(String::Wrap(captions[i]), IconAtlas::Get(IconAtlas::kEditorButton),
                                    captionFont.Get(), Bind(commands[i], -1));
        }
    }
    // Taken before the buttons go in, since they count as items too.
    const bool hasIcons = menu.ItemCount() > 0;
    menu.AddWidget(buttons[0].Get());
    if (copyable) {
        menu.AddWidget(buttons[1].Get());
    }
    if (hasIcons) {
        menu.AddWidget(buttons[2].Get());
        menu.AddWidget(buttons[3].Get());
    }
    // The list was already shown with its icons alone; this shows it with the buttons in place.
    ShowMenu(menu);
}

void WobbleUI::ShowCourseEditor() {
    // A screen of the title: a notice's button comes back here from the
    // dialog it showed.
    if (mode != kTitle) {
        SetMode(kTitle);
    }
    // Only on entering the editor: ShowMainMenu resets the flag, so moving between editor screens
    // does not force another update.
    if (game && !game->courseEditor) {
        game->courseEditor = 1;
        game->progressDirty = 1;
        game->UpdateProgress(nullptr);
    }
    // Any item command but kHoleList makes ShowCourseMenu list empty courses too, which the editor
    // needs to fill them.
    ShowCourseMenu(String::Wrap("Course Editor"), kEditCourse, kMainMenu);
    ApplyEditorLooks(courseMenu, kEditCourse, true);
    const char* const captions[4] = {"New Course", "Copy Course", "Edit Info", "Delete Course"};
    AddListButtons(courseMenu, courseButtons, captions, kNewCourse, game && !game->courses.IsEmpty());
}

void WobbleUI::ShowStuntEditor() {
    // A screen of the title: "Exit Editor" after a play test comes back
    // here with the interface still in the pause that stopped the test,
    // which would draw the play's heads-up display over the list and leave
    // the play controls working beside it.
    if (mode != kTitle) {
        SetMode(kTitle);
    }
    ShowHoleMenu(String::Wrap("Stunt Editor"), kEditStunt, kEditCourse);
    ApplyEditorLooks(holeMenu, kEditStunt, false);
    const char* const captions[4] = {"New Stunt", "Copy Stunt", "Edit Info", "Delete Stunt"};
    // "Copy Stunt" needs a hole in the current course; without one, only "New Stunt" is added.
    AddListButtons(holeMenu, stuntButtons, captions, kNewStunt, game && game->course && !game->course->holes.IsEmpty());
}

// The course list of play: the course icons, then "Random", usable once two
// holes are completed.
void WobbleUI::ShowPlayCourses() {
    SetMode(kTitle);
    ShowCourseMenu(String::Wrap("Select Course"), kHoleList, kMainMenu);
    if (!randomButton) {
        randomButton = MakeButton(String::Wrap("Random"), IconAtlas::Get(IconAtlas::kLargeButton), captionFont.Get(),
                                  WidgetAction());
    }
    const bool open = game && game->totals.completedCount >= kHolesBeforeRandom;
    // Action and colour are both set on each visit, as the button is kept and the completed count
    // may have passed the limit since.
    randomButton->SetAction(open ? Bind(kRandom, -1) : WidgetAction());
    randomButton->SetColour(open ? kWhite : kDimmedWhite);
    // ShowCourseMenu took the button out, so adding it now puts it after the course icons.
    courseMenu.AddWidget(randomButton.Get());
    if (game && game->Character()) {
        game->Character()->SetHelmet(true, false);
    }
}
