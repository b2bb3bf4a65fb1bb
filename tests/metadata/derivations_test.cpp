/*
 * Checks the values that decoding works out from tags together with the header's version, frame
 * size, camera model and preset fields. A case pairs a Tags chain with a Header; infoAfter()
 * yields the ClipInfo to compare, while expectKeyCases() looks at the keys in the store. Many
 * neighbouring cases differ in one input, such as the version or the model, to pin down the rule
 * that depends on it. The later tests also call the lookup tables directly.
 */
#include <set>

#include "header_fixture.h"
#include "metadata/camera_tables.h"
#include "metadata/color_science_sets.h"
#include "metadata/stand_ins.h"

namespace k7z::test {
namespace {

// Bit 28, far above the set numbers used here, so it can be combined with one without altering it:
// set 14 becomes 14 | kInline once item 133 is 2.
constexpr int32_t kInline = 0x10000000;

// The height is half the width, so a width of 3072 gives 3072 by 1536. The model is stored before
// decoding, because rules applied during decoding depend on it.
Header camera(uint16_t model, uint16_t version = 0x600, uint32_t width = 0) {
  Header header(version, width, width / 2);
  header.info.cameraModelId = model;
  return header;
}

Tags sensor(uint8_t code, uint32_t filter) { return Tags().u8(67, code).u32(72, filter); }

TEST(Derivations, AnEmptyBlockGivesTheDefaults) {
  const Keys keys = {{"clip_uuid", "00000000-0000-0000-0000-000000000000"},
                     {"sensor_id", 0u},
                     {"sensor_name", "ENIGRA 4.5K S35"},
                     {"white_balance_kelvin", 5600.f},
                     {"white_balance_tint", 0.f},
                     {"iso", 320u},
                     {"exposure_compensation", 0.f},
                     {"digital_gain_red", 1.f},
                     {"digital_gain_green", 1.f},
                     {"digital_gain_blue", 1.f},
                     {"user_timecode_preference", 1u},
                     {"iso_calibration_version", 1u},
                     {"clip_default_color_version", 2u},
                     {"vesk_control", 0.f},
                     {"anamorphic_mode", 0u},
                     {"sensor_olpf_interchangeable", 0u},
                     {"stereo_setup", 0u}};
  Header header;
  ASSERT_TRUE(header.decode(Tags()));
  expectKeys(header.store, keys);
  // expectKeys() looks at the listed keys; the count makes an unexpected extra key fail too.
  EXPECT_EQ(header.store.count(), keys.size());
  EXPECT_FALSE(header.info.lookFromHeader);
  EXPECT_TRUE(infoAfter(Tags().u16(59, 800)).lookFromHeader);
}

TEST(Derivations, SensorFilterAndColorScience) {
  struct Case {
    Tags tags;
    Header header;
    // Order of the numbers: sensor code, filter index, color science reference, color version,
    // native ISO.
    std::tuple<int, int, int, int, int> codeFilterScienceVersionIso;
  };
  const std::string monochromeId =
      std::string(stand_ins::kMonochromeIdPrefixes[1]).append(stand_ins::kMonochromePartNumbers[40]);
  // Expected numbers often differ from the raw items: sensor(255, 3) must become code 4 with
  // filter 1, and filter 4 of sensor 7 becomes 14. The two firmware-like texts differ just in 21
  // against 19, which moves the color version from 2 to 1.
  const Case cases[] = {
      {sensor(9, 2).u8(70, 5), Header(0x500), {4, 2, 5, 3, 800}},
      {sensor(2, 0), camera(0, 0x501, 3072), {3, 0, 6, 3, 800}},
      {sensor(2, 0).u8(70, 4), camera(4, 0x501, 3074), {4, 0, 5, 4, 800}},
      {sensor(1, 0).u8(70, 4), camera(5), {4, 0, 5, 3, 800}},
      {sensor(2, 1), Header(0x400), {2, 1, 2, 3, 800}},
      {Tags().text(37, "21.4.1 #25"), Header(0x400), {0, 0, 0, 2, 800}},
      {Tags().text(37, "19.4.1 #25"), Header(0x400), {0, 0, 0, 1, 800}},
      {sensor(1, 0), Header(), {1, 0, 1, 3, 800}},
      {sensor(1, 0).text(6, stand_ins::kRecalibratedPartNumbers[3]), Header(), {1, 0, 3, 3, 800}},
      {sensor(255, 3), Header(), {4, 1, 5, 3, 800}},
      {sensor(4, 2).text(6, monochromeId), Header(), {5, 4, 9, 3, 1312}},
      {sensor(5, 1), Header(), {5, 3, 8, 3, 800}},
      {sensor(6, 1).u32(101, 58763), Header(), {6, 6, 11, 3, 200}},
      {sensor(6, 7).u32(101, 58764).u16(132, 200), Header(), {6, 7, 12, 3, 800}},
      {sensor(6, 9).u32(101, 65869).u16(132, 500), camera(0, 0x600, 8192), {9, 9, 13, 3, 555}},
      {sensor(6, 15).u16(132, 431).u16(143, 20), Header(), {6, 15, 25 | kInline, 3, 410}},
      {sensor(7, 4).u16(143, 24), Header(), {7, 14, 24 | kInline, 3, 800}},
      {calibratedSensor(6).u32(72, 10), Header(), {6, 10, 14, 3, 800}},
      {calibratedSensor(6).u32(72, 10).u8(133, 2), Header(), {6, 10, 14 | kInline, 3, 800}},
      {sensor(6, 12).u8(133, 1), Header(), {6, 12, 115, 3, 800}},
      {calibratedSensor(0).raw(67, {10, 7}).u16(143, 33), Header(), {7, 0, 33 | kInline, 3, 800}},
  };
  for (const Case& c : cases) {
    const ClipInfo info = infoAfter(c.tags, c.header);
    // The explicit int tuple converts the fields, so their own types play no part in the
    // comparison.
    EXPECT_EQ((std::tuple<int, int, int, int, int>(info.sensor.sensorCode, info.sensor.filterIndex,
                                                   info.sensor.colorScienceRef, info.look.colorVersion,
                                                   info.recording.nativeIso)),
              c.codeFilterScienceVersionIso);
  }
  // Compares the calibration itself with that of set 103, which a matching reference number alone
  // would not prove.
  EXPECT_EQ(infoAfter(sensor(6, 15).u16(132, 410).u16(143, 25)).sensor.calibration,
            findColorScienceSet(103)->calibration);
  // Combinations that decoding must refuse. sensor(6, 15) is among them, yet succeeds above when
  // items 132 and 143 come with it. A fresh Header per round keeps one failure from affecting the
  // next.
  for (const Tags& tags : {sensor(0, 3), sensor(7, 3), sensor(6, 15), sensor(3, 1).u8(133, 1), calibratedSensor(25)})
    EXPECT_FALSE(Header().decode(tags));
}

TEST(Derivations, SensorAndFilterKeys) {
  // The sensor_id key need not match the number passed in: calibratedSensor(18) gives 16 and
  // calibratedSensor(24) gives 22. In the two-byte item 67 the second byte, 30, becomes the id.
  // The filter text in item 150 has its zavsub2 markup reduced to a plain 2.
  expectKeyCases({
      {sensor(6, 8),
       {{"sensor_id", 9u}, {"sensor_name", "WYVRIN 5K S35"}, {"sensor_olpf_name", "WARM SHADE-GLOW"}},
       camera(12)},
      {calibratedSensor(8).u32(72, 22),
       {{"sensor_name", "WYVRIN 4K S35"}, {"sensor_olpf_name"}, {"sensor_olpf_interchangeable", 0u}},
       camera(9)},
      {calibratedSensor(18).u32(72, 21),
       {{"sensor_id", 16u},
        {"sensor_name", "X-FENRA S35"},
        {"sensor_olpf_name", "STANDARD"},
        {"sensor_olpf_interchangeable", 1u}},
       camera(9)},
      {calibratedSensor(0).raw(67, {10, 30}).text(150, "M&zavsub2;V"),
       {{"sensor_id", 30u},
        {"sensor_name", "KALDOR 8K S35"},
        {"iso_calibration_version", 2u},
        {"sensor_olpf_name", "M2V"}}},
      {calibratedSensor(24).u8(251, 1), {{"sensor_id", 22u}, {"sensor_name"}, {"lens_distortion_correction"}}},
      {Tags().u8(251, 1).f32(100, 2), {{"lens_distortion_correction"}}},
      {Tags().u8(154, 1).raw(70, {3, 4}).f32(71, 1),
       {{"hqv", 1.f}, {"clip_default_color_version", 3u}, {"exposure_adjust", 1.f}, {"vesk_control"}}},
      {sensor(6, 6).u8(154, 1), {{"hqv"}}},
      {Tags(), {{"hqv", 1.f}}, Header(0x205)},
  });
}

TEST(Derivations, OnlyTheFirstColorVersionHasItsWhiteBalanceRestated) {
  EXPECT_NE(infoAfter(Tags().f32(13, 4300), Header(0x400)).look.kelvin, 4300);
  // Item 70 is the one difference from the line above; with it set to 3, the 4300 must come
  // through unchanged.
  EXPECT_EQ(infoAfter(Tags().f32(13, 4300).u8(70, 3), Header(0x400)).look.kelvin, 4300);
}

TEST(Derivations, AnOutputTransformGetsItsDefaultContrastAndRollOff) {
  const ClipInfo info = infoAfter(Tags().u8(177, 1).u8(165, 0).u8(168, 3));
  EXPECT_EQ(std::pair(info.look.highlightRollOff, info.look.outputToneMap), std::pair(3, 1));
}

TEST(Derivations, AMovieClipGetsLensKeysButNoLook) {
  Header movie(0);
  // Set before decoding, since the tags of this test carry neither sensor item 67 nor filter item
  // 72.
  movie.info.sensor.sensorCode = 128;
  movie.info.sensor.filterIndex = 0x7FFFFFFF;
  expectKeyCases({{Tags().u16(106, 40).text(86, "a.mov"),
                   {{"lens_mount", "Pevra"},
                    {"lens_aperture_label", "f/4"},
                    {"original_filename", "a.mov"},
                    {"iso"},
                    {"sensor_id"},
                    {"stereo_setup"}},
                   movie}});
  EXPECT_EQ(infoAfter(Tags(), movie).recording.gamma, 18);
}

TEST(Derivations, FilterVariants) {
  const ClipInfo info = infoAfter(sensor(6, 6).raw(149, {1}), camera(4));
  // Variants are indexed from zero, so with five of them index 4 is the last, and both 5 and -1
  // give code 0 instead of failing.
  EXPECT_EQ(countFilterVariants(info), 5u);
  EXPECT_EQ(filterVariantCode(info, 4), 105u);
  EXPECT_EQ(filterVariantCode(info, 5), 0u);
  EXPECT_EQ(filterVariantCode(info, -1), 0u);
  // A second byte in item 149 removes the variants, whether it is 0 or 1.
  EXPECT_EQ(countFilterVariants(infoAfter(sensor(6, 6).raw(149, {1, 0}), camera(4))), 0u);
  EXPECT_EQ(countFilterVariants(infoAfter(sensor(6, 6).raw(149, {1, 1}), camera(9))), 0u);
  EXPECT_EQ(filterVariantCode(infoAfter(calibratedSensor(7).u32(72, 20), camera(7)), 1), 202u);
  EXPECT_STREQ(filterNameOfColorScienceSet(0), "SOURCE");
  EXPECT_STREQ(filterNameOfColorScienceSet(303), "WARM SHADE-GLOW");
  // An unknown set number gives a null pointer, so callers must test the name before using it.
  EXPECT_EQ(filterNameOfColorScienceSet(106), nullptr);
}

TEST(Derivations, TheEightCalibrationsAreDistinctAndInvertible) {
  // A set drops duplicates, so its final size tells how many calibrations differ. Eleven codes are
  // inserted and eight remain, which means that some codes share a calibration.
  std::set<ColorCalibrationValues> distinct;
  for (const uint32_t code : {101, 102, 103, 104, 105, 201, 202, 301, 302, 303, 304}) {
    // The cast gives a flat array of floats to index and to order in the set; it compiles only
    // while both types have the same size. value() throws if a code has no set.
    const auto values = std::bit_cast<ColorCalibrationValues>(findColorScienceSet(code).value().calibration);
    distinct.insert(values);
    // Three 3x3 matrices start at floats 9, 18 and 27. The expression is the determinant expanded
    // along the first row; an identity matrix gives 1. A lower bound of 0.1 rules out singular,
    // nearly singular and mirrored matrices.
    for (const float* m : {&values[9], &values[18], &values[27]})
      EXPECT_GT(
          m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]),
          0.1f);
  }
  EXPECT_EQ(distinct.size(), 8u);
}

TEST(Derivations, CompressionNames) {
  Header dct;
  // Preset before decoding: the codec kind decides whether a compression number becomes a ratio or
  // a quality name.
  dct.info.recording.codecKind = 3;
  // The same code 36 reads 9:1 for version 0x400 and for calibrated sensor 10, but 8:1 for a
  // default header. In item 135, 701 gives 8:1, which fits hundredths rounded up. For codec kind 3
  // the number 1000 is still LQ and 1001 is already ELQ.
  expectKeyCases({
      {Tags().u16(68, 36).text(190, "other"), {{"zavcode", "ZAVcode 9:1 (ZAVcode 36)"}}, Header(0x400)},
      {Tags().u16(68, 37), {{"zavcode"}}, Header(0x400)},
      {Tags().u16(68, 36), {{"zavcode", "ZAVcode 8:1"}}},
      {calibratedSensor(10).u16(68, 36), {{"zavcode", "ZAVcode 9:1"}}},
      {Tags().u16(135, 701), {{"zavcode", "ZAVcode 8:1"}}},
      {Tags().u16(135, 9901), {{"zavcode"}}},
      {Tags().u16(135, 499), {{"zavcode", "HQ"}}, dct},
      {Tags().u16(135, 650), {{"zavcode", "MQ"}}, dct},
      {Tags().u16(135, 1000), {{"zavcode", "LQ"}}, dct},
      {Tags().u16(135, 1001), {{"zavcode", "ELQ"}}, dct},
      {Tags().u16(68, 36), {{"zavcode"}}, dct},
  });
  // 650 rounds up to 7, in line with hundredths.
  EXPECT_EQ(infoAfter(Tags().u16(135, 650), dct).recording.compressionValue, 7);
}

TEST(Derivations, ResolutionFormats) {
  // The numerator and denominator keep the type they are passed with, because the cases tell
  // integer pairs such as 16u and 9u from float pairs such as 16.f and 9.f.
  const auto format = [](const char* name, float pixel, float aspect, auto numerator, auto denominator) {
    return Keys{{"resolution_format_name", name},
                {"pixel_aspect_ratio", pixel},
                {"clip_aspect_ratio", aspect},
                {"clip_aspect_ratio_numerator", numerator},
                {"clip_aspect_ratio_denominator", denominator}};
  };
  // The clip aspect is width over height times the pixel aspect: 4096 / 2160 * 1.3 = 2.465. For
  // several sizes the K number is the width divided by 1024, rounded down: 6000 gives 5, 5000
  // gives 4 and 1920 gives 1. The 3240 by 2700 clip does not follow this and is named 5K. In the
  // anamorphic cases, equal tags give 0 at version 0x505 and 1 at 0x50C.
  expectKeyCases({
      {Tags(), format("4K FF", 1, 1.9f, 1.9f, 1.f), Header(0x600, 4096, 2160)},
      {Tags().u8(60, 2), format("4K FF ANA 1.3", 1.3f, 2.4651852f, 2.4651852f, 1.f), Header(0x600, 4096, 2160)},
      {Tags().u8(60, 1), format("5K ANA", 2, 2.4414815f, 2.4414815f, 1.f), Header(0x600, 3296, 2700)},
      {Tags().u8(60, 7), format("5K 6:5", 1, 1.2f, 6.f, 5.f), Header(0x600, 3240, 2700)},
      {Tags(), format("5K 2:1", 1, 2, 2u, 1u), Header(0x600, 6000, 3000)},
      {Tags(), format("4K 16:9", 1, 1.78f, 16u, 9u), Header(0x600, 5000, 2812)},
      {Tags(), format("4K 2.50:1", 1, 2.5f, 2.5f, 1.f), Header(0x600, 5000, 2000)},
      {Tags().u8(60, 6), format("5K 3.00:1 ANA 1.5", 1.5f, 3, 3.f, 1.f), Header(0x600, 6000, 3000)},
      {Tags(), format("2K 16:9", 1, 1.78f, 16.f, 9.f), Header(0x400, 2048, 1152)},
      {Tags(), format("1K 16:9", 1, 1.78f, 16u, 9u), Header(0x400, 1920, 1080)},
      {Tags().u8(60, 1).u32(101, 0), {{"anamorphic_mode", 0u}}, Header(0x505, 3840, 2160)},
      {Tags().u8(60, 1).u32(101, 0), {{"anamorphic_mode", 1u}}, Header(0x50C, 3840, 2160)},
      {Tags().u32(101, 61007), {{"anamorphic_mode", 1u}}, Header(0x50C, 3240, 2700)},
      {Tags(), {{"anamorphic_mode", 0u}}, Header(0x50C, 3240, 2700)},
  });
}

TEST(Derivations, DefaultColorSpaceAndGamma) {
  // Item 114 carries the color space bytes and item 115 the gamma bytes, which are chosen
  // together: {22} with {15} must come out as 13 and 14.
  const auto pairs = [](Bytes space, Bytes gamma) {
    return Tags().raw(114, std::move(space)).raw(115, std::move(gamma));
  };
  // Item 232 alone moves the defaults from 15 and 18 to 1 and 15. With {15} and {16} at version
  // 0x501, camera model 13 changes the gamma from 15 to 18.
  const std::tuple<Tags, Header, std::pair<int, int>> cases[] = {
      {Tags(), Header(), {15, 18}},
      {Tags().u16(232, 1), Header(), {1, 15}},
      {pairs({22}, {15}), Header(), {13, 14}},
      {pairs({0}, {1, 22}), Header(), {15, 18}},
      {pairs({1, 20}, {14, 23}), Header(), {1, 16}},
      {pairs({1, 18}, {1, 0}), Header(), {18, 0}},
      {Tags().u8(43, 3), Header(0x400), {3, 7}},
      {Tags().u8(43, 0), Header(0x500), {3, 7}},
      {Tags().u8(43, 7).raw(114, {4}), Header(0x400), {2, 2}},
      {pairs({2}, {14}), Header(0x501), {2, 16}},
      {pairs({15}, {16}), Header(0x501), {15, 15}},
      {pairs({15}, {16}), camera(13, 0x501), {15, 18}},
      {pairs({30, 40}, {30}), Header(0x501), {18, 21}},
  };
  for (const auto& [tags, header, expected] : cases) {
    const ClipInfo info = infoAfter(tags, header);
    EXPECT_EQ(std::pair(info.recording.colorSpace, info.recording.gamma), expected);
  }
}

TEST(Derivations, LensKeys) {
  // Returns a new Tags at each call, so the items one case adds cannot reach another.
  const auto lens = [] { return Tags().u8(85, 4).u8(109, 1); };
  const auto focus = [&](uint32_t at, uint32_t near, uint32_t far) {
    return lens().u32(108, at).u32(116, near).u32(117, far);
  };
  const Keys noFocus = {{"lens_focus_distance"}, {"lens_distance_units"}};
  // Apertures count tenths, so 28 reads f/2.8, and 65300 becomes 65535, "closed". A focus distance
  // outside its near and far limits is replaced: 2000 with 500 and 1000 gives the midpoint, 750.
  // With the far limit near the top of the 32-bit range there is no useful midpoint, so 100
  // becomes the near limit, 500. A lone 655350 is kept, but the same number in all three items
  // counts as no focus data.
  expectKeyCases({
      {lens().u16(106, 28).u16(107, 50),
       {{"lens_aperture", 28u}, {"lens_aperture_label", "f/2.8"}, {"lens_focal_length", 50u}}},
      {lens().u16(106, 65300).u16(107, 0x8000),
       {{"lens_aperture", 65535u}, {"lens_aperture_label", "closed"}, {"lens_focal_length"}}},
      {lens().u16(106, 1000), {{"lens_aperture"}, {"lens_aperture_units"}}},
      {lens().u16(106, 28).u8(85, 10), {{"lens_aperture"}, {"lens_distance_units", 1u}}},
      {lens().u16(106, 28).u8(85, 1), {{"lens_aperture", 28u}}},
      {lens().u16(106, 28).u8(85, 1), {{"lens_aperture"}}, Header(0x5FF)},
      {focus(0, 500, 0), {{"lens_focus_distance", 500u}, {"lens_focus_distance_near"}, {"lens_distance_units", 1u}}},
      {focus(2000, 500, 1000),
       {{"lens_focus_distance", 750u}, {"lens_focus_distance_near", 500u}, {"lens_focus_distance_far", 1000u}}},
      {focus(100, 500, 0xFFFFFF00), {{"lens_focus_distance", 500u}, {"lens_focus_distance_far", 0xFFFFFFFFu}}},
      {focus(655350, 0, 0), {{"lens_focus_distance", 655350u}}},
      {focus(655350, 655350, 655350), noFocus},
      {focus(1000001, 1, 2), noFocus},
      {focus(0, 0, 0), noFocus},
  });
}

TEST(Derivations, FrameGuides) {
  const auto action = [](std::vector<float> ratios, uint32_t width, uint32_t height) {
    return infoAfter(Tags().floats(91, ratios), Header(0x600, width, height)).recording.actionGuide;
  };
  // The guide keeps its center and ratio: 254 + 3588 / 2 = 2048 and 72 + 2016 / 2 = 1080 are the
  // middle of the frame, and 3588 / 2016 is about 1.78.
  EXPECT_EQ(action({1.78f, 0.5f, 0.5f, 0.8f}, 4096, 2160), (FrameGuide{254, 72, 3588, 2016}));
  EXPECT_EQ(action({1.78f, 0.5f, 0.5f, 1}, 4096, 2160), (FrameGuide{0, 0, 4096, 2160}));
  EXPECT_EQ(action({2, 0.25f, 0.75f, 0.5f}, 1408, 1152), (FrameGuide{168, 419, 630, 630}));
  // An absurd ratio must fall back to the full frame and not overflow the integer result.
  EXPECT_EQ(action({-1e30f, 0.5f, 0.5f, 0.5f}, 4096, 2160), (FrameGuide{0, 0, 4096, 2160}));
  // 65433 is -103 as a signed word. The result stays inside the frame, at full width and centered
  // in height: 23 + 1874 + 23 = 1920.
  EXPECT_EQ(infoAfter(Tags().words(55, {65433, 205, 4319, 1464}), Header(0x400, 4480, 1920)).recording.frameGuide,
            (FrameGuide{0, 23, 4480, 1874}));

  // Positions are divided by the size less one, extents by the size itself: 10 / 100 = 0.1 and 25
  // / 50 = 0.5, but 50 / 101 and 17 / 51. The last case has a width of 1, where the divisor for x
  // would be zero, so the key is listed with no value.
  expectKeyCases({
      {Tags().words(79, {10, 25, 50, 17}),
       {{"user_title_guide_enabled", 1u},
        {"user_title_guide_topleft_x", 0.1f},
        {"user_title_guide_topleft_y", 0.5f},
        {"user_title_guide_width", 50 / 101.f},
        {"user_title_guide_height", 1 / 3.f},
        {"user_action_guide_enabled"},
        {"frame_guide_enabled"}},
       Header(0x600, 101, 51)},
      {Tags().words(55, {0, 0, 102, 10}).words(78, {0, 0, 1, 1}).u8(89, 1).u8(90, 2),
       {{"frame_guide_name", "FULL"},
        {"frame_guide_height", 1.f},
        {"frame_guide_enabled", 0u},
        {"user_action_guide_enabled", 1u}},
       Header(0x600, 101, 51)},
      {Tags().words(55, {0, 0, 1920, 1080}),
       {{"frame_guide_name", "FULL"}, {"frame_guide_width", 1.f}},
       Header(0x400, 2816, 2304)},
      {Tags().words(78, {0, 0, 1, 1}), {{"user_action_guide_topleft_x"}}, Header(0x600, 1, 51)},
  });
}

TEST(CameraTables, FirmwareQuirks) {
  EXPECT_STREQ(firmwareVersionText(34656), "1.6.23");
  EXPECT_STREQ(firmwareVersionText(22415), "1.0.1");
  EXPECT_EQ(firmwareVersionText(-1), nullptr);
  // 40980 needs both repairs, while 42254 needs the audio check alone, so the two questions cannot
  // share one answer.
  EXPECT_TRUE(needsChannelMaskRepair(40980) && needsAudioChannelCheck(40980) && needsAudioChannelCheck(42254));
  EXPECT_FALSE(needsChannelMaskRepair(42254));
  EXPECT_STREQ(cameraModelName(13), "Parvane PX1");
  // Model 13 is named and 14 is not; as with the version text for -1, an unknown number gives null
  // and not an empty string.
  EXPECT_EQ(cameraModelName(14), nullptr);
}

}  // namespace
}  // namespace k7z::test
