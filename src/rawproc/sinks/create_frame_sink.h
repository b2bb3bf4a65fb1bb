// The decode road's way into raw processing:
//
//   auto sink = createFrameSink(job, {output, frame, halfMode, monochrome});
//   ... decode the tiles into *sink ...
//   return sink->finish(options);  // The pixels are in job.outputBuffer.
#pragma once

#include <memory>

#include "image/frame_sink.h"
#include "image/output_job.h"
#include "rawproc/image_size.h"

namespace k7z {

struct SinkRequest {
  ImageSize output;       // Of the host's buffer.
  ImageSize frame;        // As recorded.
  bool halfMode = false;  // The decode mode is one of the two half-size ones.
  bool monochrome = false;

  bool isNative() const { return output == frame; }
  bool isExactHalf() const { return halfMode && output == ImageSize{frame.width / 2, frame.height / 2}; }
};

// Sets the job's plane size and count, and raises a monochrome job to colour version 3. It takes no memory, so the
// codec can check the size against its data first. False if the planes would be empty.
[[nodiscard]] bool planFramePlanes(OutputJob& job, const SinkRequest& request);

// Plans the planes, and makes the sink for the output size, the sensor and job.colorVersion. The job outlives the sink,
// which reads the rest of it in its finish. Null if there is no plan. Throws std::bad_alloc.
std::unique_ptr<FrameSink> createFrameSink(OutputJob& job, const SinkRequest& request);

}  // namespace k7z
