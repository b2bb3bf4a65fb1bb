/*
 * Copies the colour processing for a host's look into the host's own buffers.
 * exportProcessingTables settles which outputs the requested version uses, turns the record into a
 * look, builds the processing from the decode context and then copies matrix, tables, levels and
 * gains. Every check comes before the first copy, so a refused call writes to no output buffer.
 * The record's version codes are one lower than the version numbers used in the settings.
 */
#include "decode/color/table_export.h"

#include <cstring>
#include <numeric>

#include "color/vym2/vym2_lut_set.h"
#include "decode/color/decode_context.h"
#include "decode/sync/decode_request.h"
#include "runtime/buffer_pool.h"

namespace k7z {
namespace {

constexpr size_t kTwelveBitCodeCount = 4096;

// Hosts align these buffers as they please.
void copyTo(void* output, const void* values, size_t size) {
  if (output) std::memcpy(output, values, size);
}

template <class T>
void copyTo(void* output, const T& value) {
  copyTo(output, &value, sizeof value);
}

// Version 4 needs the 3D table and can do without the middle channel table, while the other
// versions need all three channel tables.
bool hasOutputsFor(int32_t version, const TableOutputs& out) {
  if (!out.matrix || !out.tables[0] || !out.tables[2]) return false;
  return version == 4 ? out.lut3d != nullptr : out.tables[1] != nullptr;
}

// Each generation has its own form of the call, and ignores the outputs of the others.
std::optional<TableOutputs> outputsOfForm(int32_t versionCode, TableOutputs out) {
  if (versionCode == COLOR_VERSION_5) {
    out.lut3d = out.extra = nullptr;
    return out;
  }
  out.gradeBlock = nullptr;
  // Packed output always means the version 4 form. Without it, that form needs the 3D table, the
  // white gains and a code above COLOR_VERSION_3. A version 4 code without white gains therefore
  // suits neither form and is refused.
  const bool isVersion4Form = out.packed || (out.lut3d && out.whiteGains && versionCode > COLOR_VERSION_3);
  const bool suits = isVersion4Form ? versionCode == COLOR_VERSION_4 : versionCode < COLOR_VERSION_4;
  return suits ? std::optional(out) : std::nullopt;
}

ApiStatus lookForExport(const ClipProcessingRecord& record, int32_t lowestVersion, uint32_t pixelType,
                        uint32_t decodeMode, const TableOutputs& out, ProcessingSettings& look) {
  // A record code of 3 becomes version 4.
  const int32_t version = record.colorVersion + 1;
  const std::optional<PixelLayout> layout = pixelLayoutOf(pixelType);
  const bool halfFloats = layout && layout->isHalfFloat();
  if (!hasKnownOutputCodes(record) || version < 2) return STATUS_INVALID_PARAMETER;
  if (version == 4 && !(out.lut3d && out.whiteGains)) return STATUS_INVALID_PARAMETER;
  if (version == 5 && !(out.gradeBlock && out.whiteGains)) return STATUS_INVALID_PARAMETER;
  if (version == 5 && halfFloats) return STATUS_BAD_TARGET;
  // A look older than the clip's own version is refused here, not raised to it.
  if (version < lowestVersion || (version >= 4 && decodeMode == DECODE_HALF_RES_GOOD)) return STATUS_INVALID_PARAMETER;

  look = lookOfRecord(record, version);
  if (version >= 4) {
    // Version 5 turns the look's own grade off, since its grade comes from the context's grade
    // record.
    look.gradeEnabled = version == 4 && record.gradeEnabled != 0;
    look.premiumMode = decodeMode == DECODE_FULL_RES_PREMIUM || decodeMode == DECODE_HALF_RES_PREMIUM;
  }
  return halfFloats ? adaptLookToHalfFloats(look, record, pixelType) : STATUS_OK;
}

void copyMatrix(const AffineMatrix& matrix, bool withOffsets, float* out) {
  // Without offsets the host gets nine floats in a row. With them it gets three rows of four, each
  // ending in its offset.
  if (!withOffsets) return copyTo(out, matrix.linear);
  for (size_t row = 0; row < 3; ++row) {
    const Vec3& factors = matrix.linear[row];
    // The offset is scaled from 16-bit codes to a fraction, so 65535 becomes 1.
    copyTo(out + 4 * row, std::array{factors[0], factors[1], factors[2], matrix.offset[row] / 65535});
  }
}

void copyChannelTables(const LutSet& set, int32_t version, const TableOutputs& out) {
  // Versions up to 2 have tables of 4096 floats, and later ones have one float for each of
  // kCodeCount codes.
  const size_t size = (version <= 2 ? kTwelveBitCodeCount : kCodeCount) * sizeof(float);
  for (size_t c = 0; c < 3; ++c) {
    if (set.outputTable16) {
      // memset does not skip a null buffer as copyTo does. hasOutputsFor has made sure that all
      // three tables exist for the versions that come here.
      std::memset(out.tables[c], 0, size);
      copyTo(out.tables[c], set.outputTable16->data(), kCodeCount * sizeof(uint16_t));
    } else {
      copyTo(out.tables[c], set.outputTables[c]->data(), size);
    }
  }
}

// The library's own kernel computes what these 1D tables hold, so they are made only here.
void copyVym2Tables(const LutSet& set, const ProcessingSettings& settings, const TableOutputs& out) {
  // One scratch table serves twice, so the channel curve has to be copied out before the ramp
  // below overwrites it.
  const PooledArray<float> table(kCodeCount);
  buildVym2ChannelTable(settings, set, 0, table.span().first<kCodeCount>());
  copyTo(out.tables[0], table.data(), table.span().size_bytes());
  if (set.outputTable16) {
    copyTo(out.tables[2], set.outputTable16->data(), kCodeCount * sizeof(uint16_t));
  } else {
    // Without a 16-bit output table the host gets an identity ramp, in which entry 1000 holds
    // 1000.0.
    std::iota(table.begin(), table.end(), 0.0f);
    copyTo(out.tables[2], table.data(), table.span().size_bytes());
  }

  const std::span<const Lut3D::Entry> lattice = set.lut3d->entries();
  // Packed output keeps the lattice entries as they are stored, and the other form gets three
  // floats for each entry.
  if (out.packed)
    copyTo(out.lut3d, lattice.data(), lattice.size_bytes());
  else
    set.lut3d->copyTriples({out.lut3d, 3 * lattice.size()});
}

void copyOutputs(const ContextProcessing& processing, bool matrixOffsets, const TableOutputs& out) {
  const LutSet& set = *processing.tables;
  const int32_t version = processing.settings.colorVersion;
  if (version == 4)
    copyVym2Tables(set, processing.settings, out);
  else
    copyChannelTables(set, version, out);
  copyMatrix(set.matrix, matrixOffsets, out.matrix);
  copyTo(out.clipLevels, set.clipLevels);
  if (version < 4) return;
  copyTo(out.whiteGains, set.whiteGains);
  copyTo(out.extra, Vec3{set.clipCode, set.scale, set.cameraClipCode});
  if (processing.gradeParameters) copyTo(out.gradeBlock, *processing.gradeParameters);
}

}  // namespace

ApiStatus exportProcessingTables(const DecodeContextRecord* context, ClipProcessingRecord& record, uint32_t pixelType,
                                 uint32_t decodeMode, const TableOutputs& outputs) {
  // The form is chosen by the code as the host sent it, before clampInPlace may change the record.
  const std::optional<TableOutputs> out = outputsOfForm(record.colorVersion, outputs);
  if (!out) return STATUS_INVALID_PARAMETER;
  clampInPlace(record);

  ProcessingSettings look;
  const auto lowestVersion = static_cast<int32_t>(context ? context->colorVersion : 0);
  const ApiStatus status = lookForExport(record, lowestVersion, pixelType, decodeMode, *out, look);
  if (status != STATUS_OK) return status;

  // A missing context ends in the same error as one from which nothing can be built.
  const auto processing = context ? buildProcessingFromDecodeContext(*context, look) : std::nullopt;
  if (!processing) return STATUS_INTERNAL_ERROR;
  // The context may have changed the version, so the outputs are checked against the final one. A
  // version 5 request that ends up as version 4 has lost its lut3d in outputsOfForm and is refused
  // here.
  if (!hasOutputsFor(processing->settings.colorVersion, *out)) return STATUS_INVALID_PARAMETER;
  copyOutputs(*processing, record.colorVersion != COLOR_VERSION_5, *out);
  return STATUS_OK;
}

}  // namespace k7z
