/*
 * Measures the camera colour around a picked point. measureCameraColor decodes the frame at
 * quarter size into three 16-bit planes, averages a small window in each and subtracts the black
 * level.
 */
#include "decode/color/picked_point.h"

#include <numeric>

#include "decode/sync/clip_decode.h"
#include "runtime/buffer_pool.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

struct Interval {
  size_t begin;
  size_t end;

  size_t size() const { return end - begin; }
};

// Gives up to four pixels on either side of the centre, cut off at the borders. With an extent of
// 960, a fraction of 0.5 gives 476 to 485, end excluded, and a fraction of 0 gives 0 to 5. The
// extent must not be 0, or extent - 1 would wrap.
Interval windowAround(float fraction, size_t extent) {
  constexpr size_t kRadius = 4;
  const auto centre = truncateInto<size_t>(static_cast<float>(extent - 1) * fraction + 0.5f, 0, extent - 1);
  return {centre - std::min(centre, kRadius), std::min(centre + kRadius + 1, extent)};
}

// With a linear output and no grade, version 3 leaves the sensor's codes as they are.
FrameDecodeParams cameraCodesAtQuarterSize(const ClipReader& clip) {
  FrameDecodeParams params;
  params.outputWidth = clip.width() / 4;
  params.outputHeight = clip.height() / 4;
  params.outputFormatCode = OUTPUT_RGB16_PLANAR;
  params.look.colorVersion = 3;
  params.look.gammaCurve = GAMMA_LINEAR;
  params.look.colorSpace = COLOR_SPACE_CAMERA;
  params.look.kelvin = 5600;
  params.look.iso = 320;
  params.look.gradeEnabled = false;
  return params;
}

}  // namespace

ApiStatus measureCameraColor(ClipReader& clip, const PickedPoint& point, Vec3& color) try {
  FrameDecodeParams params = cameraCodesAtQuarterSize(clip);
  const size_t width = params.outputWidth;
  const size_t height = params.outputHeight;
  // Fewer than 4 pixels either way leaves nothing at quarter size, and windowAround needs at least
  // one.
  if (width == 0 || height == 0) return STATUS_DECODE_FAILED;
  const PooledArray<uint16_t> planes(3 * width * height);
  params.outputBuffer = planes.data();
  if (!decodeFrame(clip, VideoStream::A, point.frame, params, nullptr)) return STATUS_DECODE_FAILED;

  const Interval columns = windowAround(point.x, width);
  const Interval rows = windowAround(point.y, height);
  // The low 12 bits are scaled to 16-bit codes: 256 becomes 4096.
  const auto black = static_cast<float>((clip.info().look.blackLevel & 0xFFF) * 16);
  for (size_t c = 0; c < 3; ++c) {
    // At most 81 codes of 65535 add up to 5308335, which fits easily.
    uint32_t sum = 0;
    for (size_t y = rows.begin; y < rows.end; ++y) {
      const uint16_t* row = &planes[(c * height + y) * width];
      sum = std::accumulate(row + columns.begin, row + columns.end, sum);
    }
    // A mean below black counts as 0, so no channel is negative.
    color[c] = std::max(static_cast<float>(sum) / static_cast<float>(rows.size() * columns.size()) - black, 0.0f);
  }
  return STATUS_OK;
} catch (const std::bad_alloc&) {
  return STATUS_OUT_OF_MEMORY;
}

}  // namespace k7z
