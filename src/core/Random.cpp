/*
 * Defines the shared seed; starting from 0, RandomNext first returns 300017.
 */
#include "core/Random.h"

uint32_t RandomSeed = 0;
