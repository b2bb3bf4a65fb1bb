#pragma once

#include <memory>
#include <string>
#include <vector>

#include "movie/boxes/box.h"
#include "movie/boxes/windowed_file_source.h"

namespace k7z {

// An open movie file of any brand, with its box tree.
class MovieFile {
 public:
  bool open(const std::string& path);
  // Closes the file and drops its boxes, as `open` does first.
  void reset();

  // Reads the box tree, and indexes each movie and each fragment into the media data box that goes with it. The walk
  // ends at the first thing that is not a box. False if there was no box before that, an index failed, or a read of
  // the file failed (WindowedFileSource::readFailed).
  bool parseTopLevel();

  const std::vector<std::unique_ptr<Box>>& topLevelBoxes() const { return root_.children; }

  // The top-level boxes of one class, in file order.
  template <typename T>
  std::vector<const T*> findTopLevelBoxes() const {
    return root_.findChildren<T>();
  }

  WindowedFileSource& source() { return source_; }
  const WindowedFileSource& source() const { return source_; }

 private:
  WindowedFileSource source_;
  Box root_;
};

}  // namespace k7z
