/*
 * Times OpenJPEG on the plain twin of the scene's stream and states other benchmarks in units of
 * that time. The first request for a thread count makes the measurement and stores it; later ones
 * read the stored value, so all benchmarks with that count share one unit. The yardstick is also
 * registered as a benchmark of its own.
 */
#include "yardstick.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "bench_scene.h"
#include "support/openjpeg_peer.h"

namespace k7z::bench {
namespace {

double timeOpenJpeg(const std::vector<uint8_t>& twin, int threads) {
  const auto start = std::chrono::steady_clock::now();
  test::runOpenJpeg(twin, 0, threads);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void openJpegYardstick(benchmark::State& state) {
  const std::vector<uint8_t> twin = sceneStream().twin();
  for (auto _ : state) test::runOpenJpeg(twin, 0, static_cast<int>(state.range(0)));
  state.counters["bits/sample"] = 8.0 * static_cast<double>(twin.size()) / (kSceneWidth * kSceneHeight);
}
BENCHMARK(openJpegYardstick)->ArgName("threads")->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

double yardstickSeconds(int threads) {
  static std::map<int, double> measured;
  if (!measured.contains(threads)) {
    const std::vector<uint8_t> twin = sceneStream().twin();
    // The least of three, since interruptions can only lengthen a run.
    measured[threads] =
        std::min({timeOpenJpeg(twin, threads), timeOpenJpeg(twin, threads), timeOpenJpeg(twin, threads)});
  }
  return measured[threads];
}

void reportAgainstYardstick(benchmark::State& state, int threads) {
  using benchmark::Counter;
  // The rate is yardstick times iterations over elapsed time, and kInvert turns it over. With a
  // yardstick of 0.05 s, 20 iterations in 2 s give 0.05 * 20 / 2 = 0.5, shown as 2: each took two
  // yardsticks.
  state.counters["yardsticks"] =
      Counter(yardstickSeconds(threads), Counter::kIsIterationInvariantRate | Counter::kInvert);
}

}  // namespace k7z::bench
