// Dialogs and help pages: widgets of the "Dialogs" library shown one at a
// time as a modal pop-up with a pulsing button under them.
#include "core/Console.h"
#include "core/ScreenSize.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/PulseButton.h"
#include "game/interface/WobbleUI.h"
#include "persist/Resource.h"
#include "persist/ResourceManager.h"

namespace {

// The part of the screen a dialog is centred in, from the top; the button
// sits as far down the dialog.
constexpr float kDialogArea = 0.9625f;

}  // namespace

void WobbleUI::OpenDialog(const String& name, int32_t command, int32_t value) {
    const String resource = String::Wrap("Dialogs#") + name;
    // The shared instance: a dialog keeps its state and scaling.
    const Ref<Object> node = ResourceManager::CreateNode(resource, ResourceManager::kShared, true, false);
    Widget* dialog = ObjectCast<Widget>(node.Get());
    if (!dialog) {
        Log() << "**ERR** " << "WobbleUI::OpenDialog no dialog " << resource << EndLine;
        return;
    }
    ShowPopup(dialog, command, value);
}

void WobbleUI::ShowPopup(Widget* dialog, int32_t command, int32_t value) {
    if (!dialog) {
        return;
    }
    const Ref<Widget> held(dialog);
    RemoveAll();
    const int32_t W = ScreenSize.width;
    const float H = static_cast<float>(ScreenSize.height);
    const int32_t h = dialog->Height();
    const int32_t at[2] = {(W - dialog->Width()) >> 1,
                           static_cast<int32_t>(kDialogArea * H - static_cast<float>(h) + 0.5f) >> 1};
    dialog->SetPosition(at);
    AddWidget(dialog);

    if (!pagerButton) {
        pagerButton = new PulseButton(String(), IconAtlas::Get(IconAtlas::kPagerButton), largeFont.Get(),
                                      WidgetAction(), 0.1f, 1.0f);
    }
    pagerButton->SetAction(Bind(command, value));
    const int32_t buttonAt[2] = {W / 2, static_cast<int32_t>(static_cast<float>(at[1]) + kDialogArea * static_cast<float>(h))};
    pagerButton->SetPosition(buttonAt);
    AddWidget(pagerButton.Get());

    Fade = 0.0f;
    mode = mode == kPlaying ? kPlayDialog : kDialog;
    if (game) {
        game->SetPaused(true);
    }
    InputBlockedUntil = RawNow() + kInputBlock;
    popupShown = 1;
}

void WobbleUI::ShowNotice(const String& sentence, int32_t command) {
    if (!notice) {
        notice = new NoticeBox();
    }
    // The pager button stands near the dialog's bottom edge: the sentence
    // keeps clear of it.
    int32_t margins[4];
    IconAtlas::Get(IconAtlas::kPagerButton).GetMargins(margins);
    const int32_t line = captionFont ? captionFont->lineHeight : 0;
    notice->Say(sentence, captionFont.Get(), margins[1] + line / 2);
    ShowPopup(notice.Get(), command, -1);
}

void WobbleUI::ShowNextHelpPage(int32_t after) {
    Array<Ref<Object>> pages;
    Resource library(&ResourceKind::Objects, Resource::kRead, String::Wrap("Dialogs"));
    ResourceManager::CreateNodeOfClass(pages, Widget::StaticClass(), library);
    int32_t next = 0;
    if (Count() > 0) {
        // A menu on screen is no page: help starts at the first.
        const Widget* shown = At(0);
        for (int32_t i = 0; i < pages.Count(); ++i) {
            if (pages[i].Get() == shown) {
                next = i + 1;
                break;
            }
        }
    }
    if (next >= pages.Count()) {
        Perform(after, -1);
        return;
    }
    ShowPopup(static_cast<Widget*>(pages[next].Get()), kHelp, after);
}

void WobbleUI::ShowHoleStart(HoleInfo* record) {
    if (record && game && !record->tutorial.IsEmpty()) {
        popupShown = 0;
        // Its button enters the opening later; a tutorial that could not be
        // shown must not leave the player without one.
        if (game->ShowDialogOnce(record->tutorial, kEnterMode, kHoleOpening) && popupShown) {
            return;
        }
    }
    SetMode(kHoleOpening);
}
