/*
 * Decodes a frame on the CPU in two phases. In the first, prepare reads each exposure into its
 * pooled buffer and builds a tile decoder for it; in the second, decodeSlice decodes one slice at
 * a time into the raw chunk of its exposure. The slices of both exposures share one numbering. The
 * read buffers must be borrowed and the thread count set before prepare runs.
 */
#include "decode/async/plane_decode_task.h"

#include "decode/sync/frame_decode.h"

namespace k7z {

// Wavelet output passes through the adapter, which is built on planeSink; other codecs write to
// planeSink directly. The tile decoder must exist by now, as its codec decides.
FrameSink& PlaneDecodeTask::ExposureDecode::activeSink() {
  if (tileDecoder->codecKind() == CODEC_WAVELET) return adapterSink;
  return planeSink;
}

bool PlaneDecodeTask::borrowReadBuffers() try {
  for (size_t i = 0; i < exposureCount(); ++i) exposures_[i].readBuffer = PooledArray<uint8_t>(summary().readSize);
  return true;
} catch (const std::bad_alloc&) {
  return false;
}

OutputJob PlaneDecodeTask::makeOutputJob(const AsyncMode& mode, const ClipInfo& frame, MutableByteSpan planes) const {
  OutputJob job = outputJobForCodec(frame);
  // A shift of 1 halves each side: 4096 by 2160 becomes 2048 by 1080.
  job.planeWidth = summary().width >> mode.planeShift;
  job.planeHeight = summary().height >> mode.planeShift;
  job.planeCount = mode.planeCount;
  job.outputBuffer = planes.data();
  job.outputFormat = OUTPUT_RAW_PLANES;
  return job;
}

ApiStatus PlaneDecodeTask::prepare(const AsyncMode& mode, ImageDescriptorChunk& descriptor) {
  for (size_t i = 0; i < exposureCount(); ++i) {
    ExposureDecode& exposure = exposures_[i];
    FrameSource::Exposure frame;
    const ApiStatus status = readExposure(i, exposure.readBuffer.span(), 0, frame, descriptor);
    if (status != STATUS_OK) return status;

    exposure.outputJob = makeOutputJob(mode, frame.info, rawChunk(i));
    // The codec input is a span over the read buffer, which therefore has to stay with the
    // exposure until its last slice is done.
    exposure.tileDecoder = createTileDecoder(frame.codecInput, exposure.outputJob, partThreads_);
    if (!exposure.tileDecoder) return STATUS_DECODE_FAILED;
    exposure.tileDecoder->attachSink(exposure.activeSink());
  }

  DecodeContextRecord& context = descriptor.decodeContext;
  descriptor.formatCode = FRAME_FORMAT_PLANES;
  descriptor.layoutCode = context.plainPlanes ? FRAME_LAYOUT_PLAIN : FRAME_LAYOUT_DIFFERENCES;
  // The DCT codec takes its own curve off the samples as it decodes them.
  if (context.sampleEncoding == static_cast<uint32_t>(SampleEncoding::kDctCurve))
    context.sampleEncoding = static_cast<uint32_t>(SampleEncoding::kSquareLaw65535);
  return STATUS_OK;
}

// An exposure without a decoder counts 0 slices, so a frame with one exposure needs no special
// case.
int PlaneDecodeTask::sliceCount() const { return exposures_[0].sliceCount() + exposures_[1].sliceCount(); }

void PlaneDecodeTask::decodeSlice(int slice) {
  if (!mayGoOn()) return;
  // With 6 slices in the first exposure, slice 5 is its last and slice 8 is slice 2 of the second.
  const int inFirst = exposures_[0].sliceCount();
  ExposureDecode& exposure = exposures_[slice < inFirst ? 0 : 1];
  const bool decoded = exposure.tileDecoder->decodeJob(exposure.activeSink(), exposure.outputJob,
                                                       slice < inFirst ? slice : slice - inFirst);
  // Asked again because the job may have failed or been aborted during the decoding; this slice
  // then reports nothing of its own.
  if (mayGoOn() && !decoded) fail(STATUS_DECODE_FAILED);
}

}  // namespace k7z
