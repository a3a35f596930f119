#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Passes of one clip whose events fire in one frame; far more than a frame can hold at
// any sane speed (a 0.1 s clip at time scale 100 makes 333).
constexpr int kMaxEventPassesPerFrame = 1024;
}  // namespace

// [SECTION] Parameters and states

Animator::Animator(std::shared_ptr<const AnimatorController> controller) { SetController(std::move(controller)); }

// Both playbacks and any running blend are dropped, since their indices belong to the old
// controller. The bones, the IK goals and the list of names already warned about stay.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  values_.clear();
  sinceTrue_.clear();
  current_ = next_ = Playback{};
  transition_ = -1;
  if (!controller_) return;
  for (const auto& p : controller_->parameters()) {
    values_.push_back(p.initial);
    // Infinity means "not seen true yet": a condition asking for 0.6 s of false holds at once, and
    // one allowing a delay after true does not.
    sinceTrue_.push_back(p.initial ? 0.0f : std::numeric_limits<float>::infinity());
  }
  // The first state is the default one. Without states the index stays -1 and Evaluate does
  // nothing.
  if (!controller_->states().empty()) current_.state = 0;
}

// Returns the index shared by values_ and sinceTrue_, or -1. A name of the other type counts as
// unknown, so SetBool cannot set a trigger. Each name warns once, which keeps a call made every
// frame from flooding the log.
int Animator::Parameter(std::string_view name, AnimatorParameterType type) const {
  int i = controller_ ? controller_->ParameterIndex(name) : -1;
  if (i >= 0 && controller_->parameters()[size_t(i)].type == type) return i;
  if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
    warned_.emplace_back(name);
    Log::Warning("Animator on '" + gameObject()->name() + "': no " +
                 (type == AnimatorParameterType::Bool ? "bool" : "trigger") + " parameter named '" + std::string(name) +
                 "'");
  }
  return -1;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (int i = Parameter(name, AnimatorParameterType::Bool); i >= 0) values_[size_t(i)] = value;
}
bool Animator::GetBool(std::string_view name) const {
  int i = Parameter(name, AnimatorParameterType::Bool);
  return i >= 0 && values_[size_t(i)];
}
// Triggers are stored like bools, so setting one twice before a transition consumes it counts
// once.
void Animator::SetTrigger(std::string_view name) {
  if (int i = Parameter(name, AnimatorParameterType::Trigger); i >= 0) values_[size_t(i)] = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (int i = Parameter(name, AnimatorParameterType::Trigger); i >= 0) values_[size_t(i)] = false;
}

bool Animator::CheckLayer(int layer) const {
  if (layer == 0) return true;
  std::string key = "layer " + std::to_string(layer);
  if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
    warned_.push_back(key);
    Log::Warning("Animator on '" + gameObject()->name() + "': only layer 0 exists, not " + key);
  }
  return false;
}

// Falls back to 1 s for a state without a motion or with a near-zero clip, so divisions by the
// length stay finite and such states still have a normalized time.
float Animator::ClipLength(int state) const {
  const auto& motion = controller_->states()[size_t(state)].motion;
  return motion && motion->length > 1e-4f ? motion->length : 1.0f;
}

AnimatorStateInfo Animator::Info(const Playback& p) const {
  if (!controller_ || p.state < 0) return {};
  float length = ClipLength(p.state);
  return {controller_->states()[size_t(p.state)].name, p.time / length, length};
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  return CheckLayer(layer) ? Info(current_) : AnimatorStateInfo{};
}
AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  return CheckLayer(layer) && transition_ >= 0 ? Info(next_) : AnimatorStateInfo{};
}
bool Animator::IsInTransition(int layer) const { return CheckLayer(layer) && transition_ >= 0; }

// Restarts the state from time 0 even when it is already current, and abandons a running blend.
// Parameters are untouched, so a trigger still set can start a transition at the next evaluation.
void Animator::Play(std::string_view stateName) {
  int s = controller_ ? controller_->StateIndex(stateName) : -1;
  if (s < 0) {
    Log::Warning("Animator on '" + gameObject()->name() + "': no state named '" + std::string(stateName) + "'");
    return;
  }
  current_ = Playback{s, 0, true};
  next_ = Playback{};
  transition_ = -1;
}

// [SECTION] Bones

Transform* Animator::GetBoneTransform(HumanBone bone) const {
  if (bone == HumanBone::Count) return nullptr;
  GameObject* o = bones_[size_t(bone)].Get();
  return o ? o->transform() : nullptr;
}

void Animator::SetBone(HumanBone bone, Transform* t) {
  if (bone == HumanBone::Count) return;
  bones_[size_t(bone)] = t ? t->gameObject() : nullptr;
  written_[size_t(bone)].valid = false;
  if (t) {
    bindPosition_[size_t(bone)] = t->localPosition();
    bindRotation_[size_t(bone)] = t->localRotation();
  }
}

void Animator::Rebind() {
  bound_ = true;
  for (const HumanBoneInfo& info : kHumanBones) {
    // A bone already mapped keeps its object, so a SetBone made before the first enable wins over
    // the lookup by name.
    Transform* t = GetBoneTransform(info.bone);
    if (!t) t = transform()->Find(info.name);
    SetBone(info.bone, t);
  }
}

void Animator::OnEnable() {
  // Bound once only: by a later enable the bones may hold an animated pose, which must not become
  // the bind pose.
  if (!bound_) Rebind();
  AnimationSystem::Current().Register(this);
}

void Animator::OnDisable() { AnimationSystem::Current().Unregister(this); }

// [SECTION] Evaluation

int Animator::FindTransition() const {
  const auto& all = controller_->transitions();
  for (size_t i = 0; i < all.size(); ++i) {
    const auto& t = all[i];
    // A negative `from` means any state. The list order is the priority, as the first match wins.
    if (t.from >= 0 && t.from != current_.state) continue;
    if (t.from < 0 && t.to == current_.state && !t.canTransitionToSelf) continue;
    // Normalized time keeps counting across loops, so an exit time of 0.9 also passes at 1.2. A
    // transition without conditions then depends on this test alone.
    if (t.exitTime >= 0 && Info(current_).normalizedTime < t.exitTime) continue;
    bool ok = std::all_of(t.conditions.begin(), t.conditions.end(),
                          [this](const AnimatorController::Condition& c) { return Holds(c); });
    if (ok) return int(i);
  }
  return -1;
}

bool Animator::Holds(const AnimatorController::Condition& c) const {
  // Sums of frame times drift: 0.6 s of 1/60 s frames may add up to a hair under 0.6.
  constexpr float kSlack = 1e-4f;
  const bool v = values_[size_t(c.parameter)];
  const float since = sinceTrue_[size_t(c.parameter)];
  // `seconds` is a grace period here: with 0.2, a bool that turned false 0.15 s ago still holds.
  // In the other mode it is the time the value must have been false.
  if (c.mode == AnimatorConditionMode::If) return v || (c.seconds > 0 && since <= c.seconds + kSlack);
  return !v && since + kSlack >= c.seconds;
}

void Animator::StartTransition(int index) {
  const auto& t = controller_->transitions()[size_t(index)];
  for (const auto& c : t.conditions)
    if (controller_->parameters()[size_t(c.parameter)].type == AnimatorParameterType::Trigger)
      values_[size_t(c.parameter)] = false;  // consumed
  // The source playback is left running, and a set transition_ keeps Evaluate from looking for
  // another until the blend ends.
  next_ = Playback{t.to, 0, true};
  transition_ = index;
  transitionElapsed_ = 0;
}

void Animator::Advance(Playback& p, float dt, std::vector<std::string>& events) {
  const AnimatorStateDef& state = controller_->states()[size_t(p.state)];
  float length = ClipLength(p.state);
  bool loop = !state.motion || state.motion->loop;
  // Slightly below zero on the first advance, so that an event at marker 0 falls inside the
  // half-open window (before, after].
  float before = p.fresh ? -1e-6f : p.time / length;
  p.fresh = false;
  p.time += dt * state.speed;
  float after = p.time / length;
  for (const AnimationEventDef& e : state.events) {
    if (loop) {
      // Once per pass: every k with before < k + marker <= after. The count is capped: a
      // huge time step (or a time past float's integers, where ++k stands still) must not
      // loop without end.
      int passes = 0;
      // With before 0.8, after 1.4 and a marker at 0.25, k starts at 1 and 1.25 fires; 2.25 lies
      // beyond. The k >= 0 test drops the pass before the start, which a marker at 1 would
      // otherwise fire at time 0.
      for (float k = std::floor(before - e.normalizedTime) + 1;
           k + e.normalizedTime <= after && passes < kMaxEventPassesPerFrame; ++k, ++passes)
        if (k >= 0) events.push_back(e.name);
    } else if (before < e.normalizedTime && e.normalizedTime <= after) {
      events.push_back(e.name);
    }
  }
}

void Animator::Evaluate(float dt) {
  if (!controller_ || current_.state < 0) return;
  dt *= speed;
  // Timers run on the scaled time and are refreshed before the transition search, so conditions
  // see this frame's values.
  for (size_t i = 0; i < values_.size(); ++i) sinceTrue_[i] = values_[i] ? 0.0f : sinceTrue_[i] + dt;
  if (transition_ < 0)
    if (int t = FindTransition(); t >= 0) StartTransition(t);

  // Names are gathered as copies and delivered after the pose is written, so a handler may change
  // state or controller without disturbing the advance.
  std::vector<std::string> events;
  Advance(current_, dt, events);
  float blend = 0;
  if (transition_ >= 0) {
    Advance(next_, dt, events);
    transitionElapsed_ += dt;
    float duration = controller_->transitions()[size_t(transition_)].duration;
    // A zero duration ends here in the same frame, so the division below is not reached with it.
    // The destination keeps the time it has already played. Otherwise 0.1 s into 0.25 s gives a
    // blend of 0.4.
    if (transitionElapsed_ + 1e-6f >= duration) {
      current_ = next_;
      next_ = Playback{};
      transition_ = -1;
    } else {
      blend = transitionElapsed_ / duration;
    }
  }

  auto sample = [this](const Playback& p) {
    const auto& motion = controller_->states()[size_t(p.state)].motion;
    return motion ? motion->Sample(p.time) : Pose();
  };
  pose_ = transition_ >= 0 ? BlendPoses(sample(current_), sample(next_), blend) : sample(current_);
  WritePose();

  // Events reach the components of this object; a handler may disable or destroy it.
  Ref<Animator> self(this);
  for (const std::string& name : events) {
    GameObject* o = gameObject();
    // The count is fixed up front so components added by a handler miss this event; the second
    // bound covers removals.
    const size_t n = o->components().size();
    for (size_t i = 0; i < n && i < o->components().size(); ++i) ComponentHooks::AnimationEvent(*o->components()[i], name);
    if (!self || !isActiveAndEnabled()) return;
  }

  GameObject* o = gameObject();
  const size_t n = o->components().size();
  for (size_t i = 0; i < n && i < o->components().size(); ++i) ComponentHooks::AnimatorIK(*o->components()[i], 0);
  if (!self || !isActiveAndEnabled()) return;
  SolveIK();
}

// Most bones keep their pose rotation from frame to frame (a still state, the bones a
// clip's keys agree on): such a bone is left alone when its transform still holds what the
// last write left, since writing would compute the same rotation and find it in place.
// Bones something else turned since (the chest's aim, IK, a rag-doll) are written.
void Animator::WritePose() {
  for (size_t b = 0; b < size_t(kHumanBoneCount); ++b) {
    GameObject* o = bones_[b].Get();
    if (!o) continue;
    Transform* t = o->transform();
    Vector3 p = bindPosition_[b];
    if (b == size_t(HumanBone::Hips)) p += pose_.hipsOffset;
    Written& w = written_[b];
    const Quaternion& rotation = pose_.rotations[b];
    if (w.valid && rotation == w.pose && t->localRotation() == w.local && t->localPosition() == p) continue;
    // Positions too: a rag-doll that ran before may have moved the bones apart.
    t->SetLocalPositionAndRotation(p, bindRotation_[b] * rotation);
    w = {rotation, t->localRotation(), true};
  }
}

void Animator::SolveIK() {
  struct Chain {
    AvatarIKGoal goal;
    HumanBone upper, lower, end;
  };
  static constexpr Chain kChains[] = {
      {AvatarIKGoal::LeftHand, HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand},
      {AvatarIKGoal::RightHand, HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand},
  };
  for (const Chain& c : kChains) {
    const IKGoalState& g = Goal(c.goal);
    if (g.positionWeight <= 0 && g.rotationWeight <= 0) continue;  // most characters set no goals
    Transform* upper = GetBoneTransform(c.upper);
    Transform* lower = GetBoneTransform(c.lower);
    Transform* end = GetBoneTransform(c.end);
    if (!upper || !lower || !end) continue;
    if (g.positionWeight > 0) {
      Vector3 target = glm::mix(end->position(), g.position, g.positionWeight);
      // Elbows bend down and back when the arm is straight.
      SolveTwoBoneIK(upper, lower, end, target, -transform()->up() - transform()->forward());
    }
    if (g.rotationWeight > 0) {
      Quaternion from = end->rotation();
      Quaternion to = g.rotation;
      if (glm::dot(from, to) < 0) to = -to;
      end->SetRotation(glm::normalize(glm::slerp(from, to, g.rotationWeight)));
    }
  }
}

void SolveTwoBoneIK(Transform* upper, Transform* lower, Transform* end, Vector3 target, Vector3 pole) {
  const Vector3 a = upper->position(), b = lower->position(), c = end->position();
  const float lab = glm::length(b - a), lcb = glm::length(c - b);
  // Zero-length bones, or a hand on the shoulder, give no direction to work from, so the chain is
  // left as it is.
  if (lab < 1e-5f || lcb < 1e-5f || glm::length(c - a) < 1e-5f) return;
  const float eps = 1e-4f;
  // Keeps the reach a valid triangle side: bones of 0.3 and 0.25 allow 0.0501 to 0.5499, so a
  // target 1 m away leaves the arm almost straight.
  const float lat = Clamp(glm::length(target - a), std::abs(lab - lcb) + eps, lab + lcb - eps);
  auto angle = [](Vector3 u, Vector3 v) { return std::acos(Clamp(glm::dot(glm::normalize(u), glm::normalize(v)), -1, 1)); };
  // Bend: the angles at the shoulder and the elbow that give the reach lat (law of
  // cosines), about the axis normal to the chain's plane; that keeps the direction
  // from the shoulder to the hand. Then swing that direction onto the target.
  float shoulder0 = angle(c - a, b - a), elbow0 = angle(a - b, c - b);
  // With both bones and the reach at 0.3 the triangle is equilateral, and both new angles are 60
  // degrees.
  float shoulder1 = std::acos(Clamp((lcb * lcb - lab * lab - lat * lat) / (-2 * lab * lat), -1, 1));
  float elbow1 = std::acos(Clamp((lat * lat - lab * lab - lcb * lcb) / (-2 * lab * lcb), -1, 1));
  Vector3 bendAxis = glm::cross(c - a, b - a);
  if (glm::length(bendAxis) < 1e-6f) bendAxis = glm::cross(c - a, pole);
  if (glm::length(bendAxis) < 1e-6f) bendAxis = glm::cross(c - a, kRight);
  bendAxis = glm::normalize(bendAxis);
  Quaternion r0 = glm::angleAxis(shoulder1 - shoulder0, bendAxis);
  Quaternion r1 = glm::angleAxis(elbow1 - elbow0, bendAxis);
  Quaternion r2 = QuaternionIdentity();
  if (glm::length(target - a) > 1e-6f) {
    Vector3 swingAxis = glm::cross(c - a, target - a);
    if (glm::length(swingAxis) > 1e-7f) r2 = glm::angleAxis(angle(c - a, target - a), glm::normalize(swingAxis));
  }
  // Both world rotations are read before either is set, since turning the upper bone moves a lower
  // bone parented to it. The lower one therefore gets r0 and r2 as well as its own r1.
  Quaternion upperWorld = upper->rotation(), lowerWorld = lower->rotation();
  upper->SetRotation(glm::normalize(r2 * r0 * upperWorld));
  lower->SetRotation(glm::normalize(r2 * r1 * r0 * lowerWorld));
}

// [SECTION] System

void AnimationSystem::Register(Animator* a) {
  if (std::find(animators_.begin(), animators_.end(), a) == animators_.end()) animators_.push_back(a);
}

void AnimationSystem::Unregister(Animator* a) {
  auto it = std::find(animators_.begin(), animators_.end(), a);
  if (it == animators_.end()) return;
  // Erasing during the walk would shift later animators down and skip one, so the slot is only
  // emptied.
  if (walking_)
    *it = nullptr;
  else
    animators_.erase(it);
}

void AnimationSystem::Animate(float dt) {
  // Animators enabled by a callback wait for the next frame; disabled ones leave a hole.
  walking_ = true;
  // The walk goes by index because a callback that registers an animator may reallocate the
  // vector.
  const size_t n = animators_.size();
  for (size_t i = 0; i < n; ++i)
    if (Animator* a = animators_[i]; a && a->isActiveAndEnabled()) a->Evaluate(dt);
  walking_ = false;
  std::erase(animators_, nullptr);
}

}  // namespace engine
