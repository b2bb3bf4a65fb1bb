// A name in a clip's folder that is not a regular file counts as no file: the library neither waits for a pipe's
// other end nor writes into one.

#include <filesystem>

#include "support/host.h"
#include "support/host_trim.h"
#include "support/qrix_movie.h"
#include "support/special_files.h"
#include "written_clips.h"

namespace k7z::test {
namespace {

constexpr const char* kFirstSegment = "A001_C001_0101AB_001.K7Z";

std::string cubeOf(int edge) {
  std::string text = "LUT_3D_SIZE " + std::to_string(edge) + "\n";
  for (int entry = 0; entry < edge * edge * edge; ++entry) text += "0.5 0.5 0.5\n";
  return text;
}

std::string sidecarNaming(const std::string& lut) {
  return R"(<sidecar version="2.0"><looks><primary value="1"/><looklist><look id="1"><lookmodules>)"
         R"(<module name="K7ZIPS"><creative3dlut type="path" lut_path=")" +
         lut + R"("/></module></lookmodules></look></looklist></looks></sidecar>)";
}

// All that a host learns from an open of `path`.
std::string openedAs(const std::string& path) {
  const HostClip clip(path);
  std::string seen = "kind " + std::to_string(K7Z_HAJ(path.c_str())) + ", state " + std::to_string(K7Z_AAD(clip)) +
                     ", frames " + std::to_string(K7Z_AAX(clip)) + ", LUT edges " + std::to_string(K7Z_ACH(clip)) +
                     " " + std::to_string(K7Z_HAD(clip.settings().creativeLut)) + ", side files";
  for (uint64_t index = 0; index < K7Z_ACL(clip); ++index) {
    TextSink file;
    const uint32_t kind = K7Z_ACM(clip, index, &file);
    seen += " " + std::to_string(kind) + ":" + std::filesystem::path(file.text).filename().string();
  }
  return seen;
}

// Two segments, a sidecar that names look.cube, and a header that names camera.cube, with neither .cube there yet.
std::string writeTake(const TempFolder& folder) {
  ClipDescription take = noiseTake(0x50B, 2);
  take.framesPerSegment = 1;
  take.tags.text(171, "camera.cube");
  writeFileText(folder / "A001_C001_0101AB.ZMD", sidecarNaming("look.cube"));
  return writeClip(take, folder.path());
}

std::string writeMovie(const TempFolder& folder) {
  const Bytes picture = readFileBytes(testDataPath("jpegxs/high_quadratic_14.jxs"));
  writeFileBytes(folder / "A001.MOV", buildMovie(qrixMovie(picture, 200, 96)).bytes);
  return folder / "A001.MOV";
}

// The open sees a pipe as it sees no file, and not as it sees the file itself.
TEST(SpecialFiles, AnOpenTakesAPipeForNoFile) {
  const struct {
    const char* name;  // of the file that is a pipe
    Bytes contents;    // that the file has when it is one
    bool opened;       // whether the clip is opened through that name
  } cases[] = {
      {kFirstSegment, {}, true},
      {"A001_C001_0101AB_002.K7Z", {}, false},
      {"A001_C001_0101AB.ZMD", bytesOf(sidecarNaming("camera.cube")), false},
      {"camera.cube", bytesOf(cubeOf(17)), false},
      {"look.cube", bytesOf(cubeOf(33)), false},
      {"A001_C001_0101AB.cdl", bytesOf("x"), false},
      {"A001_C001_0101AB_001.wav", bytesOf("x"), false},
      {"A001.MOV", {}, true},
  };
  for (const auto& [name, contents, opened] : cases) {
    SCOPED_TRACE(name);
    const TempFolder folder;
    const std::string clipPath = std::string(name) == "A001.MOV" ? writeMovie(folder) : writeTake(folder);
    const std::string file = folder / name;
    const Bytes real = contents.empty() ? readFileBytes(file) : contents;
    std::filesystem::remove(file);
    const std::string path = opened ? file : clipPath;

    makePipe(file);
    std::string asPipe;
    EXPECT_TRUE(returnsWithoutWaiting([&] { asPipe = openedAs(path); }, {file}));
    std::filesystem::remove(file);
    const std::string asNoFile = openedAs(path);
    writeFileBytes(file, real);
    EXPECT_EQ(asPipe, asNoFile);
    EXPECT_NE(asNoFile, openedAs(path));
  }
}

// A save and a trim fail rather than write into a pipe, which they leave as it was.
TEST(SpecialFiles, NothingIsWrittenIntoAPipe) {
  const TempFolder folder, target;
  ClipDescription take = noiseTake(0x50B, 2);
  take.tags.text(171, "camera.cube");
  writeFileText(folder / "camera.cube", cubeOf(17));
  const HostClip clip(writeClip(take, folder.path()));
  const std::string sidecar = folder / "A001_C001_0101AB.ZMD", lut = target / "camera.cube";
  makePipe(sidecar);
  makePipe(lut);

  EXPECT_TRUE(returnsWithoutWaiting(
      [&] {
        ClipProcessingRecord look = clip.settings();
        look.kelvin = 3200;
        EXPECT_FALSE(K7Z_AAP(clip, &look));
        EXPECT_EQ(HostTrim{}.run(clip, target.path()), TRIM_WRITE_FAILED);
      },
      {sidecar, lut}));
  EXPECT_TRUE(std::filesystem::is_fifo(sidecar) && std::filesystem::is_fifo(lut));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.path()), {}), 1);
}

}  // namespace
}  // namespace k7z::test
