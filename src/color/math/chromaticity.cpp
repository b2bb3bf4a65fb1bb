/*
 * Derives RGB-to-XYZ matrices from primaries and a white, and joins two RGB spaces through XYZ
 * with an adaptation between their whites.
 */
#include "color/math/chromaticity.h"

namespace k7z {

Matrix3 rgbToXyzFromPrimaries(const Primaries& primaries) {
  const Matrix3 corners = Matrix3{xyzFromChromaticity(primaries.red), xyzFromChromaticity(primaries.green),
                                  xyzFromChromaticity(primaries.blue)}
                              .transposed();
  // Scales each primary's column so that the three add up to the white, which makes RGB (1, 1, 1)
  // land on it.
  return corners * Matrix3::diagonal(invertMat3(corners) * xyzFromChromaticity(primaries.white));
}

Matrix3 xyzToRgbFromPrimaries(const Primaries& primaries) { return invertMat3(rgbToXyzFromPrimaries(primaries)); }

Matrix3 adaptationMatrix(const Vec3& sourceWhite, const Vec3& targetWhite) {
  const auto response = [&](const Vec3& white) {
    // The floor keeps the gains finite and positive when a white has a zero or negative cone
    // response.
    return Vec3(kBradfordCones * Vec3d(white)).map([](float value) { return std::max(value, 1e-4f); });
  };
  const Vec3d gains(response(targetWhite) / response(sourceWhite));
  return Matrix3(kBradfordCones.inverse(0).value() * Matrix3d::diagonal(gains) * kBradfordCones);
}

Matrix3 rgbToRgbMatrix(const Matrix3& sourceRgbToXyz, const Matrix3& targetXyzToRgb) {
  // A space's white is wherever its matrix sends (1, 1, 1), so no separate white has to be passed
  // in.
  const Vec3 sourceWhite = sourceRgbToXyz * Vec3::all(1);
  const Vec3 targetWhite = invertMat3(targetXyzToRgb) * Vec3::all(1);
  return targetXyzToRgb * adaptationMatrix(sourceWhite, targetWhite) * sourceRgbToXyz;
}

}  // namespace k7z
