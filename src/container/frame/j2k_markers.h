// Cameras leave the main header out of their JPEG 2000 code-streams (ISO 15444-1 and -2). These write its segments.
#pragma once

#include <cstdint>

#include "container/format/field_writer.h"

namespace k7z::markers {

inline constexpr uint16_t kSoc = 0xFF4F;
inline constexpr uint16_t kSiz = 0xFF51;
inline constexpr uint16_t kCod = 0xFF52;
inline constexpr uint16_t kTlm = 0xFF55;
inline constexpr uint16_t kQcd = 0xFF5C;
inline constexpr uint16_t kQcc = 0xFF5D;
inline constexpr uint16_t kPoc = 0xFF5F;
inline constexpr uint16_t kCom = 0xFF64;
inline constexpr uint16_t kAtk = 0xFF79;
inline constexpr uint16_t kSot = 0xFF90;
inline constexpr uint16_t kSod = 0xFF93;
inline constexpr uint16_t kEoc = 0xFFD9;

inline constexpr uint8_t kProgressionLrcp = 0;
inline constexpr uint8_t kProgressionRpcl = 2;
inline constexpr uint8_t kProgressionCprl = 4;

// The index of the kernel that writeAtk defines, for COD.
inline constexpr uint8_t kCameraKernel = 2;
// SOT and SOD, with nothing between them.
inline constexpr size_t kTilePartHeaderSize = 14;

struct ImageGeometry {
  bool cameraKernel;
  uint32_t width;
  uint32_t height;
  uint32_t tileWidth;
  uint32_t tileHeight;
  size_t componentCount;
  int bitDepth;
};

void writeSocAndSiz(FieldWriter& out, const ImageGeometry& image);
// The irreversible 5/3 kernel.
void writeAtk(FieldWriter& out);
// One progression for each component in turn.
void writePoc(FieldWriter& out, size_t componentCount, int layers, int levels, uint8_t progression);
// Every component of a tile is a tile-part.
void writeSot(FieldWriter& out, size_t tile, size_t component, size_t tilePartLength);

}  // namespace k7z::markers
