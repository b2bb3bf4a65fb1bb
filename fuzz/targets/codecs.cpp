// The data is a frame part: a tile table and its streams, or a bare JPEG 2000 code-stream.
#include <openjpeg.h>

#include "codecs/dct/block_index.h"
#include "codecs/tile_decoder.h"
#include "container/frame/video_frame.h"
#include "decode/raw/raw_frame.h"
#include "harness.h"
#include "image/frame_sink.h"
#include "image/output_job.h"
#include "metadata/clip_info.h"
#include "metadata/metadata_store.h"
#include "runtime/endian.h"
#include "seed_clips.h"
#include "support/dct_encoder.h"
#include "support/jpegxs_encoder.h"
#include "support/openjpeg_peer.h"
#include "support/wavelet_encoder.h"
#include "support/whole_frame_part.h"

namespace k7z::fuzz {
namespace {

using namespace test;

// Reads every sample that it is offered, and stores those that it keeps in planes without slack.
class CheckingSink final : public FrameSink {
 public:
  // Four planes are laid out whatever the job's plane count is. Each is a vector of exactly width
  // times height samples with the width as its stride, so writing beyond the last row leaves the
  // block.
  explicit CheckingSink(const OutputJob& job) : destination_{.floatSamples = job.wantsFloatSamples()} {
    for (size_t plane = 0; plane < samples_.size(); ++plane) {
      samples_[plane].resize(job.planeWidth * job.planeHeight);
      destination_.planes[plane] = {samples_[plane].data(), job.planeWidth, job.planeHeight, job.planeWidth};
    }
  }

  void putRows(const DecodedRows& rows) override {
    // Copying a row touches every sample of it, even one that storeDecodedRows would leave out.
    // Samples take 4 bytes as floats and 2 otherwise, so 48 of them are 192 or 96 bytes.
    const size_t size = static_cast<size_t>(rows.width) * (destination_.floatSamples ? 4 : 2);
    for (const void* slot : rows.slots)
      if (slot) row_.assign(static_cast<const char*>(slot), size);
    storeDecodedRows(destination_, rows);
  }
  bool finish(const FrameDecodeOptions*) override { return true; }

 private:
  std::array<std::vector<uint16_t>, 4> samples_;
  // Points into samples_, whose vectors must therefore keep their sizes after the constructor.
  RowDestination destination_;
  std::string row_;
};

// The planes that the part itself claims, at the chosen size or the next smaller one that is quick to decode.
std::optional<OutputJob> chosenJob(const Input& input, const TileTable& table) {
  constexpr size_t kMaxSamples = 1 << 14;
  constexpr size_t kPlaneCounts[] = {4, 3, 1};
  constexpr size_t kSizAt = 8;
  size_t width = table.frameWidth / 2, height = table.frameHeight / 2;
  // A bare code-stream states its own size: width and height are big-endian words at bytes 8 and
  // 12, inside the SIZ segment that follows the SOC marker. They are taken as the plane's size and
  // not halved like a frame's. The length check keeps both reads inside the data.
  if (table.codecKind == CODEC_J2K_CODESTREAM && input.data.size() >= kSizAt + 8) {
    width = readBigEndian32(&input.data[kSizAt]);
    height = readBigEndian32(&input.data[kSizAt + 4]);
  }
  const int interPlaneMode = input.choices[kLook] % 3;
  // A claim of 1024 by 1024 needs shift 3, where 128 by 128 is just the 16384 samples allowed. A
  // plane so thin that shifting leaves it no samples is refused.
  for (int shift = input.choices[kSize] % 4; shift < 4; ++shift) {
    const OutputJob job{.planeWidth = width >> shift,
                        .planeHeight = height >> shift,
                        .planeCount = input.pick(kLayout, kPlaneCounts),
                        .interPlaneMode = interPlaneMode,
                        .sampleEncoding = interPlaneMode ? SampleEncoding::kSquareLaw65536 : SampleEncoding::kDctCurve,
                        .colorVersion = input.choices[kLook] & 16 ? 2 : 4,
                        .blackLevel = 4033};
    const size_t samples = job.planeWidth * job.planeHeight;
    if (samples > 0 && samples <= kMaxSamples) return job;
  }
  return std::nullopt;
}

// The variant is the number of threads that the slices are cut for.
template <CodecKind... kinds>
bool decodePart(const Input& input) {
  const std::optional<TileTable> table = parseTileTable(input.data);
  std::optional<OutputJob> job =
      table && ((table->codecKind == kinds) || ...) ? chosenJob(input, *table) : std::nullopt;
  if (!job) return false;
  if (table->codecKind == CODEC_DCT16) {
    // The index byte sets the room for the block index, from 2 bytes at 0 to 706 at the seeds' 16,
    // so the builder meets buffers of many sizes for the same tile. Its result is not used, and
    // decoding goes on either way.
    Bytes index(2 + 44 * input.choices[kIndex]);
    buildKind3BlockIndex(index, table->tiles[0].data, input.choices[kSize] % 4 != 0);
  }

  std::vector<uint16_t> blockScales(input.choices[kIndex]);
  const auto decoder = createTileDecoder(input.data, *job, 1 + input.choices[kVariant] % 4, blockScales);
  if (!decoder) return false;
  CheckingSink sink(*job);
  decoder->attachSink(sink);
  bool decoded = true;
  // Slices are decoded last to first, so none can rely on an earlier one having run. The &= still
  // calls decodeJob after a failure, and so every slice gets its turn.
  for (int slice = decoder->jobCount(); slice-- > 0;) decoded &= decoder->decodeJob(sink, *job, slice);
  return decoded;
}

// Each part at full size, and at half size for three threads, on the SIMD targets in turn.
Seeds seedsOf(const std::vector<Bytes>& parts) {
  Seeds seeds;
  for (const Bytes& part : parts) {
    // Two seeds are added per part, so half the count is the part's number; pick wraps it round
    // the SIMD targets that there are.
    const auto simdTarget = static_cast<uint8_t>(seeds.size() / 2);
    seeds.push_back({part, {0, 0, 0, 0, 16, simdTarget}});
    seeds.push_back({part, {2, 1, 1, 5, 16, simdTarget}});
  }
  return seeds;
}

Bytes partOfFrame(const Bytes& atom) {
  VideoFrame frame;
  require(parseHeaderFromMemory(atom, frame) == STATUS_OK, "a seed frame parses");
  // The header must be parsed first, as the capacity comes from the parsed frame. The part starts
  // at that size, serves as the frame's buffer, and is cut at the end to the size of the
  // code-stream.
  Bytes part(frame.codecInputCapacity());
  frame.codestreamBuffer = part;
  ClipInfo info;
  MetadataStore store;
  require(applyHeaderToClipInfo(frame, info, store, 0), "a seed frame has a picture");
  part.resize(frame.codestream().size());
  return part;
}

// The tools of ISO 15444-1 that no camera uses: tiles, precincts, layers, progressions and block styles.
Bytes generalCodestream(int number) {
  // 37 by 21 is no multiple of the tile size of 20, so tiled images get edge tiles 17 wide and 1
  // high.
  PeerImage image{.width = 37, .height = 21};
  for (int component = 0; component < 4; ++component) {
    const std::vector<uint16_t> samples = seedMosaic().samples;
    image.components.emplace_back(&samples[component], &samples[component + image.width * image.height]);
    for (int32_t& sample : image.components.back()) sample >>= 4;
  }
  return encodeWithOpenJpeg(image, [&](opj_cparameters& p) {
    p.numresolution = 3;
    p.irreversible = number % 2;
    p.prog_order = static_cast<OPJ_PROG_ORDER>(number % 5);
    // Numbers 0 to 5 each switch on one of the six code-block styles, while the five progressions
    // wrap round at 5. The lowest bit of csty announces precinct sizes, and it agrees with
    // res_spec because both follow whether the number is odd.
    p.mode = 1 << number;
    p.tcp_numlayers = 2;
    p.tcp_rates[0] = 12, p.tcp_rates[1] = 6;
    p.tile_size_on = number % 3 == 0;
    p.cp_tdx = p.cp_tdy = 20;
    p.csty = number;
    p.res_spec = number % 2;
    p.prcw_init[0] = p.prch_init[0] = 16;
  });
}

Seeds jpeg2000Seeds() {
  std::vector<Bytes> parts;
  for (const ClipDescription& clip : seedClips())
    if (clip.pictures[0].codec == PictureCodec::Jpeg2000 && isDecodable(clip))
      parts.push_back(partOfFrame(frameAtom(clip)));
  parts.push_back(readFileBytes(testDataPath("jpeg2000/older53.j2k")));  // The blocks of version 4.
  for (int number = 0; number < 6; ++number) parts.push_back(generalCodestream(number));
  return seedsOf(parts);
}

Seeds jpegXsSeeds() {
  const XsOptions variants[] = {
      {.quantisation = 6},
      {.quantisation = 4, .levelsX = 2, .levelsY = 1, .precinctUnits = 1, .inLine = true, .countModeSeed = 1},
      {.quantisation = 5, .levelsX = 3, .levelsY = 0, .plainComponents = 0, .separateSigns = true, .longHeaders = true},
      {.lossless = true, .levelsX = 1, .levelsY = 1, .sliceHeight = 1, .greenFirst = true, .countModeSeed = 2},
  };
  XsMosaic mosaic{.width = kSeedWidth, .height = 20, .depth = 12, .samples = seedMosaic().samples};
  mosaic.samples.resize(static_cast<size_t>(mosaic.width * mosaic.height));
  // Shifting by 4 brings 16-bit samples down to the 12 bits that the depth promises: 65535 becomes
  // 4095.
  for (uint16_t& sample : mosaic.samples) sample >>= 4;
  std::vector<Bytes> parts;
  // The part is given a width of 92 for a mosaic coded 96 wide, so the two sizes differ.
  for (const XsOptions& options : variants)
    parts.push_back(jpegXsFramePart(encodeJpegXs(mosaic, options), mosaic.width - 4, mosaic.height));
  return seedsOf(parts);
}

Seeds wholeFrameSeeds(std::initializer_list<FrameEncoder> encoders) {
  std::vector<Bytes> parts;
  for (const FrameEncoder& encode : encoders) parts.push_back(wholeFramePart(encode(planesOfMosaic(seedMosaic()))));
  return seedsOf(parts);
}

Seeds waveletSeeds() {
  return wholeFrameSeeds({waveletEncoder({.step = 512}), waveletEncoder({.levels = 1, .scaleMode = 0, .step = 2048}),
                          waveletEncoder({.levels = 3, .scaleMode = 2, .step = 64})});
}

Seeds dctSeeds() {
  return wholeFrameSeeds(
      {dctEncoder({.scale = 200}), dctEncoder({.version = 1, .scale = 100}), dctEncoder({.scale = 8})});
}

// Bare and tiled JPEG 2000 share one target, which is why decodePart takes a list of kinds. A part
// of a kind not listed is refused before any decoder is made.
const Target kJpeg2000("jpeg2000", decodePart<CODEC_J2K_CODESTREAM, CODEC_J2K_TILED>, jpeg2000Seeds);
const Target kJpegXs("jpegxs", decodePart<CODEC_JPEG_XS>, jpegXsSeeds);
const Target kWavelet("wavelet", decodePart<CODEC_WAVELET>, waveletSeeds);
const Target kDct("dct", decodePart<CODEC_DCT16>, dctSeeds);

}  // namespace
}  // namespace k7z::fuzz
