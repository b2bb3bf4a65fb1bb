// Every file that the library makes as a new one is made in the same step as the check that its name is free. A name
// that anything has taken, a symbolic link to a file or to nothing as much as a file that another program makes there
// while a copy runs, fails the copy as a file that was there before does, and is left exactly as it was: nothing is
// written where a link leads, and nothing of the copy's own is left. And a copy that fails takes away nothing that
// another copy into the same folder uses.

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "exports/written_clips.h"
#include "faults/before_write.h"
#include "faults/children.h"
#include "faults/cube_text.h"
#include "faults/failing_file_open.h"
#include "support/camera_stream.h"
#include "support/host_trim.h"

namespace k7z::test {
namespace {

// Far longer than any step here takes, even under a sanitizer on a busy machine.
constexpr auto kPatience = std::chrono::seconds(60);

// A limit on file size that a LUT of 59 KB fits under and a clip with a frame of 80 KB does not, and one that not even
// a clip's header of 4 KiB fits under.
constexpr rlim_t kUnlimited = RLIM_INFINITY;
constexpr rlim_t kRoomForTheLut = 64 * 1024;
constexpr rlim_t kNoRoomForAHeader = 2048;

// The clip that the trims and stills copy: frames of some 80 KB, and the camera's LUT beside it as show.cube, or none.
struct SourceClip {
  explicit SourceClip(bool withLut) {
    ClipDescription take = noiseTake(0x50B, 2);
    for (uint32_t frame = 0; frame < take.pictures.size(); ++frame)
      take.pictures[frame] = noisePicture(PictureCodec::Jpeg2000, frame, 20000 + 7 * frame);
    take.audio = ClipAudio{};
    if (withLut) {
      take.tags.text(171, "show.cube");
      writeFileText(folder / "show.cube", lut);
    }
    path = writeClip(take, folder.path());
  }

  TempFolder folder;
  std::string path;
  const std::string lut = cubeText(17, "0.2 0.4 0.4");
};

// Every name in a folder and all below it, links and folders among them, without following a link.
std::set<std::string> entriesUnder(const std::string& folder) {
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) entries.insert(entry.path());
  return entries;
}

// The name under which the writers and the recorder make the clip of a take's header today, with these numbers: the
// clip's first file is FOLDER/NAME.ZDC/NAME_001.K7Z.
std::string firstFileOfClip(const std::string& folder, int reel, int clip) {
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  char name[32];
  std::snprintf(name, sizeof name, "A%03d_C%03d_%02d%02dAB", reel, clip, today.tm_mon + 1, today.tm_mday);
  return folder + "/" + name + ".ZDC/" + name + "_001.K7Z";
}

// What a trim that did not start answers, added to its status; and an atom writer or a recorder that did not take the
// header, added to what they answered for it.
constexpr uint32_t kNotStarted = 1000;

// A table of the ways in which the library makes a new file, against a name that is taken by a symbolic link to
// nothing, by one to a file, and by a file that appears at the name during the copy, after the copy has seen that the
// name is free and before it opens the file. Each fails as for a file that was there all along. A link and what it
// leads to stay as they were, a link to nothing still leads to nothing, and a file that appeared keeps its bytes. A
// failure leaves nothing of the copy's own, neither the clip nor its LUT, and removes no name that the copy did not
// make, also where a limit on file size fails the copy's writes.
TEST(NewFiles, NeverGoThroughALinkOrOverAFileThatAppeared) {
  if (skipWhereForkedChildrenCannotStartThreads()) return;  // A trim's child starts threads.
  const SourceClip withLut(true), withoutLut(false);
  const ClipDescription take = noiseTake(0x601, 1, PictureCodec::Dct);

  // Each makes its clip in the folder, and answers what the host is told.
  using Make = std::function<uint32_t(const std::string& folder)>;
  const auto still = [](const SourceClip& source) -> Make {
    return [&source](const std::string& folder) {
      return K7Z_ABV(HostClip(source.path), (folder + "/still.K7Z").c_str(), 0);
    };
  };
  const Make trimmer = [&](const std::string& folder) -> uint32_t {
    const HostClip clip(withLut.path);
    HostTrim trim{.last = 1};
    const ApiStatus started = trim.start(clip, folder);
    return started == STATUS_OK ? trim.wait() : kNotStarted + started;
  };
  const Make fileWriter = [&](const std::string& folder) {
    const Bytes header = headerAtom(take), frame = frameAtom(take, 0);
    const Owned<FileWriterHandle, K7Z_JAA> writer(
        K7Z_JAB(folder.c_str(), header.data(), static_cast<int32_t>(header.size()), 0));
    return K7Z_JAC(writer, frame.data(), static_cast<uint32_t>(frame.size()), nullptr, 0);
  };
  const Make atomWriter = [&](const std::string& folder) {
    const Owned<AtomWriterHandle, K7Z_ICA> writer(K7Z_ICB(folder.c_str(), 7, 8, 0));
    const auto consume = [&](Bytes atom) {
      auto filled = static_cast<int32_t>(atom.size());
      return K7Z_ICD(writer, atom.data(), &filled, nullptr, nullptr);
    };
    const ClipWriterStatus header = consume(padded(headerAtom(take)));
    return header == CLIP_WRITER_CREATED ? consume(padded(frameAtom(take, 0))) : kNotStarted + header;
  };
  const Make streamRecorder = [&](const std::string& folder) {
    const Owned<RecorderHandle, K7Z_GAA> recorder(K7Z_GAB(folder.c_str(), 3, 4));
    Packetizer camera;
    const auto send = [&](const Bytes& atom) {
      StreamFeedResult result = 0;
      for (const Bytes& bytes : camera.split(padded(atom))) result = K7Z_GAC(recorder, bytes.data(), bytes.size());
      return result;
    };
    const StreamFeedResult header = send(headerAtom(take));
    return header == FEED_MORE ? send(frameAtom(take, 0)) : kNotStarted + header;
  };
  const auto inFolder = [](const char* name) {
    return [name](const std::string& folder) { return folder + "/" + name; };
  };
  const auto ofClip = [&](int reel, int clip) {
    return [=](const std::string& folder) { return firstFileOfClip(folder, reel, clip); };
  };

  const struct {
    const char* what;
    Make make;
    std::function<std::string(const std::string& folder)> newFile;  // that it makes first
    rlim_t fileSizeLimit;
    uint32_t linked;                   // what it answers for a name that a link has taken
    std::optional<uint32_t> appeared;  // and for a file that appeared
  } makings[] = {
      {"K7Z_ABV", still(withLut), inFolder("still.K7Z"), kUnlimited, TRIM_WRITE_FAILED, TRIM_WRITE_FAILED},
      // The LUT is written whole under a name of its own and then given its name, which fails where that is taken, so
      // there is no moment between a check and an open at its name at which a file could appear.
      {"K7Z_ABV, whose LUT's name is taken", still(withLut), inFolder("show.cube"), kUnlimited, TRIM_WRITE_FAILED,
       std::nullopt},
      {"K7Z_ABV, whose LUT fits under the limit and whose frame does not", still(withLut), inFolder("still.K7Z"),
       kRoomForTheLut, TRIM_WRITE_FAILED, TRIM_WRITE_FAILED},
      {"K7Z_ABV without a LUT, whose header does not fit under the limit", still(withoutLut), inFolder("still.K7Z"),
       kNoRoomForAHeader, TRIM_WRITE_FAILED, TRIM_WRITE_FAILED},
      // The trim's own check of its folder refuses a name that a link has taken before it starts.
      {"K7Z_ABU", trimmer, inFolder("A001_C001_0101AB_001.K7Z"), kUnlimited, kNotStarted + STATUS_BAD_TARGET,
       TRIM_WRITE_FAILED},
      {"K7Z_JAB", fileWriter, ofClip(1, 1), kUnlimited, CLIP_WRITER_WRITE_FAILED, CLIP_WRITER_WRITE_FAILED},
      {"K7Z_ICB", atomWriter, ofClip(7, 8), kUnlimited, CLIP_WRITER_WRITE_FAILED, CLIP_WRITER_WRITE_FAILED},
      {"K7Z_GAB", streamRecorder, ofClip(3, 4), kUnlimited, CLIP_WRITER_WRITE_FAILED, CLIP_WRITER_WRITE_FAILED},
  };
  enum class Taken { ByALinkToNothing, ByALinkToAFile, ByAFileThatAppears };
  const std::pair<Taken, const char*> takens[] = {{Taken::ByALinkToNothing, "a link to nothing"},
                                                  {Taken::ByALinkToAFile, "a link to a file"},
                                                  {Taken::ByAFileThatAppears, "a file that appears"}};
  const Bytes users = bytesOf("a file of the user's, which no copy may touch\n");

  for (const auto& making : makings) {
    for (const auto& [taken, takenBy] : takens) {
      if (taken == Taken::ByAFileThatAppears && !making.appeared) continue;
      SCOPED_TRACE(testing::Message() << making.what << ", the name taken by " << takenBy);
      const TempFolder root;
      const std::string folder = root / "out", elsewhere = root / "elsewhere";
      const std::string name = making.newFile(folder), target = elsewhere + "/victim.K7Z";
      std::filesystem::create_directories(std::filesystem::path(name).parent_path());
      std::filesystem::create_directory(elsewhere);
      if (taken == Taken::ByALinkToAFile) writeFileBytes(target, users);
      if (taken != Taken::ByAFileThatAppears) std::filesystem::create_symlink(target, name);
      const std::set<std::string> before = entriesUnder(root.path());

      Child child([&, taken = taken] {
        const int failuresBefore = failureCount();
        const rlimit fileSize{making.fileSizeLimit, making.fileSizeLimit};
        if (making.fileSizeLimit != kUnlimited &&
            (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR))
          return 2;
        if (!shakeHands()) return 2;
        bool appeared = false;
        if (taken == Taken::ByAFileThatAppears)
          beforeCreating(name, [&] {
            writeFileBytes(name, users);
            appeared = true;
          });
        EXPECT_EQ(making.make(folder), taken == Taken::ByAFileThatAppears ? *making.appeared : making.linked);
        EXPECT_EQ(appeared, taken == Taken::ByAFileThatAppears) << "no open created " << name;
        return failureCount() > failuresBefore ? 1 : 0;
      });
      EXPECT_EQ(child.exitStatusWithin(kPatience), 0);

      std::set<std::string> left = before;
      if (taken == Taken::ByAFileThatAppears) left.insert(name);
      EXPECT_EQ(entriesUnder(root.path()), left);
      if (taken == Taken::ByAFileThatAppears) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)) &&
                    readFileBytes(name) == users)
            << "the file that appeared is gone or written over";
        continue;
      }
      EXPECT_TRUE(std::filesystem::is_symlink(name)) << "the link is gone";
      EXPECT_EQ(std::filesystem::is_symlink(name) ? std::filesystem::read_symlink(name).string() : "", target);
      if (taken == Taken::ByALinkToAFile) {
        EXPECT_TRUE(std::filesystem::exists(target) && readFileBytes(target) == users) << "written through the link";
      } else {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target))) << "made through the link";
      }
    }
  }
}

// A signal from one process to another, through a pipe that both have from before they forked.
class Signal {
 public:
  Signal() { EXPECT_EQ(pipe(ends_), 0); }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  ~Signal() {
    close(ends_[0]);
    close(ends_[1]);
  }

  void give() const {
    const char byte = 1;
    EXPECT_EQ(write(ends_[1], &byte, 1), 1);
  }
  // False if it has not come within kPatience.
  [[nodiscard]] bool comes() const {
    pollfd readable{.fd = ends_[0], .events = POLLIN, .revents = 0};
    char byte = 0;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kPatience);
    return poll(&readable, 1, static_cast<int>(wait.count())) == 1 && read(ends_[0], &byte, 1) == 1;
  }

 private:
  int ends_[2] = {-1, -1};
};

// Two stills of one clip saved into one folder at once, each in a process of its own: X under a limit on file size
// that its LUT fits under and its frame does not, so that it writes show.cube and then fails; and Y, which finds the
// same text in show.cube and writes none of its own. X is held up before the write to its clip that follows its LUT,
// and Y finishes before X is let go, or is itself held up before its first write, until X has failed. Either way Y,
// which answers TRIM_FINISHED, has its LUT beside it, with the source's text, and X leaves no file of its own.
TEST(NewFiles, AFailedCopyTakesAwayNoLutThatAnotherUses) {
  const SourceClip source(true);
  enum class Order { YFinishesFirst, XFailsWhileYWrites };
  for (const Order order : {Order::YFinishesFirst, Order::XFailsWhileYWrites}) {
    SCOPED_TRACE(order == Order::YFinishesFirst ? "Y finishes first" : "X fails while Y writes");
    const TempFolder target;
    const std::string x = target / "x.K7Z", y = target / "y.K7Z", lut = target / "show.cube";
    const Signal xHeld, xGoes, yHeld, yGoes;
    // Holds this process up before a write to `clip` once the LUT is there, until the other one lets it go.
    const auto holdBeforeWritingTo = [&](const std::string& clip, const Signal& held, const Signal& goes) {
      beforeWritingTo(clip, [&] {
        if (!std::filesystem::exists(lut)) return false;
        held.give();
        static_cast<void>(goes.comes());
        return true;
      });
    };

    Child xChild([&] {
      const rlimit fileSize{kRoomForTheLut, kRoomForTheLut};
      if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR || !shakeHands()) return 255;
      const HostClip clip(source.path);
      holdBeforeWritingTo(x, xHeld, xGoes);
      return static_cast<int>(K7Z_ABV(clip, x.c_str(), 0));
    });
    ASSERT_TRUE(xHeld.comes()) << "X wrote no LUT before its clip";
    ASSERT_TRUE(readFileText(lut) == source.lut);

    Child yChild([&] {
      if (!shakeHands()) return 255;
      const HostClip clip(source.path);
      if (order == Order::XFailsWhileYWrites) holdBeforeWritingTo(y, yHeld, yGoes);
      return static_cast<int>(K7Z_ABV(clip, y.c_str(), 0));
    });
    std::optional<int> xAnswer, yAnswer;
    if (order == Order::YFinishesFirst) {
      yAnswer = yChild.exitStatusWithin(kPatience);
      xGoes.give();
      xAnswer = xChild.exitStatusWithin(kPatience);
    } else {
      ASSERT_TRUE(yHeld.comes()) << "Y never wrote its clip";
      xGoes.give();
      xAnswer = xChild.exitStatusWithin(kPatience);
      yGoes.give();
      yAnswer = yChild.exitStatusWithin(kPatience);
    }
    EXPECT_EQ(xAnswer, std::optional<int>(TRIM_WRITE_FAILED));
    EXPECT_EQ(yAnswer, std::optional<int>(TRIM_FINISHED));

    EXPECT_EQ(entriesUnder(target.path()), (std::set<std::string>{lut, y}));
    EXPECT_TRUE(std::filesystem::exists(lut) && readFileText(lut) == source.lut) << "Y's LUT is gone or changed";
    Child opensWithItsLut([&] {
      if (!shakeHands()) return 255;
      const HostClip still(y);
      return K7Z_AAX(still) == 1 && K7Z_ACH(still) == 17 ? 0 : 1;
    });
    EXPECT_EQ(opensWithItsLut.exitStatusWithin(kPatience), std::optional<int>(0)) << "Y's still opens without its LUT";
  }
}

// The edge of the LUT that the clip at `path` opens with, read in a process of its own, whose caches are empty; nothing
// if the clip does not open.
std::optional<int> lutEdgeOnOpening(const std::string& path) {
  Child opening([&] {
    if (!shakeHands()) return 255;
    const HostClip clip(path);
    return K7Z_AAX(clip) == 0 ? 254 : static_cast<int>(K7Z_ACH(clip));
  });
  const std::optional<int> status = opening.exitStatusWithin(kPatience);
  return status && *status < 254 ? status : std::nullopt;
}

// A still that K7Z_ABV saves under any name it takes relies on the LUT file beside it as much as one whose name ends in
// ".K7Z". X saves a still of a clip into a folder under a limit on file size that its LUT fits under and its frame does
// not, and is held up before the write to its clip that follows its LUT, until Y, a still of the same clip into the
// same folder, has been saved and has ended. Then X fails, and its failure leaves Y's LUT beside it. A still that fails
// with no other copy beside it leaves its empty folder as it was.
TEST(NewFiles, AFailedCopyKeepsTheLutOfAStillOfAnyName) {
  const SourceClip source(true);
  for (const char* other : {"y.still", "grab", "y.K7Z", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(other ? std::string("Y named ") + other : std::string("X alone"));
    const TempFolder target;
    const std::string x = target / "x.K7Z", lut = target / "show.cube";
    const std::optional<std::string> y = other ? std::optional(target / other) : std::nullopt;
    const Signal xHeld, xGoes;

    Child xChild([&] {
      const rlimit fileSize{kRoomForTheLut, kRoomForTheLut};
      if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR || !shakeHands()) return 255;
      const HostClip clip(source.path);
      if (y)
        beforeWritingTo(x, [&] {
          if (!std::filesystem::exists(lut)) return false;
          xHeld.give();
          static_cast<void>(xGoes.comes());
          return true;
        });
      return static_cast<int>(K7Z_ABV(clip, x.c_str(), 0));
    });
    std::optional<int> yAnswer;
    if (y) {
      ASSERT_TRUE(xHeld.comes()) << "X wrote no LUT before its clip";
      Child yChild([&] {
        if (!shakeHands()) return 255;
        return static_cast<int>(K7Z_ABV(HostClip(source.path), y->c_str(), 0));
      });
      yAnswer = yChild.exitStatusWithin(kPatience);
      xGoes.give();
    }
    EXPECT_EQ(xChild.exitStatusWithin(kPatience), std::optional<int>(TRIM_WRITE_FAILED));
    if (!y) {
      EXPECT_EQ(entriesUnder(target.path()), std::set<std::string>{}) << "X left something of its own";
      continue;
    }
    EXPECT_EQ(yAnswer, std::optional<int>(TRIM_FINISHED));
    EXPECT_EQ(entriesUnder(target.path()), (std::set<std::string>{lut, *y}));
    EXPECT_TRUE(std::filesystem::exists(lut) && readFileText(lut) == source.lut) << "Y's LUT is gone or changed";
    EXPECT_EQ(lutEdgeOnOpening(*y), std::optional<int>(17)) << "Y's still does not open with its LUT";
  }
}

}  // namespace
}  // namespace k7z::test
