// Decode contexts, and the tables that a GPU back-end builds from them.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <numeric>

#include "support/host_clip.h"
#include "support/jpegxs_encoder.h"
#include "support/lattice.h"
#include "support/qrix_movie.h"
#include "support/xyz_camera.h"

namespace k7z::test {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;

using Context = Owned<DecodeContextRecord, K7Z_SAC>;

// Codes are counted from black, so develop() and the half-float checks add a black level before
// they apply the matrix. The four entries differ in brightness and in colour balance, which lets a
// swapped channel show as well as a wrong curve.
constexpr Light kCodes[] = {{300, 500, 350}, {2600, 4000, 3300}, {5200, 6000, 2500}, {5000, 9000, 9500}};

// Paints the four codes as vertical stripes: x runs from 0 to below 1, so 0.6 * 4 truncates to 2
// and picks the third entry, while an x of 1 would index past the end. The description is built
// once and returned by value, so a test may change its tags without touching the others.
ClipDescription stripes() {
  static const ClipDescription clip = clipOfCameraCodes([](double x, double) { return kCodes[size_t(x * 4)]; });
  return clip;
}

// Copies the bytes out, because offsets such as 38 and 58 are not multiples of four and a float or
// integer read through a cast pointer would be misaligned there.
template <class T>
T field(const DecodeContextRecord* record, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const char*>(record) + offset, sizeof value);
  return value;
}

// A back-end's buffers, each of exactly the size that the export may fill.
struct Tables {
  // The initializers of matrix and lattice read record and packed, which works because those two
  // members are declared first. Version 5 takes a 3 x 3 matrix; the others take 3 x 4, whose last
  // column is an offset. A lattice node has three floats, or four when packed: 33 * 33 * 33 * 3 =
  // 107811 floats against 143748.
  Tables(ClipProcessingRecord settings, bool packLattice = false)
      : record(settings),
        packed(packLattice),
        matrix(record.colorVersion == COLOR_VERSION_5 ? 9 : 12),
        lattice(33 * 33 * 33 * (packed ? 4 : 3)) {
    // The -1 marks entries that were not written; RefusalsWriteNothing looks for it after each
    // refused call.
    for (auto& table : tables) table.resize(record.colorVersion == COLOR_VERSION_2 ? 4096 : 65536, -1);
  }

  // Hands the buffers to the export. A test leaves a buffer out by emptying its vector, or the
  // grade by resetting the optional. The settings go in by pointer and may come back changed, as
  // when a kelvin of 5 is raised to 1700.
  ApiStatus fill(const DecodeContextRecord* context) {
    // data() of an empty vector need not be null, so the null pointer is made explicitly.
    const auto orNull = [](std::vector<float>& buffer) { return buffer.empty() ? nullptr : buffer.data(); };
    return K7Z_SAD(context, &record, type, mode, packed, orNull(matrix), orNull(tables[0]), orNull(tables[1]),
                   orNull(tables[2]), orNull(lattice), orNull(clipLevels), orNull(whiteGains), orNull(extra),
                   grade ? &*grade : nullptr);
  }

  // From 16-bit codes to table indexes.
  std::array<size_t, 3> indexesOf(const Light& codes) const {
    // Applies the matrix as a back-end would and scales the result to the table length. It steps
    // four floats to a row, so it does not suit the nine-float matrix of version 5.
    std::array<size_t, 3> indexes;
    for (size_t c = 0; c < 3; ++c) {
      const float* row = &matrix[4 * c];
      // The fourth column is an offset in units of the full range, hence the factor 65535.
      const double code = row[0] * codes[0] + row[1] * codes[1] + row[2] * codes[2] + row[3] * 65535;
      // Clamping comes before scaling and keeps the index inside the table. With 4096 entries a
      // code of 40000 gives 40000 * 4096 / 65536 = 2500, and 65535 gives 4095; with 65536 entries
      // the code is the index.
      indexes[c] = std::clamp(std::lround(code), 0L, 65535L) * tables[0].size() / 65536;
    }
    return indexes;
  }

  // Follows one colour through the exported tables, so fill() must have succeeded first. In the
  // premium full resolution mode the white gains multiply the codes before black is added, so
  // black itself is not scaled; in the other modes the matrix is used alone.
  Rgb develop(Light codes, double black = kXyzCameraBlack) const {
    for (size_t c = 0; c < 3; ++c) codes[c] = black + codes[c] * (mode == DECODE_FULL_RES_PREMIUM ? whiteGains[c] : 1);
    const auto [r, g, b] = indexesOf(codes);
    // Outside version 4 each channel has its own table, whose entry is the output value. Version 4
    // sends the three channels through the first table and lets the lattice mix them, so the
    // second table plays no part.
    if (record.colorVersion != COLOR_VERSION_4) return {tables[0][r], tables[1][g], tables[2][b]};
    return lookUp(lattice, 33, {tables[0][r], tables[0][g], tables[0][b]});
  }

  // For half-float output a table's memory holds 16-bit values packed two to a float, so entry i
  // lies at byte 2 * i.
  double halfFloatAt(size_t table, size_t index) const {
    uint16_t half;
    std::memcpy(&half, reinterpret_cast<const char*>(tables[table].data()) + 2 * index, 2);
    // Decodes a positive normal half: 0x3C00 has exponent 15 and fraction 0, which gives 1024 *
    // 2^(15 - 25) = 1. Zero and negative numbers do not fit this formula.
    return std::ldexp(1024 + (half & 1023), (half >> 10) - 25);
  }

  // Decodes with the settings, mode and pixel type that fill() was given, so that tables and
  // picture describe the same development. It checks with EXPECT because ASSERT cannot be used in
  // a function that returns a value.
  Picture decode(const HostClip& clip) {
    Picture picture(clip, mode, type);
    EXPECT_EQ(picture.decode(clip, 0, &record), STATUS_OK);
    return picture;
  }

  // Keep this and packed ahead of the buffers, whose sizes are derived from them during
  // construction.
  ClipProcessingRecord record;
  OutputPixelType type = PIXEL_RGB16;
  DecodeMode mode = DECODE_QUARTER_RES_GOOD;
  bool packed;
  std::vector<float> matrix;
  std::vector<float> tables[3];
  std::vector<float> lattice;
  std::vector<float> clipLevels = {0, 0, 0}, whiteGains = {0, 0, 0}, extra = {0, 0, 0};
  std::optional<GradeParameterBlock> grade = GradeParameterBlock{};
};

class TableExport : public testing::Test {
 protected:
  HostClip open(const ClipDescription& description) { return HostClip(writeClip(description, folder_.path())); }

  // Moves several settings away from those of the clip at once, so that a table which leaves one
  // of them out departs from the decoded picture.
  static ClipProcessingRecord lookFor(const HostClip& clip, int32_t versionCode) {
    ClipProcessingRecord look = clip.settings();
    look.colorVersion = versionCode;
    look.kelvin = 5000;
    look.tint = 4;
    look.iso = 640;
    look.vesk = look.exposureAdjust = 0.3f;
    look.contrast = 0.2f;
    look.liftGammaGain[2].gain = 0.8f;
    look.gammaCurve = GAMMA_REC709;
    look.colorSpace = COLOR_SPACE_REC709;
    return look;
  }

  // Fills the tables, decodes the clip with the same settings and compares the four stripes within
  // 0.004. A failed ASSERT leaves this helper but not the calling test, which then goes on.
  static void expectToReproduceTheDecode(Tables& tables, const HostClip& clip) {
    ASSERT_EQ(tables.fill(Context(K7Z_ACB(clip))), STATUS_OK);
    const Picture picture = tables.decode(clip);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_THAT(tables.develop(kCodes[i]), Pointwise(DoubleNear(0.004), picture.patch(i, 0, 4, 1))) << i;
  }

  TempFolder folder_;
};

// The clip is a temporary that is gone before the context is read, so the record has to stand on
// its own.
TEST_F(TableExport, AContextHoldsTheHeaderAtFixedOffsets) {
  ClipDescription description = stripes();
  description.tags.u8(175, 1).f32(163, 0.25f).f32(164, 0.75f).f32(100, 2).u16(105, 150).u8(133, 3);
  const Context context(K7Z_ACB(open(description)));
  ASSERT_TRUE(context);
  EXPECT_THAT((field<std::array<uint32_t, 8>>(context, 0)), ElementsAre(466, 0x5A435344, 64, 4, 400, 0, 1, 1));
  EXPECT_THAT((field<std::array<uint8_t, 6>>(context, 32)), ElementsAre(1, 0, 1, 1, 0, 1));
  // The fields are packed without padding: four floats from 38 end at 54, where the next integer
  // starts, followed by a float at 58 and two integers at 62. Tag 105 was written as 150 and reads
  // back as 1.5.
  EXPECT_THAT((field<std::array<float, 4>>(context, 38)), ElementsAre(0.25, 0.75, 2, 1.5));
  EXPECT_EQ(field<int32_t>(context, 54), 3);
  EXPECT_EQ(field<float>(context, 58), 4);
  EXPECT_THAT((field<std::array<uint32_t, 2>>(context, 62)), ElementsAre(1, 1 << 28 | 30));
  // Bytes 71 to 74 are 0x3FC00000 with the high byte first, unlike the numbers before them, which
  // are read in the host's own order.
  EXPECT_THAT((field<std::array<uint8_t, 5>>(context, 70)), ElementsAre(16, 0x3F, 0xC0, 0, 0));  // A gain of 1.5.
  // 251 + 215 = 466, so the zeros reach the end of the record: without paint tags the whole tail
  // stays empty.
  EXPECT_THAT((field<std::array<uint8_t, 215>>(context, 251)), testing::Each(0));

  description.tags.f32(100, 0.5f).u16(232, 0x41).words(233, {1, 2, 3, 4}).floats(263, {2, 1, 3}).u8(236, 50);
  const Context painted(K7Z_ACB(open(description)));
  EXPECT_EQ(field<float>(painted, 58), 0);
  EXPECT_EQ(field<uint16_t>(painted, 251), 0x41);
  EXPECT_THAT((field<std::array<int16_t, 4>>(painted, 254)), ElementsAre(1, 2, 3, 4));
  // Offsets into the paint block are written relative to its start at 254, so these floats are at
  // 424 and the value below is at 440.
  EXPECT_THAT((field<std::array<float, 3>>(painted, 254 + 170)), ElementsAre(2, 1, 3));
  EXPECT_EQ(field<int16_t>(painted, 254 + 186), 50);
  EXPECT_EQ(K7Z_ACB(HostClip("")), nullptr);
}

TEST_F(TableExport, FirstGenerationTablesReproduceTheDecode) {
  ClipDescription description = stripes();
  description.tags.u8(70, 3);
  const HostClip clip = open(description);
  Tables version3(lookFor(clip, COLOR_VERSION_3));
  expectToReproduceTheDecode(version3, clip);

  Tables halves(version3.record);
  halves.type = PIXEL_RGB_HALF;
  ASSERT_EQ(halves.fill(Context(K7Z_ACB(clip))), STATUS_OK);
  // Black is added by hand here, because the test needs the indexes themselves: the tables hold
  // halves, which develop() would read as floats.
  const auto indexes = halves.indexesOf({1024 + kCodes[1][0], 1024 + kCodes[1][1], 1024 + kCodes[1][2]});
  const Rgb decoded = halves.decode(clip).patch(1, 0, 4, 1);
  // The tolerance is one percent of the decoded value, since half-float output is not tied to a
  // range of 0 to 1.
  for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(halves.halfFloatAt(c, indexes[c]), decoded[c], 0.01 * decoded[c]);

  description.name = "B001_C001_0101AB";
  description.cameraModel = 1;
  description.tags.u8(67, 0).u32(72, 0).u8(70, 2).erase(139);
  const HostClip oldest = open(description);
  // Version 2 has tables of 4096 entries, so sixteen neighbouring codes share one.
  Tables version2(lookFor(oldest, COLOR_VERSION_2));
  expectToReproduceTheDecode(version2, oldest);
}

TEST_F(TableExport, Version4TablesReproduceTheDecode) {
  const HostClip clip = open(stripes());
  Tables plain(lookFor(clip, COLOR_VERSION_4));
  // An empty vector becomes a null pointer, which version 4 accepts for its second table. Version
  // 3 refuses the same omission in RefusalsWriteNothing.
  plain.tables[1].clear();
  expectToReproduceTheDecode(plain, clip);
  // With 16-bit output the third table holds codes rather than fractions, and its entries at 1 and
  // 65535 equal their index.
  EXPECT_THAT((std::array{plain.tables[2][1], plain.tables[2][65535]}), ElementsAre(1, 65535));

  Tables premium(plain.record, /*packLattice=*/true);
  premium.mode = DECODE_FULL_RES_PREMIUM;
  expectToReproduceTheDecode(premium, clip);
  // In this mode develop() multiplies by whiteGains itself, so one matrix could serve both modes
  // only if those gains were 1.
  EXPECT_NE(premium.matrix, plain.matrix);
  // The last float of a packed lattice is the fourth component of its last node, which is filled
  // with 1.
  EXPECT_EQ(premium.lattice.back(), 1);

  // The scale leads from the matrix to the first table: mid grey has the Qlog10 code 1/3.
  EXPECT_NEAR(plain.tables[0][std::lround(64 + 0.18 / plain.extra[1] * 65535)], 1.0 / 3, 0.001);

  Tables halves(plain.record);
  halves.type = PIXEL_RGB_HALF;
  // 65536 halves take 131072 bytes, which is 32768 floats. Shrinking matters because resize()
  // alone keeps the old capacity, where a memory checker would not notice a write past the new
  // end.
  halves.tables[2].resize(32768);
  halves.tables[2].shrink_to_fit();
  ASSERT_EQ(halves.fill(Context(K7Z_ACB(clip))), STATUS_OK);
  // The lattice yields fractions, which are scaled by 65535 below to index the third table, the
  // one that holds the halves.
  const Rgb codes = halves.develop(kCodes[2]);
  const Rgb decoded = halves.decode(clip).patch(2, 0, 4, 1);
  for (size_t c = 0; c < 3; ++c)
    EXPECT_NEAR(halves.halfFloatAt(2, std::lround(codes[c] * 65535)), decoded[c], 0.01 * decoded[c]);
}

TEST_F(TableExport, Version5TablesAndPaintReproduceTheDecode) {
  ClipDescription description = stripes();
  description.tags.u16(232, 0x41).words(233, {0, 900, 0, 0}).words(239, {0, 0, 0, 0, 2000}).u8(236, 50);
  description.tags.floats(263, {1.1f, 1, 0.9f});
  const HostClip clip = open(description);
  Tables t(lookFor(clip, COLOR_VERSION_5));
  t.record.gammaCurve = GAMMA_BT1886;
  ASSERT_EQ(t.fill(Context(K7Z_ACB(clip))), STATUS_OK);
  // The bias differs between these channels, so the comparison below can tell if it is applied to
  // the wrong one.
  EXPECT_NE(t.grade->blackBias[0], t.grade->blackBias[1]);

  const Rgb decoded = t.decode(clip).patch(1, 0, 4, 1);
  for (size_t c = 0; c < 3; ++c) {
    // The 3 x 3 matrix has no offset column, so black enters as the initial value. It must be
    // written 64.0: with an integer 64 the sum would be truncated after each term.
    const double code = std::inner_product(kCodes[1].begin(), kCodes[1].end(), &t.matrix[3 * c], 64.0);
    // The order is input bias, gain, flare bias, and last the black bias on the rounded index. A
    // gain of 4096 stands for 1, so 8192 would double a code of 1000 to 2000.
    const double painted = (code + t.grade->inputBias[c]) * t.grade->gain[c] / 4096 + t.grade->flareBias[c];
    // at() throws if the painted index falls outside the table, where operator[] would read
    // foreign memory. The entries are 16-bit codes and are divided by 65535 to compare with the
    // picture.
    EXPECT_NEAR(t.tables[c].at(std::lround(painted) + t.grade->blackBias[c]) / 65535, decoded[c], 0.002);
  }
}

TEST_F(TableExport, AMoviesContextCarriesItsColourModel) {
  constexpr int kWidth = 136, kHeight = 64;
  const Light codes = {3000, 8000, 4400};
  XsMosaic mosaic{kWidth, kHeight};
  // The parities of column and row add up to 0, 1 or 2 and choose the code. Site 137 is column 1
  // of row 1, so it takes the third, 4400, and is stored as 1008 + 1100 = 2108.
  for (int site = 0; site < kWidth * kHeight; ++site)
    mosaic.samples.push_back(static_cast<uint16_t>(1008 + codes[site % 2 + site / kWidth % 2] / 4));
  writeFileBytes(folder_ / "a.mov", buildMovie(qrixMovie(encodeJpegXs(mosaic), kWidth, kHeight)).bytes);
  const HostClip clip(folder_ / "a.mov");
  const Context context(K7Z_ACB(clip));
  EXPECT_EQ(field<uint8_t>(context, 70), 128);
  // Two sets of levels lie 58 bytes apart and must agree in the fields checked here.
  for (const size_t levels : {175, 233}) {
    EXPECT_EQ(field<uint32_t>(context, levels), 800u);
    EXPECT_EQ(field<uint16_t>(context, levels + 4), 4033);
    EXPECT_EQ(field<float>(context, levels + 14), kMovieBlueGain);
  }

  Tables tables(lookFor(clip, COLOR_VERSION_4));
  ASSERT_EQ(tables.fill(context), STATUS_OK);
  // The movie's codes need a black of 64 instead of the default. The mosaic has one flat colour,
  // so a single patch covers the picture.
  EXPECT_THAT(tables.develop(codes, 64), Pointwise(DoubleNear(0.004), tables.decode(clip).patch(0, 0, 1, 1)));

  // A host can write to the record between calls. Either status passes, since what is checked is
  // that a count of 255 still brings the call back with one of them.
  context->color.movie.pointCount = 255;
  EXPECT_THAT(tables.fill(context), testing::AnyOf(STATUS_OK, STATUS_INTERNAL_ERROR));
}

TEST_F(TableExport, RefusalsWriteNothing) {
  using Record = DecodeContextRecord;
  const HostClip clip = open(stripes());
  // Pairs the expected status with an edit that spoils a fresh set of tables and a copy of the
  // context. Cases about what version 3 needs also set the record's version to 3, because version
  // 3 settings against this record are refused by themselves and would hide the reason under test.
  const struct {
    ApiStatus status;
    void (*spoil)(Tables&, Record&);
  } cases[] = {
      {15, [](Tables& t, Record&) { t.record.size = 399; }},
      {4, [](Tables& t, Record&) { t.record.colorVersion = COLOR_VERSION_OF_CLIP; }},
      {4, [](Tables& t, Record&) { t.record.colorVersion = INT32_MAX; }},
      {4, [](Tables& t, Record&) { t.record.colorVersion = COLOR_VERSION_3; }},
      {4, [](Tables& t, Record& r) { t.record.colorVersion = COLOR_VERSION_3, r.colorVersion = 3, t.packed = true; }},
      {4, [](Tables& t, Record& r) { t.record.colorVersion = COLOR_VERSION_3, r.colorVersion = 3, t.tables[1] = {}; }},
      {4, [](Tables& t, Record&) { t.record.colorVersion = COLOR_VERSION_5; }},  // The clip has no paint.
      {4, [](Tables& t, Record&) { t.record.gammaCurve = 22; }},
      {4, [](Tables& t, Record&) { t.record.colorSpace = 19; }},
      {4, [](Tables& t, Record&) { t.mode = DECODE_HALF_RES_GOOD; }},
      {4, [](Tables& t, Record&) { t.type = PIXEL_RGB_HALF, t.record.gradeEnabled = 0; }},
      {4, [](Tables& t, Record&) { t.lattice = {}; }},
      {4, [](Tables& t, Record&) { t.whiteGains = {}; }},
      {4, [](Tables& t, Record&) { t.matrix = {}; }},
      {4, [](Tables& t, Record&) { t.tables[2] = {}; }},
      {4, [](Tables& t, Record& r) { t.record.colorVersion = COLOR_VERSION_5, r.gradeSectionMask = 1, t.grade = {}; }},
      {11, [](Tables& t, Record&) { t.record.colorVersion = COLOR_VERSION_5, t.type = PIXEL_RGB_HALF_ACES; }},
      {8, [](Tables&, Record& r) { r.size = 465; }},
      {8, [](Tables&, Record& r) { r.code ^= 1; }},
      {8, [](Tables&, Record& r) { r.colorScience = 999; }},
  };
  for (const auto& c : cases) {
    Tables tables(clip.settings());
    // Copies the record out of a temporary context, so a case can change it without reaching the
    // next one.
    Record record = *Context(K7Z_ACB(clip));
    c.spoil(tables, record);
    EXPECT_EQ(tables.fill(&record), c.status) << "case " << &c - cases;
    // None of the cases empties the first table, so its first entry exists and must still hold the
    // -1 from the constructor.
    EXPECT_EQ(tables.tables[0][0], -1);
  }

  Tables tables(clip.settings());
  tables.record.kelvin = 5;
  EXPECT_EQ(tables.fill(nullptr), STATUS_INTERNAL_ERROR);
  // The settings are brought into range before the missing context is reported, so a refusal
  // spares the buffers but may still correct the settings record.
  EXPECT_EQ(tables.record.kelvin, 1700);
}

}  // namespace
}  // namespace k7z::test
