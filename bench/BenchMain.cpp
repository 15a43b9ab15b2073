// The benchmark program's main: glibc's trimming is turned off first, so that
// no side of a comparison pays for memory going back to the kernel after
// every pass (a parser that frees its pages would otherwise pay each time).
// --smoke, the program's own flag, makes the smoke run (SmokeRun.h).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include "SmokeRun.h"

int main(int argc, char** argv) {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    TakeSmokeFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
