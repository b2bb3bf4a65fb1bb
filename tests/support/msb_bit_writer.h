#pragma once

#include <cstdint>
#include <vector>

namespace k7z::test {

// Appends bits, the most significant first. A byte that is begun is filled up with zeros.
class MsbBitWriter {
 public:
  MsbBitWriter& put(uint64_t value, int count) {
    while (count-- > 0) {
      if (bitCount_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= static_cast<uint8_t>((value >> count & 1) << (7 - bitCount_++ % 8));
    }
    return *this;
  }
  void alignToByte() { bitCount_ = 8 * bytes_.size(); }

  size_t bitCount() const { return bitCount_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bitCount_ = 0;
};

}  // namespace k7z::test
