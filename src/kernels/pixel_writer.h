// Packs finished pixels into the host's buffer, for the kernels of every colour version.
#pragma once

#include <cstdint>
#include <optional>

#include "image/output_job.h"
#include "kernels/rows.h"

namespace k7z {

enum class ComponentType { k8Bit, k10Bit, k16Bit, kHalf, kFloat };

struct PackedLayout;

// Writes exactly the bytes of the pixels it is given, so any number of threads may write different ones.
class PixelWriter {
 public:
  // For an image of the given size in the job's buffer. Empty if there is no buffer, or its format holds no pixels.
  static std::optional<PixelWriter> create(const OutputJob& job, size_t width, size_t height);

  ComponentType componentType() const;

  // For every component type but kFloat. The 8- and 10-bit layouts take the high bits of each code; the 16-bit and
  // half-float layouts take the code as it is.
  void writeCodes(const SampleRow& codes) const;

  // For kHalf: each code goes through halfOfCode, which has 65536 entries. Uses `codes` as scratch.
  void writeHalves(const RowSpan& span, RowBuffer<uint16_t>& codes, const uint16_t* halfOfCode) const;

  // For kFloat. The values are stored as they are.
  void writeFloats(const RgbRow& values) const;

  // For every component type, from values of nominal range 0..1: they are limited to that range and, unless the
  // components are floats, rounded to 16-bit codes. Only kHalf reads halfOfCode, which has 65536 entries.
  // Uses `values` as scratch.
  void writeUnitValues(RgbRow& values, const uint16_t* halfOfCode) const;

 private:
  PixelWriter(const PackedLayout& layout, uint8_t* buffer, size_t width, size_t height)
      : layout_(&layout), buffer_(buffer), width_(width), height_(height) {}

  uint8_t* firstByte(const RowSpan& span) const;

  const PackedLayout* layout_;
  uint8_t* buffer_;
  size_t width_;
  size_t height_;
};

}  // namespace k7z
