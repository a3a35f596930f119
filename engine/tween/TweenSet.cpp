/*
 * Runs named groups of tweens and reports when a whole group has ended. Play wraps each tween's
 * end handler so that it also calls OneEnded, which counts down and raises onFinished at zero.
 * Each Play that finds its set, and each Stop, changes playId_, so ends from an earlier run no
 * longer count.
 */
#include "engine/tween/TweenSet.h"

#include "engine/core/Log.h"

namespace engine {

TweenSet& TweenSet::Add(std::string name, Tween tween) {
  for (Entry& e : entries_) {
    if (e.name == name) {
      e.tweens.push_back(std::move(tween));
      return *this;
    }
  }
  entries_.push_back({std::move(name), {std::move(tween)}});
  return *this;
}

bool TweenSet::Has(std::string_view name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return true;
  return false;
}

bool TweenSet::Play(std::string_view name) {
  const Entry* entry = nullptr;
  for (const Entry& e : entries_)
    if (e.name == name) entry = &e;
  if (!entry) {
    Log::Error("TweenSet on \"" + gameObject()->name() + "\" has no set named \"" + std::string(name) + "\"");
    return false;
  }
  Stop();
  current_ = entry->name;
  const unsigned id = ++playId_;
  remaining_ = 0;
  Ref<TweenSet> self(this);
  for (const Tween& t : entry->tweens) {
    // Wraps a copy: the stored tween keeps its own handler, so playing the set again does not nest
    // wrappers.
    Tween tween = t;
    tween.OnComplete([self, id, inner = t.onComplete()] {
      // Runs before the count; if it stops or replays the set, the id no longer matches and
      // OneEnded ignores this end.
      if (inner) inner();
      if (TweenSet* set = self.Get()) set->OneEnded(id);
    });
    TweenHandle h = tween.Play();
    if (h.IsActive()) {
      running_.push_back(h);
      ++remaining_;
    }
  }
  return true;
}

void TweenSet::OneEnded(unsigned playId) {
  if (playId != playId_ || remaining_ <= 0) return;
  if (--remaining_ > 0) return;
  running_.clear();
  std::string name = current_;  // a handler may play another set
  onFinished.Invoke(name);
}

void TweenSet::Stop() {
  for (TweenHandle& h : running_) h.Kill();
  running_.clear();
  remaining_ = 0;
  ++playId_;
}

bool TweenSet::IsPlaying() const {
  for (const TweenHandle& h : running_)
    if (h.IsActive()) return true;
  return false;
}

}  // namespace engine
