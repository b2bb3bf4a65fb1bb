#include "frame/lifecycle.h"

#include "color/settings/processing_settings.h"
#include "color/tables/half_float_lut_set.h"
#include "color/tables/lut_set.h"
#include "decode/clip/pixel_fix_list.h"
#include "metadata/pixel_map_cache.h"
#include "runtime/buffer_pool.h"
#include "runtime/platform.h"

namespace k7z {

namespace {

// The look that each table cache starts out with.
ProcessingSettings warmUpSettings() {
  ProcessingSettings settings{
      .colorVersion = 3, .gammaCurve = GAMMA_LINEAR, .colorSpace = COLOR_SPACE_CAMERA, .kelvin = 5600, .iso = 800};
  settings.sensor.sensorCode = 4;
  settings.sensor.colorScienceRef = 5;
  settings.sensorBlackLevel = 50;
  return settings;
}

}  // namespace

void warmUpLibrary() {
  processorCount();
  acquireLutSet(warmUpSettings());
  acquireHalfFloatLutSet(warmUpSettings());
}

void releaseGlobalRegistries() {
  ClipPixelFixRegistry::clear();
  PixelMapCache::clear();
  BufferPool::clear();
}

}  // namespace k7z
