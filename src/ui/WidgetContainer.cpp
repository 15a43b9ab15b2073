/*
 * Keeps a list of counted references to child widgets and passes moves, drawing, touches and state
 * changes on to them. Membership is recorded twice, in the list and in each child's parent link,
 * and the adding and removing methods update both; the link, not the list, decides whether
 * AddWidget or RemoveWidget acts. Children's positions are in the same coordinates as the
 * container's, so moving it means shifting each child. Methods that may release a widget or run
 * its actions hold a reference until they are done.
 */
#include "ui/WidgetContainer.h"

#include "object/ClassOrder.h"
#include "object/Property.h"

namespace {

// Set when StaticClass registers the class; SetProperty compares handles with it to recognise
// writes to the list.
PropertyInfo* contentsInfo = nullptr;

}  // namespace

// Parent links are left as they are, so the shared children do not name the copy, and its
// RemoveWidget passes over them.
WidgetContainer::WidgetContainer(const WidgetContainer& other) : Widget(other) {
    // Arrays share their buffer when copied: the copy needs a list of its own.
    for (const Ref<Widget>& child : other.contents) {
        contents.Append(child);
    }
}

WidgetContainer::~WidgetContainer() {
    // A child that outlives its container must not keep naming it.
    for (const Ref<Widget>& child : contents) {
        // A child may have been given another parent meanwhile, and that link must stay.
        if (child && child->Parent() == this) {
            child->SetParent(nullptr);
        }
    }
    contents.Clear();
}

Class* WidgetContainer::StaticClass() {
    ClassOrder::Ensure();
    static Class record("WidgetContainer", sizeof(WidgetContainer), Widget::StaticClass(),
                        &CreateInstanceOf<WidgetContainer>, &CopyInstanceOf<WidgetContainer>);
    if (record.BeginRegistration()) {
        contentsInfo = new PropertyInfo("Contents", PropertyType::kObjectList, PropertyFlag::kSetter,
                                        MemberOffset(&WidgetContainer::contents), &record, Widget::StaticClass());
    }
    return &record;
}

int32_t WidgetContainer::IndexOf(const Widget* widget) const {
    for (int32_t i = 0; i < contents.Count(); ++i) {
        if (contents[i].Get() == widget) {
            return i;
        }
    }
    return -1;
}

bool WidgetContainer::AddWidget(const Ref<Widget>& widget) {
    if (!widget || widget->Parent() == this) {
        return false;
    }
    // The argument may refer to an entry of an array that changes here, so a reference of its own
    // is taken before appending.
    const Ref<Widget> held = widget;
    contents.Append(held);
    held->SetParent(this);
    return true;
}

void WidgetContainer::RemoveWidget(Widget* widget) {
    if (!widget || widget->Parent() != this) {
        return;
    }
    // Dropping the list entry may release the last reference, so the widget is held until the
    // method returns.
    const KeepAlive held(widget);
    widget->SetParent(nullptr);
    const int32_t at = IndexOf(widget);
    if (at < 0) {
        return;
    }
    const int32_t last = contents.Count() - 1;
    if (at != last) {
        // Fills the hole without shifting the rest, which changes the order: removing B from A, B,
        // C, D leaves A, D, C.
        contents[at] = contents[last];
    }
    contents.SetCount(last);
    if (last == 0) {
        contents.Clear();
    }
}

void WidgetContainer::RemoveAll() {
    // Releasing children may lead to the container itself being dropped.
    const KeepAlive self(this);
    for (int32_t i = contents.Count() - 1; i >= 0; --i) {
        contents[i]->SetParent(nullptr);
    }
    // Released first to last; the list is emptied before the last reference
    // goes, so a destructor that reaches back finds no children.
    Array<Ref<Widget>> released;
    for (const Ref<Widget>& child : contents) {
        released.Append(child);
    }
    contents.SetCount(0);
    for (int32_t i = 0; i < released.Count(); ++i) {
        released[i] = nullptr;
    }
}

// Unlike RemoveWidget this keeps the order: taking index 1 from A, B, C, D leaves A, C, D. The
// index must be valid.
void WidgetContainer::Discard(int32_t index) {
    const Ref<Widget> held = contents[index];
    contents.RemoveAt(index);
    if (held->Parent() == this) {
        held->SetParent(nullptr);
    }
}

void WidgetContainer::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(contentsInfo)) {
        // The whole list written empty (its count set to 0): every child
        // leaves, the last first.
        if (!value || *static_cast<const int32_t*>(value) == 0) {
            for (int32_t i = contents.Count() - 1; i >= 0; --i) {
                // RemoveWidget is virtual and may take out more than one entry, so the index is
                // checked again on each turn.
                if (i < contents.Count()) {
                    RemoveWidget(contents[i].Get());
                }
            }
        }
        return;
    }
    if (!contentsInfo || !handle.Is(contentsInfo->Element())) {
        Widget::SetProperty(handle, value);
        return;
    }
    const int32_t i = handle.ElementIndex();
    Widget* widget = value ? ObjectCast<Widget>(*static_cast<Object* const*>(value)) : nullptr;
    if (i < 0) {
        return;
    }
    // An index past the end appends and leaves no holes: writing index 7 of a list of three adds
    // entry 3. AddWidget refuses a widget that already names this container.
    if (i >= contents.Count()) {
        if (widget) {
            AddWidget(widget);
        }
        return;
    }
    if (!widget) {
        RemoveWidget(contents[i].Get());
        return;
    }
    if (contents[i].Get() == widget) {
        return;
    }
    const Ref<Widget> held = widget;
    // Keeps the replaced widget alive after its entry is overwritten, so its parent link can still
    // be cleared below.
    const Ref<Widget> leaving = contents[i];
    // Looked up before the write, since afterwards the search could find the new entry instead of
    // the old. Writing D to index 1 of A, B, C, D gives A, D, C, D, and removing index 3 leaves A,
    // D, C. When the old entry comes first, the widget ends one lower than the index written.
    const int32_t j = IndexOf(widget);
    contents[i] = held;
    if (j >= 0) {
        // The widget moves from j to i: its old entry closes up.
        contents.RemoveAt(j);
    }
    // A widget that only names this container without being held by it is
    // taken in like any other newcomer.
    held->SetParent(this);
    if (leaving->Parent() == this) {
        leaving->SetParent(nullptr);
    }
}

void WidgetContainer::SetPosition(const int32_t point[2]) {
    // The shift is taken before the base call changes the position. Moving from x 10 to 15 takes a
    // child at 30 to 35.
    const int32_t dx = point[0] - position[0];
    const int32_t dy = point[1] - position[1];
    Widget::SetPosition(point);
    for (int32_t i = 0; i < contents.Count(); ++i) {
        Widget* child = contents[i].Get();
        const int32_t moved[2] = {child->X() + dx, child->Y() + dy};
        child->SetPosition(moved);
    }
}

void WidgetContainer::GetExtents(int32_t min[2], int32_t max[2]) const {
    // Starting from the container's own point means an empty container yields a rectangle of zero
    // size.
    min[0] = max[0] = position[0];
    min[1] = max[1] = position[1];
    for (const Ref<Widget>& child : contents) {
        int32_t low[2];
        int32_t high[2];
        child->GetExtents(low, high);
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t at = child->Position()[k];
            if (at + low[k] < min[k]) {
                min[k] = at + low[k];
            }
            if (at + high[k] > max[k]) {
                max[k] = at + high[k];
            }
        }
    }
    // The union was built in absolute coordinates and is made relative again here. At position
    // 100, a child at 120 with extents -10 to 30 covers 110 to 150, so the result is 0 to 50.
    for (int32_t k = 0; k < 2; ++k) {
        min[k] -= position[k];
        max[k] -= position[k];
    }
}

void WidgetContainer::Draw(WidgetRenderer* renderer) {
    for (int32_t i = 0; i < contents.Count(); ++i) {
        Widget* child = contents[i].Get();
        if (!(child->Flags() & WidgetFlag::kOffScreen)) {
            child->Draw(renderer);
        }
    }
}

bool WidgetContainer::HitTest(const int32_t point[2], int32_t margin) const {
    for (const Ref<Widget>& child : contents) {
        if (child->HitTest(point, margin)) {
            return true;
        }
    }
    return false;
}

Widget* WidgetContainer::FindWidgetAt(const int32_t point[2], bool deep, int32_t margin) {
    for (int32_t i = 0; i < contents.Count(); ++i) {
        Widget* child = contents[i].Get();
        if (child->HitTest(point, margin)) {
            // The first child hit settles the search: if its own deep search returns null, later
            // children are not tried.
            return deep ? child->FindWidgetAt(point, deep, margin) : child;
        }
    }
    return nullptr;
}

// A child's action may change this container's list, or drop the container:
// both it and the child asked are held while it answers.
bool WidgetContainer::TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) {
    const KeepAlive self(this);
    // The count is read again on each turn because a child's answer may shorten the list.
    for (int32_t i = 0; i < contents.Count(); ++i) {
        const Ref<Widget> child = contents[i];
        if (child->TouchDown(touch, index, device)) {
            return true;
        }
    }
    return false;
}

bool WidgetContainer::TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) {
    const KeepAlive self(this);
    for (int32_t i = 0; i < contents.Count(); ++i) {
        const Ref<Widget> child = contents[i];
        if (child->TouchUp(touch, index, device)) {
            return true;
        }
    }
    return false;
}

bool WidgetContainer::TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index,
                                InputDevice* device) {
    const KeepAlive self(this);
    for (int32_t i = 0; i < contents.Count(); ++i) {
        const Ref<Widget> child = contents[i];
        if (child->TouchMove(old, newPoint, index, device)) {
            return true;
        }
    }
    return false;
}

// There is no early exit as in the touch methods, so a child that holds nothing is told too.
void WidgetContainer::CancelHeld(InputDevice* device) {
    const KeepAlive self(this);
    for (int32_t i = 0; i < contents.Count(); ++i) {
        const Ref<Widget> child = contents[i];
        child->CancelHeld(device);
    }
}

void WidgetContainer::SetEnabled(bool enabled, bool fromParent) {
    Widget::SetEnabled(enabled, fromParent);
    for (int32_t i = 0; i < contents.Count(); ++i) {
        // Passing true marks the change as the parent's, and a child that is a container hands it
        // down to its own children the same way.
        contents[i]->SetEnabled(enabled, true);
    }
}

void WidgetContainer::Scale(float factor) {
    for (int32_t i = 0; i < contents.Count(); ++i) {
        Widget* child = contents[i].Get();
        // The cast drops the fraction: x 25 at factor 0.5 becomes 12, so scaling by 2 afterwards
        // gives 24, not 25.
        const int32_t scaled[2] = {
            static_cast<int32_t>(factor * static_cast<float>(child->X())),
            static_cast<int32_t>(factor * static_cast<float>(child->Y())),
        };
        child->SetPosition(scaled);
        child->Scale(factor);
    }
}
