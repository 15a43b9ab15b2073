/*
 * Keeps the stack of handlers and tells them when they are removed, covered or uncovered. Each
 * handler entry on the stack is matched by one entry in that handler's own list, so AddHandler,
 * CutBack and DropEntry change both sides together. The layer start has to follow every change,
 * because events are offered only from there to the end. A removal notice goes out while the
 * handler is still listed, and the entry is cut afterwards.
 */
#include "ui/InputDevice.h"

#include "object/ClassOrder.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"

InputDevice::InputDevice(const String& name) : Name(name) {}

InputDevice::~InputDevice() {
    // The notices need the entries, so they come before the cut; the cut then clears this device
    // from the handlers' lists, which would otherwise keep its address.
    TellAllRemoved();
    CutBack(0);
}

Class* InputDevice::StaticClass() {
    ClassOrder::Ensure();
    static Class record("InputDevice", sizeof(InputDevice), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        new PropertyInfo("Name", PropertyType::kString, 0, MemberOffset(&InputDevice::Name), &record);
    }
    return &record;
}

void InputDevice::Poll() {}

void InputDevice::CancelAll() {
    CallEveryHandler([this](InputHandler* handler) { handler->CancelHeld(this); });
}

void InputDevice::AddHandler(InputHandler* handler) {
    handlers.Append(handler);
    if (handler) {
        handler->attached.Append(this);
    }
}

void InputDevice::RemoveHandler(InputHandler* handler, int32_t reason) {
    if (!handler || handlers.Find(handler) < 0) {
        return;
    }
    if (reason != kRequest) {
        handler->Detach(this, kRemoved);
    }
    // A notice must leave this stack alone; should one have changed it, the
    // entry is looked for again rather than some other entry dropped.
    const int32_t at = handlers.Find(handler);
    if (at < 0) {
        return;
    }
    const int32_t count = handlers.Count();
    if (at == count - 1) {
        // The handler was alone in the top layer, so its separator goes too: removing B from [A,
        // null, B] moves the layer start to 0, tells A kUncovered and cuts the stack to [A].
        if (at > 0 && !handlers[at - 1]) {
            const int32_t separator = at - 1;
            layerStart = StartOfLayerBelow(separator);
            for (int32_t i = layerStart; i < separator && i < handlers.Count(); ++i) {
                if (handlers[i]) {
                    handlers[i]->Attach(this, kUncovered);
                }
            }
            CutBack(separator);
        } else {
            CutBack(at);
        }
        return;
    }
    // A covered layer left empty would make two separators meet. Taking B from [A, null, B, null,
    // C] drops B and then the separator that slid into its place, leaving [A, null, C] with the
    // layer start moved from 4 to 2. The index at + 1 exists because the last entry was handled
    // above.
    const bool aloneInCoveredLayer = at > 0 && !handlers[at - 1] && !handlers[at + 1];
    const int32_t removed = aloneInCoveredLayer ? 2 : 1;
    DropEntry(at);
    if (aloneInCoveredLayer) {
        DropEntry(at);
    }
    if (layerStart > at) {
        layerStart -= removed;
    }
}

void InputDevice::PushLayer() {
    const int32_t count = handlers.Count();
    // A second separator in a row is refused here.
    if (count == 0 || !handlers[count - 1]) {
        return;
    }
    for (int32_t i = layerStart; i < count && i < handlers.Count(); ++i) {
        if (handlers[i]) {
            handlers[i]->Detach(this, kCovered);
        }
    }
    handlers.Append(nullptr);
    layerStart = handlers.Count();
}

void InputDevice::PopLayer(bool remove) {
    const int32_t count = handlers.Count();
    if (layerStart >= count) {
        return;
    }
    // Notices must leave the stack alone; the bounds are checked all the same.
    for (int32_t i = layerStart; i < count && i < handlers.Count(); ++i) {
        if (handlers[i]) {
            handlers[i]->Detach(this, kRemoved);
        }
    }
    // With remove, [A, null, B] becomes [A] and A is told only after the cut; without it, [A,
    // null] stays, A remains covered and the empty top layer awaits a new handler.
    if (remove && layerStart > 0) {
        const int32_t separator = layerStart - 1;
        layerStart = StartOfLayerBelow(separator);
        CutBack(separator);
        for (int32_t i = layerStart; i < handlers.Count(); ++i) {
            if (handlers[i]) {
                handlers[i]->Attach(this, kUncovered);
            }
        }
        return;
    }
    CutBack(layerStart);
}

void InputDevice::RemoveAllHandlers() {
    TellAllRemoved();
    CutBack(0);
    layerStart = 0;
}

bool InputDevice::OfferKeyDown(int32_t key, int32_t value) {
    return Offer([key, value](InputHandler* handler) { return handler->KeyDown(key, value) != 0; });
}

bool InputDevice::OfferKeyUp(int32_t key, int32_t value) {
    return Offer([key, value](InputHandler* handler) { return handler->KeyUp(key, value) != 0; });
}

bool InputDevice::OfferMouseMove(int32_t x, int32_t y) {
    return Offer([x, y](InputHandler* handler) { return handler->MouseMove(x, y) != 0; });
}

void InputDevice::CutBack(int32_t count) {
    for (int32_t i = handlers.Count() - 1; i >= count; --i) {
        if (InputHandler* handler = handlers[i]) {
            // Any one match will do, since all of them name this device; a handler cut twice loses
            // two.
            const int32_t back = handler->attached.Find(this);
            if (back >= 0) {
                handler->attached.RemoveAt(back);
            }
        }
    }
    if (count < handlers.Count()) {
        handlers.SetCount(count);
    }
    if (handlers.IsEmpty()) {
        handlers.Clear();
    }
    if (layerStart > handlers.Count()) {
        layerStart = handlers.Count();
    }
}

void InputDevice::DropEntry(int32_t index) {
    if (InputHandler* handler = handlers[index]) {
        const int32_t back = handler->attached.Find(this);
        if (back >= 0) {
            handler->attached.RemoveAt(back);
        }
    }
    // The layer start is left to the caller to correct.
    handlers.RemoveAt(index);
}

int32_t InputDevice::StartOfLayerBelow(int32_t separator) const {
    // In [A, null, B, C, null, D] the separator at 4 gives 2, and the one at 1 gives 0.
    for (int32_t i = separator - 1; i >= 0; --i) {
        if (!handlers[i]) {
            return i + 1;
        }
    }
    return 0;
}

void InputDevice::TellAllRemoved() {
    CallEveryHandler([this](InputHandler* handler) { handler->Detach(this, kRemoved); });
}
