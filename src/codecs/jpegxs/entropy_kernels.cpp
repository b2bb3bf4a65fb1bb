#include "codecs/jpegxs/entropy_kernels.h"

#include <cstring>

#include "runtime/endian.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "codecs/jpegxs/entropy_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace k7z::jpegxs::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr hn::ScalableTag<uint8_t> kU8;
constexpr hn::ScalableTag<int8_t> kI8;
constexpr hn::ScalableTag<uint16_t> kU16;
constexpr hn::ScalableTag<int16_t> kI16;
constexpr hn::ScalableTag<uint64_t> kU64;
using U8 = hn::Vec<decltype(kU8)>;
using U16 = hn::Vec<decltype(kU16)>;
using U64 = hn::Vec<decltype(kU64)>;

// The byte lanes from `first` that lie before `end`.
HWY_INLINE auto lanesBefore(size_t end, size_t first) { return hn::FirstN(kU8, HWY_MIN(end - first, hn::Lanes(kU8))); }

// The codes stand for the differences 0, -1, +1, -2, +2 ... from the prediction until the room below it runs out, and
// for the remaining positive ones after that. No prediction is a prediction without room.
void resolveCounts(const LineCoding& line, bool predicted, const uint8_t* codes, uint8_t* counts) {
  const size_t groups = line.groups;
  const U8 truncation = hn::Set(kU8, static_cast<uint8_t>(line.truncation));
  const U8 aboveMask = hn::Set(kU8, predicted ? 0xFF : 0);
  U8 largest = hn::Zero(kU8);
  for (size_t g = 0; g < groups; g += hn::Lanes(kU8)) {
    const U8 code = hn::LoadU(kU8, codes + g);
    const U8 above = hn::LoadU(kU8, counts + g);
    const U8 prediction = hn::Max(hn::And(above, aboveMask), truncation);
    const U8 room = hn::Sub(prediction, truncation);
    const U8 distance = hn::AverageRound(code, hn::Zero(kU8));
    const U8 near = hn::IfThenElse(hn::TestBit(code, hn::Set(kU8, 1)), hn::Sub(prediction, distance),
                                   hn::Add(prediction, distance));
    const auto isFar = hn::RebindMask(kU8, hn::Gt(hn::BitCast(kI8, code), hn::BitCast(kI8, hn::Add(room, room))));
    const U8 coded = hn::IfThenElse(isFar, hn::Add(truncation, code), near);
    const U8 count = hn::IfThenElse(hn::Eq(code, hn::Set(kU8, kEmptyGroup)), truncation, coded);
    const auto inLine = lanesBefore(groups, g);
    largest = hn::Max(largest, hn::IfThenElseZero(inLine, count));
    hn::StoreU(hn::IfThenElse(inLine, count, above), kU8, counts + g);
  }
  const U8 limit = hn::Set(kU8, kMaxCount);
  require(hn::AllTrue(kU8, hn::Eq(hn::Max(largest, limit), limit)), "bit-plane count too large");
}

// Writes how many bits each group takes in the data part, and answers their sum.
size_t measureGroups(const LineCoding line, const uint8_t* HWY_RESTRICT counts, uint8_t* HWY_RESTRICT sizes) {
  const U8 truncation = hn::Set(kU8, static_cast<uint8_t>(line.truncation));
  const U8 signNibbles = hn::Set(kU8, line.separateSigns ? 0 : 1);
  U64 total = hn::Zero(kU64);
  for (size_t g = 0; g < line.groups; g += hn::Lanes(kU8)) {
    const U8 planes = hn::IfThenElseZero(lanesBefore(line.groups, g), hn::Sub(hn::LoadU(kU8, counts + g), truncation));
    const U8 size = hn::ShiftLeft<2>(hn::Add(planes, hn::Min(planes, signNibbles)));
    hn::StoreU(size, kU8, sizes + g);
    total = hn::Add(total, hn::SumsOf8(size));
  }
  return hn::GetLane(hn::SumOfLanes(kU64, total));
}

// Copies the 64 bits from the start of each group to the place of its four coefficients. What follows the group's own
// nibbles is dropped later. Only a group of 16 nibbles can reach into a ninth byte.
template <bool kNinthByte>
void gatherGroups(const uint8_t* HWY_RESTRICT data, size_t bit, const uint8_t* HWY_RESTRICT sizes, size_t groups,
                  int16_t* HWY_RESTRICT coefficients) {
#pragma GCC unroll 4
  for (size_t g = 0; g < groups; ++g) {
    uint64_t word = readBigEndian64(data + bit / 8) << (bit & 4);
    if constexpr (kNinthByte) word |= data[bit / 8 + 8] >> (8 - (bit & 4));
    std::memcpy(coefficients + 4 * g, &word, sizeof word);
    bit += sizes[g];
  }
}

// Exchanges the bits under the mask with those kDistance above them.
template <int kDistance>
HWY_INLINE U64 swapBits(U64 words, uint64_t mask) {
  const U64 difference = hn::And(hn::Xor(words, hn::ShiftRight<kDistance>(words)), hn::Set(kU64, mask));
  return hn::Xor3(words, difference, hn::ShiftLeft<kDistance>(difference));
}

// Transposes each word from 16 nibbles to 4 lanes: lane c takes bit c of every nibble, both counted from the top.
HWY_INLINE U16 transposeNibbles(U64 words) {
  alignas(16) static constexpr uint8_t kByteOrder[16] = {3, 7, 1, 5, 2, 6, 0, 4, 11, 15, 9, 13, 10, 14, 8, 12};
  words = swapBits<3>(words, 0x0A0A'0A0A'0A0A'0A0A);
  words = swapBits<6>(words, 0x00CC'00CC'00CC'00CC);
  words = swapBits<12>(words, 0x0000'F0F0'0000'F0F0);
  return hn::BitCast(kU16, hn::TableLookupBytes(hn::BitCast(kU8, words), hn::LoadDup128(kU8, kByteOrder)));
}

// 2^n in each lane, from n (0..15) in both of its bytes. Most targets cannot shift 16-bit lanes by varying amounts,
// but all can multiply them.
HWY_INLINE U16 powerOfTwo(U8 exponents) {
  alignas(16) static constexpr uint8_t kPowers[16] = {1, 2, 4, 8, 16, 32, 64, 128};
  const U8 indices = hn::Xor(exponents, hn::BitCast(kU8, hn::Set(kU16, 0x0800)));
  return hn::BitCast(kU16, hn::TableLookupBytes(hn::LoadDup128(kU8, kPowers), indices));
}

// v + (v >> z) + (v >> 2z) + ... with z = planes + 1. The terms share no bit, and there are at most eight.
HWY_INLINE U16 reconstructUniform(U16 magnitude, U8 planes) {
  U16 factor = powerOfTwo(hn::Xor(planes, hn::Set(kU8, 15)));  // 2^(16 - z)
  for (int doubling = 0; doubling < 3; ++doubling) {
    magnitude = hn::Or(magnitude, hn::MulHigh(magnitude, factor));
    factor = hn::MulHigh(factor, factor);
  }
  return magnitude;
}

// Turns the gathered words into coefficients, in place.
void dequantiseGroups(const LineCoding line, const uint8_t* HWY_RESTRICT counts, int16_t* HWY_RESTRICT coefficients) {
  const U8 groupOfByte = hn::ShiftRight<3>(hn::Iota(kU8, 0));
  const U8 truncation = hn::Set(kU8, static_cast<uint8_t>(line.truncation));
  const U16 halfStep = hn::Set(kU16, static_cast<uint16_t>(1 << line.truncation >> 1));
  const U16 signMask = hn::Set(kU16, line.separateSigns ? 0 : 0xFFFF);
  for (size_t g = 0; g < line.groups; g += hn::Lanes(kU64)) {
    const U16 bits = transposeNibbles(hn::BitCast(kU64, hn::LoadU(kI16, coefficients + 4 * g)));
    const U8 planes = hn::Sub(hn::TableLookupBytes(hn::LoadDup128(kU8, counts + g), groupOfByte), truncation);
    const U16 withoutSign = hn::Add(bits, hn::And(bits, signMask));
    const U16 sent = hn::ShiftLeftSame(hn::MulHigh(withoutSign, powerOfTwo(planes)), line.truncation);
    const U16 magnitude =
        line.uniformQuantiser ? reconstructUniform(sent, planes) : hn::Or(sent, hn::Min(sent, halfStep));
    const U16 negative = hn::And(hn::BitCast(kU16, hn::BroadcastSignBit(hn::BitCast(kI16, bits))), signMask);
    hn::StoreU(hn::BitCast(kI16, hn::Sub(hn::Xor(magnitude, negative), negative)), kI16, coefficients + 4 * g);
  }
}

void readGroups(const LineCoding& line, const uint8_t* counts, PartCursor& data, uint8_t* scratch,
                int16_t* coefficients) {
  const size_t end = data.bit + measureGroups(line, counts, scratch);
  require(end <= data.part.size() * 8, "data part too short");
  const auto gather = line.truncation == 0 && !line.separateSigns ? gatherGroups<true> : gatherGroups<false>;
  gather(data.part.data(), data.bit, scratch, line.groups, coefficients);
  dequantiseGroups(line, counts, coefficients);
  data.bit = end;
}

}  // namespace
}  // namespace k7z::jpegxs::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z::jpegxs {

HWY_EXPORT(resolveCounts);
HWY_EXPORT(readGroups);

void resolveCounts(const LineCoding& line, bool predicted, const uint8_t* codes, uint8_t* counts) {
  HWY_DYNAMIC_DISPATCH(resolveCounts)(line, predicted, codes, counts);
}

void readGroups(const LineCoding& line, const uint8_t* counts, PartCursor& data, uint8_t* scratch,
                int16_t* coefficients) {
  HWY_DYNAMIC_DISPATCH(readGroups)(line, counts, data, scratch, coefficients);
}

}  // namespace k7z::jpegxs
#endif
