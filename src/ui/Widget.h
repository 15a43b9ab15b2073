#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "object/Object.h"
#include "ui/InputHandler.h"

class Font;
class InputDevice;
class Texture;
class Viewport;
class WidgetContainer;
class WidgetRenderer;
struct WidgetAction;

// What a widget's click is fired at. Objects that own an interface implement
// it beside their other bases and switch on the action's id.
class Receiver {
public:
    virtual void HandleAction(const WidgetAction* action) = 0;

protected:
    ~Receiver() = default;
};

// A widget's click binding: the target (not counted; none means no action),
// an optional operation of the target's class to call instead of
// HandleAction, and words chosen by the creator. Copied whole when a widget
// is made from a binding.
struct WidgetAction {
    using Handler = void (Receiver::*)(const WidgetAction* action);

    Receiver* target = nullptr;
    Handler handler = nullptr;
    int32_t id = 0;
    int32_t value = 0;
    // Filled by some widgets before firing (a row menu puts the item it
    // pulled out here).
    intptr_t extra = 0;

    // Calls the handler, or HandleAction, on the target with this record;
    // nothing without a target. With once the target is cleared first, so
    // the binding fires at most once.
    void Fire(bool once);
};

// State bits of a widget.
namespace WidgetFlag {
constexpr uint32_t kDisabled = 0x1;
constexpr uint32_t kDisabledByParent = 0x2;
constexpr uint32_t kOffScreen = 0x4;
}  // namespace WidgetFlag

// An element of the interface: a rectangle in integer screen pixels around
// its position (an anchor point; extents are relative to it), with a name,
// state flags, a link to the container that holds it and one click binding.
// It takes touches as an input handler and draws by queuing itself on a
// widget renderer, which later asks it to draw its images for one texture or
// its texts for one font. Every live widget is in one list, walked when the
// screen size changes.
class Widget : public Object, public InputHandler {
public:
    Widget();
    ~Widget() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // The name, or the class name when it is empty.
    String GetName() const override;

    virtual void SetName(const String& name);
    virtual void SetPosition(const int32_t point[2]);
    virtual void SetParent(WidgetContainer* container);
    virtual int32_t Width() const;
    virtual int32_t Height() const;
    // Relative to the position; all 0 here.
    virtual void GetExtents(int32_t min[2], int32_t max[2]) const;
    // Queues the widget on the renderer under what it draws with; nothing
    // here.
    virtual void Draw(WidgetRenderer* renderer);
    // Draws what uses the texture, or the text in the font; nothing here.
    virtual void DrawImages(Texture* texture);
    virtual void DrawText(Font* font);
    // The half-open rectangle of the extents, widened by the margin on
    // every side.
    virtual bool HitTest(const int32_t point[2], int32_t margin) const;
    // This widget when it is hit; deep matters for containers.
    virtual Widget* FindWidgetAt(const int32_t point[2], bool deep, int32_t margin);
    // The first touch (index 0), begun and now inside, taken when there is
    // a target; the widget keeps no pressed state.
    virtual bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device);
    // The same test; when it holds the action fires.
    virtual bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device);
    // A movement of a touch whose record still holds its old point; plain
    // widgets do not take movements.
    virtual bool TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device);
    virtual bool Query(int32_t what);
    virtual void Open(bool silent);
    virtual void Close();
    virtual void SetHighlight(float amount);
    // Sets (disabled) or clears one bit: kDisabledByParent when the
    // container asks, else kDisabled; the other stays.
    virtual void SetEnabled(bool enabled, bool fromParent);
    // The screen size changed; nothing here.
    virtual void OnResize(Viewport* viewport);
    virtual void Scale(float factor);
    // Scales by the larger factor that keeps the widget on the screen;
    // nothing for a widget of no width or height.
    virtual void FitToScreen();

    // The input devices' calls reach the widget's own.
    int32_t TouchDown(TouchPoint* touch, int32_t index, InputDevice* device) override;
    int32_t TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t index, InputDevice* device) override;
    int32_t TouchUp(TouchPoint* touch, int32_t index, InputDevice* device) override;

    // The position at those fractions of the screen's size, rounded.
    void SetPositionFraction(const float fraction[2]);
    // The colour (0xAARRGGBB) as the widget draws it: alpha halved while it
    // is disabled either way.
    uint32_t DrawnColour(uint32_t colour) const;
    bool IsDimmed() const { return (flags & (WidgetFlag::kDisabled | WidgetFlag::kDisabledByParent)) != 0; }

    const String& Name() const { return name; }
    int32_t X() const { return position[0]; }
    int32_t Y() const { return position[1]; }
    const int32_t* Position() const { return position; }
    uint32_t Flags() const { return flags; }
    WidgetContainer* Parent() const { return parent; }
    WidgetAction& Action() { return action; }
    const WidgetAction& Action() const { return action; }
    void SetAction(const WidgetAction& binding) { action = binding; }

    // OnResize on every live widget, in list order. Widgets made meanwhile
    // are not visited, and widgets destroyed meanwhile are never visited.
    static void ResizeAll(Viewport* viewport);
    // The live widgets; empty when there are none.
    static const Array<Widget*>& List();

protected:
    // A new widget with the source's name, position, action, parent link
    // and flags, entered in the list.
    Widget(const Widget& other);
    // Sets or clears kOffScreen.
    void SetOffScreen(bool off);

    String name;
    int32_t position[2] = {0, 0};
    WidgetAction action;
    // Not counted: the container holds the widget.
    WidgetContainer* parent = nullptr;
    uint32_t flags = 0;
};
