/*
 * Encodes one Bayer mosaic, from samples to the finished code-stream. The Encoder's constructor
 * does the signal work: it maps the samples to a centred integer scale, lifts the sites of each
 * cell into four components, splits those to be transformed into wavelet bands and puts the bands
 * in coding order. encode() then writes the headers and walks the precincts, where writeLine
 * spreads groups of coefficients over the separate parts of a packet and writePacket joins them. A
 * band remembers the bit-plane counts of its last line for prediction, so lines have to be coded
 * from the top down, and an Encoder serves for one encode().
 */
#include "support/jpegxs_encoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <stdexcept>

#include "support/clip/byte_writer.h"
#include "support/msb_bit_writer.h"

namespace k7z::test {
namespace {

using clip::ByteWriter;

constexpr int kQuadraticBits = 18;
constexpr int kQuadraticFraction = 6;

struct Grid {
  Grid(int w, int h) : width(w), height(h), values(size_t(w) * h) {}

  int& at(int x, int y) { return values[size_t(y) * width + x]; }
  int mirrored(int x, int y) { return at(reflect(x, width), reflect(y, height)); }
  // Mirrors about the end samples: -1 becomes 1 and, for n = 8, 8 becomes 6. This keeps the
  // parity, so a neighbour past the edge still has the right colour or belongs to the right
  // wavelet half. It needs n to be at least 2.
  static int reflect(int i, int n) { return i < 0 ? -i : i >= n ? 2 * n - 2 - i : i; }

  // The values at (x0 + i dx, y0 + j dy).
  Grid every(int dx, int x0, int dy, int y0) {
    Grid part((width - x0 + dx - 1) / dx, (height - y0 + dy - 1) / dy);
    for (int y = 0; y < part.height; ++y)
      for (int x = 0; x < part.width; ++x) part.at(x, y) = at(x0 + x * dx, y0 + y * dy);
    return part;
  }

  int width;
  int height;
  std::vector<int> values;
};

Grid workingValues(const XsMosaic& mosaic, bool lossless) {
  Grid grid(mosaic.width, mosaic.height);
  std::ranges::transform(mosaic.samples, grid.values.begin(), [&](int sample) {
    if (lossless) return sample - (1 << (mosaic.depth - 1));
    // Full scale maps to 2^18, and the middle of that to 0: a 14-bit sample of 4096, a quarter of
    // the range, gives sqrt(2^34) = 2^17, which becomes 0.
    return int(std::lround(std::sqrt(std::ldexp(sample, 2 * kQuadraticBits - mosaic.depth)))) -
           (1 << (kQuadraticBits - 1));
  });
  return grid;
}

// Answers Y, Cb, Cr and the difference of the greens.
std::vector<Grid> starTetrix(Grid s, const XsOptions& o) {
  const auto rowNear = [&](int y, int dy) { return o.inLine ? y ^ 1 : y + dy; };
  const auto across = [&](int x, int y) { return s.mirrored(x - 1, y) + s.mirrored(x + 1, y); };
  const auto upright = [&](int x, int y) { return s.mirrored(x, rowNear(y, -1)) + s.mirrored(x, rowNear(y, 1)); };
  const auto diagonal = [&](int x, int y) { return across(x, rowNear(y, -1)) + across(x, rowNear(y, 1)); };
  const auto lift = [&](int column, int row, auto change) {
    for (int y = row; y < s.height; y += 2)
      for (int x = column; x < s.width; x += 2) s.at(x, y) += change(x, y);
  };
  const int red = o.greenFirst ? 1 : 0, blue = 1 - red;  // their columns
  const auto lessGreens = [&](int x, int y) { return -((across(x, y) + upright(x, y)) >> 2); };
  // The order matters, as each lift reads what the earlier ones left. Red and blue lose the mean
  // of their greens, the greens gain from the results, and the last two lifts turn the greens into
  // a difference and a mean: greens of 10 and 20, without any colour difference, give 10 - 20 =
  // -10 and then 20 + (-40 >> 3) = 15.
  lift(red, 0, lessGreens);
  lift(blue, 1, lessGreens);
  lift(red, 1, [&](int x, int y) { return ((across(x, y) << o.blueShift) + (upright(x, y) << o.redShift)) >> 3; });
  lift(blue, 0, [&](int x, int y) { return ((across(x, y) << o.redShift) + (upright(x, y) << o.blueShift)) >> 3; });
  lift(blue, 0, [&](int x, int y) { return -(diagonal(x, y) >> 2); });
  lift(red, 1, [&](int x, int y) { return diagonal(x, y) >> 3; });
  return {s.every(2, red, 2, 1), s.every(2, blue, 2, 1), s.every(2, red, 2, 0), s.every(2, blue, 2, 0)};
}

// The 5/3 wavelet along (dx, dy), which is (1, 0) or (0, 1). Answers the low-pass and the high-pass half.
std::pair<Grid, Grid> split(Grid g, int dx, int dy) {
  const auto around = [&](int x, int y) { return g.mirrored(x - dx, y - dy) + g.mirrored(x + dx, y + dy); };
  for (int y = dy; y < g.height; y += 1 + dy)
    for (int x = dx; x < g.width; x += 1 + dx) g.at(x, y) -= around(x, y) >> 1;
  for (int y = 0; y < g.height; y += 1 + dy)
    for (int x = 0; x < g.width; x += 1 + dx) g.at(x, y) += (around(x, y) + 2) >> 2;
  return {g.every(1 + dx, 0, 1 + dy, 0), g.every(1 + dx, dx, 1 + dy, dy)};
}

struct Band {
  Grid coefficients;
  int levelX = 0;
  int levelY = 0;
  std::vector<int> countsAbove{};

  int gain() const { return (levelX + levelY) / 2; }
};

// Coarse to fine.
std::vector<Band> decompose(Grid plane, const XsOptions& o) {
  std::vector<Band> bands;
  for (int level = 1; level <= o.levelsX; ++level) {
    if (level <= o.levelsY) {
      auto [low, high] = split(std::move(plane), 0, 1);
      auto [lh, hh] = split(std::move(high), 1, 0);
      bands.push_back({std::move(hh), level, level});
      bands.push_back({std::move(lh), level, level});
      plane = std::move(low);
    }
    auto [low, high] = split(std::move(plane), 1, 0);
    bands.push_back({std::move(high), level, std::min(level, o.levelsY)});
    plane = std::move(low);
  }
  bands.push_back({std::move(plane), o.levelsX, o.levelsY});
  // With 5 and 2 levels this leaves 10 bands: the lowest, one each for levels 5 to 3, which split
  // only horizontally, and three each for levels 2 and 1. writePrecinct finds its bands by this
  // order.
  std::ranges::reverse(bands);
  return bands;
}

struct PacketParts {
  bool raw = false;
  MsbBitWriter significance{}, counts{}, data{}, signs{};
};

class Encoder {
 public:
  Encoder(const XsMosaic& mosaic, const XsOptions& options)
      : o_(options),
        width_(mosaic.width / 2),
        height_(mosaic.height / 2),
        depth_(mosaic.depth),
        random_(o_.countModeSeed) {
    std::vector<Grid> components = starTetrix(workingValues(mosaic, o_.lossless), o_);
    std::vector<std::vector<Band>> decomposed;
    for (int c = 0; c < transformed(); ++c) decomposed.push_back(decompose(std::move(components[c]), o_));
    // Interleaves the components, so that type t of component c lies at t * transformed() + c and
    // one packet can take neighbouring bands. The components without a transform follow at the
    // end.
    for (size_t type = 0; type < decomposed[0].size(); ++type)
      for (std::vector<Band>& bands : decomposed) bands_.push_back(std::move(bands[type]));
    for (int c = transformed(); c < 4; ++c) bands_.push_back({std::move(components[c])});
  }

  std::vector<uint8_t> encode() {
    writeHeaders();
    for (int row = 0; row << o_.levelsY < height_; ++row) {
      if (row % o_.sliceHeight == 0) out_.u16(0xFF20).u16(4).u16(row / o_.sliceHeight);
      for (int x = 0; x < width_; x += precinctWidth()) writePrecinct(row, x);
    }
    return out_.u16(0xFF11).take();
  }

 private:
  static constexpr int kPredicted = 1, kSignificance = 2;

  int transformed() const { return 4 - o_.plainComponents; }
  int precinctWidth() const { return o_.precinctUnits ? 8 * o_.precinctUnits << o_.levelsX : width_; }
  int fraction() const { return o_.lossless ? 0 : kQuadraticFraction; }
  int quantisation() const { return o_.lossless ? 0 : o_.quantisation; }

  void writeHeaders() {
    out_.u16(0xFF10).u16(0xFF50).u16(4).u16(o_.lossless ? 0x4680 : 0x6480);
    out_.u16(0xFF12).u16(26).zeros(8).u16(width_).u16(height_).u16(o_.precinctUnits).u16(o_.sliceHeight);
    out_.u8(4).u8(4).u8(8).u8(o_.lossless ? depth_ : kQuadraticBits).u8(fraction() << 4 | 4).u8(3);
    out_.u8(o_.levelsX << 4 | o_.levelsY)
        .u8(o_.longHeaders << 7 | 0x50 | o_.separateSigns << 2 | o_.insignificantIsZero);
    out_.u16(0xFF13).u16(10);
    for (int c = 0; c < 4; ++c) out_.u8(depth_).u8(0x11);
    out_.u16(0xFF14).u16(2 + 2 * bands_.size());
    // These gains have to be the ones that writeLine subtracts from the quantisation.
    for (const Band& band : bands_) out_.u8(band.gain()).u8(0);
    if (!o_.lossless) out_.u16(0xFF16).u16(5).u8(1).u16(0);
    out_.u16(0xFF17).u16(3).u8(o_.plainComponents);
    out_.u16(0xFF18).u16(4).u8(o_.inLine ? 3 : 0).u8(o_.redShift << 4 | o_.blueShift);
    out_.u16(0xFF19).u16(18);
    for (int site = 0; site < 4; ++site) out_.u16((site % 2 ^ o_.greenFirst) << 15).u16(site / 2 << 15);
  }

  void writePrecinct(int row, int x) {
    std::vector<int> modes;
    MsbBitWriter modeBits;
    for (size_t b = 0; b < bands_.size(); ++b) {
      const int mode = o_.countModeSeed ? int(random_() % 4) : kSignificance | (bands_[b].levelX > 0 ? kPredicted : 0);
      // A slice has to decode on its own, so its first row of precincts must not predict from
      // counts of the slice above.
      modes.push_back(row % o_.sliceHeight == 0 ? mode & ~kPredicted : mode);
      modeBits.put(modes.back(), 2);
    }
    ByteWriter packets;
    const auto packet = [&](int firstBand, int bandCount, int line) {
      const int y = (row << (o_.levelsY - bands_[firstBand].levelY)) + line;
      if (y >= bands_[firstBand].coefficients.height) return;
      PacketParts parts{.raw = o_.countModeSeed && random_() % 5 == 0};
      for (int b = firstBand; b < firstBand + bandCount; ++b) writeLine(bands_[b], x, y, modes[b], parts);
      writePacket(parts, packets);
    };
    const int n = transformed();
    // The first packet joins the bands that have one line a precinct and no vertical high-pass.
    // The later ones go line by line, a band type at a time. The default options give 1 + 3 + 6 +
    // 4 = 14 packets, the last four being the plain component's lines.
    int band = (o_.levelsX - o_.levelsY + 1) * n;
    packet(0, band, 0);
    for (int lines = 1; lines < 1 << o_.levelsY; lines *= 2, band += 3 * n)
      for (int i = 0; i < 3 * lines; ++i) packet(band + i % 3 * n, n, i / 3);
    for (int i = 0; i < o_.plainComponents << o_.levelsY; ++i) packet(band + i % (4 - n), 1, i / (4 - n));
    out_.u32(packets.size() << 8 | quantisation()).u8(0).bytes(modeBits.bytes()).bytes(packets.view());
  }

  void writePacket(const PacketParts& parts, ByteWriter& out) const {
    const bool isLong = o_.longHeaders || width_ >= 8188;
    MsbBitWriter header;
    header.put(parts.raw, 1);
    header.put(parts.data.bytes().size(), isLong ? 20 : 15);
    header.put(parts.counts.bytes().size(), isLong ? 20 : 13);
    header.put(parts.signs.bytes().size(), isLong ? 15 : 11);
    out.bytes(header.bytes()).bytes(parts.significance.bytes()).bytes(parts.counts.bytes());
    out.bytes(parts.data.bytes()).bytes(parts.signs.bytes());
  }

  void writeLine(Band& band, int x, int y, int mode, PacketParts& parts) const {
    const int first = x >> band.levelX;
    // The last precinct runs to the band's own width, because a shift alone could lose a
    // coefficient: a width of 101 has 51 in its low half, but 101 >> 1 is 50.
    const int end = x + precinctWidth() >= width_ ? band.coefficients.width : (x + precinctWidth()) >> band.levelX;
    const int truncation = std::clamp(quantisation() - band.gain(), 0, 15);
    std::vector<int> counts;
    for (int i = first; i < end; i += 4)
      counts.push_back(writeGroup({&band.coefficients.at(i, y), size_t(std::min(4, end - i))}, truncation, parts));

    band.countsAbove.resize(band.coefficients.width / 4 + 1);
    int* const above = &band.countsAbove[first / 4];
    const auto prediction = [&](size_t g) { return mode & kPredicted ? std::max(above[g], truncation) : truncation; };
    for (size_t run = 0; run < counts.size(); run += 8) {
      const size_t runEnd = std::min(run + 8, counts.size());
      bool insignificant = !parts.raw && mode & kSignificance;
      // A set flag stands for the whole run of up to eight groups, whose counts are then taken to
      // be the truncation or the prediction, depending on the option.
      for (size_t g = run; g < runEnd; ++g)
        insignificant &= counts[g] == (o_.insignificantIsZero ? truncation : prediction(g));
      if (!parts.raw && mode & kSignificance) parts.significance.put(insignificant, 1);
      for (size_t g = run; g < runEnd && !insignificant; ++g) {
        // A count is at least the truncation, so it can lie at most `room` below its prediction.
        // Up to that distance falls and rises alternate; beyond it only rises remain. With
        // prediction 5 and truncation 3, the counts 5, 4, 6, 3, 7, 8 get the codes 0 to 5, each
        // sent as that many ones and a zero.
        const int room = prediction(g) - truncation, difference = counts[g] - prediction(g);
        const int code = difference > room ? difference + room : difference < 0 ? -2 * difference - 1 : 2 * difference;
        parts.raw ? parts.counts.put(counts[g], 4) : parts.counts.put(~uint64_t{1}, code + 1);
      }
    }
    std::ranges::copy(counts, above);
  }

  // Quantises uniformly, and answers the group's bit-plane count.
  int writeGroup(std::span<const int> values, int truncation, PacketParts& parts) const {
    uint64_t magnitudes[4] = {};
    for (size_t i = 0; i < values.size(); ++i)
      magnitudes[i] = (std::abs(values[i]) + (1 << fraction() >> 1)) >> fraction();
    const int count = int(std::bit_width(*std::ranges::max_element(magnitudes)));
    if (count > 15) throw std::range_error("a JPEG XS coefficient needs more than 15 bits");
    if (count <= truncation) return truncation;
    for (size_t i = 0; i < 4; ++i) {
      uint64_t& m = magnitudes[i];
      // Spreads 0 .. 2^count - 1 evenly over the planes that remain: with count 5 and truncation
      // 2, 21 becomes (21 * 15 + 32) >> 6 = 5 and 31 becomes 7. This precedes the sign, as a
      // magnitude that falls to 0 gets no separate one. Testing m first also keeps values[i] in
      // range when the last group is short.
      if (truncation > 0) m = ((m << (count - truncation + 1)) - m + (1u << count)) >> (count + 1);
      if (!o_.separateSigns || m != 0) (o_.separateSigns ? parts.signs : parts.data).put(m != 0 && values[i] < 0, 1);
    }
    for (int plane = count - truncation - 1; plane >= 0; --plane)
      for (const uint64_t m : magnitudes) parts.data.put(m >> plane, 1);
    return count;
  }

  const XsOptions o_;
  const int width_, height_, depth_;
  std::mt19937 random_;
  std::vector<Band> bands_;
  ByteWriter out_;
};

}  // namespace

std::vector<uint8_t> encodeJpegXs(const XsMosaic& mosaic, const XsOptions& options) {
  return Encoder(mosaic, options).encode();
}

std::vector<uint8_t> jpegXsFramePart(std::span<const uint8_t> stream, int width, int height, XsMargins margins) {
  ByteWriter part;
  // The size written here is that of the stream alone, without the four margin bytes in between.
  part.u8(1).u8(5).u16(width).u16(height).u16(0).u32(stream.size());
  return part.u8(margins.top).u8(margins.bottom).u8(margins.left).u8(margins.right).bytes(stream).take();
}

}  // namespace k7z::test
