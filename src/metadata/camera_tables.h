// Camera models, firmware builds, and the quirks of old firmware that readers must make up for.
#pragma once

#include <cstdint>
#include <string_view>

namespace k7z {

// The name of a "camera_model_id" of 0..13; null for any other.
const char* cameraModelName(uint32_t modelId);

// The version text of a build whose headers carry none; null for a build that is not listed.
const char* firmwareVersionText(int32_t build);

// These builds left a channel out of the audio channel mask.
bool needsChannelMaskRepair(int32_t build);
// These builds may state half the audio channels that they recorded.
bool needsAudioChannelCheck(int32_t build);

// Builds that stated a wrong native ISO: 800 for 200, 200 for 800, and 500 for 555. An unknown build (-1) is none.
bool firmwareBuildBeforeIsoChange(int32_t build);
bool firmwareBuildInIsoChange(int32_t build);
bool firmwareBuildWithIso555(int32_t build);

// The first-generation bodies that were calibrated differently.
bool cameraIdHasListedPartNumber(std::string_view cameraId);
// The monochrome bodies that report a colour sensor.
bool cameraIdInPartNumberTable(std::string_view cameraId);

// Some builds recorded the anamorphic mode inverted at certain image sizes. An unknown build (-1) is none of them.
uint32_t correctAnamorphicMode(uint32_t mode, uint16_t headerVersion, int32_t build, uint32_t width, uint32_t height);

}  // namespace k7z
