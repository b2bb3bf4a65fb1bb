/*
 * Holds an image's width and height, which compare member by member.
 */
#pragma once

#include <cstddef>

namespace k7z {

struct ImageSize {
  size_t width = 0;
  size_t height = 0;

  bool operator==(const ImageSize&) const = default;
};

}  // namespace k7z
