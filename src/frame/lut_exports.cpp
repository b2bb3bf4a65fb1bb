#include <k7z/lut.h>

#include <optional>
#include <utility>

#include "color/lut/lut_registry.h"
#include "color/settings/processing_settings.h"
#include "color/vym2/output_export.h"
#include "frame/guard.h"

using namespace k7z;

namespace {

constexpr uint32_t kMinCurveLength = 1024;
constexpr uint32_t kMaxCurveLength = 65536;

// Nothing if no table of that edge can be made for these codes.
std::optional<ProcessingSettings> outputTransformOf(uint32_t edge, int32_t colorSpace, int32_t gammaCurve,
                                                    int32_t toneMap, int32_t rollOff, uint32_t peakNits) {
  if (edge < kMinLutEdge || edge > kMaxLutEdge || gammaCurve == GAMMA_ACES_CC) return std::nullopt;
  ProcessingSettings settings;
  settings.colorVersion = 4;
  settings.colorSpace = colorSpace;
  settings.gammaCurve = gammaCurve;
  settings.toneMap = toneMap;
  settings.rollOff = rollOff;
  settings.peakNits = static_cast<float>(peakNits);
  return mapToVym2Output(settings) ? std::optional(settings) : std::nullopt;
}

}  // namespace

uint64_t K7Z_HAA(const char* path, const char* basePath) {
  if (!path) return 0;
  return guarded(LutHandle{0}, [&] { return loadCubeLut(path, basePath ? basePath : ""); });
}

const char* K7Z_HAB(uint64_t lut) {
  return guarded<const char*>(nullptr, [&] {
    const std::shared_ptr<const LoadedLut> loaded = findLoadedLut(lut);
    return loaded ? loaded->fileName.c_str() : nullptr;
  });
}

uint32_t K7Z_HAD(uint64_t lut) {
  return guarded(0, [&] {
    const std::shared_ptr<const LoadedLut> loaded = findLoadedLut(lut);
    return loaded ? loaded->table.edge() : 0;
  });
}

void K7Z_HAC(uint64_t* lut) {
  if (lut) guarded([&] { releaseLoadedLut(std::exchange(*lut, 0)); });
}

LutWriteStatus K7Z_HAE(const char* folder, uint32_t edge, int32_t colorSpace, int32_t gammaCurve, int32_t outputToneMap,
                       int32_t highlightRollOff, uint32_t peakNits) {
  return guarded(LUT_WRITE_ERROR, [&] {
    const auto settings = outputTransformOf(edge, colorSpace, gammaCurve, outputToneMap, highlightRollOff, peakNits);
    if (!folder || !settings) return LUT_BAD_ARGUMENTS;
    return exportOutputTransformLut(folder, *settings, static_cast<int>(edge)) ? LUT_WRITTEN : LUT_WRITE_FAILED;
  });
}

ApiBool K7Z_HAF(float* lattice, uint32_t edge, float* curve, uint32_t curveLength, int32_t curveScale,
                int32_t colorSpace, int32_t gammaCurve, int32_t outputToneMap, int32_t highlightRollOff,
                uint32_t peakNits) {
  if (!lattice || (curve && (curveLength < kMinCurveLength || curveLength > kMaxCurveLength || curveScale < 1)))
    return false;
  return guarded(false, [&] {
    const auto settings = outputTransformOf(edge, colorSpace, gammaCurve, outputToneMap, highlightRollOff, peakNits);
    return settings && runOutputTransform(*settings, static_cast<int>(edge), {lattice, size_t{3} * edge * edge * edge},
                                          {curve, curve ? curveLength : 0}, static_cast<float>(curveScale));
  });
}
