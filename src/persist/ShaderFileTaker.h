#pragma once

#include <cstdint>

#include "persist/Resource.h"

class Object;

// How module loading hands a module's "Shaders" files to the hardware
// shader classes, which live in the rendering layer: the loader makes one
// instance of every creatable class derived from the class named
// "HardwareShader" and offers each file through the installed taker. The
// hardware shader class installs it when it registers; without one no file
// is offered.
class ShaderFileTaker {
public:
    ShaderFileTaker() = default;
    ShaderFileTaker(const ShaderFileTaker&) = delete;
    ShaderFileTaker& operator=(const ShaderFileTaker&) = delete;
    virtual ~ShaderFileTaker() {
        if (installed == this) {
            installed = nullptr;
        }
    }

    // Offers the file to an instance of such a class; non-zero when it took
    // the file.
    virtual int32_t Offer(Object* instance, Resource& record) = 0;

    static ShaderFileTaker* Installed() { return installed; }
    static void Install(ShaderFileTaker* taker) { installed = taker; }

private:
    static inline ShaderFileTaker* installed = nullptr;
};
