#include "rawproc/sinks/color_sinks.h"

#include <utility>

#include "color/tables/lut_set.h"
#include "rawproc/corrections/frame_correction.h"
#include "rawproc/corrections/plane_filter.h"
#include "rawproc/corrections/seam_correction.h"
#include "rawproc/demosaic/dark_color.h"
#include "rawproc/demosaic/demosaic.h"
#include "rawproc/demosaic/half_size.h"
#include "rawproc/output/output_stage.h"
#include "rawproc/planes/hot_pixels.h"
#include "rawproc/planes/inter_plane.h"
#include "rawproc/planes/listed_pixels.h"

namespace k7z {
namespace {

constexpr size_t kHalfResBorder = 2;

// The DCT codec replaces its own encoding when it starts; no curve here undoes it.
bool canReconstruct(const OutputJob& job) { return job.lutSet && job.sampleEncoding != SampleEncoding::kDctCurve; }

// The optional repairs of colour versions 4 and 5, on plain samples with a filled border.
void correctPlanes(const OutputJob& job, const FrameDecodeOptions* options, const BayerPlanes& planes, size_t border) {
  const uint32_t flags = options ? options->flags : 0;
  const BayerPlanes bordered = planes.withBorder(border);
  if (job.maskLineAdjust) correctMaskLine(bordered);
  if (flags & FrameDecodeOptions::kCorrectFrame)
    correctFrame(bordered, options->frameCorrection, /*differencesHeld=*/false);
  if (flags & FrameDecodeOptions::kFixPixels) fixListedPixels(planes, *options);
  if (job.flashingPixelAdjust != 0) suppressHotPixels(bordered, job.flashingPixelAdjust);
  if (job.debFilter) filterPlanesThreeStage(bordered);
}

// Hands the job's square law over to the reconstruction, whose samples are linear.
BlackAndGain takeLevels(OutputJob& job) {
  return {.encoding = std::exchange(job.sampleEncoding, SampleEncoding::kLinear),
          .black = static_cast<float>(job.lutSet->blackLevel) * 16,
          .gains = job.lutSet->whiteGains};
}

}  // namespace

FullResSinkV4::FullResSinkV4(OutputJob& job, ImageSize output)
    : StoringSink(job, DemosaicJob::kPlaneBorder), output_(output) {}

bool FullResSinkV4::finish(const FrameDecodeOptions* options) {
  if (!canReconstruct(job())) return false;
  const BayerPlanes planes = BayerPlanes::of(store());
  restorePlainSamples(planes, std::exchange(job().interPlaneMode, 0));
  mirrorPlaneBorders(planes, DemosaicJob::kPlaneBorder);
  correctPlanes(job(), options, planes, DemosaicJob::kPlaneBorder);
  mirrorPlaneBorders(planes, DemosaicJob::kPlaneBorder);

  const BlackAndGain levels = takeLevels(job());
  const DemosaicJob demosaic(planes, levels, job().debFilter);
  if (!job().debFilter) return runOutputStage(job(), ExtendedSource(demosaic, output_));
  const DarkColorDamper damped(demosaic, levels.black, DarkColorDamper::kReach);
  return runOutputStage(job(), ExtendedSource(damped, output_));
}

HalfResSink::HalfResSink(OutputJob& job) : StoringSink(job, kHalfResBorder, true) {}

bool HalfResSink::finish(const FrameDecodeOptions* options) {
  if (!canReconstruct(job())) return false;
  const BayerPlanes planes = BayerPlanes::of(store());
  // Here the border is filled first and restored with the rest, so the rules for edges fall on it, not on the picture.
  replicatePlaneEdges(planes, kHalfResBorder, false);
  restorePlainSamples(planes.withBorder(kHalfResBorder), std::exchange(job().interPlaneMode, 0));
  correctPlanes(job(), options, planes, kHalfResBorder);
  replicatePlaneEdges(planes, kHalfResBorder, true);

  const BlackAndGain levels = takeLevels(job());
  const HalfSizeReconstruction image(planes, levels);
  if (!job().debFilter) return runOutputStage(job(), image);
  return runOutputStage(job(), DarkColorDamper(image, levels.black, 0));
}

bool ScaledFrameSink::finish(const FrameDecodeOptions*) {
  if (job().interPlaneMode == 2) job().interPlaneMode = 1;  // G2 was not decoded.
  return runOutputStage(job(), PlaneSource(store()[0], store()[1], store()[2]));
}

}  // namespace k7z
