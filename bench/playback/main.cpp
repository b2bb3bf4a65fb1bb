// What an editor feels: whole decodes from the file to the host's pixels, through the shared library's exports.
// Prints one table. An argument keeps only the rows whose names contain it.

#include <cstdio>
#include <deque>
#include <memory>

#include "bench_scene.h"
#include "playback/measure.h"
#include "support/clip_builder.h"
#include "support/host_job.h"
#include "support/openjpeg_peer.h"
#include "support/qrix_movie.h"

namespace k7z::bench {
namespace {

using namespace test;
using Prepare = std::function<Step()>;

// The same number limits the processors of most rows, sets OpenJPEG's threads for the yardstick
// and appears in the table's heading. Changing it changes T, so tables made with different values
// do not compare. The row named "asynchronous, 8 threads" follows it too, but its name is a
// literal and has to be edited by hand.
constexpr unsigned kProcessors = 8;

// Everything is written before the first measurement, whatever rows the filter keeps. The measured
// processes are forked while this object lives in the parent, and they find the clips by path.
struct Clips {
  Clips() {
    const CodedPicture picture = jpeg2000Picture(sceneStream());
    jpeg2000 = write("jpeg2000", {.pictures = {picture}});
    large = write("large", {.pictures = {sceneAt8K()}});
    wavelet = write("wavelet", {.pictures = {sceneAsWavelet()}});
    dct = write("dct", {.pictures = {sceneAsDct()}});
    // The coded picture is wider than the scene by the left margin, so the movie is given both the
    // full width and the margin.
    const MovieMargins margins{.left = kJpegXsLeftMargin, .right = 0};
    writeFileBytes(jpegXs,
                   buildMovie(qrixMovie(sceneAsJpegXs(), kSceneWidth + margins.left, kSceneHeight, margins)).bytes);

    // The three clips below hold the same coded picture as `jpeg2000`. Only their metadata differ,
    // so their rows differ from the plain one in the work on colour and not in the codestream.
    constexpr uint16_t kSensorCode = 67, kColorVersion = 70, kFilter = 72, kGradeMask = 232;
    version2 = write("version2", {.pictures = {picture},
                                  .cameraModel = 1,
                                  .tags = ClipTags().u8(kColorVersion, 2).u8(kSensorCode, 0).u32(kFilter, 0)});
    version3 = write("version3", {.pictures = {picture}, .tags = ClipTags().u8(kColorVersion, 3)});
    version5 = write("version5", {.pictures = {picture}, .tags = ClipTags().u8(kColorVersion, 5).u16(kGradeMask, 1)});

    // A flat picture of 64x32 costs next to nothing to decode, which leaves the work around the
    // frame to be seen. Both clips come from this one description, so `brief` has to be written
    // before the frame count is raised.
    ClipDescription small = clipOfMosaic({64, 32, std::vector<uint16_t>(64 * 32, 5000)}, jpeg2000Encoder());
    small.frameCount = 10;
    brief = write("brief", small);
    small.frameCount = 10'000;
    lengthy = write("lengthy", small);
  }

  std::string write(const char* name, const ClipDescription& clip) const { return writeClip(clip, folder / name); }

  // Stays the first member: the initializer of `jpegXs` uses it, and members are initialized in
  // the order of their declaration.
  TempFolder folder;
  std::string jpeg2000, large, wavelet, dct, version2, version3, version5, brief, lengthy;
  std::string jpegXs = folder / "scene.MOV";
};

// Called from a Prepare, hence after the fork, so the handshake takes place in the process that is
// measured.
std::shared_ptr<HostClip> open(const std::string& path) {
  shakeHands();
  return std::make_shared<HostClip>(path);
}

// The defaults describe the plain row. A row names only what it changes, and has to name it in the
// order of declaration, as designated initializers require.
struct Playback {
  DecodeMode mode = DECODE_FULL_RES_PREMIUM;
  OutputPixelType type = PIXEL_RGB16;
  int32_t colorVersion = COLOR_VERSION_4;
  uint64_t frame = 0;
  float ClipProcessingRecord::*slider = nullptr;  // Moves before each decode.
  float sliderStep = 0;
};

Prepare decoding(const std::string& path, const Playback& how = {}) {
  // Both lambdas capture by value because they run long after `decoding` has returned. The clip
  // and the picture are held by shared pointers, since a std::function needs a callable that can
  // be copied.
  return [=] {
    const auto clip = open(path);
    ClipProcessingRecord look = clip->settings();
    look.colorVersion = how.colorVersion;
    look.gammaCurve = GAMMA_BT1886;
    look.colorSpace = COLOR_SPACE_REC709;
    return [=, picture = std::make_shared<Picture>(*clip, how.mode, how.type)]() mutable {
      // The change adds up from step to step. With a step of 10, a clip at 5600 K is decoded at
      // 5610, 5620, 5630 and so on, so no decode can reuse a result that holds only for the
      // previous look.
      if (how.slider) look.*how.slider += how.sliderStep;
      return picture->decode(*clip, how.frame, &look) == STATUS_OK;
    };
  };
}

Prepare opening(const std::string& path) {
  return [=] {
    shakeHands();
    // The HostClip is a temporary that dies at the end of this expression, so a step covers
    // closing the clip as well as opening it.
    return [=] { return K7Z_AAD(HostClip(path)) == CLIP_LOADED; };
  };
}

constexpr size_t kQueuedJobs = 16;

// One step awaits and resubmits every job in turn, so the queue stays full.
template <class Decoder, class... Threads>
Prepare queueing(const std::string& path, Threads... threads) {
  return [=] {
    const auto clip = open(path);
    // A deque does not move its elements when it grows at the end, so a job keeps its address
    // while others are added.
    const auto jobs = std::make_shared<std::deque<HostJob>>();
    const auto decoder = std::make_shared<Decoder>(threads...);
    for (size_t i = 0; i < kQueuedJobs; ++i) {
      HostJob& job = jobs->emplace_back(*clip);
      job.withBuffer(decoder->sizeFor(job));
    }
    return [clip, jobs, decoder, running = false]() mutable {
      // The first step has nothing to wait for and only fills the queue. It falls among the
      // warm-up steps, so each timed step awaits 16 jobs and submits 16.
      for (HostJob& job : *jobs)
        if ((running && job.wait() != STATUS_OK) || decoder->submit(job) != STATUS_OK) return false;
      return running = true;
    };
  };
}

struct Row {
  // Printed through data() with %s, so it has to view a string that ends in a null, as the
  // literals below do.
  std::string_view name;
  Prepare prepare;
  // A limit on processors, not a count of threads: "asynchronous, 1 thread" keeps all eight and
  // gives one thread to the decoder.
  unsigned processors = kProcessors;
  // Must equal the number of frames that one step finishes, because the time and the page faults
  // are divided by it.
  size_t framesPerStep = 1;
};

// Building a row decodes nothing. It only stores copies of paths and options, so rows that the
// filter drops cost no time.
std::vector<Row> rowsOf(const Clips& clips) {
  return {
      {"JPEG 2000, full size", decoding(clips.jpeg2000)},
      {"JPEG 2000, half size", decoding(clips.jpeg2000, {.mode = DECODE_HALF_RES_PREMIUM})},
      {"JPEG 2000, quarter size", decoding(clips.jpeg2000, {.mode = DECODE_QUARTER_RES_GOOD})},
      {"JPEG 2000, eighth size", decoding(clips.jpeg2000, {.mode = DECODE_EIGHTH_RES_GOOD})},
      {"JPEG 2000, sixteenth size", decoding(clips.jpeg2000, {.mode = DECODE_SIXTEENTH_RES_GOOD})},
      {"JPEG 2000, 1 thread", decoding(clips.jpeg2000), 1},
      {"JPEG 2000, 8192x4320", decoding(clips.large)},
      {"wavelet", decoding(clips.wavelet)},
      {"DCT", decoding(clips.dct)},
      {"JPEG XS", decoding(clips.jpegXs)},
      {"colour version 2", decoding(clips.version2, {.colorVersion = COLOR_VERSION_2})},
      {"colour version 3", decoding(clips.version3, {.colorVersion = COLOR_VERSION_3})},
      {"colour version 5", decoding(clips.version5, {.colorVersion = COLOR_VERSION_5})},
      {"to 8-bit BGRA", decoding(clips.jpeg2000, {.type = PIXEL_BGRA8})},
      {"to 10-bit packed", decoding(clips.jpeg2000, {.type = PIXEL_RGB10_PACKED})},
      {"to half floats", decoding(clips.jpeg2000, {.type = PIXEL_RGB_HALF})},
      {"to float BGRA", decoding(clips.jpeg2000, {.type = PIXEL_BGRA_FLOAT_BOTTOM_UP})},
      {"dragging Kelvin", decoding(clips.jpeg2000, {.slider = &ClipProcessingRecord::kelvin, .sliderStep = 10})},
      {"dragging exposure", decoding(clips.jpeg2000, {.slider = &ClipProcessingRecord::exposure, .sliderStep = 0.01f})},
      {"dragging contrast",
       decoding(clips.jpeg2000, {.slider = &ClipProcessingRecord::contrast, .sliderStep = 0.005f})},
      {"asynchronous, 8 threads", queueing<CpuDecoder>(clips.jpeg2000, kProcessors), kProcessors, kQueuedJobs},
      {"asynchronous, 1 thread", queueing<CpuDecoder>(clips.jpeg2000, 1u), kProcessors, kQueuedJobs},
      {"asynchronous, for a GPU", queueing<GpuDecoder>(clips.jpeg2000), kProcessors, kQueuedJobs},
      {"open, 10 frames", opening(clips.brief)},
      {"open, 10,000 frames", opening(clips.lengthy)},
      {"64x32, frame 0", decoding(clips.lengthy)},
      {"64x32, frame 9,999", decoding(clips.lengthy, {.frame = 9'999})},
  };
}

int printTable(std::string_view filter) {
  const Clips clips;
  // Measured in the same way as the rows, in a process of its own. The twin is made in the outer
  // lambda and so stays out of the time.
  const auto yardstick = measure(kProcessors, [] {
    return [twin = sceneStream().twin()] {
      runOpenJpeg(twin, 0, kProcessors);
      return true;
    };
  });
  if (!yardstick) return 1;
  std::printf(
      "Medians, for 4096x2160 JPEG 2000 at colour version 4 to 16-bit RGB on %u threads unless a row differs.\n"
      "T = %.1f ms: OpenJPEG on %u threads, for the JPEG 2000 decode alone of that frame.\n\n",
      kProcessors, 1e3 * yardstick->seconds, kProcessors);
  std::printf("%-28s %9s %9s %8s %9s %12s\n", "", "ms", "a second", "T", "peak MB", "page faults");

  int failures = 0;
  for (const Row& row : rowsOf(clips)) {
    // A plain search that minds upper and lower case: "dragging" keeps three rows, "Dragging"
    // none.
    if (row.name.find(filter) == std::string_view::npos) continue;
    std::printf("%-28s ", row.name.data());
    // Shows the name while its row is being measured, and leaves nothing in the buffer for the
    // forked process to inherit.
    std::fflush(stdout);
    const std::optional<Measurement> result = measure(row.processors, row.prepare);
    if (!result) {
      std::puts("failed");
      ++failures;
      continue;
    }
    const auto frames = static_cast<double>(row.framesPerStep);
    // A step of 80 ms with 16 frames gives 0.005 s: 5.00 ms, 200.0 a second and, if the yardstick
    // took 50 ms, a T of 0.100. Peak memory is not divided, as the queued frames share it.
    const double seconds = result->seconds / frames;
    std::printf("%9.2f %9.1f %8.3f %9.1f %12.1f\n", 1e3 * seconds, 1 / seconds, seconds / yardstick->seconds,
                result->peakMegabytes, result->pageFaults / frames);
  }
  return failures > 0;
}

}  // namespace
}  // namespace k7z::bench

int main(int argc, char** argv) { return k7z::bench::printTable(argc > 1 ? argv[1] : ""); }
