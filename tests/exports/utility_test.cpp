// LUTs, the host's file interface, and what a host without extended features is refused.
#include <gmock/gmock.h>

#include <filesystem>

#include "support/host.h"
#include "support/host_clip.h"
#include "support/lattice.h"
#include "support/memory_files.h"
#include "support/qrix_movie.h"
#include "support/scenes.h"

namespace k7z::test {
namespace {

using testing::DoubleNear;
using testing::Pointwise;

class Utility : public testing::Test {
 protected:
  // The destructor body runs before the members are destroyed, so a file interface that a test has
  // installed is taken out while files_ still exists.
  ~Utility() override { K7Z_HAI(); }

  LutWriteStatus write(uint32_t edge, int32_t gamma = GAMMA_HDR2084) {
    return K7Z_HAE(folder_.path().c_str(), edge, COLOR_SPACE_REC2020, gamma, TONE_MAP_HIGH_CONTRAST, ROLL_OFF_HARD,
                   1000);
  }

  // K7Z_HAF is told the edge but not the length of the lattice, so a caller who expects success
  // has to make room for 3 * edge * edge * edge floats. Without a curve, length and scale are 0.
  static bool compute(std::vector<float>& lattice, uint32_t edge, int32_t gamma = GAMMA_HDR2084,
                      std::span<float> curve = {}, int32_t scale = 0) {
    return K7Z_HAF(lattice.data(), edge, curve.data(), static_cast<uint32_t>(curve.size()), scale, COLOR_SPACE_REC2020,
                   gamma, TONE_MAP_HIGH_CONTRAST, ROLL_OFF_HARD, 1000);
  }

  const ClipDescription chart_ = clipOfScene(chartScene, 256, 128);
  TempFolder folder_;
  MemoryFiles files_;
};

TEST_F(Utility, AnExportedTransformDoesWhatTheDecodeDoes) {
  ASSERT_EQ(write(65), LUT_WRITTEN);
  // The clip is written into this folder only further down, so here the first entry is the
  // exported file.
  const std::string name = std::filesystem::directory_iterator(folder_.path())->path().filename();
  EXPECT_THAT(name, testing::EndsWith("_peak_nits_1000_size_65.cube"));
  uint64_t lut = K7Z_HAA(name.c_str(), (folder_ / "").c_str());
  ASSERT_NE(lut, 0u);
  EXPECT_EQ(K7Z_HAD(lut), 65u);
  EXPECT_EQ(K7Z_HAB(lut), folder_ / name);
  std::vector<float> lattice(3 * 65 * 65 * 65);
  ASSERT_TRUE(compute(lattice, 65));

  const HostClip clip(writeClip(chart_, folder_.path()));
  const auto decode = [&](ClipProcessingRecord settings) {
    Picture picture(clip, DECODE_QUARTER_RES_GOOD, PIXEL_RGB16);
    EXPECT_EQ(picture.decode(clip, 0, &settings), STATUS_OK);
    return picture;
  };
  ClipProcessingRecord throughLut = clip.settings();  // Qlog10 in ZAVWideGamutRGB, which the transform starts from.
  const Picture log = decode(throughLut);
  // Copied before the table is set: direct has the decode do the conversion itself, while
  // throughLut keeps the log output and leaves the conversion to the table.
  ClipProcessingRecord direct = throughLut;
  direct.colorSpace = COLOR_SPACE_REC2020;
  direct.gammaCurve = GAMMA_HDR2084;
  direct.outputToneMap = TONE_MAP_HIGH_CONTRAST;
  direct.highlightRollOff = ROLL_OFF_HARD;
  direct.peakNits = 1000;
  throughLut.creativeLut = lut;
  throughLut.creativeLutEnabled = 1;
  const Picture expected = decode(direct), actual = decode(throughLut);
  EXPECT_NE(actual.bytes, log.bytes);
  // The cells lie in four columns and two rows: cell 5 is column 5 % 4 = 1, row 5 / 4 = 1.
  // Decoding through the table must come within 0.002 of the direct decode; looking the log
  // picture up in the computed lattice may differ by 0.01.
  for (size_t cell = 0; cell < 8; ++cell) {
    const auto patch = [&](const Picture& picture) { return picture.patch(cell % 4, cell / 4, 4, 2); };
    EXPECT_THAT(patch(actual), Pointwise(DoubleNear(0.002), patch(expected))) << cell;
    EXPECT_THAT(lookUp(lattice, 65, patch(log)), Pointwise(DoubleNear(0.01), patch(expected))) << cell;
  }

  // Each load has its release. The name that the table gives loads it again.
  uint64_t second = K7Z_HAA(K7Z_HAB(lut), nullptr);
  EXPECT_EQ(second, lut);
  K7Z_HAC(&second);
  // Releasing twice through the same variable must cost one load only: second ends as 0, and the
  // load that lut stands for still answers with edge 65.
  K7Z_HAC(&second);
  EXPECT_EQ(std::pair(second, K7Z_HAD(lut)), std::pair(uint64_t{0}, 65u));
  K7Z_HAC(&lut);
  K7Z_HAC(nullptr);
  // throughLut still holds the number of the released table, which now has neither edge nor name.
  // Decoding with it still enabled gives the plain log picture.
  EXPECT_EQ(K7Z_HAD(throughLut.creativeLut), 0u);
  EXPECT_EQ(K7Z_HAB(throughLut.creativeLut), nullptr);
  EXPECT_EQ(decode(throughLut).bytes, log.bytes);
}

TEST_F(Utility, TransformsRefuseWhatTheyCannotMake) {
  std::vector<float> lattice(3 * 17 * 17 * 17, -1), curve(65537, -1);
  // Edges 16 and 66 lie just outside 17 and 65, which succeed elsewhere in these tests. Gamma 15
  // gets past the argument check in the missing-folder call below, so the first two pairs are
  // refused for their edge and the other three for their gamma.
  for (const auto& [edge, gamma] : {std::pair(16u, 15), {66u, 15}, {17u, GAMMA_ACES_CC}, {17u, 77}, {17u, -1}}) {
    EXPECT_EQ(write(edge, gamma), LUT_BAD_ARGUMENTS) << edge << " " << gamma;
    EXPECT_FALSE(compute(lattice, edge, gamma));
  }
  // The length is one too short or far too long, or it is the 1024 that succeeds below and the
  // scale is 0.
  for (const auto& [length, scale] : {std::pair(1023, 1), {65537, 1}, {1024, 0}})
    EXPECT_FALSE(compute(lattice, 17, GAMMA_BT1886, std::span(curve).first(length), scale));
  EXPECT_FALSE(K7Z_HAF(nullptr, 17, nullptr, 0, 0, 1, 15, 1, 3, 100));
  EXPECT_EQ(K7Z_HAE(nullptr, 17, 1, 15, 1, 3, 100), LUT_BAD_ARGUMENTS);
  EXPECT_EQ(K7Z_HAE((folder_ / "missing").c_str(), 17, 1, 15, 1, 3, 100), LUT_WRITE_FAILED);
  EXPECT_EQ(K7Z_HAA("missing.cube", nullptr) + K7Z_HAA(nullptr, nullptr), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
  EXPECT_EQ(lattice[0], -1);

  ASSERT_TRUE(compute(lattice, 17, GAMMA_BT1886, std::span(curve).first(1024), 4095));
  // Entries 1023 and 1024: the last one asked for reaches the scale, 4095, and the one after it
  // still holds -1, so the call stayed within the given length.
  EXPECT_THAT(std::span(curve).subspan(1023, 2), testing::ElementsAre(testing::FloatNear(4095, 1), -1));
}

TEST_F(Utility, AClipInMemoryDecodesThroughTheHostsInterface) {
  ClipDescription description = chart_;
  description.frameCount = 4;
  description.framesPerSegment = 2;
  for (const BuiltSegment& segment : buildClip(description)) files_.put("/memory/" + segment.fileName, segment.bytes);
  const std::string path = files_.paths().front();
  const HostClip onDisk(writeClip(description, folder_.path()));
  Picture expected(onDisk, DECODE_FULL_RES_PREMIUM, PIXEL_RGB16), actual = expected;
  // Decoded before the interface is installed, so that the reads for the expected picture go to
  // the folder on disk.
  ASSERT_EQ(expected.decode(onDisk, 3), STATUS_OK);

  K7Z_HAH(&files_);
  // A null interface leaves the installed one in place: the memory path is still recognised on the
  // next line.
  K7Z_HAH(nullptr);
  EXPECT_EQ(K7Z_HAJ(path.c_str()), CLIP_KIND_K7Z);
  {
    const HostClip clip(path);
    ASSERT_EQ(actual.decode(clip, 3), STATUS_OK);
    EXPECT_EQ(actual.bytes, expected.bytes);
  }
  EXPECT_EQ(files_.openFileCount(), 0u);
  // The fixture's destructor makes this call again, so it has to work with no interface installed.
  K7Z_HAI();
  EXPECT_EQ(K7Z_AAD(HostClip(path)), CLIP_OPEN_FAILED);
}

TEST_F(Utility, FilesAreToldApartByTheirFirst8KiB) {
  const Bytes clip = buildClip(chart_)[0].bytes;
  // 8192 bytes are enough to recognise a clip; the same bytes without the last one are not.
  files_.put("start", std::span(clip).first(8192));
  files_.put("short", std::span(clip).first(8191));
  files_.put("other", Bytes(9000, 'x'));
  files_.put("movie", buildMovie(qrixMovie(Bytes(9000), 200, 96)).bytes);
  K7Z_HAH(&files_);
  EXPECT_EQ(K7Z_HAJ("start"), CLIP_KIND_K7Z);
  EXPECT_EQ(K7Z_HAJ("movie"), CLIP_KIND_QRIX_MOVIE);
  for (const char* path : {"short", "other", "missing", static_cast<const char*>(nullptr)})
    EXPECT_EQ(K7Z_HAJ(path), CLIP_KIND_NONE);
}

TEST_F(Utility, AFramesMetadataReadsTheSameByKeyAndByIndex) {
  ClipDescription description = chart_;
  description.tags.f32(8, 2083.6f);
  const HostClip clip(writeClip(description, folder_.path()));
  const HostStore store;
  ASSERT_EQ(K7Z_ABG(clip, store, 0), STATUS_OK);

  using Views = std::tuple<MetadataItemType, uint32_t, float, std::string>;
  std::map<std::string, Views> items;
  for (uint64_t i = 0; i < K7Z_BAC(store); ++i) {
    TextSink key, text;
    K7Z_BAE(store, i, &key);
    K7Z_BAI(store, i, &text);
    const char* name = key.text.c_str();
    items[name] = {K7Z_BAM(store, i), K7Z_BAG(store, i), K7Z_BAK(store, i), text.text};
    EXPECT_TRUE(K7Z_BAD(store, name));
    EXPECT_EQ(items[name], Views(K7Z_BAL(store, name), K7Z_BAF(store, name), K7Z_BAJ(store, name), store.text(name)));
  }
  // Equal sizes mean that no key came up twice. This has to come before the lookups below, since
  // operator[] adds an empty entry for a missing key.
  EXPECT_EQ(items.size(), K7Z_BAC(store));
  EXPECT_EQ(items["iso"], Views(METADATA_TYPE_INT, 800, 800, "800"));
  EXPECT_EQ(items["exposure_time"], Views(METADATA_TYPE_FLOAT, 2084, 2083.6f, "2083.6"));
  // For a string, both numeric views give 11, the number of characters in 01:00:00:00.
  EXPECT_EQ(items["frame_edge_timecode"], Views(METADATA_TYPE_STRING, 11, 11, "01:00:00:00"));
  EXPECT_TRUE(K7Z_BAD(store, "Exposure_Time"));
}

// Each of these calls succeeds in tests/extended/.
TEST_F(Utility, TwelveExportsAndTwoQueriesNeedExtendedFeatures) {
  ClipDescription description = chart_;
  description.tags.raw(0x3000 | 149, {1, 1});  // An interchangeable filter has colour-science sets.
  description.tracks = {{.code = "LENS", .items = {bytesOf("near")}}};
  const HostClip clip(writeClip(description, folder_.path()));
  const Bytes atom = frameAtom(description);
  const HostStore store;
  ClipProcessingRecord record = clip.settings();
  Picture picture(clip, DECODE_QUARTER_RES_GOOD, PIXEL_RGB16);
  const FrameDecodeRequest request = picture.request();
  const ColorMatchPick picks[] = {{clip, 0, 0, 0}, {clip, 0, 1, 1}};
  ColorMatchRecord gains{0x5A ^ 0x80 ^ 0x40, 1, {}, 1, 2, 0.5f};
  alignas(4096) static char page[4096];
  uint64_t size = sizeof page;
  uint32_t word = 0;
  int32_t number = 0;
  uint8_t flag = 0;

  EXPECT_THAT((std::array{K7Z_SAA(atom.data(), atom.size(), store, nullptr, nullptr),
                          K7Z_SAB(atom.data(), atom.size(), &request), K7Z_SAB(nullptr, 0, nullptr),
                          K7Z_SAE(atom.data(), atom.size(), &record), K7Z_SAG(picks, 2, 0),
                          K7Z_ACX(clip, 0, page, &size), K7Z_ADA(clip, &flag, &number, nullptr, 0)}),
              testing::Each(STATUS_INTERNAL_ERROR));
  // With this call the twelve exports are complete: six above, where K7Z_SAB is called twice, and
  // five below. K7Z_ACS and K7Z_ACT are there for the two queries.
  K7Z_ACY(clip, 1);
  EXPECT_THAT((std::array<uint64_t, 7>{K7Z_SAF(atom.data(), atom.size(), &word, &word), K7Z_ACV(clip, &word),
                                       K7Z_ACU(clip, 1, &number) != nullptr, K7Z_ACW(clip, &size),
                                       K7Z_ACZ(clip, &gains, COLOR_MATCH_IMPORT), K7Z_ACS(clip, CLIP_HAS_COLOR_MATCH),
                                       K7Z_ACT(clip, SENSOR_COLOR_SCIENCE_SETS)}),
              testing::Each(0));

  // The other tests of this folder use the rest of these families.
  EXPECT_EQ(K7Z_SAH(atom.data(), atom.size(), &word, &word), STATUS_OK);
  EXPECT_EQ(K7Z_SAI(atom.data(), atom.size(), &size, &size, &size, &word), STATUS_OK);
}

}  // namespace
}  // namespace k7z::test
