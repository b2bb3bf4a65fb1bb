/*
 * Checks a colour lattice through its lookups, from memory order and clamping to tetrahedral
 * interpolation and the chaining of two tables.
 */
#include "color/lut/lut3d.h"

#include <gtest/gtest.h>

#include <random>

#include "../color_matchers.h"

namespace k7z {
namespace {

TEST(Lut3D, TheIdentityHoldsOnItsFacesAndLimitsWhatIsOutside) {
  const Lut3D identity(33);
  // The first channel varies fastest, so entry 33 of a 33-edge table is one step of 1/32 along the
  // second.
  EXPECT_EQ(identity.entries()[33].color, Vec3(0, 1 / 32.0f, 0));
  EXPECT_THAT(std::vector(identity.floats() + 4, identity.floats() + 8), testing::ElementsAre(1 / 32.0f, 0, 0, 1));
  for (const Vec3& color : {Vec3{0.3f, 0.3f, 1}, Vec3{1, 0.1f, 0.2f}, Vec3::all(1)})
    EXPECT_THAT(identity.lookup(color), isNear(color, 1e-6f));
  EXPECT_EQ(identity.lookup({NAN, -INFINITY, INFINITY}), Vec3(0, 0, 1));
}

// Minimum, median and maximum are linear within each tetrahedron, so only this interpolation reproduces them.
TEST(Lut3D, InterpolatesTetrahedrally) {
  const auto sorted = [](Vec3 color) {
    std::ranges::sort(color);
    return color;
  };
  // With just eight corners, trilinear blending at (0.5, 0.5, 0.5) would give a minimum of 0.125
  // instead of 0.5.
  Lut3D table(2);
  table.transform(sorted);
  std::mt19937 random(1);
  std::uniform_real_distribution<float> unit;
  for (int i = 0; i < 200; ++i) {
    const Vec3 color{unit(random), unit(random), unit(random)};
    ASSERT_THAT(table.lookup(color), isNear(sorted(color), 1e-6f));
  }
}

TEST(Lut3D, ComposesFirstThenSecondAtAnyEdge) {
  Lut3D halve(17), rotate(5);
  halve.transform([](const Vec3& c) { return Vec3{c[0] / 2, c[1], c[2]}; });
  rotate.transform([](const Vec3& c) { return Vec3{c[1], c[2], c[0]}; });
  // Halving first gives (0.4, 0.1, 0.2) and then (0.1, 0.2, 0.4); the other order would give
  // (0.05, 0.2, 0.8).
  for (const int edge : {17, 33})
    EXPECT_THAT(composeLut3D(halve, rotate, edge).lookup({0.8f, 0.1f, 0.2f}), isNear({0.1f, 0.2f, 0.4f}, 1e-6f));
}

}  // namespace
}  // namespace k7z
