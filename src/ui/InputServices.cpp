/*
 * Holds the one installed services pointer without owning it; with none installed, callers loop
 * over an empty list.
 */
#include "ui/InputServices.h"

namespace {

InputServices* current = nullptr;

}  // namespace

InputServices* InputServices::Current() {
    return current;
}

void InputServices::SetCurrent(InputServices* services) {
    current = services;
}

const Array<InputDevice*>& SystemDevices() {
    static const Array<InputDevice*> none;
    return current ? current->Devices() : none;
}
