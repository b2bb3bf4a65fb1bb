/*
 * Paints each tile in two steps, samples to HSL and HSL to packed pixels, with an optional detail
 * filter between them. Without the filter a row goes straight through. With it, a row has to wait
 * until the one below has been painted, so the tile is read with a margin of one pixel and
 * finished one row late.
 */
#include "rawproc/output/output_kernel_v5.h"

#include "color/tables/lut_set.h"
#include "kernels/detail_filter.h"
#include "kernels/linear_rows.h"
#include "kernels/table_rows.h"

namespace k7z {

bool OutputKernelV5::finish(const ImageSource& image) const {
  if (!tables_.hasOutputTables() || writer_.componentType() == ComponentType::kHalf) return false;
  const bool detail = job_.gradeParameters.filterMode != DETAIL_FILTER_OFF;
  return forEachTile(image.size(),
                     [&](const Tile& tile) { detail ? paintTileWithDetail(image, tile) : paintTile(image, tile); });
}

void OutputKernelV5::paintTile(const ImageSource& image, const Tile& tile) const {
  PaintRow row;
  image.readTile(tile, [&](const SampleRow& samples) {
    paintToHsl(samples, row);
    packFromHsl(row);
  });
}

void OutputKernelV5::paintTileWithDetail(const ImageSource& image, const Tile& tile) const {
  const ImageSize size = image.size();
  // Each tile has its own filter, so threads share no rows and tiles may finish in any order.
  DetailFilter filter(job_.gradeParameters, size.width, size.height);
  PaintRow row;
  const auto finishRow = [&](size_t y) {
    // `row` last held a row of the grown tile. It is reused for the result, so its span goes back
    // to the tile's own columns.
    row.span = {tile.left, y, tile.width()};
    filter.filter(row);
    packFromHsl(row);
  };
  image.readTile(tile.grown(1, size), [&](const SampleRow& samples) {
    paintToHsl(samples, row);
    filter.push(row);
    // For rows 128 to 255 of a taller image, rows 127 to 256 are read. Rows 127 and 128 finish
    // nothing, 129 finishes 128, and 256 finishes 255.
    if (samples.span.y > tile.top) finishRow(samples.span.y - 1);
  });
  // The image's last row has none below it to trigger it, so it is finished after the read.
  if (tile.bottom == size.height) finishRow(size.height - 1);
}

void OutputKernelV5::paintToHsl(const SampleRow& samples, PaintRow& row) const {
  RgbRow linear;
  linearizeRow(samples, {job_.sampleEncoding, job_.interPlaneMode != 0}, linear);
  balanceClippedChannels(linear, tables_.clipLevels);
  toPaintCodes(linear, static_cast<float>(tables_.blackLevel) * 16, tables_.matrix.linear, row);
  applyGradeGains(row, job_.gradeParameters);
  rgbToHsl(row);
  applyHueRanges(row, job_.gradeParameters);
}

void OutputKernelV5::packFromHsl(PaintRow& row) const {
  hslToRgb(row);
  RowBuffer<uint16_t> buffer;
  // A view of `buffer`, which holds table indices up to the lookup and the final codes after
  // truncateToCodes.
  const SampleRow codes = {row.span, buffer.from(0)};
  applyWhiteClipAndBlack(row, job_.gradeParameters, buffer);

  RgbRow tones;
  lookupChannels(codes, tables_.outputTableData(), tones);
  if (writer_.componentType() == ComponentType::kFloat) {
    truncateToUnit(tones);
    return writer_.writeFloats(tones);
  }
  truncateToCodes(tones, 1, 16, buffer);
  writer_.writeCodes(codes);
}

}  // namespace k7z
