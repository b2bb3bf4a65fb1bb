/*
 * Builds the small clips and movies that fuzzing starts from, with pictures that all come from one
 * photographed chart scene. clipOf makes a plain clip of a given version and codec, and the
 * helpers around it take a clip by value, add a feature and return it, so an entry of the clip
 * list is a nest of calls. The finished lists are function statics, built on first use and shared
 * from then on.
 */
#include "seed_clips.h"

#include "support/dct_encoder.h"
#include "support/jpegxs_encoder.h"
#include "support/scenes.h"
#include "support/wavelet_encoder.h"

namespace k7z::fuzz {
namespace {

using namespace test;

constexpr double kCoarseStep = 1.0 / 256;  // Keeps the pictures' share of a seed small.

ClipDescription clipOf(uint16_t version, const FrameEncoder& encoder = jpeg2000Encoder({.step = kCoarseStep}),
                       uint8_t interPlaneMode = 0) {
  ClipDescription clip = clipOfMosaic(seedMosaic(), encoder, {.interPlaneMode = interPlaneMode});
  clip.version = version;
  return clip;
}

ClipDescription withTags(ClipDescription clip, const ClipTags& tags) {
  clip.tags.merge(tags);
  return clip;
}

ClipDescription withSound(ClipDescription clip, bool finished = true) {
  clip.frameCount = 2;
  // 30 samples in blocks of 20 make the sound end halfway through its second block.
  clip.audio = ClipAudio{.samplesPerBlock = 20, .sampleCount = 30};
  clip.finished = finished;
  return clip;
}

ClipDescription withTracks(ClipDescription clip) {
  clip.tracks = {{.type = 1, .code = "ZAVI", .items = {Bytes(32, 5)}},
                 {.type = 5, .code = "ZAVT", .items = {{0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}}},
                 {.type = 4, .code = "ET3D", .items = {bytesOf("21POS,1.5,ROT,2,0x32\r14ZOOM,7,0x00\r")}}};
  // The version has to be set before the tracks are added: from 0x601 on, the first track is
  // replaced by one with another code and an inner header.
  if (clip.version >= 0x601)
    clip.tracks[0] = {.type = 1, .code = "ZAV ", .items = {Bytes(40, 6)}, .innerHeader = Bytes(32, 9)};
  return clip;
}

// A pixel map, a lens model, the plane filter and the filter against flashing pixels.
ClipDescription withCorrections(ClipDescription clip) {
  // The two opposite corners have fewer neighbours than other pixels, and columns 5 and 6 of row 4
  // lie side by side, so a fix cannot count on good pixels all round.
  clip.pixelMap = ClipPixelMap{.points = {{0, 0}, {5, 4, 4}, {6, 4}, {kSeedWidth - 1, kSeedHeight - 1}}};
  clip.tags.u8(251, 1).floats(252, {0.001f, -0.001f, 0.0005f, 0.01f}).u8(188, 1).u8(187, 2);
  return clip;
}

ClipTags calibratedSensor(uint8_t code) {
  // 45 floats in all: nine ones, the same nine terms for each of three lights, and nine more.
  std::vector<float> calibration(9, 1.0f);
  for (int light = 0; light < 3; ++light)
    for (const float term : {0.6f, 0.3f, 0.1f, 0.2f, 0.9f, -0.1f, 0.0f, -0.2f, 1.3f}) calibration.push_back(term);
  for (const float term : {1.1f, 1.0f, 0.4f, 0.96f, 1.0f, 0.82f, 0.95f, 1.0f, 1.09f}) calibration.push_back(term);
  return ClipTags().u8(67, code).floats(139, calibration);
}

ClipTags gradedLook() {
  const std::vector<float> curve = {0, 0, 0.2f, 0.1f, 0.5f, 0.5f, 0.8f, 0.9f, 1, 1};
  return ClipTags()
      .floats(53, curve)
      .floats(21, {1.1f, 1, 0.9f})
      .floats(170, {1.2f, 1.1f, 1, 0.9f, 0.01f, 0, -0.01f, 1, 1.1f, 0.9f})
      .f32(14, 3)
      .f32(19, 0.1f)
      .f32(71, 0.5f)
      .u16(23, 64)
      .u16(105, 120)
      .u8(133, 1)
      .raw(159, {0, 1, 0, 1, 1, 'k', 1, 'v'});
}

QrixMovie movieOf(const XsOptions& options) {
  // The movie's picture is the upper half of the mosaic, 96 by 32. Dividing by 4 drops two bits,
  // so 4095 becomes 1023, and the resize cuts 6144 samples to 3072.
  XsMosaic mosaic{.width = kSeedWidth, .height = kSeedHeight / 2};
  for (const uint16_t sample : seedMosaic().samples) mosaic.samples.push_back(sample / 4);
  mosaic.samples.resize(size_t{kSeedWidth} * kSeedHeight / 2);
  return qrixMovie(encodeJpegXs(mosaic, options), kSeedWidth, kSeedHeight / 2);
}

std::vector<QrixMovie> buildSeedMovies() {
  // One encoded picture is copied three times, and the copies differ in what surrounds it: the
  // first stays bare, the second gets another frame, sound in uneven chunks and a timecode, and
  // the third gets packed float sound and a moov box that does not come first.
  std::vector<QrixMovie> movies(3, movieOf({.quantisation = 7}));
  movies[1].frameCount = 2;
  movies[1].audio = MovieAudio{.chunkSamples = {5, 5, 3}};
  movies[1].timecode = MovieTimecode{.frameNumber = 1000};
  movies[2].audio = MovieAudio{.bits = 32, .flags = MovieAudio::kPackedFloat, .chunkSamples = {4, 2}};
  movies[2].moovFirst = false;
  return movies;
}

}  // namespace

SensorMosaic seedMosaic() {
  static const SensorMosaic mosaic = photograph(chartScene, kSeedWidth, kSeedHeight);
  return mosaic;
}

ClipTags paintTags() {
  ClipTags tags = ClipTags().raw(70, {4, 5}).u16(232, 0x1FFF).u8(234, 1).u8(236, 45).u8(243, 1).floats(263, {2, 1, 3});
  const std::pair<uint16_t, size_t> wordItems[] = {{233, 4}, {235, 4}, {237, 4},  {239, 5}, {240, 4}, {241, 8},
                                                   {242, 3}, {244, 4}, {245, 32}, {246, 6}, {249, 6}};
  // Each item is filled with its own number, so 235 holds four words of 235 and no two of these
  // items share a value.
  for (const auto& [id, count] : wordItems) tags.words(id, std::vector<uint16_t>(count, id));
  return tags;
}

ClipDescription dualExposureClip(uint16_t version) {
  ClipDescription clip = withTags(clipOf(version), ClipTags().floats(100, {0, 3}));
  clip.secondPictures = clip.pictures;
  return clip;
}

const std::vector<ClipDescription>& seedClips() {
  // New clips belong at the end: k7zSeeds derives choices from the number of seeds before a clip,
  // so an insertion changes those of the later ones. Between them, the entries give JPEG 2000 the
  // inter-plane modes 0 to 2, the wavelet codec 0 and 1, and DCT 0 and 2.
  static const std::vector<ClipDescription> clips = {
      clipOf(0x205),
      withSound(clipOf(0x300)),
      withSound(clipOf(0x401), false),
      withTags(clipOf(0x500), gradedLook()),
      withTracks(withSound(clipOf(0x50B))),
      withTags(clipOf(0x50B), ClipTags().u8(67, 5).raw(70, {3, 3}).u32(72, 3)),
      withCorrections(clipOf(0x50B, jpeg2000Encoder({.step = kCoarseStep}, {.tileCount = 2, .margin = 8}), 1)),
      withCorrections(withTags(clipOf(0x50B, jpeg2000Encoder({.step = kCoarseStep}), 2), ClipTags().raw(70, {3, 3}))),
      withTags(dualExposureClip(0x509), ClipTags().raw(70, {3, 4})),
      withCorrections(dualExposureClip(0x601)),
      withTracks(withSound(clipOf(0x601, waveletEncoder({.step = 512})), false)),
      withTags(clipOf(0x601, waveletEncoder({.step = 512}), 1), calibratedSensor(14).merge(gradedLook())),
      withTracks(withSound(clipOf(0x602, dctEncoder({.scale = 100})))),
      withTags(clipOf(0x602, dctEncoder({.scale = 100}), 2), calibratedSensor(16).merge(paintTags())),
  };
  return clips;
}

const std::vector<QrixMovie>& seedMovies() {
  static const std::vector<QrixMovie> movies = buildSeedMovies();
  return movies;
}

const std::vector<Bytes>& seedFiles() {
  static const std::vector<Bytes> files = [] {
    std::vector<Bytes> built{buildMovie(seedMovies()[0]).bytes};
    for (const ClipDescription& clip : seedClips()) built.push_back(buildClip(clip).at(0).bytes);
    return built;
  }();
  return files;
}

}  // namespace k7z::fuzz
