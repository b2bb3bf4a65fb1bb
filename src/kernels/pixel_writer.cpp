/*
 * Converts finished rows to the pixel format that an output job asks for and stores them in its
 * buffer. A table ties each format to a component type, a packing and a row order; the writer
 * keeps a pointer to its table entry, and uses it to find the first byte of a span and to pick the
 * packing loop. Unit values either go out as floats or are turned into 16-bit codes first, with a
 * further table step for half floats. The packing loops are compiled for each SIMD target and
 * chosen at run time.
 */
#include "kernels/pixel_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/pixel_writer.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// Calls pack(x, bytes) for each vector of pixels. The last, partial one goes through a buffer.
template <size_t kPixelBytes, typename Pack>
HWY_INLINE void packPixels(size_t count, uint8_t* out, const Pack& pack) {
  size_t x = 0;
  // Whole vectors go straight to the output. With four lanes and 10 pixels, this packs from 0 and
  // 4, and the last two pixels take the way through the buffer.
  for (; x + kLanes <= count; x += kLanes) pack(x, out + x * kPixelBytes);
  if (x == count) return;
  alignas(16) uint8_t last[kLanes * kPixelBytes];
  pack(x, last);
  // Copies only the pixels that exist, as the bytes behind them may belong to a span that another
  // thread is writing. The sources are still read by the whole vector, so their planes must reach
  // that far.
  std::memcpy(out + x * kPixelBytes, last, (count - x) * kPixelBytes);
}

using ByteTag = hn::Repartition<uint8_t, IntTag>;

template <int kBits>
HWY_INLINE Ints highBits(const uint16_t* codes) {
  // Drops the low bits without rounding: for 8 bits, both 0x1200 and 0x12FF give 0x12.
  return hn::ShiftRight<16 - kBits>(loadSamples(codes));
}

void packRgb16(const SampleRow& codes, uint8_t* out) {
  // Only moves 16-bit words, so it serves half floats as well as integer codes.
  packPixels<6>(codes.span.count, out, [channels = codes.channels](size_t x, uint8_t* bytes) HWY_ATTR {
    const SampleTag d;
    hn::StoreInterleaved3(hn::LoadU(d, channels[0] + x), hn::LoadU(d, channels[1] + x), hn::LoadU(d, channels[2] + x),
                          d, reinterpret_cast<uint16_t*>(bytes));
  });
}

void packBgr8(const SampleRow& codes, uint8_t* out) {
  packPixels<3>(codes.span.count, out, [channels = codes.channels](size_t x, uint8_t* bytes) HWY_ATTR {
    const hn::Rebind<uint8_t, IntTag> d;
    hn::StoreInterleaved3(hn::DemoteTo(d, highBits<8>(channels[2] + x)), hn::DemoteTo(d, highBits<8>(channels[1] + x)),
                          hn::DemoteTo(d, highBits<8>(channels[0] + x)), d, bytes);
  });
}

void packBgra8(const SampleRow& codes, uint8_t* out) {
  packPixels<4>(codes.span.count, out, [channels = codes.channels](size_t x, uint8_t* bytes) HWY_ATTR {
    // Blue sits in the lowest byte, which a little-endian target stores first, so memory holds
    // blue, green, red and an alpha of 255.
    const Ints words = hn::ShiftLeft<24>(splatInt(255)) | hn::ShiftLeft<16>(highBits<8>(channels[0] + x)) |
                       hn::ShiftLeft<8>(highBits<8>(channels[1] + x)) | highBits<8>(channels[2] + x);
    hn::StoreU(hn::BitCast(ByteTag(), words), ByteTag(), bytes);
  });
}

void packRgb10(const SampleRow& codes, uint8_t* out) {
  // Reverses the bytes of each 32-bit word. The lookup works within blocks of 16 bytes, so one
  // table, repeated for each block, serves every vector width.
  alignas(16) static constexpr uint8_t kBigEndian[16] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};
  packPixels<4>(codes.span.count, out, [channels = codes.channels](size_t x, uint8_t* bytes) HWY_ATTR {
    // Red takes bits 31 to 22, green 21 to 12 and blue 11 to 2; the lowest two stay 0. Full red
    // alone is 0xFFC00000, stored as FF C0 00 00.
    const Ints words = hn::ShiftLeft<22>(highBits<10>(channels[0] + x)) |
                       hn::ShiftLeft<12>(highBits<10>(channels[1] + x)) |
                       hn::ShiftLeft<2>(highBits<10>(channels[2] + x));
    const ByteTag d;
    hn::StoreU(hn::TableLookupBytes(hn::BitCast(d, words), hn::LoadDup128(d, kBigEndian)), d, bytes);
  });
}

void packBgraFloat(const RgbRow& values, uint8_t* out) {
  packPixels<16>(values.span.count, out, [&values](size_t x, uint8_t* bytes) HWY_ATTR {
    hn::StoreInterleaved4(loadFloats(values[2] + x), loadFloats(values[1] + x), loadFloats(values[0] + x), splat(1.0f),
                          kFloats, reinterpret_cast<float*>(bytes));
  });
}

// NaN stays.
void limitToUnit(RgbRow& values) {
  const size_t count = values.span.count;
  for (float* channel : values.channels) {
    for (size_t x = 0; x < count; x += kLanes) {
      const Floats v = loadFloats(channel + x), one = splat(1.0f);
      // Both comparisons are false for NaN, which is why it passes through; a minimum and maximum
      // in their place might replace it.
      storeFloats(hn::IfThenZeroElse(v < hn::Zero(kFloats), hn::IfThenElse(v > one, one, v)), channel + x);
    }
  }
}

void toCode16(const RgbRow& values, RowBuffer<uint16_t>& codes) {
  const size_t count = values.span.count;
  for (size_t c = 0; c < 3; ++c) {
    for (size_t x = 0; x < count; x += kLanes)
      storeSamples(roundToSample(loadFloats(values[c] + x) * splat(65535.0f)), codes[c] + x);
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(packRgb16);
HWY_EXPORT(packBgr8);
HWY_EXPORT(packBgra8);
HWY_EXPORT(packRgb10);
HWY_EXPORT(packBgraFloat);
HWY_EXPORT(limitToUnit);
HWY_EXPORT(toCode16);

// How one output format is stored. Half-float formats share the packing of 16-bit integers, and
// differ only in their component type.
struct PackedLayout {
  enum Packing { kRgb16, kPlanar16, kBgr8, kBgra8, kRgb10, kBgraFloat };

  OutputFormatCode format;
  ComponentType components;
  Packing packing;
  uint32_t pixelBytes;  // In each plane.
  bool bottomUp;
};

// A format that is not listed here gets no writer. The table lasts as long as the program, so
// writers can keep pointers into it.
constexpr PackedLayout kPackedLayouts[] = {
    {OUTPUT_BGRA8_BOTTOM_UP, ComponentType::k8Bit, PackedLayout::kBgra8, 4, true},
    {OUTPUT_BGRA_FLOAT_BOTTOM_UP, ComponentType::kFloat, PackedLayout::kBgraFloat, 16, true},
    {OUTPUT_RGB16_PLANAR, ComponentType::k16Bit, PackedLayout::kPlanar16, 2, false},
    {OUTPUT_BGRA8, ComponentType::k8Bit, PackedLayout::kBgra8, 4, false},
    {OUTPUT_RGB16, ComponentType::k16Bit, PackedLayout::kRgb16, 6, false},
    {OUTPUT_RGB_HALF, ComponentType::kHalf, PackedLayout::kRgb16, 6, false},
    {OUTPUT_BGR8, ComponentType::k8Bit, PackedLayout::kBgr8, 3, false},
    {OUTPUT_RGB10_PACKED, ComponentType::k10Bit, PackedLayout::kRgb10, 4, false},
    {OUTPUT_RGB16_BOTTOM_UP, ComponentType::k16Bit, PackedLayout::kRgb16, 6, true},
    {OUTPUT_RGB_HALF_BOTTOM_UP, ComponentType::kHalf, PackedLayout::kRgb16, 6, true},
};

std::optional<PixelWriter> PixelWriter::create(const OutputJob& job, size_t width, size_t height) {
  // A linear search by the format member; the end of the table means that the format is unknown.
  const auto* layout = std::ranges::find(kPackedLayouts, job.outputFormat, &PackedLayout::format);
  if (layout == std::end(kPackedLayouts) || !job.outputBuffer) return std::nullopt;
  return PixelWriter(*layout, static_cast<uint8_t*>(job.outputBuffer), width, height);
}

ComponentType PixelWriter::componentType() const { return layout_->components; }

uint8_t* PixelWriter::firstByte(const RowSpan& span) const {
  // Bottom-up images store their first row last. The span's y must be below the height, or the
  // unsigned subtraction wraps around.
  const size_t row = layout_->bottomUp ? height_ - 1 - span.y : span.y;
  // Rows follow each other without padding. In a bottom-up image of 4 by 3 pixels with 4 bytes
  // each, the pixel at x = 1, y = 0 starts at (2 * 4 + 1) * 4 = 36. For planar formats this is the
  // place in the first plane.
  return buffer_ + (row * width_ + span.x) * layout_->pixelBytes;
}

void PixelWriter::writeCodes(const SampleRow& codes) const {
  uint8_t* const out = firstByte(codes.span);
  switch (layout_->packing) {
    case PackedLayout::kRgb16: return HWY_DYNAMIC_DISPATCH(packRgb16)(codes, out);
    case PackedLayout::kBgr8: return HWY_DYNAMIC_DISPATCH(packBgr8)(codes, out);
    case PackedLayout::kBgra8: return HWY_DYNAMIC_DISPATCH(packBgra8)(codes, out);
    case PackedLayout::kRgb10: return HWY_DYNAMIC_DISPATCH(packRgb10)(codes, out);
    case PackedLayout::kPlanar16:
      // The planes lie one after another, each width * height samples long: at 100 by 50 pixels,
      // the second starts 10000 bytes after the first. Only the pixels of the span are copied.
      for (size_t c = 0; c < 3; ++c)
        std::memcpy(out + c * width_ * height_ * sizeof(uint16_t), codes.channels[c],
                    codes.span.count * sizeof(uint16_t));
      return;
    case PackedLayout::kBgraFloat: throw std::logic_error("codes for a layout of floats");
  }
}

void PixelWriter::writeHalves(const RowSpan& span, RowBuffer<uint16_t>& codes, const uint16_t* halfOfCode) const {
  // Rewrites the codes in place, and a 16-bit index cannot leave a table of 65536 entries. Values
  // past the count stay unconverted, which does no harm because the packing drops them.
  for (uint16_t* channel : codes.channels)
    std::transform(channel, channel + span.count, channel, [=](uint16_t code) { return halfOfCode[code]; });
  // The half floats travel as bare 16-bit patterns from here on.
  writeCodes({span, codes.from(0)});
}

void PixelWriter::writeFloats(const RgbRow& values) const {
  if (layout_->components != ComponentType::kFloat) throw std::logic_error("floats for a layout of codes");
  HWY_DYNAMIC_DISPATCH(packBgraFloat)(values, firstByte(values.span));
}

void PixelWriter::writeUnitValues(RgbRow& values, const uint16_t* halfOfCode) const {
  // Floats skip the codes entirely and so keep their precision; the limit overwrites the caller's
  // values.
  if (layout_->components == ComponentType::kFloat) {
    HWY_DYNAMIC_DISPATCH(limitToUnit)(values);
    return writeFloats(values);
  }
  // Scratch for a single call, so calls on one writer share no state through it.
  RowBuffer<uint16_t> codes;
  HWY_DYNAMIC_DISPATCH(toCode16)(values, codes);
  // The half-float table is indexed by code, so this step has to follow the conversion to codes.
  if (layout_->components == ComponentType::kHalf) return writeHalves(values.span, codes, halfOfCode);
  writeCodes({values.span, codes.from(0)});
}

}  // namespace k7z
#endif
