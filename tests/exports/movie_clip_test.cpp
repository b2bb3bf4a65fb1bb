// Qrix movies as a host sees them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>

#include "support/host.h"
#include "support/host_job.h"
#include "support/jpegxs_encoder.h"
#include "support/memory_files.h"
#include "support/movie/iso_boxes.h"
#include "support/pgm.h"
#include "support/qrix_movie.h"

namespace k7z::test {
namespace {

using movie::f32s;
using movie::u16s;
using movie::u32s;

// An RGGB stream from the reference encoder, with the mosaic that the reference decoder makes of it.
constexpr size_t kCodedWidth = 200;
constexpr size_t kCodedHeight = 96;
// Leaves 200 - 4 - 4 = 192 by 96 - 12 - 20 = 64 visible pixels, the size that the clip must
// report.
constexpr MovieMargins kMargins{.left = 4, .right = 4, .top = 12, .bottom = 20};
// Black and grey are on a 16-bit scale, so the 14-bit samples are multiplied by 4 before black is
// taken off; grey lies 10000 above black.
constexpr double kBlack = 4033;
constexpr double kGrey = 14033;

QrixMovie referenceMovie() {
  QrixMovie movie =
      qrixMovie(readFileBytes(testDataPath("jpegxs/high_quadratic_14.jxs")), kCodedWidth, kCodedHeight, kMargins);
  movie.frameCount = 3;
  movie.frameTags[0x01900011] = u16s({uint16_t(kBlack), uint16_t(kGrey), 61646});
  return movie;
}

// The white-balanced scene light in a rectangle of the full-size picture.
Rgb sceneLight(size_t left, size_t top, size_t width, size_t height) {
  static const std::vector<uint16_t> samples = readPgm("jpegxs/high_quadratic_14.pgm").samples;
  const Rgb weights = {kMovieRedGain, 0.5, kMovieBlueGain};  // a cell has two greens
  Rgb light{};
  for (size_t y = top + kMargins.top; y < top + kMargins.top + height; ++y) {
    for (size_t x = left + kMargins.left - 1; x < left + kMargins.left - 1 + width; ++x) {
      // Gives 0 for the red site at an even column and row, 1 for both greens and 2 for blue. The
      // parity is that of the full mosaic, so a window that starts on an odd column still sorts
      // its samples rightly, and even sides give each colour its share.
      const size_t channel = x % 2 + y % 2;
      light[channel] += weights[channel] * (4 * samples[y * kCodedWidth + x] - kBlack);
    }
  }
  // The window holds width * height / 4 cells, so 8 x 8 pixels average 16 reds. A balanced level
  // of 14033 becomes 10000 * 0.18 / 10000 = 0.18.
  for (double& value : light) value *= 0.18 / (kGrey - kBlack) / static_cast<double>(width * height / 4);
  return light;
}

// Each MovieExports test runs with all four combinations: the order of the boxes in the movie, and
// whether its bytes come from disk or through the host's file calls.
struct Storage {
  bool moovFirst;
  bool hostIo;
};

class MovieExports : public testing::TestWithParam<Storage> {
 protected:
  // Called whether or not store() passed `files` to K7Z_HAH. A destructor's body runs before the
  // members go, so `files` still exists at this point.
  ~MovieExports() override { K7Z_HAI(); }

  // Takes the movie by value because it sets the box order for the current parameter. The file
  // calls are in place before a test can open the returned path.
  std::string store(QrixMovie movie) {
    movie.moovFirst = GetParam().moovFirst;
    const std::string path = folder / "DSC_0001.MOV";
    if (GetParam().hostIo) {
      K7Z_HAH(&files);
      files.put(path, buildMovie(movie).bytes);
    } else {
      writeFileBytes(path, buildMovie(movie).bytes);
    }
    return path;
  }

  TempFolder folder;
  MemoryFiles files;
};

// Covers how raw tags become keys: trailing spaces go, the tab in the lens name becomes a space,
// and a text of blanks gives no key. The exposure of 1/120 s is expected as 8333.33, in
// microseconds, and as a shutter of 180 degrees, from 360 * 59.94 / 120 = 179.8 at the recording
// rate.
TEST_P(MovieExports, ReportTheirKeysAndTimecodes) {
  QrixMovie movie = referenceMovie();
  movie.cameraTags.insert({{0x00000002, textTag("PEVRA Q9  ")},
                           {0x00000003, textTag("Ver.2.10")},
                           {0x00000011, textTag("2023:07:14 09:05:03")},
                           {0x00000017, rationalTag({60000, 1001})},
                           {0x0110829A, rationalTag({1, 120})},
                           {0x0110920A, rationalTag({240, 10})},
                           {0x0110A431, textTag("3001234")},
                           {0x0110A433, textTag("PEVRA")},
                           {0x0110A434, textTag("Zoom\t24-70")},
                           {0x0110A435, textTag("   ")}});
  // The clip's f/2.8 must come from frame 0, while frame 2 must give f/4 and a focal length of 24
  // + 2 = 26.
  movie.editFrameTags = [](FrameTags& tags, size_t frame) {
    tags[0x0110829D] = f32s({frame == 0 ? 2.8f : 4.0f});
    tags[0x0110920A] = f32s({24.0f + static_cast<float>(frame)});
  };
  movie.audio = MovieAudio{};
  // 3723 seconds are 1 h 2 min 3 s, so at 24 frames a second the count starts at 01:02:03:22. The
  // absolute timecode takes 09:05:03 from the recorded clock and the same 22 frames.
  movie.timecode = MovieTimecode{.frameNumber = 3723 * 24 + 22};
  const HostClip clip(store(movie));
  ASSERT_EQ(K7Z_AAD(clip), CLIP_LOADED);
  EXPECT_EQ(std::tuple(K7Z_AAV(clip), K7Z_AAW(clip), K7Z_AAX(clip)), std::tuple(192u, 64u, 3u));

  std::map<std::string, std::string> keys;
  for (uint64_t i = 0; i < K7Z_ABH(clip); ++i) {
    TextSink key;
    K7Z_ABJ(clip, i, &key);
    keys[key.text] = clip.text(key.text.c_str());
  }
  // The white balance is solved from the recorded gains, which are those of a calibration point.
  EXPECT_NEAR(std::stod(keys.extract("white_balance_kelvin").mapped()), kMovieKelvin, 30);
  // Both white balance keys are now out of the map, so the comparison below can be exact; it fails
  // on a missing key and on an extra one.
  EXPECT_NEAR(std::stod(keys.extract("white_balance_tint").mapped()), 0, 0.5);
  const std::map<std::string, std::string> expected = {
      {"audio_format", "0"},
      {"camera_firmware_version", "Ver.2.10"},
      {"camera_model", "PEVRA Q9"},
      {"camera_pin", "3001234"},
      {"channel_mask", "3"},
      {"clip_default_color_version", "3"},
      {"clip_uuid", "06BF9F90-5FC5-02B8-CF89-FDE7AC968ED3"},  // MD5 of the tags and the next box's header
      {"exposure_adjust", "0"},
      {"exposure_compensation", "0"},
      {"exposure_time", "8333.33"},
      {"flip_horizontal", "0"},
      {"flip_vertical", "0"},
      {"framerate", "23.976"},
      {"framerate_denominator", "1001"},
      {"framerate_numerator", "24000"},
      {"image_height", "64"},
      {"image_width", "192"},
      {"iso", "800"},
      {"lens_aperture", "28"},
      {"lens_aperture_label", "f/2.8"},
      {"lens_aperture_units", "0"},
      {"lens_brand", "PEVRA"},
      {"lens_focal_length", "24"},
      {"lens_name", "Zoom 24-70"},
      {"local_date", "20230714"},
      {"local_time", "090503"},
      {"pixel_aspect_ratio", "1"},
      {"record_framerate", "59.9401"},
      {"record_framerate_denominator", "1001"},
      {"record_framerate_numerator", "60000"},
      {"record_mode", "0"},
      {"sample_size", "24"},
      {"samplerate", "48000"},
      {"sensor_name", "PEVRA"},
      {"shutter_degrees", "180"},
      {"shutter_fractions", "120"},
      {"start_absolute_timecode", "09:05:03:22"},
      {"start_edge_timecode", "01:02:03:22"},
      {"user_timecode_preference", "0"},
      {"zavcode", "Qrix"},
  };
  EXPECT_EQ(keys, expected);

  EXPECT_STREQ(K7Z_ABD(clip, 1), "01:02:03:23");
  EXPECT_STREQ(K7Z_ABE(clip, 2), "09:05:04:00");
  const HostStore frame;
  ASSERT_EQ(K7Z_ABG(clip, frame, 2), STATUS_OK);
  EXPECT_EQ(frame.text("frame_edge_timecode"), "01:02:04:00");
  EXPECT_EQ(frame.text("lens_aperture_label"), "f/4");
  EXPECT_EQ(frame.text("lens_focal_length"), "26");
}

TEST_P(MovieExports, DecodeToThePictureOfTheReferenceStream) {
  const HostClip clip(store(referenceMovie()));
  ClipProcessingRecord settings = clip.settings();
  settings.colorSpace = COLOR_SPACE_REC709;
  // Cells of 16 x 16 pixels in which the scene is smooth and unclipped.
  constexpr std::pair<size_t, size_t> kCells[] = {{0, 0}, {1, 1}, {0, 3}, {5, 0}};
  for (const DecodeMode mode : {DECODE_FULL_RES_PREMIUM, DECODE_HALF_RES_PREMIUM, DECODE_QUARTER_RES_GOOD}) {
    Picture picture(clip, mode, PIXEL_RGB_HALF);
    ASSERT_EQ(picture.decode(clip, 2, &settings), STATUS_OK);
    for (const auto& [column, row] : kCells) {
      const Rgb found = picture.patch(column, row, 12, 4);
      const Rgb expected = sceneLight(16 * column + 4, 16 * row + 4, 8, 8);
      for (size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(found[c] / expected[c], 1, 0.05)
            << nameOfCode(mode) << ' ' << column << ',' << row << " channel " << c;
      }
    }
  }
}

TEST_P(MovieExports, DecodeAsynchronouslyToPlanesThatGiveThatPictureOnceBalanced) {
  QrixMovie movie = referenceMovie();
  // All frames record gains of 3 except frame 2, which is the one decoded. Taking the clip's gains
  // for it would give a wrong colour.
  movie.frameTags[0x01900009] = f32s({3, 3});
  movie.editFrameTags = [](FrameTags& tags, size_t frame) {
    if (frame == 2) tags[0x01900009] = f32s({kMovieRedGain, kMovieBlueGain});
  };
  const HostClip clip(store(movie));
  EXPECT_EQ(K7Z_CGF(clip), STATUS_NOT_SUPPORTED);
  const CpuDecoder decoder;

  for (const auto& [mode, shift] : {std::pair{DECODE_FULL_RES_PREMIUM, 1}, {DECODE_QUARTER_RES_GOOD, 2}}) {
    HostJob job(clip, mode, 2);
    ASSERT_EQ(decoder.run(job), STATUS_OK);
    const ContainerReader container = job.container();
    const ByteView context = container.decodeContext();
    EXPECT_EQ(std::tuple(container.descriptor().format, container.descriptor().layout), std::tuple(21u, 3u));
    EXPECT_EQ(std::tuple(littleEndianAt(context, 24), littleEndianAt(context, 70, 1)), std::tuple(3u, 128u));
    EXPECT_EQ(floatAt(context, 185), 3) << "the clip's gain, which the frame's own follows";
    // The gains and levels come from the decode context, since the planes are delivered before
    // white balance; green needs no gain.
    const Rgb gains = {floatAt(context, 243), 1, floatAt(context, 247)};
    const double grey = littleEndianAt(context, 239, 2) - littleEndianAt(context, 237, 2);

    // Full size splits the mosaic into four planes of 96 x 32, one for each site of the 2 x 2
    // cell. Quarter size gives three planes of 48 x 16.
    const size_t width = 192 >> shift, height = 64 >> shift, side = 8 >> shift;
    const std::vector<uint16_t> planes = container.words("RAW0");
    ASSERT_EQ(planes.size(), (shift == 1 ? 4 : 3) * width * height);
    for (const auto& [x, y] : {std::pair<size_t, size_t>{4, 4}, {20, 20}, {4, 52}, {84, 4}}) {
      for (size_t c = 0; c < 3; ++c) {
        double light = 0;  // The planes have their black at 64.
        for (size_t i = 0; i < side * side; ++i) {
          // The planes lie one below the other, so plane c begins c * height rows down.
          const size_t row = c * height + (y >> shift) + i / side;
          // The words hold square roots: 2048 * 2048 / 65536 = 64 is black, and counts as no
          // light.
          light += std::pow(planes[row * width + (x >> shift) + i % side], 2) / 65536 - 64;
        }
        const double found = light / static_cast<double>(side * side) * gains[c] * 0.18 / grey;
        // Green is one site here and the mean of two in the scene.
        EXPECT_NEAR(found / sceneLight(x, y, 8, 8)[c], 1, shift == 1 && c != 1 ? 0.001 : 0.05)
            << nameOfCode(mode) << ' ' << x << ',' << y << " channel " << c;
      }
    }
  }
}

TEST_P(MovieExports, DeliverFloatAudioWithTheRecordedGainUndone) {
  QrixMovie movie = referenceMovie();
  movie.audio = MovieAudio{.bits = 32, .flags = MovieAudio::kPackedFloat};
  movie.cameraTags[0x101E] = blockTag(movie::join({u32s({0x01000000}), f32s({1, 9.9f})}));
  const HostClip clip(store(movie));
  // -20 dB is a factor of 0.1, hence the 3276.8 below: a tenth of the full scale of 32768 that the
  // first channel uses.
  ASSERT_EQ(K7Z_ADI(clip, 1), -20);

  uint64_t count = 10;
  Bytes floats(80);
  Bytes integers(80);
  ASSERT_EQ(K7Z_ADG(clip, 195, &count, floats.data(), floats.size()), STATUS_OK);
  ASSERT_EQ(K7Z_AAK(clip, 195, &count, integers.data(), integers.size(), nullptr), STATUS_OK);
  std::vector<uint32_t> words;
  for (uint32_t i = 0; i < 20; ++i) {
    words.push_back(movieAudioWord(*movie.audio, 195 + i / 2, i % 2));
    // The integers are big-endian, so the first two bytes of each are its top 16 bits; the
    // tolerance of 1.5 leaves room for rounding.
    const auto top = static_cast<int16_t>(integers[4 * i] << 8 | integers[4 * i + 1]);
    EXPECT_NEAR(top, std::bit_cast<float>(words[i]) * (i % 2 ? 3276.8 : 32768), 1.5) << i;
  }
  // Compared bit for bit: the float call returns the words as recorded, while the integers carry
  // the second channel's gain.
  EXPECT_EQ(floats, u32s(words));
}

INSTANTIATE_TEST_SUITE_P(, MovieExports,
                         testing::Values(Storage{true, false}, Storage{false, false}, Storage{true, true},
                                         Storage{false, true}));

// Full and half size apply the white balance before the demosaic, the smaller sizes in the colour matrix.
TEST(MovieColour, TheRecordedGreyComesOutAsMidGreyAtEverySize) {
  // In 14 bits black is 1008.25, and mid grey lies 200 above it once the gains are applied.
  XsMosaic mosaic{.width = 136, .height = 64};
  // Above black, red is about 100, green 200 and blue 160, so gains of 2 and 1.25 bring all three
  // to about 200.
  const uint16_t cell[] = {1008 + 100, 1008 + 200, 1008 + 200, 1008 + 160};
  // Repeats the cell by the parity of row and column, which works because the width is even:
  // sample 137 is at row 1, column 1 and takes entry 2 + 1 = 3, the blue.
  for (int i = 0; i < mosaic.width * mosaic.height; ++i)
    mosaic.samples.push_back(cell[i / mosaic.width % 2 * 2 + i % 2]);
  QrixMovie movie = qrixMovie(encodeJpegXs(mosaic, {.lossless = true}), mosaic.width, mosaic.height);
  movie.frameCount = 2;
  // At the camera's own setting each frame is balanced by its own gains; those of the second one suit the scene.
  movie.editFrameTags = [](FrameTags& tags, size_t frame) {
    if (frame == 1) tags[0x01900009] = f32s({2, 1.25f});
  };
  const TempFolder folder;
  writeFileBytes(folder / "grey.mov", buildMovie(movie).bytes);
  const HostClip clip(folder / "grey.mov");
  ClipProcessingRecord settings = clip.settings();
  settings.colorSpace = COLOR_SPACE_REC709;
  settings.kelvin = kMovieKelvin;
  settings.tint = 0;

  for (const DecodeMode mode : kDecodeModes) {
    Picture picture(clip, mode, PIXEL_RGB_HALF);
    for (const uint64_t frame : {0, 1}) {
      ASSERT_EQ(picture.decode(clip, frame, &settings), STATUS_OK);
      // Frame 0 keeps the default gains, in which blue is 1.5 rather than 1.25, so its blue comes
      // out at 0.216.
      const Rgb expected = {0.18, 0.18, frame == 0 ? 0.18 * 1.5 / 1.25 : 0.18};
      for (size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(picture.patch(0, 0, 1, 1)[c], expected[c], 0.02 * expected[c])
            << nameOfCode(mode) << ' ' << frame << ' ' << c;
      }
    }
  }
}

}  // namespace
}  // namespace k7z::test
