/*
 * Runs three ways of writing a clip, K7Z_JAB from whole atoms, K7Z_ICB from a stream in a buffer
 * and K7Z_GAB from camera packets, and reopens the results to compare them with the take they came
 * from. The Writers fixture keeps its files in memory, where tests can look at sizes and offsets
 * or make a chosen write fail; the relative-folder test uses real folders. A FileWriter has to be
 * released before its clip is read as a finished one, whereas an atom stream ends the clip itself,
 * by its trailer or the next header.
 */
#include <set>

#include "support/camera_stream.h"
#include "written_clips.h"

namespace k7z::test {
namespace {

using testing::ElementsAre;
using testing::MatchesRegex;

// Owned releases the handle with K7Z_JAA, so the scope of a FileWriter decides when its clip is
// closed. Several tests give it a block of its own for that reason.
struct FileWriter : Owned<FileWriterHandle, K7Z_JAA> {
  FileWriter(const Bytes& header, bool withAudio = true, const char* folder = "out")
      : Owned(K7Z_JAB(folder, header.data(), static_cast<int32_t>(header.size()), withAudio)) {}

  ClipWriterStatus frame(const Bytes& atom) const {
    return K7Z_JAC(get(), atom.data(), static_cast<uint32_t>(atom.size()), nullptr, 0);
  }
  ClipWriterStatus audio(const Bytes& atom, int32_t first = 0, int32_t count = -1) const {
    return K7Z_JAD(get(), atom.data(), static_cast<uint32_t>(atom.size()), first, count);
  }
};

class Writers : public testing::Test {
 protected:
  HostClip written() const { return HostClip(files_.paths().at(0)); }
  Pictures writtenPictures() const { return picturesOf(written(), 0, &files_); }

  // The trailer starts 56 bytes before the end of the file in versions below 0x500 and 4096 bytes
  // before it in later ones. Its name follows a size word of four bytes.
  std::string trailerOf(const std::string& path, uint16_t version) const {
    return textAt(files_.getAt(path, files_.sizeOf(path) - (version < 0x500 ? 56 : 4096), 8), 4);
  }

  MemoryFiles files_;
  InstalledIo installed_{files_};
};

struct Format {
  uint16_t version;
  PictureCodec codec;
};

class EachVersion : public Writers, public testing::WithParamInterface<Format> {
 protected:
  // Has to stay above take_, whose initialiser reads it: members are initialised in the order of
  // their declaration.
  const uint16_t version_ = GetParam().version;
  ClipDescription take_ = noiseTake(version_, 4, GetParam().codec);
};

INSTANTIATE_TEST_SUITE_P(FileWriter, EachVersion,
                         testing::Values(Format{0x401, PictureCodec::Jpeg2000}, Format{0x50B, PictureCodec::Jpeg2000},
                                         Format{0x601, PictureCodec::Jpeg2000}, Format{0x601, PictureCodec::Dct}),
                         [](const auto& test) { return std::to_string(test.index); });

TEST_P(EachVersion, ReopensByItsIndex) {
  take_.name = "B012_D034_0101XY";
  take_.audio = ClipAudio{.channels = 3, .samplesPerBlock = 2100};
  {
    const FileWriter writer(headerAtom(take_));
    for (size_t n = 0; n < 4; ++n) {
      ASSERT_EQ(writer.frame(frameAtom(take_, n)), CLIP_WRITER_OK);
      // The first block loses 100 of its 2100 samples, the middle two are whole and the last gives
      // 50, so 2000 + 2100 + 2100 + 50 = 6250 samples are expected at the end.
      ASSERT_EQ(writer.audio(padded(audioAtom(take_, n)), n == 0 ? 100 : 0, n == 3 ? 50 : -1), CLIP_WRITER_OK);
    }
  }
  const std::string path = files_.paths().at(0);
  EXPECT_THAT(files_.paths(), ElementsAre(MatchesRegex(R"(out/B012_.034_[0-9]{4}..\.ZDC/B012_.034_.{6}_001\.K7Z)")));
  EXPECT_EQ(trailerOf(path, version_), "ZAOB");
  EXPECT_EQ(written().text("original_filename"), path.substr(path.size() - 24));
  EXPECT_EQ(writtenPictures(), picturesOf(take_, 0, 4));

  // A scan would end at this atom, which now claims the rest of the file.
  uint64_t offset = 0, size = 0;
  // K7Z_ACA finds the atom of frame 0, and the next line clears its size word. That four frames
  // are still counted shows that the index was read.
  ASSERT_TRUE(K7Z_ACA(written(), 0, 0, 0, &offset, &size));
  files_.putAt(path, offset, Bytes(4));
  EXPECT_EQ(K7Z_AAX(written()), 4u);
  expectAudio(written(), 100, 6250, 3);
}

TEST_P(EachVersion, RollsOverIntoNumberedSegments) {
  // Mostly zeros, which these files do not store.
  Bytes frame = frameAtom(take_, 0);
  frame.resize(0xFF0000);
  setWord(frame, 0, frame.size());
  // A frame is 0xFF0000 = 16711680 bytes. Below version 0x500 the limit holds 128 of them, later
  // 257, with 57340 bytes left for the rest of the file. The loop writes one frame more than two
  // segments take, 257 or 515 in all, so that a third file has to begin.
  const uint64_t limit = version_ < 0x500 ? 0x7FFFE000 : 0xFFFFDFFC;
  const uint64_t perSegment = limit / frame.size();
  {
    const FileWriter writer(headerAtom(take_), false);
    for (uint64_t n = 0; n <= 2 * perSegment; ++n) ASSERT_EQ(writer.frame(frame), CLIP_WRITER_OK);
  }
  const std::vector<std::string> paths = files_.paths();
  ASSERT_THAT(paths,
              ElementsAre(testing::EndsWith("_001.K7Z"), testing::EndsWith("_002.K7Z"), testing::EndsWith("_003.K7Z")));
  std::set<std::string> clipIds, fileIds;
  for (const std::string& path : paths) {
    // Two ids of 16 bytes stand side by side: the first is shared by the segments of a clip, the
    // second differs from file to file.
    const Bytes header = files_.getAt(path, version_ < 0x500 ? 20 : 16, 32);
    clipIds.insert(textAt(header, 0, 16));
    fileIds.insert(textAt(header, 16, 16));
    EXPECT_LE(files_.sizeOf(path), limit);
    EXPECT_EQ(trailerOf(path, version_), path != paths.back() ? "ZAOF" : version_ < 0x500 ? "ZAOS" : "ZAOC");
  }
  EXPECT_EQ(clipIds.size(), 1u);
  EXPECT_EQ(fileIds.size(), 3u);

  // Opening the middle segment has to give the whole clip. Frame numbers count from 1 and run on
  // across the files, so the third file starts with number 2 * perSegment + 1.
  const HostClip clip(paths[1]);
  EXPECT_EQ(K7Z_AAX(clip), 2 * perSegment + 1);
  uint64_t offset = 0, size = 0;
  ASSERT_TRUE(K7Z_ACA(clip, 2, 0, 0, &offset, &size));
  EXPECT_EQ(numberAt(files_.getAt(paths[2], offset, 80), version_ < 0x500 ? 12 : 76), 2 * perSegment + 1);
}

TEST_P(EachVersion, AFailedWriteCostsOnlyItsOwnFrame) {
  // Each round starts a new recording and lets a later write fail, until the chosen number is no
  // longer reached. Writes are numbered from 0, so this loop begins with the second.
  for (uint64_t failing = 1;; ++failing) {
    MemoryFiles files;
    const InstalledIo installed(files);
    files.failingWrite = failing;
    FileWriter writer(headerAtom(take_));
    Pictures stored;
    for (size_t n = 0; n < 4; ++n)
      if (writer.frame(frameAtom(take_, n)) == CLIP_WRITER_OK) stored.push_back(pictureIn(frameAtom(take_, n)));
    // Looked at while the writer is still open, so the writes of closing the clip are not among
    // those tried.
    if (failing >= files.writes) break;
    EXPECT_EQ(stored.size(), 3u) << failing;
    writer.reset();
    EXPECT_EQ(picturesOf(HostClip(files.paths().at(0)), 0, &files), stored) << failing;
  }
}

TEST_P(EachVersion, ARecordingThatIsNeverClosedOpensByAScan) {
  const FileWriter writer(headerAtom(take_));
  for (size_t n = 0; n < 4; ++n) ASSERT_EQ(writer.frame(frameAtom(take_, n)), CLIP_WRITER_OK);
  // Only padding tells a scan that the last frame is whole.
  EXPECT_EQ(writtenPictures(), picturesOf(take_, 0, version_ < 0x500 ? 4 : 3));
}

TEST_F(Writers, DroppedFramesKeepTheirPlacesButNeverComeFirst) {
  ClipDescription take = noiseTake(0x50B, 4);
  take.droppedFrames = {0, 2};
  {
    const FileWriter writer(headerAtom(take));
    // Both dropped frames, 0 and 2, give 101. Frame 0 comes before any stored frame and is left
    // out, while frame 2 keeps its place, so the clip starts at frame 1 and counts one drop.
    for (size_t n = 0; n < 4; ++n) EXPECT_EQ(writer.frame(frameAtom(take, n)), n % 2 ? 1u : 101u);
  }
  EXPECT_EQ(writtenPictures(), picturesOf(take, 1, 4));
  EXPECT_EQ(written().text("dropped_frame_count"), "1");
}

TEST_F(Writers, TwoExposuresAndAPixelMap) {
  ClipDescription take = noiseTake(0x50B, 2);
  take.secondPictures = {take.pictures[1], take.pictures[0]};
  take.pixelMap = ClipPixelMap{.points = {{3, 4}}};
  // The pixel map's atom follows the padded header in the same buffer. It ends up at byte 4096 of
  // the file, so its name is found at 4100.
  Bytes header = padded(headerAtom(take));
  std::ranges::copy(padded(pixelMapAtom(take)), back_inserter(header));
  {
    const FileWriter writer(header);
    for (size_t n = 0; n < 2; ++n) {
      const Bytes a = frameAtom(take, n, 0), b = padded(frameAtom(take, n, 1));
      const auto write = [&](size_t size) {
        return K7Z_JAC(writer, a.data(), static_cast<uint32_t>(a.size()), b.data(), static_cast<uint32_t>(size));
      };
      // The second atom has to come padded and complete: empty or one byte short gives 5. With a
      // null pointer for it, as FileWriter::frame passes, the result is 8 instead.
      EXPECT_EQ(write(0), 5u);
      EXPECT_EQ(write(b.size() - 1), 5u);
      EXPECT_EQ(write(b.size()), 1u);
    }
    EXPECT_EQ(writer.frame(frameAtom(take, 0)), 8u);
  }
  EXPECT_EQ(writtenPictures(), picturesOf(take, 0, 2, 0));
  EXPECT_EQ(picturesOf(written(), 1, &files_), picturesOf(take, 0, 2, 1));
  EXPECT_EQ(textAt(files_.get(files_.paths()[0]), 4100), "ZVIM");
}

TEST_F(Writers, MalformedAtomsAreRefusedAndChangeNothing) {
  ClipDescription take = noiseTake(0x50B, 1);
  take.audio = ClipAudio{};
  const Bytes frame = frameAtom(take, 0), block = padded(audioAtom(take, 0));
  // Changes a copy, so frame and block stay good. The cut atoms below also get their cut length as
  // size word, so that they are refused for missing fields and not for a wrong size.
  const auto with = [](Bytes atom, size_t offset, uint64_t word) {
    setWord(atom, offset, word);
    return atom;
  };
  {
    const FileWriter writer(headerAtom(take));
    EXPECT_EQ(writer.audio(block), 8u);
    const size_t picture = frame.size() - pictureIn(frame).size();
    // Cut short at every length up to the last field that an index needs.
    for (size_t size = 4; size < picture + 228; ++size)
      ASSERT_EQ(writer.frame(with({&frame[0], &frame[size]}, 0, size)), 8u) << size;
    // The file is made with the first accepted frame, not with the writer. That is also why a
    // clash of names, tried further down, shows only when a frame is written.
    EXPECT_THAT(files_.paths(), testing::IsEmpty());
    ASSERT_EQ(writer.frame(frame), 1u);

    EXPECT_EQ(writer.frame({0, 0}), 6u);
    EXPECT_EQ(writer.frame(with(frame, 0, 0x80000000)), 6u);
    EXPECT_EQ(writer.frame(with(frame, 0, frame.size() + 1)), 6u);
    EXPECT_EQ(writer.frame(with(frame, 92, 4001)), 8u);
    EXPECT_EQ(writer.frame(with(frame, picture, 0x0A141100)), 8u);
    EXPECT_EQ(writer.audio(Bytes(4095)), 5u);
    EXPECT_EQ(writer.audio(with(block, 0, block.size() + 1)), 12u);
    EXPECT_EQ(writer.audio(with(block, 0, 127)), 8u);
    // {-1, 1} starts before the block, {0, -2} goes below the -1 that means the rest of it, and
    // the last pair overflows if it is added as int32_t, so a plain sum cannot check the range.
    for (const auto& [first, count] : {std::pair(1500, -1), {-1, 1}, {1, 1500}, {0, -2}, {INT32_MAX, INT32_MAX}})
      EXPECT_EQ(writer.audio(block, first, count), 8u) << first << " " << count;
  }
  EXPECT_EQ(writtenPictures(), picturesOf(take, 0, 1));
  EXPECT_EQ(K7Z_ABA(written()), 0u);

  // The same name again: the take that has it must survive.
  const Bytes before = files_.get(files_.paths()[0]);
  const FileWriter silent(headerAtom(take), false);
  EXPECT_EQ(silent.frame(frame), 8u);
  EXPECT_EQ(silent.audio(block), 10u);
  EXPECT_TRUE(files_.get(files_.paths()[0]) == before);

  EXPECT_EQ(K7Z_JAB("out", frame.data(), -1, 0), nullptr);
  EXPECT_EQ(FileWriter(frame).frame(frame), 5u);
  EXPECT_EQ(FileWriter(headerAtom(take), true, "").frame(frame), 5u);
}

// ---- The atom writer ----

// A host that reads a stream into a buffer which never has room for more than it holds, but for some guard bytes.
struct AtomFeeder : Owned<AtomWriterHandle, K7Z_ICA> {
  static constexpr size_t kGuardSize = 4096;

  // The string with the folder is destroyed once the handle has been made, so the writer must keep
  // its own copy for the path it creates later.
  explicit AtomFeeder(int32_t reel = 7, int32_t clip = 8, uint32_t limit = 0)
      : Owned(K7Z_ICB(std::string("a folder whose text does not last").c_str(), reel, clip, limit)) {}

  // Appends each piece behind the bytes still held. K7Z_ICC gives 0 when an atom is ready and
  // otherwise how many bytes are missing; K7Z_ICD takes one atom and updates filled, with the rest
  // at the front for the next piece. Each atom taken adds one status.
  std::vector<ClipWriterStatus> feed(const Bytes& stream, size_t chunk = SIZE_MAX) {
    std::vector<ClipWriterStatus> statuses;
    for (size_t at = 0; at < stream.size();) {
      const auto piece = std::span(stream).subspan(at, std::min(chunk, stream.size() - at));
      at += piece.size();
      const size_t end = static_cast<size_t>(filled) + piece.size();
      buffer.resize(end + kGuardSize, 0xA5);
      std::ranges::copy(piece, buffer.begin() + filled);
      filled = static_cast<int32_t>(end);
      if (K7Z_ICC(get(), buffer.data(), &filled) != 0) continue;

      // resize() fills only the bytes it adds, so old stream bytes can stand behind end when the
      // buffer has not grown. The guards are therefore written again before atoms are taken.
      std::fill(&buffer[end], &buffer.back() + 1, 0xA5);
      while (K7Z_ICC(get(), buffer.data(), &filled) == 0)
        statuses.push_back(K7Z_ICD(get(), buffer.data(), &filled, &dropped, store));
      EXPECT_EQ(std::count(&buffer[end], &buffer.back() + 1, 0xA5), kGuardSize);
    }
    return statuses;
  }

  Bytes buffer;
  int32_t filled = 0;
  uint8_t dropped = 0;
  HostStore store;
};

TEST_F(Writers, AtomsComeInPiecesOfAnySize) {
  ClipDescription take = noiseTake(0x601, 5, PictureCodec::Dct);
  take.audio = ClipAudio{};
  take.pixelMap = ClipPixelMap{.points = {{3, 4}}};  // announced by every frame, but not written
  take.tracks = {{.type = 5, .code = "ZAVT", .items = {Bytes(16)}},
                 {.items = {bytesOf("21POS,1.5,ROT,2,0x32\r"), bytesOf("14ZOOM,7,0x00\r")}, .innerHeader = Bytes(40)}};
  take.droppedFrames = {2};
  const BuiltSegment file = buildClip(take)[0];
  Bytes stream = file.bytes;
  const auto dropped = stream.begin() + static_cast<ptrdiff_t>(file.frames[2].offset);
  // Leaves only the 64-byte head of the dropped frame in the stream, with the next atom directly
  // behind it.
  stream.erase(dropped + 64, dropped + 4096);

  for (const size_t chunk : {1, 63, 4097, 1 << 20}) {
    MemoryFiles files;
    const InstalledIo installed(files);
    AtomFeeder feeder;
    const std::vector<ClipWriterStatus> statuses = feeder.feed(stream, chunk);
    std::vector<ClipWriterStatus> expected(1 + 1 + 5 + 7 + 3 + 4 + 1, CLIP_WRITER_OK);
    expected.front() = CLIP_WRITER_CREATED;
    expected.back() = CLIP_WRITER_ENDED;
    EXPECT_EQ(statuses, expected) << chunk;
    EXPECT_EQ(feeder.dropped, 1);
    EXPECT_EQ(feeder.store.text("frame_edge_timecode"), "01:00:00:04");
    EXPECT_EQ(files.openFileCount(), 0u);
    EXPECT_THAT(feeder.feed(padded(frameAtom(take, 0))), ElementsAre(CLIP_WRITER_NO_HEADER));

    const HostClip clip(files.paths().at(0));
    EXPECT_THAT(files.paths()[0], testing::StartsWith("a folder whose text does not last/A007_C008_"));
    EXPECT_EQ(clip.text("reel_id") + clip.text("clip_id"), "007008");
    EXPECT_EQ(picturesOf(clip, 0, &files), picturesOf(take, 0, 5));
    expectAudio(clip, 0, 10000);
    // The item was 14ZOOM,7,0x00 with a carriage return, 14 characters as its first two digits
    // say. The text read back has neither those digits nor the last field.
    EXPECT_STREQ(K7Z_ACP(clip, 1), "ZOOM,7");
  }
}

TEST_F(Writers, EveryFailedWriteOfAnAtomStreamIsReported) {
  ClipDescription take = noiseTake(0x601, 2, PictureCodec::Dct);
  take.audio = ClipAudio{};
  take.tracks = {{.items = {bytesOf("14ZOOM,7,0x00\r")}}};
  // A clip is ended by its trailer, or by the next header.
  for (const bool finished : {true, false})
    for (uint64_t failing = 0;; ++failing) {
      take.finished = finished;
      Bytes stream = buildClip(take)[0].bytes;
      if (!finished) std::ranges::copy(padded(headerAtom(take)), back_inserter(stream));
      MemoryFiles files;
      const InstalledIo installed(files);
      files.failingWrite = failing;
      // The feeder is a temporary, gone before files.writes is read. A write made only while
      // closing would count there without a status to report it, and the next check would fail.
      const std::vector<ClipWriterStatus> statuses = AtomFeeder().feed(stream);
      ASSERT_EQ(std::ranges::count(statuses, CLIP_WRITER_WRITE_FAILED), failing < files.writes) << failing;
      EXPECT_TRUE(finished || statuses.back() == CLIP_WRITER_CREATED);
      if (failing >= files.writes) break;
    }
}

TEST_F(Writers, TheAtomWriterTakesALimitInGibibytes) {
  ClipDescription take = noiseTake(0x601, 1, PictureCodec::Dct);
  Bytes frame = frameAtom(take, 0);
  frame.resize(16 << 20);
  setWord(frame, 0, frame.size());
  // Reel 0 and clip 1000 both turn into 001 in the name. 5 GiB equal 5 * 64 frames of 16 MiB, but
  // the file holds more than frames, so 319 fit and the last goes to a second file.
  AtomFeeder feeder(0, 1000, 5);
  feeder.feed(padded(headerAtom(take)));
  for (int n = 0; n < 5 * 64; ++n) {
    auto filled = static_cast<int32_t>(frame.size());
    ASSERT_EQ(K7Z_ICD(feeder, frame.data(), &filled, nullptr, nullptr), CLIP_WRITER_OK);
  }
  ASSERT_THAT(files_.paths(), ElementsAre(testing::HasSubstr("A001_C001_"), testing::_));
  EXPECT_EQ(files_.sizeOf(files_.paths()[0]) >> 24, 5 * 64 - 1u);
}

TEST_F(Writers, BadHeadsAndHeadersOfAnAtomStream) {
  const ClipDescription take = noiseTake(0x601, 1, PictureCodec::Dct);
  const struct {
    uint32_t sizeWord;
    uint8_t version;
    // The first head lacks 64 - 10 = 54 bytes. In the second, 5000 rounds up to two blocks of
    // 4096, so 8192 - 64 = 8128 are missing. A refused head sets the count to 0 and asks for 64
    // new bytes; 0x7FFFF001 is one because it would round up to 0x80000000, beyond int32_t. A
    // count of -1 comes back unchanged.
    int32_t filled, needed, filledAfter;
  } heads[] = {{5000, 6, 10, 54, 10},      {5000, 6, 64, 8128, 64},    {5000, 5, 64, 64, 0}, {0, 6, 64, 64, 0},
               {0x80000000, 6, 64, 64, 0}, {0x7FFFF001, 6, 64, 64, 0}, {5000, 6, -1, -1, -1}};
  AtomFeeder feeder;
  for (const auto& head : heads) {
    Bytes bytes = frameAtom(take, 0);
    bytes.resize(64);
    setWord(bytes, 0, head.sizeWord);
    bytes[8] = head.version;
    int32_t asked = head.filled, consumed = head.filled;
    EXPECT_EQ(K7Z_ICC(nullptr, bytes.data(), &asked), head.needed) << head.sizeWord;
    EXPECT_EQ(K7Z_ICD(feeder, bytes.data(), &consumed, nullptr, nullptr), 5u);
    EXPECT_THAT((std::array{asked, consumed}), testing::Each(head.filledAfter)) << head.sizeWord;
  }

  const auto create = [&](uint16_t item, const char* text) {
    ClipDescription changed = take;
    changed.tags.text(item, text);
    return feeder.feed(padded(headerAtom(changed))).at(0);
  };
  EXPECT_EQ(create(86, "../x.K7Z"), CLIP_WRITER_BAD_INPUT);
  EXPECT_EQ(create(82, "/."), CLIP_WRITER_BAD_ARGUMENTS);
  EXPECT_THAT(feeder.feed(padded(headerAtom(noiseTake(0x601, 1, PictureCodec::Wavelet)))), ElementsAre(10));
  files_.declineUnknownPaths = true;
  EXPECT_EQ(create(82, "ZZ"), CLIP_WRITER_CANNOT_CREATE);
}

TEST_F(Writers, AStereoCodeChoosesThePositionLetter) {
  // Above 1, the first letter of: the second position byte, the position byte, 'C'. No letter: 0.
  const struct {
    const char* position;
    uint8_t stereoCode;
    char secondPosition, letter;
  } cases[] = {{"D", 0, 'R', 'D'}, {"D", 1, 'R', 'D'}, {"", 0, 'R', 'C'},  {"1", 0, 'R', 0}, {"1", 5, 'R', 'R'},
               {"1", 5, '7', 'C'}, {"D", 3, '7', 'Y'}, {"D", 2, 'R', 'R'}, {"", 5, 0, 'C'},  {"1", 1, 'R', 0}};
  int32_t clipNumber = 0;
  for (const auto& c : cases) {
    ClipDescription take = noiseTake(0x601, 1, PictureCodec::Dct);
    take.editTags = [&c](ClipTags& tags, size_t, int) {
      tags.erase(81);
      if (*c.position) tags.text(81, c.position);
      Bytes positions(18);
      positions[1] = 1;
      // Above code 1 this byte is tried first: with position 1 and code 5, R here gives R, while 7
      // is no letter either and C is left. With code 0 or 1 it plays no part, so position 1 is
      // refused in spite of the R.
      positions[7] = static_cast<uint8_t>(c.secondPosition);
      tags.u8(218, c.stereoCode).raw(1110, positions);
    };
    AtomFeeder feeder(7, ++clipNumber);
    const ClipWriterStatus created = feeder.feed(buildClip(take)[0].bytes).at(0);
    // The two zeros fit clip numbers 1 to 9. The tenth case has no letter, so its name is not
    // looked for; a further case with a letter would need other padding.
    const std::string name = std::string("A007_") + c.letter + "00" + std::to_string(clipNumber) + "_";
    SCOPED_TRACE(testing::Message() << c.position << " " << +c.stereoCode << " " << c.secondPosition);
    if (c.letter == 0) {
      EXPECT_EQ(created, CLIP_WRITER_BAD_INPUT);
    } else {
      EXPECT_EQ(created, CLIP_WRITER_CREATED);
      EXPECT_THAT(files_.paths(), testing::Contains(testing::HasSubstr("/" + name)));
    }
  }
}

// ---- A relative folder ----

// Makes another folder current for as long as it lives, and then goes back to the one that was.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder) : before_(std::filesystem::current_path()) { change(folder); }
  ~CurrentFolder() { std::filesystem::current_path(before_); }
  void change(const std::string& folder) { std::filesystem::current_path(folder); }

 private:
  const std::filesystem::path before_;
};

// A writer that is given a relative folder writes its clip in the folder that this named when the writer was made,
// although the host has changed folder before the clip's files are made, and a folder of that name in the new current
// folder stays empty.
TEST(RelativeFolders, AWriterWritesWhereItsFolderWasWhenItWasMade) {
  const ClipDescription take = noiseTake(0x601, 2, PictureCodec::Dct);
  const auto frames = [&](const std::function<ClipWriterStatus(const Bytes&)>& write, ClipWriterStatus ok) {
    for (size_t n = 0; n < 2; ++n) EXPECT_EQ(write(frameAtom(take, n)), ok) << n;
  };
  // Each makes a writer for "out", lets the host change folder and then writes the take.
  using Writer = std::function<void(const std::function<void()>& changeFolder)>;
  const struct {
    const char* name;
    Writer write;
  } writers[] = {
      {"K7Z_JAB",
       [&](const auto& changeFolder) {
         const FileWriter writer(headerAtom(take), false, "out");
         changeFolder();
         frames([&](const Bytes& atom) { return writer.frame(atom); }, CLIP_WRITER_OK);
       }},
      {"K7Z_ICB",
       [&](const auto& changeFolder) {
         const Owned<AtomWriterHandle, K7Z_ICA> writer(K7Z_ICB("out", 7, 8, 0));
         changeFolder();
         const auto consume = [&](const Bytes& atom) {
           Bytes bytes = padded(atom);
           auto filled = static_cast<int32_t>(bytes.size());
           return K7Z_ICD(writer, bytes.data(), &filled, nullptr, nullptr);
         };
         EXPECT_EQ(consume(headerAtom(take)), CLIP_WRITER_CREATED);
         frames(consume, CLIP_WRITER_OK);
       }},
      {"K7Z_GAB",
       [&](const auto& changeFolder) {
         const Owned<RecorderHandle, K7Z_GAA> recorder(K7Z_GAB("out", 7, 8));
         changeFolder();
         Packetizer camera;
         const auto send = [&](const Bytes& atom) {
           StreamFeedResult result = 0;
           for (const Bytes& bytes : camera.split(padded(atom))) result = K7Z_GAC(recorder, bytes.data(), bytes.size());
           return result;
         };
         EXPECT_EQ(send(headerAtom(take)), FEED_MORE);
         frames(send, FEED_FRAME);
       }},
  };
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    const TempFolder work, other;
    std::filesystem::create_directory(work / "out");
    std::filesystem::create_directory(other / "out");
    {
      // The current folder belongs to the whole process, so it is put back before the checks and
      // before the next writer's turn.
      CurrentFolder current(work.path());
      write([&] { current.change(other.path()); });
    }
    const std::vector<std::string> written = filesUnder(work / "out");
    EXPECT_THAT(written, ElementsAre(testing::EndsWith("_001.K7Z")));
    // The check above does not stop the test when it fails, so an empty list must not be indexed
    // here.
    EXPECT_EQ(written.empty() ? 0 : K7Z_AAX(HostClip(written[0])), 2u);
    EXPECT_THAT(filesUnder(other / "out"), testing::IsEmpty());
  }
}

}  // namespace
}  // namespace k7z::test
