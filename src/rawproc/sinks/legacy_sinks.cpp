/*
 * Turns stored Bayer planes into the final picture while red and blue stay differences from green.
 * Both finish methods take the same road: holdDifferences fills the border and settles the mode,
 * correctDifferences runs the repairs asked for, and a reconstruction over the planes goes to
 * runOutputStage. The listed-pixel and hot-pixel repairs need plain samples, so onPlainSamples
 * converts the planes around them. All this works in place on the sink's store, so the order of
 * the steps matters.
 */
#include "rawproc/sinks/legacy_sinks.h"

#include <algorithm>

#include "rawproc/corrections/frame_correction.h"
#include "rawproc/corrections/plane_filter.h"
#include "rawproc/demosaic/guided_upsampling.h"
#include "rawproc/filters/denoise.h"
#include "rawproc/filters/half_size_quads.h"
#include "rawproc/filters/sharpen.h"
#include "rawproc/output/output_stage.h"
#include "rawproc/planes/hot_pixels.h"
#include "rawproc/planes/listed_pixels.h"

namespace k7z {
namespace {

constexpr size_t kBorder = GuidedUpsampling::kPlaneBorder;

SampleDepth depthOf(const OutputJob& job) {
  return job.wantsFloatSamples() ? SampleDepth::k16Bit : SampleDepth::k12Bit;
}

// Fills the border and brings the planes to inter-plane mode 1. The rules for edges so fall on the border.
void holdDifferences(OutputJob& job, const BayerPlanes& planes) {
  replicatePlaneEdges(planes, kBorder, false);
  if (job.interPlaneMode == 2) inverseGreenDifference(planes.withBorder(kBorder), depthOf(job));
  if (job.interPlaneMode == 0) forwardInterPlane(planes.withBorder(kBorder), depthOf(job));
  job.interPlaneMode = 1;
}

// Expects mode 1 and leaves mode 1; `repair` sees plain samples in between. Both conversions cover
// the border too, so it stays in step with the picture.
template <typename Repair>
void onPlainSamples(const BayerPlanes& bordered, SampleDepth depth, const Repair& repair) {
  inverseColorDifference(bordered, depth);
  repair();
  forwardInterPlane(bordered, depth);
}

void fixPixels(const BayerPlanes& planes, SampleDepth depth, const FrameDecodeOptions& options) {
  // The round trip does not give back the outermost blue row, which no fix touches but the half-size filter reads.
  const BayerPlanes bordered = planes.withBorder(kBorder);
  // The saved row is the border's topmost, with its side columns, and is taken while it still
  // holds differences, the form in which it goes back.
  const PooledArray<uint16_t> firstRow(bordered.width());
  std::copy_n(bordered.b.row(0), bordered.width(), firstRow.data());
  onPlainSamples(bordered, depth, [&] { fixListedPixels(planes, options); });
  std::ranges::copy(firstRow, bordered.b.row(0));
}

// The optional repairs, on differences with a filled border. Only at native size does the frame correction turn them
// into plain samples first.
void correctDifferences(const OutputJob& job, const FrameDecodeOptions* options, const BayerPlanes& planes,
                        bool native) {
  const uint32_t flags = options ? options->flags : 0;
  const BayerPlanes bordered = planes.withBorder(kBorder);
  if (flags & FrameDecodeOptions::kCorrectFrame) correctFrame(bordered, options->frameCorrection, native, depthOf(job));
  // An empty list skips the round trip, which would alter the outermost samples for nothing.
  if ((flags & FrameDecodeOptions::kFixPixels) && !options->pixelFixEntries.empty())
    fixPixels(planes, depthOf(job), *options);
  if (job.flashingPixelAdjust != 0)
    onPlainSamples(bordered, depthOf(job), [&] { suppressHotPixels(bordered, job.flashingPixelAdjust); });
  if (job.debFilter) {
    filterPlanesTwoStage(bordered);
    // The filter has changed the samples that the border repeats, and the reconstruction reads
    // that border next.
    replicatePlaneEdges(planes, kBorder, true);
  }
}

float detailStrength(uint32_t detail) { return detail == 2 ? 10 : detail == 1 ? 5 : 1; }

// The higher the level, the larger the steps in the guide that it smooths across.
float denoiseStrength(int32_t level) {
  constexpr float kStrengths[] = {1000, 500, 250, 100, 50, 10};
  // Level 1 gives 1000 and level 6 gives 10. A level outside 1 to 6 counts as 1; level 0 does not
  // get here, as finish skips the denoising.
  return level >= 1 && level <= std::ssize(kStrengths) ? kStrengths[level - 1] : kStrengths[0];
}

bool denoiseColors(const OutputJob& job, const BayerPlanes& planes, const GuidedUpsampling& image) {
  const BayerPlanes bordered = planes.withBorder(kBorder);
  // Twice the bordered size, so that colour samples in the border have their green guide as well.
  const PlaneStore guide(1, 2 * bordered.width(), 2 * bordered.height());
  if (!image.interpolateFullGreen(guide[0])) return false;
  const float strength = denoiseStrength(job.denoise);
  // The strength goes in squared: level 4 gives 100, and so 10000.
  RangeTable12 weights;
  buildRangeTable(weights, strength * strength, 1000);
  denoiseColorPlanes(bordered, guide[0], weights, static_cast<int32_t>(depthOf(job)));
  return true;
}

bool sharpenAndOutput(OutputJob& job, const ImageSource& image, ImageSize output) {
  // Planes 0 to 2 take the whole picture and plane 3 the blurred green. The blur must be complete
  // before the sharpening overwrites the green it was made from; red and blue pass through
  // unchanged.
  const PlaneStore store(4, image.size().width, image.size().height);
  const SamplePlane green = store[1], blurred = store[3];
  if (!writePlanes(image, {store[0], green, store[2]})) return false;
  blurFullGreen(green, buildGaussian5x5(0.6f), blurred);
  sharpenFullGreen(green, blurred, job.sharpness, /*threshold=*/1);
  const PlaneSource sharpened(store[0], green, store[2]);
  return runOutputStage(job, ExtendedSource(sharpened, output));
}

}  // namespace

FullResSink::FullResSink(OutputJob& job, ImageSize output) : StoringSink(job, kBorder, true), output_(output) {}

bool FullResSink::finish(const FrameDecodeOptions* options) {
  const BayerPlanes planes = BayerPlanes::of(store());
  holdDifferences(job(), planes);
  correctDifferences(job(), options, planes, /*native=*/true);

  const GuidedUpsampling image(planes, depthOf(job()), detailStrength(job().detail));
  if (job().denoise != 0 && !denoiseColors(job(), planes, image)) return false;
  if (job().sharpness > 0) return sharpenAndOutput(job(), image, output_);
  return runOutputStage(job(), ExtendedSource(image, output_));
}

HalfResSinkV1to3::HalfResSinkV1to3(OutputJob& job) : StoringSink(job, kBorder, true) {}

bool HalfResSinkV1to3::finish(const FrameDecodeOptions* options) {
  // Refused before the planes or the job are changed.
  if (job().sampleEncoding == SampleEncoding::kDctCurve) return false;
  const BayerPlanes planes = BayerPlanes::of(store());
  holdDifferences(job(), planes);
  correctDifferences(job(), options, planes, /*native=*/false);

  // Brings 12-bit samples to the 16-bit range: 4095 becomes 65520.
  const float toSixteenBits = depthOf(job()) == SampleDepth::k12Bit ? 16 : 1;
  return runOutputStage(job(), HalfSizeQuadFilter(planes, static_cast<float>(job().sharpness) * 6, toSixteenBits));
}

}  // namespace k7z
