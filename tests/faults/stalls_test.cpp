// Holds one thread up inside the library, at a step known by what it allocates, and sees what other threads can do
// meanwhile.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

#include "faults/cube_text.h"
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

class Stalls : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(shakeHands()); }
  void TearDown() override { ZAV_LIB_FINALIZE(); }

  // Runs `load`, and once it parses a table holds it there until `meanwhile` has run on another thread, or for
  // kPatience. Answers whether `meanwhile` finished in that time, and what it answered.
  template <typename Result>
  static std::pair<bool, Result> whileParsing(const std::function<void()>& load,
                                              const std::function<Result()>& meanwhile) {
    return whileAllocating(kLatticeBytes, load, meanwhile);
  }

  // The same, at the allocation of `bytes`.
  template <typename Result>
  static std::pair<bool, Result> whileAllocating(size_t bytes, const std::function<void()>& load,
                                                 const std::function<Result()>& meanwhile) {
    std::future<Result> other;
    bool finished = false;
    pauseAtAllocation(bytes, [&] {
      other = std::async(std::launch::async, meanwhile);
      finished = other.wait_for(kPatience) == std::future_status::ready;
    });
    load();
    pauseAtAllocation(0, nullptr);
    EXPECT_TRUE(other.valid()) << "the load made no allocation of " << bytes << " bytes";
    return {finished, other.valid() ? other.get() : Result()};
  }
};

// However long a .cube file takes to read, a decode of another clip with a table of its own does not wait for it.
TEST_F(Stalls, ADecodeGoesOnWhileATableIsRead) {
  const TempFolder elsewhere, folder;
  ClipDescription graded = clipOfScene(chartScene, 128, 64);
  graded.tags.text(171, "show.cube");
  writeFileText(elsewhere / "show.cube", cubeText(17, "0.2 0.4 0.4"));
  const HostClip other(writeClip(graded, elsewhere.path()));
  ClipProcessingRecord look = other.settings();
  ASSERT_NE(look.creativeLut, 0u);
  look.creativeLutEnabled = 1;
  look.colorVersion = COLOR_VERSION_4;
  Picture picture(other, DECODE_SIXTEENTH_RES_GOOD, PIXEL_BGR8);
  const std::function<ApiStatus()> decode = [&] { return picture.decode(other, 0, &look); };

  // A host's load, and an open of a clip whose header names the file.
  const std::string lut = folder / "look.cube";
  writeFileText(lut, cubeText(kEdge, "0.4 0.2 0.4"));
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
  writeFileText(lut, cubeText(kEdge, "0.4 0.2 0.4"));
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

// A clip lets go of the table of a look that it gave out four tables ago, even while a decode with it is under way:
// that decode keeps the table to the end.
TEST_F(Stalls, ADecodeKeepsItsTableWhileTheClipLetsItGo) {
  const TempFolder folder;
  const HostClip clip(writeClip(clipOfScene(chartScene, 128, 64), folder.path()));
  writeFileText(K7Z_AAH(clip),
                R"(<sidecar version="2.0"><looks><primary value="1"/><looklist><look id="1"><lookmodules>)"
                R"(<module name="K7ZIPS"><creative3dlut type="path" lut_path="look.cube"/></module>)"
                "</lookmodules></look></looklist></looks></sidecar>");
  writeFileText(folder / "look.cube", cubeText(17, "0.2 0.4 0.4"));
  ClipProcessingRecord look = clip.settings();
  look.creativeLutEnabled = 1;
  look.colorVersion = COLOR_VERSION_4;
  Picture picture(clip, DECODE_HALF_RES_PREMIUM, PIXEL_RGB16);

  // The decode's own lattice, into which it bakes the table.
  constexpr size_t kGradeLatticeBytes = size_t{33} * 33 * 33 * 16;
  const auto rewriteFourTimes = std::function<uint32_t()>([&] {
    for (const char* blue : {"0.1", "0.2", "0.3", "0.4"}) {
      writeFileText(folder / "look.cube", cubeText(17, ("0.4 0.2 " + std::string(blue)).c_str()));
      clip.settings();
    }
    return K7Z_HAD(look.creativeLut);
  });
  ApiStatus status = STATUS_INTERNAL_ERROR;
  EXPECT_EQ(whileAllocating(kGradeLatticeBytes, std::function<void()>([&] { status = picture.decode(clip, 0, &look); }),
                            rewriteFourTimes),
            std::pair(true, 0u));
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_GT(picture.at(60, 2)[1] - picture.at(60, 2)[0], 0.1);
}

}  // namespace
}  // namespace k7z::test
