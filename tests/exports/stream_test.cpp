/*
 * Plays a camera's packet stream to the library and checks what the host gets: acknowledgements,
 * clips recorded to disk and live pictures, besides the remote commands that go the other way. A
 * Packetizer cuts padded atoms into packets, and its sequence numbers run on from one send to the
 * next, so a packet that is cut but not fed is a gap to the receiver. Recorded clips are read back
 * after the recorder is reset, which closes them.
 */
#include <atomic>
#include <random>
#include <thread>

#include "support/camera_stream.h"
#include "support/clip/byte_writer.h"
#include "support/scenes.h"
#include "written_clips.h"

namespace k7z::test {
namespace {

using clip::ByteWriter;
using testing::ElementsAre;
using testing::IsEmpty;

// The object's own address is the callback's user pointer, so it must not move while the handle
// lives.
struct Acknowledger : Owned<AcknowledgerHandle, K7Z_EAA> {
  Acknowledger() : Owned(K7Z_EAB(send, this)) {}

  static int32_t send(void* user, const void* bytes, uint64_t size) {
    const auto* start = static_cast<const uint8_t*>(bytes);
    static_cast<Acknowledger*>(user)->sent.assign(start, start + size);
    return -1;
  }

  // Clears the last message first, so that an empty `sent` means that this packet was not
  // answered.
  AckResult take(const Bytes& bytes) {
    sent.clear();
    return K7Z_EAC(get(), bytes.data(), bytes.size());
  }

  Bytes sent;
};

Bytes streamOnlyAtom(const char* type, size_t size = 1024) { return ByteWriter().u32(0).text(type).padTo(size).take(); }

// All steps go to one acknowledger, so each depends on those before it. Number 0 is taken again
// after the stop and the packet of kind 0. The start packet also begins the count anew, which is
// why number 1 is refused right after it.
TEST(StreamAcknowledger, AnswersEachPacketExactly) {
  const Bytes data{0};
  const Bytes zsrf = streamOnlyAtom("ZSRF", 8);
  Bytes foreign = packet({}, data);
  foreign[3] = 'G';
  const struct {
    Bytes packet;
    AckResult result;
    uint8_t status;  // 0: nothing is sent
    // A gap, status 4, names the last number taken: 4 when 0x80000005 comes instead of 5. While 0
    // is still awaited that is 0 - 1 = 0xFFFFFFFF. Packets of kind 2 are answered with their own
    // number.
    uint32_t sequence;
  } steps[] = {
      {packet({}, {}), 1, 0, 0},
      {foreign, 1, 0, 0},
      {packet({.sequence = 5}, data), 1, 4, 0xFFFFFFFF},
      {packet({.sequence = 0}, data), 0, 0, 0},
      {packet({.sequence = 0}, data), 1, 0, 0},
      {packet({.sequence = 0, .wantsAcknowledgement = true}, zsrf), 1, 2, 0},
      {packet({.sequence = 1, .wantsAcknowledgement = true}, data), 0, 2, 1},
      {packet({.sequence = 2, .wantsAcknowledgement = true}, zsrf), 1, 8, 2},
      {packet({.sequence = 3, .wantsAcknowledgement = true, .payloadFlag = 1}, zsrf), 0, 2, 3},
      {packet({.sequence = 4}, zsrf), 0, 0, 0},
      {packet({.sequence = 0x80000005}, data), 1, 4, 4},
      {packet({.sequence = 9, .kind = 2}, data), 1, 6, 9},
      {packet({.sequence = 0x01020304, .kind = 2, .stop = true}, data), 4, 3, 0x01020304},
      {packet({.sequence = 7, .kind = 0}, Bytes(31, 3)), 1, 2, 7},
      {packet({.sequence = 0}, data), 0, 0, 0},
      {startPacket(), 0, 2, 0},
      {packet({.sequence = 1}, data), 1, 4, 0xFFFFFFFF},
  };
  Acknowledger acknowledger;
  for (const auto& step : steps) {
    SCOPED_TRACE(&step - steps);
    EXPECT_EQ(acknowledger.take(step.packet), step.result);
    EXPECT_EQ(acknowledger.sent,
              step.status ? ByteWriter().text("ZAVF").u32(step.status).u32(step.sequence).take() : Bytes());
  }
  const Owned<AcknowledgerHandle, K7Z_EAA> mute(K7Z_EAB(nullptr, nullptr));
  EXPECT_EQ(K7Z_EAC(mute, nullptr, 0), ACK_NO_CALLBACK);
}

TEST(RemoteCommands, GoToTheirCallbacksOnceChecked) {
  using Sender = Owned<RemoteCommandHandle, K7Z_FAA>;
  const RemoteCommandCallback first = [](void*, int32_t command, intptr_t value) {
    // Puts command and value into one number: 573001 is command 573 with value 1.
    return command * 1000 + static_cast<int32_t>(value);
  };
  const RemoteCommandCallback second = [](void* user, int32_t command, intptr_t value) {
    *static_cast<intptr_t*>(user) = value;
    return -command;
  };
  intptr_t seen = 0;
  const auto all = [](const Sender& sender) {
    // Braces evaluate from left to right, so the INTPTR_MAX of K7Z_FAE is the last value that
    // `second` stores; it must arrive uncut.
    return std::vector{K7Z_FAC(sender, -7), K7Z_FAD(sender, 3),   K7Z_FAE(sender, INTPTR_MAX), K7Z_FAF(sender, 1),
                       K7Z_FAF(sender, 0),  K7Z_FAH(sender, 999), K7Z_FAH(sender, 1000)};
  };
  // A bare 1 means that no callback was reached: K7Z_FAF refuses 0 and K7Z_FAH refuses 1000. The
  // -7 arrives as 1.
  EXPECT_THAT(all(Sender(K7Z_FAB(first, second, &seen))), ElementsAre(422001, -571, -572, 573001, 1, 574999, 1));
  EXPECT_EQ(seen, INTPTR_MAX);
  // Without `first` its own commands fail alone, but a missing `second` or user pointer makes all
  // of them fail.
  EXPECT_THAT(all(Sender(K7Z_FAB(nullptr, second, &seen))), ElementsAre(1, -571, -572, 1, 1, 1, 1));
  EXPECT_THAT(all(Sender(K7Z_FAB(first, nullptr, &seen))), testing::Each(1));
  EXPECT_THAT(all(Sender(K7Z_FAB(first, second, nullptr))), testing::Each(1));
}

class Recorder : public testing::Test {
 protected:
  // Runs after the members are initialised, so K7Z_GAB has been given the path before this creates
  // the folder; packets come later.
  Recorder() { std::filesystem::create_directories(folder_); }

  StreamFeedResult feed(const Bytes& bytes) { return K7Z_GAC(recorder_, bytes.data(), bytes.size()); }
  // Answers for the last packet.
  StreamFeedResult send(const Bytes& atom) {
    StreamFeedResult result = 0;
    for (const Bytes& bytes : camera_.split(padded(atom))) result = feed(bytes);
    return result;
  }
  Pictures recorded() {
    // Releasing the recorder completes the clip on disk, so this must come before the read.
    recorder_.reset();
    return picturesOf(HostClip(filesUnder(root_.path()).at(0)));
  }

  TempFolder root_;
  const std::string folder_ = root_ / "card/takes";
  Owned<RecorderHandle, K7Z_GAA> recorder_{K7Z_GAB(folder_.c_str(), 3, 4)};
  ClipDescription take_ = noiseTake(0x50B, 6);
  Packetizer camera_;
};

TEST_F(Recorder, RecordsAWholeFileOverALossyLink) {
  take_.audio = ClipAudio{};
  take_.droppedFrames = {3};
  const BuiltSegment file = buildClip(take_)[0];
  std::vector<Bytes> packets;
  for (size_t at = 0; at < file.bytes.size();) {
    // The size word's top bit is masked off. Padding a dummy of that length gives the room that
    // the atom takes, so `at` stays on the start of an atom.
    const size_t size = padded(Bytes(numberAt(file.bytes, at) & 0x7FFFFFFF)).size();
    std::ranges::move(camera_.split(std::span(file.bytes).subspan(at, size)), back_inserter(packets));
    at += size;
  }

  // The camera goes back to the packet after the one that a report of a gap names.
  Acknowledger acknowledger;
  std::minstd_rand random(1);
  StreamFeedResult last = 0;
  size_t resends = 0;
  uint8_t dropped = 0;
  const HostStore store;
  for (size_t next = 0; next < packets.size();) {
    const Bytes& bytes = packets[next++];
    // Loses about one packet in five, but none of the last four: a loss is noticed by what follows
    // it, so one at the very end would go unreported.
    if (random() % 5 == 0 && next + 3 < packets.size()) continue;
    if (acknowledger.take(bytes) == ACK_ACCEPTED)
      last = K7Z_GAE(recorder_, bytes.data(), bytes.size(), &dropped, store);
    if (last == FEED_END) break;
    if (acknowledger.sent.at(7) != 4) continue;
    // The list index equals the packet's number. If nothing was taken yet, 0xFFFFFFFF + 1 must
    // wrap to 0, which the cast ensures.
    next = static_cast<uint32_t>(numberAt(acknowledger.sent, 8) + 1);
    ++resends;
  }
  EXPECT_GT(resends, 5u);
  EXPECT_EQ(last, FEED_END);
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(store.text("frame_edge_timecode"), "01:00:00:05");
  EXPECT_EQ(recorded(), picturesOf(take_, 0, 6));
  EXPECT_EQ(K7Z_AAY(HostClip(filesUnder(folder_).at(0))), 0u);
}

TEST_F(Recorder, NoticesGapsByItself) {
  send(headerAtom(take_));
  const std::vector<Bytes> first = camera_.split(padded(frameAtom(take_, 0)));
  const std::vector<Bytes> second = camera_.split(padded(frameAtom(take_, 1)));
  ASSERT_EQ(first.size(), 6u);
  std::vector<StreamFeedResult> results;
  // Packet 3 skips over 2 and gives 13, as does packet 1 when it comes a second time; going on
  // from 2 then repairs the frame.
  for (const size_t n : {0, 1, 3, 1, 2, 3, 4}) results.push_back(feed(first[n]));
  // The frame's last packet is lost too, and the next frame must not be taken for it.
  for (const Bytes& bytes : {second[0], second[1], first[5]}) results.push_back(feed(bytes));
  // The second frame's first packet gives 6 and its next 13, yet the first frame's last packet
  // still completes that frame, with 1.
  EXPECT_THAT(results, ElementsAre(2, 2, 13, 13, 2, 2, 2, 6, 13, 1));
  for (const Bytes& bytes : second) feed(bytes);
  EXPECT_EQ(recorded(), picturesOf(take_, 0, 2));
}

TEST_F(Recorder, WaitsForAPacketThatWasLostBetweenAtoms) {
  send(headerAtom(take_));
  send(streamOnlyAtom("ZSIH"));
  // Its bytes belong to no frame, and must not become the start of the one that was refused.
  const Bytes lost = camera_.split(streamOnlyAtom("ZSRF")).at(0);
  const std::vector<Bytes> frame = camera_.split(padded(frameAtom(take_, 0)));
  // `lost` was cut before the frame and holds the number before its first packet, so the whole
  // frame is refused until it arrives.
  for (const Bytes& bytes : frame) EXPECT_EQ(feed(bytes), FEED_GAP);

  std::vector<StreamFeedResult> results{feed(lost)};
  for (const Bytes& bytes : frame) results.push_back(feed(bytes));
  EXPECT_THAT(results, ElementsAre(0, 2, 2, 2, 2, 2, 1));
  EXPECT_EQ(recorded(), picturesOf(take_, 0, 1));
}

TEST_F(Recorder, TellsOfADroppedFrameAndKeepsItsPlace) {
  take_.droppedFrames = {1, 3, 4};
  uint8_t dropped = 0;
  const auto sendFrame = [&](size_t n, uint8_t* flag) {
    StreamFeedResult result = 0;
    for (const Bytes& bytes : camera_.split(padded(frameAtom(take_, n))))
      result = K7Z_GAD(recorder_, bytes.data(), bytes.size(), flag);
    EXPECT_EQ(result, FEED_FRAME) << n;
  };
  send(headerAtom(take_));
  for (size_t n = 0; n < 3; ++n) {
    sendFrame(n, &dropped);
    EXPECT_EQ(dropped, n >= 1) << "a later picture does not clear it";
  }
  // A host need not ask.
  sendFrame(3, nullptr);
  EXPECT_EQ(send(frameAtom(take_, 4)), FEED_FRAME);
  EXPECT_EQ(send(frameAtom(take_, 5)), FEED_FRAME);

  EXPECT_EQ(recorded(), picturesOf(take_, 0, 6));
  // Frames 3 and 4 were fed without a flag to report into, and are counted all the same.
  EXPECT_EQ(HostClip(filesUnder(folder_).at(0)).text("dropped_frame_count"), "3");
}

TEST_F(Recorder, AtomsMayShareAPacket) {
  const auto joined = [](std::initializer_list<Bytes> atoms) {
    ByteWriter out;
    for (const Bytes& atom : atoms) out.bytes(padded(atom));
    return out.take();
  };
  Bytes unwritable = frameAtom(take_, 0);
  unwritable[94] = 0xFF;
  camera_.payloadSize = 1 << 20;
  EXPECT_EQ(send(joined({headerAtom(take_), frameAtom(take_, 0), headerAtom(take_), frameAtom(take_, 1)})), FEED_FRAME);
  // The answer is that of the atom in front, but the frame behind it is still recorded: frame 2 is
  // sent only here. The same holds for frame 3 behind the ZSIH atom.
  EXPECT_EQ(send(joined({unwritable, frameAtom(take_, 2)})), CLIP_WRITER_WRITE_FAILED);
  EXPECT_EQ(send(ByteWriter().bytes(streamOnlyAtom("ZSIF")).bytes(frameAtom(take_, 0)).take()), FEED_MORE);
  EXPECT_EQ(send(ByteWriter().bytes(streamOnlyAtom("ZSIH")).bytes(padded(frameAtom(take_, 3))).take()), FEED_SKIPPED);

  // One that begins behind a whole atom is guarded against gaps like any other.
  camera_.payloadSize = 8192 + 2048;
  const Bytes two = joined({frameAtom(take_, 4), frameAtom(take_, 5)});
  const std::vector<Bytes> packets = camera_.split(two);
  EXPECT_EQ(feed(packets[0]), FEED_MORE);
  // Carries the number after packets[1], so it jumps over the rest of frame 5.
  EXPECT_EQ(feed(packet({.sequence = camera_.sequence}, Bytes(8192))), FEED_GAP);
  EXPECT_EQ(feed(packets[1]), FEED_FRAME);
  EXPECT_EQ(recorded(), picturesOf(take_, 0, 6));
}

TEST_F(Recorder, WaitsForHeaderPixelMapAndNumbers) {
  recorder_.reset(K7Z_GAB(folder_.c_str(), 0, 1));
  take_.pixelMap = ClipPixelMap{.points = {{3, 4}}};
  Bytes map = pixelMapAtom(take_);
  std::ranges::copy(bytesOf("ZVP1"), &map[4]);

  EXPECT_EQ(send(frameAtom(take_, 0)), 14u);
  EXPECT_EQ(send(headerAtom(take_)), 2u);
  EXPECT_EQ(send(frameAtom(take_, 0)), 14u);
  EXPECT_EQ(send(map), 5u);
  EXPECT_FALSE(K7Z_GAF(recorder_, 1, 1000));
  // Each round starts another clip. The header and the map were sent once and must serve both.
  for (const size_t clip : {1, 2}) {
    EXPECT_TRUE(K7Z_GAF(recorder_, 9, static_cast<int32_t>(clip)));
    EXPECT_EQ(send(frameAtom(take_, clip)), 1u);
  }
  EXPECT_EQ(recorded(), picturesOf(take_, 1, 2));
  const std::vector<std::string> paths = filesUnder(folder_);
  ASSERT_THAT(paths, ElementsAre(testing::HasSubstr("/A009_C001_"), testing::HasSubstr("/A009_C002_")));
  EXPECT_EQ(picturesOf(HostClip(paths[1])), picturesOf(take_, 2, 3));
  EXPECT_EQ(textAt(readFileBytes(paths[1]), 4100), "ZVP1");
}

// Of a name with folders in it just the last part is kept, with backslash and slash both as
// separators. A null entry means that nothing is stored, as for a name that ends in a dot part, an
// empty one or one with the clip's own extension.
TEST_F(Recorder, ATransferredFileStaysInTheClipsFolder) {
  const std::pair<std::string, const char*> cases[] = {{"look.cube", "look.cube"},
                                                       {"../../../up", "up"},
                                                       {root_ / "root", "root"},
                                                       {"..\\back", "back"},
                                                       {"..", nullptr},
                                                       {"a/.", nullptr},
                                                       {"", nullptr},
                                                       {"take_002.k7z", nullptr}};
  const Bytes content(2000, 0xC5);
  for (const auto& [name, stored] : cases) {
    SCOPED_TRACE(name);
    recorder_.reset(K7Z_GAB(folder_.c_str(), 3, 4));
    EXPECT_EQ(feed(startPacket(name, content.size())), FEED_MORE);
    for (const Bytes& bytes : camera_.split(content)) EXPECT_EQ(feed(bytes), FEED_MORE);
    send(headerAtom(take_));
    EXPECT_EQ(send(frameAtom(take_, 0)), FEED_FRAME);

    // Searches from the root, so a file that climbed out is counted too: three levels up from the
    // clip's folder is root_ itself.
    const std::vector<std::string> paths = filesUnder(root_.path());
    const std::filesystem::path clipFolder = std::filesystem::path(paths.at(0)).parent_path();
    EXPECT_EQ(clipFolder.parent_path(), folder_);
    ASSERT_EQ(paths.size(), stored ? 2u : 1u);
    EXPECT_TRUE(!stored || readFileBytes(clipFolder / stored) == content);
    std::filesystem::remove_all(clipFolder);
  }
}

TEST_F(Recorder, BadPacketsAreDroppedWithoutHarm) {
  const Bytes frame = padded(frameAtom(take_, 0));
  // A frame's first 1024 bytes with another size word and another byte 14, so that the two can be
  // tried at their limits.
  const auto withHead = [&](uint32_t sizeWord, uint8_t exponent) {
    Bytes payload(&frame[0], &frame[1024]);
    setWord(payload, 0, sizeWord);
    payload[14] = exponent;
    return packet({}, payload);
  };
  const auto cutAfter = [&](size_t size) {
    return packet({}, ByteWriter().bytes(streamOnlyAtom("ZSEF")).bytes(std::span(frame).first(size)).view());
  };
  // Of the sizes near the limit, 0x7FFFF000, a multiple of 4096, is taken, but 0x7FFFFFFF, whose
  // next multiple is 0x80000000, is refused.
  const std::pair<Bytes, StreamFeedResult> cases[] = {
      {{}, 14},
      {Bytes(11), 14},
      {packet({.kind = 0}, Bytes(31, 3)), 5},
      {packet({.kind = 0}, Bytes(32)), 5},
      {packet({.kind = 2}, frame), 14},
      {packet({}, std::span(frame).first(1023)), 14},
      {withHead(0, 12), 14},
      {withHead(0x80000000, 12), 14},
      {withHead(1, 0), 14},
      {withHead(5000, 31), 14},
      {withHead(5000, 255), 14},
      {withHead(0x7FFFFFFF, 12), 14},
      {cutAfter(14), 14},
      {cutAfter(11), 0},
      {startPacket("huge", 0xFFFFFFFF), 2},
      {withHead(0x7FFFF000, 12), 2},
      {startPacket("too huge", uint64_t{1} << 32), 2},
      {withHead(8192, 12), 2},
      {startPacket(), 2},  // which does not complete that frame
  };
  send(headerAtom(take_));
  for (const auto& step : cases) EXPECT_EQ(feed(step.first), step.second) << &step - cases;
  // No file may appear before a whole frame has come, however large the announced size.
  EXPECT_THAT(filesUnder(root_.path()), IsEmpty());
  EXPECT_EQ(send(frame), FEED_FRAME);
  EXPECT_EQ(recorded(), picturesOf(take_, 0, 1));
}

// ---- Live view ----

class LiveView : public testing::Test {
 protected:
  static constexpr uint32_t kWidth = 128, kHeight = 64;

  // Each frame is a grey, brighter than the last.
  static ClipDescription greys(int count) {
    ClipDescription take = clipOfScene(chartScene, kWidth, kHeight);
    take.pictures.clear();
    for (int n = 1; n <= count; ++n) {
      const auto grey = [n](double, double) { return Light{0.05 * n, 0.05 * n, 0.05 * n}; };
      take.pictures.push_back(clipOfScene(grey, kWidth, kHeight).pictures[0]);
    }
    take.frameCount = 0;
    take.pixelMap = ClipPixelMap{.points = {{40, 20}}};
    return take;
  }

  static Bytes streamedPixelMap(const ClipDescription& take) {
    Bytes map = pixelMapAtom(take);
    std::ranges::copy(bytesOf("ZVP1"), &map[4]);
    return map;
  }

  StreamFeedResult send(const Bytes& atom) {
    StreamFeedResult result = 0;
    for (const Bytes& bytes : camera_.split(padded(atom)))
      result = K7Z_IAC(view_, bytes.data(), bytes.size(), &dropped_);
    return result;
  }

  ApiStatus decode() {
    const FrameDecodeRequest request = picture_.request();
    return K7Z_IAD(view_, &request);
  }
  // Frame n has a level of 0.05 * (n + 1), so a green of 0.10 gives 2 - 1 = 1. Rounding allows for
  // an error just under 0.025.
  long shownFrame() const { return std::lround(picture_.patch(0, 0, 1, 1)[1] / 0.05) - 1; }

  Owned<LiveViewHandle, K7Z_IAA> view_{K7Z_IAB()};
  Packetizer camera_;
  uint8_t dropped_ = 0;
  Picture picture_{kWidth, kHeight, DECODE_FULL_RES_PREMIUM, PIXEL_RGB_HALF};
};

TEST_F(LiveView, ShowsTheNewestFrameOnce) {
  ClipDescription take = greys(4);
  take.droppedFrames = {2};
  EXPECT_EQ(send(headerAtom(take)), FEED_SKIPPED);
  EXPECT_EQ(send(streamedPixelMap(take)), FEED_MORE);
  // 3 stands for no new frame: nothing came yet here, and further down the newest one has been
  // shown already.
  EXPECT_EQ(decode(), 3u);
  for (size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(send(frameAtom(take, n)), FEED_FRAME);
    EXPECT_EQ(dropped_, n == 2);
  }
  FrameDecodeRequest outdated = picture_.request();
  outdated.version = 2;
  EXPECT_EQ(K7Z_IAD(view_, &outdated), STATUS_BAD_RECORD_HEADER);
  ASSERT_EQ(decode(), STATUS_OK);
  // Frame 2 was dropped and has no picture, so the newest to show is frame 1.
  EXPECT_EQ(shownFrame(), 1);
  EXPECT_EQ(decode(), 3u);

  // An item too short for its value ends the decode with an exception.
  ClipDescription damaged = take;
  damaged.tags.raw(0x200D, {1});
  send(frameAtom(damaged, 0));
  EXPECT_THAT(decode(), testing::AnyOf(STATUS_DECODE_FAILED, STATUS_INTERNAL_ERROR));
  send(frameAtom(take, 3));
  ASSERT_EQ(decode(), STATUS_OK);
  EXPECT_EQ(shownFrame(), 3);
}

TEST_F(LiveView, RepairsThePixelsOfTheStreamsMap) {
  SensorMosaic mosaic = photograph([](double, double) { return Light{0.1, 0.1, 0.1}; }, kWidth, kHeight);
  mosaic.samples[20 * kWidth + 40] = 0;
  ClipDescription take = greys(1);
  take.pictures = clipOfMosaic(mosaic, jpeg2000Encoder()).pictures;
  take.clipId = std::array<uint8_t, 16>{};  // so that no clip's registered map applies
  send(frameAtom(take, 0));
  EXPECT_EQ(decode(), STATUS_NOT_LOADED);
  // A map holds until the next one comes.
  for (const uint16_t x : {40, 60}) {
    take.pixelMap->points = {{x, 20}};
    send(streamedPixelMap(take));
    for (int frame = 0; frame < 2; ++frame) {
      send(frameAtom(take, 0));
      ASSERT_EQ(decode(), STATUS_OK);
      // The black sample is at column 40, row 20. The second map replaces the first, so with x =
      // 60 it must show again.
      EXPECT_EQ(std::abs(picture_.at(40, 20)[1] - 0.1) < 0.01, x == 40) << picture_.at(40, 20)[1];
    }
  }
}

TEST_F(LiveView, DecodesWhileAnotherThreadFeeds) {
  constexpr long kFrames = 12;
  const ClipDescription take = greys(kFrames);
  std::atomic<long> complete = -1;
  // The feeder alone uses camera_ and dropped_, the main thread alone picture_; they share view_
  // and `complete`. A jthread joins when it goes out of scope, so a failed assertion cannot leave
  // it running on destroyed locals.
  std::jthread feeder([&] {
    const Bytes map = streamedPixelMap(take);
    for (long n = 0; n < kFrames; ++n) {
      const Bytes frame = frameAtom(take, static_cast<size_t>(n));
      for (int repeat = 0; repeat < 50; ++repeat) {
        send(map);
        send(frame);
        // Set after send returns, so the number is of a frame that the view already has whole.
        complete = n;
      }
    }
  });
  for (long shown = -1; shown < kFrames - 1;) {
    // Read before the decode: a value read afterwards could be of a frame that arrived too late
    // for it.
    const long atLeast = complete;
    const ApiStatus status = decode();
    if (status == STATUS_OUT_OF_RANGE) continue;
    ASSERT_EQ(status, STATUS_OK);
    shown = shownFrame();
    ASSERT_GE(shown, atLeast);
  }
}

}  // namespace
}  // namespace k7z::test
