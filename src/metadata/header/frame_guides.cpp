/*
 * Places the guide rectangles that a camera showed on its monitor within the recorded image. One
 * function computes a rectangle from ratios, one repairs recorded rectangles and settles which
 * guides are enabled, and one stores them as fractions of the image. The repair has to come before
 * the storing. A frame guide that does not fit gives way to the whole image.
 */
#include "metadata/header/frame_guides.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "metadata/metadata_store.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

struct GuideKind {
  FrameGuide ClipRecordingInfo::*guide;
  const char* keyPrefix;
};

// In the order of their enable bits.
constexpr GuideKind kGuideKinds[] = {
    {&ClipRecordingInfo::frameGuide, "frame_guide_"},
    {&ClipRecordingInfo::actionGuide, "user_action_guide_"},
    {&ClipRecordingInfo::titleGuide, "user_title_guide_"},
};

// What the monitor showed around an image of a given width.
struct MonitorFrame {
  uint32_t imageWidth;
  float width;
  float height;
  bool anamorphic;
};

constexpr MonitorFrame kMonitorFrames[] = {
    {1408, 1514, 1260, true}, {2048, 2240, 1260, false}, {2112, 2270, 1890, true},
    {2816, 3026, 2520, true}, {3072, 3360, 1890, false},
};

MonitorFrame monitorFrame(uint32_t width, uint32_t height) {
  // The table goes by width alone; the two sizes after it need the height as well, and anything
  // else gets the full 4480 by 2520 frame.
  for (const MonitorFrame& frame : kMonitorFrames)
    if (frame.imageWidth == width) return frame;
  if (width == 3840 && height == 1664) return {width, 4480, 1927, false};
  if (width == 4096 && height == 1888) return {width, 4480, 1860, false};
  return {width, 4480, 2520, false};
}

// Frame guides that early firmware recorded in monitor coordinates.
struct GuideRepair {
  uint32_t imageWidth;
  uint32_t imageHeight;
  FrameGuide recorded;
  FrameGuide meant;
  bool renameFull;
};

// A repair applies only to an exact match of image size and rectangle. The x of 65433 is -103 in
// 16 unsigned bits.
constexpr GuideRepair kGuideRepairs[] = {
    {1408, 1152, {0, 0, 1920, 1080}, {0, 0, 1408, 1152}, true},
    {2112, 1728, {0, 0, 1920, 1080}, {0, 0, 2112, 1728}, true},
    {2816, 2304, {0, 0, 1920, 1080}, {0, 0, 2816, 2304}, true},
    {3840, 2160, {120, 68, 3600, 2024}, {0, 0, 3840, 2160}, false},
    {4480, 1920, {65433, 205, 4319, 1464}, {0, 23, 4480, 1874}, false},
    {4480, 1920, {385, 205, 3343, 1464}, {464, 0, 3552, 1920}, false},
    {4480, 1920, {852, 205, 2409, 1464}, {960, 0, 2560, 1920}, false},
    {4480, 1920, {451, 205, 3213, 1464}, {533, 0, 3414, 1920}, false},
};

bool isPresent(const FrameGuide& guide) { return guide.width != 0 && guide.height != 0; }

bool fitsImage(const FrameGuide& guide, const ClipRecordingInfo& recording) {
  // Added in 32 bits: x 65433 and width 4319 make 69752 and fail, where a 16-bit sum would wrap to
  // 4216 and pass in an image 4480 wide.
  return uint32_t{guide.x} + guide.width <= recording.width && uint32_t{guide.y} + guide.height <= recording.height;
}

FrameGuide wholeImage(const ClipRecordingInfo& recording) {
  const auto narrow = [](uint32_t size) { return static_cast<uint16_t>(std::min(size, 0xFFFFu)); };
  return {0, 0, narrow(recording.width), narrow(recording.height)};
}

}  // namespace

FrameGuide frameGuideRectFromRatios(const ClipRecordingInfo& recording, GuideRatios ratios) {
  const MonitorFrame frame = monitorFrame(recording.width, recording.height);
  // The monitor frame is measured unstretched, so an aspect of 2.4 becomes 1.2 in it.
  const float aspect = frame.anamorphic ? ratios.aspect / 2 : ratios.aspect;

  // The margins of a centred guide, as fractions of the monitor frame.
  const float marginY = (1 - ratios.scale) / 2;
  // For a 2048 by 1080 image the frame is 2240 by 1260. Aspect 1.5 and scale 0.8 give margins of
  // 0.1625 and 0.1, hence a guide of 1512 by 1008.
  const float marginX = (1 - aspect * frame.height * ratios.scale / frame.width) / 2;
  const float width = frame.width - 2 * (frame.width * marginX);
  const float height = frame.height - 2 * (marginY * frame.height);
  // The ratio shares out the free space, 0.5 being centred, and the subtraction moves the origin
  // from the frame to the image. In the same example left is 364 - 96 = 268 and top is 126 - 90 =
  // 36.
  const float left = frame.width * 2 * marginX * ratios.x - (frame.width - static_cast<float>(recording.width)) / 2;
  const float top = 2 * marginY * frame.height * ratios.y - (frame.height - static_cast<float>(recording.height)) / 2;

  const auto round = [](float value) { return truncateTo<uint16_t>(value + 0.5f); };
  const FrameGuide guide{round(left), round(top), round(width), round(height)};
  // The sign is tested on the floats because the rounded corner is unsigned.
  return left < 0 || top < 0 || !fitsImage(guide, recording) ? wholeImage(recording) : guide;
}

void normalizeFrameGuide(ClipRecordingInfo& recording, MetadataStore& store) {
  // 255 means that no bits were recorded, so each guide with a size is enabled: frame and title
  // give 5. Done before the repairs, to judge the guides as recorded.
  if (recording.guideEnableBits == 255) {
    recording.guideEnableBits = 0;
    for (size_t i = 0; i < std::size(kGuideKinds); ++i)
      if (isPresent(recording.*kGuideKinds[i].guide)) recording.guideEnableBits |= static_cast<uint8_t>(1u << i);
  }

  FrameGuide& guide = recording.frameGuide;
  for (const GuideRepair& repair : kGuideRepairs) {
    if (repair.imageWidth != recording.width || repair.imageHeight != recording.height || repair.recorded != guide)
      continue;
    // No repaired rectangle equals a recorded one further down, so at most one entry applies.
    guide = repair.meant;
    if (repair.renameFull) store.setString("frame_guide_name", "FULL");
  }
  if (!fitsImage(guide, recording)) {
    guide = wholeImage(recording);
    store.setString("frame_guide_name", "FULL");
  }
}

void setUserGuideKeys(const ClipRecordingInfo& recording, MetadataStore& store) {
  // Keeps the divisors below, size less one, from being zero.
  if (recording.width < 2 || recording.height < 2) return;
  for (size_t i = 0; i < std::size(kGuideKinds); ++i) {
    const FrameGuide& guide = recording.*kGuideKinds[i].guide;
    // An absent guide gets no keys at all, not even a cleared "enabled".
    if (!isPresent(guide)) continue;
    const std::string prefix = kGuideKinds[i].keyPrefix;
    const auto setFraction = [&](const char* name, uint16_t part, uint32_t whole) {
      store.setFloat(prefix + name, static_cast<float>(part) / static_cast<float>(whole));
    };
    store.setInt(prefix + "enabled", recording.guideEnableBits >> i & 1);
    // Positions are divided by the last pixel's index, so that pixel is at 1.0, while sizes are
    // divided by the full size.
    setFraction("topleft_x", guide.x, recording.width - 1);
    setFraction("topleft_y", guide.y, recording.height - 1);
    setFraction("width", guide.width, recording.width);
    setFraction("height", guide.height, recording.height);
  }
}

}  // namespace k7z
