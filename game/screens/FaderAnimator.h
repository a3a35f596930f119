#pragma once
// The fader's animation controller. The engine's animator drives bone poses, not UI
// alpha, so the fader carries this small controller instead: the triggers "FadeOut" and
// "FadeIn" move the alpha of the fader's canvas group from clear to covered and back, in
// real time (a fade keeps its pace while the game is paused or slowed), and the end of
// each fade-out raises the animation event `fadeOutEndEvent` on the components of its
// object, as a clip's event would (FadeEvents takes it).
//
// Triggers never linger. A trigger the controller is already heading for is taken by the
// move under way ("FadeOut" while fading out, "FadeIn" while fading in or clear); "FadeIn"
// during a fade-out waits for it to end; "FadeOut" while covered runs an empty fade-out,
// so its end event is raised again. A second "FadeOut" set before the first ends
// therefore never starts a later, unanswered fade-out that would leave the screen covered.
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"

class FaderAnimator final : public engine::Component {
 public:
  enum class State { Clear, FadingOut, Covered, FadingIn };

  engine::Ref<engine::CanvasGroup> cover;  // its alpha is the fade: 0 clear, 1 covered
  float fadeOutSeconds = 0.5f;             // real seconds from clear to covered
  float fadeInSeconds = 0.5f;              // real seconds from covered to clear
  engine::Ease ease = engine::Ease::OutQuad;
  std::string fadeOutEndEvent = "OnFadeCompleted";

  // "FadeOut" or "FadeIn"; any other name is logged as a warning and changes nothing.
  void SetTrigger(std::string_view name);
  State state() const { return state_; }

 protected:
  void OnDestroy() override { running_.Kill(); }

 private:
  void StartFade(float to, float seconds, State moving);
  void FadeOutEnded();
  void FadeInEnded();

  State state_ = State::Clear;
  bool fadeInWaiting_ = false;
  engine::TweenHandle running_;
};
