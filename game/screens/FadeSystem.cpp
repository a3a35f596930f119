/*
 * Changes a scene or swaps two panels behind a full-screen fade. LoadScene triggers the fade-out,
 * stores the target and subscribes OnLoadSceneCompleted to OnSceneLoaded. FadeEvents raises that
 * event when the fader's animation event arrives, and the handler makes the change, unsubscribes
 * and triggers the fade-in. Without a fader, Subscribe raises the event itself, so both routes end
 * in the same handler.
 */
#include "game/screens/FadeSystem.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "game/core/SharedUtils.h"
#include "game/core/Singleton.h"

// [SECTION] Creation

void FadeSystem::OnCreate() {
  // An extra instance leaves here, before it can build a second fader.
  if (!KeepSingleInstance(instance_, this)) return;
  // Any orientation other than these two leaves path null, which skips the load and shortens the
  // warning below.
  const char* path = SharedUtils::GameOrientation == Orientation::Landscape  ? kLandscapeFader
                     : SharedUtils::GameOrientation == Orientation::Portrait ? kPortraitFader
                                                                             : nullptr;
  if (const engine::Template* fader = path ? engine::Resources::LoadTemplate(path) : nullptr) {
    engine::Instantiate(*fader, transform());
    // The search has to follow Instantiate: the animator arrives with the template, placed under
    // this object's transform.
    fadeAnim = GetComponentInChildren<FaderAnimator>();
  }
  // Without a fader the changes still happen, at once (see LoadScene).
  if (!fadeAnim)
    engine::Log::Warning(std::string("FadeSystem: no fader") + (path ? std::string(" at ") + path : std::string()) +
                         "; scenes and panels change without a fade");
}

void FadeSystem::RegisterWithFramework() {
  LMR_FadeTransition::Register({
      .instance = []() -> LMR_FadeTransition* { return FadeSystem::Instance(); },
      .createObject = [] { engine::GameObject::Create("FadeSystem")->AddComponent<FadeSystem>(); },
  });
}

// [SECTION] Fades

void FadeSystem::LoadScene(const std::string& sceneName) {
  SetTrigger("FadeOut");
  SceneName = sceneName;
  Subscribe();
}

void FadeSystem::LoadScene(engine::GameObject* ObjectToHide, engine::GameObject* ObjectToShow) {
  SetTrigger("FadeOut");
  hideObj = ObjectToHide;
  showObj = ObjectToShow;
  Subscribe();
}

void FadeSystem::Subscribe() {
  OnSceneLoaded += engine::Delegate<>(this, &FadeSystem::OnLoadSceneCompleted);
  // No fader reports an end: the change is made now, so a missing fader costs the fade
  // and nothing else.
  if (!fadeAnim) OnSceneLoaded.Invoke();
}

void FadeSystem::OnLoadSceneCompleted() {
  // Refs read as absent once a scene change has destroyed their panel.
  if (engine::GameObject* hide = hideObj.Get()) hide->SetActive(false);
  if (engine::GameObject* show = showObj.Get()) show->SetActive(true);
  if (!SceneName.empty()) engine::SceneManager::LoadScene(SceneName);
  OnSceneLoaded -= engine::Delegate<>(this, &FadeSystem::OnLoadSceneCompleted);
  // A panel swap leaves SceneName untouched, so a name kept here would load this scene again at
  // the next swap.
  SceneName.clear();
  SetTrigger("FadeIn");
}

void FadeSystem::SetTrigger(const char* trigger) {
  if (FaderAnimator* fader = fadeAnim.Get()) fader->SetTrigger(trigger);
}

// [SECTION] FadeEvents

void FadeEvents::OnFadeCompleted() {
  FadeSystem* fade = FadeSystem::Instance();
  // A fade-out that ends with no change waiting is ignored.
  if (fade && !fade->OnSceneLoaded.Empty()) fade->OnSceneLoaded.Invoke();
}

void FadeEvents::OnAnimationEvent(std::string_view name) {
  if (name == "OnFadeCompleted") OnFadeCompleted();
}
