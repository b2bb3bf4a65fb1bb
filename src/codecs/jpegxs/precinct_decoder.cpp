/*
 * Decodes one row of precincts at a time into lines of coefficients. For each precinct, setUpBands
 * works out how its bands are coded, then readPacket cuts each packet into parts and decodePacket
 * turns these into counts and coefficients. Rows of a slice must be decoded in order from its
 * first: slice_ moves on through the bytes, and counts_ keeps each band's latest line of counts,
 * from which the next may be predicted.
 */
#include "codecs/jpegxs/precinct_decoder.h"

#include <algorithm>
#include <cstring>

namespace k7z::jpegxs {
namespace {

// Both round up, so nine coefficients take three groups and nine groups two runs.
size_t groupsIn(int coefficients) { return static_cast<size_t>(coefficients + kGroupSize - 1) / kGroupSize; }
size_t runsIn(size_t groups) { return (groups + kRunSize - 1) / kRunSize; }

// Takes the highest bit of a byte first and checks no bounds; readPacket sizes the significance
// part to hold a flag for every run.
bool takeBit(PartCursor& in) {
  const size_t bit = in.bit++;
  return in.part[bit / 8] >> (7 - bit % 8) & 1;
}

// Counts are four bits each from a byte border, so the shift is 4 or 0. A count below the
// truncation is raised to it, 3 becoming 5 at truncation 5, so that their difference is never
// negative.
void readRawCounts(const LineCoding& line, PartCursor& in, uint8_t* counts) {
  require(in.bit + 4 * line.groups <= in.part.size() * 8, "count part too short");
  for (size_t g = 0; g < line.groups; ++g, in.bit += 4)
    counts[g] = static_cast<uint8_t>(std::max(in.part[in.bit / 8] >> (4 - in.bit % 8) & 15, line.truncation));
}

// Gives the groups of insignificant runs, which have no codes, the code `filler`. Answers how many codes it took.
size_t spreadOverRuns(const uint8_t* codes, size_t groups, PartCursor& significance, uint8_t filler, uint8_t* out) {
  static_assert(kRunSize == sizeof(uint64_t));
  const uint64_t fillerRun = filler * uint64_t{0x0101'0101'0101'0101};
  PartCursor flags = significance;
  size_t taken = 0;
  for (size_t g = 0; g < groups; g += kRunSize) {
    // A flag of 0 marks a coded run and wraps round to a mask of all ones; a flag of 1 gives 0,
    // which selects the filler.
    const uint64_t codedMask = uint64_t{takeBit(flags)} - 1;  // A branch on the flag would be a coin toss.
    uint64_t run;
    // Loads and stores eight bytes even when fewer groups remain, so both buffers need slack
    // behind their last group.
    std::memcpy(&run, codes + taken, sizeof run);
    run = (run & codedMask) | (fillerRun & ~codedMask);
    std::memcpy(out + g, &run, sizeof run);
    // Of ten groups the second run takes two codes, and a run without codes takes none.
    taken += std::min<size_t>(kRunSize, groups - g) & codedMask;
  }
  significance = flags;
  return taken;
}

}  // namespace

// The parts of one packet. Its bands share the cursors, each going on where the one before
// stopped, so they must be decoded in order.
struct PrecinctDecoder::Packet {
  bool rawCounts = false;
  PartCursor significance;
  PartCursor counts;
  PartCursor data;
  PartCursor signs;
  size_t codeCount = 0;  // In packetCodes_.
  size_t codesTaken = 0;
};

// Counts are kept across the whole picture width, so neighbouring precincts each have their own
// stretch. The slack is for kernels that write whole words: expandUnaryCodes stores eight bytes
// even for the last code wanted.
PrecinctDecoder::PrecinctDecoder(const Codestream& stream, Resolution resolution)
    : stream_(stream), resolution_(resolution), codings_(stream.bands().size()) {
  size_t groupsOfAllBands = 0;
  for (const Band& band : stream.bands()) {
    counts_.emplace_back(groupsIn(band.width) + kLineSlack);
    groupsOfAllBands += groupsIn(band.width);
  }
  packetCodes_.resize(groupsOfAllBands + kLineSlack);
  lineScratch_.resize(groupsIn(stream.header().width) + kLineSlack);
}

// With a null out the counts are still brought up to date but no coefficients are written, which
// is enough for a later row to predict from.
void PrecinctDecoder::decodeRow(int row, const PrecinctLines* out) {
  const Header& header = stream_.header();
  const bool firstOfSlice = row % header.sliceHeight == 0;
  if (firstOfSlice) slice_ = BitReader(stream_.slice(row / header.sliceHeight));
  for (int x = 0; x < header.width; x += header.precinctWidth) {
    const Precinct precinct = stream_.readPrecinct(slice_);
    setUpBands(precinct, x, firstOfSlice);
    BitReader in(withSlack(precinct.packets));
    for (const PacketShape& shape : stream_.packets()) {
      const Band& band = stream_.bands()[shape.firstBand];
      const bool belowPicture = (row << band.precinctLinesLog2) + shape.line >= band.height;
      if (!belowPicture) decodePacket(readPacket(in, shape), shape, out);
    }
  }
}

void PrecinctDecoder::setUpBands(const Precinct& precinct, int x, bool firstOfSlice) {
  const Header& header = stream_.header();
  const int width = std::min(header.precinctWidth, header.width - x);
  BitReader modes(precinct.bandModes);
  for (size_t b = 0; b < codings_.size(); ++b) {
    const BandAxis axis = stream_.bands()[b].x;
    const BandWeight weight = header.weights[b];
    // A quantisation of 6 with gain 2 gives 4, or 3 if the band's priority is below the
    // refinement. The clamp turns negative results into 0.
    const int truncation = precinct.quantisation - weight.gain - (weight.priority < precinct.refinement ? 1 : 0);
    BandCoding& coding = codings_[b];
    coding.line = {.groups = groupsIn(axis.length(width)),
                   .truncation = std::clamp(truncation, 0, kMaxCount),
                   .uniformQuantiser = header.uniformQuantiser,
                   .separateSigns = header.separateSigns};
    coding.hasSignificance = modes.flag();
    coding.predicted = modes.flag();
    // Exact, because x is 0 or a multiple of eight columns of the coarsest level. It also makes
    // the column a multiple of the group size, on which decodePacket relies.
    coding.firstColumn = static_cast<size_t>(x >> axis.level);
    // Prediction needs the counts of the row above, which belong to another slice here. Refusing
    // it lets decoding start at any slice.
    require(!(coding.predicted && firstOfSlice), "prediction across a slice border");
  }
}

// The kernels load whole words, so a precinct at the very end of the stream is read from a copy.
ByteSpan PrecinctDecoder::withSlack(ByteSpan packets) {
  const ByteSpan all = stream_.bytes();
  // Measures from the start of the packets to the end of the stream, so they must lie within the
  // stream's own bytes.
  if (static_cast<size_t>(all.data() + all.size() - packets.data()) >= packets.size() + kPartSlack) return packets;
  paddedPackets_.assign(packets.size() + kPartSlack, 0);
  std::ranges::copy(packets, paddedPackets_.begin());
  // The span keeps the true length, so the added zeros never count as part of the packets. It
  // holds until the next padded precinct.
  return ByteSpan(paddedPackets_).first(packets.size());
}

PrecinctDecoder::Packet PrecinctDecoder::readPacket(BitReader& in, const PacketShape& shape) const {
  const Header& header = stream_.header();
  const bool rawCounts = in.flag();
  // The header fills whole bytes in both forms: 1 + 20 + 20 + 15 = 56 bits or 1 + 15 + 13 + 11 =
  // 40.
  const size_t dataSize = in.bits(header.longPacketHeaders ? 20 : 15);
  const size_t countSize = in.bits(header.longPacketHeaders ? 20 : 13);
  const size_t signSize = in.bits(header.longPacketHeaders ? 15 : 11);
  // Counts the flags of all the packet's bands, even those this resolution does not need, because
  // the parts behind them start after the last flag.
  size_t flags = 0;
  for (int b = shape.firstBand; b < shape.endBand; ++b)
    if (codings_[b].hasSignificance && !rawCounts) flags += runsIn(codings_[b].line.groups);
  // The braces evaluate in order, so the parts are cut off in stream order: flags, counts, data,
  // signs. Without separate signs the sign size is read but takes no bytes.
  return {.rawCounts = rawCounts,
          .significance = {in.bytes((flags + 7) / 8)},
          .counts = {in.bytes(countSize)},
          .data = {in.bytes(dataSize)},
          .signs = {in.bytes(header.separateSigns ? signSize : 0)}};
}

void PrecinctDecoder::decodePacket(Packet packet, const PacketShape& shape, const PrecinctLines* out) {
  // Bands that are not needed are always a packet's last.
  int endBand = shape.firstBand;
  size_t groups = 0;
  while (endBand < shape.endBand && stream_.bands()[endBand].neededAt(resolution_))
    groups += codings_[endBand++].line.groups;
  // The codes of all needed bands are expanded in one go, and takeCodes then deals them out band
  // by band.
  if (!packet.rawCounts) packet.codeCount = expandUnaryCodes(packet.counts.part, groups, packetCodes_.data());

  for (int b = shape.firstBand; b < endBand; ++b) {
    const BandCoding& coding = codings_[b];
    // Until it is overwritten, this stretch holds the counts of the band's previous line.
    uint8_t* const counts = counts_[b].data() + coding.firstColumn / kGroupSize;
    if (packet.rawCounts) {
      readRawCounts(coding.line, packet.counts, counts);
    } else {
      resolveCounts(coding.line, coding.predicted, takeCodes(packet, coding), counts);
    }
    if (!out) continue;
    int16_t* const coefficients = (*out)[b][shape.line] + coding.firstColumn;
    readGroups(coding.line, counts, packet.data, lineScratch_.data(), coefficients);
    // Must follow readGroups, since the sign part has bits only for coefficients that are not
    // zero.
    if (coding.line.separateSigns) readSeparateSigns(coding.line.groups, packet.signs, coefficients);
  }
}

// One code for each group of the packet's next line.
const uint8_t* PrecinctDecoder::takeCodes(Packet& packet, const BandCoding& coding) {
  // The answer points into packetCodes_ or lineScratch_. The latter is handed to readGroups as
  // well, so the codes must be used up before that call.
  const uint8_t* codes = packetCodes_.data() + packet.codesTaken;
  if (coding.hasSignificance) {
    const uint8_t filler = stream_.header().insignificantIsZero ? kEmptyGroup : 0;
    packet.codesTaken += spreadOverRuns(codes, coding.line.groups, packet.significance, filler, lineScratch_.data());
    codes = lineScratch_.data();
  } else {
    packet.codesTaken += coding.line.groups;
  }
  // How many codes a line takes is known only after its flags are read, so the check follows the
  // copying but comes before any code is used.
  require(packet.codesTaken <= packet.codeCount, "count part too short");
  return codes;
}

}  // namespace k7z::jpegxs
