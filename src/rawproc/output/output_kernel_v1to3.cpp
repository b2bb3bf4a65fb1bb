/*
 * Turns each row of samples into linear floats, then into table indices and last into packed
 * pixels. The rows run on many threads, and each keeps its own index buffer, so the kernel's state
 * is only read. The colour version picks the linearisation, and the writer's component type picks
 * the tables and the packing.
 */
#include "rawproc/output/output_kernel_v1to3.h"

#include "color/tables/lut_set.h"
#include "kernels/legacy_rows.h"
#include "kernels/linear_rows.h"
#include "kernels/table_rows.h"

namespace k7z {

bool OutputKernelV1to3::finish(const ImageSource& image) const {
  // Half floats are looked up in a table of their own. Checking before the first row means that a
  // failure leaves the output untouched.
  if (writer_.componentType() == ComponentType::kHalf ? !tables_.outputTable16 : !tables_.hasOutputTables())
    return false;
  return forEachSampleRow(image, [this](const SampleRow& samples, RgbRow& row) {
    linearize(samples, row);
    if (job_.highlightDesaturation > 0.001f) desaturateHighlights(row, tables_.clipLevels, job_.highlightDesaturation);
    RowBuffer<uint16_t> indices;
    toTableIndices(row, tables_.matrix, twelveBit() ? 4 : 0, indices);
    lookUpAndPack(indices, row);
  });
}

void OutputKernelV1to3::linearize(const SampleRow& samples, RgbRow& row) const {
  const bool differences = job_.interPlaneMode != 0;
  if (!twelveBit()) return linearizeRow(samples, {job_.sampleEncoding, differences}, row);
  // Four planes have been through a reconstruction; three are the codec's own.
  const TwelveBitForm form = !differences           ? TwelveBitForm::kPlain
                             : job_.planeCount == 4 ? TwelveBitForm::kWideDifferences
                                                    : TwelveBitForm::kDifferences;
  linearizeTwelveBitRow(samples, form, row);
}

// The indices become the codes.
void OutputKernelV1to3::lookUpAndPack(RowBuffer<uint16_t>& indices, RgbRow& row) const {
  // A view of `indices`, not a copy: the lookup reads indices through it, and once truncateToCodes
  // has overwritten them, writeCodes reads the codes.
  const SampleRow codes = {row.span, indices.from(0)};
  const ComponentType type = writer_.componentType();
  if (type == ComponentType::kHalf) return writer_.writeHalves(row.span, indices, tables_.outputTable16->data());

  lookupChannels(codes, tables_.outputTableData(), row);
  if (type == ComponentType::kFloat) return writer_.writeFloats(row);
  const int bits = type == ComponentType::k8Bit ? 8 : type == ComponentType::k10Bit ? 10 : 16;
  // The largest code follows from the bits: 10 give 1023.
  truncateToCodes(row, static_cast<float>((1 << bits) - 1), bits, indices);
  writer_.writeCodes(codes);
}

}  // namespace k7z
