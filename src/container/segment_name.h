#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace k7z {

// The number in the path of a segment file: the run of 1 to 9 digits before the last dot, or at the end of a path
// that has none.
class SegmentName {
 public:
  SegmentName() = default;
  explicit SegmentName(std::string path);

  bool isValid() const { return digitCount_ != 0; }
  // The number that the path carries, and the largest that fits in its place; both -1 if it has none.
  int32_t firstNumber() const { return firstNumber_; }
  int32_t maxNumber() const { return maxNumber_; }

  // The path with `n` in place of its own number, at the same width. Nothing unless 0 <= n <= maxNumber().
  std::optional<std::string> format(int64_t n) const;

 private:
  std::string path_;
  size_t digitStart_ = 0;
  size_t digitCount_ = 0;
  int32_t firstNumber_ = -1;
  int32_t maxNumber_ = -1;
};

}  // namespace k7z
