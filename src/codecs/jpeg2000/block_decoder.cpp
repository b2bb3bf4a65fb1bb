/*
 * Turns a code-block's codewords into signed coefficients, one coding pass after another from the
 * top bit plane down. Before a pass, the decode loop picks the reading mode, codeword, contexts
 * and half step; the pass then walks the block in stripes. The passes share one flag word per
 * sample: a sample that becomes significant tells its neighbours at once, which steers the
 * decisions that follow. Signs stay apart from magnitudes until the result is written out as
 * bytes.
 */
#include "codecs/jpeg2000/block_decoder.h"

#include <array>
#include <bit>
#include <vector>

#include "codecs/jpeg2000/mq_decoder.h"

namespace k7z::j2k {
namespace {

// What is known of a sample: which neighbours are significant, which of the nearest four are negative, its own state.
enum Flag : uint16_t {
  // The tables rely on this order: the nearest four fill bits 0 to 3, with their signs eight bits
  // higher, and the diagonals fill bits 4 to 7, where a shift isolates them.
  kWest = 1 << 0,
  kEast = 1 << 1,
  kNorth = 1 << 2,
  kSouth = 1 << 3,
  kNorthWest = 1 << 4,
  kNorthEast = 1 << 5,
  kSouthWest = 1 << 6,
  kSouthEast = 1 << 7,
  kNeighbours = 0xFF,
  kSignificant = 1 << 12,
  kVisited = 1 << 13,  // By this plane's significance pass.
  kRefined = 1 << 14,
  kNegative = 1 << 15,
};
constexpr int kNegativeNeighbourShift = 8;

constexpr auto kZeroContexts = [] {
  std::array<std::array<uint8_t, 256>, 4> table{};
  for (const Orientation orientation : {kLL, kHL, kLH, kHH}) {
    for (unsigned flags = 0; flags <= kNeighbours; ++flags) {
      int h = std::popcount(flags & (kWest | kEast));
      int v = std::popcount(flags & (kNorth | kSouth));
      if (orientation == kHL) std::swap(h, v);
      table[orientation][flags] = uint8_t(zeroCodingContext(orientation == kHH, h, v, std::popcount(flags >> 4)));
    }
  }
  return table;
}();

// The neighbours' vote on the sign, -4..4: its size is the context, and a negative one inverts the decision. Indexed
// by the four significance flags, and the four signs above them.
constexpr auto kSignVotes = [] {
  std::array<int, 256> table{};
  for (unsigned flags = 0; flags < 256; ++flags) {
    const auto sign = [&](unsigned side) { return !(flags & side) ? 0 : flags >> 4 & side ? -1 : 1; };
    // The horizontal sum weighs 3, so the nine combinations give distinct votes. West negative and
    // north positive give -3 + 1 = -2: context 2, decision inverted.
    table[flags] = 3 * std::clamp(sign(kWest) + sign(kEast), -1, 1) + std::clamp(sign(kNorth) + sign(kSouth), -1, 1);
  }
  return table;
}();

struct Contexts {
  std::array<MqContext, 9> zero{{{kNoNeighbourStartState}}};
  std::array<MqContext, 5> sign{};
  std::array<MqContext, 3> refinement{};
  MqContext run{kRunStartState};
  MqContext uniform{kUniformState};
};

class BlockDecoder {
 public:
  explicit BlockDecoder(const CodeBlock& block) : block_(block), stride_(size_t{block.width} + 2) {
    // Clears (width + 2) * (height + 2) entries, border included, and leaves the rest
    // uninitialised. A 64x64 block uses 66 * 66 = 4356 of the 6156.
    std::fill_n(flags_.begin(), indexOf(block.width, block.height) + 1, 0);
    std::fill_n(magnitudes_.begin(), indexOf(block.width, block.height) + 1, 0);
  }

  void decode(std::span<const uint8_t> codestream) {
    std::span<const CodewordPiece> pieces = block_.codewordPieces();
    for (int pass = 0; pass < block_.decodedPasses(); ++pass) {
      raw_ = isRawPass(block_.style, pass);
      // With the bypass alone, passes 0 to 9 share a codeword, 10 and 11 form a raw one and 12
      // stands alone. Contexts outlive a codeword unless the style resets them.
      if (pass == 0 || endsCodeword(block_.style, pass - 1)) startCodeword(codestream, pieces, pass);
      if (block_.style & kResetContexts) contexts_ = {};
      // Two decoded planes give a half step of 2 in pass 0 and of 1 in passes 1 to 3.
      halfStep_ = 1u << (block_.decodedPlanes() - planesOfPasses(pass + 1));
      decodePass(kindOfPass(pass));
    }
    store();
  }

 private:
  // The longest block is 1024x4, and there is a border of one.
  static constexpr size_t kMaxPositions = 1026 * 6;

  size_t indexOf(size_t x, size_t y) const { return (y + 1) * stride_ + x + 1; }

  // Takes the codeword's pieces off the front; it has several if it runs through several layers.
  void startCodeword(std::span<const uint8_t> codestream, std::span<const CodewordPiece>& pieces, int pass) {
    codeword_.clear();
    do {
      const std::span<const uint8_t> bytes = codestream.subspan(pieces.front().offset, pieces.front().length);
      codeword_.insert(codeword_.end(), bytes.begin(), bytes.end());
      pass += pieces.front().passes;
      pieces = pieces.subspan(1);
    } while (!pieces.empty() && !endsCodeword(block_.style, pass - 1));
    mq_ = MqDecoder(codeword_);
    rawBits_ = RawDecoder(codeword_);
  }

  void decodePass(PassKind kind) {
    if (kind == kSignificance) return scan<&BlockDecoder::propagateColumn>();
    if (kind == kRefinement) return scan<&BlockDecoder::refineColumn>();
    scan<&BlockDecoder::cleanUpColumn>();
    if (block_.style & kSegmentMarks)
      for (int i = 0; i < 4; ++i) mq_.decode(contexts_.uniform);
  }

  // Stripes of four rows, column by column.
  template <void (BlockDecoder::*kColumn)(size_t, size_t)>
  void scan() {
    for (size_t top = 0; top < block_.height; top += 4)
      for (size_t x = 0; x < block_.width; ++x)
        (this->*kColumn)(indexOf(x, top), std::min<size_t>(4, block_.height - top));
  }

  bool decide(MqContext& context) { return raw_ ? rawBits_.decode() : mq_.decode(context); }

  void becomeSignificant(size_t at, size_t rowInStripe) {
    const int vote = kSignVotes[(flags_[at] & 0x0F) | (flags_[at] >> kNegativeNeighbourShift & 0x0F) << 4];
    const bool negative = decide(contexts_.sign[size_t(std::abs(vote))]) != (vote < 0 && !raw_);
    const auto withSign = [&](Flag side) { return uint16_t(negative ? side | side << kNegativeNeighbourShift : side); };
    // The magnitude lies from 2 up to 4 half steps, so 3 is the mid-point.
    magnitudes_[at] = 3 * halfStep_;
    flags_[at] |= negative ? kSignificant | kNegative : kSignificant;
    // The border lets these writes pass the block's edge without a test; scan() does not visit it.
    flags_[at - 1] |= withSign(kEast);
    flags_[at + 1] |= withSign(kWest);
    flags_[at + stride_ - 1] |= kNorthEast;
    flags_[at + stride_] |= withSign(kNorth);
    flags_[at + stride_ + 1] |= kNorthWest;
    // Samples of the stripe above must not see this one, so the upward flags are withheld.
    if (rowInStripe == 0 && (block_.style & kVerticallyCausal)) return;
    flags_[at - stride_ - 1] |= kSouthEast;
    flags_[at - stride_] |= withSign(kSouth);
    flags_[at - stride_ + 1] |= kSouthWest;
  }

  void decodeSignificance(size_t at, size_t rowInStripe) {
    if (decide(contexts_.zero[kZeroContexts[block_.orientation][flags_[at] & kNeighbours]]))
      becomeSignificant(at, rowInStripe);
  }

  void propagateColumn(size_t at, size_t rows) {
    for (size_t row = 0; row < rows; ++row, at += stride_) {
      if ((flags_[at] & kSignificant) || !(flags_[at] & kNeighbours)) continue;
      // Set even if the sample stays insignificant: it has had its decision for this plane, and
      // the clean-up must not decode another.
      flags_[at] |= kVisited;
      decodeSignificance(at, row);
    }
  }

  void refineColumn(size_t at, size_t rows) {
    for (size_t row = 0; row < rows; ++row, at += stride_) {
      if ((flags_[at] & (kSignificant | kVisited)) != kSignificant) continue;
      const size_t context = flags_[at] & kRefined ? 2 : (flags_[at] & kNeighbours) != 0;
      // The old mid-point divides the interval's two halves. From 6, with a half step of 1, a set
      // bit gives 7 and a clear one 5.
      magnitudes_[at] += decide(contexts_.refinement[context]) ? halfStep_ : -halfStep_;
      flags_[at] |= kRefined;
    }
  }

  void cleanUpColumn(size_t top, size_t rows) {
    size_t row = 0;
    if (rows == 4 && !(flags_[top] | flags_[top + stride_] | flags_[top + 2 * stride_] | flags_[top + 3 * stride_])) {
      // A clear decision leaves all four samples at zero. Their flags were 0, so there is no
      // kVisited to remove.
      if (!mq_.decode(contexts_.run)) return;
      // Bits 1 and 0 give row 2: rows 0 and 1 stay zero, row 2 is already known to be significant
      // and needs only its sign, and the loop below resumes at row 3.
      for (int bit = 0; bit < 2; ++bit) row = 2 * row + mq_.decode(contexts_.uniform);
      becomeSignificant(top + row * stride_, row);
      ++row;
    }
    for (; row < rows; ++row) {
      const size_t at = top + row * stride_;
      if (!(flags_[at] & (kSignificant | kVisited))) decodeSignificance(at, row);
      flags_[at] &= ~kVisited;
    }
  }

  // Negation wraps, so the bytes are two's complement: -5 in one byte is 0xFB. Six planes reach
  // 127 at most, which still fits one byte.
  void store() const {
    for (size_t y = 0; y < block_.height; ++y) {
      for (size_t byte = 0; byte < block_.coefficientBytes(); ++byte) {
        uint8_t* line = block_.line(y, byte);
        for (size_t x = 0, at = indexOf(0, y); x < block_.width; ++x, ++at)
          line[x] = static_cast<uint8_t>((flags_[at] & kNegative ? -magnitudes_[at] : magnitudes_[at]) >> 8 * byte);
      }
    }
  }

  const CodeBlock block_;
  const size_t stride_;
  std::array<uint16_t, kMaxPositions> flags_;
  std::array<uint32_t, kMaxPositions> magnitudes_;
  std::vector<uint8_t> codeword_;
  MqDecoder mq_;
  RawDecoder rawBits_;
  Contexts contexts_;
  bool raw_ = false;
  uint32_t halfStep_ = 0;  // Of the current plane.
};

}  // namespace

// The block's coefficients must already point at storageSize() bytes. The working state lives in a
// temporary, so calls share none of it.
void decodeBlock(const CodeBlock& block, std::span<const uint8_t> codestream) {
  BlockDecoder(block).decode(codestream);
}

}  // namespace k7z::j2k
