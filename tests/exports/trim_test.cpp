/*
 * Copies ranges and single frames out of clips into new ones, then opens the copies and compares
 * pictures, sound, markers and side files with what the source was built from. A test describes a
 * take, open() writes it into source_, and HostTrim or K7Z_ABV writes the copy, mostly into
 * target_, where copy() opens it. Ranges given to a trim include their last frame, whereas
 * picturesOf() takes an end that is excluded. Refusals and failures are judged by the files left
 * in the target folder as well as by the code returned.
 */
#include <sys/stat.h>

#include <future>

#include "support/clip/byte_writer.h"
#include "support/host_trim.h"
#include "support/qrix_movie.h"
#include "support/scenes.h"
#include "written_clips.h"

namespace k7z::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A copy takes the clip's recorded name and starts again at segment 001, so this is where the
// tests look for it.
constexpr const char* kName = "A001_C001_0101AB_001.K7Z";

// Builds a record of 16 bytes: frame, group and kind, a 24-bit timecode split into its top byte
// and lower 16 bits, and a value.
Bytes marker(uint64_t frame, uint8_t groupAndKind, uint32_t timecode = 0, uint32_t value = 0) {
  return clip::ByteWriter().u64(frame).u8(groupAndKind).u8(timecode >> 16).u16(timecode).u32(value).take();
}

// The same colour at each of the 4913 points, so two such texts differ only in that colour.
std::string cubeOf(const char* color) {
  std::string lut = "LUT_3D_SIZE 17\n";
  for (int point = 0; point < 17 * 17 * 17; ++point) lut.append(color).append("\n");
  return lut;
}

// The library lends the pixel map of a clip that it opened to every clip of that identifier opened later, until it is
// finalized. So a take with a map gets an identifier that the clips of other tests do not share.
void givePixelMap(ClipDescription& take, std::vector<ClipPixelMap::Point> points) {
  take.pixelMap = ClipPixelMap{.points = std::move(points)};
  take.clipId = std::array<uint8_t, 16>{'m', 'a', 'p', 'p', 'e', 'd', ' ', 't', 'a', 'k', 'e'};
}

// Source and target are separate folders because a trim into the folder of its own source is
// refused.
class Trim : public testing::Test {
 protected:
  HostClip open(const ClipDescription& clip) { return HostClip(writeClip(clip, source_.path())); }
  HostClip copy() const { return HostClip(target_ / kName); }

  TempFolder source_;
  TempFolder target_;
};

TEST_F(Trim, CopiesPicturesSoundMarkersAndThePixelMap) {
  // The low bits hold the kind, and the two highest tell the start of a range from its end.
  constexpr uint8_t kTag = 1, kRangeStart = 0x42, kRangeEnd = 0x82;
  ClipDescription take = noiseTake(0x50B, 30);
  take.framesPerSegment = 12;
  take.audio = ClipAudio{};
  givePixelMap(take, {{3, 4}, {10, 7}});
  take.tracks = {{.items = {bytesOf("14ZOOM,7,0x00\r")}},
                 {.type = 5,
                  .code = "ZAVT",
                  .items = {marker(103, kTag), marker(105, kRangeStart, 0, 77), marker(112, kTag, 5, 6),
                            marker(113, kRangeEnd, 0, 77), marker(118, kRangeStart, 0, 88), marker(119, kTag),
                            marker(120, kTag), marker(125, kRangeEnd, 0, 88)}}};
  const HostClip source = open(take);

  // Frames 10 to 19 cross the segment edge at 12, so the copy is gathered from more than one
  // source file.
  HostTrim trim{.first = 10, .last = 19};
  ASSERT_EQ(trim.run(source, target_.path()), TRIM_FINISHED);
  EXPECT_THAT(trim.frames, ElementsAre(10, 11, 12, 13, 14, 15, 16, 17, 18, 19));
  EXPECT_THAT(filesUnder(target_.path()), ElementsAre(target_ / kName));

  const HostClip clip = copy();
  EXPECT_EQ(picturesOf(clip), picturesOf(take, 10, 20));
  // A frame has 2000 samples here, so ten frames in means a start at 20000.
  expectAudio(clip, 20000, 20000);
  EXPECT_STREQ(K7Z_ABD(clip, 0), K7Z_ABD(source, 10));
  EXPECT_NE(clip.text("clip_uuid"), source.text("clip_uuid"));
  EXPECT_FALSE(K7Z_ACN(clip));

  std::vector<uint64_t> tagged;
  FrameItemRecord item{.version = 1, .size = 32};
  while (K7Z_ABT(clip, tagged.size(), &item)) tagged.push_back(item.firstFrame);
  // The source numbers its frames from 100, so marker 112 is frame 12 there and frame 2 of the
  // copy. Marker 120 is just past the range and is dropped.
  EXPECT_THAT(tagged, ElementsAre(2, 9));

  // Both ranges are cut, and get a marker at the cut with the timecode of its frame.
  const Bytes file = readFileBytes(target_ / kName);
  // The timecode has six bits for each part and the frame in the lowest six. Adding 10 or 19
  // therefore gives the timecode of the first or last frame copied.
  constexpr uint32_t kSecond = 10 << 18 | 20 << 12 | 30 << 6;
  // The copy numbers its frames from 1 instead of 100. Marker 112, frame 2 of the copy, is thus
  // stored as 3, and marker 119 as 10.
  clip::ByteWriter markers;
  for (const Bytes& record :
       {marker(1, kRangeStart, kSecond + 10, 77), marker(3, kTag, 5, 6), marker(4, kRangeEnd, 0, 77),
        marker(9, kRangeStart, 0, 88), marker(10, kTag), marker(10, kRangeStart, kSecond + 19, 88)})
    markers.bytes(record);
  // The atom's length sits in the four bytes before its code, so the atom starts four bytes ahead
  // of the match. Its records begin 96 bytes in and run to that length.
  const size_t atom = textAt(file, 0, file.size()).find("ZVX\1") - 4;
  EXPECT_EQ(Bytes(&file[atom + 96], &file[atom + numberAt(file, atom)]), markers.view());

  const Bytes map = pixelMapAtom(take);
  EXPECT_EQ(file[84] & 4, 4);
  // The first 64 bytes of the map's atom are left out of the comparison; the points after them
  // must be copied unchanged.
  EXPECT_EQ(textAt(file, 4096 + 64, map.size() - 64), textAt(map, 64, map.size() - 64));
}

TEST_F(Trim, CopiesEveryVersionCodecAndOrderOfExposures) {
  using enum PictureCodec;
  const struct {
    uint16_t version;
    PictureCodec codec;
    int streams;
    bool swapped;
  } cases[] = {{0x401, Jpeg2000, 1, false}, {0x503, Jpeg2000, 2, true},  {0x50B, Jpeg2000, 2, false},
               {0x600, Wavelet, 1, false},  {0x601, Jpeg2000, 1, false}, {0x601, Dct, 2, false}};
  for (const auto& [version, codec, streams, swapped] : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << version << " codec " << static_cast<int>(codec));
    ClipDescription take = noiseTake(version, 60, codec);
    // With 1001 as denominator a frame has 2002 samples, so the copy's sound starts at 3 * 2002 =
    // 6006.
    take.frameRateDenominator = 1001;
    take.audio = ClipAudio{.channels = 4};
    take.streamsSwapped = swapped;
    // The second stream plays the pictures in reverse, so a copy that mixed up the streams would
    // not match.
    if (streams == 2) take.secondPictures.assign(take.pictures.rbegin(), take.pictures.rend());
    const TempFolder target;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    ASSERT_EQ((HostTrim{.first = 3, .last = 57}.run(open(take), target.path())), TRIM_FINISHED);

    const HostClip clip(target / kName);
    for (int stream = 0; stream < streams; ++stream)
      EXPECT_TRUE(picturesOf(clip, static_cast<uint64_t>(stream)) == picturesOf(take, 3, 58, stream)) << stream;
    expectAudio(clip, 3 * 2002, 55 * 2002, 4);
    uint64_t blockSize = 0;
    // 55 frames have 110110 samples, a little over two seconds at 48000, so blocks of about a
    // second come to three.
    EXPECT_EQ(K7Z_AAZ(clip, &blockSize), 3u);
  }
}

TEST_F(Trim, SoundOfASlowClipComesInBlocksOfMoreThanASecond) {
  ClipDescription take = noiseTake(0x50B, 30);
  // At 12.5 frames a second a frame has 3840 samples, and a second is not a whole number of
  // frames. Twelve frames fall short of 48000 samples, and thirteen make 49920.
  take.frameRateNumerator = 12500;
  take.audio = ClipAudio{.channels = 4};
  ASSERT_EQ((HostTrim{.first = 1, .last = 28}.run(open(take), target_.path())), TRIM_FINISHED);
  expectAudio(copy(), 3840, 28 * 3840, 4);
}

TEST_F(Trim, AnotherFrameRateDropsTheSound) {
  ClipDescription take = noiseTake(0x50B, 3);
  take.audio = ClipAudio{};
  const HostClip source = open(take);
  // Index 2 is the source's own rate and keeps the sound of three frames, 6000 samples. Indexes 3
  // and 15 change the rate and leave none, while 17 and 18 are refused, so no clip is there to
  // report a rate.
  const struct {
    int32_t index;
    TrimCode outcome;
    float rate;
    uint64_t samples;
  } cases[] = {{2, 2, 24, 6000}, {3, 2, 25, 0}, {15, 2, 100, 0}, {17, 5, 0, 0}, {18, 5, 0, 0}};
  for (const auto& [index, outcome, rate, samples] : cases) {
    // A new folder for each case, so that a refused index cannot find the clip of the case before.
    const TempFolder target;
    EXPECT_EQ((HostTrim{.last = 2, .frameRateIndex = index}.run(source, target.path())), outcome) << index;
    const HostClip clip(target / kName);
    EXPECT_EQ(K7Z_ABO(clip, "framerate"), rate) << index;
    EXPECT_EQ(K7Z_ABA(clip), samples) << index;
  }
}

TEST_F(Trim, StoppingLeavesAShorterClip) {
  ClipDescription take = noiseTake(0x601, 40, PictureCodec::Dct);
  take.audio = ClipAudio{};
  HostTrim trim{.first = 2, .last = 39, .goOn = [](uint64_t frame) { return frame < 27; }};
  // Stopping early still counts as finished, because what is written is a complete clip.
  ASSERT_EQ(trim.run(open(take), target_.path()), TRIM_FINISHED);
  // The frame at which goOn says no, 27, is still part of the copy.
  EXPECT_EQ(picturesOf(copy()), picturesOf(take, 2, 28));
  // The pictures cover 26 frames, or 52000 samples, but the sound ends after 48000.
  expectAudio(copy(), 4000, 48000);
}

TEST_F(Trim, TheSourceMayBeDecodedAndClosedMeanwhile) {
  ClipDescription take = clipOfScene(chartScene, 128, 64);
  take.frameCount = 60;
  take.audio = ClipAudio{};
  HostClip source = open(take);
  // Holds the copy at frame 40 until the source has been closed, so the last 19 frames are certain
  // to be copied afterwards. Without it a quick copy could finish first and the test would prove
  // nothing.
  std::promise<void> closed;
  HostTrim trim{.last = 59, .goOn = [&](uint64_t frame) {
                  if (frame == 40) closed.get_future().wait();
                  return true;
                }};
  Picture original(source, DECODE_FULL_RES_PREMIUM, PIXEL_RGB16);
  ASSERT_EQ(trim.start(source, target_.path()), STATUS_OK);
  // These decodes share the source with the running copy. The last one leaves frame 9 in original.
  for (uint64_t frame = 0; frame < 10; ++frame) EXPECT_EQ(original.decode(source, frame), STATUS_OK);
  // The handle must be closed before the promise is fulfilled; the other way round the copy could
  // run on while the source is still open.
  source.reset();
  closed.set_value();
  ASSERT_EQ(trim.wait(), TRIM_FINISHED);

  const HostClip clip = copy();
  Picture copied(clip, DECODE_FULL_RES_PREMIUM, PIXEL_RGB16);
  ASSERT_EQ(copied.decode(clip, 59), STATUS_OK);
  // Frame 9 of the source is compared with frame 59 of the copy, which relies on the scene being
  // the same in both.
  EXPECT_TRUE(copied.bytes == original.bytes);
}

TEST_F(Trim, EveryFailedReadAndWriteIsReportedWithTheFilesClosed) {
  for (const uint16_t version : {0x401, 0x50B}) {
    ClipDescription take = noiseTake(version, 3);
    take.audio = ClipAudio{};
    if (version >= 0x500) givePixelMap(take, {{3, 4}});
    const Bytes file = buildClip(take)[0].bytes;
    // Fails the first read or write, then the second, and so on, with fresh files for each run.
    // The loop has no upper bound: it ends when the failing number lies beyond the operations that
    // a whole trim makes.
    for (const bool failReads : {false, true})
      for (uint64_t failing = 0;; ++failing) {
        MemoryFiles files;
        files.put("in.K7Z", file);
        // Must be in place before the source is opened, since that clip exists only in these
        // files.
        const InstalledIo installed(files);
        const HostClip source("in.K7Z");
        // Opening the source has already read from it, so the count starts again and the failure
        // falls within the trim.
        files.reads = 0;
        (failReads ? files.failingRead : files.failingWrite) = failing;
        const TrimCode outcome = HostTrim{.last = 2}.run(source, "out");
        // The one file still open is the source's own; whatever the trim opened must be closed
        // again, also after a failure.
        EXPECT_EQ(files.openFileCount(), 1u);
        if (failing >= (failReads ? files.reads : files.writes)) {
          EXPECT_EQ(outcome, TRIM_FINISHED);
          // Guards against a run that ends at once because no operations were counted.
          EXPECT_GT(failing, 6u);
          break;
        }
        // The pair of 8s gives both branches of the conditional the same matcher type. An ASSERT
        // is needed here, because a failure that went unnoticed would otherwise keep the loop
        // going.
        ASSERT_THAT(outcome, failReads ? testing::AnyOf(6u, 12u) : testing::AnyOf(8u, 8u)) << failing;
      }
  }
}

// A clip is described by its first frame, so a copy that began with a damaged one could not be opened.
TEST_F(Trim, AFirstFrameThatDoesNotParseIsRefusedBeforeAnythingIsWritten) {
  constexpr size_t kWidth = 84, kBlockLength = 94;
  // Finds the offset of a word inside the frame's atom. The block length at 94 is rounded up to a
  // multiple of 32: a length of 100 becomes 128, so the picture starts at 96 + 128 = 224. A first
  // byte of 32 there means 32 more bytes, and the word lies at 224 + 32 + 8 + 4 = 268.
  const auto firstPartLength = [](const Bytes& atom) {
    const size_t picture = 96 + (numberAt(atom, kBlockLength, 2) + 31) / 32 * 32;
    return picture + (atom.at(picture) == 32 ? 32 : 24) + 8 + 4;  // after the fixed part, the tile and the offset
  };
  const struct {
    const char* damage;
    int stream;
    // Empty for the last case, whose damage comes from editTags while the clip is built.
    std::function<size_t(const Bytes& atom)> offset;  // of a word that is overwritten, or none
    uint32_t word = 0;
    uint16_t gradeSections = 0;  // a grade, which rules out a clip of two exposures
  } cases[] = {{"size", 0, [](const Bytes&) { return kWidth; }, 0xFFFFFFFF},
               {"picture header", 0, firstPartLength},
               {"second stream's picture header", 1, firstPartLength},
               {"second stream's items", 1, nullptr, 0, 1}};
  std::string lut = "LUT_3D_SIZE 17\n";
  for (int point = 0; point < 17 * 17 * 17; ++point) lut += "0.5 0.5 0.5\n";
  writeFileText(source_ / "look.cube", lut);

  for (const auto& [damage, stream, offset, word, gradeSections] : cases) {
    SCOPED_TRACE(damage);
    ClipDescription take = noiseTake(0x50B, 3);
    take.tags.text(171, "look.cube");
    if (stream == 1) take.secondPictures = take.pictures;
    // Puts the grade into frame 1 of the second stream alone, so frame 0, which describes the
    // clip, stays valid and the source can be opened.
    take.editTags = [stream = stream, gradeSections = gradeSections](ClipTags& tags, size_t frame, int inStream) {
      if (frame == 1 && inStream == stream && gradeSections) tags.u16(232, gradeSections);
    };
    BuiltSegment built = std::move(buildClip(take)[0]);
    const AtomPlace frame = (stream == 0 ? built.frames : built.secondFrames)[1];
    if (offset) {
      // The lengths that lead to the word are read from a copy of the atom, taken before the word
      // is overwritten.
      const Bytes atom(&built.bytes[frame.offset], &built.bytes[frame.offset + frame.size]);
      setWord(built.bytes, frame.offset + offset(atom), word);
    }
    writeFileBytes(source_ / kName, built.bytes);
    const HostClip source(source_ / kName);
    // The clip still opens with its three frames, so the refusal below comes from the trim and not
    // from loading.
    ASSERT_EQ(K7Z_AAX(source), 3u);

    const TempFolder target;
    EXPECT_EQ((HostTrim{.first = 1, .last = 2}.run(source, target.path())), TRIM_READ_FAILED);
    EXPECT_EQ(K7Z_ABV(source, (target / "still.K7Z").c_str(), 1), TRIM_READ_FAILED);
    // Not even the LUT may be there, so the first frame has to be checked before the side file is
    // copied.
    EXPECT_THAT(filesUnder(target.path()), IsEmpty());

    // Further in, the frame is the camera's business and is copied as it stands.
    ASSERT_EQ((HostTrim{.last = 2}.run(source, target.path())), TRIM_FINISHED);
    EXPECT_EQ(picturesOf(HostClip(target / kName), stream), picturesOf(source, stream));
    EXPECT_EQ(readFileText(target / "look.cube"), lut);
  }
}

// The writer takes a frame only if the copy could read it back. One that it cannot take is the source's fault: it is
// refused at the start of the range before anything is written, and further in it ends a copy of the frames before it.
TEST_F(Trim, AFrameThatCannotBeCopiedIsAReadFailure) {
  // A byte of the frame's atom and the bits to invert in it. Byte 289 comes twice: 0xFF changes
  // all its bits, while 0x80 changes the top one and leaves the low bits, which hold the component
  // count, as they were.
  const struct {
    size_t byte;
    uint8_t flip;
  } damages[] = {{8, 0xFF},  {10, 0xFF},  {11, 0xFF},  {14, 0xFF},  {94, 0xFF},
                 {95, 0xFF}, {288, 0xFF}, {289, 0xFF}, {290, 0xFF}, {289, 0x80}};
  const std::string lut = cubeOf("0.5 0.5 0.5");
  writeFileText(source_ / "look.cube", lut);

  for (const int streams : {1, 2}) {
    ClipDescription take = noiseTake(0x50B, 4);
    take.audio = ClipAudio{};
    take.tags.text(171, "look.cube");
    // A frame header of a form that reads the component count from the low bits of byte 289 alone.
    for (CodedPicture& picture : take.pictures) picture.format = 4;
    if (streams == 2) take.secondPictures.assign(take.pictures.rbegin(), take.pictures.rend());
    // Built once for each number of streams; the cases copy it and damage a single byte, so no
    // damage carries over.
    const BuiltSegment clean = std::move(buildClip(take)[0]);

    for (int stream = 0; stream < streams; ++stream)
      for (const auto& [byte, flip] : damages)
        for (const uint64_t first : {0, 1}) {
          // The range starts at 0 or 1. From 1 the damage is in frame 1, the first to be copied;
          // from 0 it is in frame 2, after two good frames.
          SCOPED_TRACE(testing::Message() << streams << " streams, damage in " << stream << " at " << byte << " ^ "
                                          << int{flip} << (first ? ", first of the range" : ", further in"));
          BuiltSegment built = clean;
          built.bytes[(stream == 0 ? built.frames : built.secondFrames)[first ? 1 : 2].offset + byte] ^= flip;
          const TempFolder source;
          writeFileBytes(source / kName, built.bytes);
          writeFileText(source / "look.cube", lut);
          const HostClip clip(source / kName);
          ASSERT_EQ(K7Z_AAX(clip), 4u);

          const TempFolder target;
          HostTrim trim{.first = first, .last = 3, .withAudio = false};
          // Both positions give the same code, so a host has to look at the target to learn
          // whether a shorter clip was left.
          EXPECT_EQ(trim.run(clip, target.path()), TRIM_READ_FAILED);
          if (first) {
            EXPECT_THAT(trim.frames, IsEmpty());
            EXPECT_EQ(K7Z_ABV(clip, (target / "still.K7Z").c_str(), 1), TRIM_READ_FAILED);
            EXPECT_THAT(filesUnder(target.path()), IsEmpty());
            continue;
          }
          // What was copied stays, as a finished clip of the frames before the damaged one.
          EXPECT_THAT(trim.frames, ElementsAre(0, 1));
          EXPECT_THAT(filesUnder(target.path()), ElementsAre(target / kName, target / "look.cube"));
          const HostClip copied(target / kName);
          EXPECT_EQ(K7Z_AAX(copied), 2u);
          // Damage in one stream ends the copy for both, so the two streams keep equal lengths.
          for (int s = 0; s < streams; ++s) EXPECT_EQ(picturesOf(copied, s), picturesOf(take, 0, 2, s)) << s;
        }
  }
}

TEST_F(Trim, RefusesWhatItCannotDo) {
  const HostClip source = open(noiseTake(0x50B, 3));
  // Starts a trim without callbacks and returns the status of the start, which is where these
  // refusals are made.
  const auto status = [](ClipHandle* clip, const std::string& folder, uint64_t first, uint64_t last, int32_t set = 0) {
    return K7Z_ABU(clip, folder.c_str(), first, last, 0, nullptr, nullptr, 0, set);
  };
  EXPECT_EQ(status(source, "", 0, 0), 11u);
  EXPECT_EQ(status(source, target_ / "missing", 0, 0), 11u);
  // The copy would have the same name as the source's own first file.
  EXPECT_EQ(status(source, source_.path(), 0, 0), 11u);
  EXPECT_EQ(status(HostClip("missing"), target_.path(), 0, 0), 10u);
  // Frames count from 0, so 2 is the last of three and 3 is out of range, as is a range that runs
  // backwards.
  EXPECT_EQ(status(source, target_.path(), 0, 3), 4u);
  EXPECT_EQ(status(source, target_.path(), 2, 1), 4u);
  EXPECT_EQ(status(source, target_.path(), 0, 0, -1), 5u);
  EXPECT_EQ(status(source, target_.path(), 0, 0, 101), 15u);

  writeFileBytes(source_ / "take.MOV",
                 buildMovie(qrixMovie(readFileBytes(testDataPath("jpegxs/high_quadratic_14.jxs")), 200, 96)).bytes);
  // A movie is refused with the same status as a handle without a clip.
  EXPECT_EQ(status(HostClip(source_ / "take.MOV"), target_.path(), 0, 0), 10u);

  ClipDescription timeless = noiseTake(0x50B, 1);
  // A zero is written over the rate after building, so that only this number is wrong. Without a
  // rate the clip counts as unsuitable.
  Bytes file = buildClip(timeless)[0].bytes;
  setWord(file, 88, 0);  // the numerator
  writeFileBytes(source_ / "timeless.K7Z", file);
  EXPECT_EQ(HostTrim().run(HostClip(source_ / "timeless.K7Z"), target_.path()), TRIM_UNSUITABLE);
  // Version 0x500 is turned down, although takes of 0x401 and 0x503 are copied in another test.
  EXPECT_EQ(HostTrim().run(open(noiseTake(0x500, 1)), target_.path()), TRIM_UNSUITABLE);
  EXPECT_THAT(filesUnder(target_.path()), IsEmpty());
}

// Damaged headers have held all of these.
TEST_F(Trim, TheCopyIsNamedAsTheCameraNamedTheClipOrAsItsFile) {
  // A recorded name is used only if it has the camera's whole form; its segment 007 then becomes
  // 001. Control characters, path parts, a two-digit segment, another extension or a reel of 000
  // make the copy take the file's name, where take_05 becomes take_01 with its two digits kept.
  const std::pair<std::string, const char*> cases[] = {{"A002_C003_0405CD_007.K7Z", "A002_C003_0405CD_001.K7Z"},
                                                       {"B", "take_01.K7Z"},
                                                       {"A002_C003_0405CD_001.\v7Z", "take_01.K7Z"},
                                                       {"A002_C003_0405CD_001.K7Z\x1b[2J", "take_01.K7Z"},
                                                       {"\x1b]0;A002_C003_0405CD_001.K7Z", "take_01.K7Z"},
                                                       {"A002_C003_0405CD_07.K7Z", "take_01.K7Z"},
                                                       {"A002_C003_0405CD_007.MOV", "take_01.K7Z"},
                                                       {"A000_C003_0405CD_007.K7Z", "take_01.K7Z"},
                                                       {"../../A002_C003_0405CD_007.K7Z", "take_01.K7Z"},
                                                       {"..\\up.K7Z", "take_01.K7Z"},
                                                       {"..", "take_01.K7Z"},
                                                       {"name/", "take_01.K7Z"},
                                                       {"", nullptr}};
  for (const auto& [recorded, written] : cases) {
    SCOPED_TRACE(testing::PrintToString(recorded));
    ClipDescription take = noiseTake(0x50B, 1);
    take.tags.text(86, recorded);
    const TempFolder source;
    writeFileBytes(source / "take_05.K7Z", buildClip(take)[0].bytes);
    const TempFolder target;
    // The digits are where a name without a dot would seem to have its segment number.
    const std::string folder = target / "day/7.bak";
    std::filesystem::create_directories(folder);
    HostTrim trim;
    // The name is settled when the trim starts, so an unusable one shows in this status. The
    // source handle is a temporary that closes after this statement, while the copy goes on.
    ASSERT_EQ(trim.start(HostClip(source / "take_05.K7Z"), folder), written ? STATUS_OK : STATUS_UNSUITABLE);
    if (!written) continue;
    EXPECT_EQ(trim.wait(), TRIM_FINISHED);
    // The target folder lies two levels down, so a copy that followed ../../ would land in the
    // outer folder. The listing covers that folder too and would show it.
    EXPECT_THAT(filesUnder(target.path()), ElementsAre(folder + "/" + written));
  }
}

TEST_F(Trim, OneFrameBecomesAClipWithTheCamerasLut) {
  const std::string lut = cubeOf("0.5 0.5 0.5");
  writeFileText(source_ / "look.cube", lut);
  ClipDescription take = noiseTake(0x50B, 3);
  take.audio = ClipAudio{};
  take.tags.text(171, "look.cube");
  const HostClip source = open(take);

  const std::string path = target_ / "still.K7Z";
  ASSERT_EQ(K7Z_ABV(source, path.c_str(), 1), TRIM_FINISHED);
  EXPECT_EQ(readFileText(target_ / "look.cube"), lut);
  // An existing clip is not overwritten; the next check finds the picture of frame 1 still there,
  // not that of frame 2.
  EXPECT_EQ(K7Z_ABV(source, path.c_str(), 2), TRIM_WRITE_FAILED);
  EXPECT_EQ(picturesOf(HostClip(path)), picturesOf(take, 1, 2));
  // The take has sound, but a single frame is saved without it.
  EXPECT_EQ(K7Z_ABA(HostClip(path)), 0u);

  EXPECT_EQ(K7Z_ABV(source, path.c_str(), 3), 4u);
  // A digit at the end of the name would be read as a segment number, so such names are refused
  // with or without an extension.
  for (const char* bad : {"", "still7.K7Z", "still7"}) EXPECT_EQ(K7Z_ABV(source, bad, 0), TRIM_BAD_TARGET) << bad;
}

// A file of the LUT's name in the target folder, such as the host's own or another clip's LUT, is never replaced. One
// that holds the same text is left as it is, and serves the copy; one of other text fails the copy with
// TRIM_WRITE_FAILED before anything is written. So stills of two clips whose LUTs share a name cannot go to one folder.
TEST_F(Trim, NeverReplacesAFileOfTheLutsName) {
  // The two texts have the same length, so comparing file sizes would not tell them apart.
  const std::string teal = cubeOf("0.2 0.4 0.4"), magenta = cubeOf("0.8 0.2 0.8");
  writeFileText(source_ / "show.cube", teal);
  ClipDescription take = noiseTake(0x50B, 2);
  take.tags.text(171, "show.cube");
  const HostClip source = open(take);
  enum class There { Nothing, SameText, OtherText };

  for (const bool oneFrame : {false, true}) {
    for (const There there : {There::Nothing, There::SameText, There::OtherText}) {
      SCOPED_TRACE(testing::Message() << (oneFrame ? "one-frame save" : "trim") << ", " << static_cast<int>(there));
      const TempFolder target;
      const std::string lut = target / "show.cube";
      if (there != There::Nothing) writeFileText(lut, there == There::SameText ? teal : magenta);
      // The same file, untouched, has the same number and time.
      const auto identity = [&] {
        struct stat status {};
        stat(lut.c_str(), &status);
        return std::pair(status.st_ino, std::filesystem::last_write_time(lut));
      };
      // Without a file there is nothing to identify, so an empty value of the same type stands in
      // and is not compared.
      const auto before = there == There::Nothing ? decltype(identity()){} : identity();
      const std::string copyPath = target / (oneFrame ? "still.K7Z" : kName);

      const TrimCode code =
          oneFrame ? K7Z_ABV(source, copyPath.c_str(), 0) : HostTrim{.last = 1}.run(source, target.path());
      if (there != There::Nothing) {
        EXPECT_TRUE(identity() == before);
      }
      EXPECT_TRUE(readFileText(lut) == (there == There::OtherText ? magenta : teal));
      if (there == There::OtherText) {
        EXPECT_EQ(code, TRIM_WRITE_FAILED);
        // The LUT has to be checked before the clip is created, or a clip would be left beside the
        // foreign file.
        EXPECT_THAT(filesUnder(target.path()), ElementsAre(lut));
        continue;
      }
      EXPECT_EQ(code, TRIM_FINISHED);
      EXPECT_THAT(filesUnder(target.path()), testing::UnorderedElementsAre(copyPath, lut));
      EXPECT_EQ(picturesOf(HostClip(copyPath)), picturesOf(take, 0, oneFrame ? 1 : 2));
    }
  }
}

// The header's name is taken as a file beside the clip, as the clip's list of side files shows it.
TEST_F(Trim, CopiesOnlyALutBesideTheClip) {
  const std::string lut = cubeOf("0.5 0.5 0.5"), other = cubeOf("0.25 0.5 0.75");
  const TempFolder elsewhere;
  writeFileText(source_ / "look.cube", lut);
  for (const char* name : {"look.cube", "far.cube"}) writeFileText(elsewhere / name, other);
  // Both names are full paths into another folder, and only their last part counts. The first has
  // a namesake beside the clip, which is copied; the second has none, so the trim finishes without
  // a LUT.
  const std::pair<std::string, const char*> cases[] = {{elsewhere / "look.cube", "look.cube"},
                                                       {elsewhere / "far.cube", nullptr}};
  for (const auto& [named, copied] : cases) {
    ClipDescription take = noiseTake(0x50B, 1);
    take.tags.text(171, named);
    const TempFolder target;
    ASSERT_EQ(HostTrim().run(open(take), target.path()), TRIM_FINISHED) << named;
    if (!copied) {
      EXPECT_THAT(filesUnder(target.path()), ElementsAre(target / kName)) << named;
      continue;
    }
    EXPECT_THAT(filesUnder(target.path()), ElementsAre(target / kName, target / copied)) << named;
    // The two files of this name hold different colours, so the text shows which one was copied.
    EXPECT_TRUE(readFileText(target / copied) == lut);  // not the file elsewhere
  }
}

}  // namespace
}  // namespace k7z::test
