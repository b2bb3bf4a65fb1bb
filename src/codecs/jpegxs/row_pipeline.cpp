/*
 * Serves each row from its slot, or has `compute_` fill that slot first, which may in turn ask
 * other stages for rows.
 */
#include "codecs/jpegxs/row_pipeline.h"

#include <algorithm>

#include "codecs/jpegxs/row_kernels.h"
#include "runtime/numbers.h"

namespace k7z::jpegxs {
namespace {

// One cache line: it keeps the rows aligned and has room for the repeated first value.
constexpr size_t kLead = 16;

}  // namespace

RowStage::RowStage(int width, int height, int slots, Compute compute)
    : width_(width), height_(height), slots_(slots), compute_(std::move(compute)) {}

// Rounding up to whole leads gives every row the same alignment: a width of 100 needs 164 values
// and takes 176.
size_t RowStage::stride() const { return roundUp(kLead + width_ + kRowSlack, kLead); }

const int32_t* RowStage::row(int y) {
  y = std::clamp(y, 0, height_ - 1);
  // The mask works as a remainder because `slots_` is a power of two: with 4 slots, row 6 goes to
  // slot 2.
  const int slot = y & (slots_ - 1);
  int32_t* const values = storage_ + slot * stride() + kLead;
  if (heldRows_[slot] != y) {
    compute_(*this, y, values);
    values[-1] = values[0];
    values[width_] = values[width_ - 1];
    heldRows_[slot] = y;
  }
  return values;
}

void RowPipeline::allocate() {
  size_t size = 0;
  for (const RowStage& stage : stages_) size += stage.slots_ * stage.stride();
  storage_ = PooledArray<int32_t>(size);
  int32_t* next = storage_.data();
  for (RowStage& stage : stages_) {
    stage.storage_ = next;
    next += stage.slots_ * stage.stride();
  }
}

}  // namespace k7z::jpegxs
