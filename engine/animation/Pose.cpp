#include "engine/animation/Pose.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::optional<HumanBone> HumanBoneFromName(std::string_view name) {
  for (const HumanBoneInfo& info : kHumanBones)
    if (info.name == name) return info.bone;
  return std::nullopt;
}

Pose BlendPoses(const Pose& a, const Pose& b, float t) {
  t = Clamp01(t);
  Pose out;
  for (size_t i = 0; i < a.rotations.size(); ++i) {
    // A bone both poses agree on keeps its rotation (most bones of a clip's neighbouring
    // keys, and of the states a transition joins).
    if (a.rotations[i] == b.rotations[i]) {
      out.rotations[i] = a.rotations[i];
      continue;
    }
    Quaternion qb = b.rotations[i];
    if (glm::dot(a.rotations[i], qb) < 0) qb = -qb;
    out.rotations[i] = glm::normalize(glm::slerp(a.rotations[i], qb, t));
  }
  out.hipsOffset = a.hipsOffset + (b.hipsOffset - a.hipsOffset) * t;
  return out;
}

std::shared_ptr<AnimationClip> AnimationClip::Still(std::string name, Pose pose, float length) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = std::move(name);
  clip->length = length;
  clip->keys.push_back({0.0f, std::move(pose)});
  return clip;
}

Pose AnimationClip::Sample(float seconds) const {
  if (keys.empty()) return Pose();
  if (keys.size() == 1) return keys.front().pose;
  float t = seconds;
  if (loop && length > 0) {
    t = std::fmod(seconds, length);
    if (t < 0) t += length;
  }
  // Written negated so that NaN (from an infinite or undefined time) samples the first
  // key instead of reaching the search below, which would step past the keys.
  if (!(t > keys.front().time)) return keys.front().pose;
  if (t >= keys.back().time) {
    // A looping clip blends from its last key back to its first over the rest of the pass.
    if (!loop || length <= keys.back().time) return keys.back().pose;
    float span = length - keys.back().time + keys.front().time;
    return BlendPoses(keys.back().pose, keys.front().pose, (t - keys.back().time) / span);
  }
  // front < t < back, so next lies in [begin + 1, end - 1] while the keys are in order;
  // kept there for keys that are not.
  auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
  next = std::clamp(next, keys.begin() + 1, keys.end() - 1);
  auto prev = next - 1;
  float span = next->time - prev->time;
  return BlendPoses(prev->pose, next->pose, span > 0 ? (t - prev->time) / span : 1.0f);
}

}  // namespace engine
