// Whole frames, from delivered rows to the host's buffer.
#include <gtest/gtest.h>

#include "coded_mosaic.h"
#include "color/settings/processing_settings.h"
#include "color/tables/lut_set.h"
#include "rawproc/corrections/frame_correction.h"
#include "rawproc/sinks/create_frame_sink.h"
#include "rgb16_buffer.h"
#include "runtime/job_engine.h"

namespace k7z::test {
namespace {

using Color = std::array<double, 3>;

Grid flatMosaic(int width, int height, Color color) {
  return {width, height, [=](int x, int y) { return color[channelOfSite(x, y)]; }};
}

RgbGrids flatImage(int width, int height, Color color) {
  const auto channel = [&](size_t c) { return Grid(width, height, [&](int, int) { return color[c]; }); };
  return {channel(0), channel(1), channel(2)};
}

// Delivers the planes of a coded mosaic as a codec would; to smaller planes, every so-manyth quad.
void deliver(FrameSink& sink, const OutputJob& job, const Grid& coded, size_t rowCount) {
  // The distance in the coded mosaic between two samples of a plane: 2 at full and half size, 4 at
  // a quarter, where every second quad is taken.
  const int width = static_cast<int>(job.planeWidth), step = 2 * (coded.width() / 2 / width);
  std::vector<float> row(width);
  for (int y = 0; y < static_cast<int>(std::min(job.planeHeight, rowCount)); ++y) {
    // Slots hold G1, B, R, G2 in this order, from x offset slot / 2 and y offset slot % 2; with
    // three planes the second green is not sent. One slot is set per call, so a sink has to gather
    // the planes of a row itself.
    for (int slot = 0; slot < static_cast<int>(job.planeCount); ++slot) {
      for (int x = 0; x < width; ++x)
        row[x] = static_cast<float>(coded(step * x + slot / 2, step * y + slot % 2) / 65536 - 0.5);
      DecodedRows rows = {.width = width, .row = y};
      rows.slots[slot] = row.data();
      sink.putRows(rows);
    }
  }
}

// Tests set up settings, tables and options and then decode. A fixture object lives for one test,
// but the thread count is global, so the destructor puts it back to 0.
class Sinks : public testing::Test {
 protected:
  ~Sinks() override { JobEngine::setThreadCount(0); }

  // Empty if the decode failed.
  std::optional<RgbGrids> tryDecode(const Grid& scene, int shift) {
    const ImageSize frame = {static_cast<size_t>(scene.width()), static_cast<size_t>(scene.height())};
    const ImageSize output = {frame.width >> shift, frame.height >> shift};
    Rgb16Buffer buffer(output);
    // A copy, because createFrameSink writes plane sizes, plane count and sometimes another
    // version into the job it gets.
    OutputJob job = settings;
    job.outputBuffer = buffer.data();
    const auto sink = createFrameSink(job, {output, frame, shift == 1, monochrome});
    if (!sink) return std::nullopt;
    // Coding works on whole quads, so an odd last column and row are dropped here; the sink is
    // still told the full frame size.
    const Grid quads(scene.width() & ~1, scene.height() & ~1, std::cref(scene));
    deliver(*sink, job, codeMosaic(quads, job.interPlaneMode), deliveredRows);
    if (sink->finish(&options)) return buffer.pixels();
    EXPECT_TRUE(buffer.untouched());
    return std::nullopt;
  }

  // value() throws after a failed decode, which fails the test at once.
  RgbGrids decode(const Grid& scene, int shift = 0) { return tryDecode(scene, shift).value(); }

  // With a highlight amount and no look, the kernel writes the sink's samples as they are.
  void bypassTheKernel() { settings.highlightAmount = 1; }

  LutSet tables = {.matrix = withBlackAndPedestal(Matrix3::identity(), 0, 64), .clipLevels = Vec3::all(1), .scale = 4};
  OutputJob settings = {.lutSet = &tables, .colorVersion = 4, .outputFormat = OUTPUT_RGB16};
  FrameDecodeOptions options;
  bool monochrome = false;
  size_t deliveredRows = SIZE_MAX;
};

TEST_F(Sinks, AreChosenBySizeAndSensor) {
  // The rows expect four planes at full size, four at half size with the third field set and three
  // without it, three at a quarter, and one for the reduced monochrome frame. The two monochrome
  // rows also raise the version to 3.
  const struct {
    SinkRequest request;
    int32_t versionIn, versionOut;
    ImageSize planes;
    size_t planeCount;
  } cases[] = {
      {{{65, 33}, {65, 33}}, 4, 4, {32, 16}, 4},
      {{{32, 16}, {65, 33}, true}, 5, 5, {32, 16}, 4},
      {{{32, 16}, {65, 33}, false}, 4, 4, {32, 16}, 3},
      {{{16, 8}, {65, 33}, true}, 2, 2, {16, 8}, 3},
      {{{65, 33}, {65, 33}, false, true}, 2, 3, {32, 16}, 4},
      {{{32, 16}, {65, 33}, true, true}, 1, 3, {32, 16}, 1},
  };
  for (const auto& c : cases) {
    OutputJob job = {.colorVersion = c.versionIn};
    EXPECT_TRUE(createFrameSink(job, c.request));
    EXPECT_EQ(std::tuple(job.colorVersion, job.planeWidth, job.planeHeight, job.planeCount),
              std::tuple(c.versionOut, c.planes.width, c.planes.height, c.planeCount))
        << &c - cases;
  }
  // A frame one pixel wide holds no quad.
  EXPECT_FALSE(createFrameSink(settings, {{1, 8}, {1, 8}}));
}

TEST_F(Sinks, FlatColoursComeBackAtEveryPixelOfAnySize) {
  bypassTheKernel();
  for (const Color& color : {Color{0, 0, 0}, {65535, 65535, 65535}, {50001, 20001, 3001}, {100, 9000, 64000}}) {
    for (const auto& [width, height] : {std::pair{2, 2}, {3, 3}, {5, 2}, {8, 7}, {33, 18}, {497, 129}}) {
      for (const int shift : {0, 1}) {
        settings.interPlaneMode = width % 3;
        // These corrections must leave a flat field as it is, so one expectation serves with and
        // without them.
        settings.debFilter = settings.maskLineAdjust = height % 2 != 0;
        EXPECT_LE(largestDifference(decode(flatMosaic(width, height, color), shift),
                                    flatImage(width >> shift, height >> shift, color)),
                  2)
            << color[0] << " at " << width << "x" << height << " >> " << shift;
      }
    }
  }
}

TEST_F(Sinks, QuadrantsKeepTheirColourAndPlaceAtEverySize) {
  const Color colors[4] = {{40000, 19000, 15000}, {16000, 30000, 18000}, {17000, 20000, 50000}, {33000, 35000, 14000}};
  const Grid scene(192, 128, [&](int x, int y) { return colors[x / 96 + y / 64 * 2][channelOfSite(x, y)]; });
  settings.sampleEncoding = SampleEncoding::kSquareLaw65535;
  for (const int mode : {0, 1, 2}) {
    settings.interPlaneMode = mode;
    for (int shift = 0; shift <= 4; ++shift) {
      const RgbGrids image = decode(scene, shift);
      for (int i = 0; i < 4; ++i) {
        const Color& color = colors[i];
        for (size_t c = 0; c < 3; ++c) {
          // Follows the fixture: the square law, then the tables' scale of 4, then a log curve. A
          // sample of 40000 gives a light of 1.49 and an expected output of about 34850.
          const double light = 4 * std::pow(color[c] / 65535, 2);
          const double expected = 65535 * 0.224282 * std::log10(155.97533 * (light + 0.01) + 1);
          // Reads the middle of a quadrant, away from the borders between colours; at shift 4 a
          // quadrant is 6 by 4 pixels and the point is (3, 2) in it.
          EXPECT_NEAR(image[c]((48 + i % 2 * 96) >> shift, (32 + i / 2 * 64) >> shift), expected, 0.002 * expected)
              << "mode " << mode << ", shift " << shift << ", quadrant " << i;
        }
      }
    }
  }
}

// At full and half size the white gains are applied before the reconstruction; at the others the matrix holds them.
TEST_F(Sinks, WithACamerasTablesAPatchLooksTheSameAtEverySize) {
  ProcessingSettings look = {
      .colorVersion = 4, .gammaCurve = GAMMA_BT1886, .colorSpace = COLOR_SPACE_REC709, .kelvin = 4300, .iso = 800};
  look.sensor.colorScienceRef = 5;
  look.sensorBlackLevel = 50;
  settings.sampleEncoding = SampleEncoding::kSquareLaw65535;
  settings.interPlaneMode = 2;
  for (const uint8_t sensorCode : {6, 7}) {
    look.sensor.sensorCode = sensorCode;
    monochrome = look.sensor.isMonochrome();
    const Grid scene = flatMosaic(64, 32, monochrome ? Color{14000, 14000, 14000} : Color{15000, 14000, 11000});
    Color full{};
    for (int shift = 0; shift <= 4; ++shift) {
      look.premiumMode = shift < 2;
      const auto cameraTables = acquireLutSet(look);
      // This is a bare pointer, so cameraTables has to live until the decode is over.
      settings.lutSet = cameraTables.get();
      const RgbGrids image = decode(scene, shift);
      // The full-size result becomes the reference for the other sizes. For the monochrome sensor
      // its first channel stands for all three, which with a tolerance of 0 also demands grey.
      if (shift == 0) full = {image[0](9, 9), image[monochrome ? 0 : 1](9, 9), image[monochrome ? 0 : 2](9, 9)};
      // A black picture would agree with itself at any size and prove nothing.
      ASSERT_GT(std::ranges::min(full), 5000);
      EXPECT_LE(largestDifference(image, flatImage(64 >> shift, 32 >> shift, full)),
                monochrome ? 0 : 0.002 * std::ranges::min(full))
          << "sensor " << int{sensorCode} << ", shift " << shift;
    }
  }
}

TEST_F(Sinks, ApplyTheTablesBlackLevelAndWhiteGains) {
  bypassTheKernel();
  tables.blackLevel = 64;
  tables.whiteGains = {0.5f, 0.75f, 1};
  for (const int shift : {0, 1}) {
    // A black level of 64 acts as code 1024: (11024 - 1024) * 0.5 + 1024 is 6024, and the gain of
    // 0.75 gives 8524.
    const RgbGrids expected = flatImage(16 >> shift, 16 >> shift, {6024, 8524, 11024});
    EXPECT_LE(largestDifference(decode(flatMosaic(16, 16, {11024, 11024, 11024}), shift), expected), 2);
  }
}

TEST_F(Sinks, AnOddSizeRepeatsTheLastColumnAndRow) {
  for (const bool mono : {false, true}) {
    monochrome = mono;
    const RgbGrids even = decode(noisyMosaic(496, 128)), odd = decode(noisyMosaic(497, 129));
    for (size_t c = 0; c < 3; ++c)
      EXPECT_EQ(largestDifference(odd[c], Grid(497, 129, [&](int x, int y) { return even[c].clamped(x, y); })), 0);
  }
}

TEST_F(Sinks, MonochromeIsGreyAndKeepsEverySite) {
  monochrome = true;
  const Grid scene = noisyMosaic(520, 32);
  for (const int mode : {0, 1, 2}) {
    settings.interPlaneMode = mode;
    // Undoes the bypassTheKernel() of the mode before.
    settings.highlightAmount = 0;
    for (int shift = 0; shift <= 4; ++shift) {
      const RgbGrids image = decode(scene, shift);
      EXPECT_EQ(largestDifference(image, {image[1], image[1], image[1]}), 0) << "mode " << mode << ", shift " << shift;
    }
    bypassTheKernel();
    EXPECT_LE(largestDifference(decode(scene)[1], scene), 1) << "mode " << mode;
    // A reduced monochrome frame gets a single plane, so at a quarter the picture is the first
    // green of every second quad both ways, unchanged.
    EXPECT_EQ(largestDifference(decode(scene, 2)[1], Grid(130, 8, [&](int x, int y) { return scene(4 * x, 4 * y); })),
              0);
  }
}

TEST_F(Sinks, RepairPixelsAtFullAndHalfSizeOnly) {
  // Hot pixels stand out against noise, not against a perfectly flat field.
  const Grid clean(32, 32, [](int x, int y) { return 9000 + noiseAt(x, y, 8); });
  Grid damaged = clean;
  // A red site, and one that deliver() also picks at a quarter size, since 17 is 4 * 4 + 1 and 8
  // is 4 * 2; otherwise the damage could not show there.
  damaged(17, 8) = 60000;
  const PixelFixEntry entry = {PIXEL_FIX_SENSOR, 17, 8, 65535};
  options.pixelFixEntries = {&entry, 1};
  settings.interPlaneMode = 2;
  for (const int shift : {0, 1, 2}) {
    const auto damage = [&](uint32_t flags, int32_t strength) {
      options.flags = flags;
      settings.flashingPixelAdjust = strength;
      return largestDifference(decode(damaged, shift), decode(clean, shift));
    };
    // Without a repair the damage must show at all three sizes. Then the list and the hot pixel
    // strength are tried one at a time, and must help exactly where shift is below 2.
    EXPECT_GT(damage(0, 0), 5000);
    EXPECT_EQ(damage(FrameDecodeOptions::kFixPixels, 0) < 20, shift < 2) << shift;
    EXPECT_EQ(damage(0, 11) < 20, shift < 2) << shift;
  }
}

// At half size, versions 1 to 3 correct the differences themselves, so an offset counts twice.
TEST_F(Sinks, CorrectTheFrameAtFullAndHalfSizeWhenAsked) {
  ProcessingSettings look = {.gammaCurve = GAMMA_BT1886, .colorSpace = COLOR_SPACE_REC709, .kelvin = 5600, .iso = 320};
  look.sensor.colorScienceRef = 5;
  look.sensor.sensorCode = 6;
  options.frameCorrection = {.control = {kSwapColumnPairs}, .swapOffsets = {1000, 1000}};
  settings.interPlaneMode = 1;
  for (const auto& [version, shift, raise] :
       {std::tuple{4, 0, 1000.0}, {4, 1, 1000}, {4, 2, 0}, {3, 0, 1000}, {3, 1, 2000}}) {
    look.colorVersion = settings.colorVersion = version;
    const auto cameraTables = acquireLutSet(look);
    settings.lutSet = cameraTables.get();
    const auto redOf = [&, size = shift](double red, uint32_t flags) {
      options.flags = flags;
      return decode(flatMosaic(64, 64, {red, 4000, 3000}), size)[0](32 >> size, 32 >> size);
    };
    // Exact equality: the corrected frame has to look like one whose red was higher by raise from
    // the start. The check after it shows that a change of 1000 is visible near this level, so the
    // match means something.
    EXPECT_EQ(redOf(3000, FrameDecodeOptions::kCorrectFrame), redOf(3000 + raise, 0)) << version << " >> " << shift;
    EXPECT_LT(redOf(4000, 0), redOf(5000, 0));
  }
}

TEST_F(Sinks, GiveTheSameBytesOnAnyThreadsAndFromDirtyMemory) {
  const Grid scene = noisyMosaic(1030, 270);
  settings.interPlaneMode = 2;
  settings.flashingPixelAdjust = 3;
  settings.lensCoefficients = {1, 2, -9, -3};
  for (const auto& [shift, corrections] : {std::pair{0, false}, {1, false}, {2, false}, {0, true}, {1, true}}) {
    settings.debFilter = settings.maskLineAdjust = settings.lensCorrection = corrections;
    // Of 135 plane rows, 5 stay out at full size and 75 at half; of 67 at a quarter, 7.
    deliveredRows = shift == 0 ? 130 : 60;  // The rest stay undelivered, as in a damaged frame.
    BufferPool::clear();
    JobEngine::setThreadCount(1);
    const RgbGrids first = decode(scene, shift);
    for (const unsigned threads : {3, 64}) {
      JobEngine::setThreadCount(threads);
      // The first decode ran on one thread after the pool was cleared. As floats, 0xFF bytes are
      // NaN and 0x4B bytes a finite number near 1.3e7, so a sample used before it is written is
      // likely to change the picture.
      BufferPool::fillIdleBlocks(threads == 3 ? 0xFF : 0x4B);
      EXPECT_EQ(largestDifference(decode(scene, shift), first), 0) << threads << " threads, shift " << shift;
    }
  }
}

TEST_F(Sinks, HoldAtMostThreeBytesAPixelAndThenAllocateNothing) {
  constexpr ImageSize kFrame = {4096, 2160};
  std::vector<uint8_t> pixels(kFrame.width * kFrame.height * 3);
  settings.outputBuffer = pixels.data();
  settings.outputFormat = OUTPUT_BGR8;
  const auto decodeBlankFrame = [&] {
    OutputJob job = settings;
    // The sink is destroyed at the end of this statement, so usage() below is read after it has
    // let go of its blocks.
    EXPECT_TRUE(createFrameSink(job, {kFrame, kFrame})->finish(nullptr));
    return BufferPool::usage();
  };
  BufferPool::clear();
  JobEngine::setThreadCount(8);
  const BufferPool::Usage first = decodeBlankFrame();
  // The BGR8 picture itself takes three bytes a pixel, so its size is the limit.
  EXPECT_LE(first.idleBytes, pixels.size());
  JobEngine::setThreadCount(1);  // Several threads would reach their peak of scratch blocks only by chance.
  // An unchanged count means that the second frame made do with the blocks of the first.
  EXPECT_EQ(decodeBlankFrame().allocations, first.allocations);
}

TEST_F(Sinks, FailWithoutWritingWhenTheyCannotMakeThePicture) {
  const Grid scene = noisyMosaic(32, 32);
  settings.sampleEncoding = SampleEncoding::kDctCurve;
  // Where a sink is made and finish() fails, tryDecode also checks that the buffer was left alone.
  for (const int shift : {0, 1}) EXPECT_FALSE(tryDecode(scene, shift));

  settings.sampleEncoding = SampleEncoding::kLinear;
  settings.lutSet = nullptr;
  for (const bool mono : {false, true}) {
    monochrome = mono;
    for (const int shift : {0, 1, 2}) EXPECT_FALSE(tryDecode(scene, shift));
  }
}

}  // namespace
}  // namespace k7z::test
