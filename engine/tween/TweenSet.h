#pragma once
// TweenSet: named sets of tweens on an object, started by name like an animation
// trigger ("Show", "Hide", "FadeOut"). Playing a set stops what the component was playing
// and starts the set's tweens together; `onFinished` is raised once, with the set's name,
// when every one of them has reached its end. A set that is stopped, replaced by another
// Play, or loses a target (destroyed) does not raise it. Give each tween of a set its own
// property and target: a second tween of the same one replaces the first.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/tween/Tween.h"

namespace engine {

class TweenSet final : public Component {
 public:
  // Adds a tween to the named set (created on first use).
  TweenSet& Add(std::string name, Tween tween);
  bool Has(std::string_view name) const;
  // Starts the named set; false, with an error in the log, when there is none of that name.
  bool Play(std::string_view name);
  // Stops the running set where it is.
  void Stop();
  // A tween of the last played set is still moving or waiting.
  bool IsPlaying() const;
  // The name of the set played last ("" before the first Play).
  const std::string& current() const { return current_; }

  Event<const std::string&> onFinished;

 protected:
  void OnDestroy() override { Stop(); }

 private:
  struct Entry {
    std::string name;
    std::vector<Tween> tweens;
  };
  void OneEnded(unsigned playId);

  std::vector<Entry> entries_;
  std::vector<TweenHandle> running_;
  std::string current_;
  unsigned playId_ = 0;
  int remaining_ = 0;
};

}  // namespace engine
