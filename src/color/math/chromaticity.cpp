#include "color/math/chromaticity.h"

namespace k7z {
namespace {

// In the order of Adaptation.
constexpr Matrix3d kConeMatrices[] = {
    {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}},
    {{0.7328, 0.4296, -0.1624}, {-0.7036, 1.6975, 0.0061}, {0.0030, 0.0136, 0.9834}},
    {{0.401288, 0.650173, -0.051461}, {-0.250268, 1.204414, 0.045854}, {-0.002079, 0.048952, 0.953127}},
    {{0.40024, 0.7076, -0.08081}, {-0.2263, 1.16532, 0.0457}, {0, 0, 0.91822}},
};

}  // namespace

Matrix3 rgbToXyzFromPrimaries(const Primaries& primaries) {
  const Matrix3 corners = Matrix3{xyzFromChromaticity(primaries.red), xyzFromChromaticity(primaries.green),
                                  xyzFromChromaticity(primaries.blue)}
                              .transposed();
  return corners * Matrix3::diagonal(invertMat3(corners) * xyzFromChromaticity(primaries.white));
}

Matrix3 xyzToRgbFromPrimaries(const Primaries& primaries) { return invertMat3(rgbToXyzFromPrimaries(primaries)); }

const Matrix3d& coneResponseMatrix(Adaptation type) { return kConeMatrices[static_cast<size_t>(type)]; }

Matrix3 adaptationMatrix(const Vec3& sourceWhite, const Vec3& targetWhite, Adaptation type) {
  const Matrix3d& cones = coneResponseMatrix(type);
  const auto response = [&](const Vec3& white) {
    return Vec3(cones * Vec3d(white)).map([](float value) { return std::max(value, 1e-4f); });
  };
  const Vec3d gains(response(targetWhite) / response(sourceWhite));
  return Matrix3(cones.inverse(0).value() * Matrix3d::diagonal(gains) * cones);
}

Matrix3 rgbToRgbMatrix(const Matrix3& sourceRgbToXyz, const Matrix3& targetXyzToRgb, Adaptation type) {
  const Vec3 sourceWhite = sourceRgbToXyz * Vec3::all(1);
  const Vec3 targetWhite = invertMat3(targetXyzToRgb) * Vec3::all(1);
  return targetXyzToRgb * adaptationMatrix(sourceWhite, targetWhite, type) * sourceRgbToXyz;
}

}  // namespace k7z
