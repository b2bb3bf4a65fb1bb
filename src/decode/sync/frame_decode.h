// The spine of a synchronous decode: one frame's codec input to pixels.
#pragma once

#include "decode/sync/decode_request.h"
#include "runtime/byte_buffer.h"

namespace k7z {

// How the samples of a clip or frame with this header are encoded when they leave the codec.
SampleEncoding sampleEncodingOf(const ClipInfo& info);

// A job that says no more than how the frame's samples are coded.
OutputJob outputJobForCodec(const ClipInfo& frame);

// The request's look, completed by what the header of its clip (or of a frame on its own) says of the sensor.
ProcessingSettings makeProcessingSettings(const FrameDecodeParams& params, const ClipInfo& clip);

// Takes the sensor's description from one header. A filter or a calibration can change in mid-clip.
void adoptFrameSensor(ProcessingSettings& settings, const ClipInfo& frame);

// The job for a frame with this header, still without its tables and its plane size.
OutputJob makeOutputJob(const ClipInfo& frame, const FrameDecodeParams& params, const ProcessingSettings& settings);

// Decodes on all processors and writes the output buffer. `frame` is the frame's own header, whose calibration and
// lens model may differ from the clip's. The caller holds globalClipMutex.
bool runFrameDecode(const ClipInfo& frame, ByteSpan codecInput, const FrameDecodeParams& params,
                    ProcessingSettings settings);

}  // namespace k7z
