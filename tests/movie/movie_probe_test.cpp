/*
 * Checks that probeMovKind can tell the kind of a movie from its first bytes alone. Most inputs
 * are whole movies that startOf builds, edits and cuts to 8192 bytes; the others are joined from
 * single boxes or hold no boxes. Each is paired with the kind it must give.
 */
#include "movie/qrix/movie_probe.h"

#include <gtest/gtest.h>

#include "support/movie/iso_boxes.h"
#include "support/qrix_movie.h"

namespace k7z::test {
namespace {

using namespace movie;

Bytes startOf(
    bool moovFirst, const std::function<void(QrixMovie&)>& edit = [](QrixMovie&) {}) {
  // The frame of 9000 bytes is longer than the part that is kept. With moovFirst false the moov
  // box therefore falls behind the cut, and only the first frame can tell the kind.
  QrixMovie movie = qrixMovie(Bytes(9000, 0xAB), 72, 32);
  movie.moovFirst = moovFirst;
  edit(movie);
  Bytes bytes = buildMovie(movie).bytes;
  bytes.resize(8192);
  return bytes;
}

TEST(MovieProbe, TellsTheKindFromTheSampleEntryOrTheFirstFrame) {
  const Bytes ftyp = box("ftyp", {bytesOf("pevr")});
  const Bytes video = box("moov", {trakBox({})});
  // The case with two mdat boxes fills the 8192 bytes exactly: 12 for ftyp, 4084 for the first
  // mdat and 4096 for the second.
  const std::pair<Bytes, ClipKind> cases[] = {
      {startOf(true), CLIP_KIND_QRIX_MOVIE},
      {startOf(true, [](QrixMovie& m) { m.sampleEntry = "PK7Z"; }), CLIP_KIND_K7Z_MOVIE},
      {startOf(true, [](QrixMovie& m) { m.sampleEntry = "PZAV"; }), CLIP_KIND_NONE},
      {startOf(true, [](QrixMovie& m) { m.brand = "isom"; }), CLIP_KIND_NONE},
      {startOf(false), CLIP_KIND_QRIX_MOVIE},
      {startOf(false, [](QrixMovie& m) { m.frameTags = {}; }), CLIP_KIND_QRIX_MOVIE},
      {startOf(false, [](QrixMovie& m) { m.frameTags[0x0200523D] = zeros(8); }), CLIP_KIND_K7Z_MOVIE},
      {startOf(false, [](QrixMovie& m) { m.frameTags[0x02000002] = zeros(5000); }), CLIP_KIND_QRIX_MOVIE},
      {join({ftyp, video}), CLIP_KIND_QRIX_MOVIE},
      {join({ftyp, box("free"), video}), CLIP_KIND_NONE},
      {join({ftyp, box("moov", {trakBox({.mediaHeader = soundHeader()}), trakBox({})})}), CLIP_KIND_NONE},
      {join({ftyp, box("mdat", {zeros(4096 - 20)}), box("mdat", {zeros(4088)})}), CLIP_KIND_NONE},
      {zeros(8192), CLIP_KIND_NONE},
      {{}, CLIP_KIND_NONE},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(probeMovKind(cases[i].first), cases[i].second) << i;
}

}  // namespace
}  // namespace k7z::test
