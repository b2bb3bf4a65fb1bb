// What the headers of a code-stream say (ISO 15444-1 annex A, and the ATK segment of ISO 15444-2).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codecs/jpeg2000/geometry.h"
#include "codecs/jpeg2000/lifting_kernel.h"

namespace k7z::j2k {

constexpr int kMaxLevels = 32;

// From COD or COC.
struct ComponentStyle {
  int levels = 0;
  int blockWidthLog = 0;
  int blockHeightLog = 0;
  uint8_t blockStyle = 0;
  uint8_t transformation = 0;                           // 0 is the 9/7, 1 the 5/3, others name an ATK segment.
  std::array<uint8_t, kMaxLevels + 1> precinctSizes{};  // For each resolution: log2 of the height << 4 | of the width.
};

// From QCD or QCC.
struct Quantisation {
  int guardBits = 0;
  bool derived = false;          // Only the lowest band has a value.
  std::vector<uint16_t> values;  // exponent << 11 | mantissa, from the lowest band up.
};

struct ComponentCoding {
  int precision = 0;
  ComponentStyle style;
  Quantisation quantisation;
  LiftingKernel kernel;
};

enum class ProgressionOrder : uint8_t { kLRCP, kRLCP, kRPCL, kPCRL, kCPRL };

// A run of packets. The ends may lie beyond what the tile has.
struct Progression {
  int firstResolution = 0;
  int firstComponent = 0;
  int layerEnd = 0;
  int resolutionEnd = 0;
  int componentEnd = 0;
  ProgressionOrder order{};
};

// A tile with all its defaults and overrides settled.
struct Tile {
  Rect area;
  int layers = 0;
  bool packetsMayBeNumbered = false;    // SOP
  bool packetHeadersAreClosed = false;  // EPH
  std::vector<ComponentCoding> components;
  std::vector<Progression> progressions;        // At least one.
  std::vector<std::span<const uint8_t>> parts;  // The packets of each tile-part; at least one.
};

struct Codestream {
  std::span<const uint8_t> bytes;
  Rect image;
  int tileColumns = 0;
  std::vector<Tile> tiles;  // Row after row.
  bool closed = false;      // It ends with EOC, so packets that it lacks were left out, not lost.

  int componentCount() const { return static_cast<int>(tiles.front().components.size()); }
  int fewestLevels() const;
};

// Reads the main header and every tile-part header; the result points into `bytes`. Throws if they are damaged or ask
// for subsampling, a region of interest, packed packet headers, or any extension but a symmetric lifting kernel.
Codestream readCodestream(std::span<const uint8_t> bytes);

}  // namespace k7z::j2k
