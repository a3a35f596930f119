#pragma once
// A headless engine in a fresh data folder with the framework's process-wide state as
// a new process has it, plus small builders for the pieces of a level made of the real
// components (spawner, kill bar, gunner, crosshair), for the rule tests of the level,
// the gunner and the crosshair.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "game/core/GameManager.h"
#include "game/core/SaveData.h"

namespace leveltest {

using engine::GameObject;
using engine::Vector3;

class LevelTest : public ::testing::Test {
 protected:
  explicit LevelTest(std::uint32_t seed = 4242) {
    ResetFrameworkState();
    harness = std::make_unique<engine::Harness>(engine::EngineDef{.randomSeed = seed});
    engine::InputSystem::Get();
    engine::AudioSystem::Get();
    GameManager::Instance().InitializeGame();  // the progress record, at level 1
  }
  ~LevelTest() override {
    harness.reset();
    ResetFrameworkState();
  }

  engine::Harness& h() { return *harness; }
  void SetLevel(int level) { SaveData::Instance->Level = level; }

  // Frames until `seconds` more of game time have passed.
  void RunGame(double seconds) {
    double end = engine::Time::time + seconds;
    while (engine::Time::time + 1e-9 < end) h().Step();
  }

  // A template whose copies are plain objects named `name`; counts the copies.
  engine::Template Counting(std::string name, int* built, std::function<void(GameObject*)> dress = {}) {
    return engine::Template{"Test/" + name, [name, built, dress] {
                              ++*built;
                              GameObject* o = GameObject::Create(name);
                              if (dress) dress(o);
                              return o;
                            }};
  }

  // A mark for the kill and bullet bars: the first child is the indicator.
  engine::Template Mark(const std::string& name, bool indicatorShown) {
    return engine::Template{"Test/" + name, [name, indicatorShown] {
                              GameObject* mark = GameObject::Create(name);
                              GameObject* indicator = GameObject::Create("Indicator");
                              indicator->transform()->SetParent(mark->transform(), false);
                              indicator->SetActive(indicatorShown);
                              return mark;
                            }};
  }

  std::unique_ptr<engine::Harness> harness;
};

// The marks' indicators (first children), in mark order: true where shown.
template <class Marks>
std::vector<bool> Indicators(const Marks& marks) {
  std::vector<bool> out;
  for (const auto& m : marks) out.push_back(m && m->transform()->GetChild(0)->gameObject()->activeSelf());
  return out;
}

}  // namespace leveltest
