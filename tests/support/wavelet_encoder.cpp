/*
 * Turns planes of 16-bit codes into a wavelet stream. waveletEncoder centres and scales the
 * samples, transforms each plane in place and quantises it band by band; waveletPicture then
 * writes the levels from coarsest to finest. Within a level, writeLevel cuts the bands into
 * blocks, tokenise turns these into runs and values, and writeSegment codes the tokens of one
 * plane with Huffman trees of their own. Samples, quantisers and stream all follow the band order
 * of bandsOfLevel, so a change there reaches every stage.
 */
#include "support/wavelet_encoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <stdexcept>

#include "support/clip/byte_writer.h"
#include "support/msb_bit_writer.h"
#include "support/whole_frame_part.h"

namespace k7z::test {
namespace {

constexpr size_t kBlockSize = 1024;

// Where a band's samples lie in a plane that was transformed in place.
struct BandPlace {
  int x;
  int y;
  int step;
};

// Level 0 is the low-pass band alone, and higher levels are finer. With 5 levels, level 1 has its
// samples 32 apart at offsets of 16, and level 5 has them 2 apart at offsets of 1.
std::vector<BandPlace> bandsOfLevel(int level, int levels) {
  if (level == 0) return {{0, 0, 1 << levels}};
  const int spacing = 1 << (levels - level);
  return {{spacing, 0, 2 * spacing}, {0, spacing, 2 * spacing}, {spacing, spacing, 2 * spacing}};
}

template <class Visit>
void forEachSample(BandPlace band, int width, int height, Visit visit) {
  for (int y = band.y; y < height; y += band.step)
    for (int x = band.x; x < width; x += band.step) visit(static_cast<size_t>(y) * width + x);
}

// The values index the counts and codes in writeSegment.
enum Table { kMagnitudes, kZeroRuns, kValueRuns };

// The symbol is Huffman coded; the extra bits follow it as they are.
struct Token {
  Table table;
  int symbol;
  uint32_t extra;
  int extraBits;
};

struct Block {
  uint32_t start = 0;  // the two opening bits
  std::vector<Token> tokens;
};

// The value must not be 0.
int highestBit(uint32_t value) { return 31 - std::countl_zero(value); }

// Lengths 1 to 8 have symbols of their own, 0 to 7. Longer ones share a symbol per power of two:
// 20 gives 19 = 16 + 3, so symbol 9 with 3 in 4 extra bits. A full block of 1024 gives symbol 14,
// within the 16 there are.
Token runToken(Table table, uint32_t length) {
  if (length <= 8) return {table, static_cast<int>(length) - 1, 0, 0};
  const int bits = highestBit(length - 1);
  return {table, bits + 5, length - 1 - (1u << bits), bits};
}

// The first extra bit tells the sign, set for positive...
Token valueToken(int32_t value) {
  const auto magnitude = static_cast<uint32_t>(std::abs(value));
  const int bits = highestBit(magnitude);
  return {kMagnitudes, bits, value < 0 ? magnitude : magnitude - (1u << bits), bits + 1};
}

// Runs of zeros and of other values alternate, so the opening bits need to name only the first
// kind. {0, 0, 7, -1} becomes start 2, a zero run of 2, a value run of 2, then the two values. A
// block of zeros has no tokens at all.
Block tokenise(std::span<const int32_t> values) {
  if (std::ranges::all_of(values, [](int32_t value) { return value == 0; })) return {};
  Block block{values[0] == 0 ? 2u : 1u, {}};
  for (auto run = values.begin(); run != values.end();) {
    const bool zeros = *run == 0;
    const auto end = std::find_if(run, values.end(), [&](int32_t value) { return (value == 0) != zeros; });
    block.tokens.push_back(runToken(zeros ? kZeroRuns : kValueRuns, static_cast<uint32_t>(end - run)));
    for (; run != end; ++run)
      if (!zeros) block.tokens.push_back(valueToken(*run));
  }
  return block;
}

// A code tree as its nodes in the order of the stream: depth first, with kInner for an inner node.
using Tree = std::vector<int>;
constexpr int kInner = -1;

Tree join(const Tree& zero, const Tree& one) {
  Tree tree{kInner};
  for (const Tree* branch : {&zero, &one})
    for (const int node : *branch) tree.push_back(node);
  return tree;
}

// Joins the two rarest trees until one is left. Symbols that do not occur get no leaf. A table
// with a single symbol is a bare leaf with a code of no bits, and an unused table still needs a
// tree in the stream, hence the leaf 0.
Tree huffmanTree(const std::array<size_t, 16>& counts) {
  std::multimap<size_t, Tree> forest;
  for (int symbol = 0; symbol < 16; ++symbol)
    if (counts[symbol] > 0) forest.emplace(counts[symbol], Tree{symbol});
  while (forest.size() > 1) {
    const auto first = forest.extract(forest.begin());
    const auto second = forest.extract(forest.begin());
    forest.emplace(first.key() + second.key(), join(first.mapped(), second.mapped()));
  }
  return forest.empty() ? Tree{0} : forest.begin()->second;
}

// One leaf at every depth, and symbol 0 on both of the deepest.
Tree lopsidedTree() {
  Tree tree{0};
  // 7 is odd, so i * 7 % 16 takes each symbol once. The last one joined, 9, ends up with the 1-bit
  // code.
  for (int i = 0; i < 16; ++i) tree = i % 3 == 0 ? join(tree, {i * 7 % 16}) : join({i * 7 % 16}, tree);
  return tree;
}

struct Code {
  uint32_t bits = 0;
  int length = 0;
};

// The iterator is shared by the whole recursion, so each call picks up where the branch before it
// ended. A symbol with two leaves keeps the code of the later one.
void writeSubtree(MsbBitWriter& out, Tree::const_iterator& node, Code path, std::array<Code, 16>& codes) {
  const int symbol = *node++;
  out.put(symbol != kInner, 1);
  if (symbol != kInner) {
    out.put(symbol, 4);
    codes[symbol] = path;
    return;
  }
  for (const uint32_t branch : {0u, 1u}) writeSubtree(out, node, {path.bits << 1 | branch, path.length + 1}, codes);
}

// Counting comes first because the trees depend on it and precede the blocks that use them.
Bytes writeSegment(const std::vector<Block>& blocks, const QuantisedWavelet& quantised) {
  std::array<std::array<size_t, 16>, 3> counts{};
  for (const Block& block : blocks)
    for (const Token& token : block.tokens) ++counts[token.table][token.symbol];

  MsbBitWriter out;
  std::array<std::array<Code, 16>, 3> codes;
  for (const Table table : {kMagnitudes, kZeroRuns, kValueRuns}) {
    const Tree tree = quantised.longCodes ? lopsidedTree() : huffmanTree(counts[table]);
    auto root = tree.begin();
    writeSubtree(out, root, {}, codes[table]);
    out.alignToByte();
  }
  for (const Block& block : blocks) {
    out.put(block.start, 2);
    for (const Token& token : block.tokens) {
      const Code code = codes[token.table][token.symbol];
      out.put(code.bits, code.length).put(token.extra, token.extraBits);
    }
    out.alignToByte();
  }
  for (int i = 0; i < quantised.slack; ++i) out.put(0xA5, 8);
  if (out.bytes().size() >= 1 << 13) throw std::invalid_argument("a wavelet segment is too long");
  return out.bytes();
}

void writeLevel(clip::ByteWriter& out, const QuantisedWavelet& quantised, int level) {
  std::array<std::vector<std::vector<int32_t>>, 4> bands;
  size_t longest = 0;
  for (size_t plane = 0; plane < 4; ++plane) {
    for (const BandPlace place : bandsOfLevel(level, quantised.levels)) {
      std::vector<int32_t>& band = bands[plane].emplace_back();
      forEachSample(place, quantised.width, quantised.height,
                    [&](size_t i) { band.push_back(quantised.planes[plane][i]); });
      longest = std::max(longest, band.size());
    }
  }

  for (size_t first = 0; first < longest; first += kBlockSize) {
    // The level sits above four 13-bit segment lengths, 52 bits in all. A length of 8192 or more
    // would spill into its neighbour, which is why writeSegment throws.
    uint64_t header = level;
    clip::ByteWriter segments;
    for (const auto& bandsOfPlane : bands) {
      std::vector<Block> blocks;
      // Bands of a level can differ in size when the plane's sides do not divide evenly; a band
      // that has run out adds no block.
      for (const std::vector<int32_t>& band : bandsOfPlane)
        if (first < band.size()) blocks.push_back(tokenise({&band[first], std::min(kBlockSize, band.size() - first)}));
      const Bytes segment = writeSegment(blocks, quantised);
      header = header << 13 | segment.size();
      segments.bytes(segment);
    }
    out.u64(header).bytes(segments.view()).alignTo(16);
  }
  out.alignTo(64);
}

// The forward 5/3 lifting of `count` samples that lie `stride` apart.
void analyseLine(int32_t* line, int count, size_t stride) {
  // Mirrors the line at both ends: index -1 reads sample 1, and index count reads count - 2. This
  // needs at least two samples.
  const auto at = [&](int i) -> int32_t& { return line[(i < 0 ? 1 : i < count ? i : count - 2) * stride]; };
  // The odd samples become high-pass first, and the even ones are then updated from them. {10, 20,
  // 30, 40} becomes {10, 0, 30, 10} and then {10, 0, 33, 10}.
  for (int i = 1; i < count; i += 2) at(i) -= (at(i - 1) + at(i + 1) + 1) >> 1;
  for (int i = 0; i < count; i += 2) at(i) += (at(i - 1) + at(i + 1) + 2) >> 2;
}

// Rounds up, as sample 0 is always kept: 270 halved 5 times is 9.
int halved(int size, int times) { return (size + (1 << times) - 1) >> times; }

void analysePlane(std::vector<int32_t>& plane, int width, int height, int levels) {
  const auto row = static_cast<size_t>(width);
  // Each round works on the low-pass grid the last one left. Columns go before rows, and since the
  // lifting rounds, exact inversion has to take the rows first.
  for (int done = 0; done < levels; ++done) {
    const int spacing = 1 << done;
    for (int x = 0; x < width; x += spacing) analyseLine(&plane[x], halved(height, done), spacing * row);
    for (int y = 0; y < height; y += spacing) analyseLine(&plane[y * row], halved(width, done), spacing);
  }
}

// Quantises one band of all planes with about the given step, and answers its quantiser. `type` is 0 for LL, 2 for HH.
uint16_t quantiseBand(QuantisedWavelet& picture, BandPlace place, int type, double wantedStep) {
  int power = 0;
  // The mantissa lies in 2048 to 4095, so its top bit is implied and only 11 bits are stored. A
  // wanted step of 8192 with type 1 gives 8192 / 4 = 0.5 * 2^12: mantissa 2048, exponent 15 and a
  // step of 8192 again.
  const auto mantissa = static_cast<int>(4096 * std::frexp(wantedStep / (2 << type), &power));
  const int exponent = 27 - power;
  // Dividing by the step that the stored quantiser expresses, not the wanted one, keeps the
  // samples and the quantiser in agreement.
  const int step = static_cast<int>(std::ldexp(mantissa, 15 - exponent)) * (2 << type);
  for (std::vector<int32_t>& plane : picture.planes)
    forEachSample(place, picture.width, picture.height,
                  [&](size_t i) { plane[i] = std::clamp(plane[i] / step, -65535, 65535); });
  return static_cast<uint16_t>(exponent << 11 | (mantissa & 0x7FF));
}

}  // namespace

CodedPicture waveletPicture(const QuantisedWavelet& quantised) {
  CodedComponent component;
  clip::ByteWriter out;
  out.u16(quantised.stepCode << 4).zeros(14);
  size_t levelStart = 0;
  for (int level = 0; level <= quantised.levels; ++level) {
    writeLevel(out, quantised, level);
    // The first length includes the 16 bytes written before level 0. Levels 6 and 7 get no entry.
    if (level < 6) component.chunkLengths[level] = static_cast<uint32_t>(out.size() - levelStart);
    levelStart = out.size();
  }
  component.data = out.take();

  CodedPicture picture = wholeFramePicture(PictureCodec::Wavelet, quantised.width, quantised.height, component);
  picture.levels = static_cast<uint8_t>(quantised.levels);
  // For this codec the field carries the scale mode, which tileStream writes after the levels.
  picture.guardBits = static_cast<uint8_t>(quantised.scaleMode);
  picture.quantisation[0] = quantised.quantisers;
  return picture;
}

FrameEncoder waveletEncoder(const WaveletOptions& options) {
  // The options are copied, so the encoder may outlive the argument.
  return [options](const CodecPlanes& source) {
    constexpr size_t kSourcePlanes[] = {1, 0, 3, 2};  // the codec's order is G1, R, G2, B
    QuantisedWavelet quantised{.width = static_cast<int>(source.width),
                               .height = static_cast<int>(source.height),
                               .scaleMode = options.scaleMode};
    // Stops once the shorter side is down to 2 samples, so analyseLine has at least 3 to work on.
    // A side of 20 allows 4 levels: 20, 10, 5, 3, 2.
    while (quantised.levels < options.levels &&
           halved(std::min(quantised.width, quantised.height), quantised.levels) > 2)
      ++quantised.levels;

    const int unit = 4096 >> options.scaleMode;  // one 16-bit code
    for (size_t plane = 0; plane < 4; ++plane) {
      for (const uint16_t code : source.planes[kSourcePlanes[plane]])
        quantised.planes[plane].push_back((code - 32768) * unit + unit / 2);
      analysePlane(quantised.planes[plane], quantised.width, quantised.height, quantised.levels);
    }

    // An error in a coarser band spreads over more samples, so its step is finer, down to one code.
    size_t band = 0;
    for (int level = 0; level <= quantised.levels; ++level) {
      for (const BandPlace place : bandsOfLevel(level, quantised.levels)) {
        const int type = (place.x != 0) + (place.y != 0);
        const double step = std::max(1.0, options.step * (1 << type) / place.step);
        // at() throws if more than seven levels, or 22 bands, are asked for.
        quantised.quantisers.at(band++) = quantiseBand(quantised, place, type, step * unit);
      }
    }
    CodedPicture picture = waveletPicture(quantised);
    picture.interPlaneMode = source.interPlaneMode;
    return picture;
  };
}

}  // namespace k7z::test
