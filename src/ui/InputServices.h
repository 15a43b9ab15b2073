#pragma once

#include <cstdint>

#include "core/Array.h"

class InputDevice;

// The System's list of input devices as the input layer sees it: the runtime
// owns the list and installs itself here while it lives.
class InputServices {
public:
    virtual const Array<InputDevice*>& Devices() const = 0;
    virtual void AddDevice(InputDevice* device) = 0;
    // Takes the device at the index out of the list; the last device moves
    // into its place.
    virtual void TakeOutDevice(int32_t index) = 0;

    // Null while no System lives.
    static InputServices* Current();
    static void SetCurrent(InputServices* services);

protected:
    ~InputServices() = default;
};

// The System's devices, or an empty list while none is installed.
const Array<InputDevice*>& SystemDevices();
