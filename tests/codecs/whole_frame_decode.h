// What the tests of the wavelet and DCT codecs share: a decode whose samples are kept bit for bit.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "image/output_job.h"
#include "support/clip/coded_picture.h"

namespace k7z::test {

// By row slot: fixed-point integers, or the bits of floats. A slot that was not delivered is empty.
using SlotPlanes = std::array<std::vector<int32_t>, 4>;

struct WholeFrameDecode {
  SlotPlanes planes;
  int fixedPointScale = -1;
  SampleEncoding sampleEncoding{};  // as the decoder left it
};

// The job for the picture's planes, halved `reduction` times.
OutputJob jobFor(const CodedPicture& picture, int reduction = 0, size_t planeCount = 4);

// Nothing if the part is refused or a slice fails. The slices are run last first, on that many threads. Fails the test
// unless each sample of a delivered slot arrives once, and the first and last strips are marked as such.
std::optional<WholeFrameDecode> decodeWholeFrame(const Bytes& part, OutputJob job, int threads = 1);

// Makes margins of the picture's outer samples; they are given in plane samples.
void addMargins(CodedPicture& picture, int top, int bottom, int left, int right);

// Decodes the picture cut short and with bytes changed, at two sizes. Answers how many of the mutants decoded.
int decodeMutants(const CodedPicture& picture, int count);

}  // namespace k7z::test
