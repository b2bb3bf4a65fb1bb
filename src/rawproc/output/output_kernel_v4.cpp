/*
 * Runs the whole pipeline or one of its halves, row by row on many threads. With no highlight
 * amount, each row goes from samples to finished pixels. With one, a job that has a reconstructor
 * encodes its exposure and packs the codes, and a job without one takes its image as such codes
 * and gives them the look.
 */
#include "rawproc/output/output_kernel_v4.h"

#include "color/tables/lut_set.h"
#include "kernels/encode_rows.h"
#include "kernels/look_rows.h"
#include "rawproc/highlights/highlight_reconstructor.h"

namespace k7z {

bool OutputKernelV4::finish(const ImageSource& image) const {
  if (!hasTables()) return false;
  // Written as a negation so that NaN also takes the full pipeline.
  if (!(job_.highlightAmount > 0.001f)) return runFullPipeline(image);
  return job_.highlightReconstructor ? encodeReconstructed(image) : finishEncoded(image);
}

bool OutputKernelV4::runFullPipeline(const ImageSource& image) const {
  return forEachSampleRow(image, [this](const SampleRow& samples, RgbRow& row) {
    linearizeRow(samples, sampleForm(), row);
    // This has to come before the camera matrix, which mixes the channels: the clip levels hold
    // for each channel as it was recorded.
    balanceClippedChannels(row, tables_.clipLevels);
    encode(row, tables_.scale);
    applyLook(row);
    pack(row);
  });
}

bool OutputKernelV4::encodeReconstructed(const ImageSource& image) const {
  return job_.highlightReconstructor->reconstruct(image, sampleForm(), tables_.clipLevels, [this](RgbRow& row) {
    // The highlight amount scales the exposure here. The look is left out, since finishEncoded
    // applies it to codes.
    encode(row, tables_.scale * job_.highlightAmount);
    pack(row);
  });
}

bool OutputKernelV4::finishEncoded(const ImageSource& codes) const {
  return forEachSampleRow(codes, [this](const SampleRow& samples, RgbRow& row) {
    normalizeCodes(samples, row);
    applyLook(row);
    pack(row);
  });
}

bool OutputKernelV4::hasTables() const {
  // applyLook dereferences the 3D table if it is enabled, so it must exist by then. The 16-bit
  // output table is required for half floats only; for other types pack() may hand on null.
  return (tables_.lut3d || !tables_.lut3dEnabled) &&
         (tables_.outputTable16 || writer_.componentType() != ComponentType::kHalf);
}

void OutputKernelV4::encode(RgbRow& row, float scale) const {
  applyCameraMatrix(row, tables_.matrix);
  if (job_.linearSamples) {
    compressColorRatios(row);
  } else {
    applyRatioSoftFloor(row);
  }
  encodeQlog10(row, scale);
}

void OutputKernelV4::applyLook(RgbRow& row) const {
  if (tables_.curvesEnabled) applyCdl(row, {.gain = job_.gain, .lift = job_.lift, .gamma = job_.gamma});
  if (tables_.matrix3Enabled) applySaturationMatrix(row, tables_.matrix3);
  if (tables_.lut3dEnabled) lookupLut3D(row, *tables_.lut3d);
}

void OutputKernelV4::pack(RgbRow& row) const {
  writer_.writeUnitValues(row, tables_.outputTable16 ? tables_.outputTable16->data() : nullptr);
}

}  // namespace k7z
