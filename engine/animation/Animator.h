#pragma once
// An animator on a humanoid character: runs an AnimatorController on the first layer,
// writes the blended pose into the bone transforms in the engine's Animate phase
// (after routines, before OnLateUpdate, so late-update edits such as aiming the chest
// stand until the frame is drawn and are replaced by the next evaluation), delivers
// animation events to the components of its object, then runs the IK pass:
// OnAnimatorIK(0) on those components, which set the goals, and a two-bone solve per
// weighted hand goal.
//
// Bones are the descendants named as in kHumanBones ("Hips", "Chest", "RightHand"...)
// unless SetBone maps them; their local placement when the animator is first enabled
// is the bind pose that poses are relative to.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/Pose.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

enum class AvatarIKGoal { LeftHand, RightHand };

struct AnimatorStateInfo {
  std::string_view name;     // empty: no state
  float normalizedTime = 0;  // passes of the clip since the state began (1.5 = half-way through the second)
  float length = 0;          // seconds of one pass
  bool IsName(std::string_view n) const { return !name.empty() && name == n; }
};

class Animator : public Component {
 public:
  explicit Animator(std::shared_ptr<const AnimatorController> controller = nullptr);

  // Resets the parameters to their initial values and enters the default state.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }
  float speed = 1.0f;  // multiplies the game time the animator advances by

  // [SECTION] Parameters (an unknown name logs one warning and is ignored)
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  // Stays set until a transition that needs it starts (which consumes it) or ResetTrigger.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);

  // [SECTION] States. Only layer 0 exists. The current state stays the source state
  // of a transition until the transition completes.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;  // the destination while in transition
  bool IsInState(int layer, std::string_view name) const { return GetCurrentAnimatorStateInfo(layer).IsName(name); }
  bool IsInTransition(int layer) const;
  // Enters a state at once, without blending.
  void Play(std::string_view stateName);

  // [SECTION] Bones
  Transform* GetBoneTransform(HumanBone bone) const;
  void SetBone(HumanBone bone, Transform* t);
  // Finds the bones again and takes their current local placement as the bind pose.
  void Rebind();

  // [SECTION] IK goals (world space), set in OnAnimatorIK; weights 0..1 stay until changed.
  void SetIKPosition(AvatarIKGoal goal, Vector3 position) { Goal(goal).position = position; }
  void SetIKRotation(AvatarIKGoal goal, Quaternion rotation) { Goal(goal).rotation = rotation; }
  void SetIKPositionWeight(AvatarIKGoal goal, float w) { Goal(goal).positionWeight = Clamp01(w); }
  void SetIKRotationWeight(AvatarIKGoal goal, float w) { Goal(goal).rotationWeight = Clamp01(w); }
  Vector3 GetIKPosition(AvatarIKGoal goal) const { return Goal(goal).position; }
  Quaternion GetIKRotation(AvatarIKGoal goal) const { return Goal(goal).rotation; }
  float GetIKPositionWeight(AvatarIKGoal goal) const { return Goal(goal).positionWeight; }
  float GetIKRotationWeight(AvatarIKGoal goal) const { return Goal(goal).rotationWeight; }

  // The pose written by the last evaluation, before IK.
  const Pose& pose() const { return pose_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AnimationSystem;
  struct Playback {
    int state = -1;
    float time = 0;     // seconds in the state (state speed applied)
    bool fresh = true;  // no advance yet: events at 0 fire on the first
  };
  struct IKGoalState {
    Vector3 position{0, 0, 0};
    Quaternion rotation{1, 0, 0, 0};
    float positionWeight = 0;
    float rotationWeight = 0;
  };
  IKGoalState& Goal(AvatarIKGoal g) { return goals_[size_t(g)]; }
  const IKGoalState& Goal(AvatarIKGoal g) const { return goals_[size_t(g)]; }
  int Parameter(std::string_view name, AnimatorParameterType type) const;
  AnimatorStateInfo Info(const Playback& p) const;
  float ClipLength(int state) const;
  bool CheckLayer(int layer) const;

  // One frame: transitions, time, events, pose, IK.
  void Evaluate(float dt);
  int FindTransition() const;
  bool Holds(const AnimatorController::Condition& c) const;
  void StartTransition(int transition);
  void Advance(Playback& p, float dt, std::vector<std::string>& events);
  void WritePose();
  void SolveIK();

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<bool> values_;      // per controller parameter
  std::vector<float> sinceTrue_;  // per parameter: seconds since an evaluation saw it true (0: the last did)
  Playback current_, next_;
  int transition_ = -1;  // index in the controller's transitions while blending
  float transitionElapsed_ = 0;
  Pose pose_;
  std::array<Ref<GameObject>, kHumanBoneCount> bones_;
  std::array<Vector3, kHumanBoneCount> bindPosition_{};
  std::array<Quaternion, kHumanBoneCount> bindRotation_{};
  // Per bone, what the last WritePose placed: the pose's rotation it came from and the
  // local rotation the bone was left with. A bone whose pose rotation is the same and
  // whose transform still holds what was left there would be placed where it is.
  struct Written {
    Quaternion pose{1, 0, 0, 0};
    Quaternion local{1, 0, 0, 0};
    bool valid = false;
  };
  std::array<Written, kHumanBoneCount> written_{};
  bool bound_ = false;
  std::array<IKGoalState, 2> goals_{};
  mutable std::vector<std::string> warned_;
};

// Evaluates every enabled animator once per frame, in the engine's Animate phase.
class AnimationSystem final : public EngineSystem {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Animation;
  static AnimationSystem& Current() { return Engine::Current().GetOrAddSystem<AnimationSystem>(); }
  void Animate(float dt) override;
  void Register(Animator* a);
  void Unregister(Animator* a);

 private:
  std::vector<Animator*> animators_;  // null slots are removed after the walk
  bool walking_ = false;
};

// Turns upper and lower so the end of the chain (upper → lower → end) reaches
// `target` as far as the bone lengths allow, bending in the plane the chain already
// bends in (or towards `pole` when it is straight). Works on world placement.
void SolveTwoBoneIK(Transform* upper, Transform* lower, Transform* end, Vector3 target, Vector3 pole);

}  // namespace engine
