// What a .cube file costs a load, as a tracer sees it: one open of a clip reads each table's file once, and a file on
// disk that has not changed since it was read is not read again. Every edit is still seen, also where the file system
// cannot tell it by the file's times.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "faults/cube_text.h"
#include "faults/watched_file.h"
#include "support/clip_builder.h"
#include "support/host_clip.h"
#include "support/memory_files.h"
#include "support/scenes.h"

namespace k7z::test {
namespace {

// Longer than a tick of the file system's clock: a file whose times are older than this when it is read is known
// by them until it changes.
constexpr auto kSettled = std::chrono::milliseconds(150);

std::string sidecarNaming(const std::string& lut) {
  const std::string module = R"(<module name="K7ZIPS"><creative3dlut type="path" lut_path=")" + lut + R"("/></module>)";
  return R"(<sidecar version="2.0"><looks><primary value="1"/><looklist><look id="1"><lookmodules>)" + module +
         "</lookmodules></look></looklist></looks></sidecar>";
}

// A clip whose camera's table and sidecar's look are one file, on disk or served by a host: reads of it by an open, by
// an open while another handle has the clip, and by each K7Z_AAN after that. Through a host, which cannot say when a
// file changed, every K7Z_AAN reads it; on disk only one of a file that has just been written.
TEST(LutReads, AnOpenReadsATableOnceAndALookOfAnUnchangedFileNotAtAll) {
  enum class Files { JustWritten, Settled, Host };
  const struct {
    const char* name;
    Files files;
    uint64_t open, reopen;
    std::optional<uint64_t> look;
  } cases[] = {{"on disk, just written", Files::JustWritten, 1, 1, std::nullopt},
               {"on disk", Files::Settled, 1, 0, 0},
               {"through a host", Files::Host, 1, 1, 1}};
  for (const auto& [name, files, open, reopen, look] : cases) {
    SCOPED_TRACE(name);
    const TempFolder folder;
    ClipDescription description = clipOfScene(chartScene, 128, 64);
    description.tags.text(171, "show.cube");
    const std::string path = writeClip(description, folder.path()), cube = folder / "show.cube";
    writeFileText(cube, cubeText(17, "0.2 0.4 0.4"));
    writeFileText(folder / "A001_C001_0101AB.ZMD", sidecarNaming(cube));

    MemoryFiles memory;
    uint64_t hostReads = 0;
    if (files == Files::Host) {
      for (const std::string& file : {path, cube, folder / "A001_C001_0101AB.ZMD"})
        memory.put(file, readFileBytes(file));
      memory.readFails = [&](const std::string& file, uint64_t, uint64_t) {
        hostReads += file == cube;
        return false;  // counted, not failed
      };
      K7Z_HAH(&memory);
    }
    if (files == Files::Settled) std::this_thread::sleep_for(kSettled);
    watchFile(cube);
    const auto reads = [&, files = files] {
      return files == Files::Host ? std::exchange(hostReads, 0) : readsOfWatchedFile();
    };

    const HostClip clip(path);
    ASSERT_EQ(K7Z_AAD(clip), CLIP_LOADED);
    EXPECT_EQ(reads(), open);
    watchFile(cube);
    const HostClip again(path);
    EXPECT_EQ(reads(), reopen);
    for (int call = 0; call < 3; ++call) {
      watchFile(cube);
      EXPECT_EQ(K7Z_HAD(clip.settings().creativeLut), 17u);
      if (look) {
        EXPECT_EQ(reads(), *look) << call;
      }
    }
    stopWatchingFiles();
    K7Z_HAI();
  }
}

// An edit in place that keeps the size is seen: by its change time where it sets the modification time back, and by
// the text where the times cannot tell it, as in the tick of a file system's clock in which the table was read, or in
// the second of one that keeps whole seconds.
TEST(LutReads, AnEditThatTheTimesDoNotShowIsSeen) {
  enum class Edit { ModificationTimeSetBack, InTheSameTick, InTheSameWholeSecond };
  const std::pair<const char*, Edit> edits[] = {{"modification time set back", Edit::ModificationTimeSetBack},
                                                {"in the same tick", Edit::InTheSameTick},
                                                {"in the same whole second", Edit::InTheSameWholeSecond}};
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    const TempFolder folder;
    const std::string cube = folder / "look.cube";
    writeFileText(cube, cubeText(17, "0.2 0.4 0.4"));
    watchFile(cube);
    struct stat status {};
    ASSERT_EQ(stat(cube.c_str(), &status), 0);
    if (edit == Edit::ModificationTimeSetBack) std::this_thread::sleep_for(kSettled);
    if (edit == Edit::InTheSameTick) freezeStampsOfWatchedFile(status.st_mtim);
    if (edit == Edit::InTheSameWholeSecond) {
      // Long enough before the read for a clock that ticks in fractions of a second.
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      freezeStampsOfWatchedFile({now.tv_sec - 1, 0});
    }
    uint64_t before = K7Z_HAA(cube.c_str(), nullptr);
    writeFileText(cube, cubeText(17, "0.4 0.2 0.4"));
    if (edit == Edit::ModificationTimeSetBack) {
      const timespec times[] = {status.st_atim, status.st_mtim};
      ASSERT_EQ(utimensat(AT_FDCWD, cube.c_str(), times, 0), 0);
    }
    uint64_t after = K7Z_HAA(cube.c_str(), nullptr);
    EXPECT_NE(after, before);
    EXPECT_NE(before, 0u);
    stopWatchingFiles();
    for (uint64_t* lut : {&before, &after}) K7Z_HAC(lut);
  }
}

}  // namespace
}  // namespace k7z::test
