// Colour triples and the 3x3 matrices that act on them. Matrices are row-major and apply to columns, so in `a * b`
// the matrix b acts first.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

namespace k7z {

// An RGB, an XYZ or a row of a matrix.
template <typename T>
class Triple {
 public:
  constexpr Triple() = default;
  constexpr Triple(T first, T second, T third) : values_{first, second, third} {}
  template <typename U>
  constexpr explicit Triple(const Triple<U>& other) : values_{T(other[0]), T(other[1]), T(other[2])} {}
  static constexpr Triple all(T value) { return {value, value, value}; }

  constexpr T& operator[](size_t i) { return values_[i]; }
  constexpr const T& operator[](size_t i) const { return values_[i]; }
  constexpr auto begin() { return values_.begin(); }
  constexpr auto end() { return values_.end(); }
  constexpr auto begin() const { return values_.begin(); }
  constexpr auto end() const { return values_.end(); }

  constexpr T min() const { return std::min(std::min(values_[0], values_[1]), values_[2]); }
  constexpr T max() const { return std::max(std::max(values_[0], values_[1]), values_[2]); }
  constexpr T sum() const { return values_[0] + values_[1] + values_[2]; }

  // `function` applied to each component.
  template <typename Function>
  constexpr Triple map(Function&& function) const {
    return {function(values_[0]), function(values_[1]), function(values_[2])};
  }

  // Arithmetic is component by component.
  friend constexpr Triple operator+(const Triple& a, const Triple& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
  }
  friend constexpr Triple operator-(const Triple& a, const Triple& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  }
  friend constexpr Triple operator*(const Triple& a, const Triple& b) {
    return {a[0] * b[0], a[1] * b[1], a[2] * b[2]};
  }
  friend constexpr Triple operator/(const Triple& a, const Triple& b) {
    return {a[0] / b[0], a[1] / b[1], a[2] / b[2]};
  }
  friend constexpr Triple operator*(const Triple& a, T factor) { return a * all(factor); }
  friend constexpr Triple operator/(const Triple& a, T divisor) { return a / all(divisor); }
  friend constexpr T dot(const Triple& a, const Triple& b) { return (a * b).sum(); }
  friend constexpr bool operator==(const Triple&, const Triple&) = default;

 private:
  std::array<T, 3> values_{};
};

// Zero when default-constructed. `m[row][column]` is an element.
template <typename T>
class BasicMatrix3 {
 public:
  using Row = Triple<T>;

  constexpr BasicMatrix3() = default;
  constexpr BasicMatrix3(const Row& first, const Row& second, const Row& third) : rows_{first, second, third} {}
  template <typename U>
  constexpr explicit BasicMatrix3(const BasicMatrix3<U>& other) : rows_{Row(other[0]), Row(other[1]), Row(other[2])} {}
  static constexpr BasicMatrix3 diagonal(const Row& d) { return {{d[0], 0, 0}, {0, d[1], 0}, {0, 0, d[2]}}; }
  static constexpr BasicMatrix3 identity() { return diagonal(Row::all(1)); }

  constexpr Row& operator[](size_t row) { return rows_[row]; }
  constexpr const Row& operator[](size_t row) const { return rows_[row]; }
  constexpr auto begin() { return rows_.begin(); }
  constexpr auto end() { return rows_.end(); }
  constexpr auto begin() const { return rows_.begin(); }
  constexpr auto end() const { return rows_.end(); }

  constexpr BasicMatrix3 transposed() const {
    const auto column = [this](size_t c) { return Row{rows_[0][c], rows_[1][c], rows_[2][c]}; };
    return {column(0), column(1), column(2)};
  }

  // The inverse, or nothing when the determinant's magnitude is below `smallestDeterminant`.
  std::optional<BasicMatrix3> inverse(T smallestDeterminant) const {
    const BasicMatrix3 cofactors{cross(rows_[1], rows_[2]), cross(rows_[2], rows_[0]), cross(rows_[0], rows_[1])};
    const T determinant = dot(rows_[0], cofactors[0]);
    if (std::abs(determinant) < smallestDeterminant) return std::nullopt;
    return BasicMatrix3{cofactors[0] / determinant, cofactors[1] / determinant, cofactors[2] / determinant}
        .transposed();
  }

  friend constexpr Row operator*(const BasicMatrix3& m, const Row& v) {
    return {dot(m[0], v), dot(m[1], v), dot(m[2], v)};
  }
  friend constexpr BasicMatrix3 operator*(const BasicMatrix3& a, const BasicMatrix3& b) {
    const BasicMatrix3 columns = b.transposed();
    return {columns * a[0], columns * a[1], columns * a[2]};
  }
  friend constexpr BasicMatrix3 operator*(const BasicMatrix3& m, T factor) {
    return {m[0] * factor, m[1] * factor, m[2] * factor};
  }
  friend constexpr BasicMatrix3 operator+(const BasicMatrix3& a, const BasicMatrix3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
  }
  friend constexpr bool operator==(const BasicMatrix3&, const BasicMatrix3&) = default;

 private:
  static constexpr Row cross(const Row& a, const Row& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  }

  std::array<Row, 3> rows_{};
};

using Vec3 = Triple<float>;
using Vec3d = Triple<double>;
using Matrix3 = BasicMatrix3<float>;
using Matrix3d = BasicMatrix3<double>;

// Host records and files hold both as plain runs of floats, so std::bit_cast converts to and from float arrays.
static_assert(sizeof(Vec3) == 3 * sizeof(float) && sizeof(Matrix3) == 9 * sizeof(float));

// (1 - t) a + t b, for numbers, triples and matrices.
template <typename T>
constexpr T mix(const T& a, const T& b, float t) {
  return a * (1 - t) + b * t;
}

// out = linear * in + offset.
struct AffineMatrix {
  Matrix3 linear = Matrix3::identity();
  Vec3 offset;

  constexpr Vec3 operator*(const Vec3& v) const { return linear * v + offset; }
};

// The map from x to m (x - black) + pedestal.
constexpr AffineMatrix withBlackAndPedestal(const Matrix3& m, float black, float pedestal) {
  return {m, m * Vec3::all(-black) + Vec3::all(pedestal)};
}

// The pipelines differ in what they call singular, and pictures depend on it.

// First generation: nothing when |determinant| < 0.0005.
inline std::optional<Matrix3> invertMat3OrFail(const Matrix3& m) { return m.inverse(0.0005f); }
// VYM2: the identity when |determinant| < 0.0005.
inline Matrix3 invertMatrix3(const Matrix3& m) { return invertMat3OrFail(m).value_or(Matrix3::identity()); }
// The camera colour model: the identity when |determinant| < 1e-8.
inline Matrix3 invertMat3(const Matrix3& m) { return m.inverse(1e-8f).value_or(Matrix3::identity()); }

// Scales `m` down until no element and no row sum exceeds 7.9, the range of a fixed-point matrix. Returns the factor.
float limitMatrixGain(Matrix3& m);

// Moves each channel towards (saturation 0) or away from the luma that `weights` give.
constexpr Matrix3 saturationMatrixAroundLuma(const Vec3& weights, float saturation) {
  return mix(Matrix3{weights, weights, weights}, Matrix3::identity(), saturation);
}

inline bool isFinite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
inline bool isFinite(const Matrix3& m) { return isFinite(m[0]) && isFinite(m[1]) && isFinite(m[2]); }

}  // namespace k7z
