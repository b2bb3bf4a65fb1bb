// Files that other people's muxers wrote, against the tables that other parsers read from them.
#include <map>
#include <sstream>

#include "movie/boxes/configuration_boxes.h"
#include "movie/boxes/fragment_boxes.h"
#include "movie/boxes/movie_boxes.h"
#include "movie/boxes/sample_tables.h"
#include "movie/qrix/mov_container.h"
#include "movie_fixture.h"

namespace k7z::test {
namespace {

// One movie file together with the table of its samples, which has the same name and ends in
// .samples.tsv.
struct Vector {
  std::string name;
  std::string extension;
  // Where in the file the four letters of a sample entry's type stand, so that a test can
  // overwrite them.
  size_t entryTypeOffset;

  std::string path() const { return testDataPath("movie/" + name + extension); }
};

using Places = std::vector<std::pair<uint64_t, uint64_t>>;  // offset and size
using Timing = std::vector<std::pair<uint32_t, int32_t>>;   // decode time and composition offset

class OtherMuxers : public MovieTest, public ::testing::WithParamInterface<Vector> {
 protected:
  // Reads the expected table before parsing the movie. The first line holds no sample and is
  // dropped; the nine columns after it must all be read to stay in step, though only track,
  // offset, size, time and composition are kept.
  void SetUp() override {
    std::istringstream table(readFileText(testDataPath("movie/" + GetParam().name + ".samples.tsv")));
    std::string word;
    std::getline(table, word);
    int64_t track, number, offset, size, time, duration, composition, sync;
    while (table >> track >> word >> number >> offset >> size >> time >> duration >> composition >> sync) {
      places[track].emplace_back(offset, size);
      timing[track].emplace_back(time, composition);
    }
    // An empty table would leave nothing to compare with. A fatal failure here also keeps the test
    // body from running.
    ASSERT_FALSE(places.empty());
    ASSERT_TRUE(file->open(GetParam().path()) && file->parseTopLevel());
    moov = file->findTopLevelBoxes<MoovBox>().at(0);
  }

  std::map<uint32_t, Places> places;
  std::map<uint32_t, Timing> timing;
  const MoovBox* moov = nullptr;
};

// Unrolls run-length entries into one value per sample: a run of 3 with value 512 gives 512, 512,
// 512. A track without the box passes null and gets an empty list.
std::vector<uint32_t> expand(const SampleRunsBox* runs) {
  std::vector<uint32_t> values;
  if (!runs) return values;
  for (const auto& run : runs->entries) values.insert(values.end(), run.sampleCount, run.value);
  return values;
}

TEST_P(OtherMuxers, IndexToTheirTables) {
  std::map<uint32_t, Places> found;
  for (const MdatBox* mdat : file->findTopLevelBoxes<MdatBox>()) {
    for (const MdatChunk& chunk : mdat->chunks) {
      for (const MdatSample& sample : chunk.samples) found[chunk.trackId].emplace_back(sample.offset, sample.size);
      // A chunk of equal PCM samples has only its byte size, so it is cut up here by the size of
      // the track's first sample in the table. With 12 bytes each, a chunk of 36 bytes at 1000
      // gives places at 1000, 1012 and 1024.
      const uint64_t pcmSize = places[chunk.trackId].at(0).second;
      for (uint64_t at = 0; at < chunk.byteSize; at += pcmSize)
        found[chunk.trackId].emplace_back(chunk.offset + at, pcmSize);
    }
  }
  // Compares lists, so the samples of a track must also come in the table's order.
  EXPECT_EQ(found, places);
}

TEST_P(OtherMuxers, KeepTheirTiming) {
  std::map<uint32_t, Timing> found;
  std::map<uint32_t, uint32_t> clock;
  // The decode time of a sample is the sum of the durations before it on its track. Composition
  // offsets come in unsigned and turn signed when stored, so 0xFFFFFE00 compares as -512.
  const auto add = [&](uint32_t track, uint32_t duration, uint32_t compositionOffset) {
    found[track].emplace_back(clock[track], compositionOffset);
    clock[track] += duration;
  };
  for (const TrakBox* track : moov->findChildren<TrakBox>()) {
    const auto durations = expand(track->stbl()->findChild<SttsBox>());
    auto offsets = expand(track->stbl()->findChild<CttsBox>());
    // Fills up with zeros for tracks that have no composition offsets.
    offsets.resize(durations.size());
    for (size_t i = 0; i < durations.size(); ++i) add(track->findChild<TkhdBox>()->trackId, durations[i], offsets[i]);
  }
  // Fragments follow the samples of the moov box, so each track's clock runs on from where the
  // loop above left it.
  for (const MoofBox* moof : file->findTopLevelBoxes<MoofBox>()) {
    for (const TrafBox* traf : moof->findChildren<TrafBox>()) {
      const TfhdBox& tfhd = *traf->findChild<TfhdBox>();
      const TrunBox& trun = *traf->findChild<TrunBox>();
      for (uint32_t i = 0; i < trun.sampleCount; ++i) {
        // What a trun does not give for a sample comes from the defaults of its tfhd, and behind
        // those from the trex of the track.
        const FragmentSample sample = trun.sample(i, tfhd.sampleDefaults(moov->findTrex(tfhd.trackId)));
        add(tfhd.trackId, sample.duration, sample.compositionOffset);
      }
    }
  }
  EXPECT_EQ(found, timing);
}

TEST_P(OtherMuxers, NeedTheBrandAndThePictureFormatOfTheCameras) {
  Bytes bytes = readFileBytes(GetParam().path());
  // Overwrites letters in place, so the file keeps its length and its offsets still hold. The
  // changes stay in `bytes` from one call to the next.
  const auto opensWith = [&](size_t offset, std::string_view code) {
    std::ranges::copy(code, bytes.begin() + static_cast<ptrdiff_t>(offset));
    files.put(kPath, bytes);
    return MovContainer().open(kPath);
  };
  // The first call changes nothing and shows that the file is refused as it is. QRIX alone is not
  // enough either. The third call sets the major brand at byte 8, behind the size and type of
  // ftyp, while QRIX is still in place, and only then does the file open.
  EXPECT_FALSE(opensWith(0, ""));
  EXPECT_FALSE(opensWith(GetParam().entryTypeOffset, "QRIX"));
  EXPECT_TRUE(opensWith(8, "pevr"));
}

// The offsets belong to exactly these files and must be found anew if one is written again.
INSTANTIATE_TEST_SUITE_P(, OtherMuxers,
                         ::testing::Values(Vector{"moov-first", ".mp4", 423},
                                           Vector{"moov-last-pcm24-64bit", ".mov", 3614},
                                           Vector{"edit-lists", ".mp4", 475},
                                           Vector{"fragments-two-tracks", ".mp4", 431},
                                           Vector{"fragment-per-sample", ".mp4", 499}));

using OtherMuxersBoxes = MovieTest;

TEST_F(OtherMuxersBoxes, GiveTheirFields) {
  // Each call opens another movie in the same `file`, so what it returns is used up before the
  // next call.
  const auto track = [&](const char* name, MediaKind kind) {
    EXPECT_TRUE(file->open(testDataPath(name)) && file->parseTopLevel());
    return file->findTopLevelBoxes<MoovBox>().at(0)->findTrackByKind(kind);
  };
  const auto entries = [&](const char* name, MediaKind kind) {
    return track(name, kind)->stbl()->findChild<StsdBox>();
  };

  const auto* avc = entries("movie/moov-first.mp4", MEDIA_KIND_VIDEO)->findChild<AvcSampleEntry>();
  EXPECT_EQ(std::tuple(avc->width, avc->height), std::tuple(64, 48));
  EXPECT_TRUE(avc->findChild<AvcCBox>() && avc->findChild<ColrBox>());
  const auto* esds = entries("movie/moov-first.mp4", MEDIA_KIND_SOUND)->findPath<Mp4AudioSampleEntry, EsdsBox>();
  EXPECT_EQ(std::tuple(esds->objectTypeIndication, esds->streamType), std::tuple(0x40, 5));
  // Still looks at moov-first.mp4, which the last call opened.
  EXPECT_EQ(file->findTopLevelBoxes<MoovBox>()[0]->findChild<MvhdBox>()->nextTrackId, 3u);

  const PcmFormat pcm = entries("movie/moov-last-pcm24-64bit.mov", MEDIA_KIND_SOUND)->lpcmEntry()->format;
  // Four channels of 24 bits make the 12 bytes per packet.
  EXPECT_EQ(std::tuple(pcm.sampleRate, pcm.channelCount, pcm.bitsPerChannel, pcm.flags, pcm.bytesPerPacket),
            std::tuple(48000.0, 4u, 24u, 12u, 12u));

  const TrakBox* edited = track("movie/edit-lists.mp4", MEDIA_KIND_VIDEO);
  std::vector<std::pair<uint64_t, uint64_t>> edits;
  for (const auto& edit : edited->findPath<EdtsBox, ElstBox>()->entries)
    edits.emplace_back(edit.segmentDuration, edit.mediaTime);
  // A media time of -1 marks an empty edit in the ISO format and shows here as the unsigned
  // 0xFFFFFFFF. The track thus starts with a gap of 14400 before its media plays from 0.
  EXPECT_THAT(edits, ElementsAre(Pair(14400, 0xFFFFFFFF), Pair(115200, 0)));
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((edited->findPath<MdiaBox, HdlrBox>()->handlerType), fourCC("vide"));
  EXPECT_TRUE((edited->stbl()->findPath<StsdBox, HevcSampleEntry, HvcCBox>()));
}

}  // namespace
}  // namespace k7z::test
