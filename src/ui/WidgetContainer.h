#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "ui/Widget.h"

// A widget that holds other widgets in order: it moves, scales, enables,
// draws and asks them about touches in list order, and has no picture or
// hit area of its own. Every child names it as parent and is held by one
// counted reference.
class WidgetContainer : public Widget {
public:
    WidgetContainer() = default;
    // The source's widget fields, referring to the same children (which are
    // not copied).
    WidgetContainer(const WidgetContainer& other);
    // Releases the children; those whose link still names this container
    // forget it.
    ~WidgetContainer() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // Element writes of "Contents".
    void SetProperty(const Property& handle, const void* value) override;

    // False, doing nothing, for null and for a widget whose parent link
    // already names this container. It does not take the widget out of
    // another container: callers remove it there first.
    virtual bool AddWidget(const Ref<Widget>& widget);
    // Nothing unless the widget's parent link names this container. The last
    // child moves into the removed one's place; the reference goes last.
    virtual void RemoveWidget(Widget* widget);
    // Every parent link is cleared before any child is released.
    virtual void RemoveAll();

    using Widget::TouchDown;
    using Widget::TouchMove;
    using Widget::TouchUp;
    // Moves the children rigidly with it.
    void SetPosition(const int32_t point[2]) override;
    // The children's rectangles and the container's own anchor point.
    void GetExtents(int32_t min[2], int32_t max[2]) const override;
    // Children in list order, those flagged off-screen left out.
    void Draw(WidgetRenderer* renderer) override;
    bool HitTest(const int32_t point[2], int32_t margin) const override;
    Widget* FindWidgetAt(const int32_t point[2], bool deep, int32_t margin) override;
    // Offered to the children in list order until one takes it.
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    bool TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device) override;
    // Every child hears it, whichever took the press.
    void CancelHeld(InputDevice* device) override;
    // Its own bit, then every child's kDisabledByParent.
    void SetEnabled(bool enabled, bool fromParent) override;
    // Children's positions scaled about the screen's origin, then the
    // children themselves; the container stays where it is.
    void Scale(float factor) override;

    int32_t Count() const { return contents.Count(); }
    Widget* At(int32_t i) const { return contents[i].Get(); }
    int32_t IndexOf(const Widget* widget) const;

protected:
    // Containers that keep their children in an order of their own (menus)
    // rearrange the list directly.
    Array<Ref<Widget>> contents;

private:
    // Takes the child at the index out of the list, the later ones moving
    // down, and lets it go.
    void Discard(int32_t index);
};
