// Holds one thread up inside the library, at a step known by what it allocates, and sees what other threads can do
// meanwhile.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

#include "faults/failing_allocator.h"
#include "support/host_clip.h"
#include "support/scenes.h"

namespace k7z::test {
namespace {

constexpr uint32_t kEdge = 23;
// The lattice of a table of that edge, 16 bytes an entry. Nothing else that a load asks for has this size, so its
// allocation shows that the .cube text is being parsed.
constexpr size_t kLatticeBytes = size_t{kEdge} * kEdge * kEdge * 16;
// Far longer than anything that another thread does here takes, even on a busy machine: it runs out only when that
// thread waits for the parse to end.
constexpr auto kPatience = std::chrono::seconds(20);

std::string cubeOfOneColor(const char* color, uint32_t edge = kEdge) {
  std::string text = "LUT_3D_SIZE " + std::to_string(edge) + "\n";
  for (uint32_t entry = 0; entry < edge * edge * edge; ++entry) text.append(color).append("\n");
  return text;
}

class Stalls : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(shakeHands()); }
  void TearDown() override { ZAV_LIB_FINALIZE(); }

  // Runs `load`, and once it parses a table holds it there until `meanwhile` has run on another thread, or for
  // kPatience. Answers whether `meanwhile` finished in that time, and what it answered.
  template <typename Result>
  static std::pair<bool, Result> whileParsing(const std::function<void()>& load,
                                              const std::function<Result()>& meanwhile) {
    std::future<Result> other;
    bool finished = false;
    pauseAtAllocation(kLatticeBytes, [&] {
      other = std::async(std::launch::async, meanwhile);
      finished = other.wait_for(kPatience) == std::future_status::ready;
    });
    load();
    pauseAtAllocation(0, nullptr);
    EXPECT_TRUE(other.valid()) << "the load parsed no table";
    return {finished, other.valid() ? other.get() : Result()};
  }
};

// However long a .cube file takes to read, a decode of another clip with a table of its own does not wait for it.
TEST_F(Stalls, ADecodeGoesOnWhileATableIsRead) {
  const TempFolder elsewhere, folder;
  ClipDescription graded = clipOfScene(chartScene, 128, 64);
  graded.tags.text(171, "show.cube");
  writeFileText(elsewhere / "show.cube", cubeOfOneColor("0.2 0.4 0.4", 17));
  const HostClip other(writeClip(graded, elsewhere.path()));
  ClipProcessingRecord look = other.settings();
  ASSERT_NE(look.creativeLut, 0u);
  look.creativeLutEnabled = 1;
  look.colorVersion = COLOR_VERSION_4;
  Picture picture(other, DECODE_SIXTEENTH_RES_GOOD, PIXEL_BGR8);
  const std::function<ApiStatus()> decode = [&] { return picture.decode(other, 0, &look); };

  // A host's load, and an open of a clip whose header names the file.
  const std::string lut = folder / "look.cube";
  writeFileText(lut, cubeOfOneColor("0.4 0.2 0.4"));
  uint64_t loaded = 0;
  EXPECT_EQ(whileParsing(std::function<void()>([&] { loaded = K7Z_HAA(lut.c_str(), nullptr); }), decode),
            std::pair(true, ApiStatus{STATUS_OK}));
  EXPECT_EQ(K7Z_HAD(loaded), kEdge);
  K7Z_HAC(&loaded);

  ClipDescription naming = clipOfScene(chartScene, 128, 64);
  naming.tags.text(171, "look.cube");
  const std::string path = writeClip(naming, folder.path());
  std::optional<HostClip> opened;
  EXPECT_EQ(whileParsing(std::function<void()>([&] { opened.emplace(path); }), decode),
            std::pair(true, ApiStatus{STATUS_OK}));
  EXPECT_EQ(K7Z_ACH(*opened), kEdge);
}

// Two threads that read one file at once make one table, under one handle.
TEST_F(Stalls, TwoLoadsOfAFileAtOnceShareATable) {
  const TempFolder folder;
  const std::string lut = folder / "look.cube";
  writeFileText(lut, cubeOfOneColor("0.4 0.2 0.4"));
  uint64_t first = 0;
  auto [finished, second] = whileParsing(std::function<void()>([&] { first = K7Z_HAA(lut.c_str(), nullptr); }),
                                         std::function<uint64_t()>([&] { return K7Z_HAA(lut.c_str(), nullptr); }));
  EXPECT_TRUE(finished);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(second, first);
  const uint64_t handle = first;
  K7Z_HAC(&first);
  EXPECT_EQ(K7Z_HAD(handle), kEdge);
  K7Z_HAC(&second);
  EXPECT_EQ(K7Z_HAD(handle), 0u);
}

}  // namespace
}  // namespace k7z::test
