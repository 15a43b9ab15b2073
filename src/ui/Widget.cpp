/*
 * Supplies the default behaviour of an interface element and keeps the list of live widgets.
 * Constructors enter a widget in the list and the destructor takes it out, while ResizeAll walks
 * the same list and defers removals through the walk counter. Device touches arrive at the int32_t
 * overloads, which forward to the virtual bool ones; there a completed press fires the action.
 * Size and hit tests all go through GetExtents, so a derived class that overrides it changes them
 * together.
 */
#include "ui/Widget.h"

#include <algorithm>

#include "core/ScreenSize.h"
#include "object/ClassOrder.h"
#include "ui/WidgetRenderer.h"

namespace {

// Uncounted; made with the first widget and freed with the last.
Array<Widget*>* widgetList = nullptr;
// Non-zero while ResizeAll walks the list: removals then clear their entry
// instead of moving the last one into it, so the walk never skips or
// revisits a widget; the list is compacted when the walk ends.
int32_t walks = 0;

void Enter(Widget* widget) {
    if (!widgetList) {
        widgetList = new Array<Widget*>();
    }
    widgetList->Append(widget);
}

void FreeWhenEmpty() {
    if (widgetList && widgetList->IsEmpty() && walks == 0) {
        delete widgetList;
        widgetList = nullptr;
    }
}

void Leave(Widget* widget) {
    if (!widgetList) {
        return;
    }
    Array<Widget*>& list = *widgetList;
    const int32_t at = list.Find(widget);
    if (at < 0) {
        return;
    }
    if (walks > 0) {
        list[at] = nullptr;
        return;
    }
    // Removal does not keep creation order: taking B out of A, B, C, D leaves A, D, C.
    const int32_t last = list.Count() - 1;
    list[at] = list[last];
    list.RemoveAt(last);
    FreeWhenEmpty();
}

void Compact() {
    if (!widgetList) {
        return;
    }
    Array<Widget*>& list = *widgetList;
    int32_t kept = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (list[i]) {
            list[kept++] = list[i];
        }
    }
    list.SetCount(kept);
    FreeWhenEmpty();
}

}  // namespace

void WidgetAction::Fire(bool once) {
    Receiver* receiver = target;
    if (!receiver) {
        return;
    }
    // Cleared before the call, so a handler that fires this record again does nothing. The
    // receiver was copied above for that reason, and the record is not read once the call returns.
    if (once) {
        target = nullptr;
    }
    if (handler) {
        (receiver->*handler)(this);
    } else {
        receiver->HandleAction(this);
    }
}

Widget::Widget() {
    Enter(this);
}

// The InputHandler base starts fresh, not copied from the source. The parent link is copied
// without telling that container, so adding the copy to it remains the caller's task.
Widget::Widget(const Widget& other)
    : Object(other),
      InputHandler(),
      name(other.name),
      action(other.action),
      parent(other.parent),
      flags(other.flags) {
    position[0] = other.position[0];
    position[1] = other.position[1];
    Enter(this);
}

Widget::~Widget() {
    WidgetRenderer::Forget(this);
    Leave(this);
}

Class* Widget::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Widget", sizeof(Widget), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory("UI");
        new PropertyInfo("Name", PropertyType::kString, 0, MemberOffset(&Widget::name), &record);
        // Written straight into the field: a container read from a file
        // does not move its children, and no off-screen test is made.
        new PropertyInfo("Position", PropertyType::kIntPair, 0, MemberOffset(&Widget::position), &record);
    }
    return &record;
}

String Widget::GetName() const {
    return name.IsEmpty() ? Object::GetName() : name;
}

void Widget::SetName(const String& newName) {
    name = newName;
}

void Widget::SetPosition(const int32_t point[2]) {
    position[0] = point[0];
    position[1] = point[1];
}

void Widget::SetParent(WidgetContainer* container) {
    parent = container;
}

int32_t Widget::Width() const {
    int32_t min[2];
    int32_t max[2];
    GetExtents(min, max);
    return max[0] - min[0];
}

int32_t Widget::Height() const {
    int32_t min[2];
    int32_t max[2];
    GetExtents(min, max);
    return max[1] - min[1];
}

void Widget::GetExtents(int32_t min[2], int32_t max[2]) const {
    min[0] = min[1] = max[0] = max[1] = 0;
}

void Widget::Draw(WidgetRenderer*) {}

void Widget::DrawImages(Texture*) {}

void Widget::DrawText(Font*) {}

bool Widget::HitTest(const int32_t point[2], int32_t margin) const {
    int32_t min[2];
    int32_t max[2];
    GetExtents(min, max);
    const int32_t x = position[0];
    const int32_t y = position[1];
    // With position 100, extents 0 to 50 and margin 0, x from 100 to 149 hits and 150 misses;
    // margin 5 widens that to 95 to 154. Empty extents are never hit with margin 0.
    if (point[0] + margin < x + min[0] || point[0] - margin >= x + max[0]) {
        return false;
    }
    return point[1] + margin >= y + min[1] && point[1] - margin < y + max[1];
}

Widget* Widget::FindWidgetAt(const int32_t point[2], bool, int32_t margin) {
    return HitTest(point, margin) ? this : nullptr;
}

namespace {

// Only the first finger presses widgets, and only where it began and is now.
bool PressedInside(const Widget& widget, const TouchPoint* touch, int32_t index) {
    if (index != 0 || !touch || !widget.Action().target) {
        return false;
    }
    const int32_t now[2] = {touch->x, touch->y};
    const int32_t start[2] = {touch->startX, touch->startY};
    return widget.HitTest(now, 0) && widget.HitTest(start, 0);
}

}  // namespace

bool Widget::TouchDown(const TouchPoint* touch, int32_t index, InputDevice*) {
    return PressedInside(*this, touch, index);
}

bool Widget::TouchUp(const TouchPoint* touch, int32_t index, InputDevice*) {
    if (!PressedInside(*this, touch, index)) {
        return false;
    }
    // Passing false keeps the binding for the next click. No member is read after the handler
    // returns.
    action.Fire(false);
    return true;
}

bool Widget::TouchMove(const TouchPoint*, const int32_t[2], int32_t, InputDevice*) {
    return false;
}

bool Widget::Query(int32_t) {
    return true;
}

void Widget::Open(bool) {}

void Widget::Close() {}

void Widget::SetHighlight(float) {}

void Widget::SetEnabled(bool enabled, bool fromParent) {
    // Two bits keep the causes apart: a widget disabled on its own stays dimmed when its container
    // is enabled again.
    const uint32_t bit = fromParent ? WidgetFlag::kDisabledByParent : WidgetFlag::kDisabled;
    if (enabled) {
        flags &= ~bit;
    } else {
        flags |= bit;
    }
}

void Widget::OnResize(Viewport*) {}

void Widget::Scale(float) {}

void Widget::FitToScreen() {
    const int32_t w = Width();
    const int32_t h = Height();
    // A widget of no size has no factor that fits it.
    if (w == 0 || h == 0) {
        return;
    }
    // On a 1920 by 1080 screen a 960 by 270 widget has factors 2 and 4; the smaller, 2, keeps both
    // sides on the screen.
    const float fx = static_cast<float>(ScreenSize.width) / static_cast<float>(w);
    const float fy = static_cast<float>(ScreenSize.height) / static_cast<float>(h);
    Scale(std::min(fx, fy));
}

// The cast selects the const overload. Without it the call would match this function again and
// recurse without end.
int32_t Widget::TouchDown(TouchPoint* touch, int32_t index, InputDevice* device) {
    return TouchDown(static_cast<const TouchPoint*>(touch), index, device) ? 1 : 0;
}

int32_t Widget::TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t index, InputDevice* device) {
    const int32_t point[2] = {x, y};
    return TouchMove(static_cast<const TouchPoint*>(touch), point, index, device) ? 1 : 0;
}

int32_t Widget::TouchUp(TouchPoint* touch, int32_t index, InputDevice* device) {
    return TouchUp(static_cast<const TouchPoint*>(touch), index, device) ? 1 : 0;
}

void Widget::SetPositionFraction(const float fraction[2]) {
    const int32_t point[2] = {
        static_cast<int32_t>(0.5f + fraction[0] * static_cast<float>(ScreenSize.width)),
        static_cast<int32_t>(0.5f + fraction[1] * static_cast<float>(ScreenSize.height)),
    };
    SetPosition(point);
}

uint32_t Widget::DrawnColour(uint32_t colour) const {
    if (!IsDimmed()) {
        return colour;
    }
    // Shifting by 25 drops the lowest alpha bit, so the half is rounded down: 0xFF102030 becomes
    // 0x7F102030.
    return (colour & 0x00FFFFFFu) | ((colour >> 25) << 24);
}

void Widget::SetOffScreen(bool off) {
    if (off) {
        flags |= WidgetFlag::kOffScreen;
    } else {
        flags &= ~WidgetFlag::kOffScreen;
    }
}

void Widget::ResizeAll(Viewport* viewport) {
    if (!widgetList) {
        return;
    }
    ++walks;
    // New widgets are appended past this count, and the list does not shrink during a walk, so the
    // indices stay valid. Walks are counted because OnResize may start another; the outermost one
    // compacts.
    const int32_t n = widgetList->Count();
    for (int32_t i = 0; i < n; ++i) {
        if (Widget* widget = (*widgetList)[i]) {
            widget->OnResize(viewport);
        }
    }
    --walks;
    if (walks == 0) {
        Compact();
    }
}

// During a walk the array can hold null entries for destroyed widgets, so readers must skip them.
// It is freed with the last widget, so the reference must not be kept.
const Array<Widget*>& Widget::List() {
    static const Array<Widget*> none;
    return widgetList ? *widgetList : none;
}
