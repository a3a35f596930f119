/*
 * Builds an animator's state machine through chained Add calls that turn names into indices.
 * Parameters and states must go in first, because AddTransition looks both up at once and stores
 * their positions in the vectors. Nothing here removes or reorders parameters or states, so those
 * positions stay valid as more are added. A refused call logs an error, leaves the controller
 * unchanged and still returns it, so a chain carries on past the failure.
 */
#include "engine/animation/AnimatorController.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

AnimatorController& AnimatorController::AddBool(std::string name, bool initial) {
  if (ParameterIndex(name) >= 0) {
    Log::Error("AnimatorController: parameter '" + name + "' already exists");
    return *this;
  }
  parameters_.push_back({std::move(name), AnimatorParameterType::Bool, initial});
  return *this;
}

AnimatorController& AnimatorController::AddTrigger(std::string name) {
  if (ParameterIndex(name) >= 0) {
    Log::Error("AnimatorController: parameter '" + name + "' already exists");
    return *this;
  }
  parameters_.push_back({std::move(name), AnimatorParameterType::Trigger, false});
  return *this;
}

AnimatorController& AnimatorController::AddState(AnimatorStateDef state) {
  if (StateIndex(state.name) >= 0 || state.name == kAnyState) {
    Log::Error("AnimatorController: state name '" + state.name + "' is taken");
    return *this;
  }
  states_.push_back(std::move(state));
  return *this;
}

AnimatorController& AnimatorController::AddTransition(AnimatorTransitionDef def) {
  // Any-state and an unknown name both give -1, so the check below compares the name again to tell
  // them apart.
  int from = def.from == kAnyState ? -1 : StateIndex(def.from);
  int to = StateIndex(def.to);
  if ((from < 0 && def.from != kAnyState) || to < 0) {
    Log::Error("AnimatorController: transition '" + def.from + "' -> '" + def.to + "' names an unknown state");
    return *this;
  }
  Transition t{from, to, {}, std::max(0.0f, def.duration), def.exitTime, def.canTransitionToSelf};
  for (const AnimatorCondition& c : def.conditions) {
    int p = ParameterIndex(c.parameter);
    if (p < 0) {
      Log::Error("AnimatorController: transition '" + def.from + "' -> '" + def.to + "' names an unknown parameter '" +
                 c.parameter + "'");
      return *this;
    }
    // Zero means no time. The negated comparison also refuses NaN, which is unequal to 0 but not
    // above it.
    if (c.seconds != 0 && (parameters_[size_t(p)].type != AnimatorParameterType::Bool || !(c.seconds > 0))) {
      Log::Error("AnimatorController: transition '" + def.from + "' -> '" + def.to + "': a time on '" + c.parameter +
                 "' needs a bool parameter and a positive number of seconds");
      return *this;
    }
    t.conditions.push_back({p, c.mode, c.seconds});
  }
  // Any-state transitions are tried before a state's own.
  if (from < 0) {
    // Inserting before the first own transition keeps any-state ones in the order added: A1, S1
    // plus A2 becomes A1, A2, S1.
    auto firstOwn = std::find_if(transitions_.begin(), transitions_.end(), [](const Transition& x) { return x.from >= 0; });
    transitions_.insert(firstOwn, std::move(t));
  } else {
    transitions_.push_back(std::move(t));
  }
  return *this;
}

int AnimatorController::ParameterIndex(std::string_view name) const {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return int(i);
  return -1;
}

int AnimatorController::StateIndex(std::string_view name) const {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return int(i);
  return -1;
}

}  // namespace engine
