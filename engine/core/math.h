// Small value types shared by every engine module and the game: vectors,
// quaternions, colours and 4x4 matrices (column-major, right-handed, y up).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

// The upper bound is applied last, so it wins when the bounds are crossed: Clamp(5, 10, 0) gives
// 0. A NaN input stays NaN.
inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// t is not clamped: Lerp(0, 10, 1.5) gives 15.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  // Compares as floats do, so -0 equals 0 and a NaN makes a vector unequal to itself; SameBits
  // answers both cases the other way.
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
  float LengthSq() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(LengthSq()); }
  // {3, 0, 4} has length 5 and becomes {0.6, 0, 0.8}. A vector too short to divide by becomes
  // zero, not NaN, so callers must expect a result without unit length.
  Vec3 Normalized() const {
    float l = Length();
    return l > 1e-12f ? *this / l : Vec3{};
  }
};
inline constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
inline constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters, since swapping the arguments flips the sign: x cross y is {0, 0, 1}, y cross x is
// {0, 0, -1}.
inline constexpr Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// Moves along the straight line, so unit directions do not stay unit: halfway between {1, 0, 0}
// and {0, 1, 0} the length is about 0.707.
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vec4() = default;
  constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vec4(Vec3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
  constexpr Vec3 xyz() const { return {x, y, z}; }
  constexpr bool operator==(const Vec4&) const = default;
  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
};

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quat&) const = default;
  static constexpr Quat Identity() { return {}; }
  // The half angle is needed because rotating a vector applies the quaternion twice. 90 degrees
  // about y gives about {0, 0.707, 0, 0.707}, which turns {0, 0, 1} into {1, 0, 0}.
  static Quat AxisAngle(Vec3 axis, float radians) {
    Vec3 a = axis.Normalized();
    float s = std::sin(radians * 0.5f);
    return {a.x * s, a.y * s, a.z * s, std::cos(radians * 0.5f)};
  }
  // Rotation by z, then x, then y (degrees), the usual order for scene data.
  static Quat Euler(float xDeg, float yDeg, float zDeg) {
    // The rightmost factor acts first. With x and y both 90, {0, 0, 1} goes to {0, -1, 0} under x,
    // and y leaves it there; y first would end at {1, 0, 0}.
    return AxisAngle({0, 1, 0}, yDeg * kDeg2Rad) * AxisAngle({1, 0, 0}, xDeg * kDeg2Rad) *
           AxisAngle({0, 0, 1}, zDeg * kDeg2Rad);
  }
  // a * b rotates by b, then by a. The result is not renormalized, so long chains drift from unit
  // length unless Normalized is called.
  constexpr Quat operator*(Quat b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  // Gives the same result as q * v * conjugate(q) with two cross products. This holds for unit
  // quaternions only; another length also distorts the vector.
  Vec3 operator*(Vec3 v) const {
    Vec3 q{x, y, z};
    Vec3 t = Cross(q, v) * 2.0f;
    return v + t * w + Cross(q, t);
  }
  // Undoes the rotation of a unit quaternion; for other lengths it is not the inverse.
  constexpr Quat Conjugate() const { return {-x, -y, -z, w}; }
  // A near-zero quaternion becomes the identity, a valid rotation, where Vec3 falls back to zero.
  Quat Normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    return l > 1e-12f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
  }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};
inline Color Lerp(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// Column-major 4x4 matrix: m[col * 4 + row].
struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Mat4 Identity() { return {}; }
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  // a * b applies b first, then a. The sums go into a separate matrix, so an operand is not
  // overwritten while it is still being read.
  Mat4 operator*(const Mat4& b) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int rr = 0; rr < 4; ++rr) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(rr, k) * b.at(k, c);
        r.at(rr, c) = s;
      }
    return r;
  }
  Vec4 operator*(Vec4 v) const {
    Vec4 r;
    for (int rr = 0; rr < 4; ++rr) r[rr] = at(rr, 0) * v.x + at(rr, 1) * v.y + at(rr, 2) * v.z + at(rr, 3) * v.w;
    return r;
  }
  // The divide by w matters for projections; after TRS w is 1 and changes nothing. When w is near
  // zero the undivided xyz is returned.
  Vec3 MultiplyPoint(Vec3 p) const {
    Vec4 r = *this * Vec4(p, 1.0f);
    return std::fabs(r.w) > 1e-12f ? r.xyz() / r.w : r.xyz();
  }
  // w = 0 cancels the translation column, but scale still applies, so a unit direction may come
  // back with another length.
  Vec3 MultiplyVector(Vec3 v) const { return (*this * Vec4(v, 0.0f)).xyz(); }
  static Mat4 TRS(Vec3 t, Quat q, Vec3 s);
  static Mat4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ);
  static Mat4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
  Mat4 Inverse() const;
};

inline Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
  // The columns are the rotated axes, each stretched by its scale, so a point is scaled, then
  // rotated, then moved. With t {10, 0, 0}, no rotation and scale 2, {1, 0, 0} lands at {12, 0,
  // 0}.
  Vec3 ax = q * Vec3{1, 0, 0} * s.x, ay = q * Vec3{0, 1, 0} * s.y, az = q * Vec3{0, 0, 1} * s.z;
  Mat4 r;
  r.m[0] = ax.x;
  r.m[1] = ax.y;
  r.m[2] = ax.z;
  r.m[3] = 0;
  r.m[4] = ay.x;
  r.m[5] = ay.y;
  r.m[6] = ay.z;
  r.m[7] = 0;
  r.m[8] = az.x;
  r.m[9] = az.y;
  r.m[10] = az.z;
  r.m[11] = 0;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  r.m[15] = 1;
  return r;
}

inline Mat4 Mat4::Perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
  float f = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
  Mat4 r;
  // A new Mat4 is the identity; its last 1 must go, or w would be 1 - z instead of -z.
  for (float& v : r.m) v = 0;
  r.at(0, 0) = f / aspect;
  r.at(1, 1) = f;
  // Maps the view depths -nearZ and -farZ to -1 and 1 after the divide by w. With near 1 and far 3
  // the two terms are -2 and -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
  r.at(2, 2) = (farZ + nearZ) / (nearZ - farZ);
  r.at(2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
  r.at(3, 2) = -1;
  return r;
}

// Maps the box to -1..1 on each axis, so opposite bounds must differ. With left 0 and right 800, x
// = 0 goes to -1 and x = 800 to 1. Passing bottom 600 and top 0 puts y = 0 at the upper edge.
inline Mat4 Mat4::Ortho(float left, float right, float bottom, float top, float nearZ, float farZ) {
  Mat4 r;
  r.at(0, 0) = 2 / (right - left);
  r.at(1, 1) = 2 / (top - bottom);
  r.at(2, 2) = -2 / (farZ - nearZ);
  r.at(0, 3) = -(right + left) / (right - left);
  r.at(1, 3) = -(top + bottom) / (top - bottom);
  r.at(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
  return r;
}

inline Mat4 Mat4::Inverse() const {
  const float* a = m;
  float inv[16];
  // The sixteen entries are the signed 3x3 cofactors, already transposed; dividing them by the
  // determinant gives the inverse.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  // Expands along the first column and reuses four cofactors from above.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // A singular matrix yields the identity, with no signal to the caller. A uniform scale of 0.001
  // has determinant 1e-9 and is inverted; a zero scale on one axis is not.
  if (std::fabs(det) < 1e-20f) return r;
  float invDet = 1.0f / det;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * invDet;
  return r;
}

// Whether two values hold the very same bits, for "did it change" checks: a NaN is the same as
// itself, and -0 is not the same as 0.
template <class T>
bool SameBits(const T& a, const T& b) {
  // memcmp is only meaningful for plain bytes. It would also compare padding, which the float-only
  // structs here do not have.
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;  // NOLINT(bugprone-suspicious-memory-comparison): the bits are the point
}

}  // namespace engine
