// The three rectangles that the operator saw over the picture: the frame guide, and the action and title guides.
#pragma once

#include "metadata/clip_info.h"

namespace k7z {

class MetadataStore;

// A guide as the first camera gave it, relative to all that its monitor showed of the sensor.
struct GuideRatios {
  float aspect;
  float x;  // 0.5 centres the guide
  float y;
  float scale;  // of the height
};

// The whole image when the guide does not fit into it.
FrameGuide frameGuideRectFromRatios(const ClipRecordingInfo& recording, GuideRatios ratios);

// Settles which guides are enabled, and mends a frame guide that is known to be wrong or does not fit the image.
void normalizeFrameGuide(ClipRecordingInfo& recording, MetadataStore& store);

// Sets the five keys of each guide that is present, as fractions of the image.
void setUserGuideKeys(const ClipRecordingInfo& recording, MetadataStore& store);

}  // namespace k7z
