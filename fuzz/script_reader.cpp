// Reads the input as script text: parsed, compiled and, when code results,
// run for one slice on a machine without owner (the instruction budget
// bounds the slice), then stopped and dropped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "script/VirtualMachine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A length of 0 would mean "up to the 0 byte", which this copy lacks.
    if (size == 0 || size > (1u << 24)) {
        return 0;
    }
    // Exactly the input's bytes, with nothing behind them: a read past the
    // end is caught.
    std::unique_ptr<char[]> text(new char[size]);
    std::memcpy(text.get(), data, size);
    Ref<VirtualMachine> machine = VirtualMachine::RunText(text.get(), static_cast<int32_t>(size), nullptr, 0);
    if (machine) {
        machine->Finish();
    }
    return 0;
}
