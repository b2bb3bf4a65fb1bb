/*
 * Writes single segments of a JPEG 2000 header. Each length field counts itself and what follows
 * it, but not the two-byte marker, so it must change along with the fields. The caller is
 * responsible for the order of the segments.
 */
#include "container/frame/j2k_markers.h"

#include <bit>

namespace k7z::markers {

void writeSocAndSiz(FieldWriter& out, const ImageGeometry& image) {
  constexpr uint16_t kArbitraryKernelCapability = 0x8040;
  out.u16(kSoc).u16(kSiz).u16(38 + 3 * image.componentCount).u16(image.cameraKernel ? kArbitraryKernelCapability : 0);
  out.u32(image.width).u32(image.height).zeros(8);
  out.u32(image.tileWidth).u32(image.tileHeight).zeros(8);
  out.u16(image.componentCount);
  for (size_t c = 0; c < image.componentCount; ++c) out.u8(image.bitDepth - 1).u8(1).u8(1);
}

// The length of 19 is 2 for itself, 2 for the flags, 4 for the scale, 1 for the step count and 5
// for each of the two steps.
void writeAtk(FieldWriter& out) {
  constexpr uint16_t kSymmetricWithFloatTaps = 0x4A00;
  const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
  out.u16(kAtk).u16(19).u16(kSymmetricWithFloatTaps | kCameraKernel).u32(bits(1.0f));
  out.u8(2).u8(1).u32(bits(0.25f)).u8(1).u32(bits(-0.5f));  // two lifting steps of one tap
}

void writePoc(FieldWriter& out, size_t componentCount, int layers, int levels, uint8_t progression) {
  out.u16(kPoc).u16(2 + 7 * componentCount);
  // The component end is exclusive, so c + 1 confines each progression to component c.
  for (size_t c = 0; c < componentCount; ++c) out.u8(0).u8(c).u16(layers + 1).u8(levels + 1).u8(c + 1).u8(progression);
}

void writeSot(FieldWriter& out, size_t tile, size_t component, size_t tilePartLength) {
  out.u16(kSot).u16(10).u16(tile).u32(tilePartLength).u8(component).u8(4);
}

}  // namespace k7z::markers
