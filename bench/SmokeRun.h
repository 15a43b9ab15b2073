#pragma once

#include <cstdint>

// The smoke run (tq_bench --smoke), which the suite makes under the
// sanitizers: every benchmark runs once in the one process, the costliest on
// less work (fewer boxes, levels, kids or steps), so that what one benchmark
// leaves behind meets all the others in little time. Its figures mean
// nothing.
bool SmokeRun();

// Reads --smoke, before the benchmark library reads the arguments: it stands
// for the library's shortest run time, so that later arguments may still
// set another.
void TakeSmokeFlag(int argc, char** argv);

// The amount of work asked for: in a smoke run no more than `most`.
int64_t SmokeCap(int64_t amount, int64_t most);
