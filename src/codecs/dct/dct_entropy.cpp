#include "codecs/dct/dct_entropy.h"

#include <algorithm>
#include <bit>

#include "runtime/msb_bit_reader.h"

namespace k7z::dct {
namespace {

constexpr unsigned kDcEscape = 6;
constexpr unsigned kMagnitudeEscape = 8;
constexpr unsigned kMagnitudeClasses = 9;  // The AC table has them twice: without a run, then with one.
constexpr uint32_t kMaxOffset = 0xFFFF;    // The format's counters have 16 bits.

struct AcPair {
  int32_t value;
  uint32_t run;
};

// Reads a segment one code at a time.
class CodeReader {
 public:
  CodeReader(const DctCodes& codes, const MsbBitReader& in, size_t bitLength)
      : codes_(codes), in_(in), bitLength_(bitLength) {}

  const MsbBitReader& bits() const { return in_; }

  void decodeDcValues(SegmentValues& coefficients) {
    int32_t sum = 0;
    for (size_t subBlock = 0; subBlock < kSubBlocksPerBlock; ++subBlock) {
      const uint32_t magnitude = decodeDcMagnitude(readSymbol(codes_.dc));
      if (magnitude != 0) sum += readSigned(magnitude);
      coefficients[subBlock] = sum;
    }
  }

  AcPair decodeAcPair() {
    const unsigned symbol = readSymbol(codes_.ac);
    const int32_t value = readSigned(decodeDctMagnitude(symbol % kMagnitudeClasses));
    return {value, symbol >= kMagnitudeClasses ? decodeDctMagnitude(readSymbol(codes_.run)) : 0};
  }

 private:
  template <unsigned Bits>
  unsigned readSymbol(const CodeLookup<Bits>& lookup) {
    in_.refill();
    const auto entry = lookup.entries[in_.peek(Bits)];
    in_.skip(entry.length);
    return entry.symbol;
  }

  int32_t readSigned(uint32_t magnitude) {
    return in_.read(1) != 0 ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
  }

  uint32_t decodeDcMagnitude(unsigned symbol) {
    constexpr struct {
      uint32_t base;
      unsigned extraBits;
    } kClasses[kDcEscape] = {{0, 2}, {16, 2}, {32, 3}, {64, 4}, {128, 5}, {256, 6}};
    if (symbol == kDcEscape) return 384 + readEscape(7);
    return kClasses[symbol].base + readRice(kClasses[symbol].extraBits);
  }

  uint32_t decodeDctMagnitude(unsigned symbol) {
    if (symbol < 4) return symbol + 1;
    if (symbol == kMagnitudeEscape) return 49 + readEscape(4);
    return (1u << (symbol - 2)) + 1 + readRice(symbol - 4);
  }

  // Takes the zeros before the next 1 bit, and that bit. The count ends with the segment, whatever follows it.
  unsigned readUnary() {
    constexpr unsigned kStep = 32;
    for (unsigned zeros = 0;; zeros += kStep) {
      in_.refill();
      const auto found = static_cast<unsigned>(std::countl_zero(in_.peek(kStep)));
      if (found < kStep || in_.position() + kStep >= bitLength_) {
        in_.skip(found + 1);
        return zeros + found;
      }
      in_.skip(kStep);
    }
  }

  uint32_t readRice(unsigned extraBits) {
    const uint32_t high = readUnary() << extraBits;
    return (high + in_.read(extraBits)) & kMaxOffset;
  }

  // An exponential Golomb code of the given order, with its leading 1: at least 2^order.
  uint32_t readEscape(unsigned order) {
    unsigned bits = order + readUnary();
    if (bits <= 16) {
      const uint32_t code = (1u << bits) + in_.read(bits);
      return code - (1u << order) <= kMaxOffset ? code : kMaxOffset;
    }
    for (; bits > 32; bits -= 32) in_.read(32);
    in_.read(bits);
    return kMaxOffset;
  }

  const DctCodes& codes_;
  MsbBitReader in_;
  size_t bitLength_;
};

}  // namespace

DctEntropyDecoder::DctEntropyDecoder(const DctStream& stream) : stream_(stream) {
  constexpr unsigned kRestBits = 64 - kShortPairBits;
  const auto shortPairOf = [&](uint64_t bits) {
    std::array<uint8_t, 16> bytes{};
    writeBigEndian64(bytes.data(), bits);
    CodeReader reader(stream.header.codes, MsbBitReader(bytes), kShortPairBits);
    const AcPair pair = reader.decodeAcPair();
    const size_t length = reader.bits().position();
    if (length > kShortPairBits) return ShortPair{};
    // So few bits cannot code a value or a run above 255.
    return ShortPair{static_cast<uint8_t>(length), static_cast<uint8_t>(pair.run), static_cast<int16_t>(pair.value)};
  };

  // Where a code table has gaps, the bits after a code can decide which it is. So a pair is known only if it is the
  // same whether zeros or ones follow.
  for (uint64_t prefix = 0; prefix < shortPairs_.size(); ++prefix) {
    const ShortPair pair = shortPairOf(prefix << kRestBits);
    if (pair.length != 0 && pair == shortPairOf(((prefix + 1) << kRestBits) - 1)) shortPairs_[prefix] = pair;
  }
}

void DctEntropyDecoder::decodeDctPlane(const DctSegment& segment, size_t count, SegmentValues& coefficients) const {
  const size_t end = count * kSubBlocksPerBlock;
  std::fill_n(coefficients.begin(), end, 0);

  const DctCodes& codes = stream_.header.codes;
  CodeReader dcReader(codes, MsbBitReader(stream_.data.subspan(segment.offset)), segment.bitLength);
  dcReader.decodeDcValues(coefficients);

  MsbBitReader in = dcReader.bits();
  const auto bitsLeft = [bitLength = int64_t{segment.bitLength}](const MsbBitReader& reader) {
    return bitLength - static_cast<int64_t>(reader.position());
  };
  size_t position = kSubBlocksPerBlock;
  for (int64_t left = bitsLeft(in);;) {
    in.refill();
    for (unsigned i = 0; i < MsbBitReader::kRefillBits / kShortPairBits; ++i) {
      if (left <= 0) return;
      const ShortPair& known = shortPairs_[in.peek(kShortPairBits)];
      AcPair pair{known.value, known.run};
      if (known.length != 0) [[likely]] {
        in.skip(known.length);
        left -= known.length;
      } else {
        CodeReader reader(codes, in, segment.bitLength);
        pair = reader.decodeAcPair();
        in = reader.bits();
        in.refill();
        left = bitsLeft(in);
      }
      position += pair.run;
      if (position >= end) return;
      coefficients[position++] = pair.value;
    }
  }
}

}  // namespace k7z::dct
