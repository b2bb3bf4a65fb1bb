// The grade of colour version 5: the camera's paint controls, and their meaning as real numbers.
#pragma once

#include "color/grade/grade_sections.h"
#include "color/math/matrix.h"

namespace k7z {

enum OutputCurveType : int32_t { OUTPUT_CURVE_PQ = 0, OUTPUT_CURVE_GAMMA24 = 1, OUTPUT_CURVE_HLG = 2 };

// The linear level of reference white when 1 is the output's peak.
float referenceWhite(OutputCurveType type);
// Its reciprocal.
float headroomFactor(OutputCurveType type);

// A value with the switch of its section.
template <typename T>
struct Switched {
  T value{};
  bool enabled = false;
};

struct FlareParameters {
  // Added to every channel before the gain.
  static constexpr float kPreOffset = -0.0019531846f;
  Vec3 offsets;  // -1..1.
};

struct KneeParameters {
  Vec3 points;
  Vec3 slopes;
  bool enabled = false;
};

// A saturation that applies on one side of a lightness threshold.
struct ZoneSaturation {
  float saturation = 1;
  float threshold = 0;
  bool enabled = false;
};

// The correction of the hues from `low` to `high`, which are fractions of a turn.
struct HueAxis {
  float phase = 0;       // -1..1.
  float saturation = 0;  // -1..1.
  float low = 0;
  float high = 0;
  bool enabled = false;
};

struct DetailParameters {
  std::array<float, 9> kernel{0, 0, 0, 0, 1, 0, 0, 0, 0};  // Row by row.
  float level = 0.5f;
  float limitUp = 0;
  float limitDown = 0;
  float coring = 0;
  float depth = 0;
  bool enabled = false;
  bool extendedForm = false;
};

// A new one is neutral.
class GradeSettings {
 public:
  // In thousandths of a decibel; `step` adds to every channel.
  void setWhiteGain(int32_t step, const PaintLevels& levels) {
    whiteGainStep_ = step;
    whiteGain_ = levels;
  }
  void setBlack(const PaintLevels& levels) { black_ = levels; }
  void setFlare(const PaintLevels& levels, bool enabled) { flare_ = {levels, enabled}; }
  void setGamma(const GammaSection& section, bool enabled) { gamma_ = {section, enabled}; }
  // The range is limited to 0..3.
  void setBlackGamma(const BlackGammaSection& section, bool enabled);
  void setKnee(const PaintLevels& points, const PaintLevels& slopes, bool enabled) {
    knee_ = {{points, slopes}, enabled};
  }
  void setKneeSaturation(int32_t value, bool enabled) { kneeSaturation_ = {value, enabled}; }
  void setSaturation(int32_t value, bool enabled) { saturation_ = {value, enabled}; }
  // The range is limited to 0..3.
  void setLowKeySaturation(int32_t value, int32_t range, bool enabled);
  void setWhiteClip(const PaintLevels& levels, bool enabled) { whiteClip_ = {levels, enabled}; }
  void setUserMatrix(const UserMatrixSection& terms, bool enabled) { userMatrix_ = {terms, enabled}; }
  void setMultiMatrix(const MultiMatrixSection& axes, bool enabled) { multiMatrix_ = {axes, enabled}; }
  void setDetail(int32_t level, int32_t limit, int32_t crisp, bool enabled);
  void setDetailExtended(const DetailSection& section, bool enabled, bool depthEnabled);
  void setWhiteBalanceGains(const Vec3& gains) { whiteBalanceGains_ = gains; }
  void setOutputCurveType(OutputCurveType type) { outputCurveType_ = type; }

  // Sets the output curve from a GammaCode.
  void selectOutputCurve(int32_t gammaCode);
  // Multiplies the white-balance gains by `gains`, taken relative to their green.
  void applyGainRatios(const Vec3& gains);

  // The sections that the tone curves and the matrix are built from, which are part of the table cache's key.
  const Switched<GammaSection>& gamma() const { return gamma_; }
  const Switched<BlackGammaSection>& blackGamma() const { return blackGamma_; }
  const Switched<UserMatrixSection>& userMatrix() const { return userMatrix_; }
  OutputCurveType outputCurveType() const { return outputCurveType_; }

  // A section that is switched off converts to values that leave the picture alone.

  // Channel gains, 0..65536. `scale` is LutSet::scale.
  Vec3 whiteGainFactors(float scale) const;
  Vec3 blackOffsets() const;
  FlareParameters flareParameters() const;
  KneeParameters kneeParameters() const;
  Switched<Vec3> whiteClipLevels() const;
  ZoneSaturation lowKeySaturationParameters() const;
  ZoneSaturation kneeSaturationParameters() const;
  float saturationFactor() const;
  std::array<HueAxis, kHueAxisCount> hueAxes() const;
  // The off-diagonal terms, -0.2..0.2, in the order of UserMatrixSection. They are converted even when switched off.
  Switched<std::array<float, 6>> userMatrixTerms() const;
  DetailParameters detailParameters() const;

 private:
  struct Knee {
    PaintLevels points;
    PaintLevels slopes;
  };

  int32_t whiteGainStep_ = 0;
  PaintLevels whiteGain_;
  PaintLevels black_;
  Switched<PaintLevels> flare_;
  Switched<GammaSection> gamma_{{45, {}}, false};
  Switched<BlackGammaSection> blackGamma_{{{.master = 10000}, 3}, false};
  Switched<Knee> knee_;
  Switched<int32_t> kneeSaturation_{10000, false};
  Switched<int32_t> saturation_;
  Switched<int32_t> lowKeySaturation_{10000, true};
  int32_t lowKeyRange_ = 3;
  Switched<PaintLevels> whiteClip_;
  Switched<UserMatrixSection> userMatrix_;
  Switched<MultiMatrixSection> multiMatrix_;
  Switched<DetailSection> detail_;
  bool detailExtended_ = false;
  bool detailDepthEnabled_ = false;
  OutputCurveType outputCurveType_ = OUTPUT_CURVE_GAMMA24;
  Vec3 whiteBalanceGains_;
};

// Sets the three sections that ProcessingSettings carries, each switched by its bit. Does nothing without
// GRADE_PRESENT.
void applyGradeSubset(GradeSettings& settings, GradeSectionMask mask, const BlackGammaSection& blackGamma,
                      const GammaSection& gamma, const UserMatrixSection& userMatrix);

}  // namespace k7z
