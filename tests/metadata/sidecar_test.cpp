/*
 * Tests reading and writing the XML sidecar that lies beside a clip and holds its look, exposure
 * blend settings, user information, frame rate override and pixel mask. Small helpers compose
 * sidecar text, the fixture puts it at a path in a temporary folder, and the tests read it through
 * the public functions or write with them and inspect the resulting text. The writers share one
 * file, so much here checks that one of them leaves the others' content alone, or the whole file
 * when it cannot be parsed, read or saved. Tests of failing files install an in-memory file
 * interface and remove it before it goes out of scope.
 */
#include "metadata/sidecar/sidecar.h"

#include <gmock/gmock.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <thread>

#include "color/lut/lut_registry.h"
#include "color/settings/processing_record.h"
#include "metadata/sidecar/sidecar_document.h"
#include "runtime/file_io.h"
#include "support/bytes.h"
#include "support/memory_files.h"
#include "support/test_data.h"

namespace k7z::test {
namespace {

using namespace std::string_literals;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

const std::string kMarker = "<VYM2_ZMD_REQUIRES_ZAVLAB_50_OR_ABOVE/>";

std::string value(const std::string& name, const std::string& text) { return "<" + name + " value='" + text + "'/>"; }

// The primary value p must select the second entry. The first is a decoy whose kelvin of 9999
// shows up if the wrong look is read, and the second is an element called any, so the id has to
// decide and not the element name.
std::string lookList(const std::string& settings, const std::string& moduleName = "K7ZIPS") {
  return "<primary value='p'/><looklist><look id='other'><lookmodules><module name='K7ZIPS'>" +
         value("kelvin", "9999") + "</module></lookmodules></look><any id='p'><lookmodules><module name='" +
         moduleName + "'>" + settings + "</module></lookmodules></any></looklist>";
}

std::string looks(const std::string& content) { return "<looks>" + content + "</looks>"; }
std::string looks2(const std::string& content) { return "<looks2 colorversion='3'>" + content + "</looks2>"; }

std::string sidecar(const std::string& content, const std::string& signature = "K7ZSDK 7.1.0 x") {
  return "<sidecar version='2.0' lastModifiedBy='" + signature + "'>\r\n" + content + "</sidecar>\r\n";
}

// Only the opening text can be replaced. A level may therefore carry a false end tag or a false
// "/>" while the real depth stays the same.
std::string nested(size_t depth, const std::string& level = "<a>") {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += level;
  for (size_t i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// Every stored field differs from its default and from its neighbours, and has at most five decimals.
ClipProcessingRecord unusualRecord() {
  ClipProcessingRecord r = defaultProcessingRecord();
  r.kelvin = 3200.5f, r.tint = -3.25f, r.exposure = 1.5f, r.iso = 1600, r.exposureAdjust = -0.125f;
  r.redGain = 1.1f, r.greenGain = 1.2f, r.blueGain = 1.3f;
  r.saturation = 1.4f, r.contrast = 0.15f, r.brightness = 1.6f, r.hqv = 0.17f, r.shadow = 0.18f, r.vesk = 1.9f;
  r.gammaCurve = GAMMA_QLOG10, r.colorSpace = COLOR_SPACE_ZAV_WIDE_GAMUT;
  r.blackLevel = 90, r.whiteLevel = 700, r.toneGamma = 0.7f;
  r.detail = 1, r.sharpness = 3, r.denoise = 5, r.deb = 1, r.flashingPixelAdjust = FLASHING_PIXEL_FPMM;
  r.cdlSaturation = 0.8f, r.cdlEnabled = 0, r.outputToneMap = 2, r.highlightRollOff = 4;
  r.maskLineAdjust = 1, r.lensCorrection = 2;
  float step = 0;
  // Multiples of 1/32 are exact in a float and need at most five decimals, such as 0.03125, so
  // they survive being written as text with five decimals.
  const auto next = [&] { return ++step / 32; };
  for (CurvePoints* curve : {&r.lumaCurve, &r.redCurve, &r.greenCurve, &r.blueCurve}) {
    // The step grows by five for each curve, so the curves start at 0, 0.0625, 0.125 and 0.1875,
    // and a mix-up of two curves shows in x as well as in y.
    const float base = step / 80;
    for (int i = 0; i < 5; ++i) curve->points[i] = {base + 0.125f * static_cast<float>(i), next()};
  }
  step = 0;
  for (LiftGammaGain& channel : r.liftGammaGain) channel = {next(), next(), next()};
  // The steps go on from the nine used above, so the slopes are 10/32, 13/32 and 16/32. The layout
  // test expects them as 0.31250 0.40625 0.50000.
  for (SlopeOffsetPower& channel : r.cdlSop) channel = {next(), next(), next()};
  return r;
}

class Sidecar : public testing::Test {
 protected:
  void put(const std::string& text) { writeFileText(path, text); }
  std::string text() const { return readFileText(path); }

  ClipProcessingRecord look(bool* extendedHighlights = nullptr) {
    // Starting from the defaults means that whatever the file does not give shows up as a default
    // value in the result.
    ClipProcessingRecord record = defaultProcessingRecord();
    EXPECT_EQ(readLooks(path, record, extendedHighlights, lookLut), LookReadResult::Read);
    return record;
  }
  ClipProcessingRecord lookOf(const std::string& settings) {
    put(sidecar(looks(lookList(settings))));
    return look();
  }
  void store(const ClipProcessingRecord& record, bool extendedHighlightsOff = false) {
    EXPECT_EQ(writeLooks(path, record, extendedHighlightsOff), LookWriteResult::Saved);
  }
  // Tries each of the three writers, since they all have to refuse a file that they cannot take
  // over whole.
  void expectEveryWriteFails() {
    EXPECT_EQ(writeLooks(path, defaultProcessingRecord(), false), LookWriteResult::Failed);
    EXPECT_FALSE(writeBlendSettings(path, blend, BlendChoice::Blend));
    EXPECT_FALSE(writeUserInfo(path, "XMP", "x"));
  }

  // Must stay declared before path, which is initialised from it.
  TempFolder folder;
  std::string path = folder / "clip.ZMD";
  HeldLut lookLut;  // that of the last look read
  ExposureBlendRecord blend{1, 16, BLEND_VELMOTION, 0.25f};
};

TEST_F(Sidecar, ALookComesBackWithEveryStoredField) {
  // A cube of edge 17 needs 17 * 17 * 17 = 4913 lines. The ampersand in the file name has to be
  // escaped in the XML and restored on reading.
  std::string cube = "LUT_3D_SIZE 17\n";
  for (int i = 0; i < 17 * 17 * 17; ++i) cube += "0.5 0.5 0.5\n";
  writeFileText(folder / "a & b.cube", cube);
  ClipProcessingRecord record = unusualRecord();
  record.creativeLut = loadCubeLut("a & b.cube", path);
  record.creativeLutEnabled = 1;
  ASSERT_NE(record.creativeLut, 0u);

  store(record, true);
  // Starts as true, so that the false expected below can only come from the file.
  bool extendedHighlights = true;
  EXPECT_EQ(bytesOfRecord(look(&extendedHighlights)), bytesOfRecord(record));
  EXPECT_FALSE(extendedHighlights);

  const std::string first = text();
  EXPECT_THAT(first, HasSubstr("lut_path=\"" + folder / "a &amp; b.cube" +
                               R"(" edge_length="17" lut_enabled="true" enabled="true")"));
  // Writing the same record again must not add or move anything.
  store(record, true);
  EXPECT_EQ(text(), first);
  // Highlights that are not switched off are stored as the absence of the element, so the one
  // written before has to be removed.
  store(record, false);
  EXPECT_THAT(text(), Not(HasSubstr("exthighlights")));
}

TEST_F(Sidecar, ANewFileHasTheLayoutThatOtherSoftwareReads) {
  store(unusualRecord());
  const std::string file = text();
  EXPECT_THAT(file, StartsWith(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
<!DOCTYPE ZAVXIF>
<sidecar version="2.0" type="ZSX" lastModifiedBy="K7ZSDK 9.2.1 K7ZSDK )"));

  // Each search starts where the last fragment was found, so the fragments must occur in this
  // order. That is how repeated names such as gain and deb are told apart: deb is a bool at the
  // end of the first section's module and an int in looks2.
  size_t position = 0;
  for (const char* fragment :
       {" 20260608\">\n    <looks>\n        <VYM2_ZMD_REQUIRES_ZAVLAB_50_OR_ABOVE />\n        <primary type=\"guid\" "
        "value=",
        "<looklist>",
        "<look id=",
        "<lookmodules>",
        R"(<module name="K7ZIPS" order="0">)",
        R"(<iso type="int" value="1600" />)",
        "<denoise ",
        R"(<kelvin type="float" value="3200.50000" />)",
        "<tint ",
        R"(<flashingpixeladjust type="int" value="1179667789" />)",
        "<lumacurve>",
        "<blackx ",
        "<toey ",
        "<midx ",
        "<kneey ",
        "<whitey ",
        "<redcurve>",
        "<greencurve>",
        "<bluecurve>",
        R"(<colorspace type="int" value="0A" />)",
        R"(<gammaspace type="int" value="9G10" />)",
        "<sharpness ",
        "<detail ",
        "<blacklevel ",
        "<whitelevel ",
        "<hqv ",
        "<vesk ",
        "<shadow ",
        "<saturation ",
        "<brightness ",
        "<contrast ",
        "<tonegamma ",
        "<exposurecompensation ",
        "<liftgammagain>",
        "<lift>",
        R"(<green type="float" value="0.12500" />)",
        "<gamma>",
        "<gain>",
        "</liftgammagain>",
        "<gain>",
        "<deb type=\"bool\" value=\"true\" />\n                    </module>",
        R"(<looks2 colorversion="3">)",
        R"(<deb type="int" value="1" />)",
        "<colorversion ",
        "<exposureadjust ",
        "<highlightrolloff ",
        "<outputtonemap ",
        R"(<creative3dlut type="path" lut_path="" edge_length="0" lut_enabled="false" enabled="true" />)",
        R"(<cdl cdl_path="" ccid="">)",
        "<Slope>0.31250 0.40625 0.50000</Slope>",
        "<Offset>",
        "<Power>",
        "<Saturation>0.80000</Saturation>",
        R"(<cdlenabled type="bool" value="false" />)",
        "<masklineadjust ",
        "<lenscorrection>",
        R"(<distortion type="int" value="2" />)"}) {
    position = file.find(fragment, position);
    ASSERT_NE(position, file.npos) << fragment;
  }
}

TEST_F(Sidecar, TheColorVersionChoosesTheSectionsWritten) {
  ClipProcessingRecord record = unusualRecord();
  // This version has no section to go into, so nothing is written and no file is made.
  record.colorVersion = COLOR_VERSION_2;
  EXPECT_EQ(writeLooks(path, record, false), LookWriteResult::NothingToWrite);
  EXPECT_FALSE(std::filesystem::exists(path));

  record.colorVersion = COLOR_VERSION_3;
  // A record of this version goes into looks alone when the file has no looks2. The marker has to
  // go as well, because it makes readers prefer looks2.
  put(sidecar(looks(kMarker)));
  store(record);
  EXPECT_THAT(text(), AllOf(Not(HasSubstr("looks2")), Not(HasSubstr("VYM2"))));
  EXPECT_EQ(look().kelvin, record.kelvin);

  // The default record puts a looks2 section into the file. The next write must then update that
  // section too, and it stores COLOR_VERSION_3 as colorversion 2, which sends readers back to
  // looks.
  store(defaultProcessingRecord());
  store(record);
  EXPECT_THAT(text(), HasSubstr(R"(<looks2 colorversion="2">)"));
  EXPECT_EQ(look().colorVersion, COLOR_VERSION_3);
  EXPECT_EQ(look().kelvin, record.kelvin);
}

TEST_F(Sidecar, WritingKeepsWhatItDoesNotKnow) {
  // Everything outside the known settings has to survive: the comment before the root, the unknown
  // element, the decoy look and the CDATA. Quotes and character references may change form, as
  // &#xE9; does when it becomes the two UTF-8 bytes of the same character.
  put("<!-- <note> -->" +
      sidecar(looks(lookList("<future a='1'>\xC3\xA9 &#xE9;</future>" + value("gradingcontrast", "0.9"))) +
              "<plugin><![CDATA[<x>]]></plugin>"));
  ClipProcessingRecord record = unusualRecord();
  record.colorVersion = COLOR_VERSION_3;
  store(record);
  EXPECT_THAT(text(), AllOf(HasSubstr("<!-- <note> -->"), HasSubstr("<future a=\"1\">\xC3\xA9 \xC3\xA9</future>"),
                            HasSubstr(R"(<kelvin value="9999" />)"), HasSubstr("<![CDATA[<x>]]>")));
  // On reading, gradingcontrast wins over contrast. Had the old 0.9 been left in place, it would
  // hide the contrast just written.
  EXPECT_EQ(look().contrast, record.contrast);
}

TEST_F(Sidecar, ValuesAreReadLeniently) {
  const ClipProcessingRecord r =
      lookOf(value("kelvin", " +3200.5K") + value("tint", "nan") + value("exposurecompensation", "1e60") +
             "<saturation/>" + value("deb", "TRUE") + value("contrast", "0.5") + value("gradingcontrast", "0.3") +
             value("flashingpixeladjust", "5") + value("iso", "700") +
             "<creative3dlut lut_enabled='true' type='path' "
             "lut_path='missing.cube'/><cdl><ColorCorrection><SOPNode><Slope>0.5 "
             "1.5</Slope><Power/></SOPNode></ColorCorrection></cdl>");
  // A leading space, a plus sign and a trailing unit are accepted, so " +3200.5K" is 3200.5. An
  // exposure of 1e60 is held to 7, and an element without a value leaves the default.
  EXPECT_EQ(std::tuple(r.colorVersion, r.kelvin, r.tint, r.exposure, r.saturation),
            std::tuple(2, 3200.5f, 0.f, 7.f, 1.f));
  // An ISO of 700 becomes 640, and an unknown flashing pixel value becomes 0.
  EXPECT_EQ(std::tuple(r.deb, r.contrast, r.flashingPixelAdjust, r.iso), std::tuple(1, 0.3f, 0u, 640u));
  // A LUT that cannot be loaded leaves the look without one, and switched off, although the file
  // says it is enabled.
  EXPECT_EQ(std::tuple(r.creativeLut, r.creativeLutEnabled), std::tuple(0u, 0));
  // The slope gives two numbers for three channels, so the third keeps 1.
  EXPECT_EQ(std::tuple(r.cdlSop[0].slope, r.cdlSop[1].slope, r.cdlSop[2].slope), std::tuple(0.5f, 1.5f, 1.f));

  // The codes are text and not plain numbers: 1C gives 18, 9Z gives 9, and 7 and 14 both give 1.
  for (const auto& [code, space] :
       {std::pair{"1C", 18}, {"6A", 8}, {"7", 1}, {"14", 1}, {"101", 6}, {"5", 5}, {"9Z", 9}})
    EXPECT_EQ(lookOf(value("colorspace", code)).colorSpace, space) << code;
  for (const auto& [code, gamma] : {std::pair{"12PQ", 14}, {"13", 15}, {"17", 15}, {"22", 15}, {"21", 21}})
    EXPECT_EQ(lookOf(value("gammaspace", code)).gammaCurve, gamma) << code;
}

TEST_F(Sidecar, AFileWithoutALookLeavesTheRecord) {
  ClipProcessingRecord record = unusualRecord();
  // No file has been written yet, so this is the case of a missing sidecar.
  EXPECT_EQ(readLooks(path, record, nullptr, lookLut), LookReadResult::NoLooks);
  // An empty file, a looks2 section without looks, and a sidecar of version 2.1 all count as
  // having no look.
  for (const std::string& file :
       {""s, sidecar(looks2(lookList(""))), "<sidecar version='2.1'>" + looks(lookList("")) + "</sidecar>"}) {
    put(file);
    EXPECT_EQ(readLooks(path, record, nullptr, lookLut), LookReadResult::NoLooks);
  }
  // Callers can pass a record that is already filled in, and it comes back byte for byte the same.
  EXPECT_EQ(bytesOfRecord(record), bytesOfRecord(unusualRecord()));
  put(sidecar(looks(lookList("", "other"))));
  EXPECT_EQ(readLooks(path, record, nullptr, lookLut), LookReadResult::ModuleMissing);
  // Unlike the cases above, a look without the module does change the record: its color version is
  // set.
  EXPECT_EQ(record.colorVersion, COLOR_VERSION_3);
}

TEST_F(Sidecar, TheNewerSectionIsReadAndOtherWritesDoNotChangeThat) {
  const std::string first = lookList(value("kelvin", "3000"));
  const std::string second = lookList(value("kelvin", "4000") + value("exposureadjust", "2"));
  // Each case expects color version, kelvin and exposure adjustment. The kelvin of looks2 is used
  // only with the marker, a recent enough signature and colorversion 3. In the second and third
  // case the look comes from looks, yet exposureadjust is still taken from looks2, as looks has no
  // such value.
  const std::pair<std::string, std::tuple<int, float, float>> cases[] = {
      {sidecar(looks(kMarker + first) + looks2(second)), {3, 4000, 2}},
      {sidecar(looks(first) + looks2(second)), {2, 3000, 2}},
      {sidecar(looks(kMarker + first) + looks2(second), "K7ZSDK 6.0.1"), {2, 3000, 2}},
      {sidecar(looks(kMarker + first) + "<looks2 colorversion='2'>" + second + "</looks2>"), {2, 3000, 0}},
      {sidecar(looks(kMarker + first) + looks2("")), {2, 3000, 0}},
  };
  for (const auto& [file, expected] : cases) {
    SCOPED_TRACE(file);
    put(file);
    const ClipProcessingRecord before = look();
    EXPECT_EQ(std::tuple(before.colorVersion, before.kelvin, before.exposureAdjust), expected);

    // These writes touch other parts of the same file. In the case signed 6.0.1, a renewed
    // signature alone would make looks2 win at the next read and change the look from 3000 to
    // 4000.
    EXPECT_TRUE(writeUserInfo(path, "XMP", "x"));
    EXPECT_TRUE(writeBlendSettings(path, blend, BlendChoice::TrackX));
    EXPECT_EQ(bytesOfRecord(look()), bytesOfRecord(before));
    EXPECT_EQ(readBlendSettings(path, blend), BlendChoice::TrackX);

    // After a look has been written, the same record must come back whichever section was in force
    // before.
    store(unusualRecord());
    EXPECT_EQ(bytesOfRecord(look()), bytesOfRecord(unusualRecord()));
  }
}

TEST_F(Sidecar, AMalformedFileIsNeitherReadNorTouched) {
  const std::string good = sidecar(looks(lookList("")));
  // Gives one element 257 attributes, which is more than the parser accepts.
  std::string attributes;
  for (int i = 0; i < 257; ++i) attributes.append(" a").append(std::to_string(i)).append("=1");
  // The nested(64) case lies inside the root and so reaches a depth of 65, one more than is
  // allowed. The deep cases put end tags or "/>" where they do not count, such as in an attribute
  // value, a comment or a broken character reference.
  const std::string malformed[] = {
      good.substr(0, good.size() / 2),
      sidecar(looks(lookList("")) + "<a></b>"),
      "not XML",
      "<?xml version '1.0'?>" + good,
      sidecar(looks(lookList("")) + nested(64)),
      sidecar(looks(lookList("")) + "<a" + attributes + " />"),
      // Each of these hides its depth from a simple count, and would overflow the stack.
      sidecar(nested(100000, "<a b='/>'>")),
      sidecar(nested(100000, "<a><!--</a>-->")),
      sidecar(nested(100000, "<a>&#x</a>x41;")),
      "<?xml version='1.0'?>" + sidecar(nested(100000, "<a>\xF0</a>")),
      "<?xml a=' version=' ?><!-- '?>" + sidecar(nested(100000)) + "-->",
      "<?xml version='1.0'?><sidecar>\xF0",
  };
  for (const std::string& file : malformed) {
    SCOPED_TRACE(file.substr(0, 100));
    put(file);
    ClipProcessingRecord record = defaultProcessingRecord();
    EXPECT_EQ(readLooks(path, record, nullptr, lookLut), LookReadResult::NoLooks);
    expectEveryWriteFails();
    // Comparing inside EXPECT_TRUE, like cutting the trace to 100 characters, keeps a failure from
    // printing a text of more than a megabyte.
    EXPECT_TRUE(text() == file);
  }

  // The look before the tail can still be read, but a rewrite is refused. The s suffix matters for
  // the second tail, as a plain C string would end at its leading zero byte.
  for (const std::string& tail : {"trailing text"s, "\0<more/>"s}) {
    put(good + tail);
    look();
    expectEveryWriteFails();
  }
  // These are the accepted neighbours of the cases above: 63 levels inside the root, a byte order
  // mark before the declaration, and an empty file.
  for (const std::string& file : {sidecar(nested(63)), "\xEF\xBB\xBF<?xml version='1.0'?>" + good, ""s}) {
    put(file);
    store(defaultProcessingRecord());
  }
}

TEST_F(Sidecar, FailedReadsAndWritesAreReported) {
  MemoryFiles files;
  installIoInterface(&files);
  store(defaultProcessingRecord());
  const Bytes saved = files.get(path);
  // The count of reads so far is the index of the next one, so exactly the next read fails.
  // Writing has to read the file first, and must not replace content that it could not see.
  files.failingRead = files.reads;
  EXPECT_FALSE(writeUserInfo(path, "XMP", "x"));
  // The failing read is behind us by now. This time the name is refused, as 0xF0 alone is not
  // valid UTF-8.
  EXPECT_FALSE(writeUserInfo(path, "\xF0", "x"));
  EXPECT_EQ(files.get(path), saved);
  files.failingWrite = files.writes;
  EXPECT_FALSE(writeUserInfo(path, "XMP", "x"));
  // A failed save must leave the old content in place.
  EXPECT_EQ(files.get(path), saved);
  // Only a file that gives no first byte is as empty as its size says.
  files.put(path, {});
  EXPECT_TRUE(writeUserInfo(path, "XMP", "x"));
  // From here on files are on disk again, which the missing folder below needs.
  removeIoInterface();

  path = folder / "missing/clip.ZMD";
  expectEveryWriteFails();
}

// A missing or empty file holds no look, and one that is there but cannot be read whole may hold one.
TEST_F(Sidecar, AFileThatCannotBeReadIsToldFromAMissingOne) {
  MemoryFiles files;
  installIoInterface(&files);
  // Builds a new document on each call, so every check reads the file afresh.
  const auto unreadable = [&] { return SidecarDocument(path).unreadable(); };
  EXPECT_FALSE(unreadable());
  files.put(path, {});
  EXPECT_FALSE(unreadable());
  store(defaultProcessingRecord());
  EXPECT_FALSE(unreadable());
  EXPECT_TRUE(SidecarDocument(path).root());

  files.failingRead = files.reads;
  EXPECT_TRUE(unreadable());
  files.failingSize = files.sizes;  // A size of 0 for a file that gives a first byte.
  EXPECT_TRUE(unreadable());
  // One byte at offset 2^40 gives the file a size far beyond what is loaded, without storing that
  // much.
  files.putAt(path, uint64_t{1} << 40, bytesOf("x"));
  EXPECT_TRUE(unreadable());

  // An empty sidecar beside the whole copy that a failed save left: the copy stands in, so it must be read too.
  files.put(path, {});
  store(defaultProcessingRecord());
  // The copy has the sidecar's name with .new appended, and is used when the sidecar itself is
  // empty.
  files.put(path + ".new", files.get(path));
  files.put(path, {});
  EXPECT_FALSE(unreadable());
  EXPECT_TRUE(SidecarDocument(path).root());
  files.failingRead = files.reads + 1;  // After the probe of the empty sidecar's first byte.
  EXPECT_TRUE(unreadable());
  removeIoInterface();
}

TEST_F(Sidecar, AnOversizedFileIsNeitherMadeNorLoaded) {
  MemoryFiles files;
  installIoInterface(&files);
  // User information is stored as Base64, which turns three bytes into four characters. Three
  // quarters of the limit thus fill the limit exactly, and the markup around them takes the file
  // over it.
  EXPECT_FALSE(writeUserInfo(path, "XMP", std::string(sidecar::kMaxSidecarSize / 4 * 3, 'x')));
  EXPECT_THAT(files.paths(), testing::IsEmpty());

  files.putAt(path, uint64_t{1} << 40, bytesOf("x"));
  EXPECT_EQ(readUserInfo(path, "XMP"), std::nullopt);
  expectEveryWriteFails();
  // The size alone must decide, before a single byte is read or written.
  EXPECT_EQ(files.reads + files.writes, 0u);
  removeIoInterface();
}

// Through a host's interface the file is empty for a moment in each write.
TEST_F(Sidecar, ThreadsLoseNothingOfEachOthersWrites) {
  constexpr int kThreads = 4, kEntries = 25;
  MemoryFiles files;
  // Yielding in each read gives the other threads a chance to run in the middle of an update.
  files.onRead = [](auto) { std::this_thread::yield(); };
  installIoInterface(&files);
  const auto name = [](int thread, int entry) { return std::to_string(thread * kEntries + entry); };
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread)
    threads.emplace_back([&, thread] {
      for (int entry = 0; entry < kEntries; ++entry) {
        EXPECT_TRUE(writeUserInfo(path, name(thread, entry), "x"));
        // The thread's first entry was written before this point, so it must be found even while
        // another thread is rewriting the file.
        EXPECT_EQ(readUserInfo(path, name(thread, 0)), "x");
      }
    });
  for (std::thread& thread : threads) thread.join();
  // The names run from 0 to 99 over all threads, so thread 0 with entries up to 99 covers every
  // one of them.
  for (int entry = 0; entry < kThreads * kEntries; ++entry) EXPECT_EQ(readUserInfo(path, name(0, entry)), "x");
  removeIoInterface();
}

TEST_F(Sidecar, BlendSettings) {
  ExposureBlendRecord read{};
  EXPECT_EQ(readBlendSettings(path, read), BlendChoice::None);
  for (const BlendChoice choice : {BlendChoice::TrackA, BlendChoice::TrackX, BlendChoice::Blend}) {
    // Checked at the start of each round, this shows that reading None, TrackA or TrackX leaves
    // the record alone. Only Blend fills it in.
    EXPECT_EQ(read.method, 0u);
    EXPECT_TRUE(writeBlendSettings(path, blend, choice));
    EXPECT_EQ(readBlendSettings(path, read), choice);
  }
  EXPECT_EQ(std::pair(read.method, read.bias), std::pair(blend.method, blend.bias));
  EXPECT_THAT(text(), AllOf(HasSubstr("<looks2>"), HasSubstr(R"(<module name="K7ZIPS" order="0" />)"),
                            HasSubstr(R"(order="1" enabled="true">)"),
                            HasSubstr(R"(<blend_type type="string" value="Velmotion" />)")));

  const auto section = [](const std::string& settings) { return lookList(settings, "com.zav.exposureblend"); };
  // An unknown blend type in looks gives no choice at all, even though blending is enabled.
  put(sidecar(looks(section(value("blend_type", "new") + value("blend_enabled", "TRUE")))));
  EXPECT_EQ(readBlendSettings(path, read), BlendChoice::None);
  put(sidecar(looks(kMarker + section(value("blend_type", "A Frame"))) +
              looks2(section(value("blend_type", "new") + value("blend_enabled", "true")))));
  // With the marker looks2 is read, and there the same unknown type counts as a blend with a
  // default method. The A Frame in looks is passed over.
  EXPECT_EQ(readBlendSettings(path, read), BlendChoice::Blend);
  EXPECT_EQ(read.method, BLEND_DUVEX);
}

TEST_F(Sidecar, UserInformationAndTheFrameRateOverride) {
  // The first override has no denominator and is passed over for the one in the second element of
  // the same name. For the name a, which also occurs twice, the first element wins.
  put(
      sidecar("<clipuserinfo><userinfolist><userinfo name='ZAVINFO'><frame_rate_override num='1'/></userinfo><userinfo "
              "name='ZAVINFO'><frame_rate_override num='30000' den='1001'/></userinfo><userinfo "
              "name='a'>b25l</userinfo><userinfo name='a'>dHdv</userinfo></userinfolist></clipuserinfo>"));
  EXPECT_EQ(readUserInfo(path, "XMP"), std::nullopt);
  EXPECT_TRUE(writeUserInfo(path, "XMP", "old"));
  EXPECT_TRUE(writeUserInfo(path, "XMP", "<x>\n  \xC3\xA9</x>"));
  EXPECT_EQ(readUserInfo(path, "XMP"), "<x>\n  \xC3\xA9</x>");
  EXPECT_EQ(readUserInfo(path, "a"), "one");
  // These elements hold child elements and no text, so there is no user information to return.
  EXPECT_EQ(readUserInfo(path, "ZAVINFO"), std::nullopt);
  const FrameRateOverride rate = readFrameRateOverride(SidecarDocument(path)).value();
  EXPECT_EQ(std::pair(rate.numerator, rate.denominator), std::pair(30000, 1001));
}

TEST_F(Sidecar, PixelMask) {
  put(sidecar(""));
  EXPECT_FALSE(readPixelMask(SidecarDocument(path)));
  put(
      sidecar("<userpixelmask enabled='True'><pixel enabled='true' type='1' x='70000' y='2'/><other/><pixel "
              "enabled='false' type='1' y='3'/></userpixelmask>"));
  const PixelMask mask = readPixelMask(SidecarDocument(path)).value();
  EXPECT_TRUE(mask.enabled);
  ASSERT_EQ(mask.pixels.size(), 2u);
  // Coordinates keep their low 16 bits, so 70000 becomes 70000 - 65536 = 4464.
  EXPECT_EQ(std::tuple(mask.pixels[0].kind, mask.pixels[0].x, mask.pixels[0].y), std::tuple(1, 4464, 2));
  // A pixel that is not enabled stays in the list with kind 0, whatever its type says, and a
  // missing x reads as 0.
  EXPECT_EQ(std::tuple(mask.pixels[1].kind, mask.pixels[1].x, mask.pixels[1].y), std::tuple(0, 0, 3));
}

TEST_F(Sidecar, ADecimalCommaLocaleChangesNothing) {
  const char* const name = "de_DE.ISO-8859-1";
  // Builds the locale into the temporary folder, so the test does not depend on which locales are
  // installed.
  if (std::system(("localedef -i de_DE -f ISO-8859-1 " + folder / name + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "localedef cannot build a German locale here";
  store(unusualRecord());
  const std::string expected = text();

  // Has to be set before setlocale, which looks here for the locale just built.
  setenv("LOCPATH", folder.path().c_str(), 1);
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // Streams follow the C++ locale and functions such as strtod the C locale, so both are switched.
  // The C++ one goes first, because setting it may affect the C locale. The locale object takes
  // ownership of the facet.
  std::locale::global(std::locale(std::locale::classic(), new Comma));
  EXPECT_NE(std::setlocale(LC_ALL, name), nullptr);
  // Proves that the comma is really in force; otherwise the checks below would pass without
  // testing anything.
  EXPECT_EQ(std::to_string(0.5), "0,500000");
  EXPECT_EQ(bytesOfRecord(look()), bytesOfRecord(unusualRecord()));
  store(unusualRecord());
  EXPECT_EQ(text(), expected);
  // The classic locale has a name, so this resets the C locale as well and later tests see a
  // decimal point again.
  std::locale::global(std::locale::classic());
  unsetenv("LOCPATH");
}

}  // namespace
}  // namespace k7z::test
