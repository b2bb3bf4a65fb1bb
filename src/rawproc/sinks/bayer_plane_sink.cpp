/*
 * Lays each batch of decoded rows into its place in the output buffer, then maps the samples just
 * stored through permuteSampleBits, in place and only in planes that hold plain samples.
 */
#include "rawproc/sinks/bayer_plane_sink.h"

#include <algorithm>

namespace k7z {
namespace {

// The order in which a GPU back-end expects the bits of a plain sample.
constexpr uint16_t permuteSampleBits(uint16_t sample) { return sample; }

// Planes of differences keep their bits in order.
bool holdsPlainSamples(size_t plane, int32_t interPlaneMode) {
  constexpr size_t kG1 = 1, kG2 = 3;
  // G2 is a difference in mode 2 only, red and blue in modes 1 and 2; so mode 1 gives true for
  // planes 1 and 3.
  return plane == kG1 || (plane == kG2 ? interPlaneMode != 2 : interPlaneMode == 0);
}

}  // namespace

void BayerPlaneSink::putRows(const DecodedRows& rows) {
  const size_t width = job_.planeWidth, height = job_.planeHeight;
  const KeptSamples kept = keptSamples(rows, width, height);
  if (job_.outputFormat != OUTPUT_RAW_PLANES || !job_.outputBuffer || kept.count == 0) return;

  RowDestination destination;
  // The planes follow each other without gaps: at 100 x 50, plane 2 starts at sample 10000.
  for (size_t i = 0; i < std::min(job_.planeCount, destination.planes.size()); ++i)
    destination.planes[i] = {static_cast<uint16_t*>(job_.outputBuffer) + i * width * height, width, height, width};
  storeDecodedRows(destination, rows);

  for (size_t slot = 0; slot < rows.slots.size(); ++slot) {
    const size_t index = kPlaneOfSlot[slot];
    const Plane<uint16_t>& plane = destination.planes[index];
    if (!rows.slots[slot] || !plane.data || !holdsPlainSamples(index, job_.interPlaneMode)) continue;
    uint16_t* const first = plane.row(kept.row) + kept.column;
    std::transform(first, first + kept.count, first, permuteSampleBits);
  }
}

}  // namespace k7z
