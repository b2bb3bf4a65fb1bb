/*
 * Holds an output picture between two guards of 64 samples, with everything set to one pattern at
 * first. A test can thus tell whether a decode wrote nothing at all, or wrote past either end,
 * which is checked when the interleaved samples are split into three grids.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "grid.h"

namespace k7z::test {

// A host's buffer of interleaved 16-bit RGB, between guards.
class Rgb16Buffer {
 public:
  explicit Rgb16Buffer(ImageSize size) : size_(size), samples_(3 * size.width * size.height + 2 * kGuard, kUnwritten) {}

  void* data() { return &samples_[kGuard]; }
  bool untouched() const { return std::ranges::count(samples_, kUnwritten) == std::ssize(samples_); }

  RgbGrids pixels() const {
    for (size_t i = 0; i < kGuard; ++i) EXPECT_TRUE(samples_[i] == kUnwritten && samples_.rbegin()[i] == kUnwritten);
    const auto channel = [this](size_t c) {
      return Grid(static_cast<int>(size_.width), static_cast<int>(size_.height),
                  [&](int x, int y) { return samples_[kGuard + 3 * (y * size_.width + x) + c]; });
    };
    return {channel(0), channel(1), channel(2)};
  }

 private:
  static constexpr size_t kGuard = 64;
  static constexpr uint16_t kUnwritten = 0xA5A5;

  ImageSize size_;
  std::vector<uint16_t> samples_;
};

}  // namespace k7z::test
