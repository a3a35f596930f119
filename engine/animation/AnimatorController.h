#pragma once
// The state machine an Animator runs: parameters (bools and triggers), named states
// with a clip each and animation events at marked normalized times, and transitions
// with conditions, an optional exit time and a blend duration. One layer (the
// first). Built once by content and shared by every animator that uses it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/Pose.h"

namespace engine {

enum class AnimatorParameterType { Bool, Trigger };

enum class AnimatorConditionMode {
  If,     // the bool is true, or the trigger is set (and is consumed by the transition)
  IfNot,  // the bool is false
};

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  // Bools only; seconds of the animator's time. If: the bool is true, or was at an
  // evaluation within the last `seconds` (a press shorter than a transition under way
  // still counts once it has ended). IfNot: the bool is false and has been for at least
  // `seconds` (a state holds a while after its bool falls).
  float seconds = 0;
};

struct AnimationEventDef {
  float normalizedTime;  // 0..1 of one pass of the state's clip
  std::string name;      // delivered to OnAnimationEvent(name)
};

struct AnimatorStateDef {
  std::string name;
  std::shared_ptr<const AnimationClip> motion;  // null: the bind pose
  float speed = 1.0f;
  std::vector<AnimationEventDef> events;
};

struct AnimatorTransitionDef {
  std::string from;  // a state's name, or AnimatorController::kAnyState
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold
  float duration = 0.25f;  // seconds of blending; the source state is current until it ends
  float exitTime = -1.0f;  // >= 0: only once the source's normalized time has reached it
  bool canTransitionToSelf = false;  // any-state transitions into the current state
};

class AnimatorController {
 public:
  static constexpr std::string_view kAnyState = "Any State";

  struct Parameter {
    std::string name;
    AnimatorParameterType type;
    bool initial;
  };
  struct Condition {
    int parameter;
    AnimatorConditionMode mode;
    float seconds;
  };
  struct Transition {
    int from;  // -1: any state
    int to;
    std::vector<Condition> conditions;
    float duration;
    float exitTime;
    bool canTransitionToSelf;
  };

  AnimatorController& AddBool(std::string name, bool initial = false);
  AnimatorController& AddTrigger(std::string name);
  // The first state added is the default (entry) state.
  AnimatorController& AddState(AnimatorStateDef state);
  // States and parameters it names must exist; otherwise it is dropped with an error.
  AnimatorController& AddTransition(AnimatorTransitionDef transition);

  int ParameterIndex(std::string_view name) const;
  int StateIndex(std::string_view name) const;
  const std::vector<Parameter>& parameters() const { return parameters_; }
  const std::vector<AnimatorStateDef>& states() const { return states_; }
  // In the order they are tried: any-state transitions first, then the state's own.
  const std::vector<Transition>& transitions() const { return transitions_; }

 private:
  std::vector<Parameter> parameters_;
  std::vector<AnimatorStateDef> states_;
  std::vector<Transition> transitions_;
};

}  // namespace engine
