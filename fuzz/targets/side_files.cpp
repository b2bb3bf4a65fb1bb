// The data is a ZMD sidecar or a .cube file, beside a sound clip.
#include "color/lut/lut_registry.h"
#include "host_calls.h"
#include "seed_clips.h"
#include "support/host.h"

namespace k7z::fuzz {
namespace {

using namespace test;

// Tries the two kinds of file that can lie beside a clip, each with the same dual-exposure clip,
// which is built once and put into the input's files on every call. The sidecar target opens the
// clip next to the data, reads the settings back and saves over them. The cube target loads the
// data as a table and decodes a frame through it. In both, the side file has to be in place before
// the call that reads it.
HostClip openDualExposureClip(MemoryFiles& files) {
  static const Bytes file = buildClip(dualExposureClip(0x509)).at(0).bytes;
  files.put(kClipPath, file);
  return HostClip(kClipPath);
}

// Bits 0..2 of `what` save the look, the blend and a text.
bool save(const HostClip& clip, const ClipProcessingRecord& look, unsigned what) {
  const ExposureBlendRecord blend{EXPOSURE_BLEND_RECORD_VERSION, sizeof blend, BLEND_VELMOTION, 0.25f};
  // A clear bit counts as success, and the first failure skips the saves after it. With 5 the look
  // and the text are saved but not the blend; with 0 nothing is saved and the answer is true.
  return (!(what & 1) || K7Z_AAP(clip, &look)) && (!(what & 2) || K7Z_AAR(clip, SHOW_BLEND, &blend, 0)) &&
         (!(what & 4) || K7Z_ABW(clip, "<x/>"));
}

bool useSidecar(const Input& input) {
  input.files.put(kSidecarPath, input.data);
  const HostClip clip = openDualExposureClip(input.files);
  require(K7Z_AAD(clip) == CLIP_LOADED, "no sidecar keeps its clip from opening");

  ExposureBlendRecord blend{EXPOSURE_BLEND_RECORD_VERSION, sizeof blend};
  uint64_t track = 0;
  TextSink xmp;
  K7Z_AAQ(clip, &blend, &track);
  K7Z_ABX(clip, &xmp);
  K7Z_ABD(clip, 0);

  ClipProcessingRecord look = clip.settings();
  applyChosenLook(input, look);
  return save(clip, look, input.choices[kVariant]) && K7Z_ACK(clip);
}

// What the library writes, and what only other applications do.
Seeds sidecarSeeds() {
  constexpr std::string_view kForeign = R"(<?xml version="1.0" encoding="UTF-8"?><!-- c --><!DOCTYPE s>
<sidecar version='2.0'><userpixelmask enabled='true'><pixel enabled='true' type='1' x='3' y='4'/></userpixelmask>
<clipuserinfo><userinfolist><userinfo name='ZAVINFO'><frame_rate_override num='30000' den='1001'/></userinfo>
</userinfolist></clipuserinfo><a b=c>&amp;&#x20AC;<![CDATA[<]]></a></sidecar>)";
  Seeds seeds;
  for (const int32_t colorVersion : {COLOR_VERSION_3, COLOR_VERSION_4}) {
    for (const uint8_t what : {1, 7}) {
      MemoryFiles files;
      // Put there before the clip opens, so that the three saves start from a sidecar with foreign
      // elements in it.
      if (what == 7) files.put(kSidecarPath, bytesOf(kForeign));
      K7Z_HAH(&files);
      const HostClip clip = openDualExposureClip(files);
      ClipProcessingRecord look = clip.settings();
      look.colorVersion = colorVersion;
      require(save(clip, look, what), "a seed sidecar is saved");
      K7Z_HAI();
      // The variant becomes the `what` of the replay: a sidecar saved with 1 is replayed with 7,
      // so all three parts are added to it, and one saved with 7 is replayed with 1, so only its
      // look is saved again.
      seeds.push_back({files.get(kSidecarPath), {static_cast<uint8_t>(8 - what)}});
    }
  }
  return seeds;
}

// The smallest table has 4913 rows, so the variant says how many of them the data holds and the rest are added.
bool useCubeFile(const Input& input) {
  std::string text(input.data.begin(), input.data.end());
  // With variant 2 the loop adds rows 2 to 4912, which are 4911, and the data's own two make 4913.
  // Variant 0 leaves the data as it is, so a file can also be tried with too few rows.
  if (input.choices[kVariant] != 0)
    for (int row = input.choices[kVariant]; row < 17 * 17 * 17; ++row) text += "0 1 0\n";
  input.files.put("look.cube", bytesOf(text));
  const LutHandle lut = loadCubeLut("look.cube", "");
  if (lut == 0) return false;

  const HostClip clip = openDualExposureClip(input.files);
  ClipProcessingRecord look = clip.settings();
  look.creativeLut = lut;
  look.creativeLutEnabled = 1;
  look.gammaCurve = input.choices[kLook];
  const ApiStatus status =
      Picture(clip, DECODE_QUARTER_RES_GOOD, input.pick(kLayout, kPixelTypes)).decode(clip, 0, &look);
  // Only after the decode, since the look refers to the table by this handle.
  releaseLoadedLut(lut);
  return status == STATUS_OK;
}

Seeds cubeSeeds() {
  return {{bytesOf("TITLE \"a\"\r\n# b\nDOMAIN_MIN 0 0 0\nLUT_3D_SIZE 17\n0.25 +1e-3 -2\n3e38 -3e38 1e-40\n"), {2}},
          {bytesOf("LUT_3D_SIZE\t17\n1 1 1\n"), {1, 0, 3, GAMMA_HDR2084}}};
}

const Target kSidecar("sidecar", useSidecar, sidecarSeeds);
const Target kCube("cube", useCubeFile, cubeSeeds);

}  // namespace
}  // namespace k7z::fuzz
