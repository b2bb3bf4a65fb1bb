/*
 * Sizes the job's planes from the requested output and picks the sink that turns them into a
 * picture. The plan comes first because the sinks are built from the job it fills in, and because
 * it may raise the colour version that the choice reads.
 */
#include "rawproc/sinks/create_frame_sink.h"

#include <algorithm>

#include "rawproc/sinks/color_sinks.h"
#include "rawproc/sinks/legacy_sinks.h"
#include "rawproc/sinks/monochrome_sinks.h"

namespace k7z {

bool planFramePlanes(OutputJob& job, const SinkRequest& request) {
  const bool native = request.isNative();
  job.planeWidth = native ? request.output.width / 2 : request.output.width;
  job.planeHeight = native ? request.output.height / 2 : request.output.height;
  // A native 6001 x 4000 gives four planes of 3000 x 2000; the native sinks get the output size as
  // well, for the odd column.
  job.planeCount = native ? 4 : request.monochrome ? 1 : request.isExactHalf() ? 4 : 3;
  // As its tables are: there are none for older versions.
  if (request.monochrome) job.colorVersion = std::max(job.colorVersion, 3);
  return job.planeWidth != 0 && job.planeHeight != 0;
}

std::unique_ptr<FrameSink> createFrameSink(OutputJob& job, const SinkRequest& request) {
  if (!planFramePlanes(job, request)) return nullptr;
  const bool native = request.isNative();
  if (request.monochrome) {
    if (native) return std::make_unique<MonochromeMosaicSink>(job, request.output);
    return std::make_unique<MonochromeScaledSink>(job);
  }
  // Tested before the version, so this sink serves every colour version.
  if (!native && !request.isExactHalf()) return std::make_unique<ScaledFrameSink>(job);
  if (job.colorVersion < 4) {
    if (native) return std::make_unique<FullResSink>(job, request.output);
    return std::make_unique<HalfResSinkV1to3>(job);
  }
  if (native) return std::make_unique<FullResSinkV4>(job, request.output);
  return std::make_unique<HalfResSink>(job);
}

}  // namespace k7z
