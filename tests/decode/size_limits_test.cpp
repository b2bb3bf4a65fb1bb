// A small file that claims a large picture is refused before memory is taken for that picture.
#include <gtest/gtest.h>

#include "decode/clip/clip_reader.h"
#include "decode/raw/raw_frame.h"
#include "decode/raw/raw_probes.h"
#include "runtime/buffer_pool.h"
#include "support/dct_encoder.h"
#include "support/qrix_movie.h"
#include "support/scenes.h"
#include "support/wavelet_encoder.h"

namespace k7z::test {
namespace {

// Encodes a real picture of 128 by 64 and then overwrites the stated size. The coded data does not
// grow, so the file stays small whatever it claims.
ClipDescription clipClaiming(uint32_t width, uint32_t height, const FrameEncoder& encoder = jpeg2000Encoder()) {
  ClipDescription clip = clipOfScene(chartScene, 128, 64, encoder);
  clip.pictures[0].width = width;
  clip.pictures[0].height = height;
  return clip;
}

TEST(SizeLimits, ClipsMoviesAndFramesShareOneMaximum) {
  constexpr uint32_t kMax = K7Z_MAX_FRAME_SIDE;
  const TempFolder folder;
  // The maximum itself is accepted on both sides at once; two more on either side is refused.
  for (const auto& [width, height] : {std::pair{kMax, kMax}, {kMax + 2, 64}, {64, kMax + 2}}) {
    SCOPED_TRACE(width);
    // Holds because the one accepted pair is also the one square pair; a new square size above the
    // limit would need another test.
    const bool supported = width == height;
    for (const uint16_t version : {0x300, 0x401, 0x50B}) {
      ClipDescription clip = clipClaiming(width, height);
      clip.version = version;
      EXPECT_EQ(ClipReader::createAndOpen(writeClip(clip, folder.path())) != nullptr, supported) << version;
      if (version == 0x300) continue;  // Its frames state no size of their own.
      const Bytes atom = frameAtom(clip);
      VideoFrame frame;
      EXPECT_EQ(parseHeaderFromMemory(atom, frame) == STATUS_OK, supported) << version;
      EXPECT_EQ(probeRawFrameSize(atom).has_value(), supported) << version;
    }
    // The movie is given eight columns more than the size under test, yet must still open at the
    // maximum, so the limit cannot apply to that wider number.
    writeFileBytes(folder / "a.mov", buildMovie(qrixMovie(Bytes(100), width + 8, height)).bytes);
    EXPECT_EQ(ClipReader::createAndOpen(folder / "a.mov") != nullptr, supported);
  }
}

TEST(SizeLimits, TheCodecChecksItsDataBeforeThePlanesAreTaken) {
  constexpr size_t kSide = 2048;
  // 2048 * 2048 * 3 bytes hold the whole BGR8 picture, so a failed decode cannot be blamed on a
  // short output buffer.
  Bytes pixels(kSide * kSide * 3);
  const FrameDecodeRequest request{.decodeMode = DECODE_FULL_RES_PREMIUM,
                                   .pixelType = PIXEL_BGR8,
                                   .outputBuffer = pixels.data(),
                                   .outputBufferSize = pixels.size()};
  for (const FrameEncoder& encoder : {waveletEncoder(), dctEncoder()}) {
    // Empties the pool for each encoder, so that idleBytes below counts what this decode left
    // behind and not buffers of earlier work.
    BufferPool::clear();
    EXPECT_EQ(decodeRawFrameBuffer(frameAtom(clipClaiming(kSide, kSide, encoder)), request, nullptr),
              STATUS_DECODE_FAILED);
    // The bound is one byte per pixel, 4194304 in all. Planes of 16-bit samples for the claimed
    // picture would take twice that and break it.
    EXPECT_LT(BufferPool::usage().idleBytes, kSide * kSide);
  }
}

}  // namespace
}  // namespace k7z::test
