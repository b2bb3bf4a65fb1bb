// The block coder of ISO 15444-1 annex D in the camera's style: vertically causal, with the arithmetic coder and its
// contexts starting afresh at every pass.
#pragma once

#include <cstdint>
#include <vector>

namespace k7z::test {

enum class J2kBand { kLL, kHL, kLH, kHH };

struct EncodedBlock {
  int planes = 0;  // from the highest that holds a one; 0 if every index is 0
  std::vector<uint32_t> passLengths;
  std::vector<uint8_t> bytes;
};

// `indices` are the signed quantiser indices, row after row.
EncodedBlock encodeJ2kBlock(const std::vector<int32_t>& indices, int width, int height, J2kBand band);

}  // namespace k7z::test
