#pragma once

#include <stdlib.h>

#include <string>

// Sets an environment variable for its scope, or unsets it for a null value,
// and puts back what was there. A child process a death test starts reads
// the environment given here.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name(name) {
        const char* was = getenv(name);
        had = was != nullptr;
        previous = was ? was : "";
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

    ~ScopedVariable() {
        if (had) {
            setenv(name, previous.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    bool had = false;
    std::string previous;
};
