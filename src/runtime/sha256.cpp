#include "runtime/sha256.h"

#include <algorithm>
#include <bit>

#include "runtime/endian.h"

namespace k7z {
namespace {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr uint32_t kRoundConstants[64] = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2};

}  // namespace

Sha256& Sha256::update(ByteSpan bytes) {
  while (!bytes.empty()) {
    const size_t filled = length_ % block_.size();
    const size_t taken = std::min(bytes.size(), block_.size() - filled);
    if (taken == block_.size()) {
      transform(bytes.data());  // A whole block of the input needs no copy.
    } else {
      std::ranges::copy(bytes.first(taken), block_.begin() + static_cast<ptrdiff_t>(filled));
      if (filled + taken == block_.size()) transform(block_.data());
    }
    length_ += taken;
    bytes = bytes.subspan(taken);
  }
  return *this;
}

Sha256::Digest Sha256::finish() const {
  constexpr std::array<uint8_t, 64> kPadding = {0x80};
  std::array<uint8_t, 8> bitCount;
  writeBigEndian64(bitCount.data(), length_ * 8);

  Sha256 padded = *this;
  padded.update({kPadding.data(), 64 - (length_ + bitCount.size()) % 64}).update(bitCount);
  Digest digest;
  for (size_t word = 0; word < padded.state_.size(); ++word) writeBigEndian32(&digest[4 * word], padded.state_[word]);
  return digest;
}

void Sha256::transform(const uint8_t* block) {
  uint32_t schedule[64];
  for (size_t t = 0; t < 16; ++t) schedule[t] = readBigEndian32(block + 4 * t);
  for (size_t t = 16; t < 64; ++t) {
    const uint32_t s0 = std::rotr(schedule[t - 15], 7) ^ std::rotr(schedule[t - 15], 18) ^ (schedule[t - 15] >> 3);
    const uint32_t s1 = std::rotr(schedule[t - 2], 17) ^ std::rotr(schedule[t - 2], 19) ^ (schedule[t - 2] >> 10);
    schedule[t] = schedule[t - 16] + s0 + schedule[t - 7] + s1;
  }

  auto [a, b, c, d, e, f, g, h] = state_;
  for (size_t t = 0; t < 64; ++t) {
    const uint32_t sum1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
    const uint32_t choice = (e & f) ^ (~e & g);
    const uint32_t first = h + sum1 + choice + kRoundConstants[t] + schedule[t];
    const uint32_t sum0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    h = g;
    g = f;
    f = e;
    e = d + first;
    d = c;
    c = b;
    b = a;
    a = first + sum0 + majority;
  }
  const uint32_t worked[] = {a, b, c, d, e, f, g, h};
  for (size_t word = 0; word < state_.size(); ++word) state_[word] += worked[word];
}

}  // namespace k7z
