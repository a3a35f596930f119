#pragma once
// A headless engine with the framework's process-wide state as a new process has it, the
// fade system registered with the framework and a small fader template at both of the
// fade system's paths: a cover whose canvas group the fader's controller fades linearly
// in 0.5 s of real time each way, with FadeEvents beside it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Resources.h"
#include "engine/headless/Harness.h"
#include "engine/ui/Canvas.h"
#include "game/core/GameManager.h"
#include "game/screens/FadeSystem.h"
#include "game/screens/FaderAnimator.h"

class ScreensTest : public ::testing::Test {
 protected:
  ScreensTest() {
    ResetFrameworkState();
    harness = std::make_unique<engine::Harness>();
    RegisterFader(FadeSystem::kLandscapeFader, "Fader (Landscape)");
    RegisterFader(FadeSystem::kPortraitFader, "Fader (Portrait)");
    FadeSystem::RegisterWithFramework();
  }
  ~ScreensTest() override {
    harness.reset();
    ResetFrameworkState();
  }

  static void RegisterFader(const char* path, std::string rootName) {
    engine::Resources::RegisterTemplate(path, [rootName] {
      engine::GameObject* root = engine::GameObject::Create(rootName);
      auto* group = root->AddComponent<engine::CanvasGroup>();
      group->alpha = 0;
      auto* fader = root->AddComponent<FaderAnimator>();
      fader->cover = group;
      fader->fadeOutSeconds = 0.5f;
      fader->fadeInSeconds = 0.5f;
      fader->ease = engine::Ease::Linear;
      root->AddComponent<FadeEvents>();
      return root;
    });
  }
  // The fade system the game manager's first access creates.
  FadeSystem* Fade() {
    GameManager::Instance();
    return FadeSystem::Instance();
  }
  FaderAnimator::State FaderState() { return Fade()->fadeAnim->state(); }
  // Frames until the fader is in `state`; false when it was not within `seconds` of real time.
  bool RunUntilFader(FaderAnimator::State state, double seconds = 3.0) {
    return harness->StepUntil([&] { return FaderState() == state; }, int(seconds * 60));
  }
  engine::Engine& engine() { return harness->engine(); }

  std::unique_ptr<engine::Harness> harness;
};
