#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <k7z/k7z.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "loading/export.h"
#include "loading/live_heap.h"
#include "support/camera_stream.h"
#include "support/clip_builder.h"
#include "support/container_reader.h"
#include "support/forking.h"
#include "support/host.h"
#include "support/scenes.h"
#include "support/test_data.h"

#if defined(__SANITIZE_THREAD__)
// A forked child starts threads of its own, which ThreadSanitizer permits only when asked.
extern "C" [[gnu::visibility("default")]] const char* __tsan_default_options() { return "die_after_fork=0"; }
#endif

namespace k7z::test {
namespace {

// ThreadSanitizer does not support unloading an instrumented library, so under it the library stays mapped.
#if defined(__SANITIZE_THREAD__)
constexpr bool kCanUnload = false;
#else
constexpr bool kCanUnload = true;
#endif

const std::string kClipPath = testDataPath("clips/jpeg2000/B012_C034_0607XY_001.K7Z");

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
    ClipHandle* clip = open(kClipPath);
    Bytes pixels(kPictureBytes);
    EXPECT_EQ(decode(clip, pixels), STATUS_OK);
    return clip;
  }
  static constexpr size_t kPictureBytes = 64 * 32 * 3;
  // A frame of the sample clip's size at a quarter of it, into `pixels`.
  static FrameDecodeRequest quarterSize(Bytes& pixels) {
    return {.version = FRAME_DECODE_REQUEST_VERSION,
            .size = sizeof(FrameDecodeRequest),
            .decodeMode = DECODE_QUARTER_RES_GOOD,
            .pixelType = PIXEL_BGR8,
            .outputBuffer = pixels.data(),
            .outputBufferSize = pixels.size()};
  }
  // Frame 2, or another, at a quarter of its size.
  ApiStatus decode(ClipHandle* clip, Bytes& pixels, uint64_t frame = 2) const {
    const FrameDecodeRequest request = quarterSize(pixels);
    return EXPORT(K7Z_AAI)(clip, frame, &request);
  }
  uint64_t frameCount(ClipHandle* clip) const { return EXPORT(K7Z_AAX)(clip); }
  MetadataStoreHandle* newStore() const { return EXPORT(K7Z_BAB)(); }
  void destroy(MetadataStoreHandle* store) const { EXPORT(K7Z_BAA)(store); }
  // A frame's own metadata, into `store`.
  ApiStatus readMetadata(ClipHandle* clip, uint64_t frame, MetadataStoreHandle* store) const {
    return EXPORT(K7Z_ABG)(clip, store, frame);
  }
  // Whether two stores hold items of the same values, as integers and as floats. Allocates nothing.
  uint64_t itemCount(const MetadataStoreHandle* store) const { return EXPORT(K7Z_BAC)(store); }
  bool sameValues(const MetadataStoreHandle* a, const MetadataStoreHandle* b) const {
    const uint64_t count = itemCount(a);
    if (itemCount(b) != count) return false;
    for (uint64_t index = 0; index < count; ++index)
      if (EXPORT(K7Z_BAG)(a, index) != EXPORT(K7Z_BAG)(b, index) ||
          std::bit_cast<uint32_t>(EXPORT(K7Z_BAK)(a, index)) != std::bit_cast<uint32_t>(EXPORT(K7Z_BAK)(b, index)))
        return false;
    return true;
  }
  // The raw planes of the same frame from an asynchronous decoder: the status of the submission, or else that of the
  // callback, which has 20 seconds to come.
  ApiStatus decodeInBackground(CpuDecoderHandle* decoder, ClipHandle* clip, Bytes& planes) const {
    std::promise<ApiStatus> delivered;
    AsyncFrameJob job{
        .version = ASYNC_FRAME_JOB_VERSION,
        .size = sizeof job,
        .clip = clip,
        .frameIndex = 2,
        .callback = [](AsyncFrameJob* done,
                       ApiStatus status) { static_cast<std::promise<ApiStatus>*>(done->hostData)->set_value(status); },
        .hostData = &delivered,
        .decodeMode = DECODE_QUARTER_RES_GOOD};
    Bytes container(EXPORT(K7Z_CAG)(&job));
    job.outputBuffer = container.data();
    job.outputSize = container.size();
    if (const ApiStatus status = EXPORT(K7Z_CAE)(decoder, &job); status != STATUS_OK) return status;
    std::future<ApiStatus> status = delivered.get_future();
    if (status.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return STATUS_ABORTED;
    const ByteView raw = ContainerReader(container).chunk("RAW0");
    planes.assign(raw.begin(), raw.end());
    return status.get();
  }
  CpuDecoderHandle* openDecoder() const {
    CpuDecoderHandle* decoder = EXPORT(K7Z_CAB)();
    EXPORT(K7Z_CAC)(decoder, 2);
    return decoder;
  }
  void destroy(CpuDecoderHandle* decoder) const { EXPORT(K7Z_CAA)(decoder); }
  uint64_t loadLut(const std::string& path) const { return EXPORT(K7Z_HAA)(path.c_str(), nullptr); }
  void release(uint64_t lut) const { EXPORT(K7Z_HAC)(&lut); }
  TrimCode copyFrame(ClipHandle* clip, const std::string& path) const { return EXPORT(K7Z_ABV)(clip, path.c_str(), 2); }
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
  // Those that a test's threads call again and again, looked up once.
  struct Calls {
    decltype(&K7Z_ABD) timecode;
    decltype(&K7Z_ABE) absoluteTimecode;
    decltype(&K7Z_IAC) feed;
    decltype(&K7Z_IAD) decodeNewest;
  };
  Calls calls() const { return {EXPORT(K7Z_ABD), EXPORT(K7Z_ABE), EXPORT(K7Z_IAC), EXPORT(K7Z_IAD)}; }
  LiveViewHandle* openView() const { return EXPORT(K7Z_IAB)(); }
  void destroy(LiveViewHandle* view) const { EXPORT(K7Z_IAA)(view); }
  void serveFiles(IoInterface* io) const { EXPORT(K7Z_HAH)(io); }
  void serveOwnFiles() const { EXPORT(K7Z_HAI)(); }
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

// A host may fork at any moment once it has used the library, whatever its other threads are doing there. The child,
// which has only the thread that forked, can always exit, and can use the library with threads of its own.
TEST(Lifetime, AForkedChildCanAlwaysExitAndUseTheLibrary) {
  enum class Parent { kHoldsAClipAndADecoder, kHasFinalized, kDecodesOnThreeThreads };
  enum class Child { kExits, kDecodes, kDecodesClosesAndFinalizes };
  // A child's exit status.
  enum Outcome { kPassed, kPictureDiffers, kPlanesDiffer, kParentsDecoderTookAJob, kLutNotLoaded, kNotCopied };

  const TempFolder folder;
  const std::string lutPath = folder / "look.cube";
  std::string cube = "LUT_3D_SIZE 17\n";
  for (int entry = 0; entry < 17 * 17 * 17; ++entry) cube += "0.1 0.5 0.9\n";
  writeFileText(lutPath, cube);

  std::vector<std::string> passedOver;  // The pairs whose child cannot start threads here.
  for (const Parent parent : {Parent::kHoldsAClipAndADecoder, Parent::kHasFinalized, Parent::kDecodesOnThreeThreads}) {
    for (const Child child : {Child::kExits, Child::kDecodes, Child::kDecodesClosesAndFinalizes}) {
      SCOPED_TRACE(testing::Message() << "parent " << static_cast<int>(parent) << ", child "
                                      << static_cast<int>(child));
      const LoadedLibrary k7z;
      ClipHandle* clip = k7z.openAndDecode();
      Bytes picture(LoadedLibrary::kPictureBytes);
      ASSERT_EQ(k7z.decode(clip, picture), STATUS_OK);
      CpuDecoderHandle* decoder = k7z.openDecoder();
      // The planes come from another decoder, closed before the fork, so that none of the threads of the decoder that
      // the fork finds open is still letting go of a job: a leak check in the child would count that job lost.
      CpuDecoderHandle* const reference = k7z.openDecoder();
      Bytes planes;
      ASSERT_EQ(k7z.decodeInBackground(reference, clip, planes), STATUS_OK);
      k7z.destroy(reference);
      if (parent == Parent::kHasFinalized) {
        k7z.destroy(std::exchange(decoder, nullptr));
        k7z.destroy(std::exchange(clip, nullptr));
        k7z.finalize();
      }

      // The buffers of every thread, and what the child opens, stay within reach of the thread that forks, so that a
      // leak check in the child finds nothing lost.
      std::atomic<bool> stop = false;
      std::atomic<int> decodes = 0;
      std::vector<Bytes> pictures(3, Bytes(LoadedLibrary::kPictureBytes));
      std::vector<std::thread> decoding;
      if (parent == Parent::kDecodesOnThreeThreads) {
        for (Bytes& pixels : pictures)
          decoding.emplace_back([&] {
            while (!stop) {
              EXPECT_EQ(k7z.decode(clip, pixels), STATUS_OK);
              ++decodes;
            }
          });
        while (decodes < 3) std::this_thread::yield();
      }
      struct {
        ClipHandle* clip = nullptr;
        uint64_t lut = 0;
        Bytes picture;
        Bytes planes;
      } own;
      const auto inChild = [&] {
        if (child == Child::kExits) return kPassed;
        own.clip = k7z.open(kClipPath);
        own.picture.resize(picture.size());
        if (k7z.decode(own.clip, own.picture) != STATUS_OK || own.picture != picture) return kPictureDiffers;
        // Closed at once: the leak check of g++ 12 fails in a forked child that exits while threads of its own run.
        CpuDecoderHandle* const ownDecoder = k7z.openDecoder();
        const ApiStatus delivered = k7z.decodeInBackground(ownDecoder, own.clip, own.planes);
        k7z.destroy(ownDecoder);
        if (delivered != STATUS_OK || own.planes != planes) return kPlanesDiffer;
        if (decoder && k7z.decodeInBackground(decoder, own.clip, own.planes) != STATUS_NOT_OPENED)
          return kParentsDecoderTookAJob;
        own.lut = k7z.loadLut(lutPath);
        if (k7z.lutEdge(own.lut) != 17) return kLutNotLoaded;
        if (k7z.copyFrame(own.clip, folder / (std::to_string(getpid()) + "_frame.K7Z")) != TRIM_FINISHED)
          return kNotCopied;
        if (child == Child::kDecodes) return kPassed;
        k7z.release(own.lut);
        k7z.destroy(own.clip);
        // What the parent had open, its decoder's threads among them, is the child's to close too.
        if (decoder) k7z.destroy(decoder);
        if (clip) k7z.destroy(clip);
        k7z.finalize();
        return kPassed;
      };

      // A child that only exits starts no thread, so it runs wherever the others cannot.
      if (child == Child::kExits || forkedChildrenCanStartThreads()) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) std::exit(inChild());
        const std::optional<int> status = exitStatusWithin(pid, std::chrono::seconds(30));
        EXPECT_EQ(status, std::optional<int>(kPassed));
      } else {
        passedOver.push_back("parent " + std::to_string(static_cast<int>(parent)) + ", child " +
                             std::to_string(static_cast<int>(child)));
      }
      stop = true;
      for (std::thread& thread : decoding) thread.join();

      if (decoder) k7z.destroy(decoder);
      if (clip) k7z.destroy(clip);
      k7z.finalize();
      k7z.unload();
    }
  }
  if (!passedOver.empty())
    GTEST_SKIP() << kForkedChildrenCannotStartThreads << ": passed over " << testing::PrintToString(passedOver);
}

// A child shares the parent's descriptors, but nothing that it does with them moves what the parent reads, not even
// the exit() that tidies up its standard I/O: the parent's threads read every frame as before while thousands of
// children fork and exit.
TEST(Lifetime, ChildrenThatExitLeaveTheParentsReadsAlone) {
  // Under a sanitizer each fork and exit costs many times as much.
#if defined(__SANITIZE_THREAD__)
  constexpr int kChildren = 100;
#elif defined(__SANITIZE_ADDRESS__)
  constexpr int kChildren = 400;
#else
  constexpr int kChildren = 2000;
#endif
  constexpr int kAtOnce = 25;
#if defined(__SANITIZE_ADDRESS__)
  // GCC 12's AddressSanitizer takes none of its allocator's locks at a fork, so a child forked while a reader allocates
  // may find one held for ever, in its exit() (seen in 1 of 70 runs under load). There the readers stand between two
  // reads while the children fork, and go on while they exit.
  constexpr bool kReadersStandAtForks = true;
#else
  constexpr bool kReadersStandAtForks = false;
#endif
  const LoadedLibrary k7z;
  ClipHandle* clip = k7z.open(kClipPath);
  const uint64_t frames = k7z.frameCount(clip);
  ASSERT_GT(frames, 1u);
  std::vector<Bytes> pictures(frames, Bytes(LoadedLibrary::kPictureBytes));
  std::vector<MetadataStoreHandle*> metadata(frames);
  for (uint64_t frame = 0; frame < frames; ++frame) {
    ASSERT_EQ(k7z.decode(clip, pictures[frame], frame), STATUS_OK);
    metadata[frame] = k7z.newStore();
    ASSERT_EQ(k7z.readMetadata(clip, frame, metadata[frame]), STATUS_OK);
    ASSERT_GT(k7z.itemCount(metadata[frame]), 0u);
  }

  // One thread decodes every frame and another reads every frame's metadata, each in turn with the children. They
  // allocate nothing of their own, so that a leak check in a child, which has none of their stacks, finds nothing
  // lost.
  std::atomic<bool> stop = false;
  std::atomic<bool> forking = false;
  std::atomic<int> standing = 0;
  std::atomic<int> reads = 0;
  std::atomic<int> faults = 0;
  Bytes picture(LoadedLibrary::kPictureBytes);
  MetadataStoreHandle* const store = k7z.newStore();
  const std::function<bool(uint64_t)> readers[] = {
      [&](uint64_t frame) { return k7z.decode(clip, picture, frame) == STATUS_OK && picture == pictures[frame]; },
      [&](uint64_t frame) {
        return k7z.readMetadata(clip, frame, store) == STATUS_OK && k7z.sameValues(store, metadata[frame]);
      }};
  std::vector<std::thread> reading;
  for (const std::function<bool(uint64_t)>& read : readers)
    reading.emplace_back([&] {
      while (!stop)
        for (uint64_t frame = 0; frame < frames; ++frame) {
          if (forking) {
            ++standing;
            while (forking) std::this_thread::yield();
            --standing;
          }
          faults += !read(frame);
          ++reads;
        }
    });
  while (reads < 2) std::this_thread::yield();

  int exited = 0;
  for (int child = 0; child < kChildren; child += kAtOnce) {
    std::vector<pid_t> children;
    if (kReadersStandAtForks) {
      forking = true;
      while (standing < static_cast<int>(std::size(readers))) std::this_thread::yield();
    }
    for (int each = 0; each < kAtOnce; ++each) {
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid == 0) std::exit(0);
      children.push_back(pid);
    }
    forking = false;
    for (const pid_t pid : children) exited += exitStatusWithin(pid, std::chrono::seconds(30)) == 0;
  }
  stop = true;
  for (std::thread& thread : reading) thread.join();
  EXPECT_EQ(exited, kChildren);
  EXPECT_EQ(faults, 0) << "of " << reads << " reads";
  for (MetadataStoreHandle* const frame : metadata) k7z.destroy(frame);
  k7z.destroy(store);
  k7z.destroy(clip);
  k7z.finalize();
  k7z.unload();
}

// The offset of each descriptor open on a file in `folder`, as /proc tells it.
std::map<int, std::string> positionsIn(const std::filesystem::path& folder) {
  std::map<int, std::string> positions;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code gone;
    if (std::filesystem::read_symlink(entry, gone).parent_path() != folder) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    for (std::string line; std::getline(info, line);)
      if (line.starts_with("pos:")) positions[std::stoi(entry.path().filename().string())] = line;
  }
  return positions;
}

// A child's exit() leaves the offsets of the descriptors that it shares with the parent as they were, and so does a
// child that reads the parent's clip first.
TEST(Lifetime, AChildLeavesTheParentsFileOffsetsAsTheyWere) {
  const LoadedLibrary k7z;
  ClipHandle* clip = k7z.open(kClipPath);
  const std::filesystem::path folder = std::filesystem::canonical(kClipPath).parent_path();
  Bytes picture(LoadedLibrary::kPictureBytes);
  for (const bool childDecodes : {false, true}) {
    if (childDecodes && skipWhereForkedChildrenCannotStartThreads()) break;
    for (uint64_t frame = 0; frame < k7z.frameCount(clip); ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame << (childDecodes ? ", decoded in the child too" : ""));
      ASSERT_EQ(k7z.decode(clip, picture, frame), STATUS_OK);
      const std::map<int, std::string> before = positionsIn(folder);
      ASSERT_FALSE(before.empty());
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid == 0) std::exit(childDecodes && k7z.decode(clip, picture, (frame + 1) % 2) != STATUS_OK);
      EXPECT_EQ(exitStatusWithin(pid, std::chrono::seconds(30)), std::optional<int>(0));
      EXPECT_EQ(positionsIn(folder), before);
    }
  }
  k7z.destroy(clip);
  k7z.finalize();
  k7z.unload();
}

// A child may go on with what the parent's threads were using at the fork: it finds each object whole, and waits for
// none of those threads.
TEST(Lifetime, AForkedChildCanUseWhatTheParentsThreadsWereUsing) {
  enum class Shared { kClipsTimecodes, kLiveView };
  // A child's exit status.
  enum Outcome { kPassed, kTimecodeDiffers, kFrameNotTaken, kNotDecoded, kPictureDiffers };
  const LoadedLibrary k7z;
  const LoadedLibrary::Calls call = k7z.calls();
  ClipHandle* const clip = k7z.open(kClipPath);
  std::vector<std::pair<std::string, std::string>> timecodes;
  for (uint64_t frame = 0; frame < k7z.frameCount(clip); ++frame)
    timecodes.emplace_back(call.timecode(clip, frame), call.absoluteTimecode(clip, frame));
  const Bytes frame = padded(frameAtom(clipOfScene(chartScene, 256, 128)));
  Bytes pixels(LoadedLibrary::kPictureBytes);
  const FrameDecodeRequest request = LoadedLibrary::quarterSize(pixels);
  LiveViewHandle* const view = k7z.openView();
  for (const Bytes& packet : Packetizer().split(frame)) call.feed(view, packet.data(), packet.size(), nullptr);
  ASSERT_EQ(call.decodeNewest(view, &request), STATUS_OK);
  const Bytes picture = pixels;

  for (const Shared shared : {Shared::kClipsTimecodes, Shared::kLiveView}) {
    SCOPED_TRACE(testing::Message() << "shared " << static_cast<int>(shared));
    // A child that decodes starts threads.
    if (shared == Shared::kLiveView && skipWhereForkedChildrenCannotStartThreads()) break;
#if defined(__SANITIZE_ADDRESS__)
    // The parent's thread decodes all along, and GCC 12's AddressSanitizer does not take its allocator's locks at a
    // fork: a child may find one held for ever (seen in 5 of 40 runs), whatever the library does.
    if (shared == Shared::kLiveView) {
      [] { GTEST_SKIP() << "not the live view under AddressSanitizer, whose allocator a fork can leave locked"; }();
      break;
    }
#endif
    // The packets are cut beforehand, so that the parent's threads allocate little while the children fork.
    std::atomic<bool> stop = false;
    std::vector<std::thread> threads;
    if (shared == Shared::kClipsTimecodes) {
      for (int thread = 0; thread < 2; ++thread)
        threads.emplace_back([&] {
          while (!stop)
            for (uint64_t n = 0; n < timecodes.size(); ++n) {
              call.timecode(clip, n);
              call.absoluteTimecode(clip, n);
            }
        });
    } else {
      Packetizer camera;
      threads.emplace_back([&, packets = camera.split(frame)] {
        while (!stop)
          for (const Bytes& packet : packets) call.feed(view, packet.data(), packet.size(), nullptr);
      });
      threads.emplace_back([&, decoded = Bytes(pixels.size())]() mutable {
        const FrameDecodeRequest own = LoadedLibrary::quarterSize(decoded);
        while (!stop) call.decodeNewest(view, &own);
      });
    }
    const auto inChild = [&] {
      if (shared == Shared::kClipsTimecodes) {
        for (uint64_t n = 0; n < timecodes.size(); ++n) {
          const char* const timecode = call.timecode(clip, n);
          const char* const absolute = call.absoluteTimecode(clip, n);
          if (!timecode || !absolute || timecodes[n] != std::pair<std::string, std::string>(timecode, absolute))
            return kTimecodeDiffers;
        }
        return kPassed;
      }
      // From the start, as a camera that the child listens to would send.
      const Bytes start = startPacket();
      call.feed(view, start.data(), start.size(), nullptr);
      StreamFeedResult fed = FEED_SKIPPED;
      for (const Bytes& packet : Packetizer().split(frame))
        fed = call.feed(view, packet.data(), packet.size(), nullptr);
      if (fed != FEED_FRAME) return kFrameNotTaken;
      if (call.decodeNewest(view, &request) != STATUS_OK) return kNotDecoded;
      return pixels == picture ? kPassed : kPictureDiffers;
    };

    for (int child = 0, failed = 0; child < 40 && !failed; ++child) {
      std::fflush(nullptr);
      const pid_t pid = fork();
      // What the parent's threads had in hand at the fork stays theirs, and a leak check at exit would count it lost.
      if (pid == 0) _exit(inChild());
      const std::optional<int> status = exitStatusWithin(pid, std::chrono::seconds(10));
      failed = status != std::optional<int>(kPassed);
      EXPECT_EQ(status, std::optional<int>(kPassed)) << "child " << child;
    }
    stop = true;
    for (std::thread& thread : threads) thread.join();
  }
  k7z.destroy(view);
  k7z.destroy(clip);
  k7z.finalize();
  k7z.unload();
}

// Serves files from disk, and forks in the first read of a file whose name ends as asked, as a host does that starts
// a helper there. The child returns from that read as the parent does.
class ForkingFiles final : public IoInterface {
 public:
  uint64_t open(const char* path, uint32_t mode) override {
    if (mode != IO_MODE_READ) return K7Z_IO_NOT_HANDLED;
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return K7Z_IO_FAILED;
    const std::lock_guard lock(mutex_);
    paths_[descriptor] = path;
    return static_cast<uint64_t>(descriptor) + 1;
  }
  uint64_t size(uint64_t handle) override {
    struct stat status {};
    return fstat(static_cast<int>(handle - 1), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
  }
  void close(uint64_t handle) override {
    const std::lock_guard lock(mutex_);
    paths_.erase(static_cast<int>(handle - 1));
    ::close(static_cast<int>(handle - 1));
  }
  ApiBool read(void* buffer, uint64_t length, uint64_t offset, uint64_t handle) override {
    const int descriptor = static_cast<int>(handle - 1);
    bool forkHere = false;
    {
      const std::lock_guard lock(mutex_);
      forkHere = forkInReadOf && paths_[descriptor].ends_with(*forkInReadOf);
      if (forkHere) forkInReadOf.reset();
    }
    if (forkHere) {
      std::fflush(nullptr);
      child = fork();
    }
    return pread(descriptor, buffer, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
  }
  ApiBool write(const void*, uint64_t, uint64_t) override { return 0; }
  ApiBool makeDirectory(const char*) override { return 0; }

  std::optional<std::string> forkInReadOf;
  std::optional<pid_t> child;  // 0 in the child

 private:
  std::mutex mutex_;
  std::map<int, std::string> paths_;
};

// A host's IoInterface may fork, in whatever call of the library's it is called. The call goes on in both processes,
// and each can use the library as before.
TEST(Lifetime, AHostMayForkInsideItsOwnFileAccess) {
  enum class Where { kOpeningTheClip, kReadingTheSidecar, kDecoding };
  // An exit status.
  enum Outcome { kPassed, kNotOpened, kPictureDiffers, kNotForked, kChildFailed };
  const TempFolder folder;
  for (const char* segment : {"001", "002"})
    std::filesystem::copy_file(testDataPath(std::string("clips/jpeg2000/B012_C034_0607XY_") + segment + ".K7Z"),
                               folder / (std::string("B012_C034_0607XY_") + segment + ".K7Z"));
  const std::string path = folder / "B012_C034_0607XY_001.K7Z";
  {
    // Each host below has threads of the library's when it forks in a read, and its child decodes.
    std::promise<void> done;
    std::thread running([waited = done.get_future()] { waited.wait(); });
    const bool skip = skipWhereForkedChildrenCannotStartThreads();
    done.set_value();
    running.join();
    if (skip) return;
  }

  for (const Where where : {Where::kOpeningTheClip, Where::kReadingTheSidecar, Where::kDecoding}) {
    SCOPED_TRACE(testing::Message() << "where " << static_cast<int>(where));
    std::fflush(nullptr);
    // In a process of its own, which must not hang.
    const pid_t host = fork();
    if (host == 0) {
      const LoadedLibrary k7z;
      Bytes picture(LoadedLibrary::kPictureBytes);
      ClipHandle* clip = k7z.open(path);
      k7z.decode(clip, picture);
      const std::string sidecar = k7z.sidecarPath(clip);
      writeFileText(sidecar, R"(<sidecar version="2.0"></sidecar>)");
      k7z.destroy(clip);

      ForkingFiles files;
      k7z.serveFiles(&files);
      if (where == Where::kOpeningTheClip) files.forkInReadOf = ".K7Z";
      if (where == Where::kReadingTheSidecar) files.forkInReadOf = sidecar;
      clip = k7z.open(path);
      if (where == Where::kDecoding) files.forkInReadOf = ".K7Z";
      Bytes own(picture.size());
      const int outcome = !clip                                                  ? kNotOpened
                          : k7z.decode(clip, own) != STATUS_OK || own != picture ? kPictureDiffers
                          : !files.child                                         ? kNotForked
                                                                                 : kPassed;
      k7z.destroy(clip);
      k7z.serveOwnFiles();
      if (files.child.value_or(0) == 0) std::exit(outcome);  // in the child, or if nothing forked
      const std::optional<int> child = exitStatusWithin(*files.child, std::chrono::seconds(20));
      std::exit(outcome != kPassed ? outcome : child == std::optional<int>(kPassed) ? kPassed : kChildFailed);
    }
    EXPECT_EQ(exitStatusWithin(host, std::chrono::seconds(30)), std::optional<int>(kPassed));
  }
}

}  // namespace
}  // namespace k7z::test
