// The data is what a host fills in for a sound clip, which the variant picks.
#include "color/settings/processing_record.h"
#include "host_calls.h"
#include "seed_clips.h"

namespace k7z::fuzz {
namespace {

using namespace test;

struct HostRecords {
  ClipProcessingRecord look = defaultProcessingRecord();
  ExposureBlendRecord blend{EXPOSURE_BLEND_RECORD_VERSION, sizeof(ExposureBlendRecord), BLEND_DUVEX};
  PixelFixRecord points[2] = {{1, 0, 0}, {1, 7, 9}};
  ControlPoint pick{0.5f, 0.5f};
};

// Bits of the index: 0 blends, 1 sets the points, 2 saves the look and takes it back from the sidecar,
// 3 takes the white balance from the pick.
bool useRecords(const Input& input) {
  auto records = input.record<HostRecords>();
  input.files.put(kClipPath, input.pick(kVariant, seedFiles()));
  const HostClip clip(kClipPath);
  const uint8_t steps = input.choices[kIndex];

  uint8_t enabled = 1;
  int32_t count = std::size(records.points);
  if (steps & 2) K7Z_ADA(clip, &enabled, &count, records.points, 1);
  if (steps & 4 && K7Z_AAP(clip, &records.look)) records.look = clip.settings();
  if (steps & 8) K7Z_AAS(clip, &records.look, 0, records.pick.x, records.pick.y);

  Picture picture = chosenPicture(input, K7Z_AAV(clip), K7Z_AAW(clip)).value();
  FrameDecodeRequest request = picture.request(&records.look);
  if (steps & 1) request.blend = &records.blend;
  return K7Z_AAI(clip, 0, &request) == STATUS_OK;
}

Seeds recordSeeds() {
  Seeds seeds;
  for (uint8_t clip = 0; clip < seedFiles().size(); ++clip) {
    if (clip > 0 && !isDecodable(seedClips()[clip - 1])) continue;
    for (const uint8_t code : {COLOR_VERSION_OF_CLIP, COLOR_VERSION_5}) {
      const auto number = static_cast<uint8_t>(seeds.size());
      HostRecords records;
      records.look.colorVersion = code;
      records.look.gammaCurve = number % (GAMMA_POWER_26 + 1);
      records.look.colorSpace = number % (COLOR_SPACE_P3_D65 + 1);
      const bool dual = clip > 0 && isBlendable(seedClips()[clip - 1]) && code != COLOR_VERSION_5;
      if (dual) records.look.colorVersion = COLOR_VERSION_3;
      const auto steps = static_cast<uint8_t>(dual | (number % 8) << 1);
      seeds.push_back({bytesOfRecord(records), {clip, number, static_cast<uint8_t>(number % 6), 0, steps, number}});
    }
  }
  return seeds;
}

const Target kSettings("settings", useRecords, recordSeeds);

}  // namespace
}  // namespace k7z::fuzz
