#include <dlfcn.h>
#include <gtest/gtest.h>
#include <k7z/k7z.h>
#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "loading/export.h"
#include "loading/live_heap.h"
#include "support/host.h"
#include "support/test_data.h"

namespace k7z::test {
namespace {

// ThreadSanitizer does not support unloading an instrumented library, so under it the library stays mapped.
#if defined(__SANITIZE_THREAD__)
constexpr bool kCanUnload = false;
#else
constexpr bool kCanUnload = true;
#endif

size_t entriesOf(const char* folder) {
  return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
}

// A host that loads the library, and leaves the rest of its life to the test.
class LoadedLibrary {
 public:
  LoadedLibrary() {
    for (const uint32_t phase : {0, 1, 2}) EXPECT_EQ(EXPORT(ZAV_LIB_INITIALIZE)(phase, &host_), STATUS_OK);
  }

  ClipHandle* openAndDecode() const {
    ClipHandle* clip = EXPORT(K7Z_AAC)(testDataPath("clips/jpeg2000/B012_C034_0607XY_001.K7Z").c_str());
    std::vector<uint8_t> pixels(64 * 32 * 3);
    const FrameDecodeRequest request{.version = FRAME_DECODE_REQUEST_VERSION,
                                     .size = sizeof request,
                                     .decodeMode = DECODE_QUARTER_RES_GOOD,
                                     .pixelType = PIXEL_BGR8,
                                     .outputBuffer = pixels.data(),
                                     .outputBufferSize = pixels.size()};
    EXPECT_EQ(EXPORT(K7Z_AAI)(clip, 2, &request), STATUS_OK);
    return clip;
  }
  ClipHandle* open(const std::string& path) const { return EXPORT(K7Z_AAC)(path.c_str()); }
  // A copy of the sample clip in `folder`, whose sidecar's look is made to name "look.cube" in that folder once it is
  // open.
  ClipHandle* openWithLook(const TempFolder& folder) const {
    const std::string path = folder / "B012_C034_0607XY_001.K7Z";
    std::filesystem::copy_file(testDataPath("clips/jpeg2000/B012_C034_0607XY_001.K7Z"), path);
    ClipHandle* clip = open(path);
    writeFileText(sidecarPath(clip),
                  R"(<sidecar version="2.0"><looks><primary value="1"/><looklist><look id="1"><lookmodules>)"
                  R"(<module name="K7ZIPS"><creative3dlut type="path" lut_path="look.cube"/></module>)"
                  "</lookmodules></look></looklist></looks></sidecar>");
    return clip;
  }
  void destroy(ClipHandle* clip) const { EXPORT(K7Z_AAA)(clip); }
  const char* sidecarPath(ClipHandle* clip) const { return EXPORT(K7Z_AAH)(clip); }
  ClipProcessingRecord look(ClipHandle* clip) const {
    ClipProcessingRecord record{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof record};
    EXPORT(K7Z_AAN)(clip, &record);
    return record;
  }
  uint32_t lutEdge(uint64_t lut) const { return EXPORT(K7Z_HAD)(lut); }
  void finalize() const { EXPORT(ZAV_LIB_FINALIZE)(); }
  void unload() const {
    if (!kCanUnload) return;
    dlclose(library_);
    EXPECT_EQ(dlopen(K7Z_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
  }

 private:
  void* const library_ = dlopen(K7Z_LIBRARY, RTLD_NOW);
  TestHost host_;
};

// Whether `cycle`, once warm, leaves files, threads and the heap as they were.
void expectFlat(int cycles, const std::function<void()>& cycle) {
  for (int warmUp = 0; warmUp < 3; ++warmUp) cycle();
  const size_t files = entriesOf("/proc/self/fd");
  const size_t threads = entriesOf("/proc/self/task");
  const size_t heap = liveHeapBytes();
  for (int round = 0; round < cycles; ++round) cycle();
  EXPECT_EQ(entriesOf("/proc/self/fd"), files);
  EXPECT_LE(entriesOf("/proc/self/task"), threads + 4);  // Joined threads may still be listed for a moment.
  // The C library keeps a few hundred bytes of its own for loaded modules and threads, and gives some back later.
  if (kHeapIsCounted) {
    EXPECT_LE(liveHeapBytes(), heap + 2048);
  }
}

// With more processors the buffer pool grows whenever threads first happen to overlap, which would look like a leak.
class OnOneProcessor {
 public:
  OnOneProcessor() {
    sched_getaffinity(0, sizeof all_, &all_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OnOneProcessor() { sched_setaffinity(0, sizeof all_, &all_); }

 private:
  cpu_set_t all_;
};

TEST(Lifetime, AThousandClipsLeaveNothingBehind) {
  const OnOneProcessor pinned;
  const LoadedLibrary k7z;
  expectFlat(1000, [&] { k7z.destroy(k7z.openAndDecode()); });
  k7z.finalize();
  k7z.unload();
}

TEST(Lifetime, TheLibraryCanBeLoadedAgainAndAgain) {
  expectFlat(10, [] {
    const LoadedLibrary k7z;
    ClipHandle* clip = k7z.openAndDecode();
    k7z.finalize();
    k7z.destroy(clip);
    k7z.unload();
  });
}

// A look whose .cube file is edited back and forth holds each of its tables once, however often it is read again, and
// every handle that it gave names its table until the clip is closed.
TEST(Lifetime, AnOpenClipHoldsEachTableOfItsLookOnce) {
  const LoadedLibrary k7z;
  const TempFolder folder;
  const std::string path = folder / "B012_C034_0607XY_001.K7Z";
  std::filesystem::copy_file(testDataPath("clips/jpeg2000/B012_C034_0607XY_001.K7Z"), path);
  ClipHandle* clip = k7z.open(path);
  writeFileText(k7z.sidecarPath(clip),
                R"(<sidecar version="2.0"><looks><primary value="1"/><looklist><look id="1"><lookmodules>)"
                R"(<module name="K7ZIPS"><creative3dlut type="path" lut_path="look.cube"/></module>)"
                "</lookmodules></look></looklist></looks></sidecar>");
  constexpr uint32_t kEdge = 33;
  std::string texts[2];
  for (const auto& [text, row] : {std::pair(&texts[0], "0.2 0.4 0.4\n"), std::pair(&texts[1], "0.4 0.2 0.4\n")}) {
    *text = "LUT_3D_SIZE " + std::to_string(kEdge) + "\n";
    for (uint32_t entry = 0; entry < kEdge * kEdge * kEdge; ++entry) text->append(row);
  }

  const size_t heap = liveHeapBytes();
  std::set<uint64_t> handles;
  for (int edit = 0; edit < 200; ++edit) {
    writeFileText(folder / "look.cube", texts[edit % 2]);
    handles.insert(k7z.look(clip).creativeLut);
  }
  if (kHeapIsCounted) {
    // A table is its lattice of 16-byte entries; the records and the look's texts take a few kilobytes.
    EXPECT_LE(liveHeapBytes(), heap + 2 * kEdge * kEdge * kEdge * 16 + 65536);
  }
  EXPECT_EQ(handles.size(), 2u);
  for (const uint64_t handle : handles) EXPECT_EQ(k7z.lutEdge(handle), kEdge);
  k7z.destroy(clip);
  for (const uint64_t handle : handles) EXPECT_EQ(k7z.lutEdge(handle), 0u);
  k7z.finalize();
  k7z.unload();
}

// A look whose .cube file is rewritten again and again, as one being graded elsewhere is, holds the tables of only
// its four latest versions and that of the look that the clip was opened with.
TEST(Lifetime, AnOpenClipHoldsTheTablesOfItsLatestLooksOnly) {
  const LoadedLibrary k7z;
  const TempFolder folder;
  ClipHandle* clip = k7z.openWithLook(folder);
  constexpr uint32_t kEdge = 65;
  constexpr size_t kTableBytes = size_t{kEdge} * kEdge * kEdge * 16;

  const size_t heap = liveHeapBytes();
  std::vector<uint64_t> handles;
  for (int edit = 0; edit < 100; ++edit) {
    const std::string row = "0.2 0.4 0." + std::to_string(100 + edit) + "\n";
    std::string text = "LUT_3D_SIZE " + std::to_string(kEdge) + "\n";
    for (uint32_t entry = 0; entry < kEdge * kEdge * kEdge; ++entry) text.append(row);
    writeFileText(folder / "look.cube", text);
    handles.push_back(k7z.look(clip).creativeLut);
  }
  if (kHeapIsCounted) {
    EXPECT_LE(liveHeapBytes(), heap + 5 * kTableBytes + 65536);
  }
  EXPECT_EQ(std::set<uint64_t>(handles.begin(), handles.end()).size(), handles.size());
  std::vector<uint32_t> edges;
  for (const uint64_t handle : handles) edges.push_back(k7z.lutEdge(handle));
  std::vector<uint32_t> latest(handles.size());
  std::fill(latest.end() - 4, latest.end(), kEdge);
  EXPECT_EQ(edges, latest);
  k7z.destroy(clip);
  k7z.finalize();
  k7z.unload();
}

TEST(Lifetime, AHostMayExitWithClipsOpenAndTidyUpLate) {
  static const LoadedLibrary* k7z;
  static ClipHandle* clips[2];
  const auto live = [] {
    // Registered before the library is loaded, so it runs after the library's own objects are gone.
    std::atexit([] {
      k7z->destroy(clips[0]);
      k7z->finalize();
    });
    k7z = new LoadedLibrary;
    for (ClipHandle*& clip : clips) clip = k7z->openAndDecode();
    std::exit(testing::Test::HasFailure());
  };
  EXPECT_EXIT(live(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace k7z::test
