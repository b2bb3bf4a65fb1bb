/*
 * Holds decoded precinct rows in a ring over one pooled buffer: row r goes to slot r % height, so
 * moving down overwrites old rows without copying. moveTo() chooses where decoding resumes, line()
 * decodes forward until the row it needs is there, and decodeNextRow() fills a slot and repeats
 * the ends of its lines.
 */
#include "codecs/jpegxs/coefficient_window.h"

#include "runtime/numbers.h"

namespace k7z::jpegxs {
namespace {

// That is 32 coefficients, so a band 100 wide has a stride of 128 + 64 = 192.
constexpr size_t kGap = kLineSlack / sizeof(int16_t);

// A line's slack doubles as the room for the repeated ends, its own last and the next line's first.
size_t lineStride(const Band& band) { return roundUp(static_cast<size_t>(band.width), kGap) + 2 * kGap; }

template <typename Visit>
void forEachLine(const Codestream& stream, Resolution resolution, Visit visit) {
  for (size_t b = 0; b < stream.bands().size(); ++b) {
    const Band& band = stream.bands()[b];
    if (!band.neededAt(resolution)) continue;
    for (int line = 0; line < 1 << band.precinctLinesLog2; ++line) visit(band, b, line);
  }
}

size_t precinctRowSize(const Codestream& stream, Resolution resolution) {
  size_t size = 0;
  forEachLine(stream, resolution, [&](const Band& band, size_t, int) { size += lineStride(band); });
  return size;
}

}  // namespace

CoefficientWindow::CoefficientWindow(const Codestream& stream, Resolution resolution, int height)
    : stream_(stream),
      resolution_(resolution),
      decoder_(stream, resolution),
      storage_(kGap + precinctRowSize(stream, resolution) * height),
      ring_(height) {
  // The gap in front gives the first line room for values[-1].
  int16_t* next = storage_.data() + kGap;
  for (PrecinctLines& lines : ring_) {
    forEachLine(stream, resolution, [&](const Band& band, size_t b, int line) {
      lines[b][line] = next;
      next += lineStride(band);
    });
  }
}

void CoefficientWindow::moveTo(int top) {
  // With slices of 16 rows, moving to row 37 from row 20 skips to 32 and runs rows 32 to 36
  // without storing coefficients.
  const int sliceStart = top - top % stream_.header().sliceHeight;
  if (top < top_ || nextRow_ < sliceStart) nextRow_ = sliceStart;
  for (; nextRow_ < top; ++nextRow_) decoder_.decodeRow(nextRow_, nullptr);
  top_ = top;
}

const int16_t* CoefficientWindow::line(int band, int y) {
  const int linesLog2 = stream_.bands()[band].precinctLinesLog2;
  const int row = y >> linesLog2;
  while (nextRow_ <= row) decodeNextRow();
  return ring_[row % ring_.size()][band][y - (row << linesLog2)];
}

void CoefficientWindow::decodeNextRow() {
  const PrecinctLines& lines = ring_[nextRow_ % ring_.size()];
  decoder_.decodeRow(nextRow_++, &lines);
  forEachLine(stream_, resolution_, [&](const Band& band, size_t b, int line) {
    int16_t* const values = lines[b][line];
    // Must follow the decoding, as the kernels store whole vectors and can write past a line's
    // end.
    values[-1] = values[0];
    values[band.width] = values[band.width - 1];
  });
}

}  // namespace k7z::jpegxs
