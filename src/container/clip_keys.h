// Clip metadata that follows from the header and the first frame together, and so is worked out when a clip is opened.
#pragma once

namespace k7z {

struct ClipFileInfo;
struct ClipInfo;
class MetadataStore;

void setSizeAndRateKeys(const ClipFileInfo& file, float frameRate, MetadataStore& store);

// "reel_id_8_character" and "reel_id_full", as edit lists name the clip.
void setReelIdKeys(const ClipInfo& info, MetadataStore& store);

// Refines the model code by the image size and the sensor, and sets its keys.
void resolveCameraModel(ClipInfo& info, MetadataStore& store);

// The first camera does not state the rate at which it recorded, but the clocks of two frames show it. Sets
// "record_framerate" and answers the rate as measured; answers the clip's own rate if they show nothing.
float deriveRecordFrameRate(const ClipInfo& info, const ClipInfo& secondFrame, MetadataStore& store);

void setShutterKeys(ClipInfo& info, float recordFrameRate, MetadataStore& store);

}  // namespace k7z
