// Times mean little from one machine to the next, so every benchmark is also stated against one yardstick: how long
// OpenJPEG takes, in the same run, to decode the plain twin of the scene's stream.
#pragma once

#include <benchmark/benchmark.h>

namespace k7z::bench {

// The best of three decodes on that many threads; measured on first use and kept.
double yardstickSeconds(int threads);

// Adds the counter "yardsticks": the time of one iteration over yardstickSeconds(threads). Call it after the loop of a
// benchmark registered with UseRealTime(). (The console prints an "s" after it; it is a plain ratio.)
void reportAgainstYardstick(benchmark::State& state, int threads);

}  // namespace k7z::bench
