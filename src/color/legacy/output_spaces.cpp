/*
 * Finds the matrix from XYZ to an output space, together with the white that the matrix expects.
 * The caller adapts the camera's colours to that white first, so the two must stay a pair.
 * outputSpaceMatrix handles the camera's own space and the codes that depend on the colour version
 * before it searches the fixed matrices, then the spaces worked out from their primaries.
 */
#include "color/legacy/output_spaces.h"

#include <k7z/processing.h>

#include "color/legacy/camera_matrix.h"
#include "color/legacy/default_camera.h"

namespace k7z {
namespace {

struct MeasuredSpace {
  int32_t code;
  LegacyOutputSpace space;
};

// In the matrices for kWhiteEqualEnergy each row sums to 1, so XYZ (1, 1, 1) becomes RGB (1, 1,
// 1): 3.1465 - 1.6663 - 0.4802 = 1 in the first. A row changed by hand has to keep that sum, or
// greys take on a tint.
constexpr MeasuredSpace OUTPUT_SPACE_MATRICES[] = {
    {COLOR_SPACE_REC709,
     {{{3.1465042f, -1.66633f, -0.4801741f},
       {-0.9955021f, 1.9557338f, 0.039768204f},
       {0.06359842f, -0.21459705f, 1.1509987f}},
      kWhiteEqualEnergy}},
    {COLOR_SPACE_LOOK_A,
     {{{2.151054f, -0.818824f, -0.207379f}, {-0.536487f, 1.360392f, 0.137404f}, {0.154984f, -0.042982f, 0.823121f}},
      kWhiteD65Precise}},
    {COLOR_SPACE_LOOK_B,
     {{{2.905674f, -1.4972035f, -0.40847024f},
       {-0.8221319f, 1.7626538f, 0.059477814f},
       {0.1310586f, -0.19064379f, 1.0595853f}},
      kWhiteEqualEnergy}},
    {COLOR_SPACE_SRGB,
     {{{3.24071f, -1.5372f, -0.4986f}, {-0.9689f, 1.87599f, 0.0415f}, {0.0557f, -0.204f, 1.05707f}}, kWhiteD65Precise}},
    {COLOR_SPACE_ADOBE1998, {kXyzToAdobe1998, kWhiteD65Precise}},
    {COLOR_SPACE_LOOK_C,
     {{{2.472179f, -1.1927756f, -0.27940333f},
       {-0.5100655f, 1.4151102f, 0.0949551f},
       {0.25248688f, -0.1475279f, 0.89504105f}},
      kWhiteEqualEnergy}},
    {COLOR_SPACE_XYZ, {Matrix3::identity(), kWhiteD50}},
    {COLOR_SPACE_LOOK_D,
     {{{2.5068645f, -1.2020297f, -0.30483487f},
       {-0.77360433f, 1.6666448f, 0.10695942f},
       {0.065203235f, -0.052257165f, 0.98705393f}},
      kWhiteEqualEnergy}},
    {COLOR_SPACE_LOOK_E,
     {{{2.338796f, -1.0991056f, -0.23969048f},
       {-0.64344835f, 1.5087802f, 0.13466795f},
       {0.11910404f, -0.053857908f, 0.93475384f}},
      kWhiteEqualEnergy}},
    {COLOR_SPACE_ACES_AP0,
     {{{1.049811f, 0, -9.74845e-05f}, {-0.49590302f, 1.3733131f, 0.09824003f}, {0, 0, 0.991252f}}, kWhiteAces}},
    {COLOR_SPACE_LOOK_F,
     {{{2.702188f, -1.294007f, -0.408181f}, {-0.840706f, 1.804151f, 0.036555f}, {0.065203f, -0.052257f, 0.987054f}},
      kWhiteEqualEnergy}},
    {COLOR_SPACE_LOOK_G,
     {{{2.641229f, -1.241521f, -0.399708f}, {-0.747346f, 1.721689f, 0.025657f}, {0.119104f, -0.053858f, 0.934754f}},
      kWhiteEqualEnergy}},
    {COLOR_SPACE_ACES_AP1,
     {{{1.6410234f, -0.32480332f, -0.23642468f},
       {-0.6636629f, 1.6153316f, 0.016756348f},
       {0.011721894f, -0.008284442f, 0.98839486f}},
      kWhiteAces}},
};

// Made for D65, unlike the row for the same code above, which expects equal-energy white.
// Exchanging only the matrix or only the white would tint greys.
constexpr LegacyOutputSpace kRec709BeforeVersion3 = {
    {{3.240479f, -1.53715f, -0.498535f}, {-0.969256f, 1.875992f, 0.041556f}, {0.055648f, -0.204043f, 1.057311f}},
    kWhiteD65Precise};

struct DerivedSpace {
  int32_t code;
  Primaries primaries;
  Chromaticity white;  // To adapt to; it may have more digits than the primaries' own.
};

// These matrices are computed from the primaries at each request.
constexpr DerivedSpace kDerivedSpaces[] = {
    {COLOR_SPACE_REC2020, kRec2020Primaries, kWhiteD65Precise},
    {COLOR_SPACE_ZAV_WIDE_GAMUT, kWideGamutPrimaries, kWhiteD65Precise},
    {COLOR_SPACE_P3_DCI, kP3Primaries, kWhiteDci},
    {COLOR_SPACE_PROPHOTO, kProPhotoPrimaries, kWhiteD50},
};

// The inverse undoes the camera matrix that the caller multiplies in. If both come from the same
// calibration, only white balance and grading are left, apart from the rounding of the Bradford
// matrices. A missing camera and a matrix without an inverse both give nothing.
std::optional<LegacyOutputSpace> cameraSpace(const ColorScience& science, int32_t colorVersion, float kelvin) {
  const auto camera = cameraForScience(science, colorVersion, kelvin, /*key=*/0);
  const auto inverse = camera ? invertMat3OrFail(camera->cameraMatrix) : std::nullopt;
  if (!inverse) return std::nullopt;
  return LegacyOutputSpace{*inverse, kWhiteEqualEnergy};
}

// The very first look was the camera's own RGB with a fifth more saturation.
LegacyOutputSpace lookOfVersion1() {
  // Read from right to left: XYZ goes to camera RGB, and the saturation acts there. Row 1 of the
  // camera matrix is its luma; the weights sum to 1, so the luma of a grey is the grey itself.
  return {saturationMatrixAroundLuma(CAMERA_MATRIX_DEFAULT[1], 1.2f) * invertMatrix3(CAMERA_MATRIX_DEFAULT),
          kWhiteEqualEnergy};
}

}  // namespace

std::optional<LegacyOutputSpace> outputSpaceMatrix(int32_t code, const ColorScience& science, int32_t colorVersion,
                                                   float kelvin) {
  if (code == COLOR_SPACE_CAMERA) return cameraSpace(science, colorVersion, kelvin);
  // This and the next test have to come before the loop, which would find the later matrix under
  // the same code. COLOR_SPACE_LOOK_A uses that later matrix from version 2 on.
  if (code == COLOR_SPACE_REC709 && colorVersion < 3) return kRec709BeforeVersion3;
  if (code == COLOR_SPACE_LOOK_A && colorVersion == 1) return lookOfVersion1();
  for (const MeasuredSpace& row : OUTPUT_SPACE_MATRICES)
    if (row.code == code) return row.space;
  for (const DerivedSpace& row : kDerivedSpaces)
    if (row.code == code) return LegacyOutputSpace{xyzToRgbFromPrimaries(row.primaries), row.white};
  return std::nullopt;
}

}  // namespace k7z
