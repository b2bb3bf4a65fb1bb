/*
 * Relates colour temperatures to camera colours through a profile's matrix and its table of white
 * gains. The constructor copies the profile, inverts the matrix and sorts the points once; the
 * methods only read that state. whiteResponse() goes from light to camera colour directly, and
 * solveKelvinTint() goes back by iteration.
 */
#include "color/camera/camera_calibration.h"

#include <functional>

#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr uint16_t kManualExposureProgram = 1;
constexpr float kDefaultIso = 800;
constexpr int kSolverRounds = 5;

Vec3 withGreenAtOne(const Vec3& rgb) { return rgb / rgb[1]; }

}  // namespace

CameraCalibration::CameraCalibration(const SensorColorProfile& profile)
    : profile_(profile), xyzToCamera_(invertMat3(profile.record.cameraToXyz)) {
  for (const CalibrationPoint& point : profile.points())
    entries_.push_back({kelvinToMired(point.temperature), {point.redGain, 1, point.blueGain}});
  // Warm to cool is falling mired, the order that the search in interpolateWhiteGains() relies on.
  // Because the sort is stable, the erase below keeps the profile's first point of each
  // temperature, and distinct mireds keep the interpolation's divisor from being zero.
  std::ranges::stable_sort(entries_, std::greater(), &Entry::mired);
  const auto sameTemperature = [](const Entry& a, const Entry& b) { return a.mired == b.mired; };
  entries_.erase(std::unique(entries_.begin(), entries_.end(), sameTemperature), entries_.end());
}

float CameraCalibration::referenceIso() const {
  return profile_.exposureProgram == kManualExposureProgram ? static_cast<float>(profile_.record.exposureIndex)
                                                            : kDefaultIso;
}

KelvinTint CameraCalibration::nativeWhiteBalance(const ProfileRecord& record) const {
  // The gains bring a grey to equal channels, so their reciprocals are its camera colour: gains of
  // 2 and 1.6 mean {0.5, 1, 0.625}.
  return solveKelvinTint({1 / record.nativeRGain, 1, 1 / record.nativeBGain});
}

KelvinTint CameraCalibration::selectedWhiteBalance() const {
  const KelvinTint native = nativeWhiteBalance(profile_.record);
  if (profile_.whiteBalanceMode == kWhiteBalanceByGains) return native;
  // WhiteBalanceModel tests a requested white for equality with this result to recognise the
  // camera's own setting.
  return {profile_.kelvin, profile_.whiteBalanceMode == kWhiteBalanceByKelvinAndTint ? native.tint : 0};
}

KelvinTint CameraCalibration::solveKelvinTint(const Vec3& cameraRgb) const {
  // The gains depend on the temperature that is sought, but weakly, so iterating settles in a few rounds.
  Vec3 xyz = cameraToXyz() * (whiteGainsNearestD50() * cameraRgb);
  for (int round = 0; round < kSolverRounds; ++round)
    xyz = cameraToXyz() * (interpolateWhiteGains(miredFromXyz(xyz)) * cameraRgb);
  const KelvinTint white = kelvinTintFromXyz(xyz);
  return {std::clamp(white.kelvin, kMinKelvin, kMaxKelvin), white.tint};
}

Vec3 CameraCalibration::whiteResponse(KelvinTint light) const {
  Vec3 response = xyzToCamera_ * xyzFromKelvinTint(light);
  // An extreme light can leave the camera's gamut; a floor keeps the gains finite and positive.
  if (const float floor = 0.05f * response.max(); floor > 0)
    response = response.map([floor](float value) { return std::max(value, floor); });
  // Dividing undoes the multiplication by these gains in solveKelvinTint(), so both directions
  // share one model.
  return withGreenAtOne(response / interpolateWhiteGains(kelvinToMired(light.kelvin)));
}

// The correction that makes the matrix see a grey, which needed `gains`, as the black body of this temperature.
Vec3 CameraCalibration::gainsForWhite(const Vec3& gains, float mired) const {
  // A grey that needs `gains` has the camera colour 1 / gains, so multiplying by them gives the
  // ratio of the black body's colour to it. The reciprocal in kelvinToMired() is its own inverse,
  // so here it turns mired back into kelvin: 200 gives 5000.
  return withGreenAtOne(xyzToCamera_ * xyzFromKelvinTint({kelvinToMired(mired), 0}) * gains);
}

Vec3 CameraCalibration::interpolateWhiteGains(float mired) const {
  if (entries_.empty()) return Vec3::all(1);
  const auto cool = std::ranges::find_if(entries_, [mired](const Entry& entry) { return entry.mired <= mired; });
  // Outside the table the end entry's own mired is used, so the correction stays constant there.
  if (cool == entries_.begin() || cool == entries_.end()) {
    const Entry& end = cool == entries_.begin() ? entries_.front() : entries_.back();
    return gainsForWhite(end.gains, end.mired);
  }
  const Entry& warm = *std::prev(cool);
  // The weight counts from the cool entry: between 200 and 300 mired, 225 takes a quarter of the
  // warm gains.
  return gainsForWhite(mix(cool->gains, warm.gains, (mired - cool->mired) / (warm.mired - cool->mired)), mired);
}

Vec3 CameraCalibration::whiteGainsNearestD50() const {
  if (entries_.empty()) return Vec3::all(1);
  const float d50 = miredFromXyz(xyzFromChromaticity(kWhiteD50));
  const Entry nearest =
      std::ranges::min(entries_, {}, [d50](const Entry& entry) { return std::abs(entry.mired - d50); });
  return gainsForWhite(nearest.gains, nearest.mired);
}

NativeWhiteBalanceAndIso cameraNativeWhiteBalanceAndIso(const SensorColorProfile& profile) {
  const CameraCalibration calibration(profile);
  return {calibration.nativeWhiteBalance(profile.record),
          snapIso(truncateTo<uint32_t>(calibration.referenceIso() + 0.5f))};
}

KelvinTint kelvinTintFromRgbCalibrated(const SensorColorProfile& profile, const Vec3& cameraRgb) {
  return CameraCalibration(profile).solveKelvinTint(cameraRgb);
}

}  // namespace k7z
