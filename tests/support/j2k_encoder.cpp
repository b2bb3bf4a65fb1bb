/*
 * Turns float planes into JPEG 2000 packets and wraps the same packets in either of two headers.
 * encodeCameraStream fixes the quantisation of the bands first and then gives each plane a thread
 * with a ComponentEncoder, which transforms the plane in place and cuts its bands into precincts
 * and blocks. A packet is one HeaderBits string, filled by tag trees and pass lengths, followed by
 * the block bytes. codestream() and twin() write the stored packets out unchanged, so what they
 * declare about bands, blocks and precincts has to agree with how ComponentEncoder cut them.
 */
#include "support/j2k_encoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <future>
#include <map>
#include <tuple>

#include "support/j2k_block_encoder.h"

namespace k7z::test {
namespace {

using Bytes = CameraStream::Bytes;

constexpr int kBlockWidth = 64;
constexpr int kBlockHeight = 16;
constexpr int kPrecinctSide = 256;  // in band samples

int ceilQuotient(int value, int divisor) { return (value + divisor - 1) / divisor; }

// The transform works in place, so a band is a lattice of the picture's positions.
struct Band {
  J2kBand kind;
  int level;  // 1 is the finest

  bool highX() const { return kind == J2kBand::kHL || kind == J2kBand::kHH; }
  bool highY() const { return kind == J2kBand::kLH || kind == J2kBand::kHH; }
  int gain() const { return highX() + highY(); }
  int position(int index, bool high) const { return (index << level) + (high ? 1 << (level - 1) : 0); }
  int count(int size, bool high) const { return ceilQuotient(size - position(0, high), 1 << level); }

  // How much the synthesis amplifies an error in one coefficient.
  double errorGain() const {
    // The sums of the squared weights with which one coefficient spreads along a line; the two
    // directions are separable, so they multiply. At level 1 they are 9/6 for the low filter 1/2 1
    // 1/2, and 23/32 for the high one.
    const double n = std::ldexp(1.0, level);
    const double low = (2 * n * n + 1) / (3 * n);
    const double high = (3 * n * n + 11) / (16 * n);
    return std::sqrt((highX() ? high : low) * (highY() ? high : low));
  }
};

std::vector<Band> bandsOf(int levels) {
  std::vector<Band> bands{{J2kBand::kLL, levels}};
  for (int level = levels; level >= 1; --level)
    for (const J2kBand kind : {J2kBand::kHL, J2kBand::kLH, J2kBand::kHH}) bands.push_back({kind, level});
  return bands;
}

uint16_t quantisationValue(const Band& band, double step) {
  // frexp gives a fraction in [0.5, 1), so doubling it yields the 1.m form that encodeBlock reads
  // back. With the default step, HH at level 1 gets 2^-14 / 0.71875 = 0.6957 x 2^-13, hence the
  // exponent 2 + 1 + 13 = 16 and the mantissa 801.
  int exponent = 0;
  const double fraction = std::frexp(step / band.errorGain(), &exponent);
  return static_cast<uint16_t>((band.gain() + 1 - exponent) << 11 | static_cast<int>((2 * fraction - 1) * 2048));
}

// Calls lift(i, before, after, weight) for both analysis steps on every `pitch`-th of `size` positions.
template <typename Lift>
void analyseLine(int size, int pitch, Lift lift) {
  if (size <= pitch) return;
  // The odd positions come first, because the even ones are updated from the finished high-pass
  // values. At an end the one neighbour serves twice: with size 5 and pitch 1, position 4 takes
  // position 3 on both sides.
  for (const auto& [first, weight] : {std::pair{pitch, -0.5f}, std::pair{0, 0.25f}})
    for (int i = first; i < size; i += 2 * pitch)
      lift(i, i > 0 ? i - pitch : pitch, i + pitch < size ? i + pitch : i - pitch, weight);
}

void analyse(std::vector<float>& plane, int width, int height, int levels) {
  const auto row = [&](int y) { return plane.data() + static_cast<size_t>(y) * static_cast<size_t>(width); };
  for (int pitch = 1; pitch < 1 << levels; pitch *= 2) {
    analyseLine(height, pitch, [&](int y, int above, int below, float weight) {
      for (int x = 0; x < width; x += pitch) row(y)[x] += weight * (row(above)[x] + row(below)[x]);
    });
    for (int y = 0; y < height; y += pitch)
      analyseLine(width, pitch,
                  [&](int x, int l, int r, float weight) { row(y)[x] += weight * (row(y)[l] + row(y)[r]); });
  }
}

class HeaderBits {
 public:
  void put(uint32_t value, int count = 1) {
    while (count-- > 0) {
      if (free_ == 0) {
        // A byte after 0xFF holds seven bits and keeps its top bit 0, so that the header cannot
        // form a marker code. finish() guards a last 0xFF in the same way, and needs at least one
        // bit to have been put.
        free_ = !bytes_.empty() && bytes_.back() == 0xFF ? 7 : 8;
        bytes_.push_back(0);
      }
      bytes_.back() |= static_cast<uint8_t>((value >> count & 1) << --free_);
    }
  }

  Bytes finish() {
    if (bytes_.back() == 0xFF) bytes_.push_back(0);
    return bytes_;
  }

 private:
  Bytes bytes_;
  int free_ = 0;
};

class TagTreeEncoder {
 public:
  TagTreeEncoder(int width, int height)
      : top_(static_cast<int>(std::bit_width(unsigned(std::max(width, height) - 1)))) {}

  void set(int x, int y, int value) {
    // A node holds the minimum of the leaves below it, and encode() sends ancestors first, so all
    // leaves have to be set before the first encode().
    for (int level = 0; level <= top_; ++level) at(level, x, y).value = std::min(at(level, x, y).value, value);
  }

  // Says what the leaf's value is, or that it is at least `limit`.
  void encode(HeaderBits& bits, int x, int y, int limit) {
    int bound = 0;
    for (int level = top_; level >= 0; --level) {
      Node& node = at(level, x, y);
      // A leaf cannot be below its ancestors, so the search starts at the bound carried down; a 0
      // raises it and a 1 fixes the value. The node keeps its state, so later leaves don't repeat
      // those bits: for leaves 3 and 4 the root sends 0001, then the leaves send 1 and 01.
      for (bound = std::max(bound, node.bound); bound < limit && !node.known;) {
        node.known = bound == node.value;
        bits.put(node.known);
        if (!node.known) ++bound;
      }
      node.bound = bound;
    }
  }

 private:
  struct Node {
    int value = 1000;
    int bound = 0;
    bool known = false;
  };

  Node& at(int level, int x, int y) { return nodes_[{level, x >> level, y >> level}]; }

  int top_;
  std::map<std::tuple<int, int, int>, Node> nodes_;
};

void putPassLengths(HeaderBits& bits, const std::vector<uint32_t>& lengths) {
  // The number of passes less one, in fields of growing width where all ones lead on to the next:
  // 7 passes leave 6, written 1, 1, 11, 00001. The list must not be empty, and 164 passes are the
  // most that fit.
  uint32_t rest = static_cast<uint32_t>(lengths.size()) - 1;
  for (const int width : {1, 1, 2, 5, 7}) {
    const uint32_t escape = (1u << width) - 1;
    bits.put(std::min(rest, escape), width);
    if (rest < escape) break;
    rest -= escape;
  }
  // One width serves all lengths. It starts at 3 bits and grows by one for each 1 before the 0: a
  // longest pass of 40 bytes needs 6 bits, so 1110 is sent.
  const int lengthBits = std::max(3, static_cast<int>(std::bit_width(std::ranges::max(lengths))));
  bits.put(~1u, lengthBits - 2);
  for (const uint32_t length : lengths) bits.put(length, lengthBits);
}

class ComponentEncoder {
 public:
  ComponentEncoder(const CameraStream& stream, std::vector<float> plane)
      : stream_(stream), bands_(bandsOf(stream.options.levels)), coefficients_(std::move(plane)) {
    analyse(coefficients_, stream.width, stream.height, stream.options.levels);
  }

  Bytes encodeResolution(int resolution) const {
    // A band of resolution r > 0 has level `levels` - r + 1, so 256 of its samples span this many
    // picture positions: with 5 levels, 8192 at resolutions 0 and 1, and 512 at resolution 5.
    const int span = kPrecinctSide << (stream_.options.levels - std::max(resolution - 1, 0));
    Bytes chunk;
    for (int y = 0; y < ceilQuotient(stream_.height, span); ++y) {
      for (int x = 0; x < ceilQuotient(stream_.width, span); ++x) {
        HeaderBits bits;
        Bytes body;
        bits.put(1);
        for (int band = std::max(3 * resolution - 2, 0); band <= 3 * resolution; ++band)
          encodePrecinctBand(static_cast<size_t>(band), x * kPrecinctSide, y * kPrecinctSide, bits, body);
        for (const Bytes& part : {bits.finish(), body}) chunk.insert(chunk.end(), part.begin(), part.end());
      }
    }
    return chunk;
  }

 private:
  int bitPlanes(size_t band) const { return stream_.options.guardBits + (stream_.quantisation[band] >> 11) - 1; }

  EncodedBlock encodeBlock(size_t number, int left, int top, int width, int height) const {
    const Band& band = bands_[number];
    const int value = stream_.quantisation[number];
    // The step is rebuilt from the stored value, not taken from the options, so that it is the one
    // a decoder reads. The limit below keeps the indices within bitPlanes(), or the number of
    // missing planes would go negative, and the cap of 30 keeps them inside int32_t.
    const double step = std::ldexp(1 + (value & 2047) / 2048.0, band.gain() - (value >> 11));
    const double limit = std::ldexp(1.0, std::min(bitPlanes(number), 30)) - 1;
    std::vector<int32_t> indices;
    for (int y = top; y < top + height; ++y) {
      const float* row = &coefficients_[size_t(band.position(y, band.highY())) * size_t(stream_.width)];
      for (int x = left; x < left + width; ++x)
        indices.push_back(static_cast<int32_t>(std::clamp(row[band.position(x, band.highX())] / step, -limit, limit)));
    }
    return encodeJ2kBlock(indices, width, height, band.kind);
  }

  void encodePrecinctBand(size_t number, int left, int top, HeaderBits& bits, Bytes& body) const {
    const Band& band = bands_[number];
    const int width = std::min(kPrecinctSide, band.count(stream_.width, band.highX()) - left);
    const int height = std::min(kPrecinctSide, band.count(stream_.height, band.highY()) - top);
    // Precincts are counted for the whole resolution, and a band can run out earlier: at width
    // 513, level 1 has two columns of precincts, but its high half has just 256 samples and adds
    // nothing to the second.
    if (width <= 0 || height <= 0) return;
    const int columns = ceilQuotient(width, kBlockWidth);
    const int rows = ceilQuotient(height, kBlockHeight);

    TagTreeEncoder firstLayers(columns, rows);
    TagTreeEncoder missingPlanes(columns, rows);
    std::vector<EncodedBlock> blocks;
    for (int i = 0; i < columns * rows; ++i) {
      const int x = i % columns * kBlockWidth;
      const int y = i / columns * kBlockHeight;
      blocks.push_back(
          encodeBlock(number, left + x, top + y, std::min(kBlockWidth, width - x), std::min(kBlockHeight, height - y)));
      firstLayers.set(i % columns, i / columns, blocks.back().planes == 0);
      missingPlanes.set(i % columns, i / columns, bitPlanes(number) - blocks.back().planes);
    }
    // This needs its own pass, because the trees must know all blocks first. An empty block has
    // the value 1 in firstLayers, so the limit of 1 ends its entry there.
    for (int i = 0; i < columns * rows; ++i) {
      const EncodedBlock& block = blocks[static_cast<size_t>(i)];
      firstLayers.encode(bits, i % columns, i / columns, 1);
      if (block.planes == 0) continue;
      missingPlanes.encode(bits, i % columns, i / columns, 1000);
      putPassLengths(bits, block.passLengths);
      body.insert(body.end(), block.bytes.begin(), block.bytes.end());
    }
  }

  const CameraStream& stream_;
  std::vector<Band> bands_;
  std::vector<float> coefficients_;
};

struct Field {
  int value;
  int size;
};

void put(Bytes& out, std::initializer_list<Field> fields) {
  for (const auto& [value, size] : fields)
    for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> 8 * i));
}

void putSiz(Bytes& out, const CameraStream& stream, int capabilities) {
  const int components = static_cast<int>(stream.chunks.size());
  put(out, {{0xFF4F, 2}, {0xFF51, 2}, {38 + 3 * components, 2}, {capabilities, 2}});
  for (int i = 0; i < 2; ++i) put(out, {{stream.width, 4}, {stream.height, 4}, {0, 4}, {0, 4}});
  put(out, {{components, 2}});
  for (int c = 0; c < components; ++c) put(out, {{stream.options.bitDepth - 1, 1}, {1, 1}, {1, 1}});
}

void putPoc(Bytes& out, const CameraStream& stream, int layerEnd) {
  const int components = static_cast<int>(stream.chunks.size());
  put(out, {{0xFF5F, 2}, {2 + 7 * components, 2}});
  for (int c = 0; c < components; ++c)
    put(out, {{0, 1}, {c, 1}, {layerEnd, 2}, {stream.options.levels + 1, 1}, {c + 1, 1}, {2, 1}});
}

void putCodAndQcd(Bytes& out, const CameraStream& stream, int transformation) {
  const int levels = stream.options.levels;
  // The block sides are given as exponents less 2: 4 for 64 and 2 for 16. The precinct byte 0x88
  // means 2^8 samples of LL, and 0x99 means 2^9 of a higher resolution, which is kPrecinctSide in
  // each of its bands.
  put(out, {{0xFF52, 2}, {13 + levels, 2}, {1, 1}, {2, 1}, {1, 2}, {0, 1}});
  put(out, {{levels, 1}, {4, 1}, {2, 1}, {0x0E, 1}, {transformation, 1}, {0x88, 1}});
  out.insert(out.end(), static_cast<size_t>(levels), 0x99);
  put(out, {{0xFF5C, 2}, {5 + 6 * levels, 2}, {stream.options.guardBits << 5 | 2, 1}});
  for (const uint16_t value : stream.quantisation) put(out, {{value, 2}});
}

// `spare` bytes that will follow are counted into the last tile-part.
void putTileParts(Bytes& out, const CameraStream& stream, int announcedParts, int spare) {
  for (size_t c = 0; c < stream.chunks.size(); ++c) {
    const Bytes stored = stream.storedComponent(c);
    // The length runs from the 0xFF90 marker to the end of the packets. `stored` has 14 bytes of
    // room for the header written here and two spare ones at its end, so packets of 1000 bytes
    // give 1016 stored and a length of 1014.
    const int length = static_cast<int>(stored.size()) - 2 + (c + 1 == stream.chunks.size() ? spare : 0);
    put(out, {{0xFF90, 2}, {10, 2}, {0, 2}, {length, 4}, {static_cast<int>(c), 1}, {announcedParts, 1}, {0xFF93, 2}});
    out.insert(out.end(), stored.begin() + 14, stored.end() - 2);
  }
}

}  // namespace

Bytes CameraStream::storedComponent(size_t component) const {
  Bytes out(14);
  for (const Bytes& chunk : chunks[component]) out.insert(out.end(), chunk.begin(), chunk.end());
  out.resize(out.size() + 2);
  return out;
}

Bytes CameraStream::codestream() const {
  Bytes out;
  putSiz(out, *this, 0x8040);
  putPoc(out, *this, 2);
  // Carries the weights of analyseLine in reverse order, as synthesis undoes the last lifting step
  // first.
  put(out, {{0xFF79, 2}, {19, 2}, {0x4A02, 2}, {0x3F800000, 4}, {2, 1}});
  put(out, {{1, 1}, {std::bit_cast<int>(0.25f), 4}, {1, 1}, {std::bit_cast<int>(-0.5f), 4}});
  putCodAndQcd(out, *this, 2);
  putTileParts(out, *this, 4, 2);
  put(out, {{0, 2}});
  return out;
}

Bytes CameraStream::twin() const {
  Bytes out;
  putSiz(out, *this, 0);
  putCodAndQcd(out, *this, 0);
  putPoc(out, *this, 1);
  putTileParts(out, *this, static_cast<int>(chunks.size()), 0);
  put(out, {{0xFFD9, 2}});
  return out;
}

CameraStream encodeCameraStream(const J2kPicture& picture, const CameraStreamOptions& options) {
  CameraStream stream{picture.width, picture.height, options, {}, {}};
  // The encoders read the quantisation through a reference to `stream`, so it has to be complete
  // before the first thread starts. From then on only `chunks` changes, which the threads don't
  // touch.
  for (const Band& band : bandsOf(options.levels)) stream.quantisation.push_back(quantisationValue(band, options.step));

  std::vector<std::future<std::vector<Bytes>>> components;
  for (const std::vector<float>& plane : picture.planes) {
    components.push_back(std::async(std::launch::async, [&] {
      const ComponentEncoder encoder(stream, plane);
      std::vector<Bytes> chunks;
      for (int resolution = 0; resolution <= options.levels; ++resolution)
        chunks.push_back(encoder.encodeResolution(resolution));
      return chunks;
    }));
  }
  for (auto& component : components) stream.chunks.push_back(component.get());
  return stream;
}

}  // namespace k7z::test
