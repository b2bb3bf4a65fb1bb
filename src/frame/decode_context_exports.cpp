#include <k7z/decode_context.h>

#include <memory>

#include "decode/color/color_matrices.h"
#include "decode/color/decode_context.h"
#include "decode/color/table_export.h"
#include "frame/clip_access.h"

using namespace k7z;

DecodeContextRecord* K7Z_ACB(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) {
    auto record = std::make_unique<DecodeContextRecord>();
    fillDecodeContextRecord(clip.info(), *record);
    return record.release();
  });
}

void K7Z_SAC(DecodeContextRecord* context) { delete context; }

ApiStatus K7Z_SAD(const DecodeContextRecord* context, ClipProcessingRecord* record, uint32_t pixelType,
                  uint32_t decodeMode, int32_t packed, float* matrix, void* firstTable, void* secondTable,
                  void* thirdTable, float* lut3d, float* clipLevels, float* whiteGains, float* extra,
                  GradeParameterBlock* gradeBlock) {
  if (!isValid(record)) return STATUS_BAD_RECORD_HEADER;
  const TableOutputs outputs{
      matrix, {firstTable, secondTable, thirdTable}, lut3d, packed != 0, clipLevels, whiteGains, extra, gradeBlock};
  return guardedStatus(STATUS_INTERNAL_ERROR,
                       [&] { return exportProcessingTables(context, *record, pixelType, decodeMode, outputs); });
}

ApiStatus K7Z_ADB(ClipHandle* handle, int64_t frame, const ClipProcessingRecord* record,
                  ColorMatricesRecord* matrices) {
  return clipStatus(handle, [&](LoadedClip& clip) -> ApiStatus {
    return record && matrices ? frameColorMatrices(clip.reader(), frame, *record, *matrices) : STATUS_INVALID_PARAMETER;
  });
}
