/*
 * Drives the header item decoder with small hand-built blocks and checks what it leaves behind.
 * Tags builds a block, a Header carries the clip state that the decoder consults, and the results
 * are read from the metadata store, the external store or the clip record. The first tests cover
 * the meaning of single items, the HeaderBlock tests cover framing, refusals and short data, and
 * the last ones cover the identifier derived for old clips. State must be set on the Header before
 * decoding, because items are interpreted against its version, frame rate and exposure mode.
 */
#include <gmock/gmock.h>

#include <random>

#include "header_fixture.h"
#include "runtime/byte_buffer.h"
#include "runtime/feature_flags.h"
#include "support/test_data.h"

namespace k7z::test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;

// The rate has to be there before decoding: it decides whether timecodes get start or frame keys,
// and how many frame digits the fallback has.
Header atRate(float rate) {
  Header header;
  header.info.recording.frameRate = rate;
  return header;
}

// Mode 2 suppresses the ghost track keys and makes item 232 a refusal, while mode 3 changes the
// color versions.
Header withExposureMode(int32_t mode) {
  Header header;
  header.info.look.exposureMode = mode;
  return header;
}

TEST(HeaderItems, TextItemsAreCleanedAndStoredUnderTheirKeys) {
  const std::pair<uint16_t, const char*> items[] = {{35, "local_date"},
                                                    {36, "local_time"},
                                                    {48, "gmt_date"},
                                                    {49, "gmt_time"},
                                                    {50, "media_serial_number"},
                                                    {54, "frame_guide_name"},
                                                    {57, "lens_cooke_i_static"},
                                                    {81, "camera_position"},
                                                    {110, "lens_brand"},
                                                    {112, "lens_name"},
                                                    {113, "camera_network_name"},
                                                    {118, "user_production_name"},
                                                    {119, "user_director"},
                                                    {120, "user_director_of_photography"},
                                                    {121, "user_copyright"},
                                                    {122, "user_unit"},
                                                    {123, "user_location"},
                                                    {124, "user_camera_operator"},
                                                    {125, "user_scene"},
                                                    {126, "user_take"},
                                                    {134, "resolution_format_name"},
                                                    {150, "sensor_olpf_name"},
                                                    {151, "user_shot"},
                                                    {157, "lens_serial_number"},
                                                    {158, "lens_owner"},
                                                    {160, "camera_model"},
                                                    {161, "sensor_name"},
                                                    {190, "zavcode"},
                                                    {222, "user_ext_filter_1"},
                                                    {223, "user_ext_filter_2"},
                                                    {224, "user_ext_filter_3"},
                                                    {225, "user_ext_lut"},
                                                    {226, "user_ext_tlut"},
                                                    {227, "user_ext_proxy"},
                                                    {228, "user_ext_upload_service"},
                                                    {229, "user_ext_gps"}};
  // Cleaning trims both ends and turns the non-ASCII byte into a space, so the value becomes "a
  // b". The literal is split because a hex escape would otherwise swallow the following b as
  // another digit.
  for (const auto& [id, key] : items)
    expectKeyCases({{Tags()
                         .text(id,
                               "\t a\xE9"
                               "b \0\0"s)
                         .u16(135, 800),
                     {{key, "a b"}},
                     Header(0x600, 4096, 2160)}});
}

// Texts are cut or dropped by their key's own rule. Camera and reel ids keep one and three
// characters, clip_id stops at the NUL, and long user text is cut to 255. Blank text, "Unknown"
// and a seven-character date give no key. The LUT name keeps its leading space and its non-ASCII
// byte, unlike the cleaned texts. The Cooke dynamic data becomes hex bytes joined by slashes
// without its last byte, so A, LF, CR, B reads 41/0A/0D.
TEST(HeaderItems, GiveKeyTypeAndValue) {
  expectKeyCases({
      {Tags().text(25, "AB").text(26, "0123").text(27, "9\0x"s),
       {{"camera_id", "A"}, {"reel_id", "012"}, {"clip_id", "9"}}},
      {Tags().text(35, "2026010").text(118, "  \n").text(112, "Unknown"),
       {{"local_date"}, {"user_production_name"}, {"lens_name"}}},
      {Tags().text(119, std::string(300, 'x')), {{"user_director", std::string(255, 'x')}}},
      {Tags().u8(38, 2).u8(45, 3).u8(46, 4).u8(146, 5),
       {{"user_timecode_preference", 2u}, {"genlock_setting", 3u}, {"jamsync_setting", 4u}, {"monitor_sharpness", 5u}}},
      {Tags().u8(77, 2), {{"linked_camera_setup", 2u}, {"stereo_setup", 2u}}},
      {Tags().u8(77, 2).u8(93, 1), {{"stereo_setup", 1u}}},
      {Tags().floats(127, {1, 2, 3}).floats(128, {4, 5e-6f, 6}),
       {{"camera_acceleration_x", 1.f},
        {"camera_acceleration_y", 2.f},
        {"camera_acceleration_z", 3.f},
        {"camera_rotation_x", 4.f},
        {"camera_rotation_y", 0.f},
        {"camera_rotation_z", 6.f}}},
      {Tags().u64(210, 1ull << 40), {{"frame_ptp_timestamp", "1099511627776"}}},
      {Tags().u8(218, 3).u32(220, 70000).u8(221, 2).text(81, "L1"),
       {{"ghost_track_index", 3u},
        {"ghost_track_frame_gap_ns", 70000u},
        {"ghost_track_count", 2u},
        {"camera_position", "Y1"}}},
      {Tags().u8(218, 3).u32(220, 1).u8(221, 2),
       {{"ghost_track_index"}, {"ghost_track_frame_gap_ns"}, {"ghost_track_count"}},
       withExposureMode(2)},
      {Tags().u8(231, 1).u32(238, 0xFFFFFFFF), {{"external_tally", 1u}, {"external_tally_color", 0xFFFFFFFFu}}},
      {Tags().u8(231, 0).u32(238, 0).u32(207, 0).u32(208, 0xFFFFFFFF).text(86, "a").raw(130, {1, 2}),
       {{"external_tally"},
        {"external_tally_color"},
        {"lens_hyperfocal_distance"},
        {"lens_focal_length_micrometers"},
        {"original_filename"},
        {"auto_slate_head_frames"}}},
      {Tags().u32(207, 9).u32(208, 50000),
       {{"lens_hyperfocal_distance", 9u}, {"lens_focal_length_micrometers", 50000u}}},
      {Tags().text(171, " \xE9.cube\0x"s).text(194, "a.cdl").text(196, "a.wav"),
       {{"3d_lut", " \xE9.cube"},
        {"3d_lut_default_enabled", 1u},
        {"cdl_filename", "a.cdl"},
        {"wav_filename", "a.wav"}}},
      {Tags().text(171, "\0a"s).text(193, "b.cube"), {{"3d_lut", "b.cube"}, {"3d_lut_default_enabled"}}},
      {Tags().u8(175, 1), {{"sensor_sensitivity_id", 1u}, {"sensor_sensitivity_name", "Low-light"}}},
      {Tags().u8(175, 2), {{"sensor_sensitivity_id", 2u}, {"sensor_sensitivity_name"}}},
      {Tags().f32(172, -0.002f).u8(177, 1).f32(8, 20833).f32(40, 90).u8(73, 2),
       {{"iso_calibration_version", 2u},
        {"output_transform", 1u},
        {"exposure_time", 20833.f},
        {"shutter_phase_offset", 90.f},
        {"flip_horizontal", 0u},
        {"flip_vertical", 1u}}},
      {Tags().u8(85, 11).u16(105, 150).u16(106, 28).u8(109, 2),
       {{"lens_mount", "P/L Dal Mount"},
        {"nd_stops", 1.5f},
        {"dal_mount_nd_stops", 1.5f},
        {"lens_aperture_units", 1u},
        {"lens_aperture_label", "T2.8"}}},
      {Tags().u8(133, 7).u8(85, 6).u8(251, 1),
       {{"dal_mount_shutter_type", 7u}, {"lens_mount"}, {"lens_distortion_correction", 2u}}},
      {Tags().text(58, "A\n\rB"), {{"lens_cooke_i_dynamic", "41/0A/0D"}}},
      {Tags().text(58, "\0\n"s), {{"lens_cooke_i_dynamic"}}},
      {Tags().f32(13, 3200).f32(14, -2).f32(15, 0.25f).f32(17, 2).f32(19, 0.5f).f32(74, 0.1f).f32(71, 0.3f).u16(59,
                                                                                                                1250),
       {{"white_balance_kelvin", 3200.f},
        {"white_balance_tint", -2.f},
        {"saturation", 1.25f},
        {"brightness", 2.f},
        {"contrast", 0.5f},
        {"shadow", 0.1f},
        {"vesk_control", 0.3f},
        {"iso", 1280u}}},
      {Tags().f32(20, 1.5f).floats(21, {2, 1, 0.5f}),
       {{"digital_gain_red", 3.f}, {"digital_gain_green", 1.5f}, {"digital_gain_blue", 0.75f}}},
      {Tags().floats(21, {0, 0, 0}).f32(16, 1).u16(59, 800),
       {{"digital_gain_red", 1.f}, {"exposure_compensation", 0.6f}}},
      {Tags().f32(24, 1), {{"iso", 640u}, {"exposure_compensation", 0.f}}},
      {Tags().floats(53, {0.1f, 0.2f}),
       {{"user_curve_black_x", 0.1f},
        {"user_curve_black_y", 0.2f},
        {"user_curve_low_x", 0.25f},
        {"user_curve_mid_y", 0.5f},
        {"user_curve_high_x", 0.75f},
        {"user_curve_white_y", 1.f}}},
      {Tags().floats(170, std::vector<float>(10, 1)), {{"cdl_default_enabled", 1u}}},
      {Tags().floats(170, std::vector<float>(9, 1)).floats(192, std::vector<float>(10, 1)), {{"cdl_default_enabled"}}},
  });
}

TEST(HeaderItems, SlateFramesNeedTheExtendedFeatures) {
  // The flag outlives the test, so it is cleared again below: the table in GiveKeyTypeAndValue
  // expects the same item 130 to give no key.
  setFeatureFlag(FLAG_EXTENDED_FEATURES, 1);
  expectKeyCases({{Tags().raw(130, {1, 2}), {{"auto_slate_head_frames", 1u}, {"auto_slate_tail_frames", 2u}}}});
  setFeatureFlag(FLAG_EXTENDED_FEATURES, 0);
}

TEST(HeaderItems, Timecodes) {
  // With a known frame rate the texts are stored under the start keys, without one under the frame
  // keys. An edge timecode of the wrong shape falls back to one hour, with three frame digits at
  // rate 120 but two at 100, while a bad absolute one gives no key. Items 173 and 174 win over 0
  // and 1 whichever comes first in the block, which the last row shows by placing one before and
  // one after.
  expectKeyCases({
      {Tags().text(0, "01!02:03:04").text(1, "05:06:07:008"),
       {{"start_edge_timecode", "01:02:03:04"}, {"start_absolute_timecode", "05:06:07:008"}},
       atRate(24)},
      {Tags().text(0, "01:02:03:04").text(1, "short"),
       {{"frame_edge_timecode", "01:02:03:04"}, {"frame_absolute_timecode"}}},
      {Tags().text(0, "0123456789"), {{"start_edge_timecode", "01:00:00:00"}}, atRate(100)},
      {Tags().text(0, "0123456789").text(174, "short"),
       {{"start_edge_timecode", "01:00:00:000"}, {"start_absolute_timecode"}},
       atRate(120)},
      {Tags().text(173, "11:11:11:11").text(0, "00:00:00:00").text(1, "00:00:00:00").text(174, "22:22:22:22"),
       {{"frame_edge_timecode", "11:11:11:11"}, {"frame_absolute_timecode", "22:22:22:22"}}},
  });
  // The clip record keeps the text as written. The separator is corrected for the store alone.
  EXPECT_EQ(infoAfter(Tags().text(0, "01!02:03:04")).recording.edgeTimecodeText, "01!02:03:04");
}

TEST(HeaderItems, PinAndFirmwareTextsFollowTheirEra) {
  // The pin's form depends on the header version. At 0x600 even a blank text yields a key, with an
  // empty string. At 0x501 the first 11 characters must fit the pattern, so the trailing x is
  // ignored but a lowercase a in the last group is refused. At 0x400 the pin is taken from a
  // 32-character text, where the nine digits at offset 14 become 123-456-789, provided that the
  // text ends in XX.
  expectKeyCases({
      {Tags().text(6, " "), {{"camera_pin", ""}}},
      {Tags().text(6, "123-456-78Ax"), {{"camera_pin", "123-456-78A"}}, Header(0x501)},
      {Tags().text(6, "123-456-78a"), {{"camera_pin"}}, Header(0x501)},
      {Tags().text(6, "ZAV ONE ......123456789M......XX"), {{"camera_pin", "123-456-789"}}, Header(0x400)},
      {Tags().text(6, "ZAV ONE ......123456789M......XY"), {{"camera_pin"}}, Header(0x400)},
      {Tags().text(37, "7.1.0"), {{"camera_firmware_version", "7.1.0"}}},
      {Tags().text(37, "v2"), {{"camera_firmware_version", "v2"}}},
      {Tags().text(37, "X12345678.9"), {{"camera_firmware_version", "X12345678.9"}}},
      {Tags().text(37, "X1.2"), {{"camera_firmware_version"}}},
  });
}

TEST(HeaderItems, RecordRatesSnapToBroadcastRates) {
  // The shown rate is the customary rounded figure and not the quotient: 48000/1001 is about
  // 47.952 but is shown as 47.95.
  const auto rate = [](unsigned numerator, unsigned denominator, float shown) {
    return Keys{{"record_framerate_numerator", numerator},
                {"record_framerate_denominator", denominator},
                {"record_framerate", shown}};
  };
  // A float rate is matched to a fraction, and the version matters: 47.952 becomes 48/1 at 0x400
  // but 48000/1001 at 0x500. A rate such as 23 that matches no broadcast rate keeps a denominator
  // of 1. Input outside the integer range must not reach a plain cast, so 1e30 saturates at
  // 0xFFFFFFFF, which rounds to 4294967296 as a float, and NaN gives 0. Item 191 already holds the
  // numerator over 1001, so 25025 is exactly 25.
  expectKeyCases({
      {Tags().f32(102, 23.976f), rate(24000, 1001, 23.976f), Header(0x400)},
      {Tags().f32(102, 29.5f), rate(30000, 1001, 29.97f), Header(0x400)},
      {Tags().f32(102, 47.952f), rate(48, 1, 48), Header(0x400)},
      {Tags().f32(102, 47.952f), rate(48000, 1001, 47.95f), Header(0x500)},
      {Tags().f32(102, 23), rate(23, 1, 23)},
      {Tags().f32(102, 1e30f), rate(0xFFFFFFFF, 1, 4294967296.f)},
      {Tags().f32(102, NAN), rate(0, 1, 0)},
      {Tags().u32(191, 60000), rate(60000, 1001, 59.94f), Header(0x400)},
      {Tags().u32(191, 25025), rate(25025, 1001, 25)},
  });
}

TEST(HeaderItems, ExternalSettingsKeepTheirCompletePairs) {
  // The value starts with two big-endian 16-bit numbers, a change marker and a pair count,
  // followed by names and values that each have a length byte. The stored count is that of the
  // pairs read, not the stated one: in the first row c claims five bytes where one is left, so 3
  // becomes 2. An empty name ends the list, as the second row shows, and so does reaching the
  // stated count. A value too short for its count gives 0 pairs.
  const std::pair<std::string, Keys> cases[] = {
      {"\0\1\0\3\1a\2xy\1b\0\1c\5x"s,
       {{"temp_user_external_changed", 1u}, {"temp_user_external_count", 2u}, {"a", "xy"}, {"b", ""}, {"c"}}},
      {"\0\2\0\3\1a\1x\0\1b\1y"s, {{"temp_user_external_changed", 0u}, {"temp_user_external_count", 1u}, {"b"}}},
      {"\0\0\0\1\1a\1x\1b\1y"s, {{"temp_user_external_count", 1u}, {"b"}}},
      {"\0\0\0"s, {{"temp_user_external_count", 0u}}},
  };
  for (const auto& [value, keys] : cases) {
    Header header;
    ASSERT_TRUE(header.decode(Tags().text(159, value).u8(45, 1)));
    expectKeys(header.external, keys);
    // The pairs and their count go to the external store and must not leak into the main one. Item
    // 45 behind them shows that decoding goes on after a list that broke off early.
    expectKeys(header.store, {{"genlock_setting", 1u}, {"temp_user_external_count"}});
  }
}

TEST(HeaderItems, FillTheClipRecord) {
  // The values differ from one another so that a result stored in the wrong field shows up.
  const ClipInfo info = infoAfter(Tags()
                                      .f32(163, 1)
                                      .f32(164, 2)
                                      .u8(187, 3)
                                      .u8(188, 9)
                                      .u8(262, 1)
                                      .u16(132, 410)
                                      .u32(101, 77)
                                      .f32(39, 41708)
                                      .u64(56, 1ull << 33)
                                      .u16(23, 95)
                                      .u8(165, 2)
                                      .u8(168, 0)
                                      .floats(252, {0.01f, 0, 0, 0.5f})
                                      .floats(100, {0.0005f, 1.5f}));
  EXPECT_EQ(info.sensor.sensorFactorA, 1);
  EXPECT_EQ(info.sensor.sensorFactorB, 2);
  EXPECT_EQ(info.sensor.pipelineOptionCode, 0x46504D4D);
  EXPECT_EQ(info.sensor.defaultDeb, 1);
  EXPECT_EQ(info.sensor.pipelineFlag, 1);
  EXPECT_EQ(info.recording.nativeIso, 410);
  EXPECT_EQ(info.firmwareBuild, 77);
  EXPECT_EQ(info.recording.frameInterval, 41708);
  EXPECT_EQ(info.recording.frameTimestamp, 1ull << 33);
  EXPECT_EQ(info.look.blackLevel, 95);
  EXPECT_EQ(info.look.highlightRollOff, 2);
  EXPECT_EQ(info.look.outputToneMap, 0);
  // The coefficients are scaled by 100, so 0.01 becomes 1 and 0.5 becomes 50.
  EXPECT_THAT(info.lensDistortionCoefficients, ElementsAre(1, 0, 0, 50));
  EXPECT_EQ(info.look.exposureStops, 1.5f);
  // On its own, 0.0005 is small enough to count as zero. Above, the same first float was followed
  // by 1.5, which became the result.
  EXPECT_EQ(infoAfter(Tags().f32(100, 0.0005f)).look.exposureStops, 0);
  // Variant 0 is accepted at version 0x205, where variant 1 makes the decoder refuse the block.
  EXPECT_EQ(infoAfter(Tags().u8(11, 0), Header(0x205)).codecVariant, 0u);
}

TEST(HeaderItems, TheTwoGradeItemsOrderTheirTermsDifferently) {
  // Item 76 holds offset, power, slope. Item 170 holds saturation first, then slope, offset,
  // power. The terms are all three floats, so a mix-up would go unnoticed without distinct values.
  const CameraLookSettings older = infoAfter(Tags().floats(76, {1, 2, 3, 4, 5, 6, 7, 8, 9})).look;
  EXPECT_THAT(older.cdlOffset, ElementsAre(1, 2, 3));
  EXPECT_THAT(older.cdlPower, ElementsAre(4, 5, 6));
  EXPECT_THAT(older.cdlSlope, ElementsAre(7, 8, 9));
  const CameraLookSettings newer = infoAfter(Tags().floats(170, {0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 9})).look;
  EXPECT_EQ(newer.saturation, 0.5f);
  EXPECT_THAT(newer.cdlSlope, ElementsAre(1, 2, 3));
  EXPECT_THAT(newer.cdlOffset, ElementsAre(4, 5, 6));
  EXPECT_THAT(newer.cdlPower, ElementsAre(7, 8, 9));

  std::vector<float> curves(30);
  // The 30 floats are three curves of ten, one channel after another. Indexes 9, 10 and 29 sit at
  // the edges, so a split that is off by one fails.
  curves[9] = 1, curves[10] = 2, curves[29] = 3;
  const CameraLookSettings look = infoAfter(Tags().floats(75, curves)).look;
  EXPECT_THAT((std::array{look.redCurve[9], look.greenCurve[0], look.blueCurve[9]}), ElementsAre(1, 2, 3));
}

TEST(HeaderItems, ColorVersionsAreLimitedAndRaisedForExtendedHighlights) {
  const auto versions = [](Bytes value, int32_t exposureMode) {
    const ClipInfo info = infoAfter(Tags().raw(70, std::move(value)), withExposureMode(exposureMode));
    return std::pair(info.look.colorVersion, info.look.defaultColorVersion);
  };
  // The color version is limited to 5, and the default of 2 ends at 5 as well.
  EXPECT_EQ(versions({6, 2}, 0), std::pair(5, 5));
  EXPECT_EQ(versions({3, 9}, 0), std::pair(3, 5));
  // With a single byte, the default takes the color version.
  EXPECT_EQ(versions({3}, 0), std::pair(3, 3));
  // In exposure mode 3 both end at 4: the color version rises from 2 and the default comes down
  // from 5.
  EXPECT_EQ(versions({2, 5}, 3), std::pair(4, 4));
}

TEST(HeaderBlock, OddLengthsAndUnknownIds) {
  // An item is a big-endian length that includes its own four header bytes, then a type in the
  // high nibble and the id below it. A length under four, here 0 and 2, gives the item the rest of
  // the block, so the bytes of item 45 in the first row become text. A length past the end is cut
  // to what is there. In the last row 0x31 45 is id 301, which is skipped, while 0x38 46 still
  // reads as item 46, so the 0x800 bit is not part of the id.
  const std::pair<Bytes, Keys> cases[] = {
      {{0, 0, 0x10, 125, 'a', 0, 5, 0x30, 45, 'b'}, {{"user_scene", "a  0-b"}, {"genlock_setting"}}},
      {{0, 4, 0x40, 59, 0, 2, 0x10, 125, 'a', 'b'}, {{"iso", 320u}, {"user_scene", "ab"}}},
      {{0, 5, 0x31, 45, 1, 0, 5, 0x38, 46, 2, 0, 9, 0x10, 125, 'a'},
       {{"genlock_setting"}, {"jamsync_setting", 2u}, {"user_scene", "a"}}},
  };
  for (const auto& [block, keys] : cases) {
    Header header;
    EXPECT_TRUE(header.decode(block));
    expectKeys(header.store, keys);
  }
}

TEST(HeaderBlock, Version500WroteThreeFloatsLittleEndian) {
  // The bytes 00 00 80 3F are 1.0 in little-endian order. Read big-endian, as at 0x501, they make
  // a tiny number that is stored as 0. Item 40 is big-endian in both versions, so the swap must
  // not be applied to the whole block.
  for (const auto& [version, expected] : {std::pair<uint16_t, float>{0x500, 1}, {0x501, 0}}) {
    Header header(version);
    EXPECT_TRUE(header.decode(Bytes{0, 8, 0x20, 8, 0, 0, 0x80, 0x3F, 0, 8, 0x20, 40, 0x3F, 0x80, 0, 0}));
    expectKeys(header.store, {{"exposure_time", expected}, {"shutter_phase_offset", 1.f}});
  }
}

TEST(HeaderBlock, ARefusalKeepsEarlierKeysAndDerivesNothing) {
  const std::pair<Tags, Header> cases[] = {
      {Tags().raw(0x38B1, {1}), Header(0x601)},
      {Tags().u8(11, 1), Header(0x205)},
      {Tags().u8(12, 3), Header(0x205)},
      {Tags().u16(232, 1), withExposureMode(2)},
  };
  // Decoding changes the header, so the loop takes copies of the constant rows.
  for (auto [tags, header] : cases) {
    // The refused item sits between two good ones. Item 45 stays stored and item 46 is never
    // reached. The iso key must be missing too, because it is derived after the items and would
    // otherwise appear even without an iso item.
    const Tags block = Tags().u8(45, 1).merge(tags).u8(46, 1);
    EXPECT_FALSE(header.decode(block));
    expectKeys(header.store, {{"genlock_setting", 1u}, {"jamsync_setting"}, {"iso"}});
    // The same block passes with a newer header in the default exposure mode, so the refusals come
    // from the version or mode and not from malformed data.
    EXPECT_TRUE(Header(0x602).decode(block));
  }
}

TEST(HeaderBlock, ARecordThatAlreadyDescribesASensorIsRefused) {
  Header header;
  // Item 67 sets the sensor in the clip record, which the second call finds already filled. It
  // refuses before it stores a key, so a Header can't be reused once it has a sensor.
  ASSERT_TRUE(header.decode(Tags().u8(67, 1)));
  EXPECT_FALSE(header.decode(Tags().u8(45, 1)));
  EXPECT_FALSE(header.store.has("genlock_setting"));
}

TEST(HeaderBlock, AShortValueThrows) {
  for (const Tags& tags :
       {Tags().u8(59, 1), Tags().floats(76, {1, 2, 3}), Tags().floats(139, std::vector<float>(44))}) {
    // One byte is too short for the 16-bit iso, three floats for the nine of item 76, and 44 for
    // the 45 of item 139. The exception leaves the earlier key in the store, as a refusal does,
    // and skips the derived ones.
    Header header;
    EXPECT_THROW(header.decode(Tags().u8(45, 1).merge(tags)), BufferUnderrun);
    expectKeys(header.store, {{"genlock_setting", 1u}, {"iso"}});
  }
}

// Only the sanitizers can fail this, or an exception other than the underrun.
TEST(HeaderBlock, EveryItemSurvivesTruncationAndNoise) {
  // The fixed seed makes a failure repeatable, as the standard defines the engine's sequence.
  std::mt19937 random(1);
  // The range runs past 262, the highest id used in these tests, so unknown ids are covered too.
  for (uint16_t id = 0; id < 270; ++id) {
    for (const size_t length : {1, 2, 3, 4, 5, 7, 8, 11, 12, 15, 16, 20, 32, 39, 40, 119, 180, 300}) {
      Bytes value(length);
      // Odd ids at lengths 8, 16, 32 and 40 get nothing but 0xFF, which reads as NaN in floats and
      // as the maximum in unsigned integers. Random bytes would rarely produce either.
      for (uint8_t& byte : value) byte = static_cast<uint8_t>(length % 8 == 0 && id % 2 ? 0xFF : random());
      const Bytes whole = Tags().u8(85, 4).raw(id, value).bytes();
      // The cut can fall anywhere, including inside an item's four header bytes or at zero length,
      // but it loses at least one byte.
      const Bytes cut(whole.begin(), whole.begin() + random() % whole.size());
      for (const uint16_t version : {0x205, 0x500, 0x601}) {
        try {
          Header(version, 4096, 2160).decode(cut);
          // The extreme picture size puts stress on arithmetic that uses the width and height.
          Header(version, 1, 0xFFFFFFFF).decode(whole);
        } catch (const BufferUnderrun&) {
        }
      }
    }
  }
}

// A clip from before version 0x500, for which an identifier is derived. These fields come from the
// header atom and are hashed ahead of the items, so they need known values before decoding.
Header oldClip(uint16_t version = 0x400) {
  Header header(version, 4096, 2048);
  header.info.recording.frameRateNumerator = 24000;
  header.info.recording.frameRateDenominator = 1001;
  header.info.recording.headerWord = 0x01020304;
  header.info.audioChannelCount = 2;
  return header;
}

// The hash takes some values as recorded and others as adjusted, and a change to either alters the
// identifiers of existing clips. The iso goes in as 1250, not as the 1280 that is stored, and the
// tint keeps its 1e-6. Saturation goes in as 1.25 and compensation as 0.6, and the curve's 1e-6
// has become 0.
TEST(DerivedClipUuid, IsTheMd5OfTheStatedBytes) {
  Header header = oldClip();
  // The lengths are chosen to show the fixed field sizes. Short values are padded with zeros, "AB"
  // is cut to one character and a NUL, the time to 6 bytes and the serial number to 14. Two of the
  // four words in item 55 are missing and count as 0, and the second byte of item 38 is ignored.
  // Item 118 is there to prove that it has no influence.
  ASSERT_TRUE(header.decode(Tags()
                                .text(0, "01:00:00:00")
                                .text(2, "camera\x01")
                                .text(25, "AB")
                                .text(26, "7")
                                .text(36, "1234567")
                                .text(50, "ABCDEFGHIJKLMNOP")
                                .text(118, "not fed")
                                .f32(14, 1e-6f)
                                .f32(15, 0.25f)
                                .f32(16, 1)
                                .floats(53, {1e-6f, 0.125f})
                                .words(55, {1, 2})
                                .u16(59, 1250)
                                .u32(44, 0x0A0B0C0D)
                                .raw(38, {1, 9})));
  // From Python: hashlib.md5(pack("<IIIHIHB", 4096, 2048, 24000, 1001, 0x01020304, 0x400, 2)
  //   + b"camera\1" b"A\0" b"7\0\0\0" b"123456" b"ABCDEFGHIJKLMN" + pack("<3f", 1e-6, 1.25, 1 - float32(0.4))
  //   + pack("<10f", 0, .125, .25, .25, .5, .5, .75, .75, 1, 1) + pack("<4HHIB", 1, 2, 0, 0, 1250, 0x0A0B0C0D, 1))
  EXPECT_EQ(header.store.getString("clip_uuid"), "D3B64360-DF2E-A2E0-691A-62A678FFEA8E");
}

TEST(DerivedClipUuid, IsOnlyForOldHeadersWithoutOne) {
  Header identified = oldClip();
  // An identifier that the clip already has is written out byte by byte in order, even for an old
  // header. From 0x500 on nothing is derived, so a missing one shows as zeros.
  identified.info.recording.clipUuid = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  expectKeyCases({
      {Tags(), {{"clip_uuid", "00010203-0405-0607-0809-0A0B0C0D0E0F"}}, identified},
      {Tags(), {{"clip_uuid", "00000000-0000-0000-0000-000000000000"}}, oldClip(0x500)},
  });
  // Version 0x204 is refused even with an empty block.
  EXPECT_FALSE(oldClip(0x204).decode(Tags()));
  // Three floats are too few for item 7 in an old clip, which counts as short data and throws
  // instead of giving an identifier made from part of the input.
  EXPECT_THROW(oldClip().decode(Tags().floats(7, {1, 2, 3})), BufferUnderrun);
}

}  // namespace
}  // namespace k7z::test
