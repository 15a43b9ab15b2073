#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "object/Object.h"
#include "ui/InputHandler.h"

// A source of input. Its handlers form a stack of modal layers: a null entry
// separates one layer from the next, and only the top layer (from the layer
// start to the end) hears anything, newest handler first. The stack may begin
// with a separator (an empty bottom layer) and end with one (an empty top
// layer); two separators never meet, and the top layer holds none.
class InputDevice : public Object {
public:
    explicit InputDevice(const String& name = String());
    InputDevice(const InputDevice&) = delete;
    // Tells every handler it was removed, newest first.
    ~InputDevice() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    String GetName() const override { return Name; }

    // Per-update work; nothing here.
    virtual void Poll();
    // Everything held on the device is cancelled (the window it is on
    // went): every handler of every layer, newest first, hears CancelHeld,
    // since a covered one may hold what a press began before the layer
    // over it came; then the device forgets what was held, offering no
    // release. A device holds nothing here.
    virtual void CancelAll();

    // Appends the handler to the top layer; no check for null or repeats.
    void AddHandler(InputHandler* handler);
    // Takes off the handler's oldest entry. A notice reason tells it
    // kRemoved first. The last member of the top layer takes its layer with
    // it, and the layer below hears kUncovered; the last member of a covered
    // layer takes the separator after it, without notices.
    void RemoveHandler(InputHandler* handler, int32_t reason);
    // Starts a new, empty top layer, telling the covered handlers kCovered;
    // nothing on an empty stack or an empty top layer.
    void PushLayer();
    // Tells the top layer's handlers kRemoved and empties it; with remove
    // the layer goes too and the one below hears kUncovered. Nothing when the
    // top layer is empty.
    void PopLayer(bool remove);
    // Tells every handler kRemoved, newest first, and drops the stack.
    void RemoveAllHandlers();

    int32_t EntryCount() const { return handlers.Count(); }
    // A handler, or null for a separator.
    InputHandler* Entry(int32_t i) const { return handlers[i]; }
    int32_t LayerStart() const { return layerStart; }

    // Offers an event to the top layer, newest first, until a handler takes
    // it. The walk goes by index and reads the stack afresh at every step, so
    // handlers may change it during their calls.
    template <typename Event>
    bool Offer(Event event) {
        for (int32_t i = handlers.Count() - 1; i >= layerStart; --i) {
            if (i < handlers.Count() && handlers[i] && event(handlers[i])) {
                return true;
            }
        }
        return false;
    }
    // The same walk, calling every handler whatever it answers.
    template <typename Update>
    void PollHandlers(Update update) {
        for (int32_t i = handlers.Count() - 1; i >= layerStart; --i) {
            if (i < handlers.Count() && handlers[i]) {
                update(handlers[i]);
            }
        }
    }
    bool OfferKeyDown(int32_t key, int32_t value);
    bool OfferKeyUp(int32_t key, int32_t value);
    bool OfferMouseMove(int32_t x, int32_t y);

    String Name;

private:
    // Drops the entries from the index on; their handlers forget this device.
    void CutBack(int32_t count);
    // Drops one entry in place.
    void DropEntry(int32_t index);
    // The first entry of the layer whose separator stands at the index.
    int32_t StartOfLayerBelow(int32_t separator) const;
    // Calls every handler of every layer, newest first, skipping separators
    // and reading the stack afresh at every step.
    template <typename Call>
    void CallEveryHandler(Call call) {
        for (int32_t i = handlers.Count() - 1; i >= 0; --i) {
            if (i < handlers.Count() && handlers[i]) {
                call(handlers[i]);
            }
        }
    }
    // Tells every handler kRemoved, newest first, skipping separators.
    void TellAllRemoved();

    // Plain addresses: the device does not own its handlers.
    Array<InputHandler*> handlers;
    int32_t layerStart = 0;
};
