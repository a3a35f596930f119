#pragma once
// Humanoid bones, poses and clips. A pose gives every humanoid bone a local rotation
// relative to the rig's bind pose, plus an offset of the hips; a clip is a list of
// timed poses, sampled with per-bone spherical interpolation.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class HumanBone : int {
  Hips,
  Spine,
  Chest,
  Neck,
  Head,
  LeftUpperArm,
  LeftLowerArm,
  LeftHand,
  RightUpperArm,
  RightLowerArm,
  RightHand,
  LeftUpperLeg,
  LeftLowerLeg,
  LeftFoot,
  RightUpperLeg,
  RightLowerLeg,
  RightFoot,
  Count,
};
inline constexpr int kHumanBoneCount = int(HumanBone::Count);

// The one table of humanoid bones: value, the object name a rig gives the bone, and
// the bone it hangs from (Count for the hips).
struct HumanBoneInfo {
  HumanBone bone;
  std::string_view name;
  HumanBone parent;
};
inline constexpr std::array<HumanBoneInfo, kHumanBoneCount> kHumanBones{{
    {HumanBone::Hips, "Hips", HumanBone::Count},
    {HumanBone::Spine, "Spine", HumanBone::Hips},
    {HumanBone::Chest, "Chest", HumanBone::Spine},
    {HumanBone::Neck, "Neck", HumanBone::Chest},
    {HumanBone::Head, "Head", HumanBone::Neck},
    {HumanBone::LeftUpperArm, "LeftUpperArm", HumanBone::Chest},
    {HumanBone::LeftLowerArm, "LeftLowerArm", HumanBone::LeftUpperArm},
    {HumanBone::LeftHand, "LeftHand", HumanBone::LeftLowerArm},
    {HumanBone::RightUpperArm, "RightUpperArm", HumanBone::Chest},
    {HumanBone::RightLowerArm, "RightLowerArm", HumanBone::RightUpperArm},
    {HumanBone::RightHand, "RightHand", HumanBone::RightLowerArm},
    {HumanBone::LeftUpperLeg, "LeftUpperLeg", HumanBone::Hips},
    {HumanBone::LeftLowerLeg, "LeftLowerLeg", HumanBone::LeftUpperLeg},
    {HumanBone::LeftFoot, "LeftFoot", HumanBone::LeftLowerLeg},
    {HumanBone::RightUpperLeg, "RightUpperLeg", HumanBone::Hips},
    {HumanBone::RightLowerLeg, "RightLowerLeg", HumanBone::RightUpperLeg},
    {HumanBone::RightFoot, "RightFoot", HumanBone::RightLowerLeg},
}};
inline std::string_view HumanBoneName(HumanBone b) { return kHumanBones[size_t(b)].name; }
inline HumanBone HumanBoneParent(HumanBone b) { return kHumanBones[size_t(b)].parent; }
std::optional<HumanBone> HumanBoneFromName(std::string_view name);

struct Pose {
  std::array<Quaternion, kHumanBoneCount> rotations;  // local, relative to the bind pose
  Vector3 hipsOffset{0, 0, 0};                        // added to the hips' bind position (parent space)

  Pose() { rotations.fill(QuaternionIdentity()); }
  Quaternion& operator[](HumanBone b) { return rotations[size_t(b)]; }
  const Quaternion& operator[](HumanBone b) const { return rotations[size_t(b)]; }
  // Sets a bone's rotation from Euler angles in degrees (see QuaternionFromEuler).
  Pose& Set(HumanBone b, Vector3 eulerDegrees) {
    rotations[size_t(b)] = QuaternionFromEuler(eulerDegrees);
    return *this;
  }
};

// Per bone from a (t = 0) to b (t = 1), the short way round.
Pose BlendPoses(const Pose& a, const Pose& b, float t);

struct AnimationClip {
  struct Key {
    float time;  // seconds from the start of a pass
    Pose pose;
  };
  std::string name;
  float length = 1.0f;  // seconds of one pass (normalized time 1)
  bool loop = true;     // a looping clip wraps; otherwise it holds its last pose
  std::vector<Key> keys;  // by time; a clip of one key is a still pose

  static std::shared_ptr<AnimationClip> Still(std::string name, Pose pose, float length = 1.0f);
  Pose Sample(float seconds) const;
};

}  // namespace engine
