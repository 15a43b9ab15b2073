/*
 * Manages a widget list whose last fixedCount entries are the fixed items, and draws it with a
 * title and an animation driven by real time. Ordinary items go in before that tail, and the
 * methods that add or remove them finish with Layout. Layout and Animate are empty here and are
 * the hooks for derived menus. ItemCount and OnResize index from fixedCount, so it must change
 * together with the list.
 */
#include "ui/Menu.h"

#include "audio/Sound.h"
#include "core/Random.h"
#include "core/RefCounter.h"
#include "core/ScreenSize.h"
#include "object/Clock.h"
#include "render/Font.h"
#include "ui/Label.h"
#include "ui/Mouse.h"
#include "ui/WidgetRenderer.h"

namespace {

Ref<Sound>& InstalledOpenSound() {
    static Ref<Sound> sound;
    return sound;
}

}  // namespace

Menu::Menu() : lastAnimationTime(Now()) {}

Menu::~Menu() = default;

int32_t Menu::Now() {
    return EngineClock()->realTime;
}

const TouchPoint* Menu::FirstTouch(const TouchPoint* handed, InputDevice* device) {
    TouchScreen* screen = ObjectCast<TouchScreen>(device);
    if (screen && screen->TouchCount() > 0) {
        if (const TouchPoint* first = screen->Touch(0)) {
            return first;
        }
    }
    return handed;
}

float Menu::DragSpeed(const TouchPoint* old, const int32_t newPoint[2]) {
    // Each pixel counts 0.06: a move of 100 gives 6, while 400 would give 24 and is cut to 20.
    const float speed = static_cast<float>(newPoint[0] - old->x) * 0.06f;
    return speed > 20.0f ? 20.0f : speed < -20.0f ? -20.0f : speed;
}

void Menu::MeasureItems(int32_t gap, int32_t& width, int32_t& height) const {
    width = 0;
    height = 0;
    for (int32_t i = ItemCount() - 1; i >= 0; --i) {
        // The gap before the first item counts too: three items 50 wide with a gap of 10 measure
        // 180.
        width += gap + contents[i]->Width();
        const int32_t itemHeight = contents[i]->Height();
        if (itemHeight > height) {
            height = itemHeight;
        }
    }
}

void Menu::InstallOpenSound(Sound* sound) {
    InstalledOpenSound() = sound;
}

Sound* Menu::OpenSound() {
    return InstalledOpenSound().Get();
}

void Menu::PlayOpenSound() {
    Sound* sound = OpenSound();
    if (!sound) {
        return;
    }
    // The single-precision number just below 0.2 keeps the pitch under 1.
    const float pitch = 0.8f + static_cast<float>(RandomNext()) * 0.199999988f * (1.0f / 2147483648.0f);
    sound->SetPitch(pitch, pitch);
    sound->Play();
}

bool Menu::AddWidget(const Ref<Widget>& widget) {
    if (!WidgetContainer::AddWidget(widget)) {
        return false;
    }
    // The base class appends at the end, so the new widget is moved in front of the tail. With two
    // ordinary and two fixed items it lands at index 4 and is reinserted at 4 - 2 = 2.
    if (fixedCount > 0) {
        const int32_t last = contents.Count() - 1;
        const Ref<Widget> added = contents[last];
        contents.RemoveAt(last);
        contents.Insert(last - fixedCount, added);
    }
    Layout();
    return true;
}

void Menu::RemoveWidget(Widget* widget) {
    // A null widget or one with another parent gives -1 and is left to the base class.
    const int32_t at = widget && widget->Parent() == this ? IndexOf(widget) : -1;
    if (at < 0) {
        WidgetContainer::RemoveWidget(widget);
        return;
    }
    // The later items close up, so the fixed ones stay trailing.
    const KeepAlive held(widget);
    // Must be tested before the removal, while the count still includes the widget: of five items
    // with two fixed, indices 3 and 4 are fixed.
    if (at >= contents.Count() - fixedCount) {
        --fixedCount;
    }
    widget->SetParent(nullptr);
    contents.RemoveAt(at);
    Layout();
}

void Menu::RemoveAll() {
    if (fixedCount <= 0) {
        WidgetContainer::RemoveAll();
        Layout();
        return;
    }
    // Releasing the items could drop the last reference to this menu, which is still needed for
    // Layout.
    const KeepAlive self(this);
    const int32_t items = ItemCount();
    for (int32_t i = items - 1; i >= 0; --i) {
        contents[i]->SetParent(nullptr);
    }
    // The list holds only the fixed items before the others are released,
    // so a destructor that reaches back finds them alone.
    Array<Ref<Widget>> released;
    for (int32_t i = 0; i < items; ++i) {
        released.Append(contents[i]);
    }
    // Copying upward is sound although the ranges may overlap, since each source lies at or after
    // its destination: with three ordinary and two fixed items, slots 3 and 4 go to 0 and 1.
    for (int32_t i = 0; i < fixedCount; ++i) {
        contents[i] = contents[items + i];
    }
    contents.SetCount(fixedCount);
    for (int32_t i = 0; i < released.Count(); ++i) {
        released[i] = nullptr;
    }
    Layout();
}

void Menu::AddFixedItem(const Ref<Widget>& widget, bool replace) {
    if (replace) {
        while (fixedCount > 0) {
            const int32_t last = contents.Count() - 1;
            if (last >= 0) {
                // Holds the widget after it is cut from the list, so its parent can still be
                // cleared.
                const Ref<Widget> leaving = contents[last];
                contents.SetCount(last);
                if (leaving->Parent() == this) {
                    leaving->SetParent(nullptr);
                }
            }
            // Lowered even when the list is already empty, so the loop ends.
            --fixedCount;
        }
    }
    // Calls the base class directly, because this class's AddWidget would put the widget in front
    // of the tail. The count rises only if the widget was accepted.
    if (widget && WidgetContainer::AddWidget(widget)) {
        ++fixedCount;
        OnResize(nullptr);
    }
}

void Menu::Draw(WidgetRenderer* renderer) {
    const KeepAlive self(this);
    const int32_t now = Now();
    if (now != lastAnimationTime) {
        // The new time is not stored here, so an override that wants steps from draw to draw has
        // to update lastAnimationTime itself.
        Animate(now, lastAnimationTime);
    }
    if (font && !title.IsEmpty() && renderer) {
        renderer->QueueText(font, this);
    }
    WidgetContainer::Draw(renderer);
}

void Menu::Open(bool silent) {
    // One less than the current time, so the next draw sees a difference even if the clock has not
    // moved.
    lastAnimationTime = Now() - 1;
    if (!silent) {
        PlayOpenSound();
    }
}

void Menu::OnResize(Viewport*) {
    if (fixedCount <= 0) {
        return;
    }
    int32_t at[2] = {
        static_cast<int32_t>(static_cast<float>(ScreenSize.width) * 0.925f),
        static_cast<int32_t>(static_cast<float>(ScreenSize.height) * 0.905f),
    };
    const int32_t first = contents.Count() - fixedCount;
    // The first fixed item's width spaces the whole row: on a screen 1000 wide with a width of
    // 100, the items sit at x 925, 825 and 725.
    const int32_t width = contents[first]->Width();
    for (int32_t i = first; i < contents.Count(); ++i) {
        contents[i]->SetPosition(at);
        at[0] -= width;
    }
}

void Menu::Animate(int32_t, int32_t) {}

void Menu::Layout() {}

void Menu::DrawText(Font* asked) {
    if (!asked || asked != font) {
        return;
    }
    const int32_t width = Label::TextWidth(*font, title.Text(), title.Length());
    const int32_t x = (ScreenSize.width - width) >> 1;
    // With a line height of 20 on a screen 600 high, this gives 600 - 23 - 3 = 574.
    const int32_t y = ScreenSize.height - static_cast<int32_t>(0.5f + static_cast<float>(font->lineHeight) * 1.15f) - 3;
    font->QueueText(title.Text(), x, y, 0xFFFFFFFFu);
}
