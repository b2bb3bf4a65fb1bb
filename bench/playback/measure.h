// Times one kind of work in a process of its own, so that its threads, caches and peak memory are its alone.
#pragma once

#include <functional>
#include <optional>

namespace k7z::bench {

struct Measurement {
  double seconds = 0;        // The median of one step.
  double pageFaults = 0;     // In one step, once warm.
  double peakMegabytes = 0;  // Resident memory that the steps added, at its highest.
};

// One step of the work. False if it failed.
using Step = std::function<bool()>;

// `prepare` makes what the host would own, and the step. The process may use only the first `processors` of those
// that this one may. Nothing if a step fails.
std::optional<Measurement> measure(unsigned processors, const std::function<Step()>& prepare);

}  // namespace k7z::bench
