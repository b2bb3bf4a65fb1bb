/*
 * Assembles the tables and matrices that develop a clip in colour version 4. buildVym2LutSet fills
 * in the camera part first, from the movie's own colour data or from the calibration, and then the
 * look part, whose tables may depend on the scale just set. Lattices and graded output tables are
 * cached by the values they are built from, so clips with equal looks share them.
 * buildVym2ChannelTable later derives a channel's curve from the finished set.
 */
#include "color/vym2/vym2_lut_set.h"

#include "color/camera/white_balance_model.h"
#include "color/math/half_float.h"
#include "color/math/transfer_functions.h"
#include "color/settings/processing_settings.h"
#include "color/tables/table_cache.h"
#include "color/vym2/lut_builder.h"
#include "color/vym2/pipeline_context.h"

namespace k7z {
namespace {

// All that the lattice depends on: not the camera, the white balance, the exposure or the CDL.
struct LatticeKey {
  // Anything new that changes the baked lattice has to join this key, or settings that differ in
  // it would share one entry.
  OutputTransformSettings output;
  GradeCurves curves;
  LutHandle userLut;

  bool operator==(const LatticeKey&) const = default;
};

ProcessingTableCache<LatticeKey, Lut3D> lattices(8, LockRank::kLookParts);
ProcessingTableCache<OutputTransformSettings, HalfOutputTable> halfTables(2, LockRank::kLookParts);

// Half floats have more range than a lattice of codes can give them, so there the output table does the encoding.
bool isHalfFloatOutput(const OutputTransformSettings& output) { return output.gamma == GammaCurve::LinearFloat; }

std::shared_ptr<const Lut3D> gradedLattice(const OutputTransformSettings& output, const GradeControls& grade) {
  // Handle 0 stands for a grade without a user LUT.
  const LatticeKey key{output, grade.curves, grade.userLut ? grade.userLut->handle : 0};
  return lattices.acquire(key, [&](const LatticeKey&) {
    const LutBuilder builder(output);
    // The grade fills the lattice first, and the output transform then runs over the graded
    // entries.
    Lut3D source = grade.bakeLattice(kOutputLatticeEdge);
    return std::make_shared<Lut3D>(isHalfFloatOutput(output) ? builder.bakeGradeLattice(std::move(source))
                                                             : builder.bakeOutputLattice(std::move(source)));
  });
}

std::shared_ptr<const Lut3D> identityLattice() {
  // A function-local static: built on the first call, even with several threads, and shared by the
  // sets that have no look.
  static const auto lattice = std::make_shared<const Lut3D>(kOutputLatticeEdge);
  return lattice;
}

std::shared_ptr<const HalfOutputTable> buildOutputHalfTable(const OutputTransformSettings& output) {
  auto table = std::make_shared<HalfOutputTable>();
  LutBuilder(output).buildOutputHalfTable(*table);
  return table;
}

float sceneLightOf(size_t code, const LutSet& set) {
  // Takes off the pedestal and applies the exposure scale. The code equal to the pedestal gives 0,
  // and codes below it give negative light.
  return (static_cast<float>(code) / 65535 - kVym2Pedestal / 65535) * set.scale;
}

// Depends on the scale of this set, and so on the clip's exposure, which is why it is not kept in
// halfTables.
std::shared_ptr<const HalfOutputTable> buildLinearHalfTable(const LutSet& set) {
  auto table = std::make_shared<HalfOutputTable>();
  for (size_t code = 0; code < kCodeCount; ++code) (*table)[code] = floatToHalf(sceneLightOf(code, set));
  return table;
}

void setCamera(LutSet& set, const CameraStage& stage) {
  set.matrix = stage.outputMatrix;
  set.clipLevels = stage.clipLevels;
  set.whiteGains = stage.whiteGains;
  set.scale = stage.outputScale;
  set.clipCode = stage.clipCodeAfterMatrix;
  set.cameraClipCode = stage.clipCodeBeforeMatrix;
}

// Matrix, clip levels and white gains have to come from the same mode. Outside premium mode the
// balanced matrix and clip levels go with gains of 1. The two clip codes are left as LutSet has
// them.
void setMovieCamera(LutSet& set, const ProcessingSettings& settings) {
  const WhiteBalanceModel model(CameraCalibration(settings.movieColor.profile), settings.movieColor.frameRecord,
                                {settings.kelvin, settings.tint});
  set.matrix = settings.premiumMode ? model.outputMatrix() : model.balancedOutputMatrix();
  set.clipLevels = settings.premiumMode ? model.clipLevels() : model.balancedClipLevels();
  set.whiteGains = settings.premiumMode ? model.whiteGains() : Vec3::all(1);
  set.scale = model.scale(static_cast<float>(settings.iso), settings.vesk);
}

void setLook(LutSet& set, const OutputTransformSettings& output, const GradeControls& grade) {
  set.curvesEnabled = grade.hasCdl();
  set.matrix3Enabled = grade.hasSaturation();
  set.matrix3 = grade.saturationMatrix();
  set.lut3dEnabled = true;
  set.lut3d = gradedLattice(output, grade);
  // This table depends on the output settings alone, so it can be shared between clips.
  if (isHalfFloatOutput(output)) set.outputTable16 = halfTables.acquire(output, buildOutputHalfTable);
}

void setNoLook(LutSet& set, const OutputTransformSettings& output) {
  set.lut3d = identityLattice();
  // Reads set.scale, so the camera part must have been filled in before.
  if (isHalfFloatOutput(output)) set.outputTable16 = buildLinearHalfTable(set);
}

}  // namespace

std::optional<LutSet> buildVym2LutSet(const ProcessingSettings& settings) {
  const std::optional<PipelineContext> context = PipelineContext::fromSettings(settings);
  // fromSettings also accepts versions above 4, so the version needs a test of its own.
  if (settings.colorVersion != 4 || !context) return std::nullopt;

  LutSet set;
  set.blackLevel = settings.sensorBlackLevel;
  // Colour data in the movie comes before the calibration, so such a clip works even if its
  // calibration is unknown.
  if (settings.movieColor.present())
    setMovieCamera(set, settings);
  else if (const std::optional<CameraStage> stage = context->cameraStage())
    setCamera(set, *stage);
  else
    return std::nullopt;

  if (context->grade)
    setLook(set, context->output, *context->grade);
  else
    setNoLook(set, context->output);
  return set;
}

void buildVym2ChannelTable(const ProcessingSettings& settings, const LutSet& lutSet, size_t channel,
                           std::span<float, kCodeCount> table) {
  if (lutSet.outputTable16 && !lutSet.lut3dEnabled) {  // The output table does all the work.
    // A plain ramp from 0 to 1 hands the codes on unchanged.
    std::ranges::copy(unitRamp(kCodeCount), table.begin());
    return;
  }
  // Only applyCdl is used, so the other controls can keep their defaults.
  const GradeControls grade{.cdl = settings.liftGammaGain};
  const bool graded = lutSet.curvesEnabled || lutSet.matrix3Enabled;
  for (size_t code = 0; code < kCodeCount; ++code) {
    const float light = sceneLightOf(code, lutSet);
    // With neither CDL nor saturation the light is cut to half-float precision before it is
    // encoded; with either one it keeps full precision.
    float value = qlog10Encode(graded ? light : truncateToHalf(light));
    // The CDL works on the Qlog10 code, so it follows the encoding.
    if (lutSet.curvesEnabled) value = grade.applyCdl(channel, value);
    // Float output keeps codes below 0 and above 1; integer output is clamped.
    table[code] = settings.integerOutput ? std::clamp(value, 0.0f, 1.0f) : value;
  }
}

}  // namespace k7z
