/*
 * Finds the digits in a path once, in the constructor, and writes other numbers over them in
 * format(), so the paths it makes differ in nothing else.
 */
#include "container/segment_name.h"

#include <utility>

#include "runtime/ascii.h"

namespace k7z {

SegmentName::SegmentName(std::string path) : path_(std::move(path)) {
  constexpr size_t kMaxDigits = 9;
  const size_t dot = path_.rfind('.');
  // A dot at the very front belongs to "./" or "../", or to a name of one letter.
  const size_t end = dot != std::string::npos && dot >= 2 ? dot : path_.size();
  size_t start = end;
  while (start > 0 && ascii::isDigit(path_[start - 1])) --start;
  // Nine nines still fit in int32_t, ten would not.
  if (start == end || end - start > kMaxDigits) return;

  digitStart_ = start;
  digitCount_ = end - start;
  firstNumber_ = maxNumber_ = 0;
  for (size_t i = start; i < end; ++i) {
    firstNumber_ = firstNumber_ * 10 + (path_[i] - '0');
    maxNumber_ = maxNumber_ * 10 + 9;
  }
}

std::optional<std::string> SegmentName::format(int64_t n) const {
  if (n < 0 || n > maxNumber_) return std::nullopt;
  std::string name = path_;
  // Filled from the right, so 7 in a three-digit place becomes 007.
  for (size_t i = digitCount_; i-- > 0; n /= 10) name[digitStart_ + i] = static_cast<char>('0' + n % 10);
  return name;
}

}  // namespace k7z
