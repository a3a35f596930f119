#pragma once
// The game as it ships, headless: a fresh engine (temporary data folder, seeded random
// numbers) with the framework's process-wide state as a new process has it and all the
// game's content registered; OpenGameScene loads the level scene and runs its first frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "content/Content.h"
#include "content/gameplay/GameplayContent.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "game/core/GameManager.h"

class GameSceneTest : public ::testing::Test {
 protected:
  ~GameSceneTest() override {
    harness.reset();
    ResetFrameworkState();
  }

  void Boot(std::uint32_t seed) {
    harness.reset();
    ResetFrameworkState();
    harness = std::make_unique<engine::Harness>(engine::EngineDef{.randomSeed = seed});
    engine::InputSystem::Get();
    content::RegisterAll();
  }
  void OpenGameScene() {
    ASSERT_TRUE(harness->engine().Scenes().IsRegistered(static_cast<int>(Scenes::GamePlay)));
    harness->engine().LoadSceneNow(static_cast<int>(Scenes::GamePlay));
    harness->Step();
  }

  // Steps until `done` holds or `seconds` of game time pass; true when it held.
  template <class Pred>
  bool RunUntil(double seconds, Pred done) {
    double end = engine::Time::time + seconds;
    while (engine::Time::time < end) {
      harness->Step();
      if (done()) return true;
    }
    return false;
  }
  void RunFor(double seconds) {
    RunUntil(seconds, [] { return false; });
  }

  std::unique_ptr<engine::Harness> harness;
};
