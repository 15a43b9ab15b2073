// Reads the input as script text: parsed, compiled (calls against the
// library's commands, but for those that reach files, the System or the
// display) and, when code results, run for one slice on a machine
// without owner (the instruction budget bounds the slice); then a contact
// and a Set event reach its handlers, as they would in a game, and it is
// stopped and dropped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "scene/Message.h"
#include "script/ScriptLibrary.h"
#include "script/VirtualMachine.h"

namespace {

// "sane" lifts the instruction budget for the rest of the slice, as scripts
// are meant to be able to: a loop after it runs until the program is asked
// to quit, which is no fault of the reader.
bool LiftsTheBudget(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 4 <= size; ++i) {
        if ((data[i] | 32) == 's' && (data[i + 1] | 32) == 'a' && (data[i + 2] | 32) == 'n' &&
            (data[i + 3] | 32) == 'e') {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A length of 0 would mean "up to the 0 byte", which this copy lacks.
    if (size == 0 || size > (1u << 24) || LiftsTheBudget(data, size)) {
        return 0;
    }
    static const bool registered = (RegisterContainedLibrary(), true);
    (void)registered;
    // Exactly the input's bytes, with nothing behind them: a read past the
    // end is caught.
    std::unique_ptr<char[]> text(new char[size]);
    std::memcpy(text.get(), data, size);
    Ref<VirtualMachine> machine = VirtualMachine::RunText(text.get(), static_cast<int32_t>(size), nullptr, 0);
    if (machine) {
        for (const int32_t id : {6, 24, 6}) {
            UberMessage event(id, machine, machine);
            machine->Receive(&event);
        }
        machine->Finish();
    }
    return 0;
}
