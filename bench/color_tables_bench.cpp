// What a frame pays for its colour tables while a slider is dragged.
#include <benchmark/benchmark.h>

#include "color/settings/processing_settings.h"
#include "color/tables/lut_set.h"

namespace k7z {
namespace {

using Slider = void (*)(ProcessingSettings&, float position);

void acquireWhileDragging(benchmark::State& state, Slider slider) {
  ProcessingSettings settings{
      .colorVersion = 4, .gammaCurve = GAMMA_BT1886, .colorSpace = COLOR_SPACE_REC709, .kelvin = 5600, .iso = 800};
  settings.sensor.colorScienceRef = 5;
  int step = 0;
  for (auto _ : state) {
    // The cycle is far longer than any cache, so no position is remembered.
    slider(settings, static_cast<float>(++step % 1000) / 1000);
    benchmark::DoNotOptimize(acquireLutSet(settings));
  }
}

void registerSlider(const char* name, Slider slider, benchmark::IterationCount iterations) {
  benchmark::RegisterBenchmark(name, acquireWhileDragging, slider)
      ->Iterations(iterations)
      ->Unit(benchmark::kMillisecond);
}

[[maybe_unused]] const bool registered = [] {
  // Includes the tables that are built once in a process, so run it first or alone.
  registerSlider(
      "colorTables/cold", [](auto&, float) {}, 1);
  registerSlider(
      "colorTables/cached", [](auto&, float) {}, 10000);
  registerSlider(
      "colorTables/kelvin", [](auto& s, float t) { s.kelvin = 3000 + 4000 * t; }, 10000);
  registerSlider(
      "colorTables/exposure", [](auto& s, float t) { s.exposure = t; }, 10000);
  registerSlider(
      "colorTables/saturation", [](auto& s, float t) { s.saturation = t; }, 10000);
  registerSlider(
      "colorTables/contrast", [](auto& s, float t) { s.contrast = t; }, 100);
  registerSlider(
      "colorTables/curve", [](auto& s, float t) { s.redCurve.points[2].y = t; }, 100);
  registerSlider(
      "colorTables/peakNits", [](auto& s, float t) { s.gammaCurve = GAMMA_HDR2084, s.peakNits = 500 + 1000 * t; }, 100);
  return true;
}();

}  // namespace
}  // namespace k7z
