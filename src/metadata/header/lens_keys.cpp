#include "metadata/header/lens_keys.h"

#include <string>

#include "metadata/metadata_store.h"
#include "metadata/number_text.h"

namespace k7z {
namespace {

constexpr uint32_t kApertureClosed = 65535;
constexpr uint32_t kInfinity = 0xFFFFFFFF;
constexpr uint32_t kNoDistance = 655350;  // what a lens without a focus encoder reports three times over

bool mountCarriesLensData(uint32_t code, uint16_t headerVersion) {
  return code == 4 || code == 8 || code == 9 || code == 11 || code == 12 || (code == 1 && headerVersion >= 0x600);
}

void setAperture(MetadataStore& store, uint32_t tenths) {
  if (tenths > 65280) {
    store.setInt("lens_aperture", kApertureClosed);
    store.setString("lens_aperture_label", "closed");
  } else if ((tenths >= 1 && tenths <= 999) || tenths == 65280) {
    setApertureKeys(store, tenths);
  } else {
    store.erase("lens_aperture_units");
  }
}

uint32_t snapToInfinity(uint32_t distance) { return distance >= 0xFFFFFF00 ? kInfinity : distance; }

bool isInRange(uint32_t distance) { return distance == kInfinity || distance <= 1000000; }

void setFocus(MetadataStore& store, uint32_t distance, uint32_t near, uint32_t far) {
  const bool unknown = !isInRange(distance) || (distance == kNoDistance && near == kNoDistance && far == kNoDistance);
  if (distance == 0) distance = near != 0 ? near : far;
  if (unknown || distance == 0) return store.erase("lens_distance_units");

  if (near < far && isInRange(near) && isInRange(far)) {
    if (distance < near || distance > far) distance = far == kInfinity ? near : (near + far) / 2;
    store.setInt("lens_focus_distance_near", near);
    store.setInt("lens_focus_distance_far", far);
  }
  store.setInt("lens_focus_distance", distance);
}

}  // namespace

void setLensApertureAndFocus(MetadataStore& store, uint16_t headerVersion, const LensReading& lens) {
  if (!mountCarriesLensData(lens.mountCode, headerVersion)) return;
  setAperture(store, lens.apertureValue);
  if (lens.focalLength > 0) store.setInt("lens_focal_length", static_cast<uint32_t>(lens.focalLength));
  setFocus(store, snapToInfinity(lens.focusDistance), snapToInfinity(lens.focusNear), snapToInfinity(lens.focusFar));
}

void setApertureKeys(MetadataStore& store, uint32_t tenths) {
  std::string label = store.getInt("lens_aperture_units") == 1 ? "T" : "f/";
  label += std::to_string(tenths / 10);
  if (tenths % 10 != 0) label.append(".").append(std::to_string(tenths % 10));
  store.setInt("lens_aperture", tenths);
  store.setString("lens_aperture_label", label);
}

void setCookeDynamicKey(MetadataStore& store, std::string_view bytes) {
  using namespace std::string_view_literals;
  if (const size_t end = bytes.find("\n\r"); end != bytes.npos) bytes = bytes.substr(0, end + 2);
  if (bytes.find_first_not_of("\0\n\r"sv) == bytes.npos) return;

  std::string text;
  for (const char byte : bytes) text.append(text.empty() ? "" : "/").append(formatHexByte(static_cast<uint8_t>(byte)));
  store.setString("lens_cooke_i_dynamic", text);
}

}  // namespace k7z
