// The data is a K7Z file or a movie file.
#include "host_calls.h"
#include "runtime/feature_flags.h"
#include "seed_clips.h"

namespace k7z::fuzz {
namespace {

// Bit 0 of the variant makes the file the second segment as well; bit 1 has it scanned though it has an index.
bool useK7ZFile(const Input& input) {
  input.files.put(kClipPath, input.data);
  if (input.choices[kVariant] & 1) input.files.put("clips/A001_C001_0101AB_002.K7Z", input.data);
  setFeatureFlag(FLAG_INDEX_MODE, input.choices[kVariant] >> 1 & 1);
  const bool decoded = useClip(input, kClipPath);
  setFeatureFlag(FLAG_INDEX_MODE, 0);
  return decoded;
}

Seeds k7zSeeds() {
  Seeds seeds;
  for (const test::ClipDescription& clip : seedClips()) {
    const Bytes file = test::buildClip(clip).at(0).bytes;
    const auto number = static_cast<uint8_t>(seeds.size());
    seeds.push_back({file, {}, isDecodable(clip)});
    seeds.push_back(
        {file, {1, static_cast<uint8_t>(1 + number % 4), static_cast<uint8_t>(number % 8)}, isDecodable(clip)});
    seeds.push_back({file, {0xFC, number, 0, 0, 0, number}, isDecodable(clip)});
    if (!isBlendable(clip)) continue;
    for (const uint8_t view : {1, 2, 3}) seeds.push_back({file, {0, static_cast<uint8_t>(view - 1), 5, 0, view}});
  }
  return seeds;
}

bool useMovieFile(const Input& input) {
  const std::string path = "clips/movie.mov";
  input.files.put(path, input.data);
  return useClip(input, path);
}

// Other people's files have the boxes that a camera's lack. They are refused, but only once they have been indexed.
Bytes withCameraBrand(Bytes file) {
  std::ranges::copy(std::string_view("pevr"), file.begin() + 8);
  return file;
}

Seeds movieSeeds() {
  Seeds seeds;
  for (const test::QrixMovie& movie : seedMovies())
    for (const uint8_t size : {0, 1, 3})
      seeds.push_back({test::buildMovie(movie).bytes, {static_cast<uint8_t>(size == 1 ? 0xFC : 0), size}});
  for (const char* name : {"edit-lists", "fragment-per-sample", "fragments-two-tracks", "moov-first"}) {
    const Bytes file = test::readFileBytes(test::testDataPath(std::string("movie/") + name + ".mp4"));
    seeds.push_back({.data = withCameraBrand(file), .accepted = false});
  }
  return seeds;
}

const Target kClip("clip", useK7ZFile, k7zSeeds);
const Target kMovie("movie", useMovieFile, movieSeeds);

}  // namespace
}  // namespace k7z::fuzz
