/*
 * Drives the library's C interface as a host would: it opens a clip, walks its lists, reads sound
 * and tracks, and then decodes a frame. The choices of an input pick the frames, sizes, looks and
 * slower extras. Query results are mostly dropped, and the verdict that comes back is whether the
 * last decode succeeded, while a buffer size beyond the limit ends the process through require.
 * Picture sizes are capped so that an input stays quick.
 */
#include "host_calls.h"

#include "runtime/buffer_pool.h"
#include "runtime/numbers.h"
#include "support/host.h"
#include "support/host_job.h"
#include "support/host_trim.h"

namespace k7z::fuzz {
namespace {

using namespace test;

constexpr uint64_t kMaxPixels = 1 << 16;

// The first items of a list, its last, and one past its end.
std::array<uint64_t, 4> someOf(uint64_t count) { return {0, 1, count - 1, count}; }

void readText(const char* text) {
  if (text) TextSink().set(text);
}

// A buffer that a host must provide is something that a small file could otherwise inflate.
uint64_t bounded(uint64_t size) {
  // The limit is 64 MiB. Callers pass a size through here before they allocate, so an inflated one
  // ends the run here and not in the allocator.
  require(size <= 64 << 20, "a small file asks for small buffers");
  return size;
}

void queryMetadata(ClipHandle* clip) {
  TextSink sink;
  for (uint64_t index = 0; index < K7Z_ABH(clip); ++index) {
    K7Z_ABJ(clip, index, &sink);
    K7Z_ABN(clip, index, &sink);
    K7Z_ABL(clip, index);
    K7Z_ABP(clip, index);
  }
  for (uint32_t query = 0; query < 8; ++query) {
    K7Z_ACS(clip, query);
    K7Z_ACT(clip, query);
    int32_t code = 0;
    readText(K7Z_ACU(clip, static_cast<int32_t>(query), &code));
  }
  uint8_t identifier[16];
  K7Z_AAU(clip, identifier);
  K7Z_ABC(clip);
  K7Z_ACG(clip);
  K7Z_ACH(clip);
  K7Z_SAC(K7Z_ACB(clip));
}

void queryFrames(ClipHandle* clip) {
  // For an empty list, count - 1 wraps to the largest 64-bit number, so the calls then get only
  // indexes out of range: 0, 1, that maximum and 0 again.
  for (const uint64_t frame : someOf(K7Z_AAX(clip))) {
    for (const auto timecode : {K7Z_ABD, K7Z_ABE, K7Z_ABF}) readText(timecode(clip, frame));
    const HostStore store;
    const HostStore external;
    uint8_t changed = 0;
    K7Z_ACF(clip, store, frame, external, &changed);
    K7Z_ADC(clip, frame);
  }
}

void queryFiles(ClipHandle* clip) {
  uint64_t frames = 0, blocks = 0, offset = 0, size = 0;
  for (uint64_t file = 0; file < K7Z_ABY(clip); ++file) {
    readText(K7Z_ABZ(clip, file, &frames, &blocks));
    for (const uint64_t frame : someOf(frames)) K7Z_ACA(clip, file, frame % 2, frame, &offset, &size);
    for (const uint64_t block : someOf(blocks)) K7Z_ACC(clip, file, block, &offset, &size);
  }
  TextSink sink;
  for (uint64_t file = 0; file < K7Z_ACL(clip); ++file) K7Z_ACM(clip, file, &sink);
  K7Z_ACD(clip, &offset, &size);
  bounded(std::max(offset, size));
  // Copying the header reads each of its bytes, so a size that reaches too far shows up here.
  if (const uint8_t* header = nullptr; K7Z_ACJ(clip, &header, &size) && header) sink.text.assign(header, header + size);
}

void readAudio(ClipHandle* clip) {
  constexpr int32_t kLevels[] = {6, -60, 60, 0};
  uint64_t capacity = 0;
  for (const uint64_t block : someOf(K7Z_AAZ(clip, &capacity))) {
    Bytes buffer(bounded(capacity));
    uint64_t size = capacity;
    K7Z_AAJ(clip, block, buffer.data(), &size, nullptr);
    // The call before may have changed size through its pointer, so the full capacity is set again
    // inside the argument.
    K7Z_ADF(clip, block, buffer.data(), &(size = capacity));
  }
  for (const uint64_t first : someOf(K7Z_ABA(clip))) {
    constexpr uint64_t kCount = 50;
    Bytes buffer(kCount * 4 * K7Z_AAY(clip));
    uint64_t count = kCount;
    K7Z_AAK(clip, first, &count, buffer.data(), buffer.size(), first % 2 ? kLevels : nullptr);
    K7Z_ADG(clip, first, &(count = kCount), buffer.data(), buffer.size());
  }
  for (const uint64_t channel : someOf(K7Z_AAY(clip))) K7Z_ADI(clip, channel);
}

void readTracks(ClipHandle* clip) {
  FrameItemRecord tag{.version = FRAME_ITEM_RECORD_VERSION, .size = sizeof tag};
  for (const uint64_t index : someOf(K7Z_ABS(clip))) K7Z_ABT(clip, index, &tag);
  for (const uint64_t index : someOf(K7Z_ACO(clip))) readText(K7Z_ACP(clip, index));

  std::vector<MotionSample> samples(bounded(K7Z_ACQ(clip)));
  K7Z_ACR(clip, samples.data(), 0, 0);

  uint64_t capacity = 0;
  for (const uint64_t item : someOf(K7Z_ACW(clip, &capacity))) {
    const PooledArray<uint8_t> buffer(roundUp<uint64_t>(bounded(capacity), kPageSize));
    uint64_t size = buffer.size();
    K7Z_ACX(clip, item, buffer.data(), &size);
  }
}

// The index byte carries two choices: its low two bits pick the view, the rest the frame. With 13
// and a clip of two frames, 13 / 4 is 3 and 3 % 2 picks frame 1, while 13 % 4 picks view 1. The
// clip must have a frame, as its count is the divisor.
uint64_t chosenFrame(const Input& input, ClipHandle* clip) { return input.choices[kIndex] / 4 % K7Z_AAX(clip); }

// The low bits of the index choose an exposure or a blend of both.
bool decodeChosenFrame(const Input& input, const HostClip& clip) {
  std::optional<Picture> picture = chosenPicture(input, K7Z_AAV(clip), K7Z_AAW(clip));
  if (!picture) return false;
  ClipProcessingRecord look = clip.settings();
  applyChosenLook(input, look);
  FrameDecodeRequest request = picture->request(&look);
  const HostStore store;
  request.metadata = store;

  const unsigned view = input.choices[kIndex] % 4;
  ExposureBlendRecord blend{EXPOSURE_BLEND_RECORD_VERSION, sizeof blend, view == 2 ? BLEND_DUVEX : BLEND_VELMOTION};
  // Views 0 and 1 decode a single exposure and leave the blend unset; 2 and 3 attach the record,
  // which has to outlive the decode call.
  if (view >= 2) request.blend = &blend;
  return K7Z_AAM(clip, view == 1, chosenFrame(input, clip), &request) == STATUS_OK;
}

template <class Decoder>
void runJob(const Decoder& decoder, const Input& input, ClipHandle* clip, std::span<const uint8_t> atom) {
  HostJob job(clip, input.pick(kSize, kDecodeModes), clip ? chosenFrame(input, clip) : 0);
  job.exposureTrack = input.choices[kIndex] % 4 == 1;
  const uint64_t size = clip ? Decoder::sizeFor(job) : Decoder::sizeFor(atom, job.decodeMode);
  if (size > 4 << 20) return;
  // The extra byte lets the output start one past the beginning of the block, so a decoder cannot
  // count on the block's own alignment, and the output still ends where the requested block does.
  const PooledArray<uint8_t> buffer(size + 1);
  job.outputBuffer = buffer.data() + 1;
  job.outputSize = size;
  // The job and its buffer are locals, so an accepted job has to finish before this returns.
  if ((clip ? decoder.submit(job) : decoder.submit(atom, job)) == STATUS_OK) job.wait();
}

// The folder is a real and empty one, because a trim looks for other clips in it. The files go to memory all the same.
void trim(const Input& input, ClipHandle* clip) {
  static const TempFolder folder;
  K7Z_ABV(clip, "still.K7Z", chosenFrame(input, clip));
  HostTrim trim{.first = chosenFrame(input, clip), .frameRateIndex = input.choices[kLook] % 4};
  // At most three frames, cut off at the clip's last one: from frame 8 of 10, last becomes 9.
  trim.last = std::min(trim.first + 2, K7Z_AAX(clip) - 1);
  if (input.choices[kLook] & 4) K7Z_ACU(clip, input.choices[kLayout], &trim.colorScienceSet);
  trim.run(clip, folder.path());
}

void useColorTools(const Input& input, const HostClip& clip) {
  if (uint64_t{K7Z_AAV(clip)} * K7Z_AAW(clip) > kMaxPixels) return;
  const ColorMatchPick picks[] = {{clip, 0, 0, 0}, {clip, chosenFrame(input, clip), 1, 1}};
  K7Z_SAG(picks, std::size(picks), -1);
  ClipProcessingRecord look = clip.settings();
  K7Z_AAS(clip, &look, 0, 0.5f, 0.5f);

  look.colorVersion = COLOR_VERSION_4;
  look.colorSpace = COLOR_SPACE_ZAV_WIDE_GAMUT;
  look.gammaCurve = GAMMA_QLOG10;
  ColorMatricesRecord matrices;
  K7Z_ADB(clip, -1, &look, &matrices);
}

}  // namespace

void decodeInBackground(const Input& input, ClipHandle* clip, std::span<const uint8_t> atom) {
  if (input.choices[kVariant] & kCpuDecoder) runJob(CpuDecoder(1), input, clip, atom);
  if (input.choices[kVariant] & kGpuDecoder) runJob(GpuDecoder(), input, clip, atom);
}

std::optional<Picture> chosenPicture(const Input& input, uint32_t width, uint32_t height) {
  constexpr DecodeMode kModeOfShift[] = {DECODE_FULL_RES_PREMIUM, DECODE_HALF_RES_PREMIUM, DECODE_QUARTER_RES_GOOD,
                                         DECODE_EIGHTH_RES_GOOD, DECODE_SIXTEENTH_RES_GOOD};
  // Each shift halves both sides until at most 65536 pixels remain. A 4096 x 2160 frame asked for
  // at full size has 552960 pixels at shift 2, 138240 at shift 3 and 34560 at shift 4, so it is
  // decoded at a sixteenth. If even shift 4 is too large, there is no picture.
  for (size_t shift = input.choices[kSize] % std::size(kModeOfShift); shift < std::size(kModeOfShift); ++shift)
    if (uint64_t{width >> shift} * (height >> shift) <= kMaxPixels)
      return Picture(width, height, kModeOfShift[shift], input.pick(kLayout, kPixelTypes));
  return std::nullopt;
}

void applyChosenLook(const Input& input, ClipProcessingRecord& record) {
  // The low three bits hold the colour version plus one, so that 0 can leave the record's own. The
  // higher bits are independent switches: 0x4B, for example, sets version 2, deb and the flashing
  // pixel filter.
  const uint8_t look = input.choices[kLook];
  if (look & 7) record.colorVersion = (look & 7) - 1;
  if (look & 8) record.deb = 1;
  if (look & 16) record.maskLineAdjust = 1;
  if (look & 32) record.lensCorrection = LENS_CORRECTION_ON;
  if (look & 64) record.flashingPixelAdjust = FLASHING_PIXEL_FPSG;
  if (look & 128) record.denoise = record.sharpness = 3;
}

void readStore(const MetadataStoreHandle* store) {
  TextSink sink;
  for (uint64_t index = 0; index < K7Z_BAC(store); ++index) {
    K7Z_BAI(store, index, &sink);
    K7Z_BAG(store, index);
    K7Z_BAK(store, index);
  }
}

bool useClip(const Input& input, const std::string& path) {
  const HostClip clip(path);
  if (K7Z_AAD(clip) != CLIP_LOADED) return false;
  for (const auto use : {queryMetadata, queryFrames, queryFiles, readAudio, K7Z_AAG, readTracks}) use(clip);
  decodeInBackground(input, clip);
  if (input.choices[kVariant] & kTrim) trim(input, clip);
  if (input.choices[kVariant] & kColorTools) useColorTools(input, clip);
  return decodeChosenFrame(input, clip);
}

}  // namespace k7z::fuzz
