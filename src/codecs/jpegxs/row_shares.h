// Shares the rows of a picture among workers for whom going on to the next row is cheap and starting elsewhere is not.
// Each worker runs on until it meets rows that are taken, and then takes over half of the longest stretch still free.
// So the load evens out with few jumps, nobody waits, and any one worker finishes the picture if no other comes.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

namespace k7z::jpegxs {

class RowShares {
 public:
  struct Rows {
    int first;
    int end;
  };

  RowShares(int rowCount, int workers);

  // A worker's first rows, and those to follow the ones that it has just done. It must go on until it is given none.
  std::optional<Rows> first(int worker);
  std::optional<Rows> next(Rows done);

 private:
  std::optional<Rows> claim(int preferredChunk);
  std::optional<int> chunkToJumpTo() const;

  const int rowCount_;
  const int workers_;
  const int chunkCount_;
  std::mutex mutex_;
  std::vector<bool> taken_;
};

}  // namespace k7z::jpegxs
