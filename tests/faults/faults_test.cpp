// Fails each read, each write, each large allocation and each file open of an operation in turn. Every trial runs in a
// process of its own, so that it starts with empty caches and, under AddressSanitizer, ends with a leak check.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "exports/written_clips.h"
#include "faults/children.h"
#include "faults/cube_text.h"
#include "faults/failing_allocator.h"
#include "faults/failing_file_open.h"
#include "support/dct_encoder.h"
#include "support/forking.h"
#include "support/host.h"
#include "support/host_clip.h"
#include "support/host_trim.h"
#include "support/memory_files.h"
#include "support/qrix_movie.h"
#include "support/scenes.h"
#include "support/wavelet_encoder.h"

namespace k7z::test {
namespace {

// A size fault answers 0. WritesFrom fails every write from the numbered one on, as a full disk does, and
// ShortWritesFrom has each of them store half of its bytes first. An open fault fails a file's open as a process
// short of descriptors does.
enum class Fault { Read, Size, Write, WritesFrom, ShortWritesFrom, Allocation, Open };

// Writes a clip's files into a folder and answers the path that opens it.
using ClipMaker = std::function<std::string(const std::string& folder)>;

ClipMaker k7zClip(const ClipDescription& description) {
  return [description](const std::string& folder) { return writeClip(description, folder); };
}

// A two-frame clip with sound.
ClipDescription twoFrames(const FrameEncoder& encoder = jpeg2000Encoder()) {
  ClipDescription description = clipOfScene(chartScene, 128, 64, encoder, {.interPlaneMode = 1});
  description.frameCount = 2;
  description.audio = ClipAudio{};
  return description;
}

// On disk for allocation and open faults, and in the host's memory for the others.
class Trial {
 public:
  Trial(const ClipMaker& clip, Fault fault, uint64_t number) : fault_(fault), number_(number) {
    EXPECT_TRUE(shakeHands());
    clipPath = clip(folder.path());
    if (onDisk()) return;
    for (const auto& file : std::filesystem::directory_iterator(folder.path()))
      files_.put(file.path(), readFileBytes(file.path()));
    K7Z_HAH(&files_);
  }
  ~Trial() {
    EXPECT_EQ(files_.openFileCount(), 0u);
    K7Z_HAI();
    ZAV_LIB_FINALIZE();
  }

  // Runs `operation` with the fault armed.
  template <class Operation>
  auto withFault(Operation operation) {
    if (fault_ == Fault::Read) files_.failingRead = files_.reads + number_;
    if (fault_ == Fault::Size) files_.failingSize = files_.sizes + number_;
    files_.laterWritesFail = fault_ == Fault::WritesFrom || fault_ == Fault::ShortWritesFrom;
    files_.shortWrites = fault_ == Fault::ShortWritesFrom;
    if (fault_ == Fault::Write || files_.laterWritesFail) files_.failingWrite = files_.writes + number_;
    if (fault_ == Fault::Allocation) failLargeAllocation(static_cast<int64_t>(number_));
    if (fault_ == Fault::Open) failFileOpen(static_cast<int64_t>(number_));
    const auto result = operation();
    const bool hit = stopFailingAllocations() || stopFailingFileOpens() ||
                     files_.reads > files_.failingRead.value_or(UINT64_MAX) ||
                     files_.sizes > files_.failingSize.value_or(UINT64_MAX) ||
                     files_.writes > files_.failingWrite.value_or(UINT64_MAX);
    struck = struck || hit;
    files_.failingRead = files_.failingSize = files_.failingWrite = std::nullopt;
    files_.laterWritesFail = false;
    return result;
  }

  // A file as the library finds it, in the host's memory or on disk.
  std::string text(const std::string& path) const {
    const Bytes bytes = onDisk() ? readFileBytes(path) : files_.get(path);
    return {bytes.begin(), bytes.end()};
  }
  void write(const std::string& path, std::string_view text) {
    const Bytes bytes(text.begin(), text.end());
    onDisk() ? writeFileBytes(path, bytes) : files_.put(path, bytes);
  }
  bool exists(const std::string& path) const {
    return onDisk() ? std::filesystem::exists(path) : std::ranges::count(files_.paths(), path) > 0;
  }
  void remove(const std::string& path) { onDisk() ? void(std::filesystem::remove(path)) : files_.remove(path); }

  TempFolder folder;
  std::string clipPath;
  bool struck = false;

 private:
  bool onDisk() const { return fault_ == Fault::Allocation || fault_ == Fault::Open; }

  const Fault fault_;
  const uint64_t number_;
  MemoryFiles files_;
};

using Scenario = std::function<void(Trial&)>;

void failEachInTurn(std::initializer_list<Fault> faults, const Scenario& scenario,
                    const ClipMaker& clip = k7zClip(twoFrames())) {
  enum Outcome { kSurvived = 0, kNotReached = 10, kMisbehaved = 11 };
  for (const Fault fault : faults) {
    for (uint64_t number = 0;; ++number) {
      std::fflush(nullptr);
      // The child inherits the failures of earlier clips, and answers for its own only.
      const int failuresBefore = failureCount();
      if (fork() == 0) {
        const bool struck = [&] {
          Trial trial(clip, fault, number);
          scenario(trial);
          return trial.struck;
        }();
        std::exit(failureCount() > failuresBefore ? kMisbehaved : struck ? kSurvived : kNotReached);
      }
      int status = 0;
      wait(&status);
      const int outcome = WIFEXITED(status) ? WEXITSTATUS(status) : kMisbehaved;
      if (outcome == kNotReached && number > 0) break;
      ASSERT_EQ(outcome, kSurvived) << "fault " << static_cast<int>(fault) << ", number " << number;
    }
  }
}

// All the pictures, sound and timecodes of a clip.
std::vector<Bytes> contentOf(ClipHandle* clip) {
  std::vector<Bytes> content{bytesOf(K7Z_ABE(clip, 0)), bytesOf(K7Z_ABF(clip, 0))};
  for (uint64_t frame = 0; frame < K7Z_AAX(clip); ++frame) {
    Picture picture(clip, DECODE_QUARTER_RES_GOOD, PIXEL_RGB16);
    EXPECT_EQ(picture.decode(clip, frame), STATUS_OK);
    content.push_back(picture.bytes);
  }
  uint64_t count = K7Z_ABA(clip);
  Bytes& sound = content.emplace_back(8 * count);
  EXPECT_EQ(K7Z_AAK(clip, 0, &count, sound.data(), sound.size(), nullptr), STATUS_OK);
  return content;
}

// Every metadata item of a clip, its identifier among them, as key and text.
std::vector<std::string> metadataOf(ClipHandle* clip) {
  std::vector<std::string> items;
  for (uint64_t i = 0; i < K7Z_ABH(clip); ++i) {
    TextSink key;
    TextSink text;
    K7Z_ABJ(clip, i, &key);
    K7Z_ABN(clip, i, &text);
    items.push_back(key.text + " = " + text.text);
  }
  return items;
}

TEST(Faults, AnOpenFailsOrGivesTheWholeClip) {
  if (skipWhereForkedChildrenCannotStartThreads()) return;  // Its children start threads.
  ClipDescription segments = twoFrames();
  segments.frameCount = 3;
  segments.framesPerSegment = 1;
  ClipDescription legacy = twoFrames();
  legacy.version = 0x300;
  ClipDescription cutOff = twoFrames();
  cutOff.frameCount = 4;
  cutOff.finished = false;
  const auto movie = [](const std::function<void(QrixMovie&)>& edit) -> ClipMaker {
    return [edit](const std::string& folder) {
      QrixMovie qrix = qrixMovie(readFileBytes(testDataPath("jpegxs/high_quadratic_14.jxs")), 200, 96);
      qrix.frameCount = 2;
      qrix.audio = MovieAudio{};
      qrix.timecode = MovieTimecode{.frameNumber = 25};
      edit(qrix);
      writeFileBytes(folder + "/A001.MOV", buildMovie(qrix).bytes);
      return folder + "/A001.MOV";
    };
  };
  const ClipMaker moovFirst = movie([](QrixMovie&) {});
  const ClipMaker moovLast = movie([](QrixMovie& qrix) { qrix.moovFirst = false; });
  // Tags of no meaning pass the reader's window, so that the lens's tag needs a read of its own.
  const ClipMaker longMoov = movie([](QrixMovie& qrix) {
    for (uint32_t tag = 0x7000; tag < 0x7009; ++tag) qrix.cameraTags[tag] = blockTag(Bytes(60000, 0x5A));
    qrix.cameraTags[0x0110A434] = textTag("Prime 50");
  });

  const Scenario open = [](Trial& trial) {
    const Owned<ClipHandle, K7Z_AAA> clip(K7Z_AAB());
    if (trial.withFault([&] { return K7Z_AAE(clip, trial.clipPath.c_str()); }) != CLIP_LOADED) return;
    const HostClip whole(trial.clipPath);
    EXPECT_TRUE(contentOf(clip) == contentOf(whole));
    EXPECT_EQ(metadataOf(clip), metadataOf(whole));
  };
  for (const ClipMaker& clip :
       {k7zClip(twoFrames()), k7zClip(segments), k7zClip(legacy), k7zClip(cutOff), moovFirst, moovLast, longMoov})
    failEachInTurn({Fault::Read, Fault::Size, Fault::Allocation, Fault::Open}, open, clip);
}

// A sidecar whose look names a table beside it, and which sets a frame rate of 25.
void writeGradedSidecar(const std::string& folder, const std::string& sidecarName) {
  writeFileText(folder + "/teal.cube", cubeText(33, "0.2 0.4 0.4"));
  writeFileText(folder + "/" + sidecarName,
                R"(<sidecar version="2.0"><looks><primary value="1"/><looklist><look id="1"><lookmodules>)"
                R"(<module name="K7ZIPS"><kelvin value="3200"/><creative3dlut type="path" lut_enabled="true" )"
                R"(lut_path=")" +
                    folder +
                    R"(/teal.cube"/></module></lookmodules></look></looklist></looks>)"
                    R"(<clipuserinfo><userinfolist><userinfo name="ZAVINFO"><frame_rate_override num="25" den="1"/>)"
                    R"(</userinfo></userinfolist></clipuserinfo></sidecar>)");
}

// A clip of three segments whose header names a .cube file beside it, with a CDL file, and whose sidecar is graded.
std::string writeGradedClip(const std::string& folder) {
  ClipDescription description = twoFrames();
  description.frameCount = 30;
  description.framesPerSegment = 10;
  description.tags.text(171, "camera.cube");
  const std::string path = writeClip(description, folder);
  writeFileText(folder + "/camera.cube", cubeText(17, "0.5 0.5 0.5"));
  writeFileText(folder + "/A001_C001_0101AB.cdl", "<ColorDecisionList/>");
  writeGradedSidecar(folder, "A001_C001_0101AB.ZMD");
  return path;
}

// A movie file beside a sound file and a graded sidecar.
std::string writeGradedMovie(const std::string& folder) {
  QrixMovie qrix = qrixMovie(readFileBytes(testDataPath("jpegxs/high_quadratic_14.jxs")), 200, 96);
  qrix.frameCount = 2;
  writeFileBytes(folder + "/A001.MOV", buildMovie(qrix).bytes);
  writeFileText(folder + "/A001.wav", "RIFF");
  writeGradedSidecar(folder, "A001.ZMD");
  return folder + "/A001.MOV";
}

// What an open takes from a clip's side files, and the timecodes that its frame rate gives.
struct OpenedClip {
  float frameRate;
  float kelvin;
  uint32_t cameraLutEdge;
  uint32_t lookLutEdge;
  uint8_t lookLutEnabled;
  std::vector<std::string> sideFiles;
  std::vector<std::string> timecodes;

  bool operator==(const OpenedClip&) const = default;
};

OpenedClip openedClip(ClipHandle* clip) {
  ClipProcessingRecord look{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof look};
  K7Z_AAN(clip, &look);
  OpenedClip opened{K7Z_ABC(clip), look.kelvin, K7Z_ACH(clip), K7Z_HAD(look.creativeLut), look.creativeLutEnabled};
  for (uint64_t index = 0; index < K7Z_ACL(clip); ++index) {
    TextSink path;
    opened.sideFiles.push_back(std::to_string(K7Z_ACM(clip, index, &path)) + " " + path.text);
  }
  for (uint64_t frame = 0; frame < K7Z_AAX(clip); ++frame)
    opened.timecodes.push_back(std::string(K7Z_ABE(clip, frame)) + " " + K7Z_ABF(clip, frame));
  return opened;
}

// The sidecar and the tables that its look and the clip's header name are part of the clip.
TEST(Faults, AnOpenFailsOrGivesTheClipWithItsLookAndRate) {
  if (skipWhereForkedChildrenCannotStartThreads()) return;  // Its children start threads.
  struct Case {
    ClipMaker clip;
    uint32_t cameraLutEdge;
    uint64_t frames;
  };
  for (const auto& [clip, cameraLutEdge, frames] : {Case{writeGradedClip, 17, 30}, Case{writeGradedMovie, 0, 2}}) {
    failEachInTurn(
        {Fault::Read, Fault::Size, Fault::Allocation, Fault::Open},
        [&, cameraLutEdge = cameraLutEdge, frames = frames](Trial& trial) {
          const Owned<ClipHandle, K7Z_AAA> opened(K7Z_AAB());
          if (trial.withFault([&] { return K7Z_AAE(opened, trial.clipPath.c_str()); }) != CLIP_LOADED) return;
          const OpenedClip whole = openedClip(HostClip(trial.clipPath));
          EXPECT_EQ(std::tuple(whole.frameRate, whole.kelvin, whole.cameraLutEdge, whole.lookLutEdge),
                    std::tuple(25.0f, 3200.0f, cameraLutEdge, 33u));
          ASSERT_EQ(whole.timecodes.size(), frames);
          EXPECT_EQ(whole.sideFiles.size(), frames == 30 ? 7u : 4u);  // With the CDL or the sound file.
          if (frames == 30) {
            EXPECT_EQ(whole.timecodes[24], "10:20:30:24 01:00:00:24");
          }
          EXPECT_TRUE(openedClip(opened) == whole);
        },
        clip);
  }
}

// K7Z_AAN cannot fail: a sidecar that cannot be read gives the settings as shot, and a table that cannot be read
// leaves the look without it.
TEST(Faults, ALookIsReadWholeOrWithoutWhatCouldNotBeRead) {
  if (skipWhereForkedChildrenCannotStartThreads()) return;  // Its children start threads.
  failEachInTurn(
      {Fault::Read, Fault::Size},
      [](Trial& trial) {
        const HostClip clip(trial.clipPath);
        ClipProcessingRecord asShot{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof asShot};
        K7Z_AAO(clip, &asShot);
        const ClipProcessingRecord whole = clip.settings();
        ClipProcessingRecord withoutLut = whole;
        withoutLut.creativeLut = 0;
        withoutLut.creativeLutEnabled = 0;
        const ClipProcessingRecord read = trial.withFault([&] { return clip.settings(); });
        const auto same = [&](const ClipProcessingRecord& expected) {
          return std::memcmp(&read, &expected, sizeof read) == 0;
        };
        EXPECT_TRUE(same(whole) || same(asShot) || same(withoutLut));
        EXPECT_TRUE(same(whole) || trial.struck);
      },
      writeGradedClip);
}

// A record that K7Z_AAN gave while the look's .cube file could not be had, as while an editor rewrites it, or whose
// table has been let go since, keeps the look's table by its file: the save stores that file, and once it reads again
// the look has it. Such a record decodes without a creative LUT. Only a host that clears creativeLut saves none.
TEST(Faults, ASaveKeepsTheLooksLutUnlessTheHostClearsIt) {
  ASSERT_TRUE(shakeHands());
  const std::string teal = cubeText(33, "0.2 0.4 0.4");
  using Moment = std::function<ClipProcessingRecord(ClipHandle*, MemoryFiles&, const std::string& cube)>;
  const auto settings = [](ClipHandle* clip) {
    ClipProcessingRecord look{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof look};
    K7Z_AAN(clip, &look);
    return look;
  };
  const auto holding = [=](const std::string& text) -> Moment {
    return [=](ClipHandle* clip, MemoryFiles& files, const std::string& cube) {
      files.put(cube, bytesOf(text));
      return settings(clip);
    };
  };
  const auto whileReadsFail = [=](int count) -> Moment {
    return [=](ClipHandle* clip, MemoryFiles& files, const std::string& cube) {
      int failing = count;
      files.readFails = [&](const std::string& path, uint64_t, uint64_t) {
        return path == cube && failing > 0 && failing-- > 0;
      };
      const ClipProcessingRecord look = settings(clip);
      files.readFails = nullptr;
      EXPECT_LT(failing, count);  // struck
      return look;
    };
  };
  // An edit after the open, whose table goes once four more have been given out: the clip keeps only the latest four,
  // beside the one that it was opened with.
  const Moment released = [=](ClipHandle* clip, MemoryFiles& files, const std::string& cube) {
    const auto edit = [&](const char* blue) {
      files.put(cube, bytesOf(cubeText(33, (std::string("0.4 0.2 ") + blue).c_str())));
      return settings(clip);
    };
    const ClipProcessingRecord look = edit("0.6");
    for (const char* blue : {"0.1", "0.2", "0.3", "0.5"}) edit(blue);
    EXPECT_EQ(K7Z_HAD(look.creativeLut), 0u);
    return look;
  };
  const auto cleared = [](const Moment& moment) -> Moment {
    return [=](ClipHandle* clip, MemoryFiles& files, const std::string& cube) {
      ClipProcessingRecord look = moment(clip, files, cube);
      look.creativeLut = 0;
      return look;
    };
  };
  const Moment unchanged = [=](ClipHandle* clip, MemoryFiles&, const std::string&) { return settings(clip); };

  const struct {
    const char* what;
    Moment moment;
    bool keepsLut;
  } cases[] = {
      {"a read that fails once", whileReadsFail(1), true},
      {"reads that fail", whileReadsFail(2), true},
      {"the file empty", holding(""), true},
      {"the file half written", holding(teal.substr(0, teal.size() / 2)), true},
      {"its table released", released, true},
      {"cleared by the host", cleared(unchanged), false},
      {"cleared while the file is empty", cleared(holding("")), false},
  };
  for (const auto& [what, moment, keepsLut] : cases) {
    SCOPED_TRACE(what);
    const TempFolder folder;
    const std::string clipPath = writeClip(twoFrames(), folder.path());
    writeGradedSidecar(folder.path(), "A001_C001_0101AB.ZMD");
    const std::string cube = folder / "teal.cube";
    MemoryFiles files;
    for (const auto& file : std::filesystem::directory_iterator(folder.path()))
      files.put(file.path(), readFileBytes(file.path()));
    K7Z_HAH(&files);
    {
      const HostClip clip(clipPath);
      ClipProcessingRecord look = moment(clip, files, cube);
      look.exposure = 1.5f;
      EXPECT_TRUE(K7Z_AAP(clip, &look));
      if (K7Z_HAD(look.creativeLut) == 0) {  // no table, so the picture of no LUT
        ClipProcessingRecord withoutLut = look;
        withoutLut.creativeLutEnabled = 0;
        for (ClipProcessingRecord* record : {&look, &withoutLut}) record->colorVersion = COLOR_VERSION_4;
        Picture shown(clip, DECODE_HALF_RES_GOOD, PIXEL_RGB16), without = shown;
        EXPECT_EQ(shown.decode(clip, 0, &look), STATUS_OK);
        EXPECT_EQ(without.decode(clip, 0, &withoutLut), STATUS_OK);
        EXPECT_TRUE(shown.bytes == without.bytes);
      }
    }
    files.put(cube, bytesOf(teal));
    const HostClip reopened(clipPath);
    const ClipProcessingRecord look = settings(reopened);
    uint64_t table = K7Z_HAA(cube.c_str(), nullptr);
    EXPECT_EQ(look.exposure, 1.5f);
    EXPECT_EQ(look.creativeLut, keepsLut ? table : 0u);
    EXPECT_EQ(look.creativeLutEnabled, keepsLut);
    // The look that the save wrote, after the first generation's, which has no LUT of its own.
    const Bytes sidecar = files.get(K7Z_AAH(reopened));
    const std::string text(sidecar.begin(), sidecar.end());
    EXPECT_NE(text.find("lut_path=\"" + (keepsLut ? cube : "") + "\"", text.find("<looks2")), std::string::npos);
    K7Z_HAC(&table);
    K7Z_HAI();
  }
}

TEST(Faults, ADecodeFailsOrGivesTheRightPixels) {
  if (skipWhereForkedChildrenCannotStartThreads()) return;  // Its children start threads.
  const Scenario decode = [](Trial& trial) {
    const HostClip clip(trial.clipPath);
    ClipProcessingRecord settings = clip.settings();
    settings.gammaCurve = GAMMA_BT1886;
    Picture first(clip, DECODE_FULL_RES_PREMIUM, PIXEL_RGB16);
    Picture second = first;
    const ApiStatus status = trial.withFault([&] { return first.decode(clip, 1, &settings); });
    EXPECT_EQ(second.decode(clip, 1, &settings), STATUS_OK);
    EXPECT_TRUE(status == STATUS_DECODE_FAILED || (status == STATUS_OK && first.bytes == second.bytes)) << status;
  };
  for (const FrameEncoder& encoder : {jpeg2000Encoder(), waveletEncoder(), dctEncoder()})
    failEachInTurn({Fault::Read, Fault::Allocation}, decode, k7zClip(twoFrames(encoder)));
}

// A save that fails through a host's interface may leave the sidecar missing, empty or cut short, and the new text
// whole in the copy beside it. The library then reads the copy in its place, and the next save writes the sidecar
// and keeps all that the copy holds.
TEST(Faults, ASidecarHoldsTheNewLookOrTheOldOne) {
  enum class Left { Whole, CutShort, Empty };
  const std::initializer_list<Fault> faults = {
      Fault::Read, Fault::Size, Fault::Write, Fault::WritesFrom, Fault::ShortWritesFrom, Fault::Allocation};
  for (const Left left : {Left::Whole, Left::CutShort, Left::Empty}) {
    SCOPED_TRACE(static_cast<int>(left));
    failEachInTurn(faults, [left](Trial& trial) {
      const std::string xmp(5000, 'x');
      const std::string note = "<!-- edited by hand -->\n";
      const HostClip clip(trial.clipPath);
      const std::string sidecar = K7Z_AAH(clip);
      ClipProcessingRecord look = clip.settings();
      const auto save = [&](float kelvin) {
        look.kelvin = kelvin;
        return K7Z_AAP(clip, &look) == 1;
      };
      // What the sidecar gives to this clip and to one opened anew.
      const auto expectLook = [&](float kelvin) {
        const HostClip reopened(trial.clipPath);
        for (ClipHandle* handle : {static_cast<ClipHandle*>(clip), static_cast<ClipHandle*>(reopened)}) {
          ClipProcessingRecord shown{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof shown};
          K7Z_AAN(handle, &shown);
          EXPECT_EQ(shown.kelvin, kelvin);
          TextSink kept;
          EXPECT_TRUE(K7Z_ABX(handle, &kept) && kept.text == xmp);
        }
      };

      ASSERT_TRUE(save(3200));
      ASSERT_TRUE(K7Z_ABW(clip, xmp.c_str()));
      trial.write(sidecar, trial.text(sidecar) + note);
      if (left != Left::Whole) {
        const std::string whole = trial.text(sidecar);
        trial.write(sidecar + ".new", whole);
        trial.write(sidecar, left == Left::CutShort ? whole.substr(0, whole.size() / 2) : "");
        expectLook(3200);
      }
      const std::string before = trial.text(sidecar);
      const bool saved = trial.withFault([&] { return save(7000); });
      // Short of saving, a whole sidecar is left as it was, or broken while the copy holds the new text. A copy that
      // is the only whole text is never written over.
      const bool copyHolds = !saved && left == Left::Whole && trial.text(sidecar) != before;
      expectLook(saved || copyHolds ? 7000 : 3200);
      ASSERT_TRUE(save(4800));
      expectLook(4800);
      EXPECT_TRUE(trial.text(sidecar).ends_with("</sidecar>\n" + note));
    });
  }
}

// A save that cannot put a copy in the sidecar's place, because the copy could not keep the sidecar's owner or the
// folder is read-only, writes over the sidecar. Under every limit on file size it keeps the old look whole or writes
// the new one whole, and its answer says which.
TEST(Faults, ASaveInPlaceKeepsTheOldLookOrWritesTheNewOne) {
  // Root passes over owners and permissions, so it saves as another user.
  const bool root = geteuid() == 0;
  constexpr uid_t kUser = 65534;
  constexpr uid_t kOtherUser = 65533;
  // Some 14.6 KB of sidecar, and 18.6 KB with the longer text.
  const std::string oldXmp(1000, 'x');
  const std::string longerXmp(4000, 'y');
  enum Outcome { kOld = 0, kNew = 1, kNeither = 2 };

  struct Save {
    const char* name;
    std::function<bool(const HostClip&)> save;
    float kelvin;
    const std::string& xmp;
  };
  const Save saves[] = {
      {"look",
       [](const HostClip& clip) {
         ClipProcessingRecord look = clip.settings();
         look.kelvin = 7000;
         return K7Z_AAP(clip, &look) == 1;
       },
       7000, oldXmp},
      {"longer XMP", [&](const HostClip& clip) { return K7Z_ABW(clip, longerXmp.c_str()) == 1; }, 3200, longerXmp},
  };
  enum class Setup { OtherOwner, ReadOnlyFolder };

  for (const Setup setup : {Setup::OtherOwner, Setup::ReadOnlyFolder}) {
    if (setup == Setup::OtherOwner && !root) continue;  // only root can give a file away
    for (const Save& save : saves) {
      const TempFolder folder;
      const std::string clipPath = writeClip(twoFrames(), folder.path());
      ASSERT_EQ(inChild([&] {
                  if (!shakeHands()) return 1;
                  const HostClip clip(clipPath);
                  ClipProcessingRecord look = clip.settings();
                  look.kelvin = 3200;
                  return K7Z_AAP(clip, &look) && K7Z_ABW(clip, oldXmp.c_str()) ? 0 : 1;
                }),
                0);
      std::string sidecar;
      for (const auto& file : std::filesystem::directory_iterator(folder.path()))
        if (file.path().extension() == ".ZMD") sidecar = file.path();
      const Bytes old = readFileBytes(sidecar);
      if (root) {
        for (const auto& file : std::filesystem::directory_iterator(folder.path()))
          ASSERT_EQ(chown(file.path().c_str(), kUser, kUser), 0);
        ASSERT_EQ(chown(folder.path().c_str(), kUser, kUser), 0);
      }
      if (setup == Setup::OtherOwner) {
        ASSERT_EQ(chown(sidecar.c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(chmod(sidecar.c_str(), 0666), 0);
      } else {
        ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
      }
      struct stat owner {};
      ASSERT_EQ(stat(sidecar.c_str(), &owner), 0);
      const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& file : std::filesystem::directory_iterator(folder.path())) found.push_back(file.path());
        std::ranges::sort(found);
        return found;
      };
      const std::vector<std::string> before = names();

      for (rlim_t limit = 0; limit <= 20 * 1024; limit += 1024) {
        SCOPED_TRACE(testing::Message() << "setup " << static_cast<int>(setup) << ", " << save.name << ", limit "
                                        << limit);
        writeFileBytes(sidecar, old);
        const int saved = inChild([&] {
          if (root && (setgroups(0, nullptr) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0)) return kNeither;
          const rlimit fileSize{limit, limit};
          if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return kNeither;
          if (!shakeHands()) return kNeither;
          return save.save(HostClip(clipPath)) ? kNew : kOld;
        });
        const int shown = inChild([&] {
          if (!shakeHands()) return kNeither;
          const HostClip clip(clipPath);
          TextSink xmp;
          if (!K7Z_ABX(clip, &xmp)) return kNeither;
          const float kelvin = clip.settings().kelvin;
          if (kelvin == 3200 && xmp.text == oldXmp) return kOld;
          return kelvin == save.kelvin && xmp.text == save.xmp ? kNew : kNeither;
        });
        EXPECT_EQ(shown, saved);
        EXPECT_TRUE(saved != kOld || readFileBytes(sidecar) == old);
        struct stat after {};
        EXPECT_TRUE(stat(sidecar.c_str(), &after) == 0 && after.st_uid == owner.st_uid && after.st_ino == owner.st_ino);
        EXPECT_EQ(names(), before);
      }
      chmod(folder.path().c_str(), 0755);
    }
  }
}

// Whatever a failed save leaves, and if the sidecar is lost after it, the files that a clip lists are all there and
// hold the look that it shows: copied into another folder, they give the clip with that look and its XMP.
TEST(Faults, TheListedFilesHoldTheLookThatTheClipShows) {
  for (const bool sidecarLost : {false, true}) {
    SCOPED_TRACE(sidecarLost ? "sidecar lost" : "sidecar left");
    failEachInTurn({Fault::Write, Fault::WritesFrom, Fault::ShortWritesFrom}, [&](Trial& trial) {
      {
        const HostClip clip(trial.clipPath);
        ClipProcessingRecord look = clip.settings();
        look.kelvin = 3200;
        ASSERT_TRUE(K7Z_AAP(clip, &look) && K7Z_ABW(clip, "<x:xmpmeta/>"));
        look.kelvin = 7000;
        trial.withFault([&] { return K7Z_AAP(clip, &look); });
        if (sidecarLost) trial.remove(K7Z_AAH(clip));
      }
      const auto nameOf = [](const std::string& path) { return std::filesystem::path(path).filename().string(); };
      const std::string copied = trial.folder / "copied/";
      const HostClip clip(trial.clipPath);
      for (uint64_t index = 0; index < K7Z_ACL(clip); ++index) {
        TextSink path;
        K7Z_ACM(clip, index, &path);
        ASSERT_TRUE(trial.exists(path.text)) << path.text;
        trial.write(copied + nameOf(path.text), trial.text(path.text));
      }
      const auto shown = [](const HostClip& opened) {
        TextSink xmp;
        const bool hasXmp = K7Z_ABX(opened, &xmp);
        return std::tuple(opened.settings().kelvin, K7Z_ACK(opened), hasXmp, xmp.text);
      };
      EXPECT_EQ(shown(HostClip(copied + nameOf(trial.clipPath))), shown(clip));
    });
  }
}

// The one file of the folder that is a sidecar.
std::string sidecarIn(const TempFolder& folder) {
  for (const auto& file : std::filesystem::directory_iterator(folder.path()))
    if (file.path().extension() == ".ZMD") return file.path();
  return "";
}

std::vector<std::string> namesIn(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(folder.path())) names.push_back(file.path());
  std::ranges::sort(names);
  return names;
}

// Opens the clip and saves its look with this white balance, through `host` if there is one, which then holds the
// sidecar and its copy in memory, and leaves them in the folder afterwards as its storage would. 1 if saved, 0 if not.
int saveKelvin(const std::string& clipPath, float kelvin, MemoryFiles* host = nullptr) {
  if (!shakeHands()) return 2;
  const HostClip clip(clipPath);
  ClipProcessingRecord look = clip.settings();
  look.kelvin = kelvin;
  const std::string sidecar = K7Z_AAH(clip);
  for (const std::string& path : {sidecar, sidecar + ".new"})
    if (host && std::filesystem::exists(path)) host->put(path, readFileBytes(path));
  if (host) K7Z_HAH(host);
  const int saved = K7Z_AAP(clip, &look);
  K7Z_HAI();
  for (const std::string& path : host ? host->paths() : std::vector<std::string>())
    writeFileBytes(path, host->get(path));
  return saved;
}

// The white balance, in hundreds of kelvin, of the look that a clip opened anew shows; 0 when no sidecar was read.
int shownKelvin(const std::string& clipPath) {
  if (!shakeHands()) return 255;
  const HostClip clip(clipPath);
  return K7Z_ACK(clip) ? static_cast<int>(clip.settings().kelvin / 100) : 0;
}

// A save that leaves the sidecar whole, with the new look or the old one, leaves no whole copy beside it that would
// come back when the sidecar goes, whichever road it takes. A host that refuses to open the sidecar for writing may
// have cut it, so that save keeps the copy, which the sidecar still reads without.
TEST(Faults, NoCopyOutlivesASaveThatSucceeded) {
  const bool root = geteuid() == 0;
  constexpr uid_t kUser = 65534;
  enum class Road { Rename, InPlaceBesideALink, InPlaceInAReadOnlyFolder, Host };
  for (const Road road : {Road::Rename, Road::InPlaceBesideALink, Road::InPlaceInAReadOnlyFolder, Road::Host}) {
    SCOPED_TRACE(testing::Message() << "road " << static_cast<int>(road));
    const TempFolder folder;
    const std::string clipPath = writeClip(twoFrames(), folder.path());
    ASSERT_EQ(inChild([&] { return saveKelvin(clipPath, 3000); }), 1);
    const std::string sidecar = sidecarIn(folder);
    const std::string copy = sidecar + ".new";
    const Bytes saved = readFileBytes(sidecar);

    ASSERT_EQ(inChild([&] {
                MemoryFiles host;
                host.refusesOpen = [&](const std::string& path, uint32_t mode) {
                  return path == sidecar && mode == IO_MODE_WRITE;
                };
                return saveKelvin(clipPath, 4000, &host);
              }),
              0);
    EXPECT_EQ(readFileBytes(sidecar), saved);
    EXPECT_GT(std::filesystem::file_size(copy), 0u);
    EXPECT_EQ(inChild([&] { return shownKelvin(clipPath); }), 30);

    if (road == Road::InPlaceBesideALink) std::filesystem::create_hard_link(sidecar, folder / "twin");
    if (road == Road::InPlaceInAReadOnlyFolder) {
      // Root passes over permissions, so it saves as another user.
      for (const std::string& path : root ? namesIn(folder) : std::vector<std::string>())
        ASSERT_EQ(chown(path.c_str(), kUser, kUser), 0);
      ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(sidecar.c_str(), &before), 0);
    EXPECT_EQ(inChild([&] {
                if (road == Road::Host) {
                  MemoryFiles host;
                  return saveKelvin(clipPath, 5000, &host);
                }
                if (road == Road::InPlaceInAReadOnlyFolder && root &&
                    (setgroups(0, nullptr) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0))
                  return 2;
                return saveKelvin(clipPath, 5000);
              }),
              1);
    chmod(folder.path().c_str(), 0755);
    struct stat after {};
    ASSERT_EQ(stat(sidecar.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, road != Road::Rename);  // the road that the save took
    EXPECT_TRUE(!std::filesystem::exists(copy) || std::filesystem::file_size(copy) == 0);
    EXPECT_EQ(inChild([&] { return shownKelvin(clipPath); }), 50);

    // As a user resets the look.
    std::filesystem::remove(sidecar);
    EXPECT_EQ(inChild([&] { return shownKelvin(clipPath); }), 0);
  }
}

// Past the limit on file size a write raises SIGXFSZ, which ends a host that leaves it at its default. A save checks
// the limit before it writes, and leaves nothing of its own behind when it fails.
TEST(Faults, ASaveUnderAFileSizeLimitFailsAndLeavesNothingBehind) {
  const TempFolder folder;
  const std::string clipPath = writeClip(twoFrames(), folder.path());
  ASSERT_EQ(inChild([&] { return saveKelvin(clipPath, 3200); }), 1);
  const std::string sidecar = sidecarIn(folder);
  const Bytes old = readFileBytes(sidecar);
  const std::vector<std::string> before = namesIn(folder);
  // The new text is as long as the old one.
  for (const rlim_t limit : {rlim_t{0}, rlim_t{old.size() - 1}, rlim_t{old.size()}}) {
    SCOPED_TRACE(testing::Message() << "limit " << limit);
    const int saved = inChild([&] {
      const rlimit fileSize{limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || signal(SIGXFSZ, SIG_DFL) == SIG_ERR) return 2;
      return saveKelvin(clipPath, 7000);
    });
    EXPECT_EQ(saved, limit < old.size() ? 0 : 1);
    EXPECT_EQ(namesIn(folder), before);
    if (saved != 1) {
      EXPECT_EQ(readFileBytes(sidecar), old);
    }
    writeFileBytes(sidecar, old);
  }
}

TEST(Faults, ATrimFailsOrCopiesEverything) {
  if (skipWhereForkedChildrenCannotStartThreads()) return;  // Its children start threads.
  failEachInTurn({Fault::Read, Fault::Write, Fault::Allocation}, [](Trial& trial) {
    const HostClip clip(trial.clipPath);
    const std::string target = trial.folder / "trim";
    std::filesystem::create_directory(target);
    const auto report = [](TrimCode code, void* outcome, uint64_t, uint64_t) -> ApiBool {
      if (code != TRIM_PROGRESS) static_cast<std::promise<TrimCode>*>(outcome)->set_value(code);
      return true;
    };
    std::promise<TrimCode> outcome;
    const bool finished = trial.withFault([&] {
      return K7Z_ABU(clip, target.c_str(), 0, 1, 1, &outcome, report, 0, 0) == STATUS_OK &&
             outcome.get_future().get() == TRIM_FINISHED;
    });
    if (!finished) return;
    EXPECT_TRUE(contentOf(HostClip(target + "/" + clip.text("original_filename"))) == contentOf(clip));
  });
}

// The user that a child runs as where the tests run as root, which no permission stops, and another one.
constexpr uid_t kOrdinaryUser = 65534;
constexpr uid_t kOtherUser = 65533;

// False if the process, running as root, could not become the ordinary user.
bool becomeOrdinaryUser() {
  return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(kOrdinaryUser) == 0 && setuid(kOrdinaryUser) == 0);
}

// Gives a folder and all that it holds to the ordinary user, where the tests run as root.
void handOver(const std::string& folder) {
  if (geteuid() != 0) return;
  EXPECT_EQ(chown(folder.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    EXPECT_EQ(chown(entry.path().c_str(), kOrdinaryUser, kOrdinaryUser), 0);
}

std::string sidecarWithLook(const std::string& lutPath) {
  return R"(<sidecar version="2.0"><looks><primary value="1"/><looklist><look id="1"><lookmodules>)"
         R"(<module name="K7ZIPS"><kelvin value="3200"/><creative3dlut type="path" lut_enabled="true" lut_path=")" +
         lutPath + R"("/></module></lookmodules></look></looklist></looks></sidecar>)";
}

// What a host learns from an open of a clip, and from a load of a table as K7Z_HAA does it.
struct Seen {
  ClipLoadState state;
  ClipKind kind;  // that K7Z_HAJ gives for the path that opens the clip
  uint64_t frames;
  float kelvin;
  uint32_t cameraLut, lookLut, hostLut;  // edges, 0 for none
  uint64_t sideFiles;

  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << "state " << seen.state << ", kind " << seen.kind << ", frames " << seen.frames << ", kelvin "
             << seen.kelvin << ", LUT edges " << seen.cameraLut << " " << seen.lookLut << " " << seen.hostLut
             << ", side files " << seen.sideFiles;
}

Seen seenFrom(const std::string& clipPath, const std::string& lutPath, const std::string& lutBase) {
  uint64_t lut = K7Z_HAA(lutPath.c_str(), lutBase.c_str());
  const uint32_t hostLut = K7Z_HAD(lut);
  K7Z_HAC(&lut);
  const ClipKind kind = K7Z_HAJ(clipPath.c_str());
  const HostClip clip(clipPath);
  if (K7Z_AAD(clip) != CLIP_LOADED) return {K7Z_AAD(clip), kind, 0, 0, 0, 0, hostLut, 0};
  const ClipProcessingRecord look = clip.settings();
  return {CLIP_LOADED, kind,         K7Z_AAX(clip), look.kelvin, K7Z_ACH(clip), K7Z_HAD(look.creativeLut),
          hostLut,     K7Z_ACL(clip)};
}

// Every file that the library reads, when it is missing, when this user may not open it, when its open fails for
// another cause, and when it reads. A file that is there and cannot be read fails the open, except on the way to a
// table, where a place that this user may not open is passed over as one where there is no file.
TEST(Faults, EachFileThatAnOpenReadsIsMissingDeniedUnreadableOrRead) {
  // Two segments of a frame each, with the camera's table of edge 17, a CDL and a sound file, and a sidecar at 3200 K
  // whose look names a table of edge 33 in another folder. A table of edge 17 of that name lies beside the sidecar.
  const auto writeTake = [](const TempFolder& folder, const TempFolder& elsewhere) {
    ClipDescription take = twoFrames();
    take.framesPerSegment = 1;
    take.tags.text(171, "camera.cube");
    const std::string path = writeClip(take, folder.path());
    writeFileText(folder / "camera.cube", cubeText(17, "0.5 0.5 0.5"));
    writeFileText(folder / "look.cube", cubeText(17, "0.2 0.4 0.4"));
    writeFileText(elsewhere / "look.cube", cubeText(33, "0.2 0.4 0.4"));
    writeFileText(folder / "A001_C001_0101AB.cdl", "<ColorDecisionList/>");
    writeFileText(folder / "A001_C001_0101AB.wav", "RIFF");
    writeFileText(folder / "A001_C001_0101AB.ZMD", sidecarWithLook(elsewhere / "look.cube"));
    return path;
  };
  const auto writeMovie = [](const TempFolder& folder, const TempFolder& elsewhere) {
    QrixMovie qrix = qrixMovie(readFileBytes(testDataPath("jpegxs/high_quadratic_14.jxs")), 200, 96);
    qrix.frameCount = 2;
    writeFileBytes(folder / "A001.MOV", buildMovie(qrix).bytes);
    writeFileText(elsewhere / "look.cube", cubeText(33, "0.2 0.4 0.4"));
    writeFileText(folder / "A001.ZMD", sidecarWithLook(elsewhere / "look.cube"));
    return folder / "A001.MOV";
  };
  using Writer = decltype(+writeTake);
  const auto withCopy = [](const TempFolder& folder, const TempFolder&) {
    const std::string sidecar = folder / "A001_C001_0101AB.ZMD";
    writeFileText(sidecar + ".new", readFileText(sidecar));
    writeFileText(sidecar, "");
  };
  const auto withoutTheFarTable = [](const TempFolder&, const TempFolder& elsewhere) {
    std::filesystem::remove(elsewhere / "look.cube");
  };
  using Edit = decltype(+withCopy);
  const auto noEdit = [](const TempFolder&, const TempFolder&) {};

  constexpr ClipLoadState kLoaded = CLIP_LOADED, kFailed = CLIP_OPEN_FAILED;
  constexpr ClipKind kTake = CLIP_KIND_K7Z, kNone = CLIP_KIND_NONE;
  constexpr float kAsShot = 5600;
  //                 state    kind   frames kelvin   LUTs: camera look host  side files
  const Seen whole = {kLoaded, kTake, 2, 3200, 17, 33, 33, 7};
  const Seen failed = {kFailed, kTake, 0, 0, 0, 0, 33, 0};
  const Seen notOpened = {kFailed, kNone, 0, 0, 0, 0, 33, 0};
  const Seen asShot = {kLoaded, kTake, 2, kAsShot, 17, 17, 33, 5};
  const Seen withoutCamera = {kLoaded, kTake, 2, 3200, 0, 33, 33, 6};
  const Seen nearTable = {kLoaded, kTake, 2, 3200, 17, 17, 17, 7};
  const Seen noTable = {kLoaded, kTake, 2, 3200, 17, 0, 0, 6};
  const Seen withoutOne = {kLoaded, kTake, 2, 3200, 17, 33, 33, 6};
  const Seen movie = {kLoaded, CLIP_KIND_QRIX_MOVIE, 2, 3200, 0, 33, 33, 3};

  const struct {
    const char* file;
    Writer write;
    Edit edit;
    bool elsewhere;  // The file lies in the other folder.
    Seen missing, denied, unreadable, read;
  } rows[] = {
      {"A001_C001_0101AB_001.K7Z", writeTake, noEdit, false, notOpened, notOpened, notOpened, whole},
      {"A001_C001_0101AB_002.K7Z",
       writeTake,
       noEdit,
       false,
       {kLoaded, kTake, 1, 3200, 17, 33, 33, 6},
       failed,
       failed,
       whole},
      {"A001_C001_0101AB.ZMD", writeTake, noEdit, false, asShot, failed, failed, whole},
      {"A001_C001_0101AB.ZMD.new", writeTake, withCopy, false, asShot, failed, failed, whole},
      {"camera.cube", writeTake, noEdit, false, withoutCamera, withoutCamera, failed, whole},
      {"look.cube", writeTake, noEdit, true, nearTable, nearTable, {kFailed, kTake, 0, 0, 0, 0, 17, 0}, whole},
      {"look.cube",
       writeTake,
       withoutTheFarTable,
       false,
       noTable,
       noTable,
       {kFailed, kTake, 0, 0, 0, 0, 0, 0},
       nearTable},
      {"A001_C001_0101AB.cdl", writeTake, noEdit, false, withoutOne, failed, failed, whole},
      {"A001_C001_0101AB.wav", writeTake, noEdit, false, withoutOne, failed, failed, whole},
      {"A001.MOV", writeMovie, noEdit, false, notOpened, notOpened, notOpened, movie},
  };
  enum class State { Missing, Denied, Unreadable, Read };
  for (const auto& row : rows) {
    for (const State state : {State::Missing, State::Denied, State::Unreadable, State::Read}) {
      SCOPED_TRACE(testing::Message() << (row.elsewhere ? "elsewhere/" : "") << row.file << ", state "
                                      << static_cast<int>(state));
      const TempFolder folder, elsewhere;
      const std::string clipPath = row.write(folder, elsewhere);
      row.edit(folder, elsewhere);
      handOver(folder.path());
      handOver(elsewhere.path());
      const std::string file = (row.elsewhere ? elsewhere : folder) / row.file;
      if (state == State::Missing) std::filesystem::remove(file);
      if (state == State::Denied) {
        ASSERT_EQ(chmod(file.c_str(), 0), 0);
      }
      const Seen expected = state == State::Missing      ? row.missing
                            : state == State::Denied     ? row.denied
                            : state == State::Unreadable ? row.unreadable
                                                         : row.read;
      const bool passed = passesInChild([&] {
        // From a folder that holds no table, where the host's search ends.
        ASSERT_TRUE(becomeOrdinaryUser() && chdir("/") == 0 && shakeHands());
        if (state == State::Unreadable) failOpensOf(file, EMFILE);
        const Seen seen = seenFrom(clipPath, elsewhere / "look.cube", folder / "");
        stopFailingFileOpens();
        EXPECT_EQ(seen, expected);
      });
      EXPECT_TRUE(passed);
    }
  }
}

// A host names a table by the file that was read, and a sidecar's look by a path beside the sidecar or anywhere. The
// look has that table from every current folder, and for every user who may read the sidecar and the table.
TEST(Faults, ALooksTableIsTheSameFromEveryFolderAndForEveryUser) {
  // The host works `here`; `other` holds tables of edge 17 under the same relative names; only its owner may enter
  // `home`.
  const TempFolder clipFolder, here, other, home;
  const std::string clipPath = writeClip(twoFrames(), clipFolder.path());
  const std::string sidecar = clipFolder / "A001_C001_0101AB.ZMD";
  const struct {
    const TempFolder& folder;
    std::vector<const char*> tables;
    int edge;
  } tables[] = {{clipFolder, {"sub/look.cube"}, 33},
                {here, {"luts/teal.cube", "bare.cube"}, 33},
                {other, {"sub/look.cube", "luts/teal.cube", "bare.cube"}, 17}};
  for (const auto& [folder, names, edge] : tables) {
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_directory(folder / "luts");
    for (const char* name : names) writeFileText(folder / name, cubeText(edge, "0.2 0.4 0.4"));
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  }
  writeFileText(home / "shared.cube", cubeText(33, "0.2 0.4 0.4"));
  writeFileText(clipFolder / "shared.cube", cubeText(33, "0.2 0.4 0.4"));
  if (geteuid() == 0) {
    ASSERT_EQ(chown(home.path().c_str(), kOtherUser, kOtherUser), 0);
  }

  // Saves a look with the table that a host loads from `here` by that name, which K7Z_HAB gives in full.
  const auto saveLoadedBy = [&](const char* name) {
    return [&, name] {
      return passesInChild([&] {
        ASSERT_TRUE(chdir(here.path().c_str()) == 0 && shakeHands());
        const HostClip clip(clipPath);
        ClipProcessingRecord look = clip.settings();
        look.creativeLut = K7Z_HAA(name, nullptr);
        look.creativeLutEnabled = 1;
        const char* named = K7Z_HAB(look.creativeLut);
        EXPECT_EQ(named ? std::string(named) : "", here / name);
        EXPECT_TRUE(K7Z_AAP(clip, &look));
      });
    };
  };
  const auto writeSidecarNaming = [&](const std::string& lutPath) {
    return [&, lutPath] {
      writeFileText(sidecar, sidecarWithLook(lutPath));
      return true;
    };
  };
  const struct {
    const char* name;
    std::function<bool()> save;
  } cases[] = {
      {"a relative path from the sidecar", writeSidecarNaming("sub/look.cube")},
      {"a relative name of the host's", saveLoadedBy("luts/teal.cube")},
      {"a bare name of the host's", saveLoadedBy("bare.cube")},
      {"another user's home", writeSidecarNaming(home / "shared.cube")},
  };
  for (const auto& [name, save] : cases) {
    SCOPED_TRACE(name);
    std::filesystem::remove(sidecar);
    EXPECT_TRUE(save());
    for (const std::string& folder : {here.path(), other.path(), std::string("/")}) {
      for (const bool ordinary : {false, true}) {
        SCOPED_TRACE(testing::Message() << "from " << folder << (ordinary ? ", as another user" : ""));
        const bool passed = passesInChild([&] {
          ASSERT_TRUE((!ordinary || becomeOrdinaryUser()) && chdir(folder.c_str()) == 0 && shakeHands());
          const HostClip clip(clipPath);
          const ClipProcessingRecord look = clip.settings();
          EXPECT_EQ(K7Z_AAD(clip), CLIP_LOADED);
          EXPECT_EQ(std::pair(K7Z_HAD(look.creativeLut), look.creativeLutEnabled), std::pair(33u, uint8_t{1}));
        });
        EXPECT_TRUE(passed);
      }
    }
  }
}

// A clip opened by a relative path names its camera's table in full, and a trim after the host has changed folder
// copies that table and not another of the same name in the new folder.
TEST(Faults, ATrimAfterAChangeOfFolderCopiesTheClipsOwnTable) {
  if (skipWhereForkedChildrenCannotStartThreads()) return;  // Its children start threads.
  const TempFolder work, other, target;
  ClipDescription description = twoFrames();
  description.tags.text(171, "near.cube");
  std::filesystem::create_directory(work / "clip");
  std::filesystem::create_directory(other / "clip");
  const std::string clipName = std::filesystem::path(writeClip(description, work / "clip")).filename();
  const std::string near = cubeText(33, "0.2 0.4 0.4");
  writeFileText(work / "clip/near.cube", near);
  writeFileText(other / "clip/near.cube", cubeText(17, "0.5 0.5 0.5"));

  const bool passed = passesInChild([&] {
    ASSERT_TRUE(chdir(work.path().c_str()) == 0 && shakeHands());
    const HostClip clip("clip/" + clipName);
    ClipProcessingRecord asShot{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof asShot};
    K7Z_AAO(clip, &asShot);
    const char* named = K7Z_HAB(asShot.creativeLut);
    EXPECT_EQ(named ? std::string(named) : "", work / "clip/near.cube");
    ASSERT_EQ(chdir(other.path().c_str()), 0);
    EXPECT_EQ(HostTrim().run(clip, target.path()), TRIM_FINISHED);
  });
  EXPECT_TRUE(passed);
  EXPECT_TRUE(readFileText(target / "near.cube") == near);
}

// What a trim that failed has left in its folder.
enum class Left {
  Nothing,
  // A finished clip that opens, of the frames reported written, each exposure in its place, with the LUT beside it.
  Clip,
  // Through a host, which offers no removal: the LUT, perhaps empty or cut short, and no clip.
  LutOnly,
};

// What a row's fault acts on: a source clip of four frames with sound and a LUT file of 503 KB, and the host that
// serves it, if there is one.
struct TrimScene {
  const BuiltSegment& clip;
  std::string clipPath;
  MemoryFiles* files;  // null on disk
  bool struck = false;
};
using TrimFault = std::function<void(TrimScene&)>;

// Through the host: the reads of a file whose name ends so fail if they touch bytes first..end of it.
TrimFault failReads(std::string name, std::function<std::pair<uint64_t, uint64_t>(const BuiltSegment&)> bytes) {
  return [=](TrimScene& scene) {
    const auto [first, end] = bytes(scene.clip);
    scene.files->readFails = [=, &scene, first = first, end = end](const std::string& path, uint64_t offset,
                                                                   uint64_t length) {
      const bool fails = path.ends_with(name) && offset < end && first < offset + length;
      scene.struck = scene.struck || fails;
      return fails;
    };
  };
}

TrimFault failReadsOf(std::string name) {
  return failReads(std::move(name), [](const BuiltSegment&) { return std::pair<uint64_t, uint64_t>(0, UINT64_MAX); });
}

TrimFault failReadsOfAtom(std::vector<AtomPlace> BuiltSegment::*atoms, size_t n) {
  return failReads(".K7Z", [=](const BuiltSegment& clip) {
    const AtomPlace place = (clip.*atoms).at(n);
    return std::pair<uint64_t, uint64_t>(place.offset, place.offset + place.size);
  });
}

// Through the host: the first write to a file whose name ends so, from byte `from` of it on, fails.
TrimFault failWrite(std::string name, std::function<uint64_t(const BuiltSegment&)> from) {
  return [=](TrimScene& scene) {
    scene.files->writeFails = [=, &scene, from = from(scene.clip)](const std::string& path, uint64_t offset, uint64_t) {
      const bool fails = !scene.struck && path.ends_with(name) && offset >= from;
      scene.struck = scene.struck || fails;
      return fails;
    };
  };
}

// The source's byte at `byte` of the atom of this frame (counted from 0) of stream A (0) or B (1).
struct FrameDamage {
  size_t frame;
  int stream;
  size_t byte;
  uint8_t flip;
};

// Every trim that fails says why, and leaves nothing or a finished clip. What can be read before anything is written
// is read first, so a failure there leaves the folder as it was; and a first frame that would make a copy of two
// exposures show each as the other is damaged.
TEST(Faults, ATrimThatFailsSaysWhyAndLeavesAFinishedClipOrNothing) {
  if (skipWhereForkedChildrenCannotStartThreads()) return;  // Its children start threads.
  constexpr uint8_t kPrimaryStream = 0x10;
  constexpr size_t kFlagsByte = 92, kMinorVersionByte = 9;
  constexpr rlim_t kUnlimited = RLIM_INFINITY;
  enum class Host { None, Memory };
  struct Row {
    const char* what;
    Host host = Host::Memory;
    uint16_t version = 0x50B;
    int streams = 1;
    bool oneFrame = false;  // a save of frame 1 as a clip, else a trim of frames 1 to 3
    TrimFault fault{};
    std::optional<FrameDamage> damage{};
    bool withoutFirmwareBuild = false;  // in the items of stream B's frame 1
    rlim_t fileSizeLimit = kUnlimited;
    bool lutGone = false;
    bool withLut = true;
    TrimCode code = TRIM_READ_FAILED;
    Left left = Left::Nothing;
    size_t frames = 0;  // of a clip that is left
  };
  // The header and the pixel map take 4096 bytes each, in the source and in the copy, and the frames follow them.
  static constexpr uint64_t kAtom = 4096;
  const auto pixelMapBytes = [](const BuiltSegment&) { return std::pair<uint64_t, uint64_t>(kAtom, 2 * kAtom); };
  const auto secondFrameOfCopy = [](const BuiltSegment& clip) {
    return 2 * kAtom + (clip.frames[1].size + kAtom - 1) / kAtom * kAtom;
  };
  const Row rows[] = {
      {.what = "the LUT cannot be read", .fault = failReadsOf("/look.cube")},
      {.what = "a one-frame save's LUT cannot be read", .oneFrame = true, .fault = failReadsOf("/look.cube")},
      {.what = "the LUT is gone", .host = Host::None, .lutGone = true},
      {.what = "the first audio block cannot be read", .fault = failReadsOfAtom(&BuiltSegment::audioBlocks, 0)},
      {.what = "the pixel map cannot be read", .fault = failReads(".K7Z", pixelMapBytes)},
      {.what = "the first frame cannot be read", .fault = failReadsOfAtom(&BuiltSegment::frames, 1)},
      {.what = "a later frame cannot be read",
       .fault = failReadsOfAtom(&BuiltSegment::frames, 2),
       .left = Left::Clip,
       .frames = 1},
      {.what = "sound cannot be read",
       .fault = failReadsOfAtom(&BuiltSegment::audioBlocks, 1),
       .code = TRIM_AUDIO_READ_FAILED,
       .left = Left::Clip,
       .frames = 3},
      {.what = "the LUT cannot be written",
       .fault = failWrite("/look.cube", [](const BuiltSegment&) { return 0; }),
       .code = TRIM_WRITE_FAILED,
       .left = Left::LutOnly},
      {.what = "the second frame cannot be written",
       .fault = failWrite(".K7Z", secondFrameOfCopy),
       .code = TRIM_WRITE_FAILED,
       .left = Left::Clip,
       .frames = 1},
      {.what = "no file may grow", .host = Host::None, .fileSizeLimit = 0, .code = TRIM_WRITE_FAILED},
      {.what = "no file may grow, for a one-frame save",
       .host = Host::None,
       .oneFrame = true,
       .fileSizeLimit = 0,
       .code = TRIM_WRITE_FAILED},
      {.what = "files may grow to 200,000 bytes",
       .host = Host::None,
       .fileSizeLimit = 200000,
       .code = TRIM_WRITE_FAILED},
      {.what = "files may grow to 3,000 bytes, and there is no LUT",
       .host = Host::None,
       .fileSizeLimit = 3000,
       .withLut = false,
       .code = TRIM_WRITE_FAILED},
      {.what = "5.11: stream B's first frame is marked as the primary stream",
       .host = Host::None,
       .streams = 2,
       .damage = FrameDamage{1, 1, kFlagsByte, kPrimaryStream}},
      {.what = "5.11: the same, for a one-frame save",
       .host = Host::None,
       .streams = 2,
       .oneFrame = true,
       .damage = FrameDamage{1, 1, kFlagsByte, kPrimaryStream}},
      {.what = "5.3: stream A's first frame is marked as the primary stream",
       .host = Host::None,
       .version = 0x503,
       .streams = 2,
       .damage = FrameDamage{1, 0, kFlagsByte, kPrimaryStream}},
      {.what = "5.3: the same, for a one-frame save",
       .host = Host::None,
       .version = 0x503,
       .streams = 2,
       .oneFrame = true,
       .damage = FrameDamage{1, 0, kFlagsByte, kPrimaryStream}},
      {.what = "5.11: the first frame says 5.3",
       .host = Host::None,
       .streams = 2,
       .damage = FrameDamage{1, 0, kMinorVersionByte, 0x08}},
      {.what = "5.3: stream B's first frame has no firmware build",
       .host = Host::None,
       .version = 0x503,
       .streams = 2,
       .withoutFirmwareBuild = true},
      {.what = "5.11: a frame further in is marked as the primary stream",
       .host = Host::None,
       .streams = 2,
       .damage = FrameDamage{2, 1, kFlagsByte, kPrimaryStream},
       .code = TRIM_FINISHED,
       .left = Left::Clip,
       .frames = 3},
  };
  const std::string lut = cubeText(33, "0.25 0.5 0.75");
  ASSERT_EQ(lut.size() / 1000, 503u);

  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClipDescription take = noiseTake(row.version, 4);
    take.audio = ClipAudio{};
    if (row.withLut) take.tags.text(171, "look.cube");
    take.pixelMap = ClipPixelMap{.points = {{3, 4}}};
    if (row.streams == 2) take.secondPictures.assign(take.pictures.rbegin(), take.pictures.rend());
    take.streamsSwapped = row.streams == 2 && row.version < 0x509;
    if (row.withoutFirmwareBuild)
      take.editTags = [](ClipTags& tags, size_t frame, int stream) {
        if (frame == 1 && stream == 1) tags.erase(101);
      };
    BuiltSegment built = std::move(buildClip(take)[0]);
    if (const std::optional<FrameDamage> damage = row.damage)
      built.bytes[(damage->stream == 0 ? built.frames : built.secondFrames)[damage->frame].offset + damage->byte] ^=
          damage->flip;

    const TempFolder source;
    const TempFolder target;
    const std::string clipPath = source / built.fileName;
    writeFileBytes(clipPath, built.bytes);
    writeFileText(source / "look.cube", lut);
    const std::string copyPath = target / (row.oneFrame ? "still.K7Z" : "A001_C001_0101AB_001.K7Z");

    const int failed = inChild([&] {
      const int failuresBefore = failureCount();
      MemoryFiles files;
      if (row.host == Host::Memory) {
        for (const std::string& path : {clipPath, source / "look.cube"}) files.put(path, readFileBytes(path));
        K7Z_HAH(&files);
      }
      if (!shakeHands()) return 2;
      const std::function<std::vector<std::string>()> left = [&] {
        if (row.host == Host::None) return filesUnder(target.path());
        std::vector<std::string> paths = files.paths();
        std::erase_if(paths, [&](const std::string& path) { return !path.starts_with(target.path() + "/"); });
        return paths;
      };
      {
        const HostClip clip(clipPath);
        EXPECT_EQ(K7Z_AAX(clip), 4u);
        TrimScene scene{.clip = built, .clipPath = clipPath, .files = &files};
        if (row.fault) row.fault(scene);
        if (row.lutGone) std::filesystem::remove(source / "look.cube");
        const rlimit fileSize{row.fileSizeLimit, row.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return 2;

        HostTrim trim{.first = 1, .last = 3};
        const TrimCode code = row.oneFrame ? K7Z_ABV(clip, copyPath.c_str(), 1) : trim.run(clip, target.path());
        EXPECT_EQ(code, row.code);
        EXPECT_TRUE(scene.struck || !row.fault);
        files.readFails = nullptr;
        files.writeFails = nullptr;
        if (!row.oneFrame && row.left == Left::Clip) {
          EXPECT_EQ(trim.frames.size(), row.frames);
        }
      }

      switch (row.left) {
        case Left::Nothing: EXPECT_THAT(left(), testing::IsEmpty()); break;
        case Left::LutOnly: {
          EXPECT_THAT(left(), testing::ElementsAre(target / "look.cube"));
          const Bytes written =
              row.host == Host::Memory ? files.get(target / "look.cube") : readFileBytes(target / "look.cube");
          EXPECT_TRUE(std::string(written.begin(), written.end()) == lut.substr(0, written.size()));
          break;
        }
        case Left::Clip: {
          EXPECT_THAT(left(), testing::ElementsAre(copyPath, target / "look.cube"));
          const HostClip copy(copyPath);
          EXPECT_EQ(K7Z_AAX(copy), row.frames);
          for (int stream = 0; stream < row.streams; ++stream)
            EXPECT_TRUE(picturesOf(copy, stream, row.host == Host::Memory ? &files : nullptr) ==
                        picturesOf(take, 1, 1 + row.frames, stream))
                << "stream " << stream;
          const Bytes copied =
              row.host == Host::Memory ? files.get(target / "look.cube") : readFileBytes(target / "look.cube");
          EXPECT_TRUE(std::string(copied.begin(), copied.end()) == lut);
          break;
        }
      }
      if (row.host == Host::Memory) K7Z_HAI();
      ZAV_LIB_FINALIZE();
      return failureCount() > failuresBefore ? 1 : 0;
    });
    EXPECT_EQ(failed, 0);
  }
}

// A trim or a one-frame save on a nearly full disk, here under a limit on the size of each file that steps through
// every size of the copy, 2 KiB apart, and so meets every atom at its start and within it. It finishes, or fails with
// TRIM_WRITE_FAILED and leaves either a clip that opens with the frames it reported (less perhaps the last, which a
// scan cannot trust) beside its LUT, or nothing: and then the same copy into that folder succeeds once there is room.
TEST(Faults, OnAFullDiskATrimLeavesAClipThatOpensOrNothing) {
  constexpr int kFailed = 255;
  constexpr rlim_t kStep = 2048;
  // Frames of some 80 KB, so that most of the first lies beyond the LUT's 59 KB.
  ClipDescription take = noiseTake(0x50B, 4);
  for (uint32_t frame = 0; frame < take.pictures.size(); ++frame)
    take.pictures[frame] = noisePicture(PictureCodec::Jpeg2000, frame, 20000 + 7 * frame);
  take.audio = ClipAudio{};
  const std::string lut = cubeText(17, "0.2 0.4 0.4");

  for (const bool withLut : {true, false}) {
    ClipDescription described = take;
    if (withLut) described.tags.text(171, "look.cube");
    const TempFolder source;
    const std::string clipPath = writeClip(described, source.path());
    writeFileText(source / "look.cube", lut);
    for (const bool oneFrame : {false, true}) {
      SCOPED_TRACE(testing::Message() << (oneFrame ? "one-frame save" : "trim") << (withLut ? " with LUT" : ""));
      const uint64_t frames = oneFrame ? 1 : 3;
      // Answers the code times 8 plus the frames reported.
      const auto copy = [&](const std::string& folder, rlim_t limit) {
        return inChild([&] {
          const rlimit fileSize{limit, limit};
          if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR || !shakeHands())
            return kFailed;
          const HostClip clip(clipPath);
          if (oneFrame) return static_cast<int>(K7Z_ABV(clip, (folder + "/still.K7Z").c_str(), 1) * 8 + frames);
          HostTrim trim{.first = 1, .last = frames};
          const TrimCode code = trim.run(clip, folder);
          return static_cast<int>(code * 8 + trim.frames.size());
        });
      };
      const auto copyPathIn = [&](const TempFolder& folder) {
        return folder / (oneFrame ? "still.K7Z" : "A001_C001_0101AB_001.K7Z");
      };
      const TempFolder whole;
      ASSERT_EQ(copy(whole.path(), RLIM_INFINITY), static_cast<int>(TRIM_FINISHED * 8 + frames));
      const uint64_t size = std::filesystem::file_size(copyPathIn(whole));

      for (rlim_t limit = 0; limit <= size + kStep; limit += kStep) {
        SCOPED_TRACE(testing::Message() << "limit " << limit);
        const TempFolder target;
        const std::string copyPath = copyPathIn(target);
        const int outcome = copy(target.path(), limit);
        ASSERT_NE(outcome, kFailed);
        const TrimCode code = static_cast<TrimCode>(outcome / 8);
        const auto reported = static_cast<uint64_t>(outcome % 8);
        ASSERT_TRUE(code == TRIM_FINISHED || code == TRIM_WRITE_FAILED) << code;
        EXPECT_TRUE(code == TRIM_WRITE_FAILED || reported == frames);

        const std::vector<std::string> left = filesUnder(target.path());
        if (left.empty() && code == TRIM_WRITE_FAILED) {
          EXPECT_EQ(copy(target.path(), RLIM_INFINITY), static_cast<int>(TRIM_FINISHED * 8 + frames));
          continue;
        }
        if (withLut) {
          ASSERT_THAT(left, testing::UnorderedElementsAre(copyPath, target / "look.cube"));
          EXPECT_TRUE(readFileText(target / "look.cube") == lut);
        } else {
          ASSERT_THAT(left, testing::ElementsAre(copyPath));
        }
        const auto opensWithTheFramesReported = [&] {
          ASSERT_TRUE(shakeHands());
          const HostClip copied(copyPath);
          const uint64_t opened = K7Z_AAX(copied);
          EXPECT_GE(opened, std::max<uint64_t>(reported, 2) - 1);
          EXPECT_LE(opened, reported);
          EXPECT_TRUE(picturesOf(copied) == picturesOf(take, 1, 1 + opened));
        };
        EXPECT_TRUE(passesInChild(opensWithTheFramesReported));
      }
    }
  }
}

// A sidecar whose look sets only the white balance.
std::string sidecarAt(int kelvin) {
  return R"(<sidecar version="2.0"><looks><primary value="1"/><looklist><look id="1"><lookmodules>)"
         R"(<module name="K7ZIPS"><kelvin value=")" +
         std::to_string(kelvin) + R"("/></module></lookmodules></look></looklist></looks></sidecar>)";
}

// Every file of a folder and all below it, with its bytes.
std::vector<std::pair<std::string, Bytes>> filesIn(const std::string& folder) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.emplace_back(entry.path(), readFileBytes(entry.path()));
  std::ranges::sort(files);
  return files;
}

// A clip opened by a relative path keeps to the files that it opened after the host has changed folder, although the
// new folder holds another clip of the same names: a reread and a save of its look, a decode that opens a segment
// again and the list of its files all reach the clip's own files, and the other clip's files stay as they were.
TEST(Faults, AClipOpenedByARelativePathKeepsToItsOwnFilesFromAnyFolder) {
  if (skipWhereForkedChildrenCannotStartThreads()) return;  // Its children start threads.
  // Two segments of a frame each, or a movie; the other clip shows another scene or has another frame count.
  const auto writeTake = [](const std::string& folder, bool other) {
    ClipDescription take = clipOfScene(other ? sampleScene : chartScene, 128, 64, jpeg2000Encoder(), {});
    take.frameCount = 2;
    take.framesPerSegment = 1;
    writeFileText(folder + "/A001_C001_0101AB.ZMD", sidecarAt(other ? 7000 : 3200));
    return std::filesystem::path(writeClip(take, folder)).filename().string();
  };
  const auto writeMovie = [](const std::string& folder, bool other) {
    QrixMovie qrix = qrixMovie(readFileBytes(testDataPath("jpegxs/high_quadratic_14.jxs")), 200, 96);
    qrix.frameCount = other ? 3 : 2;
    writeFileBytes(folder + "/A001.MOV", buildMovie(qrix).bytes);
    writeFileText(folder + "/A001.ZMD", sidecarAt(other ? 7000 : 3200));
    return std::string("A001.MOV");
  };
  using Writer = decltype(+writeTake);

  // Each use runs in the other folder, on the clip and on the picture of its last frame decoded before the change.
  using Use = std::function<void(ClipHandle*, const Picture&)>;
  const auto lookAt = [](ClipHandle* clip) {
    ClipProcessingRecord look{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof look};
    K7Z_AAN(clip, &look);
    return look;
  };
  const auto reread = [&](ClipHandle* clip, const Picture&) { EXPECT_EQ(lookAt(clip).kelvin, 3200); };
  const auto save = [&](ClipHandle* clip, const Picture&) {
    ClipProcessingRecord look = lookAt(clip);
    look.kelvin = 4400;
    EXPECT_TRUE(K7Z_AAP(clip, &look));
  };
  const auto decodeAfterRelease = [](ClipHandle* clip, const Picture& before) {
    K7Z_AAG(clip);
    Picture after(clip, before.mode, before.type);
    EXPECT_EQ(after.decode(clip, K7Z_AAX(clip) - 1), STATUS_OK);
    EXPECT_TRUE(after.bytes == before.bytes);
  };

  const struct {
    const char* name;
    Writer write;
    const char* sidecar;
  } clips[] = {{"K7Z", writeTake, "A001_C001_0101AB.ZMD"}, {"movie", writeMovie, "A001.ZMD"}};
  const struct {
    const char* name;
    Use use;
    int savedKelvin;  // That the clip has once it is opened again.
  } uses[] = {{"K7Z_AAN", reread, 3200},
              {"K7Z_AAP", save, 4400},
              {"decode", decodeAfterRelease, 3200},
              {"K7Z_ACL", nullptr, 3200}};
  for (const auto& clipKind : clips) {
    for (const auto& [name, use, savedKelvin] : uses) {
      SCOPED_TRACE(testing::Message() << clipKind.name << ", " << name);
      const TempFolder work, other;
      std::filesystem::create_directory(work / "clip");
      std::filesystem::create_directory(other / "clip");
      const std::string clipName = clipKind.write(work / "clip", false);
      ASSERT_EQ(clipKind.write(other / "clip", true), clipName);
      std::vector<std::string> ownFiles;  // That the list names, as its files lie in `work` at the open.
      for (const auto& [path, bytes] : filesIn(work.path())) ownFiles.push_back(path);
      const auto otherFiles = filesIn(other.path());

      // The child's current folder is its own, so the test's stays where it was.
      const bool passed = passesInChild([&, use = use] {
        ASSERT_TRUE(chdir(work.path().c_str()) == 0 && shakeHands());
        const HostClip clip("clip/" + clipName);
        ASSERT_EQ(K7Z_AAD(clip), CLIP_LOADED);
        Picture before(clip, DECODE_HALF_RES_GOOD, PIXEL_RGB16);
        ASSERT_EQ(before.decode(clip, K7Z_AAX(clip) - 1), STATUS_OK);
        ASSERT_EQ(chdir(other.path().c_str()), 0);
        if (use) use(clip, before);
        std::vector<std::string> listed;
        for (uint64_t file = 0; file < K7Z_ACL(clip); ++file) {
          TextSink path;
          K7Z_ACM(clip, file, &path);
          listed.push_back(path.text);
        }
        std::ranges::sort(listed);
        EXPECT_EQ(listed, ownFiles);
        EXPECT_EQ(std::string(K7Z_AAH(clip)), work / ("clip/" + std::string(clipKind.sidecar)));
      });
      EXPECT_TRUE(passed);
      EXPECT_TRUE(filesIn(other.path()) == otherFiles) << "the other clip's files changed";
      const bool reopened = passesInChild([&, savedKelvin = savedKelvin] {
        ASSERT_TRUE(shakeHands());
        EXPECT_EQ(HostClip(work / ("clip/" + clipName)).settings().kelvin, savedKelvin);
        EXPECT_EQ(HostClip(other / ("clip/" + clipName)).settings().kelvin, 7000);
      });
      EXPECT_TRUE(reopened);
    }
  }
}

}  // namespace
}  // namespace k7z::test
