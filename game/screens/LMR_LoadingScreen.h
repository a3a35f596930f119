#pragma once
// The component of the loading scene: it shows a bar or a spinning icon, waits DelayTime
// seconds of game time, loads the game manager's NextSceneToLoad in the background with
// its activation held back, offers the loading-screen ad placement, and once the bar is
// nearly full and the scene ready, fades out and lets the new scene replace this one.
// The bar follows the load's progress up to 0.8 (never ahead of it), then runs to the
// end at five times the rate; the engine reports 0.9 for a load that is ready but held.
#include <cstdint>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/ui/Graphic.h"

class LMR_LoadingScreen final : public engine::Component {
 public:
  enum class LoadingTypes : std::int32_t { Bar = 0, Icon = 1 };

  float DelayTime = 3.0f;  // seconds of game time before the load starts
  LoadingTypes LoadingType = LoadingTypes::Bar;
  engine::Ref<engine::GameObject> LoadingBar;
  engine::Ref<engine::Image> LoadingBarFill;  // fill 0..1; it moves with either indicator
  engine::Ref<engine::GameObject> LoadingIcon;
  std::shared_ptr<engine::SceneLoadOperation> Async;  // the load in progress, none before it starts
  bool LevelLoadComplete = false;                     // activation has been started

  // Hides both indicators, empties the bar, then shows the one LoadingType names.
  void InitializeController();
  // The loading-screen placement, then the house native ad.
  void InitializeAds();
  engine::Routine StartLevelLoad();
  engine::Routine ActivateLevel();

  // One frame of the bar, from the load's progress and the frame's duration in seconds:
  // below 0.8 the fill moves toward the progress by min(1, d) of the gap; from there on
  // toward 1 by min(1, 5d), and once it is at least 0.98 with the progress at 0.9 (the
  // load ready) the activation starts, once. Every frame runs it while a load is under way.
  void UpdateLoadingBar(float progress, float deltaTime);
  // The bar's fill as this component keeps it (also when the scene has no fill image).
  float fill() const { return fill_; }

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  void SetFill(float amount);

  float fill_ = 0.0f;
};
