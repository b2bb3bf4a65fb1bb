/*
 * Encodes one JPEG 2000 code-block from its quantised indices. The block encoder walks the bit
 * planes from the highest down, in up to three passes a plane, and picks a context for each
 * decision from the neighbours that are already significant. The arithmetic coder turns these
 * decisions into bytes. Each pass is a codeword of its own with fresh contexts, and its length is
 * recorded so that a reader can find where the next begins.
 */
#include "support/j2k_block_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

namespace k7z::test {
namespace {

// clang-format off
constexpr uint16_t kQe[47] = {
    0x5601, 0x3401, 0x1801, 0x0AC1, 0x0521, 0x0221, 0x5601, 0x5401, 0x4801, 0x3801, 0x3001, 0x2401,
    0x1C01, 0x1601, 0x5601, 0x5401, 0x5101, 0x4801, 0x3801, 0x3401, 0x3001, 0x2801, 0x2401, 0x2201,
    0x1C01, 0x1801, 0x1601, 0x1401, 0x1201, 0x1101, 0x0AC1, 0x09C1, 0x08A1, 0x0521, 0x0441, 0x02A1,
    0x0221, 0x0141, 0x0111, 0x0085, 0x0049, 0x0025, 0x0015, 0x0009, 0x0005, 0x0001, 0x5601};
constexpr uint8_t kAfterMps[47] = {
    1,  2,  3,  4,  5,  38, 7,  8,  9,  10, 11, 12, 13, 29, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
    25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 45, 46};
// State 46 leads to itself in both tables, so the uniform context never adapts.
constexpr uint8_t kAfterLps[47] = {
    1,  6,  9,  12, 29, 33, 6,  14, 14, 14, 17, 18, 20, 21, 14, 14, 15, 16, 17, 18, 19, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 46};
// clang-format on

constexpr int kRunContext = 17;
constexpr int kUniformContext = 18;

// One codeword of the arithmetic coder, after the flow charts of annex C.
class MqEncoder {
 public:
  MqEncoder() {
    state_[0] = 4;
    state_[kRunContext] = 3;
    state_[kUniformContext] = 46;
  }

  void encode(int context, bool decision) {
    const int state = state_[context];
    const uint32_t qe = kQe[state];
    const bool probable = decision == mps_[context];
    a_ -= qe;
    // The interval splits into a lower part of size qe and an upper part of what is left, and the
    // probable decision takes the larger. At the start a_ falls from 0x8000 to 0x29FF, less than
    // qe at 0x5601, so a probable decision takes the lower part and c_ stays.
    if (probable == (a_ >= qe)) {
      c_ += qe;
    } else {
      a_ = qe;
    }
    // The state moves on only when the interval has to be renormalised, which an improbable
    // decision always causes.
    if (a_ & 0x8000) return;
    state_[context] = probable ? kAfterMps[state] : kAfterLps[state];
    // In these three states an improbable decision also swaps which value counts as probable.
    if (!probable && (state == 0 || state == 6 || state == 14)) mps_[context] = !mps_[context];
    while (!(a_ & 0x8000)) {
      a_ <<= 1;
      c_ <<= 1;
      if (--count_ == 0) putByte();
    }
  }

  void flushTo(EncodedBlock& block) {
    const uint32_t limit = c_ + a_;
    // Sets as many low bits as fit while c_ stays inside the interval. With c_ = 0 and a_ =
    // 0x8000, 0xFFFF is too large and becomes 0x7FFF. A decoder reads ones past the end, so a
    // final 0xFF can be dropped.
    c_ |= 0xFFFF;
    if (c_ >= limit) c_ -= 0x8000;
    for (int i = 0; i < 2; ++i) {
      c_ <<= count_;
      putByte();
    }
    if (bytes_.back() == 0xFF) bytes_.pop_back();
    block.bytes.insert(block.bytes.end(), bytes_.begin() + 1, bytes_.end());
    block.passLengths.push_back(static_cast<uint32_t>(bytes_.size() - 1));
  }

 private:
  void putByte() {
    // Bit 27 is a carry into the byte before. A byte of 0xFF cannot take it, so the byte after an
    // 0xFF carries only 7 new bits and keeps its top bit for the carry.
    if (bytes_.back() != 0xFF && c_ >= 0x8000000) {
      ++bytes_.back();
      c_ &= 0x7FFFFFF;
    }
    // Decided after the carry, which may just have turned 0xFE into 0xFF.
    count_ = bytes_.back() == 0xFF ? 7 : 8;
    const int shift = 27 - count_;
    bytes_.push_back(static_cast<uint8_t>(c_ >> shift));
    c_ &= (1u << shift) - 1;
  }

  uint32_t a_ = 0x8000;
  uint32_t c_ = 0;
  int count_ = 12;
  std::vector<uint8_t> bytes_{0};  // the coder looks at the byte before its first
  std::array<uint8_t, 19> state_{};
  std::array<bool, 19> mps_{};
};

struct Sample {
  uint32_t magnitude = 0;
  int8_t sign = 0;
  bool significant = false;
  bool visited = false;  // by this plane's significance pass
  bool refined = false;
  uint8_t horizontal = 0;  // counts of the significant neighbours
  uint8_t vertical = 0;
  uint8_t diagonal = 0;
  int8_t horizontalSigns = 0;  // sums of their signs
  int8_t verticalSigns = 0;

  bool hasNeighbour() const { return horizontal | vertical | diagonal; }
};

// Contexts 0 to 8, for whether a sample becomes significant. HL swaps the two directions. In HH,
// one diagonal, one horizontal and one vertical neighbour give 3 + 2 = 5.
int zeroContext(const Sample& sample, J2kBand band) {
  const int h = band == J2kBand::kHL ? sample.vertical : sample.horizontal;
  const int v = band == J2kBand::kHL ? sample.horizontal : sample.vertical;
  const int d = sample.diagonal;
  if (band == J2kBand::kHH) return d >= 3 ? 8 : d == 2 ? 6 + std::min(h + v, 1) : 3 * d + std::min(h + v, 2);
  if (h == 2) return 8;
  if (h == 1) return v > 0 ? 7 : d > 0 ? 6 : 5;
  return v > 0 ? 2 + v : std::min(d, 2);
}

class BlockEncoder {
 public:
  // Takes width x height indices in row order. The border lets samples at the edge update their
  // neighbours without a bounds check. A zero gets a sign too, but it is never coded.
  BlockEncoder(const std::vector<int32_t>& indices, int width, int height, J2kBand band)
      : width_(width), height_(height), band_(band), samples_(static_cast<size_t>((width + 2) * (height + 2))) {
    auto index = indices.begin();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x, ++index) {
        at(x, y).magnitude = static_cast<uint32_t>(std::abs(*index));
        at(x, y).sign = *index < 0 ? -1 : 1;
      }
    }
  }

  EncodedBlock encode() {
    EncodedBlock block;
    // A largest magnitude of 5 has 3 planes and so 1 + 3 + 3 = 7 passes. A block of zeros has no
    // planes and no passes.
    block.planes = static_cast<int>(std::bit_width(std::ranges::max(samples_, {}, &Sample::magnitude).magnitude));
    for (plane_ = block.planes - 1; plane_ >= 0; --plane_) {
      // In the highest plane nothing is significant yet, so there is nothing to propagate or
      // refine.
      if (plane_ < block.planes - 1) {
        encodePass<&BlockEncoder::propagate>(block);
        encodePass<&BlockEncoder::refine>(block);
      }
      encodePass<&BlockEncoder::cleanUp>(block);
    }
    return block;
  }

 private:
  Sample& at(int x, int y) { return samples_[static_cast<size_t>((y + 1) * (width_ + 2) + x + 1)]; }
  bool bit(const Sample& sample) const { return sample.magnitude >> plane_ & 1; }

  template <void (BlockEncoder::*kColumn)(int, int, int)>
  void encodePass(EncodedBlock& block) {
    coder_ = {};
    for (int top = 0; top < height_; top += 4)
      for (int x = 0; x < width_; ++x) (this->*kColumn)(x, top, std::min(top + 4, height_));
    coder_.flushTo(block);
  }

  void becomeSignificant(int x, int y) {
    Sample& sample = at(x, y);
    int h = std::clamp<int>(sample.horizontalSigns, -1, 1);
    int v = std::clamp<int>(sample.verticalSigns, -1, 1);
    // Opposite sign patterns share a context, with the decision flipped. For h = -1 and v = 1 they
    // become 1 and -1, the context is 9 + 3 - 1 = 11, and a negative sample codes 0.
    const bool invert = h < 0 || (h == 0 && v < 0);
    if (invert) h = -h, v = -v;
    coder_.encode(9 + 3 * h + v, (sample.sign < 0) != invert);

    sample.significant = true;
    for (const int side : {-1, 1}) {
      ++at(x + side, y).horizontal;
      at(x + side, y).horizontalSigns += sample.sign;
      if (side < 0 && y % 4 == 0) continue;  // the stripe above never looks down
      ++at(x, y + side).vertical;
      at(x, y + side).verticalSigns += sample.sign;
      ++at(x - 1, y + side).diagonal;
      ++at(x + 1, y + side).diagonal;
    }
  }

  void encodeSignificance(int x, int y) {
    coder_.encode(zeroContext(at(x, y), band_), bit(at(x, y)));
    if (bit(at(x, y))) becomeSignificant(x, y);
  }

  void propagate(int x, int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
      Sample& sample = at(x, y);
      // Set even if the bit turns out to be 0, so that the other two passes of this plane skip the
      // sample.
      sample.visited = !sample.significant && sample.hasNeighbour();
      if (sample.visited) encodeSignificance(x, y);
    }
  }

  void refine(int x, int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
      Sample& sample = at(x, y);
      if (!sample.significant || sample.visited) continue;
      // Contexts 14 and 15 serve the first refinement only, later ones use 16.
      coder_.encode(sample.refined ? 16 : 14 + sample.hasNeighbour(), bit(sample));
      sample.refined = true;
    }
  }

  void cleanUp(int x, int top, int bottom) {
    // A full column of four samples without significance or neighbours is coded as a run: a single
    // 0 if all its bits are 0.
    bool run = bottom - top == 4;
    for (int y = top; run && y < bottom; ++y) run = !at(x, y).significant && !at(x, y).hasNeighbour();
    int y = top;
    if (run) {
      while (y < bottom && !bit(at(x, y))) ++y;
      coder_.encode(kRunContext, y < bottom);
      if (y == bottom) return;
      // Since top is a multiple of 4, the low bits of y give the place in the column. With top = 8
      // and the first set bit at y = 10, a 1 and then a 0 are coded. Only the sign is still needed
      // for that sample, and the rest of the column follows as usual.
      coder_.encode(kUniformContext, y & 2);
      coder_.encode(kUniformContext, y & 1);
      becomeSignificant(x, y++);
    }
    for (; y < bottom; ++y)
      if (!at(x, y).significant && !at(x, y).visited) encodeSignificance(x, y);
  }

  int width_;
  int height_;
  J2kBand band_;
  std::vector<Sample> samples_;  // with a border of one
  int plane_ = 0;
  MqEncoder coder_;
};

}  // namespace

EncodedBlock encodeJ2kBlock(const std::vector<int32_t>& indices, int width, int height, J2kBand band) {
  return BlockEncoder(indices, width, height, band).encode();
}

}  // namespace k7z::test
