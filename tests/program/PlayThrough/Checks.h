#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The failures of a run, said as they happen under the run's name.
struct Checks {
    const char* name = "play-through";
    int32_t failures = 0;
    void Expect(bool holds, const std::string& what) {
        if (!holds) {
            ++failures;
            std::fprintf(stderr, "%s: FAILED: %s\n", name, what.c_str());
        }
    }
};
