#include "metadata/header/header_items.h"

namespace k7z {
namespace {

using enum KeyItem::Form;

constexpr KeyItem kKeyItems[] = {
    // The recording
    {35, kDate, "local_date"},
    {36, kText, "local_time"},
    {48, kDate, "gmt_date"},
    {49, kText, "gmt_time"},
    {50, kText, "media_serial_number"},
    {45, kU8, "genlock_setting"},
    {46, kU8, "jamsync_setting"},
    {81, kText, "camera_position"},
    {113, kText, "camera_network_name"},
    {134, kText, "resolution_format_name"},
    {160, kText, "camera_model"},
    {161, kText, "sensor_name"},
    {190, kText, "zavcode"},
    {146, kU8, "monitor_sharpness"},
    {210, kU64, "frame_ptp_timestamp"},
    {231, kNonZeroU8, "external_tally"},
    {238, kNonZeroU32, "external_tally_color"},
    {40, kF32, "shutter_phase_offset"},
    {54, kText, "frame_guide_name"},
    {74, kF32, "shadow"},
    // The lens
    {110, kText, "lens_brand"},
    {157, kText, "lens_serial_number"},
    {158, kText, "lens_owner"},
    {57, kText, "lens_cooke_i_static"},
    {207, kKnownU32, "lens_hyperfocal_distance"},
    {208, kKnownU32, "lens_focal_length_micrometers"},
    // What the operator typed in
    {118, kText, "user_production_name"},
    {119, kText, "user_director"},
    {120, kText, "user_director_of_photography"},
    {121, kText, "user_copyright"},
    {122, kText, "user_unit"},
    {123, kText, "user_location"},
    {124, kText, "user_camera_operator"},
    {125, kText, "user_scene"},
    {126, kText, "user_take"},
    {151, kText, "user_shot"},
    {222, kText, "user_ext_filter_1"},
    {223, kText, "user_ext_filter_2"},
    {224, kText, "user_ext_filter_3"},
    {225, kText, "user_ext_lut"},
    {226, kText, "user_ext_tlut"},
    {227, kText, "user_ext_proxy"},
    {228, kText, "user_ext_upload_service"},
    {229, kText, "user_ext_gps"},
    // Files beside the clip
    {193, kRawText, "3d_lut"},
    {194, kRawText, "cdl_filename"},
    {196, kRawText, "wav_filename"},
};

}  // namespace

std::span<const KeyItem> keyItems() { return kKeyItems; }

void decodeKeyItem(const KeyItem& item, ItemValue& value, MetadataStore& store) {
  const auto setText = [&](std::string_view text) {
    if (!text.empty()) store.setString(item.key, text);
  };
  const auto setNonZero = [&](uint32_t number) {
    if (number != 0) store.setInt(item.key, number);
  };
  switch (item.form) {
    case kText: return setText(value.text());
    case kDate: return setText(value.size() == 8 ? value.text() : std::string());
    case kRawText: return setText(value.rawText());
    case kU8: return store.setInt(item.key, value.u8());
    case kNonZeroU8: return setNonZero(value.u8());
    case kNonZeroU32: return setNonZero(value.u32());
    case kKnownU32: {
      const uint32_t number = value.u32();
      return setNonZero(number == 0xFFFFFFFF ? 0 : number);
    }
    case kU64: return store.setUInt64(item.key, value.u64());
    case kF32: return store.setFloat(item.key, value.f32());
  }
}

}  // namespace k7z
