#include "color/legacy/color_matrix.h"

#include "color/legacy/camera_matrix.h"
#include "color/legacy/output_spaces.h"

namespace k7z {
namespace {

// The first generation's pictures were made with the inverse to five digits, not with the exact one.
constexpr Matrix3 kBradfordInverse{
    {0.98699f, -0.14705f, 0.15996f}, {0.43231f, 0.51836f, 0.04929f}, {-0.00853f, 0.04004f, 0.96849f}};

Matrix3 adaptBradford(Chromaticity source, Chromaticity target) {
  const Matrix3 cones(kBradfordCones);
  const Vec3 gains = (cones * xyzFromChromaticity(target)) / (cones * xyzFromChromaticity(source));
  return kBradfordInverse * Matrix3::diagonal(gains) * cones;
}

// What a sensor's colours need to reach the output space.
struct Rendering {
  Matrix3 cameraToOutput = Matrix3::identity();
  Matrix3 saturation = Matrix3::identity();
};

std::optional<Rendering> renderingOf(const CurveBuildParams& p) {
  if (p.monochrome) return Rendering{};
  const auto camera = cameraForScience(p.colorScience, p.colorVersion, p.kelvin, p.calibrationKey);
  const auto gains = camera ? whiteBalanceGains(*camera, {p.kelvin, p.tint}) : std::nullopt;
  const auto space = outputSpaceMatrix(p.output.colorSpace, p.colorScience, p.colorVersion, p.kelvin);
  if (!gains || !space) return std::nullopt;
  // The camera matrices take a balanced grey to the equal-energy white.
  const Matrix3 cameraToXyz = adaptBradford(kWhiteEqualEnergy, space->white) * camera->cameraMatrix;
  return Rendering{space->xyzToRgb * cameraToXyz * Matrix3::diagonal(*gains),
                   saturationMatrixAroundLuma(invertMatrix3(space->xyzToRgb)[1], p.saturation)};
}

}  // namespace

std::optional<LegacyColorMatrix> buildLegacyColorMatrix(const CurveBuildParams& params) {
  auto rendering = renderingOf(params);
  // Ungraded samples need no calibration, which lets colour be measured in movie clips too.
  if (!rendering && !params.gradeEnabled) rendering.emplace();
  if (!rendering) return std::nullopt;
  Matrix3 ungraded = rendering->cameraToOutput;
  if (params.colorMatchMatrix && params.colorVersion >= 3) ungraded = ungraded * *params.colorMatchMatrix;

  // A matrix that cannot be inverted leaves every channel clipping at full scale.
  const Vec3 white = invertMatrix3(ungraded) * Vec3::all(1);
  const LegacyColorMatrix result{rendering->saturation * Matrix3::diagonal(params.gains) * ungraded,
                                 white / white.max()};
  if (!isFinite(result.matrix) || !isFinite(result.clipLevels)) return std::nullopt;
  return result;
}

}  // namespace k7z
