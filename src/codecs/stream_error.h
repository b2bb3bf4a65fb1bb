#pragma once

#include <stdexcept>

namespace k7z {

// A stream is damaged, or uses a tool that no frame uses. The reason is for whoever debugs; nothing prints it.
struct StreamError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline void require(bool holds, const char* reason) {
  if (!holds) [[unlikely]]
    throw StreamError(reason);
}

}  // namespace k7z
