#pragma once
// Vector and rotation types of the engine. The world is left-handed like most game
// engines: +x right, +y up, +z forward. Angles given in degrees say so in their name.
#include <cstring>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  bool operator==(const Color&) const = default;
};

inline constexpr Vector3 kForward{0, 0, 1};
inline constexpr Vector3 kUp{0, 1, 0};
inline constexpr Vector3 kRight{1, 0, 0};

inline Quaternion QuaternionIdentity() { return Quaternion(1, 0, 0, 0); }

// Rotation from Euler angles in degrees, applied z, then x, then y (roll, pitch, yaw).
Quaternion QuaternionFromEuler(Vector3 eulerDegrees);
// The inverse of QuaternionFromEuler; each angle in [0, 360).
Vector3 EulerFromQuaternion(Quaternion q);
// Rotation whose forward (+z) is `direction` and whose up is as close to `up` as possible.
Quaternion QuaternionLookRotation(Vector3 direction, Vector3 up = kUp);
Quaternion QuaternionAngleAxis(float degrees, Vector3 axis);

// QuaternionFromEuler of angles that seldom change, such as a tuning offset applied every
// frame: the rotation is made again only when the angles differ, bit for bit, from the
// last ones, so it is always exactly what QuaternionFromEuler gives.
class EulerRotationCache {
 public:
  Quaternion Of(Vector3 eulerDegrees) {
    if (std::memcmp(&eulerDegrees, &degrees_, sizeof degrees_) != 0) {
      degrees_ = eulerDegrees;
      rotation_ = QuaternionFromEuler(eulerDegrees);
    }
    return rotation_;
  }

 private:
  Vector3 degrees_{std::numeric_limits<float>::quiet_NaN()};
  Quaternion rotation_{1, 0, 0, 0};
};

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);  // t clamped to [0, 1]
float MoveTowards(float current, float target, float maxDelta);
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance);
float Distance(Vector3 a, Vector3 b);

}  // namespace engine
