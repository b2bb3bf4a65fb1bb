// The two ways in which a codeword holds decisions: arithmetically coded (ISO 15444-1 annex C), or raw.
// Past its end a codeword reads as ones.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/jpeg2000/coder_tables.h"

namespace k7z::j2k {

// One adaptive context, updated in place by decode(). `mps` is the value now held more probable,
// and `state` is a row of kMqStates.
struct MqContext {
  uint8_t state = 0;
  bool mps = false;
};

class MqDecoder {
 public:
  explicit MqDecoder(std::span<const uint8_t> codeword = {}) : codeword_(codeword), c_(byteAt(0) << 16) {
    readByte();
    c_ <<= 7;
    bitsLeft_ -= 7;
  }

  bool decode(MqContext& context) {
    const MqState& state = kMqStates[context.state];
    const uint32_t qe = state.qe;
    a_ -= qe;
    bool lps = a_ < qe;
    // The code lies in the part of size qe, normally the less probable one. If the other part has
    // shrunk below qe, the two swap meanings, so lps is flipped rather than set.
    if (c_ >> 16 < qe) {
      a_ = qe;
      lps = !lps;
    } else {
      c_ -= qe << 16;
      if (a_ >= 0x8000) return context.mps;
    }
    // Must come before the context is overwritten, since the switch may flip mps.
    const bool decision = context.mps != lps;
    context = {lps ? state.afterLps : state.afterMps, context.mps != (lps && state.lpsSwitches)};
    do {
      if (bitsLeft_ == 0) readByte();
      a_ <<= 1;
      c_ <<= 1;
      --bitsLeft_;
    } while (a_ < 0x8000);
    return decision;
  }

 private:
  uint32_t byteAt(size_t position) const { return position < codeword_.size() ? codeword_[position] : 0xFF; }

  void readByte() {
    const bool stuffed = byteAt(position_) == 0xFF;
    if (stuffed && byteAt(position_ + 1) > 0x8F) {  // A marker: the codeword is over.
      // position_ stays on the 0xFF, so each later call feeds ones again.
      c_ += 0xFF00;
      bitsLeft_ = 8;
      return;
    }
    // After a 0xFF the next byte brings seven new bits. It is shifted by 9 instead of 8 and added,
    // so its top bit can carry.
    bitsLeft_ = stuffed ? 7 : 8;
    c_ += byteAt(++position_) << (16 - bitsLeft_);
  }

  std::span<const uint8_t> codeword_;
  size_t position_ = 0;
  uint32_t a_ = 0x8000;
  uint32_t c_;
  int bitsLeft_ = 0;
};

class RawDecoder {
 public:
  explicit RawDecoder(std::span<const uint8_t> codeword = {}) : rest_(codeword) {}

  bool decode() {
    if (bitsLeft_ == 0) {
      // After a 0xFF the next byte's top bit is passed over.
      bitsLeft_ = byte_ == 0xFF ? 7 : 8;
      byte_ = rest_.empty() ? 0xFF : rest_.front();
      if (!rest_.empty()) rest_ = rest_.subspan(1);
    }
    return byte_ >> --bitsLeft_ & 1;
  }

 private:
  std::span<const uint8_t> rest_;
  uint8_t byte_ = 0;
  int bitsLeft_ = 0;
};

}  // namespace k7z::j2k
