// Opening clips of growing length, and turning a stored 4K frame into codec input. The files are in the page cache.
#include <benchmark/benchmark.h>

#include "container/clip_file_set.h"
#include "metadata/metadata_store.h"
#include "support/clip_builder.h"
#include "support/test_data.h"

namespace k7z::bench {
namespace {

// The clip is written before the timed loop. The range argument is its number of frames, so the
// rows for 10 and 10000 show how the cost of opening grows with the length.
void containerOpen(benchmark::State& state) {
  const test::TempFolder folder;
  const std::string path = test::writeClip({.pictures = {test::noisePicture(test::PictureCodec::Jpeg2000, 1)},
                                            .frameCount = static_cast<size_t>(state.range(0)),
                                            .audio = test::ClipAudio{.channels = 1, .samplesPerBlock = 12000}},
                                           folder.path());
  for (auto _ : state) {
    // Fresh objects in each iteration keep the state of one open out of the next. Their
    // construction and destruction are timed too.
    ClipFileSet files;
    ClipInfo info;
    MetadataStore store;
    if (files.open(path, info, store) != OPEN_OK) state.SkipWithError("the clip did not open");
  }
}
BENCHMARK(containerOpen)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

void containerCodecInput(benchmark::State& state) {
  constexpr size_t kComponentSize = 400'000;  // 3.2 MB a frame, in two tiles
  const test::TempFolder folder;
  const test::ClipDescription clip{
      .pictures = {test::noisePicture(test::PictureCodec::Jpeg2000, 1, kComponentSize, 2)}};
  // The clip is opened once, outside the timing, so the loop measures the frame reads alone.
  ClipFileSet files;
  ClipInfo info;
  MetadataStore store;
  files.open(test::writeClip(clip, folder.path()), info, store);

  int64_t bytes = 0;
  for (auto _ : state) {
    ClipInfo frameInfo;
    const size_t size = files.readCodestreamToScratch(VideoStream::A, 1, frameInfo, nullptr).size();
    if (size == 0) state.SkipWithError("the frame was not read");
    // The sizes that were really returned are added up, and SetBytesProcessed turns the sum into a
    // rate in bytes per second.
    bytes += static_cast<int64_t>(size);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(containerCodecInput)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace k7z::bench
