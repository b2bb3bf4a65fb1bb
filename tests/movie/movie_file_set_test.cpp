// A movie as the clip's one file.
#include "container/clip_file_set.h"
#include "container/clip_probe.h"
#include "metadata/metadata_store.h"
#include "movie/qrix/mov_clip_file.h"
#include "movie/qrix/movie_probe.h"
#include "movie_fixture.h"
#include "support/clip/clip_tags.h"
#include "support/qrix_movie.h"

namespace k7z::test {
namespace {

// Holds the description of one movie, which write() turns into bytes under kPath and opens through
// the set. Tests edit `movie` between writes, and the edits add up, because nothing puts it back
// to its starting value within a test.
class MovieFileSet : public MovieTest {
 protected:
  // Info and store start empty on each call, so values left by an earlier open cannot meet a later
  // expectation.
  OpenResult open(const std::string& path = kPath) {
    info = {};
    store = {};
    return set.open(path, info, store, makeMovClipFile);
  }

  OpenResult write() {
    // The set is reset before put() replaces the bytes that it may still have open under the same
    // path.
    set.reset();
    files.put(kPath, buildMovie(movie).bytes);
    return open();
  }

  QrixMovie movie = qrixMovie(Bytes(9000, 0xAB), 72, 32);
  ClipFileSet set;
  ClipInfo info;
  MetadataStore store;
};

TEST_F(MovieFileSet, OtherMuxersFilesAreNoClips) {
  for (const char* name : {"moov-first.mp4", "moov-last-pcm24-64bit.mov", "edit-lists.mp4", "fragments-two-tracks.mp4",
                           "fragment-per-sample.mp4"}) {
    EXPECT_EQ(open(testDataPath(std::string("movie/") + name)), OPEN_BAD_FILE) << name;
  }
}

TEST_F(MovieFileSet, TheTwoKindsDifferInTheirDefaults) {
  // Captures by reference, so the second call reads what the second open stored.
  const auto defaults = [&] {
    return std::tuple(set.kind(), info.sensor.defaultDeb, info.recording.colorSpace, info.recording.gamma,
                      store.getString("zavcode"), store.getString("output_transform"));
  };
  ASSERT_EQ(write(), OPEN_OK);
  EXPECT_EQ(defaults(), std::tuple(CLIP_KIND_QRIX_MOVIE, 0, 1, 15, "Qrix", ""));
  EXPECT_EQ(probeClipKind(kPath, probeMovKind), CLIP_KIND_QRIX_MOVIE);

  movie.sampleEntry = "PK7Z";
  movie.cameraTags[0x523D] = blockTag(ClipTags().text(26, "042").bytes());
  ASSERT_EQ(write(), OPEN_OK);
  EXPECT_EQ(defaults(), std::tuple(CLIP_KIND_K7Z_MOVIE, 1, 15, 18, "K7Z PE", "1"));
  EXPECT_EQ(store.getString("reel_id"), "042");
  EXPECT_EQ(probeClipKind(kPath, probeMovKind), CLIP_KIND_K7Z_MOVIE);
}

TEST_F(MovieFileSet, TheFirstFrameMustGiveItsTagsWithinFourKiB) {
  // One byte decides: with 4043 zeros in the tag the movie opens, with 4044 it is a bad file. The
  // 53 bytes taken off are the room that must remain beside the payload within the 4096.
  movie.frameTags = {{0x02000002, zeros(4096 - 53)}};
  EXPECT_EQ(write(), OPEN_OK);
  movie.frameTags = {{0x02000002, zeros(4096 - 52)}};
  EXPECT_EQ(write(), OPEN_BAD_FILE);
  movie.frameTags = {{0x01100100, std::nullopt}};
  EXPECT_EQ(write(), OPEN_BAD_FILE);
  // A refused open must leave no kind behind and no file open.
  EXPECT_EQ(set.kind(), CLIP_KIND_NONE);
  EXPECT_EQ(files.openFileCount(), 0u);
}

TEST_F(MovieFileSet, DamagedHeaderItemsFailTheOpen) {
  // Only the tag block is damaged and the movie around it stays whole, hence OPEN_FAILED and not
  // the OPEN_BAD_FILE of an unsuitable file.
  movie.cameraTags[0x523D] = blockTag(u16s({5, 0x403B, 0}));
  EXPECT_EQ(write(), OPEN_FAILED);
}

TEST_F(MovieFileSet, AudioReadsCrossChunks) {
  for (const uint32_t format : {MovieAudio::kPackedInteger, MovieAudio::kPackedFloat}) {
    for (const uint32_t order : {0u, MovieAudio::kBigEndian}) {
      const bool isFloat = format == MovieAudio::kPackedFloat;
      movie.audio = MovieAudio{.channels = 3, .bits = isFloat ? 32u : 24u, .flags = format | order};
      ASSERT_EQ(write(), OPEN_OK);
      EXPECT_EQ(set.totalAudioSamples(), 237u);
      EXPECT_EQ(info.audioFlagA, isFloat && !order);

      Bytes samples(200 * 3 * 4);
      // Asks for 200 samples from 95 on, but the movie ends at 237, so the read is cut to 142. The
      // buffer has four bytes per channel even for 24-bit audio.
      ASSERT_EQ(set.readAudioSamples(95, 200, samples, 3), 237u - 95);
      for (uint32_t i = 0; i < (237 - 95) * 3; ++i) {
        const uint32_t word = readBigEndian32(&samples[4 * i]);
        // Little-endian floats are handed out in their own byte order, which audioFlagA reports,
        // and the other three forms as big-endian words. Word 4 of three channels is sample 96,
        // channel 1.
        ASSERT_EQ(info.audioFlagA ? byteSwap(word) : word, movieAudioWord(*movie.audio, 95 + i / 3, i % 3)) << i;
      }
    }
  }
}

TEST_F(MovieFileSet, AFileOverFourGiBOpensWithoutItsBodyBeingRead) {
  movie.codestreams.push_back(Bytes(9000, 0xCD));
  movie.frameCount = 2;
  movie.holeSize = uint64_t{5} << 30;
  movie.audio = MovieAudio{};
  movie.timecode = MovieTimecode{.frameNumber = 25};
  for (const bool moovFirst : {true, false}) {
    movie.moovFirst = moovFirst;
    const BuiltMovie built = buildMovie(movie);
    set.reset();
    // Puts the bytes before the hole at the start and the rest 5 GiB further on, so the offsets
    // pass 32 bits while the memory used stays small.
    files.put(kPath, std::span(built.bytes).first(built.holeOffset));
    files.putAt(kPath, built.holeOffset + movie.holeSize, std::span(built.bytes).subspan(built.holeOffset));
    files.bytesRead = 0;
    ASSERT_EQ(open(), OPEN_OK);
    EXPECT_LT(files.bytesRead, 1u << 20);
    EXPECT_EQ(set.edgeTimecode(1), "00:00:01:01");

    files.bytesRead = 0;
    ClipInfo frameInfo;
    // Frames count from 1 here: frame 2 is the second codestream, filled with 0xCD, and comes with
    // 16 bytes in front.
    const auto part = set.readCodestreamToScratch(VideoStream::A, 2, frameInfo, nullptr);
    ASSERT_EQ(part.size(), 16u + 9000);
    EXPECT_EQ(part.back(), 0xCD);
    // The 1024 bytes leave room for small reads around the payload, but not for a second read of
    // its 9000 bytes.
    EXPECT_LE(files.bytesRead, 1024u + 9000) << "the payload is read once";
    Bytes block(800);
    ASSERT_EQ(set.readAudioBlock(2, block), 800u);
    EXPECT_EQ(readBigEndian32(block.data()), movieAudioWord(*movie.audio, 100, 0));
  }
}

}  // namespace
}  // namespace k7z::test
