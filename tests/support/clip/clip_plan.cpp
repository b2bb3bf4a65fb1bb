/*
 * Settles what a clip description leaves open and works out which segment and frame each piece of
 * content belongs to. The constructor computes the fields in order of dependence; the other
 * methods only read them.
 */
#include "support/clip/clip_plan.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace k7z::test::clip {

// The plan keeps a reference, so the description must outlive it.
ClipPlan::ClipPlan(const ClipDescription& description) : clip(description) {
  if (clip.pictures.empty()) throw std::invalid_argument("a clip needs a picture");
  const uint16_t defaultVersion = clip.pictures[0].codec == PictureCodec::Jpeg2000 ? 0x50B : 0x601;
  version = clip.version != 0 ? clip.version : defaultVersion;
  // The default id is the name backwards, cut at 16 bytes or filled with zeros.
  std::copy_n(clip.name.rbegin(), std::min(clip.name.size(), clipId.size()), clipId.begin());
  clipId = clip.clipId.value_or(clipId);

  frameCount = clip.frameCount != 0 ? clip.frameCount : clip.pictures.size();
  framesPerSegment = clip.framesPerSegment != 0 ? clip.framesPerSegment : frameCount;
  // Ten frames at four per segment give 9 / 4 + 1 = 3 segments.
  segmentCount = segmentOfFrame(frameCount - 1) + 1;

  samplesPerFrame = 48000.0 * clip.frameRateDenominator / clip.frameRateNumerator;
  if (clip.audio) {
    // The small deduction keeps a rounding error from adding a sample to an exact product.
    const auto justEnough = static_cast<uint64_t>(std::ceil(samplesPerFrame * static_cast<double>(frameCount) - 1e-6));
    audioSampleCount = clip.audio->sampleCount.value_or(justEnough);
    audioBlockCount = (audioSampleCount + clip.audio->samplesPerBlock - 1) / clip.audio->samplesPerBlock;
  }
}

size_t ClipPlan::frameOfAudioBlock(size_t block) const {
  const auto start = static_cast<double>(block * clip.audio->samplesPerBlock);
  // Audio that outlasts the pictures goes to the last frame.
  return std::min(static_cast<size_t>(start / samplesPerFrame), frameCount - 1);
}

std::string ClipPlan::fileName(size_t segment) const {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "_%03zu.K7Z", segment + 1);
  return clip.name + suffix;
}

uint32_t ClipPlan::channelMask() const {
  // One hex digit per channel: two channels shift by 24 and leave 0x11. The count must be 1 to 8.
  return clip.audio->channelMask.value_or(0x11111111u >> 4 * (8 - clip.audio->channels));
}

uint8_t ClipPlan::sizesPerIndexEntry() const {
  const PictureCodec codec = clip.pictures[0].codec;
  if (version < 0x600 || codec == PictureCodec::Jpeg2000) return 2;
  return codec == PictureCodec::Wavelet ? 6 : 1;
}

ByteWriter ClipPlan::commonPrefix(size_t segment) const {
  const bool version6 = version >= 0x600;
  ByteWriter out;
  out.u16(version).text("Z2").u8(clip.cameraModel).u8(1).u8(12).u8(version6 ? clip.codecVersion : 0);
  // The second id differs from the first in its last byte, which holds the segment number.
  out.bytes(clipId).bytes(std::span(clipId).first(15)).u8(segment + 1);
  if (!version6) out.u16(segment + 1).u8(clip.codecVersion);
  return out.padTo(56);
}

}  // namespace k7z::test::clip
