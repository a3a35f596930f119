/*
 * Runs the fade as a four-state machine around one tween of the cover's alpha. SetTrigger chooses
 * the move, StartFade begins it, and the tween's completion calls FadeOutEnded or FadeInEnded,
 * which set the resting state.
 */
#include "game/screens/FaderAnimator.h"

#include <vector>

#include "engine/core/Log.h"

void FaderAnimator::SetTrigger(std::string_view name) {
  if (name == "FadeOut") {
    if (state_ == State::FadingOut) return;
    fadeInWaiting_ = false;
    const float alpha = cover ? cover->alpha : 0.0f;
    // The time shrinks with the distance left: a fade-in interrupted at alpha 0.6 needs 0.5 * (1 -
    // 0.6) = 0.2 seconds to cover again.
    StartFade(1.0f, fadeOutSeconds * (1.0f - alpha), State::FadingOut);
  } else if (name == "FadeIn") {
    if (state_ == State::FadingOut)
      fadeInWaiting_ = true;
    else if (state_ == State::Covered)
      StartFade(0.0f, fadeInSeconds * (cover ? cover->alpha : 1.0f), State::FadingIn);
  } else {
    engine::Log::Warning("FaderAnimator: no trigger named '" + std::string(name) + "'");
  }
}

void FaderAnimator::StartFade(float to, float seconds, State moving) {
  state_ = moving;
  running_.Kill();
  // The completion holds a Ref, not a bare this, so it does nothing once the fader is gone.
  engine::Ref<FaderAnimator> self(this);
  auto ended = [self, moving] {
    if (FaderAnimator* fader = self.Get()) moving == State::FadingOut ? fader->FadeOutEnded() : fader->FadeInEnded();
  };
  engine::CanvasGroup* group = cover.Get();
  if (!group) {
    engine::Log::Warning("FaderAnimator: '" + gameObject()->name() + "' has no cover to fade");
    state_ = State::Clear;
    return;
  }
  running_ = engine::Tween::Alpha(group, to)
                 .Over(seconds)
                 .Using(ease)
                 .InRealTime()
                 .OnComplete(std::move(ended))
                 .Play();
}

void FaderAnimator::FadeOutEnded() {
  // Covered must be set before the event goes out: a handler's "FadeIn" starts at once from
  // Covered, but would only be put on hold in FadingOut.
  state_ = State::Covered;
  // Copy the list first: a handler may add components. One destroyed meanwhile is no
  // longer live and gets nothing (its memory lasts until the end of the frame).
  std::vector<engine::Component*> receivers;
  for (const auto& c : gameObject()->components()) receivers.push_back(c.get());
  engine::Ref<FaderAnimator> self(this);
  for (engine::Component* c : receivers) engine::ComponentHooks::AnimationEvent(*c, fadeOutEndEvent);
  if (!self) return;
  // A handler may already have started another fade, so the state is checked again before the held
  // fade-in runs.
  if (fadeInWaiting_ && state_ == State::Covered) {
    fadeInWaiting_ = false;
    SetTrigger("FadeIn");
  }
}

void FaderAnimator::FadeInEnded() { state_ = State::Clear; }
