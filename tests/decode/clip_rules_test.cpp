/*
 * Checks the small rules that turn clip metadata into side file names, processing settings and
 * audio values, through direct calls without opening a clip. In the as-shot test one ClipInfo and
 * one MetadataStore are changed step by step, so each part builds on the fields set before it and
 * the order matters. The other tests stand alone.
 */
#include <gtest/gtest.h>

#include "container/audio_conversion.h"
#include "decode/clip/as_shot_settings.h"
#include "decode/clip/side_files.h"
#include "decode/sync/frame_decode.h"
#include "metadata/metadata_store.h"
#include "support/test_data.h"

namespace k7z::test {
namespace {

TEST(SideFiles, AreNamedAfterTheClipWithoutItsSegmentNumber) {
  // With true, a trailing number goes, along with the underscore before it: clip12_34 becomes
  // clip12. The stems _001 and A_001 stay whole, and the dot in the folder day.1 does not count as
  // an extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/c/A001_C002_0101XY_001.K7Z", "/c/A001_C002_0101XY.cdl"},
      {"/c/clip12_34.K7Z", "/c/clip12.cdl"},
      {"/c/take7.K7Z", "/c/take.cdl"},
      {"/c/_001.K7Z", "/c/_001.cdl"},
      {"A_001.K7Z", "A_001.cdl"},
      {"/day.1/take_2", "/day.1/take.cdl"},
  };
  for (const auto& [clip, expected] : cases) EXPECT_EQ(deriveSidePath(clip, ".cdl", true), expected);
  // With false the number stays and just the extension changes.
  EXPECT_EQ(deriveSidePath("/c/A_001.MOV", ".ZMD", false), "/c/A_001.ZMD");
}

TEST(AsShotSettings, FollowTheClipsColorVersionAndSensor) {
  ClipInfo info;
  MetadataStore store;
  store.setFloat("contrast", 0.5f);
  info.look.cdlSlope = {1.5f, 1, 1};
  info.lookFromHeader = true;
  info.recording.gamma = 25;
  info.recording.colorSpace = 18;
  info.gradeGamma = GAMMA_HLG;

  info.look.colorVersion = 2;
  info.sensor.sensorCode = 12;
  ClipProcessingRecord record = loadDefaultProcessingRecord(info, store);
  EXPECT_EQ(std::tuple(record.colorVersion, record.kelvin, record.gammaCurve, record.colorSpace),
            std::tuple(2, 1700.0f, 1, 18));
  // Version 2 takes the header's slope of 1.5 as gain and leaves the CDL slope at 1; version 4
  // below does the reverse.
  EXPECT_EQ(std::pair(record.liftGammaGain[0].gain, record.cdlSop[0].slope), std::pair(1.5f, 1.0f));
  EXPECT_EQ(record.flashingPixelAdjust, FLASHING_PIXEL_FPMM);

  info.look.colorVersion = 4;
  info.sensor.sensorCode = 13;
  record = loadDefaultProcessingRecord(info, store);
  EXPECT_EQ(std::tuple(record.liftGammaGain[0].gain, record.cdlSop[0].slope, record.contrast),
            std::tuple(1.0f, 1.5f, 0.5f));
  EXPECT_EQ(record.flashingPixelAdjust, FLASHING_PIXEL_OFF);

  info.look.defaultColorVersion = 5;
  record = loadDefaultProcessingRecord(info, store);
  // The color version stays 4, but a default version of 5 changes the gamma curve and puts
  // contrast 0 in place of the stored 0.5.
  EXPECT_EQ(std::tuple(record.colorVersion, record.gammaCurve, record.contrast), std::tuple(4, 19, 0.0f));
}

TEST(ProcessingSettings, TheOldestVersionsTakeIsoAsExposure) {
  FrameDecodeParams params;
  params.look.colorVersion = 2;
  params.look.iso = 1280;
  const ProcessingSettings settings = makeProcessingSettings(params, {});
  // ISO 1280 is split into a base of 320 and two stops of exposure: 320 * 2 * 2 = 1280.
  EXPECT_EQ(std::pair(settings.iso, settings.exposure), std::pair(320u, 2.0f));
}

TEST(AudioConversion, SwapsShiftsAndRoundsLevelsDown) {
  Bytes word = {0x11, 0x22, 0x33, 0x44};
  convertAudioSamples(word, {.audioByteSwap = true, .audio24In32 = true}, {});
  // Swapping gives 44 33 22 11; moving the 24-bit sample down one byte drops the 44 and leaves a
  // zero at the end.
  EXPECT_EQ(word, (Bytes{0x33, 0x22, 0x11, 0}));
  EXPECT_EQ(gainToDecibels(2), 6);
  // Half gain is about -6.02 dB and rounds down to -7, not towards zero. A gain of 0.001 would be
  // -60 dB, but the result stops at -50.
  EXPECT_EQ(gainToDecibels(0.5f), -7);
  EXPECT_EQ(gainToDecibels(0.001f), -50);
}

}  // namespace
}  // namespace k7z::test
