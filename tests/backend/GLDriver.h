#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <initializer_list>

// Mesa's EGL and DRI drivers stay loaded for the whole process once a test made a
// context: unloaded, what it keeps for good would be reported as leaked with
// no module to name it. SDL and Mesa keep a few allocations for the process,
// which the suppressions name by library. A test program that makes a GL
// context defines them once with TQ_GL_LEAK_SUPPRESSIONS.
//
// The software rasteriser draws on the test's own thread: its worker threads
// still ending when the process exits have made the leak checker's own
// tracer fail now and then.
inline void KeepGLDriverLoaded() {
    static const bool kept = [] {
        setenv("LP_NUM_THREADS", "0", 0);
        for (const char* library : {"libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
            dlopen(library, RTLD_NOW | RTLD_NODELETE);
        }
        return true;
    }();
    (void)kept;
}

#define TQ_GL_LEAK_SUPPRESSIONS                                                                                 \
    extern "C" const char* __lsan_default_suppressions() {                                                      \
        return "leak:libEGL_mesa.so\nleak:swrast_dri.so\nleak:libgallium\nleak:libglapi.so\nleak:libLLVM\n"     \
               "leak:libSDL2\nleak:libdbus-1.so\nleak:libX11.so\n";                                            \
    }
