#pragma once

#include <cstdint>
#include <string_view>

namespace k7z {

class MetadataStore;

// What a lens reported through its mount.
struct LensReading {
  uint32_t mountCode = 0;
  uint32_t apertureValue = 0;  // tenths of a stop
  int16_t focalLength = 0;     // millimetres
  uint32_t focusDistance = 0;  // 0xFFFFFFFF is infinity
  uint32_t focusNear = 0;
  uint32_t focusFar = 0;
};

// Sets the aperture, focal length and focus keys, for the mounts that carry lens data.
void setLensApertureAndFocus(MetadataStore& store, uint16_t headerVersion, const LensReading& lens);

// Sets "lens_aperture" and its label ("f/2.8", or "T2.8" when "lens_aperture_units" is 1).
void setApertureKeys(MetadataStore& store, uint32_t tenths);

// Sets "lens_cooke_i_dynamic" to the first message of the lens-data protocol in `bytes`, in hexadecimal.
void setCookeDynamicKey(MetadataStore& store, std::string_view bytes);

}  // namespace k7z
