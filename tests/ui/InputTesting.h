/*
 * Helpers for testing input handling without a real system. TestInputServices puts its own device
 * list in place of the current services for as long as it lives. NotingHandler writes what it is
 * told to a journal that several handlers can share, so a test can check the order of calls across
 * them, and StackOf turns a device's entries into text for comparison.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Array.h"
#include "ui/InputDevice.h"
#include "ui/InputHandler.h"
#include "ui/InputServices.h"

// A System's device list for the input tests: installed while it lives, the
// services it replaced back afterwards.
class TestInputServices : public InputServices {
public:
    // The former services are remembered before this object takes their place. Nested instances
    // must be destroyed in the reverse order, or a pointer to a dead one is put back.
    TestInputServices() : former(InputServices::Current()) { InputServices::SetCurrent(this); }
    // A copy would put the former services back when it is destroyed, while the original is still
    // in use.
    TestInputServices(const TestInputServices&) = delete;
    TestInputServices& operator=(const TestInputServices&) = delete;
    ~TestInputServices() { InputServices::SetCurrent(former); }

    const Array<InputDevice*>& Devices() const override { return devices; }
    void AddDevice(InputDevice* device) override { devices.Append(device); }
    void TakeOutDevice(int32_t index) override {
        // The last device fills the gap, so the order isn't kept: taking index 0 out of p, q, r
        // leaves r, q. The index must belong to an existing entry.
        devices[index] = devices[devices.Count() - 1];
        devices.RemoveAt(devices.Count() - 1);
    }

    // The pointers aren't owned; the tests keep the devices themselves.
    Array<InputDevice*> devices;

private:
    InputServices* former;
};

// Notes every call in one shared journal as "name:What args"; takes events
// while accepting is set.
class NotingHandler : public InputHandler {
public:
    // Name and journal are kept by pointer and reference, so both must outlive the handler.
    NotingHandler(const char* name_, std::vector<std::string>& journal_) : name(name_), journal(journal_) {}
    ~NotingHandler() override = default;

    int32_t KeyDown(int32_t key, int32_t value) override {
        Note("KeyDown " + std::to_string(key) + " " + std::to_string(value));
        return accepting;
    }
    int32_t KeyUp(int32_t key, int32_t value) override {
        Note("KeyUp " + std::to_string(key) + " " + std::to_string(value));
        return accepting;
    }
    int32_t MouseMove(int32_t x, int32_t y) override {
        Note("MouseMove " + std::to_string(x) + " " + std::to_string(y));
        return accepting;
    }
    int32_t TouchDown(TouchPoint* touch, int32_t index, InputDevice*) override {
        Note("TouchDown " + std::to_string(index) + " taps " + std::to_string(touch->taps));
        return accepting;
    }
    int32_t TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t index, InputDevice*) override {
        // Notes the position still stored in the touch as well as the new one. The touch must not
        // be null here or in TouchDown, while TouchUp doesn't look at it.
        Note("TouchMove " + std::to_string(index) + " " + std::to_string(touch->x) + "," + std::to_string(touch->y) +
             " to " + std::to_string(x) + "," + std::to_string(y));
        return accepting;
    }
    int32_t TouchUp(TouchPoint*, int32_t index, InputDevice*) override {
        Note("TouchUp " + std::to_string(index));
        return accepting;
    }
    void CancelHeld(InputDevice* device) override {
        // The local String keeps the characters alive while the note is built; without a device
        // the name is simply empty.
        const String named = device ? device->GetName() : String();
        Note("CancelHeld " + std::string(named.Text() ? named.Text() : "", named.Length()));
    }
    // Only the uncovering notice is noted, not a plain attachment. The base class is called in any
    // case, since it does the real work.
    void Attach(InputDevice* device, int32_t mode) override {
        if (mode == kUncovered) {
            Note("Uncovered");
        }
        InputHandler::Attach(device, mode);
    }
    // A detachment by request passes without a note, which is why the expected journals don't
    // mention it.
    void Detach(InputDevice* device, int32_t reason) override {
        if (reason == kRemoved) {
            Note("Removed");
        } else if (reason == kCovered) {
            Note("Covered");
        }
        InputHandler::Detach(device, reason);
    }

    void Note(const std::string& what) { journal.push_back(std::string(name) + ":" + what); }

    const char* name;
    std::vector<std::string>& journal;
    // Returned by the key, mouse and touch methods; 0 declines, so by default events travel on to
    // older handlers.
    int32_t accepting = 0;
};

// The stack as names, "|" for a separator.
inline std::string StackOf(const InputDevice& device, const std::vector<const NotingHandler*>& known) {
    std::string text;
    for (int32_t i = 0; i < device.EntryCount(); ++i) {
        const InputHandler* entry = device.Entry(i);
        std::string name = entry ? "?" : "|";
        for (const NotingHandler* handler : known) {
            if (entry == handler) {
                name = handler->name;
            }
        }
        text += (i ? " " : "") + name;
    }
    return text;
}
