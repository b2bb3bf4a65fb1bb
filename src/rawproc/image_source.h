// How pictures move from the sinks to the kernels without ever being whole: a source computes any tile of its image
// on demand and hands it on a row at a time.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "image/plane.h"
#include "kernels/rows.h"
#include "rawproc/image_size.h"
#include "runtime/function_ref.h"

namespace k7z {

// Columns left..right - 1 of rows top..bottom - 1; never empty.
struct Tile {
  size_t left = 0;
  size_t top = 0;
  size_t right = 0;
  size_t bottom = 0;

  size_t width() const { return right - left; }
  size_t height() const { return bottom - top; }

  // With `margin` more pixels on each side, as far as the image reaches.
  Tile grown(size_t margin, ImageSize image) const;

  // Nothing if the two do not overlap.
  std::optional<Tile> sharedWith(const Tile& other) const;
};

// The tiles of forEachTile. Their width fills the demosaic's vectors, and their height keeps its halo under 5%.
inline constexpr ImageSize kTileSize = {496, 128};

// The widest tile that a source takes: room for a kernel that needs one neighbour, behind a stage that needs two.
inline constexpr size_t kMaxTileWidth = kTileSize.width + 2 * (1 + 2);
static_assert(kMaxTileWidth <= kMaxRowLength);

template <typename Sample>
ImageSize sizeOf(const Plane<Sample>& plane) {
  return {plane.width, plane.height};
}

// Red, green and blue. Each row is followed by kRowSlack readable samples.
using RgbPlanes = std::array<Plane<const uint16_t>, 3>;

inline SampleRow rowOf(const RgbPlanes& planes, RowSpan span) {
  return {span, {planes[0].row(span.y) + span.x, planes[1].row(span.y) + span.x, planes[2].row(span.y) + span.x}};
}

// Takes a row, whose samples are valid during the call only.
using RowReceiver = FunctionRef<void(const SampleRow&)>;

// A three-channel 16-bit image. Its samples do not depend on how it is cut into tiles.
class ImageSource {
 public:
  explicit ImageSource(ImageSize size) : size_(size) {}
  ImageSource(const ImageSource&) = delete;
  ImageSource& operator=(const ImageSource&) = delete;
  virtual ~ImageSource() = default;

  ImageSize size() const { return size_; }

  // Hands the rows of a tile inside the image to `receive`, top to bottom. Many threads may call it at once.
  virtual void readTile(const Tile& tile, RowReceiver receive) const = 0;

 private:
  ImageSize size_;
};

// Covers an image with tiles and works on them on all cores. False if the work threw.
[[nodiscard]] bool forEachTile(ImageSize size, FunctionRef<void(const Tile&)> work);

// Calls work(samples, scratch) for every piece of every row, on all cores. False if the work threw.
[[nodiscard]] bool forEachSampleRow(const ImageSource& image, FunctionRef<void(const SampleRow&, RgbRow&)> work);

// Computes the whole image into three planes of its size, for the stages that need all of it at once.
[[nodiscard]] bool writePlanes(const ImageSource& source, const std::array<Plane<uint16_t>, 3>& planes);

// An image that is whole already. Each row of the planes is followed by kRowSlack readable samples, as in a PlaneStore.
class PlaneSource final : public ImageSource {
 public:
  PlaneSource(Plane<const uint16_t> first, Plane<const uint16_t> second, Plane<const uint16_t> third)
      : ImageSource(sizeOf(first)), planes_{first, second, third} {}

  void readTile(const Tile& tile, RowReceiver receive) const override;

 private:
  RgbPlanes planes_;
};

// An image made larger by repeating its last column and row.
class ExtendedSource final : public ImageSource {
 public:
  ExtendedSource(const ImageSource& inner, ImageSize size) : ImageSource(size), inner_(inner) {}

  void readTile(const Tile& tile, RowReceiver receive) const override;

 private:
  const ImageSource& inner_;
};

}  // namespace k7z
