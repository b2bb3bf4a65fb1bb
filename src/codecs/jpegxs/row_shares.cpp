#include "codecs/jpegxs/row_shares.h"

#include <algorithm>

#include "runtime/numbers.h"

namespace k7z::jpegxs {
namespace {

constexpr int kChunkRows = 4;

// A shorter stretch is done sooner by the worker just above it than by one that has to jump there.
constexpr int kShortestStretchToSplit = 4;

}  // namespace

RowShares::RowShares(int rowCount, int workers)
    : rowCount_(rowCount), workers_(workers), chunkCount_(ceilDiv(rowCount, kChunkRows)), taken_(chunkCount_) {}

std::optional<RowShares::Rows> RowShares::first(int worker) { return claim(chunkCount_ * worker / workers_); }

std::optional<RowShares::Rows> RowShares::next(Rows done) { return claim(done.first / kChunkRows + 1); }

std::optional<RowShares::Rows> RowShares::claim(int preferredChunk) {
  const std::lock_guard lock(mutex_);
  const bool isFree = preferredChunk < chunkCount_ && !taken_[preferredChunk];
  const std::optional<int> chunk = isFree ? preferredChunk : chunkToJumpTo();
  if (!chunk) return std::nullopt;
  taken_[*chunk] = true;
  return Rows{*chunk * kChunkRows, std::min((*chunk + 1) * kChunkRows, rowCount_)};
}

// Every free stretch has a worker heading into it, except one at the very top.
std::optional<int> RowShares::chunkToJumpTo() const {
  if (!taken_[0]) return 0;
  std::optional<int> best;
  int longest = kShortestStretchToSplit - 1;
  for (int chunk = 0, length = 0; chunk < chunkCount_; ++chunk) {
    length = taken_[chunk] ? 0 : length + 1;
    if (length <= longest) continue;
    longest = length;
    best = chunk + 1 - (length - 1) / 2;  // The smaller half, as the jump takes time too.
  }
  return best;
}

}  // namespace k7z::jpegxs
