// The colour processing of a decode as tables, for a host that develops on a GPU.
#pragma once

#include <k7z/decode_context.h>

#include <array>

namespace k7z {

// The host's buffers, as K7Z_SAD describes them. Any may be null.
struct TableOutputs {
  float* matrix;
  std::array<void*, 3> tables;
  float* lut3d;
  bool packed;
  float* clipLevels;
  float* whiteGains;
  float* extra;
  GradeParameterBlock* gradeBlock;
};

// All of a host's call, once the record's header is checked. `context` may be null.
ApiStatus exportProcessingTables(const DecodeContextRecord* context, ClipProcessingRecord& record, uint32_t pixelType,
                                 uint32_t decodeMode, const TableOutputs& outputs);

}  // namespace k7z
