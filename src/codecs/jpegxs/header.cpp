/*
 * Parses the marker segments in front of the first slice into a Header. readHeader takes the first
 * three markers in fixed order, then collectSegments gathers the payloads of the rest by marker
 * without looking into them. Their readers run in the order of kSegmentTypes, not of the stream,
 * so a reader may build on fields that the picture header or an earlier row has set. Checks that
 * need several segments wait until the readers are done, and a failed check ends the parsing
 * through require.
 */
#include "codecs/jpegxs/header.h"

#include <algorithm>
#include <array>
#include <map>

namespace k7z::jpegxs {
namespace {

constexpr uint32_t kStarTetrixTransform = 3;

// From this many coefficients in a row of all components, packet headers are long whatever Lh says.
constexpr int kLongHeaderRowSize = 32752;

// No stream spends less than one bit on 32 samples, so a few bytes cannot claim gigabytes.
constexpr uint64_t kMaxSamplesPerByte = 256;

// The fields are consumed strictly in stream order and checked afterwards, so moving a read shifts
// the meaning of those behind it.
void readPicture(BitReader& in, Header& header) {
  in.bytes(8);  // Stream length, profile and level: the other fields say all that matters.
  header.width = in.field(16);
  header.height = in.field(16);
  const int precinctUnits = in.field(16);
  header.sliceHeight = in.field(16);
  const int components = in.field(8);
  const int groupSize = in.field(8);
  const int runSize = in.field(8);
  header.scaling.workingBits = in.field(8);
  header.fractionBits = in.field(4);
  const int rawCountBits = in.field(4);
  const int sliceModeAndOrder = in.field(4);
  require(in.bits(4) == kStarTetrixTransform, "not colour-filter-array data");
  header.levelsX = in.field(4);
  header.levelsY = in.field(4);
  // The flag has to stand on the left of the ||, or a wide picture would leave its bit unread. The
  // width alone decides from 8188 columns on, since 4 * 8188 = 32752.
  header.longPacketHeaders = in.flag() || header.width * kComponents >= kLongHeaderRowSize;
  in.flag();  // Whether raw counts may vary within a band; every packet says so itself.
  // Each mode takes two bits, of which the upper must be zero. The list is in stream order.
  for (bool* mode : {&header.uniformQuantiser, &header.separateSigns, &header.insignificantIsZero}) {
    require(!in.flag(), "unknown coding mode");
    *mode = in.flag();
  }

  require(components == kComponents, "a mosaic has four components");
  require(groupSize == 4 && runSize == 8 && rawCountBits == 4 && sliceModeAndOrder == 0, "unknown coding layout");
  require(header.sliceHeight > 0, "empty slices");
  require(header.fractionBits <= 8, "too many fraction bits");
  // The bounds on the levels come before the next checks because those shift by them.
  require(header.levelsX >= 1 && header.levelsX <= 5 && header.levelsY <= std::min(header.levelsX, 2),
          "unsupported wavelet levels");
  require(header.width >= 1 << header.levelsX && header.height >= 1 << header.levelsY, "picture too small");
  // Zero units stand for one precinct across the whole picture. Otherwise 3 units at five levels
  // give 24 << 5 = 768 columns, so a precinct border falls on a whole column in every band.
  header.precinctWidth = precinctUnits == 0 ? header.width : (8 * precinctUnits) << header.levelsX;
  // The width of the last precinct, 1 to precinctWidth. For 1000 columns in precincts of 256 it is
  // 999 % 256 + 1 = 232; a plain remainder would give 0 for an exact multiple.
  require((header.width - 1) % header.precinctWidth + 1 >= 1 << header.levelsX, "last precinct too narrow");
}

void readComponents(BitReader& in, Header& header) {
  for (int component = 0; component < kComponents; ++component) {
    const int depth = in.field(8);
    // The first component sets the depth and the others must agree with it.
    if (component == 0) header.scaling.depth = depth;
    require(depth == header.scaling.depth && depth >= 8 && depth <= 16, "unsupported depth");
    require(in.bits(8) == 0x11, "subsampled component");
  }
  // The working bits come from the picture header, which is why they can only be held against the
  // depth here.
  require(header.scaling.workingBits >= header.scaling.depth && header.scaling.workingBits <= 20,
          "unsupported working range");
}

// The segment's length decides how many weights there are; readHeader compares their number with
// the bands later, when the exemptions are known too. The braces guarantee that the gain is read
// before the priority.
void readWeights(BitReader& in, Header& header) {
  while (!in.rest().empty()) header.weights.push_back({.gain = in.field(8), .priority = in.field(8)});
}

// Without this segment the curve stays linear.
void readNonLinearity(BitReader& in, Header& header) {
  OutputScaling& scaling = header.scaling;
  const int type = in.field(8);
  if (type == 1) {
    scaling.curve = OutputScaling::Curve::kQuadratic;
    // The cast makes the 16 bits signed, so 0xFFFF becomes -1.
    scaling.dcOffset = static_cast<int16_t>(in.bits(16));
    return;
  }
  require(type == 2, "unknown non-linearity");
  const uint32_t toeEnd = in.bits(32);
  const uint32_t linearEnd = in.bits(32);
  scaling.slopeShift = in.field(8);
  // Both thresholds are still unsigned here. The bound of 2^24 is what lets them be cast to int
  // below.
  require(toeEnd <= linearEnd && linearEnd < 1u << 24 && scaling.slopeShift < scaling.workingBits,
          "non-linearity out of range");
  scaling.curve = OutputScaling::Curve::kExtended;
  scaling.toeEnd = static_cast<int>(toeEnd);
  scaling.linearEnd = static_cast<int>(linearEnd);
}

// The field counts the exempt components, so 1 leaves three with a wavelet, and 4 or more is
// refused.
void readWaveletExemptions(BitReader& in, Header& header) {
  header.waveletComponents = kComponents - in.field(8);
  require(header.waveletComponents >= 1, "no component has a wavelet");
}

void readColorTransform(BitReader& in, Header& header) {
  in.bits(4);
  const int extent = in.field(4);
  StarTetrixParameters& transform = header.starTetrix;
  transform.inLine = extent == 3;
  transform.redShift = in.field(4);
  transform.blueShift = in.field(4);
  require((extent == 0 || extent == 3) && transform.redShift <= 3 && transform.blueShift <= 3,
          "unknown colour transform");
}

// Positions are in units of 1/32768 sample, so 0 and 32768 become 0 and 1, and anything between
// becomes -1, which matches no pattern. The two greens must come in the order listed. Only whether
// green is first is kept: RGGB and BGGR give the same header.
void readColorPattern(BitReader& in, Header& header) {
  using Sites = std::array<int, 8>;  // x and y of red, green, green and blue.
  constexpr Sites kRggb{0, 0, 1, 0, 0, 1, 1, 1}, kBggr{1, 1, 1, 0, 0, 1, 0, 0};
  constexpr Sites kGrbg{1, 0, 0, 0, 1, 1, 0, 1}, kGbrg{0, 1, 0, 0, 1, 1, 1, 0};
  constexpr int kOneSample = 32768;
  Sites sites{};
  for (int& coordinate : sites) {
    const int position = in.field(16);
    coordinate = position % kOneSample == 0 ? position / kOneSample : -1;
  }
  header.starTetrix.greenFirst = sites == kGrbg || sites == kGbrg;
  require(header.starTetrix.greenFirst || sites == kRggb || sites == kBggr, "not a Bayer pattern");
}

// Ties a marker to its reader and says whether a stream may go without it.
struct SegmentType {
  Marker marker;
  bool required;
  void (*read)(BitReader&, Header&);
};

// The segments that may follow the picture header, in any order and at most once.
constexpr SegmentType kSegmentTypes[] = {
    {kComponentTable, true, readComponents},     {kWeightsTable, true, readWeights},
    {kNonLinearity, false, readNonLinearity},    {kWaveletExemptions, false, readWaveletExemptions},
    {kColorTransform, true, readColorTransform}, {kColorPattern, true, readColorPattern},
};

// The length counts its own two bytes: 10 means eight bytes of payload, and 2 an empty one.
ByteSpan readPayload(BitReader& in) {
  const size_t length = in.bits(16);
  require(length >= 2, "segment length under 2");
  return in.bytes(length - 2);
}

// The reader gets a BitReader over this payload alone, and bytes that it leaves unread are an
// error.
void readSegment(ByteSpan payload, void (*read)(BitReader&, Header&), Header& header) {
  BitReader in(payload);
  read(in, header);
  require(in.rest().empty(), "segment too long");
}

// The spans point into the stream and copy nothing, so the bytes must outlive the map.
std::map<uint32_t, ByteSpan> collectSegments(BitReader& in) {
  std::map<uint32_t, ByteSpan> segments;
  // A second reader peeks at the marker, so the slice header is still unread in the caller's
  // reader when the loop ends.
  while (BitReader(in.rest()).bits(16) != kSliceHeader) {
    const uint32_t marker = in.bits(16);
    const ByteSpan payload = readPayload(in);
    if (marker == kComment) continue;
    // A marker outside the table is refused, not skipped; only comments are passed over, and they
    // may be repeated.
    require(std::ranges::count(kSegmentTypes, marker, &SegmentType::marker) != 0, "unknown marker");
    require(segments.emplace(marker, payload).second, "segment given twice");
  }
  return segments;
}

}  // namespace

Header readHeader(BitReader& in) {
  // Taken before the first read, so that it counts the headers as well.
  const uint64_t streamSize = in.rest().size();
  require(in.bits(16) == kStartOfCodestream && in.bits(16) == kCapabilities, "not a JPEG XS code-stream");
  // The capabilities are stepped over by their length, without a look at their content.
  readPayload(in);
  require(in.bits(16) == kPictureHeader, "no picture header");
  Header header;
  readSegment(readPayload(in), readPicture, header);

  const std::map<uint32_t, ByteSpan> segments = collectSegments(in);
  for (const SegmentType& type : kSegmentTypes) {
    const auto found = segments.find(type.marker);
    require(found != segments.end() || !type.required, "segment missing");
    if (found != segments.end()) readSegment(found->second, type.read, header);
  }
  // With 5 and 2 levels there are 10 band types, so three wavelet components and one exempt need
  // 10 * 3 + 1 = 31 weights. Later code indexes the weights by band and relies on this.
  require(std::ssize(header.weights) == header.bandCount(), "weights do not match the bands");
  // The product is formed in 64 bits, as two 16-bit sizes times four can exceed 32. A component of
  // 4000 x 3000 needs a stream of at least 187500 bytes.
  require(uint64_t{kComponents} * header.width * header.height <= kMaxSamplesPerByte * streamSize,
          "stream too short for its picture");
  return header;
}

}  // namespace k7z::jpegxs
