/*
 * Turns the marker segments that hold a JPEG 2000 frame's coding parameters into the settings of a
 * tile. read picks a reader by marker, and the readers collect their results in tile_, order_ and
 * kernels_. Styles and quantisers pass through setStyle and setQuantisation, where ranks decide,
 * so a segment of lower rank cannot undo one of higher rank, whichever comes first. forTile gives
 * a copy that takes a tile's own segments on top of those read so far. settle comes last, as it
 * checks what can only be judged when all segments are in.
 */
#include "codecs/jpeg2000/marker_segments.h"

#include <bit>
#include <cmath>
#include <utility>

#include "codecs/jpeg2000/code_block.h"
#include "codecs/stream_error.h"

namespace k7z::j2k {
namespace {

enum Marker : uint16_t {
  kCod = 0xFF52,
  kCoc = 0xFF53,
  kQcd = 0xFF5C,
  kQcc = 0xFF5D,
  kPoc = 0xFF5F,
  kAtk = 0xFF79,
};

// TLM, PLM, PLT, CRG and COM; then MCT, MCC, MCO and CBD, which only bear on the components after a colour transform.
constexpr uint16_t kSkippedMarkers[] = {0xFF55, 0xFF57, 0xFF58, 0xFF63, 0xFF64, 0xFF74, 0xFF75, 0xFF77, 0xFF78};

// Every tile holds a copy of these lists. All are far above what encoders write.
constexpr size_t kMaxProgressions = 64;
// Includes the two built-in kernels, so segments can add six.
constexpr size_t kMaxKernels = 8;
constexpr size_t kMaxLiftingSteps = 8;

constexpr uint8_t kHasPrecincts = 0x01;

ProgressionOrder readOrder(ByteBuffer& in) {
  const auto order = static_cast<ProgressionOrder>(in.readUInt8());
  require(order <= ProgressionOrder::kCPRL, "unknown progression order");
  return order;
}

ComponentStyle readComponentStyle(ByteBuffer& in, bool hasPrecincts) {
  ComponentStyle style;
  style.levels = in.readUInt8();
  style.blockWidthLog = in.readUInt8() + 2;
  style.blockHeightLog = in.readUInt8() + 2;
  // Both logarithms already include the 2 added above, so a block has at most 4096 samples: 64 by
  // 64 gives 6 + 6 = 12.
  require(style.levels <= kMaxLevels && style.blockWidthLog + style.blockHeightLog <= 12, "levels or blocks too large");
  // Version 4 frames announce the same data with and without bit 6, so it means nothing.
  const uint8_t blockStyle = in.readUInt8();
  require(blockStyle < 0x80, "unknown block style");
  style.blockStyle = blockStyle & (kBypass | kResetContexts | kTerminateAll | kVerticallyCausal | kSegmentMarks);
  style.transformation = in.readUInt8();
  for (size_t resolution = 0; resolution <= size_t(style.levels); ++resolution) {
    const uint8_t sizes = hasPrecincts ? in.readUInt8() : 0xFF;
    // Each half of the byte is the logarithm of one side. Above the lowest resolution, the bands
    // have precincts of half the size, so neither may be 0. FF, used when the segment gives no
    // sizes, makes both 15.
    require(resolution == 0 || ((sizes & 0x0F) && (sizes & 0xF0)), "a precinct is too small to halve");
    style.precinctSizes[resolution] = sizes;
  }
  return style;
}

Quantisation readQuantisation(ByteBuffer& in) {
  enum Kind { kNone, kDerived, kExpounded };
  const uint8_t head = in.readUInt8();
  const int kind = head & 0x1F;
  require(kind <= kExpounded, "unknown quantisation");
  Quantisation quantisation{.guardBits = head >> 5, .derived = kind == kDerived};
  // Stops at one value for the lowest band and three for each possible level; bytes beyond that
  // stay unread. Without quantisation, a byte has only an exponent in its top five bits, which
  // moves to the top of the 16-bit form: 48 hex becomes 4800.
  while (in.remaining() > 0 && quantisation.values.size() < 3 * kMaxLevels + 1)
    quantisation.values.push_back(kind == kNone ? static_cast<uint16_t>(in.readUInt8() >> 3 << 11) : in.readUInt16());
  return quantisation;
}

float readKernelNumber(ByteBuffer& in, int type) {
  require(type <= 3, "unknown number type");
  const double value = type == 0   ? static_cast<int8_t>(in.readUInt8())
                       : type == 1 ? in.readInt16()
                       : type == 2 ? in.readFloat()
                                   : std::bit_cast<double>(in.readUInt64());
  // This also refuses a NaN, for which the comparison is false, and keeps the later conversion to
  // int32_t in range.
  require(std::abs(value) <= 32768, "a kernel's number is out of range");
  return static_cast<float>(value);
}

LiftingStep readLiftingStep(ByteBuffer& in, bool reversible, int numberType) {
  LiftingStep step;
  if (reversible) {
    step.shift = in.readUInt8();
    step.offset = static_cast<int32_t>(readKernelNumber(in, numberType));
  }
  // The count of coefficients: a single one serves both neighbours.
  require(in.readUInt8() == 1, "a lifting step reaches beyond the nearest neighbours");
  step.weight = readKernelNumber(in, numberType);
  // A shift by 32 or more would be undefined on a 32-bit integer.
  require(!reversible || (step.shift < 32 && step.weight == std::trunc(step.weight)), "a reversible step is not whole");
  return step;
}

}  // namespace

CodingSegments::CodingSegments(const std::vector<int>& precisions)
    : ranks_(precisions.size()), kernels_{{0, LiftingKernel::irreversible97()}, {1, LiftingKernel::reversible53()}} {
  for (const int precision : precisions) tile_.components.push_back({.precision = precision});
}

// Later segments change only the copy. Its first POC replaces the inherited progressions instead
// of adding to them.
CodingSegments CodingSegments::forTile() const {
  CodingSegments copy = *this;
  copy.inTile_ = copy.progressionsInherited_ = true;
  return copy;
}

void CodingSegments::read(uint16_t marker, ByteBuffer& body) {
  switch (marker) {
    case kCod: return readCod(body);
    case kCoc: return readCoc(body);
    case kQcd: return readQcd(body);
    case kQcc: return readQcc(body);
    case kPoc: return readPoc(body);
    case kAtk: return readAtk(body);
    default: require(std::ranges::count(kSkippedMarkers, marker) > 0, "a marker segment that no frame uses");
  }
}

// Quantisers and kernels are checked here because a QCD may come before the COD that sets the
// levels, and an ATK after the style that names its kernel. Five levels need 3 * 5 + 1 = 16
// values, or one if the others derive from it. tile_ itself stays unchanged.
Tile CodingSegments::settle() const {
  Tile tile = tile_;
  require(tile.layers > 0, "no COD");
  for (ComponentCoding& component : tile.components) {
    const size_t valuesNeeded = component.quantisation.derived ? 1 : size_t(3 * component.style.levels + 1);
    require(component.quantisation.values.size() >= valuesNeeded, "a band has no quantiser");
    require(kernels_.contains(component.style.transformation), "unknown wavelet kernel");
    component.kernel = kernels_.at(component.style.transformation);
  }
  // Without a POC, a single progression covers all layers, resolutions and components, in the
  // order from the COD.
  if (tile.progressions.empty())
    tile.progressions.push_back({0, 0, tile.layers, kMaxLevels + 1, static_cast<int>(ranks_.size()), order_});
  return tile;
}

// Up to 256 components, the numbers 0 to 255 fit into one byte.
size_t CodingSegments::readComponentNumber(ByteBuffer& in) const {
  return ranks_.size() > 256 ? in.readUInt16() : in.readUInt8();
}

// An equal rank overwrites, so the later of two such segments counts. A lower rank is dropped
// without an error.
void CodingSegments::setStyle(size_t component, int rank, const ComponentStyle& style) {
  require(component < ranks_.size(), "no such component");
  if (rank < ranks_[component].style) return;
  ranks_[component].style = rank;
  tile_.components[component].style = style;
}

void CodingSegments::setQuantisation(size_t component, int rank, const Quantisation& quantisation) {
  require(component < ranks_.size(), "no such component");
  if (rank < ranks_[component].quantisation) return;
  ranks_[component].quantisation = rank;
  tile_.components[component].quantisation = quantisation;
}

void CodingSegments::readCod(ByteBuffer& in) {
  const uint8_t flags = in.readUInt8();
  require(flags < 8, "unknown coding style");
  tile_.packetsMayBeNumbered = flags & 2;
  tile_.packetHeadersAreClosed = flags & 4;
  order_ = readOrder(in);
  tile_.layers = in.readUInt16();
  in.skip(1);  // The colour transform: planes are delivered as they are coded.
  const ComponentStyle style = readComponentStyle(in, flags & kHasPrecincts);
  // Components that already have a style of higher rank keep it.
  for (size_t component = 0; component < ranks_.size(); ++component) setStyle(component, rankOf(false), style);
}

void CodingSegments::readCoc(ByteBuffer& in) {
  const size_t component = readComponentNumber(in);
  const uint8_t flags = in.readUInt8();
  require(flags <= kHasPrecincts, "unknown coding style");
  setStyle(component, rankOf(true), readComponentStyle(in, flags & kHasPrecincts));
}

void CodingSegments::readQcd(ByteBuffer& in) {
  const Quantisation quantisation = readQuantisation(in);
  for (size_t component = 0; component < ranks_.size(); ++component)
    setQuantisation(component, rankOf(false), quantisation);
}

void CodingSegments::readQcc(ByteBuffer& in) {
  // Read in a statement of its own, since the order in which function arguments are evaluated is
  // not fixed.
  const size_t component = readComponentNumber(in);
  setQuantisation(component, rankOf(true), readQuantisation(in));
}

void CodingSegments::readPoc(ByteBuffer& in) {
  if (std::exchange(progressionsInherited_, false)) tile_.progressions.clear();
  while (in.remaining() > 0) {
    require(tile_.progressions.size() < kMaxProgressions, "too many progressions");
    // Initialisers in braces are evaluated from left to right, so these reads follow the order of
    // the bytes.
    Progression& run = tile_.progressions.emplace_back(Progression{
        .firstResolution = in.readUInt8(),
        .firstComponent = static_cast<int>(readComponentNumber(in)),
        .layerEnd = in.readUInt16(),
        .resolutionEnd = in.readUInt8(),
        .componentEnd = static_cast<int>(readComponentNumber(in)),
        .order = readOrder(in),
    });
    // One byte cannot hold 256, so 0 stands for it. The end may thus lie above the number of
    // components.
    if (run.componentEnd == 0) run.componentEnd = 256;
  }
}

// The head packs the index into its low byte, the number type into the next three bits, and flags
// above. For example, 5902 hex means index 2, 16-bit integers, reversible, and a first step on the
// even samples.
void CodingSegments::readAtk(ByteBuffer& in) {
  constexpr uint16_t kSymmetricAndMirrored = 0x4800;
  const uint16_t head = in.readUInt16();
  const auto index = static_cast<uint8_t>(head);
  const int numberType = head >> 8 & 7;
  // Indexes 0 and 1 belong to the built-in kernels.
  require(index >= 2 && kernels_.size() < kMaxKernels, "a kernel's index is not free");
  require((head & kSymmetricAndMirrored) == kSymmetricAndMirrored, "a kernel is not symmetric");

  LiftingKernel kernel{.reversible = (head & 0x1000) != 0, .firstParity = head >> 13 & 1};
  if (!kernel.reversible) kernel.scale = readKernelNumber(in, numberType);
  const size_t stepCount = in.readUInt8();
  // A scale of 0 is refused because odd samples are divided by it. Reversible kernels keep the
  // default of 1.
  require(kernel.scale != 0 && stepCount >= 1 && stepCount <= kMaxLiftingSteps, "a kernel is malformed");
  while (kernel.steps.size() < stepCount) kernel.steps.push_back(readLiftingStep(in, kernel.reversible, numberType));
  // Stored only once every step has been read and checked; a kernel already at this index is
  // replaced.
  kernels_[index] = std::move(kernel);
}

}  // namespace k7z::j2k
