#pragma once

#include <cstdint>

#include "core/RefCounter.h"

// Checks that a piece of code leaves an object's reference count as it found
// it: made before the code with a label, it logs one error line when it goes
// out of scope and the count differs. The object must outlive the guard.
class RefGuard {
public:
    RefGuard(const char* label, const RefCounter* object);
    RefGuard(const RefGuard&) = delete;
    RefGuard& operator=(const RefGuard&) = delete;
    ~RefGuard();

    // The error line for a count that changed from before to after.
    static void Report(const char* label, int32_t before, int32_t after);

private:
    const char* label;
    const RefCounter* object;
    int32_t before;
};
