// The last steps of the output transform, channel by channel: the highlight shoulder, then the encoding.
#pragma once

#include <memory>

#include "color/math/half_float.h"
#include "color/vym2/output_settings.h"
#include "color/vym2/roll_off.h"

namespace k7z {

// Exports evaluate every curve directly. A decode's lattice reads the costly ones from tables, which is faster and
// shows in the last bits of its pixels.
enum class Evaluation { Direct, Tabled };

class TransferCurve {
 public:
  TransferCurve(const OutputTransformSettings& settings, Evaluation evaluation);

  float rollOff(float x) const {
    if (shoulderTable_) return shoulderTable_->lookup(x);
    return shoulder_ ? shoulder_->forward(x) : x;
  }
  float encode(float x) const { return encodeTable_ ? encodeTable_->lookup(x) : encode_(x); }
  float mapOutputRange(float y) const;

 private:
  std::optional<RollOffCurve> shoulder_;
  float (*encode_)(float);
  OutputRange range_;
  std::shared_ptr<const HalfFloatTable> shoulderTable_;
  std::shared_ptr<const HalfFloatTable> encodeTable_;
};

// The process-wide table of a function, built on first use.
std::shared_ptr<const HalfFloatTable> sharedHalfFloatTable(float (*function)(float));

}  // namespace k7z
