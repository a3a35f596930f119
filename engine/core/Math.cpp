/*
 * Builds and takes apart rotations, and clamps, blends or steps values, with no state between
 * calls. Euler angles become a product of three axis rotations, and the way back reads the matrix
 * of that same product, so both must keep the same axis order. Axes and directions too short to
 * normalize give the identity rotation.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  // fmod keeps the sign, so -90 becomes 270. A tiny negative such as -1e-9 rounds to exactly 360
  // here, which the next test turns into 0.
  if (d < 0) d += 360.0f;
  if (d >= 360.0f) d -= 360.0f;
  return d;
}
}  // namespace

Quaternion QuaternionAngleAxis(float degrees, Vector3 axis) {
  if (glm::length(axis) < 1e-8f) return QuaternionIdentity();
  return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quaternion QuaternionFromEuler(Vector3 e) {
  // The rightmost factor acts first. (90, 0, 0) turns +z to -y, so a positive x looks down.
  return QuaternionAngleAxis(e.y, kUp) * QuaternionAngleAxis(e.x, kRight) * QuaternionAngleAxis(e.z, kForward);
}

Vector3 EulerFromQuaternion(Quaternion q) {
  // Matrix of q = Ry * Rx * Rz; read the angles back from its entries.
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]; element (row 1, col 2) = -sin(x).
  float sx = -m[2][1];
  // Rounding can push the entry just past 1, where asin returns NaN.
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Near x = ±90 degrees, cos(x) scales the entries read here almost to zero, so their angles
  // would be noise.
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {  // gimbal lock: put everything in y
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quaternion QuaternionLookRotation(Vector3 direction, Vector3 up) {
  if (glm::length(direction) < 1e-8f) return QuaternionIdentity();
  Vector3 f = glm::normalize(direction);
  Vector3 r = glm::cross(up, f);
  // An `up` parallel to the direction, or zero, gives no right vector. Looking straight up falls
  // back to kRight, since kUp would be parallel too.
  if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.y) < 0.99f ? kUp : kRight, f);
  r = glm::normalize(r);
  Vector3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
  Vector3 d = target - current;
  float len = glm::length(d);
  if (len <= maxDistance || len < 1e-9f) return target;
  return current + d / len * maxDistance;
}
float Distance(Vector3 a, Vector3 b) { return glm::length(a - b); }

}  // namespace engine
