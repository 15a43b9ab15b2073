#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The failures of a run, said as they happen.
struct Checks {
    int32_t failures = 0;
    void Expect(bool holds, const std::string& what) {
        if (!holds) {
            ++failures;
            std::fprintf(stderr, "play-through: FAILED: %s\n", what.c_str());
        }
    }
};
