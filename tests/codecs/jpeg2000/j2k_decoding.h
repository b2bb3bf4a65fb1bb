// Runs a part through the factory and gathers the rows, as the JPEG 2000 tests all do.
#pragma once

#include <optional>
#include <vector>

#include "image/frame_sink.h"
#include "support/test_data.h"

namespace k7z::test {

enum class SliceOrder { kForward, kBackward, kConcurrent };

struct J2kRequest {
  int width = 0;  // of the full-size planes
  int height = 0;
  int planes = 1;
  int discard = 0;
  bool floatSamples = true;
  int threads = 1;
  SliceOrder order = SliceOrder::kForward;
};

struct J2kResult {
  int width = 0;  // as far as kept samples reach
  int height = 0;
  std::vector<std::vector<float>>
      planes;                      // 16-bit samples are divided by 8192; NaN where not exactly one was delivered
  std::vector<DecodedRows> calls;  // without their samples
};

// Nothing if the part is refused or a job fails.
std::optional<J2kResult> decodeJ2k(const Bytes& part, const J2kRequest& request);

struct J2kStrip {
  Bytes codestream;
  int x = 0;  // in plane samples
  Margins margins;
};

constexpr uint8_t kFlipVertical = 0x10;
constexpr uint8_t kFlipHorizontal = 0x20;

Bytes withTileTable(int planeWidth, int planeHeight, uint8_t flags, const std::vector<J2kStrip>& strips);

Bytes j2kVector(const std::string& name);

// Where the first marker FF `code` stands.
size_t findMarker(const Bytes& codestream, uint8_t code);

}  // namespace k7z::test
