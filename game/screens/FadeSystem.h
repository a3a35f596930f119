#pragma once
// The scene-surviving fade system: it owns the full-screen fader, and asked to change the
// scene or to swap two panels it starts the fader's fade-out, makes the change when the
// fade-out reports its end (OnSceneLoaded, raised by the fader's FadeEvents), and starts
// the fade-in. The first one created becomes Instance and survives scene loads; a later
// one destroys its whole object at once. It is the framework's LMR_FadeTransition: the
// game manager creates its object and the interface controller swaps panels through it.
#include <string>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "game/core/LMR_FadeTransition.h"
#include "game/screens/FaderAnimator.h"

class FadeSystem final : public engine::Component, public LMR_FadeTransition {
 public:
  static constexpr const char* kLandscapeFader = "VantorInteractive/FadeSystem/Fader (Landscape)";
  static constexpr const char* kPortraitFader = "VantorInteractive/FadeSystem/Fader (Portrait)";

  engine::Ref<FaderAnimator> fadeAnim;    // the fader's controller; null without a fader
  std::string SceneName;                  // loaded when the fade-out ends; empty: none
  engine::Ref<engine::GameObject> hideObj;  // hidden when the fade-out ends
  engine::Ref<engine::GameObject> showObj;  // shown when the fade-out ends
  engine::Event<> OnSceneLoaded;          // raised when the fader's fade-out ends

  // The live fade system, or null.
  static FadeSystem* Instance() { return instance_.Get(); }

  // Fades out, then loads the named scene in single mode (empty: loads nothing), then
  // fades in.
  void LoadScene(const std::string& sceneName);
  // Fades out, then hides one panel and shows the other, then fades in.
  void LoadScene(engine::GameObject* ObjectToHide, engine::GameObject* ObjectToShow) override;
  // The step run when the fade-out ends: one per LoadScene call.
  void OnLoadSceneCompleted();

  // Registers with the framework (LMR_FadeTransition) how to reach Instance and how the
  // game manager creates the object "FadeSystem". The game calls it once at boot.
  static void RegisterWithFramework();

 protected:
  void OnCreate() override;

 private:
  void SetTrigger(const char* trigger);
  void Subscribe();

  static inline engine::Ref<FadeSystem> instance_;
};

// On the fader itself: the event at the end of the fader's fade-out calls OnFadeCompleted.
class FadeEvents final : public engine::Component {
 public:
  // Raises FadeSystem::Instance()->OnSceneLoaded when it has subscribers.
  void OnFadeCompleted();

 protected:
  void OnAnimationEvent(std::string_view name) override;
};
