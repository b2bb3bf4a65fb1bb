// What an asynchronous decode must leave alone, which no host can see.
#include <gtest/gtest.h>

#include "decode/async/pooled_frame_decoder.h"
#include "runtime/buffer_pool.h"
#include "runtime/job_engine.h"
#include "support/dct_encoder.h"
#include "support/scenes.h"
#include "support/wavelet_encoder.h"

namespace k7z::test {
namespace {

TEST(AsyncResources, ASteadyDecodeNeedsNeitherNewMemoryNorTheJobEngine) {
  for (const FrameEncoder& encoder : {jpeg2000Encoder(), waveletEncoder(), dctEncoder()}) {
    const Bytes atom = frameAtom(clipOfScene(sampleScene, 256, 128, encoder));
    Bytes buffer(PooledFrameDecoder::rawFrameOutputSize(atom, DECODE_FULL_RES_PREMIUM));
    PooledFrameDecoder decoder;
    const auto decode = [&] {
      AsyncFrameJob job{};
      job.callback = [](AsyncFrameJob*, ApiStatus status) { EXPECT_EQ(status, STATUS_OK); };
      job.decodeMode = DECODE_FULL_RES_PREMIUM;
      job.outputBuffer = buffer.data();
      job.outputSize = buffer.size();
      decoder.open(1);
      EXPECT_EQ(decoder.submitRawFrame(atom, job), STATUS_OK);
      decoder.close();
    };

    decode();
    const BufferPool::Usage before = BufferPool::usage();
    // The engine's runs take turns, so a decode that started one would never end.
    EXPECT_TRUE(parallelFor(2, [&](size_t item) {
      if (item == 0) decode();
    }));
    EXPECT_EQ(BufferPool::usage().allocations, before.allocations);
    EXPECT_EQ(BufferPool::usage().loanedBytes, before.loanedBytes);
  }
}

}  // namespace
}  // namespace k7z::test
