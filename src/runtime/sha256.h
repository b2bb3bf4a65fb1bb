#pragma once

#include <array>
#include <memory>

#include "runtime/byte_buffer.h"

namespace k7z {

// FIPS 180-4, by the system's cryptography library, which uses the processor's hash instructions where it has them.
// It tells versions of a file apart where one made to collide with another must not pass for it.
class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  // Throws std::bad_alloc when the library cannot make a digest, which it fails only for want of memory.
  Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();

  Sha256& update(ByteSpan bytes);
  // The digest of all that was given so far.
  Digest finish() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace k7z
