/*
 * Keeps one process-wide smoke flag; until TakeSmokeFlag has run, SmokeRun and SmokeCap answer as
 * for a full run.
 */
#include "SmokeRun.h"

#include <cstring>

namespace {

bool smoke = false;

// Long enough for one pass of every benchmark.
char shortestRun[] = "--benchmark_min_time=0.001";

}  // namespace

bool SmokeRun() {
    return smoke;
}

void TakeSmokeFlag(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            smoke = true;
            // The array is static, so the argument stays valid after this returns.
            argv[i] = shortestRun;
        }
    }
}

int64_t SmokeCap(int64_t amount, int64_t most) {
    return smoke && amount > most ? most : amount;
}
