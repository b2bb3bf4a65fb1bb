/*
 * Checks the demosaic job, the half-size reconstruction and the dark colour damper against the
 * plain double models. A mosaic is stored with its borders filled, read through an image source,
 * and compared by largest difference or by the share of samples that differ. The last test needs
 * no model: it compares single tiles with the whole image read from the same source.
 */
#include "rawproc/demosaic/demosaic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "demosaic_model.h"
#include "rawproc/demosaic/dark_color.h"
#include "rawproc/demosaic/half_size.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

constexpr float kDarkFloor = 1024;

StoredMosaic mirroredPlanes(const Grid& mosaic) {
  StoredMosaic stored(mosaic, DemosaicJob::kPlaneBorder);
  mirrorPlaneBorders(stored.planes(), DemosaicJob::kPlaneBorder);
  return stored;
}

// Single precision can tip a truncation by one code, and the colour ratios of the later passes may multiply that.
void expectAgreement(const RgbGrids& actual, const RgbGrids& model) {
  EXPECT_LE(largestDifference(actual, model), 8);
  // Lets one sample differ in tiny pictures: at 2x2 it is 0.25, so one of four still passes the 5%
  // limit.
  const double oneSample = 1.0 / (model[0].width() * model[0].height());
  for (size_t c = 0; c < 3; ++c) {
    EXPECT_LE(shareBeyond(actual[c], model[c], 0), 0.05 + oneSample) << "channel " << c;
    EXPECT_LE(shareBeyond(actual[c], model[c], 1), 0.002 + oneSample) << "channel " << c;
  }
}

TEST(Demosaic, AgreesWithThePlainModel) {
  // Four tiles, and planes smaller than their own border.
  for (const auto& [width, height] : {std::pair{540, 140}, {2, 2}, {6, 4}, {4, 70}, {70, 8}}) {
    const Grid mosaic = noisyMosaic(width, height);
    const RgbGrids model = modelDemosaic(mosaic), dampedModel = modelDarkDamping(model, kDarkFloor, 0);
    const StoredMosaic stored = mirroredPlanes(mosaic);
    forEachSimdTarget([&, size = width](const char* target) {
      SCOPED_TRACE(testing::Message() << target << ", width " << size);
      expectAgreement(readImage(DemosaicJob(stored.planes(), {})), model);
      // The damper's 5x5 window finds its neighbours in the apron of 2 pixels, so it can treat the
      // picture up to its edges, and the model leaves nothing untouched.
      expectAgreement(readImage(DarkColorDamper(DemosaicJob(stored.planes(), {}, true), kDarkFloor, 2)), dampedModel);
    });
  }
}

TEST(Demosaic, ApronAgreesWithThePlainModel) {
  const Grid mosaic(40, 36, [](int x, int y) { return 9000 + noiseAt(x, y, 4000); });
  const RgbGrids model = modelDemosaic(mosaic);
  // The temporary planes last until the end of this statement, so the image must be fully read
  // within it.
  const RgbGrids actual = readImage(DemosaicJob(mirroredPlanes(mosaic).planes(), {}, true));
  // The apron moves the picture's origin to 2, 2 and turns 40x36 into 44x40.
  for (size_t c = 0; c < 3; ++c)
    EXPECT_LE(largestDifference(actual[c], Grid(44, 40, [&](int x, int y) { return model[c](x - 2, y - 2); })), 2);
}

TEST(Demosaic, AColourThatIsZeroEverywhereSpoilsNoOther) {
  // With one colour at zero, the model has to skip its scaling by that colour's mean, which would
  // divide by zero.
  const Grid mosaic(24, 24, [](int x, int y) { return channelOfSite(x, y) == 0 ? 0 : 20000 + noiseAt(x, y, 3000); });
  EXPECT_LE(largestDifference(readImage(DemosaicJob(mirroredPlanes(mosaic).planes(), {})), modelDemosaic(mosaic)), 2);
}

TEST(HalfSize, AgreesWithThePlainModelAfterBlackAndGain) {
  const BlackAndGain levels = {SampleEncoding::kSquareLaw65536, kDarkFloor, {0.5f, 1, 2}};
  const Grid mosaic = noisyMosaic(1020, 40);
  // Codes are 256 times the square root, in steps of 16: 10000 gives 25600, and 25600 squared /
  // 65536 is 10000 again.
  const Grid codes(1020, 40,
                   [&](int x, int y) { return std::min(16 * std::round(16 * std::sqrt(mosaic(x, y))), 65520.0); });
  const RgbGrids model = modelHalfSize(Grid(1020, 40, [&](int x, int y) {
    // The gain acts on the distance from the dark floor, so black stays where it is.
    const double scaled = (std::pow(codes(x, y), 2) / 65536 - kDarkFloor) * levels.gains[channelOfSite(x, y)];
    return std::floor(std::clamp(scaled + kDarkFloor + 0.5, 0.0, 65535.0));
  }));
  // There is no apron here, so 2 pixels along the edges lack neighbours and stay undamped.
  const RgbGrids dampedModel = modelDarkDamping(model, kDarkFloor, 2);
  // If damping changed next to nothing in this picture, the damped comparison below would prove
  // little.
  ASSERT_GT(largestDifference(model, dampedModel), 5);

  const StoredMosaic stored(codes, 2);
  replicatePlaneEdges(stored.planes(), 2, true);
  const HalfSizeReconstruction image(stored.planes(), levels);
  forEachSimdTarget([&](const char* target) {
    EXPECT_LE(largestDifference(readImage(image), model), 0) << target;
    EXPECT_LE(largestDifference(readImage(DarkColorDamper(image, kDarkFloor, 0)), dampedModel), 1) << target;
  });
}

TEST(ImageSources, GiveTheSameSamplesForAnyTile) {
  const StoredMosaic stored = mirroredPlanes(noisyMosaic(1010, 24));
  const DemosaicJob plain(stored.planes(), {}), withApron(stored.planes(), {}, true);
  const DarkColorDamper damped(withApron, kDarkFloor, 2);
  const HalfSizeReconstruction half(stored.planes(), {});
  const DarkColorDamper dampedHalf(half, kDarkFloor, 0);
  const ExtendedSource extended(plain, {1011, 25});
  for (const ImageSource* source : std::initializer_list<const ImageSource*>{&plain, &damped, &dampedHalf, &extended}) {
    const RgbGrids whole = readImage(*source);
    const auto [width, height] = source->size();
    for (const Tile& tile : {Tile{3, 1, 3 + kTileSize.width + 2, 8},
                             {width - 1, height - 1, width, height},
                             {0, 0, 1, 1},
                             {1, 5, 20, height}}) {
      size_t y = tile.top, mismatches = 0;
      source->readTile(tile, [&](const SampleRow& row) {
        // Rows must come from top to bottom and span the tile exactly; y ending at the tile's
        // bottom shows that none is missing.
        ASSERT_EQ(std::tuple(row.span.x, row.span.y, row.span.count), std::tuple(tile.left, y, tile.width()));
        for (size_t i = 0; i < 3 * tile.width(); ++i)
          mismatches += row.channels[i % 3][i / 3] != whole[i % 3](tile.left + i / 3, y);
        ++y;
      });
      EXPECT_EQ(y, tile.bottom);
      EXPECT_EQ(mismatches, 0u) << width << " wide, tile at " << tile.left;
    }
  }
}

}  // namespace
}  // namespace k7z::test
