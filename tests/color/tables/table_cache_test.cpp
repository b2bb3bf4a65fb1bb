/*
 * Tests the shared caches behind the colour tables, first with plain integers and then through
 * acquireLutSet. Results are shared pointers, and a block that a caller still holds stays cached
 * even beyond the limit. Pointer equality is the sign of a hit, so the tests keep the first result
 * alive while they compare.
 */
#include "color/tables/table_cache.h"

#include <gtest/gtest.h>

#include <thread>

#include "../color_matchers.h"
#include "color/tables/lut_set.h"

namespace k7z {
namespace {

class TableCache : public testing::Test {
 protected:
  // Negative keys fail to build.
  std::shared_ptr<const int> acquire(int key) {
    // The builder runs on a miss, so built records the misses in order.
    return cache_.acquire(key, [&](int) {
      built.push_back(key);
      return key < 0 ? nullptr : std::make_shared<int>(key);
    });
  }

  std::vector<int> built;

 private:
  ProcessingTableCache<int, int> cache_{2};
};

TEST_F(TableCache, DropsTheLeastRecentlyUsedAndKeepsNoFailure) {
  // With room for two, 3 pushes out 2 because 1 was used since. -1 is tried twice as a failure is
  // not stored, and it evicts nothing: 1 and 3 are still hits afterwards.
  for (const int key : {1, 2, 1, 3, -1, -1, 1, 3, 2}) acquire(key);
  EXPECT_THAT(built, testing::ElementsAre(1, 2, 3, -1, -1, 2));
}

TEST_F(TableCache, GrowsWhileBlocksAreHeldAndShrinksAfterwards) {
  // Three held blocks exceed the limit of two and all stay. After the clear, building 4 drops 2
  // and 3, since 1 was used last, so 1 is a hit and 3 is built again.
  std::vector held{acquire(1), acquire(2), acquire(3)};
  EXPECT_EQ(acquire(1), held[0]);
  held.clear();
  for (const int key : {4, 1, 3}) acquire(key);
  EXPECT_THAT(built, testing::ElementsAre(1, 2, 3, 4, 3));
}

TEST(AcquireLutSet, BuildsALookOnceEvenIfNormalisingChangesIt) {
  ProcessingSettings settings = vym2Settings();
  settings.gammaCurve = kGammaFlatLinear;
  settings.contrast = 0.5f;
  const auto first = acquireLutSet(settings);
  ASSERT_TRUE(first);
  // If a set were stored under its normalised settings but looked up under the raw ones, this
  // second call would build it anew.
  EXPECT_EQ(acquireLutSet(settings), first);
}

TEST(AcquireLutSet, SharesTheLatticeUnlessTheLookChanges) {
  const auto base = acquireLutSet(vym2Settings());
  const auto sharesLattice = [&](auto change) {
    ProcessingSettings settings = vym2Settings();
    change(settings);
    // base keeps its lattice alive, so an equal address cannot come from memory that was freed and
    // reused.
    return acquireLutSet(settings)->lut3d == base->lut3d;
  };
  EXPECT_TRUE(
      sharesLattice([](auto& s) { s.kelvin = 3000, s.tint = 5, s.exposure = 1, s.iso = 400, s.premiumMode = true; }));
  EXPECT_TRUE(sharesLattice([](auto& s) { s.saturation = 2, s.liftGammaGain[0].gain = 2, s.toneMap = 99; }));
  EXPECT_FALSE(sharesLattice([](auto& s) { s.contrast = 0.1f; }));
  EXPECT_FALSE(sharesLattice([](auto& s) { s.blueCurve.points[2].y = 0.4f; }));
  EXPECT_FALSE(sharesLattice([](auto& s) { s.rollOff = ROLL_OFF_HARD; }));
  EXPECT_FALSE(sharesLattice([](auto& s) { s.colorSpace = COLOR_SPACE_REC2020; }));
}

TEST(AcquireLutSet, AnswersNullForWhatCannotBeBuilt) {
  using Change = void (*)(ProcessingSettings&);
  const Change changes[] = {[](auto& s) { s.colorVersion = 6; }, [](auto& s) { s.gammaCurve = 23; },
                            [](auto& s) { s.sensor.colorScienceRef = 4096; }, [](auto& s) { s.kelvin = NAN; },
                            [](auto& s) {
                              s.movieColor.profile = movieProfile(); /* but a frame without levels */
                            }};
  for (const Change& change : changes) {
    ProcessingSettings settings = vym2Settings();
    change(settings);
    EXPECT_EQ(acquireLutSet(settings), nullptr) << &change - changes;
  }
}

TEST(AcquireLutSet, HeldSetsStayTheSameWhileOtherThreadsChurnTheCaches) {
  const auto held = acquireLutSet(vym2Settings());
  const float scale = held->scale;
  const Vec3 grey = held->lut3d->lookup(Vec3::all(0.3f));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        ProcessingSettings settings = vym2Settings();
        // The 160 speeds from 800 to 959 are distinct, while the integer division gives ten
        // contrasts from 0 to 9/16. Threads thus ask for different sets but compete for the same
        // lattices.
        settings.iso = static_cast<uint32_t>(800 + 4 * i + t);
        settings.contrast = static_cast<float>(i / 4) / 16;
        const auto set = acquireLutSet(settings);
        EXPECT_NEAR(set->scale, scale * static_cast<float>(settings.iso) / 800, 1e-4);
        EXPECT_LE(set->lut3d->lookup(Vec3::all(0.3f))[1], grey[1]);
        EXPECT_EQ(held->lut3d->lookup(Vec3::all(0.3f)), grey);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(held->scale, scale);
  // After 160 other sets the held one must still be a hit, not a rebuilt copy with equal contents.
  EXPECT_EQ(acquireLutSet(vym2Settings()), held);
}

}  // namespace
}  // namespace k7z
