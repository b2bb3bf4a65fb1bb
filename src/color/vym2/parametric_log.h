// A family of logarithmic tone curves, set by the number of stops between mid grey and white.
#pragma once

namespace k7z {

// y = c log10(a x + 1) with mid grey at 1/3 and white at 1. Below 0 it goes on straight.
class ParametricLog {
 public:
  explicit ParametricLog(float stops);

  float encode(float x) const;
  float decode(float y) const;
  // The slope of encode at x >= 0.
  float slope(float x) const;

  // decode, limited to white. The identity when there are so few stops that white lies below 1.
  float decodeUpToWhite(float y) const;

 private:
  float stops_;
  float white_;
  float gain_;   // a
  float scale_;  // c
};

// The curve in which the look works on colours: the identity in the shadows, a power of ParametricLog above mid grey,
// and a parabola that joins them without a kink.
class LookToneCurve {
 public:
  // With 3 stops or more, so that the upper part is flatter than the identity.
  explicit LookToneCurve(float stops);

  float forward(float x) const;
  float inverse(float y) const;

 private:
  float upperPart(float x) const;

  ParametricLog log_;
  float joinValue_;  // The curve's value where the upper part begins.
  float bendStart_;  // Where it leaves the identity.
  float curvature_;  // The parabola is x + curvature (x - bendStart)^2.
};

}  // namespace k7z
