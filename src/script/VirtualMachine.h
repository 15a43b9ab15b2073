#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "object/Object.h"

// The machine that runs a compiled script for an owner object.
class VirtualMachine : public Object {
public:
    VirtualMachine() = default;
    ~VirtualMachine() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Compiles the text (length characters, or up to the NUL for 0) as a
    // whole script and starts a machine running it for the owner with the
    // argument. Errors of parsing and compiling go to the log; the result is
    // null when nothing runs.
    static Ref<VirtualMachine> RunText(const char* text, int32_t length, Object* owner, intptr_t argument);
};
